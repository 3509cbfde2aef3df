/*
 * Checks how CSoundLoaders turns a path into an ISound, using real Vorbis and wave files as well
 * as a loader that fails every load. Each load in these tests returns false on success and true on
 * failure. The fixture registers the two real loaders and writes files to a temporary folder, and
 * the tests then tell by dynamic_cast which loader produced the sound. The recording loader covers
 * the order of attempts and the reader's position at each one.
 */
#include <gtest/gtest.h>

#include "SoundFixtures.h"
#include "base/CFileFactory.h"
#include "sound/CSoundLoaders.h"
#include "sound/CVorbis.h"
#include "sound/CVorbisLoader.h"
#include "sound/CWave.h"
#include "sound/CWaveLoader.h"

using namespace taliven;
using namespace soundtest;

namespace {

// Fails every load, noting where the reader stood and which file it had.
class CRecordingLoader : public ISoundLoader {
public:
    explicit CRecordingLoader(std::vector<std::string> exts) : extensions(std::move(exts)) {}
    void GetExtensions(std::vector<std::string>& out) override { out = extensions; }
    bool Load(std::shared_ptr<ISound>& sound, std::shared_ptr<CFile> file) override
    {
        // Tell is taken before the Seek below, so it shows where the caller left the reader and
        // not this loader's own movement.
        positions.push_back(file->Tell());
        names.push_back(file->GetName());
        file->Seek(0, 2);  // a loader that fails may leave the reader anywhere
        sound.reset();
        return true;
    }
    std::vector<std::string> extensions;
    std::vector<int> positions;
    std::vector<std::string> names;
};

// The loader set holds a pointer to the file factory, so the factory is declared first and
// outlives it.
class SoundLoadersTest : public ::testing::Test {
protected:
    SoundLoadersTest()
    {
        loaders.AddLoader(new CVorbisLoader());
        loaders.AddLoader(new CWaveLoader());
    }
    TempFolder folder;
    CFileFactory factory;
    CSoundLoaders loaders{&factory};
    std::string wave = MakeWave(1, 8000, 8, std::string(50, 'w'));
    std::string ogg = EncodeOgg(2000, 1, 8000, 300);
};

TEST_F(SoundLoadersTest, BareNameTriesOggBeforeWav)
{
    // Only the wave exists at first, so the attempt for ".ogg" must fail without ending the
    // search. Once both files exist, the same bare name gives Vorbis.
    folder.Write("bgm.wav", wave);
    std::shared_ptr<ISound> sound;
    ASSERT_FALSE(loaders.Open(sound, folder.Path("bgm")));
    EXPECT_NE(dynamic_cast<CWave*>(sound.get()), nullptr);
    folder.Write("bgm.ogg", ogg);
    ASSERT_FALSE(loaders.Open(sound, folder.Path("bgm")));
    EXPECT_NE(dynamic_cast<CVorbis*>(sound.get()), nullptr);
    // Only the upper-case name exists on disk, so a lookup bound to lower-case ".ogg" would not
    // find it on a case-sensitive file system.
    folder.Write("se.OGG", ogg);
    ASSERT_FALSE(loaders.Open(sound, folder.Path("se")));
    EXPECT_NE(dynamic_cast<CVorbis*>(sound.get()), nullptr);
}

TEST_F(SoundLoadersTest, ExtensionPicksTheLoaderAndEveryAttemptStartsAtTheFirstByte)
{
    struct Case {
        const char* name;
        const std::string* bytes;
        bool vorbis;
    };
    // A wave under ".ogg" and a mixed-case extension no loader lists both reach the wave loader
    // after the Vorbis loader has read the whole file.
    const Case cases[] = {{"a.wav", &wave, false}, {"b.WAV", &wave, false}, {"c.ogg", &ogg, true},
                          {"d.ogg", &wave, false}, {"e.Wav", &wave, false}, {"f.wav", &ogg, true}};
    for (const Case& c : cases) {
        std::shared_ptr<ISound> sound;
        // ASSERT rather than EXPECT, because the checks below dereference the sound.
        ASSERT_FALSE(loaders.Open(sound, folder.Write(c.name, *c.bytes))) << c.name;
        EXPECT_EQ(dynamic_cast<CVorbis*>(sound.get()) != nullptr, c.vorbis) << c.name;
        EXPECT_GT(sound->GetLength(), 0u) << c.name;
    }
}

TEST_F(SoundLoadersTest, NothingToLoad)
{
    // Starting from a non-null sound proves that a failed Open clears the caller's pointer instead
    // of leaving the old sound in it.
    std::shared_ptr<ISound> sound = std::make_shared<CWave>();
    EXPECT_TRUE(loaders.Open(sound, folder.Path("missing")));
    EXPECT_FALSE(sound);
    EXPECT_TRUE(loaders.Open(sound, folder.Write("junk.wav", "RIFF junk")));
    EXPECT_FALSE(sound);
}

TEST(SoundLoadersRules, AddLoaderKeepsOneEntryAndRefusesNull)
{
    TempFolder folder;
    CFileFactory factory;
    CSoundLoaders loaders(&factory);
    auto* recorder = new CRecordingLoader({"ogg", "wav"});
    EXPECT_TRUE(loaders.AddLoader(nullptr));
    EXPECT_FALSE(loaders.AddLoader(recorder));
    // Adding the same loader again succeeds but stores nothing. A second entry would show below as
    // extra attempts on each name.
    EXPECT_FALSE(loaders.AddLoader(recorder));
    std::vector<std::string> untouched = {"keep"};
    loaders.GetExtensions(untouched);
    EXPECT_EQ(untouched, std::vector<std::string>{"keep"});

    std::shared_ptr<ISound> sound;
    folder.Write("x.wav", "bytes");
    folder.Write("x.wav.ogg", "bytes");
    // No "x.wav.wav" is written, so the "wav" extension adds no fourth attempt after "x.wav.ogg".
    EXPECT_TRUE(loaders.Open(sound, folder.Path("x.wav")));
    // By extension, then every loader on the same name, then the name with each extension
    // appended; each attempt from the first byte.
    const std::vector<std::string> expected = {folder.Path("x.wav"), folder.Path("x.wav"), folder.Path("x.wav.ogg")};
    EXPECT_EQ(recorder->names, expected);
    EXPECT_EQ(recorder->positions, (std::vector<int>{0, 0, 0}));
}

} // namespace
