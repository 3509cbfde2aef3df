/*
 * Makes sound files for tests without stored samples: wave files are put together chunk by chunk,
 * and Ogg Vorbis files are encoded from a sine tone. Multi-byte wave fields are written low byte
 * first. TempFolder gives a test its own directory for such bytes and removes it on destruction.
 */
#include "SoundFixtures.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace soundtest {

std::string U16(uint16_t v)
{
    return std::string{char(v & 0xFF), char(v >> 8)};
}

std::string U32(uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

WaveBuilder& WaveBuilder::Chunk(const std::string& id, const std::string& content, bool pad)
{
    // The size field leaves out the pad byte: 3 bytes of content store the size 3 but take 8 + 3 +
    // 1 = 12 bytes. Passing pad as false leaves an odd chunk unpadded.
    chunks += id + U32(uint32_t(content.size())) + content;
    if (pad && content.size() % 2)
        chunks += '\0';
    return *this;
}

// Fields are written as given, with no check that they agree, so a test can also build
// contradictory headers. The result is 16 bytes.
std::string WaveBuilder::Format(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t average,
                                uint16_t align, uint16_t bits)
{
    return U16(tag) + U16(channels) + U32(rate) + U32(average) + U16(align) + U16(bits);
}

std::string WaveBuilder::PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits)
{
    // Bytes per frame: 2 channels at 16 bits give 4, and at 44100 Hz an average of 176400 bytes
    // per second.
    const uint16_t align = uint16_t(channels * (bits / 8));
    return Format(1, channels, rate, align * rate, align, bits);
}

std::string WaveBuilder::Build() const
{
    // The 4 counts the "WAVE" tag; the first 8 bytes of the file are not part of the size.
    return "RIFF" + U32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks;
}

std::string MakeWave(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data)
{
    return WaveBuilder().Chunk("fmt ", WaveBuilder::PcmFormat(channels, rate, bits)).Chunk("data", data).Build();
}

std::string CountingPcm16(uint32_t frames, uint16_t channels)
{
    std::string out;
    for (uint32_t i = 0; i < frames; ++i) {
        // Samples tell their position: frame 2 of channel 1 holds 2 * 7 + 1000 = 1014. The modulo
        // keeps them positive as signed 16-bit values.
        for (uint16_t c = 0; c < channels; ++c)
            out += U16(uint16_t((i * 7 + c * 1000) % 30000));
    }
    return out;
}

std::string EncodeOgg(uint32_t frames, uint16_t channels, uint32_t rate, double hertz)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, long(rate), 0.4f) != 0) {
        ADD_FAILURE() << "vorbis encoder set-up failed";
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    std::string out;
    ogg_page page;
    auto writePage = [&] { out.append(reinterpret_cast<char*>(page.header), size_t(page.header_len));
                           out.append(reinterpret_cast<char*>(page.body), size_t(page.body_len)); };
    {
        ogg_packet header, commentPacket, code;
        vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &code);
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &commentPacket);
        ogg_stream_packetin(&stream, &code);
        // Flushing forces the three header packets out now, so that audio data starts on a fresh
        // page as Vorbis requires.
        while (ogg_stream_flush(&stream, &page) != 0)
            writePage();
    }
    uint32_t done = 0;
    bool ended = false;
    while (!ended) {
        // 10000 frames go in as 4096, 4096 and 1808; the next chunk is 0, which tells the encoder
        // that the input has ended. Only then can the end-of-stream page appear that stops the
        // loop.
        const uint32_t chunk = std::min<uint32_t>(4096, frames - done);
        if (chunk == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, int(chunk));
            for (uint32_t i = 0; i < chunk; ++i) {
                // Counting from done keeps the phase of the sine unbroken between chunks.
                const float v = float(0.5 * std::sin(2 * M_PI * hertz * double(done + i) / rate));
                for (uint16_t c = 0; c < channels; ++c)
                    buffer[c][i] = v;
            }
            vorbis_analysis_wrote(&dsp, int(chunk));
            done += chunk;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    writePage();
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
    }
    // Torn down in reverse order of set-up, because the block depends on the dsp state and that on
    // info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

TempFolder::TempFolder()
{
    // Null when no test is running, hence the fallback name.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("taliven-sound-") + std::to_string(::getpid()) + "-" +
        (test ? std::string(test->test_suite_name()) + "-" + test->name() : "bench");
    // Parameterised test names contain slashes, which would otherwise nest folders.
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '.'; }, '_');
    folder = fs::temp_directory_path() / name;
    fs::create_directories(folder);
}

TempFolder::~TempFolder()
{
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

std::string TempFolder::Path(const std::string& name) const
{
    std::string path = (folder / name).string();
    // Callers get backslash separators, while Write opens the file through the native path.
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const
{
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return Path(name);
}

} // namespace soundtest
