#include "tests/tags/SoundTagsFixture.h"

namespace taliven::testing {
namespace {

// A game saved while sounds play starts its looping music and sound effects again when loaded;
// sounds played once, or stopped before the save, stay silent.
class SoundLoad : public SoundTagsTest {};

TEST_F(SoundLoad, LoadingRestartsTheLoopingSoundsThatPlayedAtTheSave) {
  const std::string music = WriteLevel("music.wav", 16000);
  const std::string rain = WriteLevel("rain.wav", 4000);
  Run("splay", {{"file", music}, {"gain", "600"}});
  Run("sfade", {{"gain", "400"}});
  Run("seplay", {{"id", "rain"}, {"file", rain}, {"loop", "1"}});
  Run("seplay", {{"id", "bell"}, {"file", rain}, {"loop", "1"}});
  Run("seplay", {{"id", "bell"}, {"file", rain}});  // replaced by a sound played once
  Run("seplay", {{"id", "wind"}, {"file", rain}, {"loop", "1"}});
  Run("sestop", {{"id", "wind"}});
  Run("seplay", {{"id", "once"}, {"file", rain}});
  Run("save", {{"file", "sound.dat"}});

  Run("sstop", {});
  Run("sestop", {{"id", "rain"}});
  Run("load", {{"file", "sound.dat"}});
  Advance(200);

  ASSERT_NE(MusicId(), 0u);
  EXPECT_EQ(Music().IsPlaying(MusicId()), 2);
  EXPECT_EQ(Music().GetVolume(MusicId()), 400);  // the gain sfade set
  EXPECT_EQ(Effects().IsPlaying(SeId("rain")), 2);
  for (const char* silent : {"bell", "wind", "once"}) {
    SCOPED_TRACE(silent);
    EXPECT_EQ(T().seIds.count(silent), 0u);
  }
  EXPECT_NEAR(Loudest(), 16000 * 0.4 + 4000, 300);
  // The restored sounds keep their records, so a second save brings them back again.
  EXPECT_TRUE(Save().musicPlaying);
  EXPECT_EQ(Save().soundRecords.count("rain"), 1u);
}

TEST_F(SoundLoad, MusicStoppedOrPlayedOnceBeforeTheSaveIsNotRestarted) {
  const std::string music = WriteLevel("music.wav", 16000);
  for (const char* ending : {"sstop", "once"}) {
    SCOPED_TRACE(ending);
    Run("splay", {{"file", music}});
    if (std::string(ending) == "sstop") {
      Run("sstop", {{"time", "500"}});
    } else {
      Run("splay", {{"file", music}, {"loop", "0"}});
    }
    Run("save", {{"file", "music.dat"}});
    Run("load", {{"file", "music.dat"}});
    Advance(200);
    EXPECT_EQ(T().musicId, 0);
    EXPECT_EQ(Loudest(), 0);
  }
}

}  // namespace
}  // namespace taliven::testing
