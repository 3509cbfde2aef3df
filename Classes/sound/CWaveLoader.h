#pragma once
#include "sound/ISoundLoader.h"

namespace taliven {

// Makes CWave sources for "wav" and "WAV" files.
class CWaveLoader : public ISoundLoader {
public:
    void GetExtensions(std::vector<std::string>& extensions) override;
    bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) override;
};

} // namespace taliven
