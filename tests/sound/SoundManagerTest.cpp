/*
 * Runs CSoundManager with real players on a fake audio device, so that time passes only when a
 * test steps it. Play loads the sound through the loaders and takes a player from the factory,
 * which keeps a reference to let tests read the volume that reached the player. Step moves the
 * device forward, and the following Update is where the manager notices ended sounds and runs
 * their finish callbacks. Tests about a player's release must first clear the factory's
 * references.
 */
#include <gtest/gtest.h>

#include "SoundFixtures.h"
#include "base/CFileFactory.h"
#include "platform/audio/Audio.h"
#include "sound/CSoundManager.h"
#include "sound/CVorbisLoader.h"
#include "sound/CWaveLoader.h"
#include "sound/Win32/CDxSoundFactory.h"

using namespace taliven;
using namespace soundtest;

namespace {

// Real players on a fake device, remembered so that the test can read their volumes.
class CKeepingFactory : public ISoundPlayerFactory {
public:
    explicit CKeepingFactory(std::shared_ptr<audio::Device> device) : inner(nullptr, std::move(device)) {}
    std::shared_ptr<ISoundPlayer> Create() override
    {
        // Players are kept in creation order, so index 0 belongs to the first sound played. These
        // references also keep a player alive after the manager has dropped it.
        made.push_back(inner.Create());
        return made.back();
    }
    CDxSoundFactory inner;
    std::vector<std::shared_ptr<ISoundPlayer>> made;
};

// The manager points to the player factory and the loaders, so it is declared after both and
// destroyed before them.
class SoundManagerTest : public ::testing::Test {
protected:
    SoundManagerTest()
    {
        loaders.AddLoader(new CVorbisLoader());
        loaders.AddLoader(new CWaveLoader());
        // 1000 frames of a constant level: 1/8 s on the 8 kHz device.
        std::string level;
        // Each U16 adds two bytes, which makes 2000 bytes of 16-bit mono data.
        for (int i = 0; i < 1000; ++i)
            level += U16(8000);
        folder.Write("se.wav", MakeWave(1, 8000, 16, level));
    }
    // With at(), an index for a player that was never made throws and fails the test instead of
    // reading past the end.
    int PlayerVolume(size_t index) { return factory.made.at(index)->GetVolume(); }

    TempFolder folder;
    CFileFactory fileFactory;
    CSoundLoaders loaders{&fileFactory};
    std::shared_ptr<audio::FakeDevice> device = std::make_shared<audio::FakeDevice>(8000);
    CKeepingFactory factory{device};
    CSoundManager manager{&factory, &loaders};
    std::string se = folder.Path("se");
};

TEST_F(SoundManagerTest, IdsGrowAndFailuresUseNone)
{
    EXPECT_EQ(manager.Play(se, true, false, 1000), 1u);
    // A failed start answers 0 and uses up no id, so the next sound gets 2 and not 3.
    EXPECT_EQ(manager.Play(folder.Path("missing"), true, false, 1000), 0u);
    EXPECT_EQ(manager.Play(se, false, true, 1000), 2u);
    EXPECT_EQ(manager.IsPlaying(1), 1);
    // Not a plain yes or no: a playing sound answers a non-zero value that need not be its id.
    // Sound 2 answers 2 here but 1 in the finish callback test below.
    EXPECT_EQ(manager.IsPlaying(2), 2);
    EXPECT_EQ(manager.IsPlaying(0), 0);
    EXPECT_EQ(manager.GetVolume(0), -1);
    EXPECT_EQ(manager.GetMasterVolume(), 1000);
}

TEST_F(SoundManagerTest, PlayerVolumeIsTheProductWithTheMasterVolume)
{
    manager.SetMasterVolume(500);
    ASSERT_EQ(manager.Play(se, false, true, 1000), 1u);
    // A sound volume above 1000 is accepted: 1500 * 500 / 1000 gives 750 at the player. With the
    // master at 1000 the product is 1500, which the player cuts to 1000 while the manager still
    // answers 1500.
    ASSERT_EQ(manager.Play(se, false, true, 1500), 2u);
    EXPECT_EQ(PlayerVolume(0), 500);
    EXPECT_EQ(PlayerVolume(1), 750);
    manager.SetMasterVolume(1000);
    EXPECT_EQ(PlayerVolume(0), 1000);
    EXPECT_EQ(PlayerVolume(1), 1000);  // the player clamps
    EXPECT_EQ(manager.GetVolume(1), 1000);
    EXPECT_EQ(manager.GetVolume(2), 1500);
    manager.SetVolume(1, 300);
    EXPECT_EQ(PlayerVolume(0), 300);
    EXPECT_EQ(manager.GetVolume(1), 300);
    manager.SetVolume(99, 10);  // absent: nothing
}

TEST_F(SoundManagerTest, MuteSilencesAndKeepsTheVolumes)
{
    ASSERT_EQ(manager.Play(se, false, true, 800), 1u);
    manager.SetMute(true);
    EXPECT_EQ(PlayerVolume(0), 0);
    // Volumes set while muted are stored but do not reach the player. After unmuting, sound 1 gets
    // 600 * 500 / 1000 = 300, and sound 2, started under mute, gets 1000 * 500 / 1000 = 500.
    manager.SetVolume(1, 600);
    manager.SetMasterVolume(500);
    EXPECT_EQ(PlayerVolume(0), 0);
    ASSERT_EQ(manager.Play(se, false, true, 1000), 2u);
    EXPECT_EQ(PlayerVolume(1), 0);
    manager.SetMute(false);
    EXPECT_EQ(PlayerVolume(0), 300);
    EXPECT_EQ(PlayerVolume(1), 500);
}

TEST_F(SoundManagerTest, EndedSoundsStayUntilTheNextStartSweepsThem)
{
    ASSERT_EQ(manager.Play(se, true, false, 700), 1u);
    ASSERT_EQ(manager.Play(se, false, true, 1000), 2u);
    device->Step(1000);
    manager.Update();
    EXPECT_EQ(manager.IsPlaying(1), 0);
    // The ended sound no longer plays but its entry still answers its volume. The next Play drops
    // it, after which -1 marks it as absent, while the looping sound 2 stays.
    EXPECT_EQ(manager.GetVolume(1), 700);
    ASSERT_EQ(manager.Play(se, true, false, 1000), 3u);
    EXPECT_EQ(manager.GetVolume(1), -1);
    EXPECT_EQ(manager.GetVolume(2), 1000);
}

TEST_F(SoundManagerTest, RemoveSilencesALoopAtOnce)
{
    ASSERT_EQ(manager.Play(se, false, true, 1000), 1u);
    // Without this the factory's reference would keep the player alive past Remove.
    factory.made.clear();
    device->Step(10);
    // The samples have the level 8000, so 7000 leaves some room below it.
    EXPECT_GT(device->TakeOutput()[0], 7000);
    manager.Remove(1);
    EXPECT_EQ(manager.IsPlaying(1), 0);
    device->Step(10);
    EXPECT_EQ(device->TakeOutput()[0], 0);
}

TEST_F(SoundManagerTest, FinishCallbackMayRemoveItsSoundAndStartAnother)
{
    ASSERT_EQ(manager.Play(se, true, false, 1000), 1u);
    factory.made.clear();  // the manager holds the only reference
    uint32_t started = 0;
    // The callback removes the very sound it was called for and adds another in the same Update,
    // so the manager must survive both changes to its sounds while stepping them.
    manager.SetFinishCallback(1, [&] {
        manager.Remove(1);
        started = manager.Play(se, true, false, 1000);
    });
    device->Step(1000);
    manager.Update();
    EXPECT_EQ(started, 2u);
    EXPECT_EQ(manager.IsPlaying(1), 0);
    EXPECT_EQ(manager.IsPlaying(2), 1);
}

// A sound removed by another sound's finish callback is gone: it is not stepped again, so its
// own finish callback never runs.
TEST_F(SoundManagerTest, SoundRemovedDuringTheStepDoesNotFinish)
{
    ASSERT_EQ(manager.Play(se, true, false, 1000), 1u);
    ASSERT_EQ(manager.Play(se, true, false, 1000), 2u);
    int finishes = 0;
    // The two callbacks mirror each other, so the test holds whichever sound is stepped first.
    manager.SetFinishCallback(1, [&] {
        ++finishes;
        manager.Remove(2);
    });
    manager.SetFinishCallback(2, [&] {
        ++finishes;
        manager.Remove(1);
    });
    device->Step(1000);
    manager.Update();
    EXPECT_EQ(finishes, 1);
    // True just when one of the two sounds is gone and the other is still there.
    EXPECT_EQ(manager.GetVolume(1) == -1, manager.GetVolume(2) != -1);
}

TEST_F(SoundManagerTest, ClearedCallbackDoesNotRun)
{
    ASSERT_EQ(manager.Play(se, true, false, 1000), 1u);
    bool called = false;
    manager.SetFinishCallback(1, [&] { called = true; });
    manager.ClearFinishCallback(1);
    // No sound has the id 7, so this callback must be dropped and not end up on another sound.
    manager.SetFinishCallback(7, [&] { called = true; });
    device->Step(1000);
    manager.Update();
    EXPECT_FALSE(called);
}

} // namespace
