#pragma once
#include <cstdint>
#include <memory>

#include "base/CFile.h"

namespace taliven {

// A source of raw little-endian PCM bytes read from the start of its data onwards.
class ISound {
public:
    virtual ~ISound() = default;
    // Reads the header from the reader's current position. False on success; on failure the
    // source is unusable until opened again.
    virtual bool Open(std::shared_ptr<CFile> file) = 0;
    // Copies up to `bytes` bytes; answers the count delivered, 0 at the end of the data, -1 from
    // a source that holds no stream. An "_a" file continues into its "_b" file within one read.
    virtual int Read(void* buffer, int bytes) = 0;
    // Back to the first sample (of the "_b" file once the source has continued into it).
    virtual void Rewind() = 0;
    virtual uint32_t GetSampleRate() = 0;
    virtual uint16_t GetBitsPerSample() = 0;
    virtual uint16_t GetChannels() = 0;
    // Bytes of PCM data of the whole file.
    virtual uint32_t GetLength() = 0;
};

} // namespace taliven
