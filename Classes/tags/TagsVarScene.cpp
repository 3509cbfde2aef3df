/*
 * Answers the var tag's questions about the running scene: message area size, recorded message and
 * backlog tags, layers and sounds. RunVarSceneQuery matches the function word and either stores a
 * single number itself or hands the block to a helper, which looks up the interpreter's state and
 * spreads the answer over several variables. Lists share one shape, name.size plus numbered
 * entries, and ListTags produces it for both messages and backlog pages. A lookup that fails
 * mostly writes nothing, so a script sees whatever the variables held before.
 */
#include "GRAPHICS/CTalivenLayer.h"
#include "GRAPHICS/IDisplayObject.h"
#include "base/MbString.h"
#include "script/CTaliven.h"
#include "tags/TagAttributes.h"
#include "tags/VarFunctions.h"

#include <deque>
#include <string>
#include <vector>

namespace taliven::tags {

namespace {

std::string Item(const std::string& name, int32_t index)
{
    return name + "." + IntToString(index);
}

// name.0, name.1, ... := the font states (when given) and then the tags, in one sequence, each in
// the text form that the font and tag tags read back; name.size := their count.
void ListTags(CTalivenVariables& variables, const std::string& name, const std::deque<CFontProperty>* fonts,
              const std::vector<CScriptBlock>& tags)
{
    // One counter runs through both loops: 2 font states and 3 tags fill name.0 to name.4 and give
    // size 5.
    int32_t counter = 0;
    if (fonts) {
        for (const CFontProperty& font : *fonts) {
            variables.SetString(Item(name, counter++), font.ToString());
        }
    }
    for (const CScriptBlock& tag : tags) {
        variables.SetString(Item(name, counter++), tag.ToCommandString());
    }
    variables.SetInt(name + ".size", counter);
}

// An id without a message record leaves even name.size untouched, while a missing font record only
// drops the font states from the list.
void MessageTags(CTaliven& interpreter, const CScriptBlock& block, bool allFont)
{
    const CSaveData& records = *interpreter.saveData;
    const std::string& id = Attribute(block, "id");
    const auto tags = records.messageRecords.find(id);
    if (tags == records.messageRecords.end()) {
        return;
    }
    // Null tells ListTags to leave the font states out; otherwise this points into the save data,
    // which stays unchanged while the list is written.
    const std::deque<CFontProperty>* fonts = nullptr;
    if (allFont) {
        const auto found = records.fontStackRecords.find(id);
        fonts = found == records.fontStackRecords.end() ? nullptr : &found->second;
    }
    ListTags(*interpreter.variables, Attribute(block, "name"), fonts, tags->second);
}

void BacklogTags(CTaliven& interpreter, const CScriptBlock& block, bool allFont)
{
    const CBackLog& backLog = *interpreter.backLog;
    // Pages count from 0, so a backlog of 3 pages accepts 0 to 2; any other number returns without
    // writing a variable.
    const int page = Number(block, "page");
    if (page < 0 || static_cast<size_t>(page) >= backLog.GetPages().size()) {
        return;
    }
    const auto& fontStacks = backLog.GetPageFontStacks();
    // The font stacks are a separate list that may be shorter than the pages. A page without a
    // stack is still listed, with its tags alone.
    const std::deque<CFontProperty>* fonts =
        allFont && static_cast<size_t>(page) < fontStacks.size() ? &fontStacks[static_cast<size_t>(page)] : nullptr;
    ListTags(*interpreter.variables, Attribute(block, "name"), fonts, backLog.GetPages()[static_cast<size_t>(page)]);
}

// prefix + key for each display value of the layer's next page, the one the layer tags change.
void SetLayerValues(CTalivenVariables& variables, const std::string& prefix, const CProgressiveDisplayObjectSet& layer)
{
    // A layer without a next page gets no display values, though in the full list it still has its
    // id entry and is counted in the size.
    const IDisplayObject* object = layer.GetNextContent();
    if (!object) {
        return;
    }
    variables.SetInt(prefix + "left", object->GetLeft());
    variables.SetInt(prefix + "top", object->GetTop());
    variables.SetInt(prefix + "width", object->GetWidth());
    variables.SetInt(prefix + "height", object->GetHeight());
    variables.SetInt(prefix + "alpha", object->GetAlpha());
    // Scales are held in fixed point and handed to the script as percent.
    variables.SetInt(prefix + "xscale", FixedToPercent(object->GetXScale()));
    variables.SetInt(prefix + "yscale", FixedToPercent(object->GetYScale()));
    variables.SetInt(prefix + "rotate", object->GetRotate());
    variables.SetInt(prefix + "layermode", object->GetLayerMode());
    variables.SetInt(prefix + "visible", object->GetVisible() ? 1 : 0);
}

// With an id, the values of that one layer go straight under name, and an unknown id writes
// nothing. Without one, every collected layer gets its own group of variables.
void LayerInfo(CTaliven& interpreter, const CScriptBlock& block)
{
    CTalivenVariables& variables = *interpreter.variables;
    CTalivenLayer& root = *interpreter.stage->rootLayer;
    const std::string prefix = Attribute(block, "name") + ".";
    if (Has(block, "id")) {
        if (const CProgressiveDisplayObjectSet* layer = root.GetChild(Attribute(block, "id"))) {
            SetLayerValues(variables, prefix, *layer);
        }
        return;
    }
    CTalivenLayer::LayerMap layers;
    root.CollectLayers("", layers);
    variables.SetInt(prefix + "size", static_cast<int32_t>(layers.size()));
    const bool byId = Attribute(block, "style") == "map";
    int32_t index = 0;
    for (const auto& [id, layer] : layers) {
        // For name info and a layer bg, style map gives info.bg.left, any other style info.0.left.
        // The index advances only in the numbered form, and size is written in both.
        const std::string entry = prefix + (byId ? id : IntToString(index++)) + ".";
        variables.SetString(entry + "id", id);
        SetLayerValues(variables, entry, *layer);
    }
}

// With an id it reports one sound effect. Without one, name.playing speaks of the music, while
// name.size and the numbered entries describe the effects.
void SoundInfo(CTaliven& interpreter, const CScriptBlock& block)
{
    CTalivenVariables& variables = *interpreter.variables;
    const CSoundManager& effects = *interpreter.seManager;
    const std::string& name = Attribute(block, "name");
    if (Has(block, "id")) {
        const auto found = interpreter.seIds.find(Attribute(block, "id"));
        if (found == interpreter.seIds.end()) {
            // An id not in the table reads as not playing; its gain is left as it was.
            variables.SetInt(name + ".playing", 0);
            return;
        }
        const uint32_t id = static_cast<uint32_t>(found->second);
        variables.SetInt(name + ".playing", effects.IsPlaying(id));
        variables.SetInt(name + ".gain", effects.GetVolume(id));
        return;
    }
    const uint32_t musicId = static_cast<uint32_t>(interpreter.musicId);
    variables.SetInt(name + ".playing", interpreter.musicManager->IsPlaying(musicId));
    variables.SetInt(name + ".size", static_cast<int32_t>(interpreter.seIds.size()));
    int32_t index = 0;
    for (const auto& [effect, id] : interpreter.seIds) {
        const std::string entry = Item(name, index++) + ".";
        // The number is just the position in this pass over seIds, so the id is stored beside it
        // to tell which effect the entry means.
        variables.SetString(entry + "id", effect);
        variables.SetInt(entry + "playing", effects.IsPlaying(static_cast<uint32_t>(id)));
        variables.SetInt(entry + "gain", effects.GetVolume(static_cast<uint32_t>(id)));
    }
}

} // namespace

// True means that the word belongs to this family, even when the query found nothing to write;
// false lets the caller treat it as unknown.
bool RunVarSceneQuery(CTaliven& interpreter, const std::string& function, const CScriptBlock& block)
{
    const std::string& name = Attribute(block, "name");
    const bool allFont = SwitchOn(block, "allfont");
    if (function == "get_message_layer_width") {
        interpreter.variables->SetInt(name, interpreter.stage->GetMessageRenderer().GetMaxLineWidth());
    } else if (function == "get_message_layer_height") {
        interpreter.variables->SetInt(name, interpreter.stage->GetMessageRenderer().GetTextHeight());
    } else if (function == "get_message_tags") {
        MessageTags(interpreter, block, allFont);
    } else if (function == "get_backlog_size") {
        interpreter.variables->SetInt(name, static_cast<int32_t>(interpreter.backLog->GetPages().size()));
    } else if (function == "get_backlog_tags") {
        BacklogTags(interpreter, block, allFont);
    } else if (function == "get_layer_info") {
        LayerInfo(interpreter, block);
    } else if (function == "get_sound_info") {
        SoundInfo(interpreter, block);
    } else {
        return false;
    }
    return true;
}

} // namespace taliven::tags
