/*
 * Checks CVorbis as a source of 16-bit PCM: decoding, rewinding, failed opens and the step from an
 * "_a" file into its "_b" file. Streams are encoded on the spot and written to a temporary folder,
 * so the expected lengths follow from the frame counts. Open answers true on failure. Read answers
 * a byte count, 0 at the end of the data and -1 when there is no stream.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SoundFixtures.h"
#include "sound/CVorbis.h"

using namespace taliven;
using namespace soundtest;

namespace {


// A reader that claims more bytes than it can deliver.
class CLongClaimFile : public CFile {
public:
    // Only the size is wrong; reading still stops at the file's true end, 100 bytes before the
    // claimed one.
    int GetSize() override { return CFile::GetSize() + 100; }
};

class VorbisTest : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST_F(VorbisTest, DecodesTheWholeStreamAndRewinds)
{
    const uint32_t frames = 22050;
    CVorbis vorbis;
    ASSERT_FALSE(vorbis.Open(OpenFile(folder.Write("tone.ogg", EncodeOgg(frames, 2, 22050, 440)))));
    EXPECT_EQ(vorbis.GetSampleRate(), 22050u);
    EXPECT_EQ(vorbis.GetChannels(), 2);
    EXPECT_EQ(vorbis.GetBitsPerSample(), 16);
    // Frames times channels times two bytes per sample: 22050 * 2 * 2 = 88200.
    EXPECT_EQ(vorbis.GetLength(), frames * 2 * 2);
    const std::string pcm = ReadAll(vorbis, 1000);
    EXPECT_EQ(pcm.size(), vorbis.GetLength());
    // A tone of amplitude one half, not silence.
    int peak = 0;
    // Joins each low and high byte into a signed sample. The uint8_t casts keep a byte of 0x80 or
    // more from spreading its sign: 0x00, 0xC0 gives 0xC000, which is -16384.
    for (size_t i = 0; i + 1 < pcm.size(); i += 2)
        peak = std::max(peak, std::abs(int(int16_t(uint8_t(pcm[i]) | (uint8_t(pcm[i + 1]) << 8)))));
    // Half of full scale is about 16384; the wide limits allow for lossy coding.
    EXPECT_GT(peak, 12000);
    EXPECT_LT(peak, 20000);
    vorbis.Rewind();
    EXPECT_EQ(ReadAll(vorbis, 4096), pcm);
}

TEST_F(VorbisTest, FailedOpensLeaveNoStream)
{
    CVorbis vorbis;
    char buffer[16];
    EXPECT_EQ(vorbis.Read(buffer, 16), -1);
    vorbis.Rewind();
    const std::string ogg = EncodeOgg(4000, 1, 8000, 300);
    EXPECT_TRUE(vorbis.Open(OpenFile(folder.Write("junk.ogg", std::string(5000, 'j')))));
    EXPECT_EQ(vorbis.Read(buffer, 16), -1);
    // Forty bytes end inside the first Ogg page, before the Vorbis headers are complete.
    EXPECT_TRUE(vorbis.Open(OpenFile(folder.Write("cut.ogg", ogg.substr(0, 40)))));
    // A reader that delivers fewer bytes than its size fails the open.
    auto lying = std::make_shared<CLongClaimFile>();
    ASSERT_FALSE(lying->Open(folder.Write("whole.ogg", ogg)));
    EXPECT_TRUE(vorbis.Open(lying));
    // A good stream, then a failed open: the previous stream is gone.
    ASSERT_FALSE(vorbis.Open(OpenFile(folder.Path("whole.ogg"))));
    EXPECT_GT(vorbis.Read(buffer, 16), 0);
    EXPECT_TRUE(vorbis.Open(OpenFile(folder.Path("junk.ogg"))));
    EXPECT_EQ(vorbis.Read(buffer, 16), -1);
}

TEST_F(VorbisTest, ContinuesIntoTheBFileWithoutGap)
{
    folder.Write("bgm_b.ogg", EncodeOgg(3000, 1, 8000, 600));
    CVorbis b;
    ASSERT_FALSE(b.Open(OpenFile(folder.Path("bgm_b.ogg"))));
    const std::string second = ReadAll(b, 512);
    CVorbis vorbis;
    ASSERT_FALSE(vorbis.Open(OpenFile(folder.Write("bgm_a.ogg", EncodeOgg(5000, 1, 8000, 300)))));
    // Taken before reading, because reading past the end moves the source on to the "_b" file.
    const uint32_t firstLength = vorbis.GetLength();
    const std::string joined = ReadAll(vorbis, 777);
    ASSERT_EQ(joined.size(), firstLength + second.size());
    EXPECT_EQ(joined.substr(firstLength), second);
    vorbis.Rewind();
    // After the move a rewind returns to the start of the "_b" file, not to the "_a" part.
    EXPECT_EQ(ReadAll(vorbis, 512), second);
}

TEST_F(VorbisTest, BrokenBFileEndsTheData)
{
    folder.Write("bgm_b.ogg", "OggS but nothing more");
    CVorbis vorbis;
    ASSERT_FALSE(vorbis.Open(OpenFile(folder.Write("bgm_a.ogg", EncodeOgg(2000, 1, 8000, 300)))));
    EXPECT_EQ(ReadAll(vorbis, 1000).size(), vorbis.GetLength());
    // The end of the data (0), never "no stream" (-1): players finish instead of hanging.
    char buffer[64];
    EXPECT_EQ(vorbis.Read(buffer, 64), 0);
}

} // namespace
