// Frame animation player over arbitrary bytes: open, then every frame decoded and played through
// its clock. Frame sizes come from the bytes and must never reach past them.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "GRAPHICS/CMja.h"
#include "GRAPHICS/CSurface.h"
#include "support/MemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace taliven;
    // Frames claiming millions of pixels from a few bytes are left to the decoder's own test.
    for (size_t i = 0; i + 1 < size; ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xD8 && fuzzing::JpegPixels(data + i, size - i) > (1 << 20))
            return 0;
    CSurface target;
    CMja mja;
    if (mja.Open(&target, std::make_shared<fuzzing::MemoryFile>(data, size), (size & 1) != 0))
        return 0;
    if (mja.GetFrameCount() <= 0 || !mja.IsPlaying())
        std::abort();
    const int frames = mja.GetFrameCount() < 16 ? mja.GetFrameCount() : 16;
    CSurface other;
    for (int i = 0; i < frames; ++i)
        mja.DecodeFrame(i, other);
    uint32_t now = 1000;
    for (int step = 0; step < 40 && mja.IsPlaying(); ++step, now += 37)
        mja.Update(now);
    return 0;
}
