/*
 * Selects the message layer that text goes to, and stores the settings for click glyphs, hiding
 * and the backlog. A change of layer sets messageLayer, the stage's selection and the script
 * variable together, since text goes to the stage's choice while records and several settings are
 * keyed by messageLayer. The layers to return to wait on messageLayerStack for the closing tag.
 */
#include "base/MbString.h"
#include "GRAPHICS/CStage.h"
#include "script/CTaliven.h"
#include "tags/TagAttributes.h"
#include "text/CLinkableTextRenderer.h"

#include <cstdlib>
#include <vector>

namespace taliven {

using tags::Attribute;
using tags::Has;

namespace {

const char* const kChanged = "%s(%d): [%s] メッセージレイヤーが %s に変更されました。";
const char* const kChgMsgUnpaired =
    "%s(%d): [%s] 対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは %s です。";

// A glyph layer waits hidden until a click wait shows it; an id without layer is kept all the same.
void HideSceneLayer(CStage& stage, const std::string& id)
{
    if (CProgressiveDisplayObjectSet* layer = stage.rootLayer->GetChild(id)) {
        layer->SetVisible(false);
    }
}

// The new list replaces the old one, and the set merges repeats: "a,b,a" gives a and b.
void FillFromList(std::set<std::string>& out, const std::string& list)
{
    out.clear();
    std::vector<std::string> parts;
    Split(list.c_str(), parts, ",");
    out.insert(parts.begin(), parts.end());
}

} // namespace

void CTaliven::TagChgMsg(CScriptBlock& block, bool)
{
    // With stack="0" nothing is pushed, so such a tag takes no closing tag. From A, a plain change
    // to B and then one to C with stack="0" leave only A waiting: the next closing tag goes from C
    // to A.
    if (!Has(block, "stack") || Attribute(block, "stack") != "0") {
        messageLayerStack.push_back(messageLayer);
    }
    const std::string id = Has(block, "id") ? Attribute(block, "id") : IntToString(randomDistribution(randomEngine));
    messageLayer = id;
    int layered = 0;
    if (Has(block, "layered")) {
        layered = Attribute(block, "layered") != "0" ? 1 : -1;
    }
    stage->SelectMessageLayer(id, layered);
    // A first use starts with fontProperty; an id seen before keeps its fonts. This must follow
    // the stage's selection, as MessageRenderer returns the selected renderer.
    if (fontStacks.find(id) == fontStacks.end()) {
        MessageRenderer().GetProperty() = fontProperty.GetProperty();
        fontStacks[id] = {fontProperty};
        saveData->fontStackRecords[id] = fontStacks[id];
    }
    variables->SetString("s.current_message_layer", id);
    Log(3, Localize(kChanged).c_str(), caret.file.c_str(), block.line, block.name.c_str(), id.c_str());
    HideClickGlyph();
}

void CTaliven::TagChgMsgEnd(CScriptBlock& block, bool)
{
    if (messageLayerStack.empty()) {
        Log(3, Localize(kChgMsgUnpaired).c_str(), caret.file.c_str(), block.line, block.name.c_str(),
            messageLayer.c_str());
        return;
    }
    messageLayer = messageLayerStack.back();
    messageLayerStack.pop_back();
    stage->SelectMessageLayer(messageLayer, 0);
    variables->SetString("s.current_message_layer", messageLayer);
    Log(3, Localize(kChanged).c_str(), caret.file.c_str(), block.line, block.name.c_str(), messageLayer.c_str());
    HideClickGlyph();
}

void CTaliven::TagGlyph(CScriptBlock& block, bool)
{
    CGlyphInfo& glyph = glyphInfos[messageLayer];
    glyph.enabled = Has(block, "layer");
    if (glyph.enabled) {
        glyph.layer = Attribute(block, "layer");
        HideSceneLayer(*stage, glyph.layer);
    }
    if (Has(block, "left")) {
        glyph.position.SetX(tags::Number(block, "left"));
    }
    if (Has(block, "top")) {
        glyph.position.SetY(tags::Number(block, "top"));
    }
    // Without rplayer the rp glyph copies the ordinary one, even when that is off. With it, the rp
    // glyph is on by itself, and a missing rpleft or rptop keeps the last value: after left="10"
    // without rplayer, a tag with only rplayer="2" leaves X at 10.
    if (!Has(block, "rplayer")) {
        glyph.rpEnabled = glyph.enabled;
        glyph.rpLayer = glyph.layer;
        glyph.rpPosition = glyph.position;
    } else {
        glyph.rpEnabled = true;
        glyph.rpLayer = Attribute(block, "rplayer");
        HideSceneLayer(*stage, glyph.rpLayer);
        if (Has(block, "rpleft")) {
            glyph.rpPosition.SetX(tags::Number(block, "rpleft"));
        }
        if (Has(block, "rptop")) {
            glyph.rpPosition.SetY(tags::Number(block, "rptop"));
        }
    }
    if (Has(block, "homing")) {
        glyph.homing = Attribute(block, "homing") != "0";
    }
}

void CTaliven::TagHide(CScriptBlock& block, bool)
{
    hideAllowed = Attribute(block, "allow") != "0";
    if (Has(block, "window")) {
        FillFromList(hideLayers, Attribute(block, "window"));
    }
}

void CTaliven::TagBacklog(CScriptBlock& block, bool)
{
    backlogAllowed = Attribute(block, "allow") != "0";
    if (Has(block, "includefont")) {
        backlogIncludeFont = Attribute(block, "includefont") != "0";
    }
    if (Has(block, "messagelayer")) {
        backlogLayer = Attribute(block, "messagelayer");
        if (!stage->GetMessageLayers().Find(backlogLayer)) {
            // Selecting makes a layer that is not there yet. The second call is needed because
            // messageLayer has not changed: text would otherwise go to the backlog layer.
            stage->SelectMessageLayer(backlogLayer, 0);
            stage->SelectMessageLayer(messageLayer, 0);
        }
    }
    // Keyed by the current message layer, not by backlogLayer.
    CIconInfo& icon = backlogLayerIcons[messageLayer];
    icon.enabled = Has(block, "layer");
    if (icon.enabled) {
        icon.layer = Attribute(block, "layer");
    }
    if (Has(block, "hide")) {
        FillFromList(backlogHideLayers, Attribute(block, "hide"));
    }
    if (Has(block, "clear") && Attribute(block, "clear") != "0") {
        backLog->Clear();
    }
}

void CTaliven::TagWriteBacklog(CScriptBlock& block, bool)
{
    // Here a missing mode turns writing off, while a missing allow in the tags above counts as on.
    backlogWrite = Has(block, "mode") && Attribute(block, "mode") != "0";
}

} // namespace taliven
