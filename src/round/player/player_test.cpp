/*
 * Exercises a player's part in a hole: teeing up, choosing a swing kind, counting strokes, telling
 * the crowd about a replayed shot, planning with the shot caddie, and the delayed turn of a
 * computer player. One fixture places a player on a synthetic physics hole; the other gives a
 * shot-counting computer player a real window and message queue. Much of the state is global
 * (camera, aim point, replay, arc, clock offset), so tests set what they read and put back what
 * would leak into the next. Expected positions follow from tee and aim cells laid at known
 * coordinates, with the hole running toward lower y.
 */
#include "round/player/player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/timeout.h"
#include "os/message.h"
#include "os/time.h"
#include "os/window.h"
#include "app/audio/sound_effects.h"
#include "course/load/hole_description.h"
#include "course/load/scorecard_testing.h"
#include "course/view/camera.h"
#include "round/physics/launch.h"
#include "round/physics/physics_testing.h"
#include "round/player/golfer_profiles.h"
#include "round/ai/trial_shots.h"
#include "roundui/replay.h"
#include "roundui/target_arc.h"

namespace {

class PlayersOnAHole : public testing::Test {
 protected:
  void SetUp() override {
    LoadDefaultGolferProfiles();
    gShotTimeScale = 0.0f;
  }
  // Two tests lower gMaxTeeSet and the swing table leaves its last distance in gShotTimeScale;
  // both globals outlive the fixture, so they are put back here.
  void TearDown() override {
    gShotTimeScale = 0.0f;
    gMaxTeeSet = 3;
  }
  // A tee of each set 100 yards behind its aim point along the hole.
  void LayTees() {
    // Each set has its own column, x = 0.5 + s, so a ball's x tells which set it was played from.
    // The halves name cell centres, and 330.5 - 230.5 gives the 100 yards.
    for (int s = 0; s < kTeeSets; ++s) {
      hole.info.teeCells[s] = hole.CellIndex(0.5f + s, 330.5f);
      hole.info.teeAimCells[s] = hole.CellIndex(0.5f + s, 230.5f);
    }
  }
  PhysicsHole hole;
};

TEST_F(PlayersOnAHole, TheBallIsTeedAYardAndAHalfBehindTheTeeCell) {
  LayTees();
  Player& p = hole.player;
  p.teeSet = 1;
  p.reachedGreen = 1;
  CellIndexToPoint(hole.info.teeCells[1], &gMainCamera.focus);
  // Starts the camera turned away from the hole, so the heading of 0 checked below can only come
  // from PlaceOnTee turning it.
  gMainCamera.heading = 0x4000;
  p.PlaceOnTee();
  Vec3 aim;
  CellIndexToPoint(hole.info.teeAimCells[1], &aim);
  // 100 yards from tee cell to aim cell plus the 1.5 yards behind the tee.
  EXPECT_NEAR(Length(p.ballLiePoint - aim), 101.5f, 1e-3f);
  // The main camera turned to the aim down the hole (toward lower y), its
  // eye left on the ball's spot.
  EXPECT_EQ(gMainCamera.heading & 0xFFFF, 0);
  EXPECT_EQ(gMainCamera.eye[0], p.ballLiePoint.x);
  EXPECT_EQ(gMainCamera.eye[1], p.ballLiePoint.y);
  EXPECT_NEAR(p.ballLiePoint.x, aim.x, 1e-3f);
  EXPECT_GT(p.ballLiePoint.y, aim.y);
  EXPECT_EQ(p.reachedGreen, 0u);
  EXPECT_EQ(p.lastPlayablePoint.y, p.ballLiePoint.y);
  EXPECT_EQ(p.GetBallState()->position.y, p.ballLiePoint.y);
  EXPECT_EQ(p.GetBallState()->GetLie(), LIE_TEE);
}

TEST_F(PlayersOnAHole, BlackTeesFallBackToTheCoursesHighest) {
  LayTees();
  Player& p = hole.player;
  p.teeSet = 3;
  gMaxTeeSet = 2;
  p.PlaceOnTee();
  // The lowered set is written back to the player, not just used for this one placement.
  EXPECT_EQ(p.teeSet, 2);
  Vec3 aim;
  CellIndexToPoint(hole.info.teeAimCells[2], &aim);
  // Neighbouring sets lie one yard apart in x, so this tolerance separates set 2 from the set 3
  // that was asked for.
  EXPECT_NEAR(p.ballLiePoint.x, aim.x, 1e-3f) << "played from the Blue tee";
}

TEST_F(PlayersOnAHole, AnInactivePlayerOnlyLosesItsGreenAndTeeSet) {
  LayTees();
  Player& p = hole.player;
  // Clearing the flags drops GOLFER_ACTIVE. The point (7, 8) below is an arbitrary mark that would
  // be overwritten if the ball were teed.
  p.flags = 0;
  p.teeSet = 3;
  p.reachedGreen = 1;
  p.ballLiePoint = {7.0f, 8.0f, 0.0f};
  gMaxTeeSet = 1;
  p.PlaceOnTee();
  EXPECT_EQ(p.teeSet, 1);
  EXPECT_EQ(p.reachedGreen, 0u);
  EXPECT_EQ(p.ballLiePoint.x, 7.0f);
  EXPECT_EQ(p.ballLiePoint.y, 8.0f);
}

TEST_F(PlayersOnAHole, SwingKinds) {
  Player& p = hole.player;
  // The rows fix which rule wins. The putter beats the chip, and a wood ignores the pitch; an
  // automatic shot of 10 is short except from a bunker or sand, while a punch is short even there.
  const struct {
    const char* what;
    uint8_t club, lie;
    uint32_t shotType;
    float aim;
    int32_t kind;
  } cases[] = {
      {"the putter, even chipping", CLUB_PUTTER, LIE_FAIRWAY, SHOT_TYPE_CHIP, 200.0f, SWING_PUTT},
      {"a 3 wood pitching", CLUB_3_WOOD, LIE_FAIRWAY, SHOT_TYPE_PITCH, 200.0f, SWING_WOOD},
      {"a short 9 iron", CLUB_9_IRON, LIE_FAIRWAY, SHOT_TYPE_AUTO, 10.0f, SWING_SHORT},
      {"a full 9 iron", CLUB_9_IRON, LIE_FAIRWAY, SHOT_TYPE_AUTO, 200.0f, SWING_NORMAL},
      {"a short 9 iron in a bunker", CLUB_9_IRON, LIE_BUNKER, SHOT_TYPE_AUTO, 10.0f, SWING_NORMAL},
      {"a short wedge in sand", CLUB_SAND_WEDGE, LIE_SAND, SHOT_TYPE_AUTO, 10.0f, SWING_NORMAL},
      {"a 9 iron punched from a bunker", CLUB_9_IRON, LIE_BUNKER, SHOT_TYPE_PUNCH, 10.0f, SWING_SHORT},
      {"a short wedge", CLUB_PITCHING_WEDGE, LIE_ROUGH, SHOT_TYPE_AUTO, 10.0f, SWING_SHORT},
  };
  for (const auto& c : cases) {
    p.club = c.club;
    p.GetBallState()->SetLie(c.lie);
    p.shotType = c.shotType;
    // GetSwingType takes the shot's length from this global, so the row's aim goes here rather
    // than into the player.
    gShotTimeScale = c.aim;
    EXPECT_EQ(p.GetSwingType(), c.kind) << c.what;
  }
}

TEST_F(PlayersOnAHole, StrokesCountAsPuttsWithThePutterOrWhenAsked) {
  Player& p = hole.player;
  // Round 1 is chosen over 0 so that the look at round 0 below can show that the strokes went to
  // the current round.
  hole.game.header.currentRound = 1;
  hole.game.header.currentHole = 6;
  const struct {
    uint8_t club;
    int16_t n;
    int asPutt;
    uint32_t strokes, putts;
  } cases[] = {
      {CLUB_PUTTER, 1, 0, 1, 1},
      {CLUB_PITCHING_WEDGE, 1, 0, 1, 0},
      {CLUB_PITCHING_WEDGE, 1, 1, 1, 1},
      {CLUB_7_IRON, 2, 0, 2, 0},  // penalty strokes
  };
  for (const auto& c : cases) {
    // Drops the card of the row before; otherwise the strokes would add up from row to row.
    p.FreeScoreCard();
    p.club = c.club;
    ASSERT_EQ(p.AddStrokes(c.n, c.asPutt), ERR_NONE);
    uint32_t s = 0, t = 0;
    p.GetHoleScore(&s, &t);
    EXPECT_EQ(s, c.strokes) << int(c.club);
    EXPECT_EQ(t, c.putts) << int(c.club);
    // Starts at 9 so that reading 0 shows the call filled it in.
    uint32_t elsewhere = 9;
    // Player's own two-argument GetHoleScore hides the base version, so the one that takes a round
    // and hole has to be named through Golfer.
    p.Golfer::GetHoleScore(0, 6, &elsewhere, nullptr);
    EXPECT_EQ(elsewhere, 0u) << "the game's round and hole are scored";
  }
  p.club = CLUB_PUTTER;
  p.MarkPickedUp();
  EXPECT_EQ(p.IsPickedUpThisHole(), 1);
}

TEST_F(PlayersOnAHole, TheCaddieTendsThePinFromFourYards) {
  Player& p = hole.player;
  Vec3 pin;
  hole.game.GetPinPosition(&pin);
  const struct {
    float dx;
    int wanted;
  } cases[] = {{4.0f, 1}, {3.9f, 0}, {10.0f, 1}, {-30.0f, 0} /* off the green */};
  // Each point is offset from the pin along x alone, so dx is the distance. Exactly 4 yards
  // already counts, and 30 yards the other way has left the green.
  for (const auto& c : cases) {
    p.ballLiePoint = {pin.x + c.dx, pin.y, pin.z};
    EXPECT_EQ(p.WantsFlagAttendant(), c.wanted) << c.dx;
  }
}

// The crowd hears of the shot being shown: from where it was played to
// where its recording ends, with the strokes before it and the club, lie
// and cup flags of the ball as it is shown.
TEST_F(PlayersOnAHole, TheCrowdSeesTheRecordedShotOfThePlayer) {
  scorecardtest::ParFourCard par;
  Player& p = hole.player;
  hole.game.header.currentRound = 0;
  hole.game.header.currentHole = 2;
  CrowdShot shot{};
  // Empties whatever an earlier test recorded, so the refusal on the next line does not depend on
  // test order.
  ReplayFreeBuffer();
  EXPECT_FALSE(p.GetCrowdShot(&shot)) << "no shot recorded yet";

  Vec3 pin;
  hole.game.GetPinPosition(&pin);
  p.FreeScoreCard();
  p.club = CLUB_PUTTER;
  // Two strokes stand on the card before the shown one, which is why the crowd is told 3.
  ASSERT_EQ(p.AddStrokes(2, 0), ERR_NONE);
  p.ballLiePoint = {pin.x + 6.0f, pin.y, pin.z};
  BallState at = p.ball;
  at.position = p.ballLiePoint;
  // Only the lie bits are replaced; the ball's other flags stay as they were.
  at.flags = (at.flags & ~BALL_LIE_MASK) | LIE_GREEN;
  at.motion = MOTION_ROLLING;
  ASSERT_EQ(ReplayStartRecording(0), ERR_NONE);
  ReplayAddFrame(0, &at.position, &at, &at.spin);
  at.position = pin;
  at.flags |= BALL_HOLED;
  ReplayAddFrame(900, &at.position, &at, &at.spin);
  ReplayStopRecording(900);
  ReplayStartPlayback();
  p.ball = at;
  // Start, live ball and recorded end lie at pin.x + 6, + 1 and + 0, and the recorded motion
  // differs from the live one, so each checked field reveals which source it was read from.
  p.ball.position = {pin.x + 1.0f, pin.y, pin.z};  // shown on its way
  p.ball.motion = MOTION_CUP_HOP;

  ASSERT_TRUE(p.GetCrowdShot(&shot));
  EXPECT_EQ(shot.pin[0], pin.x);
  EXPECT_EQ(shot.pin[1], pin.y);
  EXPECT_EQ(shot.last[0], pin.x) << "where the recording ends";
  EXPECT_EQ(shot.start[0], pin.x + 6.0f);
  EXPECT_EQ(shot.ball[0], pin.x + 1.0f);
  EXPECT_EQ(shot.club, int(CLUB_PUTTER));
  EXPECT_EQ(shot.lie, int(LIE_GREEN));
  EXPECT_EQ(shot.par, 4u);
  EXPECT_EQ(shot.strokes, 3u) << "the shown stroke counts with those before it";
  EXPECT_EQ(shot.replayStateBits, MOTION_ROLLING) << "the playback's frame";
  EXPECT_EQ(shot.ballFlags2, MOTION_CUP_HOP);
  ReplayFreeBuffer();
  // The playback flag is a global of its own and would otherwise stay set for later tests.
  gReplayPlaying = 0;
}

TEST_F(PlayersOnAHole, PlanningFromTheTeeAimsDownTheLineOfTheTeeTarget) {
  LayTees();
  Player& p = hole.player;
  p.teeSet = 0;
  p.bag = kDefaultBag;
  // The plan starts from the ball's lie, so the ball must be teed before PlanShot.
  p.PlaceOnTee();
  p.PlanShot();
  Vec3 aim;
  CellIndexToPoint(hole.info.teeAimCells[0], &aim);
  // The shot caddie's planner chooses how far along that line.
  EXPECT_NEAR(gAimPoint.x, aim.x, 0.01f);
  EXPECT_LT(gAimPoint.y, p.ballLiePoint.y - 100.0f);
  EXPECT_LT(p.plannedShot.velocity.y, 0.0f) << "launched down the hole";
  EXPECT_NE(p.club, CLUB_PUTTER);
}

// Only a lob wedge with back spin stops short of the sand that begins 50
// yards out, so the shot caddie's plan is that shot: aiming the arc at it
// must leave the planned spin on the meter for the swing.
TEST_F(PlayersOnAHole, TheArcAimedAtTheCaddiesPlanKeepsItsBackSpinOnTheMeter) {
  scorecardtest::ParFourCard par;
  // The arc writes its segments through a global pointer into this vector, which keeps ownership;
  // the pointer is cleared at the end, before the vector goes.
  std::vector<ArcSegment> segments(kArcSegmentRoom + 8);
  gArcSegments = segments.data();
  gArcSegmentCount = 0;
  TargetArc* arc = new TargetArc();
  gTargetArc = arc;
  for (int32_t j = 0; j < PhysicsHole::kHeight; ++j)
    for (int32_t i = 0; i < PhysicsHole::kWidth; ++i) {
      // Turns row j into the y of its cell centre, with y = 0 at the middle of the grid. Sand
      // fills y below 260 and the ball lies at 310, which leaves the 50 yards of fairway.
      const float y = j - PhysicsHole::kHeight / 2.0f + 0.5f;
      // The lie is stored in the upper four bits of the cell's byte, hence the shift.
      if (y > -150.0f && y < 326.0f) hole.grid.C(i, j).lie = uint8_t((y < 260.0f ? LIE_SAND : LIE_FAIRWAY) << 4);
    }
  Player& p = hole.player;
  hole.PlaceBall({0.0f, 310.0f, 0.0f});
  PhysicsHole::LookFrom(p.ballLiePoint, 0);
  p.PlanShot();
  EXPECT_EQ(p.club, CLUB_LOB_WEDGE);
  EXPECT_GT(gAi.swing.backSpin, 0.0f) << "the plan spins the wedge";
  EXPECT_EQ(hole.meter.backSpin, gAi.swing.backSpin);
  EXPECT_EQ(hole.meter.sideSpin, gAi.swing.sideSpin);
  // The global is cleared before the delete so that it never points at a freed arc.
  gTargetArc = nullptr;
  delete arc;
  gArcSegments = nullptr;
  gArcSegmentCount = 0;
}

TEST(PlayersFromGolfers, NamesStatisticsAndTheShotCaddie) {
  LoadDefaultGolferProfiles();
  Golfer pro;
  pro.InitDefaults(7, 0);
  // This name must lose to the one in the professional's record, whereas the human golfer's "Ada"
  // below is kept.
  std::strcpy(pro.name, "Whoever");
  pro.shotCaddie = 2;
  Player a;
  EXPECT_EQ(a.InitFromGolfer(7, pro), 0);
  EXPECT_STREQ(a.name, reinterpret_cast<const char*>(GetProRecord(7) + kGolferRecordNameOffset));
  EXPECT_EQ(a.shotCaddie, 1);
  EXPECT_EQ(a.golferId, 7);
  EXPECT_NE(a.flags & GOLFER_ACTIVE, 0u);
  EXPECT_NE(a.stats, 0) << "every player has statistics, zero when its golfer had none";
  EXPECT_NE(a.scoreCard, 0);

  Golfer human;
  human.InitDefaults(1, 1);
  std::strcpy(human.name, "Ada");
  human.shotCaddie = 2;
  human.SetMulliganRule(2);
  // One mulligan is spent before the copy, so the value expected below tells a renewed allowance
  // from one carried over.
  human.UseMulligan(0);
  // The statistics sit behind a handle: each LockStats is paired with an UnlockHandle, here before
  // the golfer is copied.
  human.LockStats()->counters[5] = 12;
  UnlockHandle(human.stats);
  Player b;
  EXPECT_EQ(b.InitFromGolfer(1, human), 0);
  EXPECT_STREQ(b.name, "Ada");
  EXPECT_EQ(b.shotCaddie, 1);
  EXPECT_EQ(b.mulligans, 0x32) << "both nines available again";
  EXPECT_EQ(b.LockStats()->counters[5], 12u);
  UnlockHandle(b.stats);
}

// A computer player that counts the shots it is asked to play.
class CountingPro : public ComputerPlayer {
 public:
  void PlayShot() override { ++shots; }
  int shots = 0;
};

os::lresult QueueProc(os::hwnd w, uint32_t m, os::wparam wp, os::lparam lp) {
  return os::defwindowproc(w, m, wp, lp);
}

class ComputerTurns : public testing::Test {
 protected:
  void SetUp() override {
    gMainWindow = os::createwindow("computer turn test", QueueProc, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(gMainWindow, 0u);
    os::settickoffset(0);
    gCurPlayer = &pro;
  }
  // The pending time-out is dropped first, since it could otherwise fire after the fixture's
  // player is gone. gCurPlayer points at that same member and is cleared for the same reason.
  void TearDown() override {
    SetTimeout(nullptr, 0);
    os::settickoffset(0);
    gCurPlayer = nullptr;
    gDemoMode = 0;
    os::destroywindow(gMainWindow);
    gMainWindow = 0;
  }
  // Counts by removing, so a second call starts from an empty queue. Paint and timer messages are
  // left out because the system raises them by itself.
  int Pending() {
    int n = 0;
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE))
      if (m.message != os::WM_PAINT && m.message != os::WM_TIMER) ++n;
    return n;
  }
  CountingPro pro;
};

TEST_F(ComputerTurns, TheShotComesFourSecondsAfterTheTurnAndEarlierInputIsDropped) {
  os::postmessage(gMainWindow, os::WM_LBUTTONDOWN, 0, 0);
  os::postmessage(gMainWindow, os::WM_KEYDOWN, 'A', 0);
  pro.TakeTurn();
  const uint32_t start = os::ticks();  // the time-out is set as the turn ends
  EXPECT_EQ(Pending(), 0);
  // The clock is moved on to ms after the turn.
  auto at = [start](uint32_t ms) {
    // The offset is zeroed first so that ticks() gives the unshifted clock. With start 1000 and a
    // clock now at 1002, at(3900) sets 3898 and the time reads 4900.
    os::settickoffset(0);
    os::settickoffset(start + ms - os::ticks());
  };
  // 3900 and 4100 bracket the four seconds with 100 ms to spare each way, which absorbs the time
  // the test itself takes.
  at(3900);
  PollTimeout();
  EXPECT_EQ(pro.shots, 0);
  at(4100);
  PollTimeout();
  EXPECT_EQ(pro.shots, 1);
  // The clock still stands past the deadline, so a time-out that was not used up by firing would
  // play a second shot here.
  PollTimeout();
  EXPECT_EQ(pro.shots, 1) << "once";
}

TEST_F(ComputerTurns, WithoutDrawingTheShotComesAtTheNextTick) {
  gHeadlessRun = 1;
  pro.TakeTurn();
  // The clock is not moved on here: a single poll straight after the turn is enough.
  PollTimeout();
  gHeadlessRun = 0;
  EXPECT_EQ(pro.shots, 1);
}

TEST_F(ComputerTurns, ADemonstrationKeepsTheInput) {
  gDemoMode = 1;
  // The same click that an ordinary turn discards; here it must still be in the queue afterwards.
  os::postmessage(gMainWindow, os::WM_LBUTTONDOWN, 0, 0);
  pro.TakeTurn();
  EXPECT_EQ(Pending(), 1);
}

}  // namespace
