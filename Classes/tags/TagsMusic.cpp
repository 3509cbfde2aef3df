/*
 * Plays one music track, or two during a cross-fade, and moves volumes with registered tweens.
 * musicId and musicTween belong to the current track, previousMusicId and previousMusicTween to
 * the one fading out; 0 stands for none. Each tag stops the running fade of the current track
 * before it starts another, as two tweens would both set its volume. The save record keeps the tag
 * that started a looping track, with its latest gain.
 */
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
using tags::kEaseOutSine;
using tags::kQuietest;

namespace {

// An absent gain means 1000 when a track starts; TagMusicFade reads the attribute directly and
// does not use this default.
int MusicGain(const CScriptBlock& block) { return Has(block, "gain") ? Number(block, "gain") : 1000; }

} // namespace

unsigned CTaliven::StartVolumeFade(CSoundManager& manager, uint32_t id, int from, int to, int time, int easeType,
                                   std::function<void()> onComplete)
{
    CSoundManager* target = &manager;
    // The tween holds the track's id and a plain pointer: it goes on fading the same track when
    // musicId moves on, and the manager must outlive it.
    auto* fade = new TTween<int>([target, id](int volume) { target->SetVolume(id, volume); }, from, to,
                                 static_cast<unsigned>(time), 0);
    fade->SetEaseType(easeType);
    if (onComplete) {
        fade->SetCompletionHandler(std::move(onComplete));
    }
    return RegisterTween(fade);
}

void CTaliven::TagMusicPlay(CScriptBlock& block, bool restoring)
{
    musicManager->Remove(static_cast<uint32_t>(musicId));
    musicManager->Remove(static_cast<uint32_t>(previousMusicId));
    StopTween(musicTween);
    StopTween(previousMusicTween);

    const int time = Number(block, "time");
    const int gain = MusicGain(block);
    const bool loop = Attribute(block, "loop") != "0";
    const std::string& file = Attribute(block, "file");
    // With a fade the track starts at kQuietest, so it is not heard at full gain before the
    // tween's first step.
    musicId = static_cast<int32_t>(musicManager->Play(file, false, loop, time < 1 ? gain : kQuietest));
    previousMusicId = 0;
    musicTween = previousMusicTween = 0;
    if (musicId == 0) {
        Log(1, Localize(kCannotPlay).c_str(), caret.file.c_str(), block.line, block.name.c_str(), file.c_str());
        return;
    }
    if (time > 0) {
        musicTween = StartVolumeFade(*musicManager, static_cast<uint32_t>(musicId), kQuietest, gain, time, kEaseInSine);
    }
    if (restoring) {
        return;
    }
    // A track that plays once sets this to false and leaves no record of its own.
    saveData->musicPlaying = loop;
    if (loop) {
        saveData->musicRecord = block;
    }
}

void CTaliven::TagMusicFade(CScriptBlock& block, bool restoring)
{
    StopTween(musicTween);
    musicTween = 0;
    const int time = Number(block, "time");
    const int gain = Number(block, "gain");
    const uint32_t id = static_cast<uint32_t>(musicId);
    if (time < 1) {
        musicManager->SetVolume(id, gain);
    } else {
        // The fade starts from the volume of the moment: a rise to 1000 cut off at 400 by a fade
        // to 200 goes on from 400.
        musicTween = StartVolumeFade(*musicManager, id, musicManager->GetVolume(id), gain, time, kEaseInSine);
    }
    if (!restoring) {
        // TagMusicPlay reads gain from its block, so replaying this record starts the track at the
        // faded volume.
        saveData->musicRecord.attributes["gain"] = Attribute(block, "gain");
    }
}

void CTaliven::TagMusicStop(CScriptBlock& block, bool restoring)
{
    StopTween(musicTween);
    musicTween = 0;
    const int time = Number(block, "time");
    const uint32_t id = static_cast<uint32_t>(musicId);
    if (time < 1) {
        musicManager->Remove(id);
        musicId = 0;
    } else {
        // The track keeps its id until the next music tag; the fade's end removes it.
        CSoundManager* manager = musicManager.get();
        musicTween = StartVolumeFade(*manager, id, manager->GetVolume(id), kQuietest, time, kEaseInSine,
                                     [manager, id] { manager->Remove(id); });
    }
    if (!restoring) {
        saveData->musicPlaying = false;
    }
}

void CTaliven::TagMusicCrossFade(CScriptBlock& block, bool restoring)
{
    musicManager->Remove(static_cast<uint32_t>(previousMusicId));
    StopTween(musicTween);
    StopTween(previousMusicTween);
    musicTween = previousMusicTween = 0;
    // The current track becomes the outgoing one. A still older one was removed above, so no more
    // than two sound together.
    previousMusicId = musicId;

    const int time = Number(block, "time");
    const int gain = MusicGain(block);
    const bool loop = Attribute(block, "loop") != "0";
    const std::string& file = Attribute(block, "file");
    musicId = static_cast<int32_t>(musicManager->Play(file, false, loop, time < 1 ? gain : kQuietest));

    // The old track is dealt with before the new one is checked, so it goes even if the new file
    // cannot play. The handler keeps its own copy of the id, as previousMusicId may have changed
    // when the fade ends.
    const uint32_t old = static_cast<uint32_t>(previousMusicId);
    if (time < 1) {
        musicManager->Remove(old);
        previousMusicId = 0;
    } else {
        CSoundManager* manager = musicManager.get();
        previousMusicTween = StartVolumeFade(*manager, old, manager->GetVolume(old), kQuietest, time, kEaseOutSine,
                                             [manager, old] { manager->Remove(old); });
    }
    if (musicId == 0) {
        Log(1, Localize(kCannotPlay).c_str(), caret.file.c_str(), block.line, block.name.c_str(), file.c_str());
        return;
    }
    if (time > 0) {
        musicTween = StartVolumeFade(*musicManager, static_cast<uint32_t>(musicId), kQuietest, gain, time, kEaseOutSine);
    }
    if (loop && !restoring) {
        saveData->musicPlaying = true;
        saveData->musicRecord = block;
    }
}

} // namespace taliven
