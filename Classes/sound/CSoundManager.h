#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "sound/CSoundLoaders.h"
#include "sound/ISoundPlayerFactory.h"

namespace taliven {

// A group of sounds under integer ids, with a master volume and mute. Ids start at 1, only grow
// and are never reused; 0 is the failure answer of Play and names no sound. Volumes are per
// mille; a player gets volume × master volume / 1000 (0 while muted).
class CSoundManager {
public:
    // Neither is owned; both must outlive the manager.
    CSoundManager(ISoundPlayerFactory* playerFactory, CSoundLoaders* loaders);
    virtual ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // Drops every stopped sound, then opens and starts the name. The new id, or 0 on failure
    // (which uses up no id).
    uint32_t Play(const std::string& name, bool whole, bool loop, int volume);
    // Steps every player once; finish callbacks run here and may add or remove sounds.
    void Update();
    // Forgets the id; its sound stops at once.
    void Remove(uint32_t id);
    // 0 stopped, 1 playing once, 2 looped; 0 for an absent id.
    int IsPlaying(uint32_t id) const;
    // The volume asked for the id; -1 for an absent id.
    int GetVolume(uint32_t id) const;
    void SetVolume(uint32_t id, int volume);
    int GetMasterVolume() const { return masterVolume; }
    // Keeps every id's own volume and applies the new product to each player unless muted.
    void SetMasterVolume(int volume);
    void SetMute(bool mute);
    void SetFinishCallback(uint32_t id, ISoundPlayer::FinishCallback callback);
    void ClearFinishCallback(uint32_t id);

private:
    struct CEntry {
        std::shared_ptr<ISoundPlayer> player;
        int volume = 1000;
    };

    int EffectiveVolume(int volume) const;

    ISoundPlayerFactory* playerFactory;
    CSoundLoaders* loaders;
    uint32_t nextId = 1;
    int masterVolume = 1000;
    bool muted = false;
    std::unordered_map<uint32_t, CEntry> entries;
};

} // namespace taliven
