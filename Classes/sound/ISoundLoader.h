#pragma once
#include <memory>
#include <string>
#include <vector>

#include "base/CFile.h"
#include "sound/ISound.h"

namespace taliven {

// Makes a PCM source of one kind from an open reader.
class ISoundLoader {
public:
    virtual ~ISoundLoader() = default;
    // Clears the list and fills it with the extensions (without the dot) this loader reads.
    virtual void GetExtensions(std::vector<std::string>& extensions) = 0;
    // False on success with the opened source in `sound`; on failure `sound` is empty.
    virtual bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) = 0;
};

} // namespace taliven
