/*
 * Carries the textual layer words of a tag over to a display object. Find looks a word up,
 * ApplyInt and ApplySwitch turn its text into a number or a switch and pass that to a lambda, and
 * ApplyLayerAttributes does this for one word after another. Values reach the target only through
 * its setters, and nothing is kept between calls.
 */
#include "GRAPHICS/LayerAttributes.h"

#include <cstdlib>
#include <vector>

#include "base/MbString.h"
#include "base/TextNumber.h"

namespace taliven {

namespace {

using Attributes = std::map<std::string, std::string>;

// Null tells an absent word from one with an empty value. The pointer refers into the map, so it
// holds only while that entry exists.
const std::string* Find(const Attributes& attributes, const char* word)
{
    const auto it = attributes.find(word);
    return it == attributes.end() ? nullptr : &it->second;
}

template <typename Setter> void ApplyInt(const Attributes& attributes, const char* word, Setter setter)
{
    if (const std::string* value = Find(attributes, word)) {
        setter(ParseLeadingInt(*value));
    }
}

// The text is compared, not parsed, so "00", "false" and an empty value all switch on.
template <typename Setter> void ApplySwitch(const Attributes& attributes, const char* word, Setter setter)
{
    if (const std::string* value = Find(attributes, word)) {
        setter(*value != "0");
    }
}

} // namespace

void ApplyLayerAttributes(IDisplayObject* target, const Attributes& attributes)
{
    if (!target) {
        return;
    }
    IDisplayObject& t = *target;
    ApplyInt(attributes, "left", [&](int v) { t.SetLeft(v); });
    ApplyInt(attributes, "top", [&](int v) { t.SetTop(v); });
    ApplyInt(attributes, "alpha", [&](int v) { t.SetAlpha(v); });
    ApplyInt(attributes, "anchorx", [&](int v) { t.SetAnchorX(v); });
    ApplyInt(attributes, "anchory", [&](int v) { t.SetAnchorY(v); });
    ApplyInt(attributes, "rotate", [&](int v) { t.SetRotate(v); });
    // The setters take 16.16 fixed point, where 100 percent is 65536 and 50 percent is 32768.
    ApplyInt(attributes, "xscale", [&](int v) { t.SetXScale(PercentToFixed(v)); });
    ApplyInt(attributes, "yscale", [&](int v) { t.SetYScale(PercentToFixed(v)); });
    ApplySwitch(attributes, "reversex", [&](bool v) { t.SetReverseX(v); });
    ApplySwitch(attributes, "reversey", [&](bool v) { t.SetReverseY(v); });
    ApplySwitch(attributes, "visible", [&](bool v) { t.SetVisible(v); });
    if (const std::string* value = Find(attributes, "clip")) {
        std::vector<std::string> parts;
        Split(value->c_str(), parts, ",");
        if (parts.size() == 4) {
            t.SetClip(CRect(ParseLeadingInt(parts[0]), ParseLeadingInt(parts[1]), ParseLeadingInt(parts[2]), ParseLeadingInt(parts[3]), true));
        }
    }
    if (const std::string* value = Find(attributes, "layermode")) {
        // Words match by exact case, so "Add" leaves the mode as it was. Colour key mode has no
        // word here.
        if (*value == "normal") {
            t.SetLayerMode(IDisplayObject::LAYERMODE_NORMAL);
        } else if (*value == "add") {
            t.SetLayerMode(IDisplayObject::LAYERMODE_ADD);
        } else if (*value == "screen") {
            t.SetLayerMode(IDisplayObject::LAYERMODE_SCREEN);
        } else if (*value == "multiply") {
            t.SetLayerMode(IDisplayObject::LAYERMODE_MULTIPLY);
        }
    }
}

} // namespace taliven
