// The range and club-house atmospheres.
#include "app/audio/ambience.h"

#include "app/audio/audio_testing.h"

namespace {

class AmbienceTest : public audiotest::AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    PutSound("range.pat");
    PutSound("clubhous.pat");
    for (const AmbientSoundDef& r : gRangeAmbience) PutSound(std::string(r.name) + ".pat");
    for (const AmbientSoundDef& r : gClubhouseAmbience) PutSound(std::string(r.name) + ".pat");
  }
};

TEST_F(AmbienceTest, WithMenuSoundsOffOnlyTheEffectsAreRefreshed) {
  options_ = PREF_SOUND_EFFECTS;
  StartRangeAmbience();
  EXPECT_NE(gSfxPutter, nullptr);
  EXPECT_EQ(gRangeLoop, nullptr);
  EXPECT_FALSE(gRangeAmbienceOn);
  EXPECT_TRUE(lib_.plays.empty());
}

TEST_F(AmbienceTest, StartingTwiceKeepsOneLoopAndTheRowsSchedules) {
  StartRangeAmbience();
  ASSERT_NE(gRangeLoop, nullptr);
  EXPECT_TRUE(gRangeAmbienceOn);
  EXPECT_NE(gRangeLoop->voice, -1);
  EXPECT_EQ(gRangeLoop->volumeLow, 60);
  EXPECT_EQ(gRangeLoop->volumeHigh, 94);
  EXPECT_EQ(gRangeLoop->volume, 0) << "it glides up from silence";
  EXPECT_EQ(gRangeLoop->glideTime, 5000);
  EXPECT_EQ(gRangeLoop->repeatInterval, 5000);
  uint32_t due[kRangeAmbienceCount];
  for (int i = 0; i < kRangeAmbienceCount; ++i) {
    ASSERT_NE(gRangeAmbience[i].sound, nullptr);
    EXPECT_EQ(gRangeAmbience[i].sound->repeatInterval, gRangeAmbience[i].repeatInterval);
    due[i] = gRangeAmbience[i].sound->nextRepeatTick;
  }
  EXPECT_NE(gRangeAmbience[17].sound, gRangeAmbience[18].sound) << "each row has its own object";
  const size_t plays = lib_.plays.size();
  StartRangeAmbience();
  EXPECT_EQ(lib_.plays.size(), plays);
  for (int i = 0; i < kRangeAmbienceCount; ++i) EXPECT_EQ(gRangeAmbience[i].sound->nextRepeatTick, due[i]);
  EXPECT_EQ(lib_.voices.size(), 1u);
}

TEST_F(AmbienceTest, RowsPlayWhenDueAndNeverAfterAStop) {
  StartClubhouseAmbience();
  ASSERT_TRUE(gClubhouseAmbienceOn);
  // Every row has an interval under a minute: within two minutes each plays.
  std::set<SoundObject*> played;
  for (int s = 0; s < 120; ++s) {
    gTickNow += 1000;
    UpdateAllSoundObjects(1, 0);
    for (const AmbientSoundDef& r : gClubhouseAmbience)
      if (r.sound->voice != -1) played.insert(r.sound);
  }
  EXPECT_EQ(played.size(), size_t(kClubhouseAmbienceCount));

  const SoundHandle loop = gClubhouseLoop->voice;
  ASSERT_NE(loop, -1);
  StopAmbience();
  EXPECT_FALSE(gClubhouseAmbienceOn);
  EXPECT_EQ(lib_.Count("fade " + std::to_string(loop) + " 30 0"), 1) << "a quarter of a second";
  for (const AmbientSoundDef& r : gClubhouseAmbience) EXPECT_EQ(r.sound->repeatInterval, -1);
  lib_.FinishAll();
  const size_t plays = lib_.plays.size();
  for (int s = 0; s < 300; ++s) {
    gTickNow += 1000;
    UpdateAllSoundObjects(1, 0);
  }
  EXPECT_EQ(lib_.plays.size(), plays);

  // The objects are kept for the next start.
  SoundObject* bar = gClubhouseAmbience[0].sound;
  StartClubhouseAmbience();
  EXPECT_EQ(gClubhouseAmbience[0].sound, bar);
  EXPECT_NE(bar->repeatInterval, -1);
}

// The loop is played again after a pause of its own; a stop that comes in
// such a pause (a round starting from the menu) must end it as well, or the
// range goes on behind the round.
TEST_F(AmbienceTest, AStopWhileTheLoopWaitsForItsRepeatEndsItToo) {
  StartRangeAmbience();
  ASSERT_NE(gRangeLoop, nullptr);
  for (int tries = 0; tries < 5 && gRangeLoop->voice != -1; ++tries) {
    lib_.FinishAll();
    UpdateAllSoundObjects(1, 0);
  }
  ASSERT_EQ(gRangeLoop->voice, -1) << "between two of its plays";
  ASSERT_NE(gRangeLoop->repeatInterval, -1);
  // Its next play is due within ten seconds (the start set the loop clock
  // back by four, which a test's clock would wrap).
  gTickNow = 100000;
  gRangeLoop->SetRepeatInterval(5000);
  StopAmbience();
  for (int s = 0; s < 120; ++s) {
    gTickNow += 1000;
    UpdateAllSoundObjects(1, 0);
    ASSERT_EQ(gRangeLoop->voice, -1) << "played again " << s << " s after the stop";
  }
  StartRangeAmbience();
  EXPECT_NE(gRangeLoop->voice, -1) << "the next start plays it again";
  EXPECT_EQ(gRangeLoop->repeatInterval, 5000);
}

// Going back to the main menu stops the atmosphere and starts it again at
// once, while the loop and any row still fade out: the new start must not
// lose their repeats to the end of that fade.
TEST_F(AmbienceTest, AStartWhileTheLastStopStillFadesKeepsTheRepeats) {
  StartRangeAmbience();
  ASSERT_NE(gRangeLoop->voice, -1);
  SoundObject* drive = gRangeAmbience[0].sound;
  drive->nextRepeatTick = gTickNow;
  UpdateAllSoundObjects(1, 0);
  ASSERT_NE(drive->voice, -1) << "a row sounding when the stop comes";

  StopAmbience();
  StartRangeAmbience();
  EXPECT_TRUE(gRangeAmbienceOn);
  EXPECT_EQ(gRangeLoop->repeatInterval, 5000);
  EXPECT_EQ(drive->repeatInterval, gRangeAmbience[0].repeatInterval);

  // The old fades end (the row's voice reaches silence), then every sound
  // runs out: the loop and the row still come back.
  if (drive->voice != -1) lib_.Arrive(drive->voice, 0);
  UpdateAllSoundObjects(1, 0);
  EXPECT_EQ(drive->repeatInterval, gRangeAmbience[0].repeatInterval);
  lib_.FinishAll();
  bool loopAgain = false, driveAgain = false;
  for (int s = 0; s < 60 && !(loopAgain && driveAgain); ++s) {
    gTickNow += 1000;
    UpdateAllSoundObjects(1, 0);
    loopAgain |= gRangeLoop->voice != -1;
    driveAgain |= drive->voice != -1;
    lib_.FinishAll();
  }
  EXPECT_TRUE(loopAgain) << "the range loop never played again";
  EXPECT_TRUE(driveAgain) << "the row never played again";
}

TEST_F(AmbienceTest, TheTwoCleatsRowsCrossTheFieldInOppositeDirections) {
  StartRangeAmbience();
  SoundObject* right = gRangeAmbience[19].sound;
  SoundObject* left = gRangeAmbience[20].sound;
  ASSERT_TRUE(right->flags & SOUND_PAN_SWEEP);
  ASSERT_TRUE(left->flags & SOUND_PAN_SWEEP);
  lib_.plays.clear();
  right->Play();
  left->Play();
  ASSERT_EQ(lib_.plays.size(), 4u);
  EXPECT_EQ(lib_.plays[0].pan, 0);
  EXPECT_EQ(lib_.plays[1].pan, 127);
  EXPECT_EQ(lib_.plays[2].pan, 127);
  EXPECT_EQ(lib_.plays[3].pan, 0);
}

}  // namespace
