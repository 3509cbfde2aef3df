/*
 * Dispatches music tags against the real mixer and checks three things: the track's volume, the
 * loudness heard, and the record from which a load restarts the music. Time moves only through
 * Advance, and the first Advance after a timed tag merely starts its clock, so fades are measured
 * from that call. A track's id must be taken before the tag that replaces it, as the engine then
 * holds the new one. Volumes run from 0 to 1000, and -1 means that the track is gone.
 */
#include "tests/tags/SoundTagsFixture.h"

namespace taliven::testing {
namespace {

const char* const kCannotPlay = "指定されたファイルは見つからないか、非対応形式です。";

class MusicTags : public SoundTagsTest {
 protected:
  void SetUp() override {
    SoundTagsTest::SetUp();
    // The first file is twice as loud as the second, so the loudness heard tells which of them is
    // playing.
    first = WriteLevel("first.wav", 16000);
    second = WriteLevel("second.wav", 8000);
  }
  std::string first;
  std::string second;
};

TEST_F(MusicTags, SplayPlaysAtItsGainAndRecordsOnlyALoopingTrack) {
  Run("splay", {{"file", first}, {"gain", "600"}});
  const uint32_t looping = MusicId();
  ASSERT_NE(looping, 0u);
  // IsPlaying gives 2 for a looping track and 1 for one that plays once.
  EXPECT_EQ(Music().IsPlaying(looping), 2);
  EXPECT_EQ(Music().GetVolume(looping), 600);
  EXPECT_TRUE(Save().musicPlaying);
  EXPECT_EQ(Save().musicRecord, Block("splay", {{"file", first}, {"gain", "600"}}));

  Run("sfadein", {{"file", second}, {"loop", "0"}});
  EXPECT_EQ(Music().GetVolume(looping), -1);  // the previous track is gone at once
  EXPECT_EQ(Music().IsPlaying(MusicId()), 1);
  EXPECT_EQ(Music().GetVolume(MusicId()), 1000);
  // A track that plays once is not to be restarted by a load, so it clears the flag the looping
  // one had set.
  EXPECT_FALSE(Save().musicPlaying);
}

TEST_F(MusicTags, HeardLoudnessIsGainTimesMasterVolume) {
  Run("splay", {{"file", first}});
  EXPECT_NEAR(Loudest(), 16000, 200);
  Run("sfade", {{"gain", "500"}});
  EXPECT_NEAR(Loudest(), 8000, 200);
  T().variables->SetInt("s.bgmvol", 500);
  // The new master volume is heard after the next advance: 16000 * 0.5 * 0.5 = 4000.
  Advance(116);
  EXPECT_NEAR(Loudest(), 4000, 100);
}

TEST_F(MusicTags, FadeInRisesFromOneAlongSineIn) {
  Run("splay", {{"file", first}, {"time", "2000"}});
  EXPECT_EQ(Music().GetVolume(MusicId()), 1);
  Advance(200);
  // The clock starts at 200, so the fade has made no progress yet and runs until 2200.
  EXPECT_EQ(Music().GetVolume(MusicId()), 1);
  Advance(700);
  // A quarter of the way: 1 + 999 (1 - cos(pi/8)) = 77. Halfway, at 1200, the same curve gives
  // 293.
  EXPECT_EQ(Music().GetVolume(MusicId()), 77);
  Advance(1200);
  EXPECT_EQ(Music().GetVolume(MusicId()), 293);
  Advance(2200);
  EXPECT_EQ(Music().GetVolume(MusicId()), 1000);
}

TEST_F(MusicTags, SfadeWithoutGainSilencesAndRecordsTheEmptyGain) {
  Run("splay", {{"file", first}, {"gain", "800"}});
  Run("sfade", {});
  // A missing gain counts as 0, while the record keeps it as an empty string.
  EXPECT_EQ(Music().GetVolume(MusicId()), 0);
  EXPECT_EQ(Loudest(), 0);
  EXPECT_EQ(Save().musicRecord.attributes.at("gain"), "");

  Run("sfade", {{"gain", "500"}, {"time", "1000"}});
  Advance(200);
  EXPECT_EQ(Music().GetVolume(MusicId()), 0);
  Advance(700);
  EXPECT_EQ(Music().GetVolume(MusicId()), 146);  // 500 - 500 cos(pi/4)
  // A new fade stops the running one where it stands.
  Run("sfade", {{"gain", "900"}});
  Advance(1200);
  // The stopped fade would have reached 500 at this moment; the volume stays at the 900 that was
  // set at once.
  EXPECT_EQ(Music().GetVolume(MusicId()), 900);
  EXPECT_EQ(Save().musicRecord.attributes.at("gain"), "900");
}

TEST_F(MusicTags, SstopWithTimeFadesOutThenRemovesTheTrack) {
  Run("splay", {{"file", first}});
  const uint32_t track = MusicId();
  Run("sstop", {{"time", "1000"}});
  EXPECT_FALSE(Save().musicPlaying);
  EXPECT_EQ(MusicId(), track);  // kept until the next music tag
  Advance(200);
  Advance(700);
  EXPECT_EQ(Music().GetVolume(track), 707);  // 1 + 999 cos(pi/4): sine in, downwards
  Advance(1200);
  // The fade ends 1000 ms after the first advance, and the track is removed with it.
  EXPECT_EQ(Music().GetVolume(track), -1);
  EXPECT_EQ(Loudest(), 0);
}

TEST_F(MusicTags, SplayDuringAFadeOutRemovesTheFadingTrackAtOnce) {
  Run("splay", {{"file", first}});
  const uint32_t fading = MusicId();
  Run("sfadeout", {{"time", "1000"}});
  Advance(200);
  Run("splay", {{"file", second}});
  EXPECT_EQ(Music().GetVolume(fading), -1);
  Advance(1300);  // the stopped fade neither sets nor removes anything more
  EXPECT_EQ(Music().GetVolume(MusicId()), 1000);
  EXPECT_NEAR(Loudest(), 8000, 200);
}

TEST_F(MusicTags, SfadeDuringAFadeOutKeepsTheTrackPlaying) {
  Run("splay", {{"file", first}});
  Run("sfadeout", {{"time", "1000"}});
  Advance(200);
  Advance(700);
  Run("sfade", {{"gain", "1000"}});
  // The fade-out would have ended at 1200 and removed the track. Past that point it still plays,
  // so sfade has cancelled the removal along with the fade.
  Advance(1300);
  EXPECT_EQ(Music().IsPlaying(MusicId()), 2);
  EXPECT_EQ(Music().GetVolume(MusicId()), 1000);
}

TEST_F(MusicTags, SstopAtOnceForgetsTheTrack) {
  Quiet(1);
  Run("splay", {{"file", first}});
  const uint32_t track = MusicId();
  Run("sstop", {});
  EXPECT_EQ(Music().GetVolume(track), -1);
  // Unlike a timed stop, which keeps the id until the next music tag, an immediate one clears it.
  EXPECT_EQ(T().musicId, 0);
  EXPECT_FALSE(Save().musicPlaying);
  // Without a track both act on id 0: nothing is heard and nothing is logged.
  Run("sfade", {{"gain", "300"}, {"time", "100"}});
  Run("sfadeout", {{"time", "100"}});
  Advance(300);
  Advance(500);
  EXPECT_EQ(TakeLog(), "");
}

TEST_F(MusicTags, CrossFadeEasesBothTracksOutAndIn) {
  Run("splay", {{"file", first}});
  const uint32_t old = MusicId();
  Run("sxfade", {{"file", second}, {"time", "1000"}, {"gain", "800"}});
  const uint32_t fresh = MusicId();
  // The outgoing track moves to previousMusicId, so both can be faded at the same time.
  EXPECT_EQ(static_cast<uint32_t>(T().previousMusicId), old);
  EXPECT_EQ(Music().GetVolume(fresh), 1);
  Advance(200);
  Advance(700);
  EXPECT_EQ(Music().GetVolume(old), 293);    // 1000 - 999 sin(pi/4)
  EXPECT_EQ(Music().GetVolume(fresh), 565);  // 1 + 799 sin(pi/4)
  Advance(1200);
  EXPECT_EQ(Music().GetVolume(old), -1);
  EXPECT_EQ(Music().GetVolume(fresh), 800);
  EXPECT_TRUE(Save().musicPlaying);
  EXPECT_EQ(Save().musicRecord.attributes.at("file"), second);
}

TEST_F(MusicTags, SecondCrossFadeStopsTheFirstOnesFadingTrack) {
  Run("splay", {{"file", first}});
  const uint32_t a = MusicId();
  Run("sxfade", {{"file", second}, {"time", "1000"}});
  const uint32_t b = MusicId();
  Advance(200);
  Advance(500);
  Run("sxfade", {{"file", first}, {"time", "1000"}});
  const uint32_t c = MusicId();
  // Only one outgoing track is kept: a is cut off and b, still rising, takes its place.
  EXPECT_EQ(Music().GetVolume(a), -1);
  EXPECT_EQ(static_cast<uint32_t>(T().previousMusicId), b);
  const int from = Music().GetVolume(b);
  Advance(600);
  // b fades from the volume it had reached, not from full, and the first advance only starts the
  // clock.
  EXPECT_EQ(Music().GetVolume(b), from);
  Advance(1600);
  EXPECT_EQ(Music().GetVolume(b), -1);
  EXPECT_EQ(Music().GetVolume(c), 1000);
}

TEST_F(MusicTags, CrossFadeWithoutTimeSwitchesAtOnceAndOnceLeavesTheRecord) {
  Run("splay", {{"file", first}});
  const uint32_t old = MusicId();
  // Copied before the cross-fade, so that the comparison below is with the old record.
  const CScriptBlock recorded = Save().musicRecord;
  Run("sxfade", {{"file", second}, {"loop", "0"}});
  EXPECT_EQ(Music().GetVolume(old), -1);
  EXPECT_EQ(Music().IsPlaying(MusicId()), 1);
  EXPECT_TRUE(Save().musicPlaying);
  EXPECT_EQ(Save().musicRecord, recorded);  // a load restores the previous looping track
}

TEST_F(MusicTags, ATrackThatCannotStartIsLogged) {
  Quiet(1);
  Run("splay", {{"file", first}});
  const uint32_t old = MusicId();
  Run("sxfade", {{"file", "missing"}, {"time", "500"}});
  EXPECT_EQ(TakeLog(), "main.iet(7): [sxfade file=\"missing\"] " + T().Localize(kCannotPlay) + "\n");
  // The old track is sent off before the new one is known to have failed, so no current track is
  // left.
  EXPECT_EQ(T().musicId, 0);
  EXPECT_EQ(Music().GetVolume(old), 1000);  // still fading out
  Advance(200);
  Advance(800);
  // 600 ms have passed since the clock started, more than the 500 ms of the fade.
  EXPECT_EQ(Music().GetVolume(old), -1);

  Run("splay", {});
  EXPECT_EQ(TakeLog(), "main.iet(7): [splay file=\"\"] " + T().Localize(kCannotPlay) + "\n");
  EXPECT_EQ(T().musicTween, 0u);
}

// A header may claim any rate: beyond what any sound card plays, the file is refused as unsupported
// before a ring of its claimed size is made (hundreds of megabytes at 100 MHz).
TEST_F(MusicTags, AWaveOfAnUnplayableRateIsRefused) {
  Quiet(1);
  // With so little sample data, only the claimed rate could make the ring large.
  const std::string sixteenBytes(16, '\x10');
  // 384001 lies just above the highest rate taken, and 0x7FFFFFFF is the largest signed 32-bit
  // value.
  for (uint32_t rate : {100000000u, 0x7FFFFFFFu, 384001u}) {
    SCOPED_TRACE(rate);
    const std::string name = WriteWave("rate" + std::to_string(rate) + ".wav", sixteenBytes, rate);
    Run("splay", {{"file", name}});
    EXPECT_EQ(T().musicId, 0);
    // Sound effects are tried both looped and played once, and both must be refused.
    Run("seplay", {{"id", "a"}, {"file", name}, {"loop", "1"}});
    Run("seplay", {{"id", "b"}, {"file", name}});
    EXPECT_EQ(SeId("a"), 0u);
    EXPECT_EQ(SeId("b"), 0u);
    // One message per tag, in the order they ran; a message for seplay names the file but not the
    // id.
    EXPECT_EQ(TakeLog(), "main.iet(7): [splay file=\"" + name + "\"] " + T().Localize(kCannotPlay) + "\n" +
                             "main.iet(7): [seplay file=\"" + name + "\"] " + T().Localize(kCannotPlay) + "\n" +
                             "main.iet(7): [seplay file=\"" + name + "\"] " + T().Localize(kCannotPlay) + "\n");
  }
  // The highest rate taken still plays, looped from a ring of two seconds.
  Run("splay", {{"file", WriteWave("fastest.wav", sixteenBytes, 384000)}});
  EXPECT_EQ(Music().IsPlaying(MusicId()), 2);
  EXPECT_EQ(TakeLog(), "");
}

TEST_F(MusicTags, RestoringPlaysButNeverTouchesTheRecord) {
  // The record is filled by hand with a name no tag below uses, so that any write to it shows.
  Save().musicPlaying = true;
  Save().musicRecord = Block("splay", {{"file", "recorded"}});
  const CScriptBlock recorded = Save().musicRecord;
  // Outside a restore, loop=0 on splay and the sstop would clear musicPlaying, and sfade would
  // rewrite the recorded gain.
  for (const char* tag : {"splay", "sxfade", "sfade", "sstop"}) {
    SCOPED_TRACE(tag);
    Run(tag, {{"file", first}, {"loop", "0"}, {"gain", "10"}}, true);
    EXPECT_TRUE(Save().musicPlaying);
    EXPECT_EQ(Save().musicRecord, recorded);
  }
  Run("splay", {{"file", first}}, true);
  EXPECT_EQ(Music().IsPlaying(MusicId()), 2);
}

TEST_F(MusicTags, BootStopsTheMusicAndItsFades) {
  Run("splay", {{"file", first}, {"time", "1000"}});
  // Kept here because Boot sets musicTween to 0, and the fade must still be looked up afterwards.
  const unsigned fade = T().musicTween;
  ASSERT_FALSE(T().Boot());
  EXPECT_EQ(T().musicId, 0);
  EXPECT_EQ(T().musicTween, 0u);
  Advance(200);
  // Clearing the id is not enough: the fade itself must be gone, or it would go on setting the
  // volume of a removed track.
  EXPECT_FALSE(IsTweenRegistered(fade));
  EXPECT_EQ(Loudest(), 0);
}

}  // namespace
}  // namespace taliven::testing
