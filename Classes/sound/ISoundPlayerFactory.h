#pragma once
#include <memory>

#include "sound/ISoundPlayer.h"

namespace taliven {

class ISoundPlayerFactory {
public:
    virtual ~ISoundPlayerFactory() = default;
    // A new, unopened player.
    virtual std::shared_ptr<ISoundPlayer> Create() = 0;
};

} // namespace taliven
