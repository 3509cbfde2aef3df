#pragma once
#include "sound/ISoundLoader.h"

namespace taliven {

// Makes CVorbis sources for "ogg" and "OGG" files.
class CVorbisLoader : public ISoundLoader {
public:
    void GetExtensions(std::vector<std::string>& extensions) override;
    bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) override;
};

} // namespace taliven
