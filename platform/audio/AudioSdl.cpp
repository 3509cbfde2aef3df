#include <SDL.h>

#include "platform/audio/Audio.h"

namespace taliven::audio {

namespace {

// The SDL audio device: signed 16-bit stereo at 44.1 kHz (SDL converts to what the hardware
// takes). Mixing happens in SDL's callback thread under the device lock.
class SdlDevice : public Device {
public:
    static std::shared_ptr<Device> Open()
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return nullptr;
        std::shared_ptr<SdlDevice> device(new SdlDevice());
        SDL_AudioSpec want{};
        want.freq = device->GetRate();
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlDevice::Callback;
        want.userdata = device.get();
        SDL_AudioSpec have{};
        device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device->id == 0)
            return nullptr;  // the destructor quits the subsystem
        const char* driver = SDL_GetCurrentAudioDriver();
        device->driver = driver ? driver : "sdl";
        SDL_PauseAudioDevice(device->id, 0);
        return device;
    }

    ~SdlDevice() override
    {
        // Closing waits for a running callback, so nothing mixes into a dying object.
        if (id != 0)
            SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    std::string GetName() const override { return driver; }

private:
    SdlDevice() : Device(44100) {}

    static void SDLCALL Callback(void* user, Uint8* stream, int length)
    {
        auto* self = static_cast<SdlDevice*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->MixLocked(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / 4);
    }

    SDL_AudioDeviceID id = 0;
    std::string driver;
};

} // namespace

std::shared_ptr<Device> OpenDefaultDevice()
{
    static std::mutex guard;
    static std::weak_ptr<Device> current;
    std::lock_guard<std::mutex> hold(guard);
    std::shared_ptr<Device> device = current.lock();
    if (device)
        return device;
    device = SdlDevice::Open();
    if (!device)
        device = MakeNullDevice();
    current = device;
    return device;
}

} // namespace taliven::audio
