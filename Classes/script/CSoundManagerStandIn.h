#pragma once

#include <map>

namespace taliven {

// STAND-IN for the sound manager until the sound subsystem lands: it plays nothing; a sound
// counts as playing while a test marks it so. Volumes per mille, master volume 1000 at first.
class CSoundManagerStandIn {
public:
    void Update() { ++updateCount; }
    // 1 while playing, 0 when stopped or unknown.
    int IsPlaying(int id) const { return playing.count(id) ? playing.at(id) : 0; }
    void Remove(int id)
    {
        playing.erase(id);
        volumes.erase(id);
    }
    // -1 for an unknown id.
    int GetVolume(int id) const { return volumes.count(id) ? volumes.at(id) : -1; }
    void SetVolume(int id, int volume) { volumes[id] = volume; }
    int GetMasterVolume() const { return masterVolume; }
    void SetMasterVolume(int volume) { masterVolume = volume; }

    std::map<int, int> playing;
    std::map<int, int> volumes;
    int masterVolume = 1000;
    int updateCount = 0;
};

} // namespace taliven
