/*
 * Makes sound players that all share one device, opening the default one at the first request if
 * the constructor was given none.
 */
#include "sound/Win32/CDxSoundFactory.h"

#include "sound/Win32/CDxSound.h"

namespace taliven {

CDxSoundFactory::CDxSoundFactory(void* gameWindow, std::shared_ptr<audio::Device> soundDevice)
    : window(gameWindow), device(std::move(soundDevice))
{
}

std::shared_ptr<ISoundPlayer> CDxSoundFactory::Create()
{
    if (!device) {
        device = audio::OpenDefaultDevice();
    }
    return std::make_shared<CDxSound>(window, device);
}

} // namespace taliven
