#include "sound/CWave.h"

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"
#include "sound/SoundContinuation.h"

namespace taliven {

namespace {

bool ReadExact(CFile& file, void* buffer, uint32_t count)
{
    return file.Read(buffer, count) == static_cast<int>(count);
}

// Walks the chunk list from the current position up to the chunk `id`, leaving the reader on its
// first content byte. A chunk that claims more bytes than the file holds ends the walk: skipping
// it could only land past the end (or, for sizes of 2^31 and more, back before the chunk).
bool FindChunk(CFile& file, const char* id, uint32_t fileSize, uint32_t& size)
{
    for (;;) {
        uint8_t header[8];
        if (!ReadExact(file, header, 8))
            return false;
        size = LittleEndian32(header + 4);
        if (std::memcmp(header, id, 4) == 0)
            return true;
        const int position = file.Tell();
        if (position < 0 || uint64_t(position) + size > fileSize)
            return false;
        if (file.Seek(static_cast<int32_t>(size), 1) != 0)
            return false;
    }
}

} // namespace

bool CWave::Open(std::shared_ptr<CFile> reader)
{
    opened = false;
    if (!reader)
        return true;
    const int fileSize = reader->GetSize();
    if (fileSize < 0)
        return true;
    uint8_t tag[4];
    if (!ReadExact(*reader, tag, 4) || std::memcmp(tag, "RIFF", 4) != 0)
        return true;
    if (reader->Seek(4, 1) != 0)
        return true;
    if (!ReadExact(*reader, tag, 4) || std::memcmp(tag, "WAVE", 4) != 0)
        return true;

    uint32_t size = 0;
    if (!FindChunk(*reader, "fmt ", uint32_t(fileSize), size))
        return true;
    const int contentStart = reader->Tell();
    if (contentStart < 0 || uint64_t(contentStart) + size > uint32_t(fileSize))
        return true;
    const uint32_t formatEnd = uint32_t(contentStart) + size;

    uint8_t format[16];
    if (!ReadExact(*reader, format, 16))
        return true;
    const uint16_t formatTag = LittleEndian16(format);
    channels = LittleEndian16(format + 2);
    sampleRate = LittleEndian32(format + 4);
    const uint32_t averageBytes = LittleEndian32(format + 8);
    const uint16_t blockAlign = LittleEndian16(format + 12);
    bitsPerSample = LittleEndian16(format + 14);
    const uint64_t sampleBytes = bitsPerSample / 8u;
    if (formatTag != 1 || (channels != 1 && channels != 2) ||
        averageBytes != channels * uint64_t(sampleRate) * sampleBytes ||
        blockAlign != channels * sampleBytes)
        return true;

    if (reader->Seek(static_cast<int32_t>(formatEnd), 0) != 0)
        return true;
    if (!FindChunk(*reader, "data", uint32_t(fileSize), size))
        return true;
    const int position = reader->Tell();
    if (position < 0)
        return true;
    // A data chunk that claims more than the file holds (streamed recordings write 0xFFFFFFFF)
    // is taken as the bytes that are there, so the end of the data is met and reported.
    dataSize = static_cast<uint32_t>(std::min<uint64_t>(size, uint32_t(fileSize) - uint32_t(position)));
    dataOffset = uint32_t(position);
    file = std::move(reader);
    readPosition = 0;
    opened = true;
    return false;
}

int CWave::Read(void* buffer, int bytes)
{
    if (!opened)
        return 0;
    if (bytes < 0)
        bytes = 0;
    const uint32_t count = std::min<uint32_t>(dataSize - readPosition, uint32_t(bytes));
    const int delivered = count ? file->Read(buffer, count) : 0;
    readPosition += uint32_t(std::max(delivered, 0));
    if (readPosition >= dataSize)
        return Continue(static_cast<uint8_t*>(buffer), std::max(delivered, 0), bytes);
    return delivered;
}

int CWave::Continue(uint8_t* buffer, int delivered, int asked)
{
    return SwitchToContinuation(*this, *file, buffer, delivered, asked);
}

void CWave::Rewind()
{
    if (!opened)
        return;
    file->Seek(static_cast<int32_t>(dataOffset), 0);
    readPosition = 0;
}

} // namespace taliven
