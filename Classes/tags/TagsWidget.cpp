/*
 * Puts sliders on the stage and takes widgets off again. A slider is built from the tag's
 * attributes, bound to a script variable that it starts from and writes back to, and kept in the
 * stage's widget table under the tag's id.
 */
#include "GRAPHICS/CUISlider.h"
#include "script/CTaliven.h"
#include "tags/TagAttributes.h"

#include <memory>

namespace taliven {

using tags::Attribute;
using tags::Has;
using tags::Number;

namespace {

const char* const kSliderRefused = "%s(%d): [%s] パラメータが不足しているか、間違っています。";

} // namespace

void CTaliven::TagSlider(CScriptBlock& block, bool)
{
    auto slider = std::make_unique<CUISlider>(stage->layerFactory, stage->surfaceFactory, stage->loaders.get());
    CUISlider::Attributes attributes;
    attributes["x"] = Number(block, "x");
    attributes["y"] = Number(block, "y");
    for (const char* size : {"width", "height"}) {
        if (Has(block, size)) {
            attributes[size] = Number(block, size);
        }
    }
    attributes["background_path"] = Attribute(block, "background_path");
    attributes["controller_path"] = Attribute(block, "controller_path");
    attributes["var_min"] = Number(block, "var_min");
    attributes["var_max"] = Number(block, "var_max");
    const std::string name = Attribute(block, "var_name");
    attributes["var_now"] = variables->GetInt(name);
    // The name is captured by copy because the callback outlives this call; the interpreter is
    // captured by pointer and must outlive the slider.
    attributes["onslide"] = CUISlider::SlideFunction([this, name](int value) { variables->SetInt(name, value); });
    // True means refused: the new slider is destroyed on return and a widget already under the id
    // stays.
    if (slider->SetAttributes(attributes)) {
        Log(1, Localize(kSliderRefused).c_str(), caret.file.c_str(), block.line, block.name.c_str());
        return;
    }
    stage->widgets[Attribute(block, "id")] = std::move(slider);
}

void CTaliven::TagUiDel(CScriptBlock& block, bool) { stage->widgets.erase(Attribute(block, "id")); }

} // namespace taliven
