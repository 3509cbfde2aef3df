#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "base/CFile.h"
#include "sound/ISound.h"

namespace soundtest {

// Little-endian bytes of a RIFF wave file, built chunk by chunk.
struct WaveBuilder {
    std::string chunks;
    WaveBuilder& Chunk(const std::string& id, const std::string& content, bool pad = false);
    // The 16 bytes of a "fmt " chunk content.
    static std::string Format(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t average,
                              uint16_t align, uint16_t bits);
    static std::string PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits);
    std::string Build() const;
};

std::string U16(uint16_t v);
std::string U32(uint32_t v);

// A plain PCM wave holding the given data bytes.
std::string MakeWave(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data);

// `frames` frames of 16-bit samples: frame i of channel c is (i * 7 + c * 1000) % 30000.
std::string CountingPcm16(uint32_t frames, uint16_t channels);

// An Ogg Vorbis file of a sine tone.
std::string EncodeOgg(uint32_t frames, uint16_t channels, uint32_t rate, double hertz);

// A temporary folder for one test, removed with the object. Engine paths use backslashes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    // Writes the bytes to the relative name and answers its engine path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // The engine path (backslashes) of a name inside the folder.
    std::string Path(const std::string& name) const;
    const std::filesystem::path& Native() const { return folder; }

private:
    std::filesystem::path folder;
};

// A plain reader of the file at path; a failed open is a test failure.
inline std::shared_ptr<taliven::CFile> OpenFile(const std::string& path)
{
    auto file = std::make_shared<taliven::CFile>();
    EXPECT_FALSE(file->Open(path)) << path;
    return file;
}

// Everything the source delivers, read `piece` bytes at a time.
inline std::string ReadAll(taliven::ISound& sound, int piece)
{
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(piece));
    for (;;) {
        const int n = sound.Read(buffer.data(), piece);
        if (n <= 0)
            return out;
        out.append(buffer.data(), size_t(n));
    }
}

} // namespace soundtest
