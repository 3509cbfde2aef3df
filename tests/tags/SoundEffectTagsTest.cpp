/*
 * Drives the sound effect and voice tags of a booted interpreter and checks the outcome from
 * several sides. Run dispatches a tag, SeId turns the effect's name into the manager's id, and the
 * manager then tells how that id plays: 0 is not playing, 1 is once, 2 is looping, and a volume of
 * -1 means the sound is gone. Fades and the per-frame volume step move on only through Advance,
 * which takes a point in time in milliseconds, while samples come out only when the device is
 * stepped. Many tests also compare the sound with its entry in the save data, since the two can
 * end at different moments.
 */
#include "tests/tags/SoundTagsFixture.h"

namespace taliven::testing {
namespace {

// Adds two constant-level files to the fixture, so the peak of the output tells which one is heard
// and at what gain.
class SoundEffectTags : public SoundTagsTest {
 protected:
  void SetUp() override {
    SoundTagsTest::SetUp();
    loud = WriteLevel("loud.wav", 16000);
    soft = WriteLevel("soft.wav", 4000);
  }
  // Both hold engine paths as WriteLevel returns them, ready for a tag's file attribute.
  std::string loud;
  std::string soft;
};

TEST_F(SoundEffectTags, ANameHoldsOneSoundAtItsGain) {
  Run("seplay", {{"id", "door"}, {"file", loud}});
  // SeId answers 0 for a name that has no entry, so the assertion below ends the test before a
  // useless id is queried.
  const uint32_t first = SeId("door");
  ASSERT_NE(first, 0u);
  EXPECT_EQ(Effects().IsPlaying(first), 1);  // once by default, whole
  EXPECT_NEAR(Loudest(), 16000, 200);
  T().variables->SetInt("s.segain.door", 250);
  Run("sefadein", {{"id", "door"}, {"file", soft}, {"loop", "1"}});
  EXPECT_EQ(Effects().GetVolume(first), -1);  // the first stops at once
  EXPECT_EQ(Effects().IsPlaying(SeId("door")), 2);
  EXPECT_EQ(Effects().GetVolume(SeId("door")), 250);
  // Gains count in thousandths: 4000 * 250 / 1000 is 1000. A remnant of the loud sound would push
  // the peak far above that.
  EXPECT_NEAR(Loudest(), 1000, 50);
  // Another name, the empty one included, is another channel.
  Run("seplay", {{"file", loud}});
  EXPECT_EQ(Effects().IsPlaying(SeId("door")), 2);
  EXPECT_EQ(Effects().IsPlaying(SeId("")), 1);
}

TEST_F(SoundEffectTags, SkippableSoundsAreNotStartedWhileSkipping) {
  Run("seplay", {{"id", "a"}, {"file", loud}, {"loop", "1"}});
  const uint32_t before = SeId("a");
  T().commandSkip = true;
  Run("seplay", {{"id", "a"}, {"file", soft}, {"skippable", "1"}});
  // The sound already under the name stops even though its replacement is never started, and its
  // record goes with it.
  EXPECT_EQ(Effects().GetVolume(before), -1);
  EXPECT_EQ(Effects().IsPlaying(SeId("a")), 0);
  EXPECT_EQ(Save().soundRecords.count("a"), 0u);
  Run("seplay", {{"id", "a"}, {"file", soft}, {"skippable", "0"}});
  EXPECT_EQ(Effects().IsPlaying(SeId("a")), 1);
  T().commandSkip = false;
  Run("seplay", {{"id", "b"}, {"file", soft}, {"skippable", "1"}});
  EXPECT_EQ(Effects().IsPlaying(SeId("b")), 1);
}

TEST_F(SoundEffectTags, FadeInHoldsOffTheGainVariableUntilItEnds) {
  Run("seplay", {{"id", "rain"}, {"file", loud}, {"loop", "1"}, {"time", "500"}});
  const uint32_t id = SeId("rain");
  // A fade in begins at volume 1, not 0.
  EXPECT_EQ(Effects().GetVolume(id), 1);
  // The fade counts from the first update that sees it, so it runs from 200 to 700 and the update
  // at 450 is its halfway point.
  Advance(200);
  T().variables->SetInt("s.segain.rain", 300);
  Advance(450);
  EXPECT_EQ(Effects().GetVolume(id), 293);  // 1000 - 999 cos(pi/4), the gain it started with
  Advance(699);
  EXPECT_EQ(Effects().GetVolume(id), 996);
  Advance(700);  // the fade ends and leaves the registry: the volume step applies the variable
  EXPECT_EQ(Effects().GetVolume(id), 300);
}

TEST_F(SoundEffectTags, FadeOutDropsTheSoundAtItsEndAndTheRecordAtOnce) {
  Run("seplay", {{"id", "wind"}, {"file", loud}, {"loop", "1"}});
  const uint32_t id = SeId("wind");
  ASSERT_EQ(Save().soundRecords.count("wind"), 1u);
  EXPECT_EQ(Save().soundRecords["wind"].attributes.at("file"), loud);
  Run("sefadeout", {{"id", "wind"}, {"time", "1000"}});
  EXPECT_EQ(Save().soundRecords.count("wind"), 0u);
  Advance(200);
  Advance(700);
  // Halfway through the fade from 200 to 1200, the volume is 1000 cos(pi/4), about 707. The name
  // keeps its id until the fade is over.
  EXPECT_EQ(Effects().GetVolume(id), 707);
  EXPECT_EQ(SeId("wind"), id);
  Advance(1200);
  EXPECT_EQ(Effects().GetVolume(id), -1);
  EXPECT_EQ(T().seIds.count("wind"), 0u);
  EXPECT_EQ(Loudest(), 0);
}

TEST_F(SoundEffectTags, StopAtOnceStopsTheFadeAndTheSound) {
  Run("seplay", {{"id", "x"}, {"file", loud}, {"loop", "1"}, {"time", "1000"}});
  const uint32_t id = SeId("x");
  Run("sestop", {{"id", "x"}});
  EXPECT_EQ(Effects().GetVolume(id), -1);
  EXPECT_TRUE(T().seIds.empty());
  EXPECT_TRUE(T().seTweens.empty());
  // Fading out a name without a sound does nothing.
  Run("sefadeout", {{"id", "x"}, {"time", "500"}});
  EXPECT_TRUE(T().seTweens.empty());
}

// A looping effect's record goes whenever its sound stops, so a load never brings it back.
TEST_F(SoundEffectTags, ALoopingRecordGoesWhicheverWayItsSoundStops) {
  // The attributes also carry the tag's name under "tag", and "soft" stands for a path that is
  // known only once SetUp has run; the loop below resolves both.
  struct Case {
    const char* what;
    std::map<std::string, std::string> attributes;
    bool skipping;
  } cases[] = {
      {"replaced by a sound played once", {{"tag", "seplay"}, {"file", "soft"}}, false},
      {"replaced while skipping", {{"tag", "seplay"}, {"file", "soft"}, {"skippable", "1"}}, true},
      {"replaced by a file that fails", {{"tag", "seplay"}, {"file", "missing"}, {"loop", "1"}}, false},
      {"stopped at once", {{"tag", "sestop"}}, false},
      {"faded out", {{"tag", "sefadeout"}, {"time", "100"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run("seplay", {{"id", "bell"}, {"file", loud}, {"loop", "1"}});
    ASSERT_EQ(Save().soundRecords.count("bell"), 1u);
    // A copy, because "tag" has to be taken out before the rest is passed on as real attributes.
    auto attributes = c.attributes;
    const std::string tag = attributes["tag"];
    attributes.erase("tag");
    if (attributes.count("file")) attributes["file"] = attributes["file"] == "soft" ? soft : "missing";
    attributes["id"] = "bell";
    T().commandSkip = c.skipping;
    Run(tag, attributes);
    T().commandSkip = false;
    EXPECT_EQ(Save().soundRecords.count("bell"), 0u);
  }
  // A record whose sound no longer plays, as after a load that could not start it, goes too.
  Save().soundRecords["gone"] = Block("seplay", {{"id", "gone"}, {"file", "missing"}, {"loop", "1"}});
  Run("sefadeout", {{"id", "gone"}, {"time", "100"}});
  EXPECT_EQ(Save().soundRecords.count("gone"), 0u);
}

TEST_F(SoundEffectTags, RestoringPlaysWithoutTouchingTheRecords) {
  Save().soundRecords["kept"] = Block("seplay", {{"id", "kept"}, {"file", loud}, {"loop", "1"}});
  // The last argument marks the tag as restoring. Without it, the one-shot replacement and the
  // stop below would each erase the record, and the looping "new" would add one.
  Run("seplay", {{"id", "kept"}, {"file", loud}, {"loop", "1"}}, true);
  EXPECT_EQ(Effects().IsPlaying(SeId("kept")), 2);
  Run("seplay", {{"id", "kept"}, {"file", soft}}, true);
  Run("sestop", {{"id", "kept"}}, true);
  EXPECT_EQ(Save().soundRecords.count("kept"), 1u);
  Run("seplay", {{"id", "new"}, {"file", loud}, {"loop", "1"}}, true);
  EXPECT_EQ(Save().soundRecords.count("new"), 0u);
}

TEST_F(SoundEffectTags, OnceEndsWithItsFinishCallbackAndIsForgotten) {
  const std::string shortSound = WriteLevel("short.wav", 16000, 0.1);
  Run("seplay", {{"id", "tick"}, {"file", shortSound}});
  const uint32_t id = SeId("tick");
  int finished = 0;
  Effects().SetFinishCallback(id, [&finished] { ++finished; });
  // The file has 800 samples, 0.1 s at 8000 per second. This plays half of them, and the next step
  // runs past the end.
  device->Step(400);
  Advance(150);
  EXPECT_EQ(finished, 0);
  device->Step(800);
  Advance(200);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(Effects().IsPlaying(id), 0);
  Advance(216);  // the volume step forgets a name whose sound has ended
  EXPECT_EQ(T().seIds.count("tick"), 0u);
}

TEST_F(SoundEffectTags, OnlyALoopingEffectContinuesIntoItsSecondFile) {
  const std::string intro = WriteLevel("theme_a.wav", 16000, 0.25);
  // No tag names this file; the player reaches it from the first file's name, which ends in _a.
  // Its lower level tells the two apart.
  WriteLevel("theme_b.wav", 4000, 0.5);
  for (const char* loop : {"0", "1"}) {
    SCOPED_TRACE(loop);
    Run("seplay", {{"id", "theme"}, {"file", intro}, {"loop", loop}});
    // Discards output left from earlier, so only this pass is measured.
    device->TakeOutput();
    int loudest = 0;
    for (int frame = 0; frame < 30; ++frame) {
      Advance(300 + frame * 16);
      // 128 frames per 16 ms keep pace with 8000 samples per second.
      device->Step(128);
      const std::vector<int16_t> out = device->TakeOutput();
      // By then at least 21 * 128 = 2688 frames have been played, past the intro's 2000 samples,
      // so what is left is the second file or silence.
      if (frame > 20) {
        for (size_t i = 0; i < out.size(); i += 2) loudest = std::max(loudest, std::abs(int(out[i])));
      }
    }
    EXPECT_NEAR(loudest, loop[0] == '1' ? 4000 : 0, 100);
    Run("sestop", {{"id", "theme"}});
  }
}

TEST_F(SoundEffectTags, VoicePlaysAndJoinsThePageText) {
  Run("voice", {{"id", "v"}, {"file", loud}});
  Run("/voice", {});
  EXPECT_EQ(Effects().IsPlaying(SeId("v")), 1);
  // Both the opening and the closing tag are stored with the current layer's text, in the order
  // they ran.
  const auto& page = Save().messageRecords[T().messageLayer];
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0].name, "voice");
  EXPECT_EQ(page[1].name, "/voice");
}

TEST_F(SoundEffectTags, VoiceDoesNothingWhileAGameIsRebuilt) {
  Run("voice", {{"id", "v"}, {"file", loud}}, true);
  Run("/voice", {}, true);
  EXPECT_TRUE(T().seIds.empty());
  EXPECT_TRUE(Save().messageRecords[T().messageLayer].empty());
}

TEST_F(SoundEffectTags, BacklogReplayPlaysTheVoiceAndRecordsNothing) {
  Run("seplay", {{"id", "v"}, {"file", soft}, {"loop", "1"}});
  T().ReplayVoice(Block("voice", {{"id", "v"}, {"file", loud}, {"loop", "1"}}));
  EXPECT_EQ(Effects().IsPlaying(SeId("v")), 2);
  // The replayed voice takes over the name: a peak of 16000 rather than 20000 shows that the soft
  // loop is not mixed in.
  EXPECT_NEAR(Loudest(), 16000, 200);
  EXPECT_TRUE(Save().messageRecords[T().messageLayer].empty());
  // The record still names the soft loop, although the voice has replaced its sound.
  EXPECT_EQ(Save().soundRecords["v"].attributes.at("file"), soft);
}

TEST_F(SoundEffectTags, AVoiceLinkInTheOpenBacklogSpeaks) {
  T().ChangeStatus(CTaliven::STATUS_BACKLOG);
  T().backLog->ExecuteTag(Block("voice", {{"id", "v"}, {"file", loud}}));
  EXPECT_EQ(Effects().IsPlaying(SeId("v")), 1);
  EXPECT_TRUE(Save().messageRecords[T().messageLayer].empty());
}

TEST_F(SoundEffectTags, ASoundThatCannotStartIsLoggedAndTheNameKeepsItsOldId) {
  Quiet(1);
  Run("seplay", {{"id", "a"}, {"file", loud}});
  const uint32_t old = SeId("a");
  Run("sefadein", {{"id", "a"}, {"file", "nothing.ogg"}});
  // The 7 is the line number that the fixture gives to each block it runs.
  EXPECT_EQ(TakeLog(), "main.iet(7): [sefadein file=\"nothing.ogg\"] " +
                           T().Localize("指定されたファイルは見つからないか、非対応形式です。") + "\n");
  // The failed start has already stopped the old sound but leaves its id under the name; the next
  // frame's volume step removes the entry.
  EXPECT_EQ(SeId("a"), old);
  EXPECT_EQ(Effects().IsPlaying(old), 0);
  Advance(116);
  EXPECT_EQ(T().seIds.count("a"), 0u);
}

}  // namespace
}  // namespace taliven::testing
