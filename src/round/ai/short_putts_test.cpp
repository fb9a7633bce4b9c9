// Computer professionals' short putts on the built Marven Bay, planned as
// the game plans them and rolled through the real physics until holed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "app/audio/game_audio.h"
#include "app/util/random.h"
#include "lib/sys/memman.h"
#include "os/msgbox.h"
#include "round/ai/ai_testing.h"
#include "tests/support/paths.h"

namespace {

struct PuttFigures {
  int starts = 0, worst = 0, threePutts = 0;
  int inside2 = 0, inside2InOne = 0;
  int misses = 0, missesPastAYard = 0;
  float left = 0.0f;  // yards from the cup after the misses, summed
};

// Putts from the ball's spot until it drops (at most eight); the ball is
// played from where each putt comes to rest, as a round does.
int PuttOut(ComputerPlayer* p, Vec3 pin, PuttFigures* f) {
  int putts = 0;
  while (putts < 8) {
    gCurPlayer = p;
    p->PlanShot();
    BallState& ball = *p->GetBallState();
    BallState rolled = ball;
    rolled.StartMotion(gMainCamera);
    FlyToRest(&rolled, ShotSteps::kPlayed, gMainCamera);
    ++putts;
    p->AddStrokes(1, 0);
    if (rolled.flags & BALL_HOLED) break;
    const float left = HorizontalLength(rolled.position - pin);
    ++f->misses;
    f->left += left;
    if (left > 1.0f) ++f->missesPastAYard;
    ball = rolled;
    p->ballLiePoint = rolled.position;
  }
  return putts;
}

// The computer professionals on the built course, with no box or sound in
// the way.
class ShortPutts : public testing::Test {
 protected:
  void SetUp() override {
    os::setmessageboxcapture([](const char* text, const char*, unsigned) {
      ADD_FAILURE() << "box: " << text;
      return os::IDOK;
    });
    gAudioInitFailed = true;
    ASSERT_TRUE(m.Open(fmtest::DataDir(), "MARVEN", 3)) << "the data set is built by the data target";
  }
  // The memory system is up before the round's game is made.
  const bool memory_ = arenabase() || (InitMemorySystem(), true);
  aitest::ProfessionalsRound m;
};

TEST_F(ShortPutts, FromFourYardsAProfessionalNeverTakesFourAndAMissStaysNearTheCup) {
  PuttFigures f;
  for (uint16_t hole = 0; hole < 18; ++hole) {
    ASSERT_TRUE(m.LoadHole(hole));
    ComputerPlayer* p = m.pros[hole % 4].get();
    gCurPlayer = p;
    p->PlaceOnTee();
    Vec3 pin;
    m.game.GetPinPosition(&pin);
    for (float d = 0.8f; d < 4.2f; d += 0.3f) {
      for (int a = 0; a < 16; ++a) {
        const float t = float(a) * 0.3927f;
        Vec3 at = pin + Vec3{d * std::cos(t), d * std::sin(t), 0.0f};
        if ((GetLieAt(at.x, at.y) & 0xF0) != (LIE_GREEN << 4)) continue;
        at.z = GetTerrainHeight(at.x, at.y);
        gRandIndex = uint8_t(11 + a);
        gRandIndex2 = uint8_t(29 + hole);
        p->SetHoleScore(m.game.header.currentRound, hole, 0, 0);
        p->ballLiePoint = at;
        p->GetBallState()->SetPosition(at);
        p->StopBall();
        const int putts = PuttOut(p, pin, &f);
        ++f.starts;
        if (putts > f.worst) f.worst = putts;
        if (putts >= 3) ++f.threePutts;
        if (d <= 2.0f) {
          ++f.inside2;
          if (putts == 1) ++f.inside2InOne;
        }
        EXPECT_LE(putts, 3) << "hole " << hole + 1 << " from " << d << " yards, direction " << a;
      }
    }
  }
  const float meanLeft = f.misses ? f.left / float(f.misses) : 0.0f;
  std::printf("%d starts: worst %d, three putts %d, inside 2 yards %d of %d in one, %d misses leave %.2f yards "
              "(%d more than a yard)\n",
              f.starts, f.worst, f.threePutts, f.inside2InOne, f.inside2, f.misses, double(meanLeft),
              f.missesPastAYard);
  ASSERT_GT(f.starts, 2000) << "the greens hold the table";
  EXPECT_GE(f.inside2InOne * 100, f.inside2 * 85) << "inside two yards nearly every putt drops";
  // A putt that misses runs on no more than about a yard: the pace dies at
  // the hole or just past it.
  EXPECT_LT(meanLeft, 1.0f);
  EXPECT_LT(f.missesPastAYard * 2, f.misses);
}

// A putt from 1.2 yards on the 16th green, whose slope runs the ball down
// at the cup and on past it: even the read at half the length drops, and a
// stroke of the planner's gentlest pace that drops rolls well past the
// hole when it misses.
TEST_F(ShortPutts, DownASlopeThatFeedsTheCupAMissStaysNear) {
  m.game.header.pinPlacement = 0;
  ASSERT_TRUE(m.LoadHole(15));
  ComputerPlayer* p = m.pros[0].get();
  gCurPlayer = p;
  p->PlaceOnTee();
  Vec3 pin;
  m.game.GetPinPosition(&pin);
  Vec3 at{-4.9f, -79.2f, 0.0f};
  ASSERT_EQ(GetLieAt(at.x, at.y) & 0xF0, LIE_GREEN << 4);
  ASSERT_NEAR(HorizontalLength(at - pin), 1.2f, 0.1f) << "the green's first pin has moved";
  at.z = GetTerrainHeight(at.x, at.y);
  int misses = 0;
  float farthest = 0.0f;
  for (int s = 0; s < 40; ++s) {
    gRandIndex = uint8_t(7 * s + 3);
    gRandIndex2 = uint8_t(13 * s + 1);
    p->SetHoleScore(m.game.header.currentRound, 15, 0, 0);
    p->AddStrokes(2, 0);
    p->ballLiePoint = at;
    p->GetBallState()->SetPosition(at);
    p->StopBall();
    p->PlanShot();
    BallState rolled = *p->GetBallState();
    rolled.StartMotion(gMainCamera);
    FlyToRest(&rolled, ShotSteps::kPlayed, gMainCamera);
    if (rolled.flags & BALL_HOLED) continue;
    ++misses;
    const float left = HorizontalLength(rolled.position - pin);
    if (left > farthest) farthest = left;
  }
  EXPECT_LE(misses, 4);
  EXPECT_LT(farthest, 2.0f) << "the farthest of " << misses << " misses, yards from the cup";
}

}  // namespace
