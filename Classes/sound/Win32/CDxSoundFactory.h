#pragma once
#include <memory>

#include "platform/audio/Audio.h"
#include "sound/ISoundPlayerFactory.h"

namespace taliven {

// Makes CDxSound players for the game window, all on one sound device.
class CDxSoundFactory : public ISoundPlayerFactory {
public:
    // A null device means the process's default sound device, opened for the first player and
    // kept from then on: a game without sound never opens one.
    explicit CDxSoundFactory(void* window, std::shared_ptr<audio::Device> device = nullptr);
    std::shared_ptr<ISoundPlayer> Create() override;

private:
    void* window;
    std::shared_ptr<audio::Device> device;
};

} // namespace taliven
