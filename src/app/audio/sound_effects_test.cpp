// The crowd's reaction to a finished shot.
#include "app/audio/sound_effects.h"

#include <set>

#include "app/audio/audio_testing.h"

namespace {

// The sounds are created before each test. Otherwise the globals would all be null, and a null
// answer would match the expected sets.
class CrowdTest : public audiotest::AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    CreateSoundEffects();
  }
  // A shot along y ending `feet` from the pin, from `yards` away.
  static CrowdShot Shot(float yards, float feet, int club, uint32_t par, uint32_t strokes, int lie = 0) {
    // Zeroed first, so the flag words are empty and all points share x and z, which makes each
    // distance a plain difference in y. Shot(3, 9, ...) puts last and ball at 3 and start at 6,
    // giving dLast 9 feet and shot 3 yards. dBall equals dLast until a test moves the ball.
    CrowdShot s{};
    s.pin[1] = 0;
    s.last[1] = feet / 3.0f;
    s.ball[1] = feet / 3.0f;
    s.start[1] = feet / 3.0f + yards;
    s.club = club;
    s.lie = lie;
    s.par = par;
    s.strokes = strokes;
    return s;
  }
};

// A set of two sounds stands for a random pick, and nullptr for silence. Pairs such as the birdies
// from 8 and 9 feet sit on either side of a limit.
TEST_F(CrowdTest, HoledShotsByScore) {
  struct Case {
    const char* what;
    CrowdShot shot;
    std::set<SoundObject*> allowed;
  } cases[] = {
      {"hole in one", Shot(180, 0, 5, 3, 1), {gSfxCrwdlg1, gSfxEagleace}},
      {"eagle", Shot(100, 0, 10, 5, 3), {gSfxCrwdlg1, gSfxEagleace}},
      {"albatross", Shot(200, 0, 3, 5, 2), {gSfxCrwdlg1, gSfxEagleace}},
      {"birdie from 9 feet", Shot(3, 9, 16, 4, 3), {gSfxCrwdbld0}},
      {"birdie from 8 feet", Shot(3, 8, 16, 4, 3), {gSfxCrwdmed1}},
      {"par from 8 feet", Shot(3, 8, 16, 4, 4), {gSfxPargood}},
      {"par from 10 feet", Shot(3, 10, 16, 4, 4), {gSfxBirdie0, gSfxCrwdmed2}},
      {"par from 14 feet", Shot(5, 14, 16, 4, 4), {gSfxCrwdmed1}},
      {"bogey from 7.5 feet", Shot(3, 7.5f, 16, 4, 5), {gSfxPargood}},
      {"bogey from 3 feet", Shot(1, 3, 16, 4, 5), {gSfxClapbogi}},
      {"double bogey", Shot(1, 3, 16, 4, 6), {nullptr}},
  };
  for (const Case& c : cases) {
    // Repeated so that both results of a random pick have a chance to turn up. Either one passes,
    // so the seed does not matter.
    for (int draw = 0; draw < 4; ++draw)
      EXPECT_TRUE(c.allowed.count(ChooseCrowdReaction(c.shot, 1))) << c.what;
  }
}

TEST_F(CrowdTest, ShotsThatStayOutByDistanceClubAndLie) {
  CrowdShot lipped = Shot(10, 0.2f, 16, 4, 2);
  CrowdShot skipped = Shot(6, 30, 10, 4, 2);
  // At 6 yards and 30 feet no distance rule matches, so this bit alone brings the groan.
  skipped.ballFlags2 = 1u << 21;
  // These two putts differ only in dBall. 0.6 is above the 0.5 limit and 0.2 below it, while dLast
  // stays at 2 for both.
  CrowdShot longPutt = Shot(22, 2, 16, 4, 2);
  longPutt.ball[1] = 0.6f / 3.0f;  // the ball rests 0.6 feet away
  CrowdShot closePutt = Shot(22, 2, 16, 4, 2);
  closePutt.ball[1] = 0.2f / 3.0f;
  struct Case {
    const char* what;
    CrowdShot shot;
    std::set<SoundObject*> allowed;
  } cases[] = {
      {"strokes at par: nothing", Shot(20, 1, 10, 4, 4), {nullptr}},
      {"lipped out", lipped, {gSfxGroans4}},
      {"skipped the cup", skipped, {gSfxGroans4}},
      {"20-yard chip to 1.5 feet", Shot(20, 1.5f, 10, 4, 2), {gSfxBirdie0, gSfxCrwdmed2}},
      {"22-yard putt to 2 feet, ball 0.6 away", longPutt, {gSfxPargood}},
      {"22-yard putt to 2 feet, ball 0.2 away", closePutt, {gSfxCrwddspt}},
      {"280 yards onto the fringe", Shot(280, 20, 1, 5, 1, kLieFringe), {gSfxBirdie1}},
      {"310 yards onto the green", Shot(310, 20, 1, 5, 1, kLieGreen), {gSfxCrwdlg1}},
      {"280 yards into the fairway", Shot(280, 20, 1, 5, 1, 2), {nullptr}},
      {"200 yards onto the green", Shot(200, 20, 3, 5, 1, kLieGreen), {nullptr}},
      {"250 yards to 4 feet", Shot(250, 4, 1, 5, 1, kLieGreen), {gSfxCrwdlg1}},
      {"160 yards to 4 feet", Shot(160, 4, 5, 4, 1, kLieGreen), {gSfxCrwdbldm}},
      {"60 yards to 3 feet", Shot(60, 3, 10, 4, 2), {gSfxBirdie0, gSfxCrwdmed2}},
      {"60 yards to 10 feet", Shot(60, 10, 10, 4, 2), {nullptr}},
  };
  for (const Case& c : cases) {
    for (int draw = 0; draw < 4; ++draw)
      EXPECT_TRUE(c.allowed.count(ChooseCrowdReaction(c.shot, 0))) << c.what;
  }
}

TEST_F(CrowdTest, TheReactionPlaysOnlyWithEffectsOnAndAShotToReactTo) {
  // Crowd sounds are not loaded at creation, so the last part needs Play to find the patch when it
  // loads it.
  for (const SoundEffectDef& d : kSoundEffects) PutSound(std::string(d.name) + ".pat");
  // One over par from 3 feet is under the 7-foot limit, so the choice involves no random draw and
  // the name can be checked exactly.
  const CrowdShot shot = Shot(1, 3, 16, 4, 5);  // a bogey: clapping
  PlayCrowdReaction(nullptr, 1);
  EXPECT_TRUE(lib_.plays.empty()) << "no finished shot, no crowd";
  options_ = 0;
  PlayCrowdReaction(&shot, 1);
  EXPECT_TRUE(lib_.plays.empty());
  // The same shot now plays, which shows that the option alone kept it silent before.
  options_ = PREF_SOUND_EFFECTS;
  PlayCrowdReaction(&shot, 1);
  ASSERT_EQ(lib_.plays.size(), 1u);
  EXPECT_EQ(LastPlayed(), "PT clapbogi.pat");
  // Ending the voice does not tell the object. The update pass notices it, and Stop then leads
  // through OnFinished to Unload.
  lib_.FinishAll();
  UpdateAllSoundObjects(1, 0);
  EXPECT_EQ(gSfxClapbogi->patchId, -1) << "the crowd unloads after playing";
}

}  // namespace
