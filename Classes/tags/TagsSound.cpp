#include "GRAPHICS/TweenRegistry.h"
#include "script/CTaliven.h"
#include "tags/SoundTags.h"
#include "tags/TagAttributes.h"

namespace taliven {

using tags::Attribute;
using tags::Has;
using tags::Number;
using tags::kCannotPlay;
using tags::kEaseInSine;
using tags::kQuietest;

void CTaliven::StartSoundEffect(const CScriptBlock& block, bool record)
{
    const std::string& name = Attribute(block, "id");
    auto previous = seIds.find(name);
    if (previous != seIds.end()) {
        seManager->Remove(static_cast<uint32_t>(previous->second));
    }
    auto fade = seTweens.find(name);
    if (fade != seTweens.end()) {
        StopTween(fade->second);
        seTweens.erase(fade);
    }
    // Whatever the name played has stopped, so a loaded game must not start it again.
    if (record) {
        saveData->soundRecords.erase(name);
    }
    if (Number(block, "skippable") != 0 && IsSkipping()) {
        return;
    }

    int gain = 1000;
    if (CVariant* value = variables->Find("s.segain." + name)) {
        gain = value->GetInt();
    }
    const int time = Number(block, "time");
    const bool loop = Has(block, "loop") && Attribute(block, "loop") != "0";
    const std::string& file = Attribute(block, "file");
    // A sound played once goes whole into one buffer; a looping one is streamed.
    const uint32_t id = seManager->Play(file, !loop, loop, time < 1 ? gain : kQuietest);
    if (id == 0) {
        Log(1, Localize(kCannotPlay).c_str(), caret.file.c_str(), block.line, block.name.c_str(), file.c_str());
        return;
    }
    seIds[name] = static_cast<int>(id);
    if (time >= 1) {
        seTweens[name] = StartVolumeFade(*seManager, id, kQuietest, gain, time, kEaseInSine);
    }
    if (loop && record) {
        saveData->soundRecords[name] = block;
    }
}

void CTaliven::TagSePlay(CScriptBlock& block, bool restoring) { StartSoundEffect(block, !restoring); }

void CTaliven::TagSeStop(CScriptBlock& block, bool restoring)
{
    const std::string& name = Attribute(block, "id");
    const int time = Number(block, "time");
    if (time < 1) {
        auto fade = seTweens.find(name);
        if (fade != seTweens.end()) {
            StopTween(fade->second);
            seTweens.erase(fade);
        }
        StopSoundEffect(name);
    } else if (auto playing = seIds.find(name); playing != seIds.end()) {
        auto fade = seTweens.find(name);
        if (fade != seTweens.end()) {
            StopTween(fade->second);
        }
        const uint32_t id = static_cast<uint32_t>(playing->second);
        seTweens[name] = StartVolumeFade(*seManager, id, seManager->GetVolume(id), kQuietest, time, kEaseInSine,
                                         [this, name] { StopSoundEffect(name); });
    }
    // Erased even when the name plays nothing now: a record left behind would start the sound
    // again on every load.
    if (!restoring) {
        saveData->soundRecords.erase(name);
    }
}

void CTaliven::TagVoice(CScriptBlock& block, bool restoring)
{
    // A loaded page shows its text again but does not speak. With the backlog open nothing is
    // being rebuilt: a restoring voice there is the backlog's replay, which does speak.
    if (restoring) {
        if (GetStatus() == STATUS_BACKLOG) {
            ReplayVoice(block);
        }
        return;
    }
    StartSoundEffect(block, true);
    saveData->messageRecords[messageLayer].push_back(block);
}

void CTaliven::TagVoiceEnd(CScriptBlock& block, bool restoring)
{
    if (!restoring) {
        saveData->messageRecords[messageLayer].push_back(block);
    }
}

void CTaliven::ReplayVoice(const CScriptBlock& block) { StartSoundEffect(block, false); }

} // namespace taliven
