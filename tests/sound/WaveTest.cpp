/*
 * Checks which RIFF files CWave accepts, how it delivers their data and how a file named "_a" runs
 * on into its "_b" file. Open answers true on failure, and a source without data reads 0 bytes.
 * Most files are built in memory by the fixtures and written to a temporary folder, because the
 * continuation looks for its second file by name next to the first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SoundFixtures.h"
#include "sound/CWave.h"

using namespace taliven;
using namespace soundtest;

namespace {


// One row of the acceptance table: `what` labels a failed check, and `fails` is the value Open
// must answer.
struct RiffCase {
    const char* what;
    std::string bytes;
    bool fails;
};

TEST(WaveTest, RiffAcceptanceRules)
{
    // The good format that the bad rows depart from. Its block align is 2 channels * 2 bytes = 4
    // and its average is 44100 * 4 = 176400, so an average of 176401 or an align of 2 contradicts
    // the other fields.
    const std::string fmt = WaveBuilder::PcmFormat(2, 44100, 16);
    const std::string data(400, '\x11');
    // Chunks are stepped over by their stated size alone. After a 3-byte chunk with a pad byte,
    // the next id is read as the pad byte and "dat", so the data chunk is never found.
    const std::vector<RiffCase> cases = {
        {"plain", MakeWave(2, 44100, 16, data), false},
        {"8-bit mono", MakeWave(1, 8000, 8, data), false},
        {"24-bit stereo", MakeWave(2, 48000, 24, std::string(600, 'a')), false},
        {"chunks before and after fmt",
         WaveBuilder().Chunk("LIST", "INFOabcd").Chunk("fmt ", fmt).Chunk("fact", "1234").Chunk("data", data).Build(),
         false},
        {"odd chunk without pad", WaveBuilder().Chunk("fmt ", fmt).Chunk("junk", "abc").Chunk("data", data).Build(), false},
        {"odd chunk with pad byte misaligns the scan",
         WaveBuilder().Chunk("fmt ", fmt).Chunk("junk", "abc", true).Chunk("data", data).Build(), true},
        {"fmt of 18 bytes", WaveBuilder().Chunk("fmt ", fmt + U16(0)).Chunk("data", data).Build(), false},
        {"extensible tag", WaveBuilder().Chunk("fmt ", WaveBuilder::Format(0xFFFE, 2, 44100, 176400, 4, 16) + std::string(24, '\0')).Chunk("data", data).Build(), true},
        {"float tag", WaveBuilder().Chunk("fmt ", WaveBuilder::Format(3, 2, 44100, 352800, 8, 32)).Chunk("data", data).Build(), true},
        {"three channels", WaveBuilder().Chunk("fmt ", WaveBuilder::Format(1, 3, 44100, 264600, 6, 16)).Chunk("data", data).Build(), true},
        {"average bytes disagree", WaveBuilder().Chunk("fmt ", WaveBuilder::Format(1, 2, 44100, 176401, 4, 16)).Chunk("data", data).Build(), true},
        {"block align disagrees", WaveBuilder().Chunk("fmt ", WaveBuilder::Format(1, 2, 44100, 176400, 2, 16)).Chunk("data", data).Build(), true},
        {"not RIFF", "RIFX" + MakeWave(2, 44100, 16, data).substr(4), true},
        {"not WAVE", MakeWave(2, 44100, 16, data).replace(8, 4, "AVI "), true},
        {"header cut short", MakeWave(2, 44100, 16, data).substr(0, 30), true},
        {"no data chunk", WaveBuilder().Chunk("fmt ", fmt).Build(), true},
        {"no fmt chunk", WaveBuilder().Chunk("data", data).Build(), true},
        // Skipping a size of 2^31 or more would seek backwards onto the same chunk for ever.
        {"chunk size past the end", WaveBuilder().Chunk("fmt ", fmt).Build() + "junk" + U32(0xFFFFFFF8) + "data", true},
    };
    TempFolder folder;
    for (const RiffCase& c : cases) {
        CWave wave;
        // Each case overwrites the same file and opens it with a new CWave, so nothing carries
        // over from the case before.
        EXPECT_EQ(wave.Open(OpenFile(folder.Write("case.wav", c.bytes))), c.fails) << c.what;
        if (c.fails) {
            char byte;
            // A refused file must leave the source empty, even where a valid data chunk was
            // present.
            EXPECT_EQ(wave.Read(&byte, 1), 0) << c.what;
        }
    }
}

TEST(WaveTest, ReportsFormatAndReadsDataInPieces)
{
    TempFolder folder;
    // 1000 frames of two 16-bit channels make 4000 bytes. Pieces of 333 split samples and frames,
    // and after twelve full pieces 4 bytes remain for the last read.
    const std::string data = CountingPcm16(1000, 2);
    CWave wave;
    ASSERT_FALSE(wave.Open(OpenFile(folder.Write("a.wav", WaveBuilder().Chunk("LIST", "xy").Chunk("fmt ", WaveBuilder::PcmFormat(2, 22050, 16)).Chunk("data", data).Chunk("tail", "zz").Build()))));
    EXPECT_EQ(wave.GetSampleRate(), 22050u);
    EXPECT_EQ(wave.GetChannels(), 2);
    EXPECT_EQ(wave.GetBitsPerSample(), 16);
    EXPECT_EQ(wave.GetLength(), data.size());
    EXPECT_EQ(ReadAll(wave, 333), data);  // the trailing chunk is not data
    char byte;
    EXPECT_EQ(wave.Read(&byte, 1), 0);
    // Rewind must return to the first data byte, which here lies behind the LIST and fmt chunks
    // and not at a fixed offset.
    wave.Rewind();
    EXPECT_EQ(ReadAll(wave, 4096), data);
}

TEST(WaveTest, DataChunkLongerThanFileIsCutToWhatIsThere)
{
    TempFolder folder;
    const std::string data(100, 'q');
    std::string bytes = MakeWave(1, 8000, 8, data);
    // The data size field sits at byte 40: 12 bytes of RIFF header, 24 of fmt chunk and 4 of the
    // "data" id. The new size is far beyond the 100 bytes present, yet the file is accepted,
    // unlike one with an oversized chunk that has to be skipped.
    bytes.replace(40, 4, U32(0xFFFFFFFF));
    CWave wave;
    ASSERT_FALSE(wave.Open(OpenFile(folder.Write("stream.wav", bytes))));
    EXPECT_EQ(wave.GetLength(), 100u);
    EXPECT_EQ(ReadAll(wave, 64), data);
}

TEST(WaveTest, UnopenedSourceReadsNothingAndIgnoresRewind)
{
    CWave wave;
    char buffer[4];
    wave.Rewind();
    EXPECT_EQ(wave.Read(buffer, 4), 0);
    // A null file is reported as a failed open, not dereferenced.
    EXPECT_TRUE(wave.Open(nullptr));
}

// The two parts differ in letter and length, so a result shows which file each byte came from.
class WaveContinuationTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string first = std::string(100, 'A');
    std::string second = std::string(60, 'B');
};

TEST_F(WaveContinuationTest, ReadCrossingTheEndFillsFromTheBFile)
{
    folder.Write("se_b.wav", MakeWave(1, 8000, 8, second));
    CWave wave;
    ASSERT_FALSE(wave.Open(OpenFile(folder.Write("se_a.wav", MakeWave(1, 8000, 8, first)))));
    std::vector<char> buffer(130);
    // One read takes all 100 bytes of the first file and 30 of the second, with no short count at
    // the join. The other 30 bytes are left for the reads that follow.
    EXPECT_EQ(wave.Read(buffer.data(), 130), 130);
    EXPECT_EQ(std::string(buffer.data(), 130), first + second.substr(0, 30));
    EXPECT_EQ(ReadAll(wave, 7), second.substr(30));
    // The source now belongs to the "_b" file: a rewind starts it again, never the "_a" part.
    wave.Rewind();
    EXPECT_EQ(ReadAll(wave, 1000), second);
    // The length also changes to that of the second file: 60, not 100 or 160.
    EXPECT_EQ(wave.GetLength(), second.size());
}

TEST_F(WaveContinuationTest, MissingOrBrokenBFileGivesTheShortCount)
{
    // The empty string stands for no "_b" file at all. It has to come first, since the second
    // round leaves its broken file in the folder.
    for (const std::string& b : {std::string(), std::string("not a wave at all")}) {
        if (!b.empty())
            folder.Write("se_b.wav", b);
        CWave wave;
        ASSERT_FALSE(wave.Open(OpenFile(folder.Write("se_a.wav", MakeWave(1, 8000, 8, first)))));
        std::vector<char> buffer(130);
        EXPECT_EQ(wave.Read(buffer.data(), 130), 100);
        // The end stays the end: every later read answers 0, and the source still rewinds.
        EXPECT_EQ(wave.Read(buffer.data(), 130), 0);
        // The failed continuation has not replaced the first file, so a rewind gives its 100 bytes
        // again.
        wave.Rewind();
        EXPECT_EQ(wave.Read(buffer.data(), 130), 100);
    }
}

TEST_F(WaveContinuationTest, NameRules)
{
    // A "_b" file does not continue further; a name without extension continues to "x_b.".
    folder.Write("voice_c.wav", MakeWave(1, 8000, 8, second));
    folder.Write("x_b.", MakeWave(1, 8000, 8, second));
    CWave b;
    // "voice_c.wav" exists and is valid, so reading just the first part shows that "_b" does not
    // lead on to "_c".
    ASSERT_FALSE(b.Open(OpenFile(folder.Write("voice_b.wav", MakeWave(1, 8000, 8, first)))));
    EXPECT_EQ(ReadAll(b, 1000), first);
    CWave bare;
    ASSERT_FALSE(bare.Open(OpenFile(folder.Write("x_a", MakeWave(1, 8000, 8, first)))));
    // The dot belongs to the second name even though "x_a" has none, so "x_b." is the file that
    // must be found.
    EXPECT_EQ(ReadAll(bare, 1000), first + second);
}

} // namespace
