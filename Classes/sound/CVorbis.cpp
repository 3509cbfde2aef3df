/*
 * Decodes Ogg Vorbis from a copy of the file in memory. Open reads the whole file into a CStream,
 * whose callbacks let vorbisfile read, seek and tell within that copy, and takes rate, channels
 * and length from the decoder. Read then pulls PCM until the request is met; at the end of the
 * stream it goes through Continue, which may replace this object's state with that of the
 * follow-up file.
 */
#include "sound/CVorbis.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "sound/SoundContinuation.h"

namespace taliven {

class CVorbis::CStream {
public:
    ~CStream()
    {
        if (decoderOpen)
            ov_clear(&decoder);
    }

    // Opens the decoder at the start of the image. True on failure.
    bool OpenDecoder()
    {
        // Rewind comes through here too, so the previous decoder's state is freed before the
        // struct is opened again.
        if (decoderOpen)
            ov_clear(&decoder);
        cursor = 0;
        const ov_callbacks callbacks = {&CStream::ReadCallback, &CStream::SeekCallback,
                                        &CStream::CloseCallback, &CStream::TellCallback};
        decoderOpen = ov_open_callbacks(this, &decoder, nullptr, 0, callbacks) >= 0;
        return !decoderOpen;
    }

    std::vector<uint8_t> image;
    size_t cursor = 0;
    OggVorbis_File decoder{};
    bool decoderOpen = false;

private:
    static size_t ReadCallback(void* buffer, size_t size, size_t count, void* source)
    {
        auto* self = static_cast<CStream*>(source);
        const size_t remaining = self->image.size() - self->cursor;
        if (remaining == 0 || size == 0)
            return 0;
        // Dividing keeps size * count from overflowing; with size 1, count 4096 and 100 bytes
        // left, 100 are copied.
        const size_t bytes = count > remaining / size ? remaining : size * count;
        std::memcpy(buffer, self->image.data() + self->cursor, bytes);
        self->cursor += bytes;
        return bytes / size;
    }

    // Positions outside the image are refused with -1 and clamp the cursor to its edge.
    static int SeekCallback(void* source, ogg_int64_t offset, int origin)
    {
        auto* self = static_cast<CStream*>(source);
        const auto size = static_cast<ogg_int64_t>(self->image.size());
        ogg_int64_t base = 0;
        if (origin == SEEK_CUR)
            base = static_cast<ogg_int64_t>(self->cursor);
        else if (origin == SEEK_END)
            base = size;
        else if (origin != SEEK_SET)
            return -1;
        // Comparing before adding avoids overflow: in a 100-byte image with the cursor at 40, a
        // SEEK_CUR of -50 is below -40, so the cursor goes to 0 and the call fails.
        if (offset < -base) {
            self->cursor = 0;
            return -1;
        }
        if (offset > size - base) {
            self->cursor = self->image.size();
            return -1;
        }
        self->cursor = static_cast<size_t>(base + offset);
        return 0;
    }

    // The image belongs to CStream, so the decoder has nothing to close.
    static int CloseCallback(void*) { return 0; }

    static long TellCallback(void* source)
    {
        return static_cast<long>(static_cast<CStream*>(source)->cursor);
    }
};

CVorbis::CVorbis() = default;
CVorbis::~CVorbis() = default;
CVorbis::CVorbis(CVorbis&&) noexcept = default;
CVorbis& CVorbis::operator=(CVorbis&&) noexcept = default;

bool CVorbis::Open(std::shared_ptr<CFile> reader)
{
    stream.reset();
    if (!reader)
        return true;
    const int size = reader->GetSize();
    if (size < 0)
        return true;
    auto next = std::make_unique<CStream>();
    try {
        next->image.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return true;
    }
    // A short read would leave the decoder looking at bytes the file never held.
    if (size > 0 && reader->Read(next->image.data(), uint32_t(size)) != size)
        return true;
    if (next->OpenDecoder())
        return true;
    const vorbis_info* info = ov_info(&next->decoder, -1);
    if (!info || info->channels <= 0)
        return true;
    sampleRate = static_cast<uint32_t>(info->rate);
    channels = static_cast<uint16_t>(info->channels);
    const ogg_int64_t total = ov_pcm_total(&next->decoder, -1);
    // Frames times channels times 2 bytes: 44100 stereo frames make 176400. A total that is zero
    // or an error gives 0.
    length = total > 0 ? static_cast<uint32_t>(uint64_t(total) * channels * 2u) : 0;
    stream = std::move(next);
    // Kept for its name, from which Continue finds the follow-up file.
    file = std::move(reader);
    return false;
}

int CVorbis::Read(void* buffer, int bytes)
{
    if (!stream || !stream->decoderOpen)
        return -1;
    auto* out = static_cast<uint8_t*>(buffer);
    int delivered = 0;
    int holes = 0;
    while (delivered < bytes) {
        int section = 0;
        // Asks for little-endian, 16-bit, signed samples; one call may deliver less than asked,
        // hence the loop.
        const long n = ov_read(&stream->decoder, reinterpret_cast<char*>(out + delivered),
                               bytes - delivered, 0, 2, 1, &section);
        if (n == 0)
            return Continue(out, delivered, bytes);
        // The 64th hole in a row ends the read; decoded data starts the count again.
        if (n == OV_HOLE && ++holes < 64)
            continue;  // a gap in the pages: decoding goes on after it
        if (n < 0)
            break;  // a damaged stream ends this read with what it gave
        delivered += static_cast<int>(n);
        holes = 0;
    }
    return delivered;
}

int CVorbis::Continue(uint8_t* buffer, int delivered, int asked)
{
    return SwitchToContinuation(*this, *file, buffer, delivered, asked);
}

void CVorbis::Rewind()
{
    // Reopens the decoder on the image instead of seeking; if that fails, Read answers -1 until a
    // later open succeeds.
    if (stream)
        stream->OpenDecoder();
}

} // namespace taliven
