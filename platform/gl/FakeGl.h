#pragma once
// A graphics device that tests drive: textures live in memory and quads are composed on the CPU by
// the same rules as the GL driver, so what it draws can be read back and compared byte for byte.
// It can be lost on demand and counts what it was asked to do. Start-up thread only.
#include <deque>
#include <unordered_map>

#include "platform/gl/Gl.h"

namespace taliven::gl {

class FakeDevice : public Device {
public:
    explicit FakeDevice(int maxTextureSize = 8192) : maxTextureSize(maxTextureSize) {}

    std::string GetRendererName() const override { return "fake"; }
    int GetMaxTextureSize() const override { return maxTextureSize; }
    Result CreateTexture(int width, int height, Format format, Texture& texture) override;
    void DestroyTexture(Texture texture) override;
    Result Upload(Texture texture, int y, int rows, const unsigned char* pixels, int pitch) override;
    Result Read(Texture texture, int y, int rows, unsigned char* pixels, int pitch) override;
    void Clear(Texture target, std::uint32_t value) override;
    void Draw(Texture target, const Quad& quad) override;
    Result Present(Texture backBuffer) override;
    Result QueryStatus() override;
    Result Reset() override;

    // From now on the device is lost: Present answers kDeviceLost, and QueryStatus kDeviceLost
    // `lostAnswers` times, then kDeviceNotReset until a Reset.
    void Lose(int lostAnswers = 1);
    // The device comes back by itself, its textures intact: QueryStatus answers kOk again.
    void Recover() { lost = false; }
    // Answers QueryStatus gives before the rules above, one a call.
    std::deque<Result> statusAnswers;
    // Not kOk: what CreateTexture, or Reset, answers instead of succeeding.
    Result textureFailure = Result::kOk;
    Result resetFailure = Result::kOk;

    int presents = 0;
    int resets = 0;
    int draws = 0;
    int uploadedRows = 0;
    int readRows = 0;
    // The texture given to the last Present, as it was then.
    std::vector<unsigned char> presented;
    int presentedWidth = 0;
    int presentedHeight = 0;

    int TextureCount() const { return static_cast<int>(textures.size()); }
    // A texture's bytes in memory order; null for an unknown handle.
    const std::vector<unsigned char>* Bytes(Texture texture) const;

private:
    struct Data {
        int width = 0;
        int height = 0;
        Format format = Format::kBgra;
        std::vector<unsigned char> bytes;
        int BytesPerPixel() const { return format == Format::kGrey ? 1 : 4; }
    };
    Data* Find(Texture texture);
    // Checks a row transfer and copies each row of the texture with copy(row, index, bytes).
    template <class Copy>
    Result Transfer(Texture texture, int y, int rows, const void* pixels, int pitch, int& counter, const Copy& copy);

    int maxTextureSize;
    std::unordered_map<Texture, Data> textures;
    // Names are never used twice, so a handle from before a reset stays unknown.
    Texture next = 1;
    bool lost = false;
    int lostAnswersLeft = 0;
};

// While one lives, CreateDevice makes FakeDevices (or fails with `failure` when that is not kOk).
class FakeDevices {
public:
    FakeDevices();
    ~FakeDevices();
    FakeDevices(const FakeDevices&) = delete;
    FakeDevices& operator=(const FakeDevices&) = delete;

    Result failure = Result::kOk;
    int maxTextureSize = 8192;
    int made = 0;
    // The device made last; it belongs to whoever CreateDevice gave it to.
    FakeDevice* last = nullptr;
};

} // namespace taliven::gl
