// The end of a shot: which commands the rest of the ball offers, what the
// commands do to the ball and the card, the computer's own choice, and the
// check of the commands that come back as golf messages.
#include <gtest/gtest.h>

#include <vector>

#include "app/audio/audio_testing.h"
#include "app/audio/game_audio.h"

#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "course/anim/anim_list.h"
#include "course/anim/ball_animation.h"
#include "course/load/hole_description.h"
#include "course/view/shot_camera_testing.h"
#include "net/comm.h"
#include "net/comm_block.h"
#include "os/msgbox.h"
#include "os/time.h"
#include "os/window.h"
#include "round/game/game.h"
#include "round/game/shot_results.h"
#include "round/physics/ball_state.h"
#include "round/player/clubs.h"
#include "round/player/golfer.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/after_shot.h"
#include "roundui/replay.h"
#include "roundui/replay_screen.h"
#include "roundui/toolbar.h"
#include "tests/support/loopback_transport.h"

namespace {

// Rows are compared as masks, bit 1 << row, the form in which AfterShotOffer holds them.
constexpr uint32_t Bit(int row) { return 1u << row; }
// Moves a lie class into the high four bits, the form the facts expect: class 3 becomes 0x30. The
// cast back to eight bits means only classes 0 to 15 survive the shift.
constexpr uint8_t L(uint8_t lieClass) { return uint8_t(lieClass << 4); }

// Table test of the pure function: each case changes one to three facts of a common base, so a
// failure points at the condition behind a row. The base is a human at this machine, in a single
// game, whose ball has come from the fairway to the green.
TEST(AfterShotOffer, TheRowsFollowTheLieTheDistanceAndTheMachine) {
  AfterShotFacts base;
  base.startLie = L(LIE_FAIRWAY);
  base.finalLie = L(LIE_GREEN);
  base.pinInches = 100.0f;
  base.human = true;
  // Both tap-in switches are on, so in the first case the 100 inches alone keep the Tap-in row
  // away. The later cases bring the distance under 14 inches or turn the game's switch off.
  base.tapInOption = base.tapInsAllowed = true;
  base.saveAllowed = true;
  struct Case {
    const char* what;
    void (*change)(AfterShotFacts&);
    uint32_t shown;
  };
  // These two rows go with the human's result in a single game. The network cases expect neither
  // of them, and the case with saving disallowed keeps Replay alone.
  const uint32_t replaySave = Bit(TOOLBAR_REPLAY) | Bit(TOOLBAR_SAVE_SHOT);
  const Case cases[] = {
      {"on the green", [](AfterShotFacts&) {}, Bit(TOOLBAR_OK) | replaySave},
      {"13.9 in", [](AfterShotFacts& f) { f.pinInches = 13.9f; }, Bit(TOOLBAR_OK) | Bit(TOOLBAR_TAP_IN) | replaySave},
      {"14 in", [](AfterShotFacts& f) { f.pinInches = 14.0f; }, Bit(TOOLBAR_OK) | replaySave},
      {"holed", [](AfterShotFacts& f) { f.pinInches = 0.0f, f.holed = true; }, Bit(TOOLBAR_OK) | replaySave},
      {"no tap-ins in the game", [](AfterShotFacts& f) { f.pinInches = 1.0f, f.tapInsAllowed = false; },
       Bit(TOOLBAR_OK) | replaySave},
      {"water off the tee with drops", [](AfterShotFacts& f) {
         // The tee and the drop permission are changed together here, and Rehit is absent. The
         // next case lands in the same water from the fairway without that permission, and there
         // both Drop and Rehit are expected.
         f.startLie = L(LIE_TEE), f.finalLie = L(LIE_WATER), f.dropAllowed = true;
       }, Bit(TOOLBAR_DROP) | replaySave},
      {"water from the fairway", [](AfterShotFacts& f) { f.finalLie = L(LIE_WATER); },
       Bit(TOOLBAR_DROP) | Bit(TOOLBAR_REHIT) | replaySave},
      {"E.S.H.", [](AfterShotFacts& f) { f.finalLie = L(LIE_ESH); }, Bit(TOOLBAR_DROP) | replaySave},
      {"out of bounds", [](AfterShotFacts& f) { f.finalLie = L(LIE_OB); }, Bit(TOOLBAR_REHIT) | replaySave},
      {"a mulligan to take", [](AfterShotFacts& f) { f.mulligansAllowed = f.mayTakeMulligan = true; },
       Bit(TOOLBAR_OK) | Bit(TOOLBAR_MULLIGAN) | replaySave},
      {"skins", [](AfterShotFacts& f) { f.skins = true; }, Bit(TOOLBAR_OK) | Bit(TOOLBAR_CONCEDE) | replaySave},
      {"saved already", [](AfterShotFacts& f) { f.saveAllowed = false; }, Bit(TOOLBAR_OK) | Bit(TOOLBAR_REPLAY)},
      {"a computer player", [](AfterShotFacts& f) { f.human = false; }, 0},
      {"a network game, the player's machine", [](AfterShotFacts& f) { f.network = true; }, Bit(TOOLBAR_OK)},
      {"a network game, a watching machine", [](AfterShotFacts& f) { f.network = true, f.local = false; },
       Bit(TOOLBAR_QUIT)},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one case's changes out of the next.
    AfterShotFacts f = base;
    c.change(f);
    EXPECT_EQ(ComputeAfterShotOffer(f).shown, c.shown) << c.what;
  }
  // What the player's machine may send: the same rows without the turn's
  // test, never Save shot, Replay or Quit.
  AfterShotFacts watching = base;
  watching.network = true;
  // With these two facts the machine is a watcher, for which the table expects only Quit on show.
  // The accepted mask must still hold the player's rows, or the commands arriving from the
  // player's machine would be refused.
  watching.local = false;
  watching.finalLie = L(LIE_WATER);
  EXPECT_EQ(ComputeAfterShotOffer(watching).accepted, Bit(TOOLBAR_DROP) | Bit(TOOLBAR_REHIT));
  // Builds on the watching facts above, still in water, so the change from two rows to none comes
  // from the human flag alone.
  watching.human = false;
  EXPECT_EQ(ComputeAfterShotOffer(watching).accepted, 0u) << "a computer chooses on every machine itself";
}

// A hole of painted lies with a game over it, the player's card and a queue
// window for the golf messages.
class AfterShot : public shotcamtest::ShotHole {
 protected:
  void SetUp() override {
    ShotHole::SetUp();
    SetSoundLibrary(&soundLibrary_);
    // Golf messages are posted to the main window, so a window must exist before a test runs a
    // command. Its procedure is the default one: nothing dispatches the messages, and they wait in
    // the queue until Messages takes them.
    gMainWindow = os::createwindow("after shot test", os::defwindowproc, 0, 0, 0, 0, 0, 0);
    ::Golfer g;
    g.InitDefaults(1, 1);
    ASSERT_EQ(player_.InitFromGolfer(1, g), 0);
    // Assigned after the golfer is loaded, replacing whatever flags the load left. Tests that need
    // a computer or the tap-in switch change them afterwards.
    player_.flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    gHeadlessRun = 1;
    // The globals here outlive a test, so each test starts from the same values: no drop
    // permission, saving allowed and nobody picked up.
    gDropAllowed = 0;
    gShotSaveAllowed = 1;
    gPickupCount = 0;
  }
  void TearDown() override {
    // Drains the golf messages while the window still exists.
    Messages();
    os::destroywindow(gMainWindow);
    gMainWindow = 0;
    // Puts the real clock back after tests that installed FakeClock, so a later wait does not run
    // on invented time.
    gAfterShotClock = os::ticks;
    gHeadlessRun = 0;
    gAcceptedShotCommands = 0;
    gDropAllowed = 0;
    // Tests point this at a transport on their own stack, which is gone by now, so the pointer
    // must not be left for the next test.
    gComm = nullptr;
    gCommPhase = COMM_PHASE_IDLE;
    gCurrentScreen = nullptr;
    os::setmessageboxcapture({});
    ShotHole::TearDown();
    // Detached last, after the base class has taken down its hole, so the library is present for
    // the whole of that teardown. It is a member of the fixture and is destroyed soon after.
    SetSoundLibrary(nullptr);
  }
  // The hole's first score word is passed through StrokeCount before it is compared, because tests
  // want the plain number of strokes. Both words start at 0, so a read that fills in nothing
  // counts as no strokes.
  uint32_t Strokes() {
    uint32_t s = 0, p = 0;
    player_.GetHoleScore(&s, &p);
    return StrokeCount(s);
  }
  // The golf messages posted so far, with their second parameter.
  static std::vector<std::pair<uint32_t, intptr_t>> Messages() {
    // Taking the messages also removes them, so a second call returns only what was posted in
    // between. Tests use this both to check a step and, ignoring the result, to clear the queue
    // before the next one.
    std::vector<std::pair<uint32_t, intptr_t>> out;
    os::Msg m;
    // The same value as lower and upper bound limits the peek to golf messages; other window
    // messages stay queued and never appear in a comparison.
    while (os::peekmessage(&m, gMainWindow, WM_GOLF_MESSAGE, WM_GOLF_MESSAGE, os::PM_REMOVE))
      out.emplace_back(uint32_t(m.wp), intptr_t(m.lp));
    return out;
  }
  audiotest::FakeLibrary soundLibrary_;
};

uint32_t gFakeNow = 0;
uint32_t gFakeReads = 0;
// Time moves 250 ms with each reading, so a three-second wait ends after about a dozen readings
// and takes no real time. A loop that never read the clock again would not end.
uint32_t FakeClock() {
  ++gFakeReads;
  return gFakeNow += 250;
}

// The test calls no command itself. The single call of OfferAfterShotOptions has to wait, choose
// the drop, apply it and finish the shot before it returns.
TEST_F(AfterShot, AComputerInWaterOffTheTeeIsDroppedThereAfterThreeSeconds) {
  player_.flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  // Together with the tee painted under the start, this is the case in which the offer holds Drop
  // without Rehit, so the drop is what the computer can choose.
  gDropAllowed = 1;
  const Vec3 tee{0.0f, 0.0f, 0.0f}, water{0.0f, -150.0f, 0.0f};
  SetLie(tee.x, tee.y, LIE_TEE);
  SetLie(water.x, water.y, LIE_WATER);
  Shot(tee, water, 150.0f);
  gFakeNow = gFakeReads = 0;
  gAfterShotClock = FakeClock;
  OfferAfterShotOptions();
  EXPECT_GE(gFakeNow, kComputerChoiceMs) << "it waited the three seconds";
  // The upper bound allows one clock step more. If the wait takes its start from the first
  // reading, 250, it ends at 3250, which is exactly 3000 + 250.
  EXPECT_LE(gFakeNow, kComputerChoiceMs + 250);
  EXPECT_EQ(Strokes(), 2u) << "the shot and a penalty";
  EXPECT_EQ(player_.GetBallState()->position.y, tee.y) << "teed up again";
  EXPECT_EQ(Messages(), (std::vector<std::pair<uint32_t, intptr_t>>{{GM_SHOT_FINISHED, 0}}));
  // A finished shot accepts nothing more, so a command that arrives late is refused.
  EXPECT_EQ(gAcceptedShotCommands, 0u);
}

// The ball lies in water at y -150 and the reference point is at -140. Three yards further from
// the water is -137, and the ball goes there when that spot is fairway. When it is sand, bunker or
// green, the ball stays at -140.
TEST_F(AfterShot, TheDropGoesThreeYardsBeyondTheReferencePointUnlessThatIsNoBetter) {
  const Vec3 from{0.0f, 0.0f, 0.0f}, water{0.0f, -150.0f, 0.0f}, reference{0.0f, -140.0f, 0.0f};
  SetLie(water.x, water.y, LIE_WATER);
  struct Case {
    uint8_t beyond;
    float y;
    uint32_t strokes;
  } cases[] = {{LIE_FAIRWAY, -137.0f, 2}, {LIE_SAND, -140.0f, 2}, {LIE_BUNKER, -140.0f, 2}, {LIE_GREEN, -140.0f, 2}};
  for (const Case& c : cases) {
    // The expected strokes are totals for one case, the shot and a penalty, so the card is wiped
    // before each.
    player_.SetHoleScore(0, game_.header.currentHole, 0, 0);
    // Repaints the candidate spot, which is the only thing that differs between the cases.
    SetLie(0.0f, -137.0f, c.beyond);
    Shot(from, water, 150.0f);
    // Set by hand after Shot, so the drop works from this point and not from one the shot left
    // behind.
    player_.lastPlayablePoint = reference;
    OfferAfterShotOptions();
    ASSERT_TRUE(AcceptShotCommand(GM_DROP, 0));
    OnDropCommand(0);
    // The three-yard step is float arithmetic, hence a tolerance here, while the drops that stay
    // in place are compared exactly further down.
    EXPECT_NEAR(player_.GetBallState()->position.y, c.y, 1e-4) << int(c.beyond);
    EXPECT_EQ(Strokes(), c.strokes);
  }
  // E.S.H. costs the shot alone; a ball on the reference point drops there.
  const Vec3 esh{0.0f, -140.0f, 0.0f};
  SetLie(esh.x, esh.y, LIE_ESH);
  player_.SetHoleScore(0, game_.header.currentHole, 0, 0);
  Shot(from, esh, 140.0f);
  // The reference point and the ball are the same point, so there is no direction in which to go
  // three yards beyond. The drop must cope with a line of zero length and leave the ball at -140.
  player_.lastPlayablePoint = esh;
  OfferAfterShotOptions();
  // A refusal does not use up the offer; the drop that follows still applies.
  EXPECT_FALSE(AcceptShotCommand(GM_REHIT, 0)) << "no rehit from E.S.H.";
  OnDropCommand(0);
  EXPECT_EQ(Strokes(), 1u);
  EXPECT_EQ(player_.GetBallState()->position.y, esh.y);
}

// The round's trace names the commands the toolbar shows: a reader of the
// log sees Drop and Rehit in water, Rehit out of bounds, Ok on the fairway
// (a mulligan beside each, the game allows them), and nothing for a
// computer, which chooses by itself.
TEST_F(AfterShot, TheTraceNamesTheCommandsOnShow) {
  const Vec3 from{0.0f, 0.0f, 0.0f}, rest{0.0f, -120.0f, 0.0f};
  const struct {
    uint8_t lie;
    bool computer;
    const char* line;
  } cases[] = {
      {LIE_FAIRWAY, false, "after shot: the toolbar offers Ok, Mulligan\n"},
      {LIE_WATER, false, "after shot: the toolbar offers Mulligan, Drop, Rehit\n"},
      {LIE_OB, false, "after shot: the toolbar offers Mulligan, Rehit\n"},
      {LIE_FAIRWAY, true, "after shot: the toolbar offers no command\n"},
  };
  // The last case is a computer's, which would otherwise hold the test up for three real seconds.
  gAfterShotClock = FakeClock;
  for (const auto& c : cases) {
    player_.flags = GOLFER_ACTIVE | (c.computer ? GOLFER_COMPUTER : GOLFER_HUMAN);
    SetLie(rest.x, rest.y, c.lie);
    Shot(from, rest, 120.0f);
    gShotBall = player_.ball;
    // The trace goes to stderr, so the capture has to be opened before the offer and closed
    // straight after it. The line is then searched for inside the text, which may hold other
    // output as well.
    testing::internal::CaptureStderr();
    OfferAfterShotOptions();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.line), std::string::npos) << said;
    // The computer's case finishes its shot within the offer and leaves a message behind; it is
    // cleared here.
    Messages();
  }
}

// Neither Ok nor Drop may be accepted out of bounds, only Rehit. The two strokes are the shot and
// the penalty, and the ball returns from y -120 to 0, where it was played.
TEST_F(AfterShot, OutOfBoundsIsHitAgainFromTheLieForTwoStrokes) {
  const Vec3 from{0.0f, 0.0f, 0.0f}, out{0.0f, -120.0f, 0.0f};
  SetLie(out.x, out.y, LIE_OB);
  Shot(from, out, 120.0f);
  gShotBall = player_.ball;
  OfferAfterShotOptions();
  EXPECT_FALSE(AcceptShotCommand(GM_OK, 0));
  EXPECT_FALSE(AcceptShotCommand(GM_DROP, 0));
  ASSERT_TRUE(AcceptShotCommand(GM_REHIT, 0));
  OnRehitCommand(0);
  EXPECT_EQ(Strokes(), 2u);
  EXPECT_EQ(player_.GetBallState()->position.y, from.y);
  EXPECT_EQ(game_.lastOutcome, OUTCOME_REHIT);
}

TEST_F(AfterShot, ATapInIsAPuttWhicheverClubPlayedTheShotBefore) {
  // A chip or a putt to a foot of the pin: the tap-in is one stroke and
  // one putt more; the shot before is a putt only with the putter.
  struct Case {
    const char* what;
    uint32_t club;
    uint32_t putts;
  } cases[] = {
      {"a putt to the lip", CLUB_PUTTER, 2},
      {"a chip from the fringe", CLUB_PITCHING_WEDGE, 1},
  };
  // The tap-in row needs the game's permission and the golfer's own switch, so both are turned on.
  game_.tapInsAllowed = 1;
  player_.flags |= GOLFER_TAP_INS;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player_.SetHoleScore(0, game_.header.currentHole, 0, 0);
    // The case before left its ball holed and two strokes on the card. A holed ball is offered no
    // tap-in, so without this the second case would fail at the acceptance check.
    player_.ball.flags &= ~BALL_HOLED;
    player_.club = c.club;
    SetLie(0.0f, -20.0f, LIE_GREEN);
    Shot({0.0f, 0.0f, 0.0f}, {0.0f, -20.0f, 0.0f}, 20.0f);
    Vec3 pin{};
    game_.GetPinPosition(&pin);
    // A quarter of a yard from the pin is 9 inches, inside the 14-inch limit. It is set after
    // Shot, so that the offer measures from this point and not from the 20-yard rest.
    gLandingPoint = pin + Vec3{0.0f, 0.25f, 0.0f};
    OfferAfterShotOptions();
    ASSERT_TRUE(AcceptShotCommand(GM_TAP_IN, 0));
    OnTapInCommand(0);
    uint32_t strokes = 0, putts = 0;
    ASSERT_EQ(player_.GetHoleScore(&strokes, &putts), ERR_NONE);
    EXPECT_EQ(StrokeCount(strokes), 2u);
    // Both cases end on two strokes. The putts differ: 2 when the first shot was made with the
    // putter, 1 after the wedge.
    EXPECT_EQ(putts, c.putts);
    EXPECT_TRUE(player_.GetBallState()->flags & BALL_HOLED);
    Messages();
  }
}

TEST_F(AfterShot, OneMulliganANineIsGoneOnceTaken) {
  game_.mulligansAllowed = 1;
  player_.SetMulliganRule(2);
  // The rule is chosen first and the allowance is then armed from it.
  player_.ArmMulligans();
  const Vec3 from{0.0f, 0.0f, 0.0f}, rest{0.0f, -120.0f, 0.0f};
  SetLie(rest.x, rest.y, LIE_FAIRWAY);
  // Plays a new shot each time, because the accepted commands belong to one offer and are gone
  // once the shot ends. The mulligan bit is then read from that fresh offer.
  const auto offered = [&] {
    Shot(from, rest, 120.0f);
    OfferAfterShotOptions();
    Messages();
    return (gAcceptedShotCommands & Bit(TOOLBAR_MULLIGAN)) != 0;
  };
  game_.header.currentHole = 3;
  ASSERT_TRUE(offered());
  ASSERT_TRUE(AcceptShotCommand(GM_MULLIGAN, 0));
  OnMulliganCommand(0);
  EXPECT_FALSE(offered()) << "the front nine's one is spent";
  // Only the hole number changes, from 3 to 12, so the mulligan that comes back is due to the
  // other nine.
  game_.header.currentHole = 12;
  EXPECT_TRUE(offered()) << "the back nine has its own";
}

// Three players are active in four slots. The third has already conceded and the first concedes
// now, which leaves one ball, in slot 3. A search that ran only as far as the number of active
// players would stop at slot 2 and miss it.
TEST_F(AfterShot, ASkinsConcessionHolesTheLastBallAlsoPastAGapInTheRoster) {
  Roster roster(4);
  game_.roster = &roster;
  game_.gameType = GAME_TYPE_SKINS;
  for (int32_t i = 0; i < 4; ++i) {
    ::Golfer g;
    g.InitDefaults(1, 1);
    roster.players[i]->InitFromGolfer(1, g);
    roster.players[i]->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
  }
  // The player object stays in its slot without the active flag, which makes the gap.
  roster.players[1]->flags = 0;  // a player who has gone
  Game::SetCurrentPlayer(&game_.header, 0);
  gCurPlayer = roster.players[0];
  // The count and the holed flag below have to agree, as they would after a real concession.
  gPickupCount = 1;  // the third has conceded already
  roster.players[2]->GetBallState()->flags |= BALL_HOLED;
  OnConcedeCommand(0);
  EXPECT_EQ(gPickupCount, 2);
  EXPECT_TRUE(roster.players[0]->GetBallState()->flags & BALL_HOLED);
  EXPECT_TRUE(roster.players[3]->GetBallState()->flags & BALL_HOLED) << "the last ball, in slot 3";
  // The player who has gone must be passed over, not holed along with the last ball.
  EXPECT_FALSE(roster.players[1]->GetBallState()->flags & BALL_HOLED);
  EXPECT_TRUE(roster.players[0]->IsPickedUpThisHole());
  // The roster is local to this test, so the globals let go of it before it is destroyed.
  gCurPlayer = &player_;
  game_.roster = nullptr;
}

// The rows are computed from the current state at each call, so the test changes one thing at a
// time and asks again, without making an offer.
TEST_F(AfterShot, TheReplayListFollowsTheShot) {
  const Vec3 from{0.0f, 0.0f, 0.0f}, rest{0.0f, -150.0f, 0.0f};
  Shot(from, rest, 150.0f);
  player_.ball.SetPosition(rest);
  gPip1On = gPip2On = 0;
  EXPECT_TRUE(ReplayRowEnabled(REPLAY_FORWARD));
  EXPECT_FALSE(ReplayRowEnabled(REPLAY_REVERSE)) << "no inset and no swapped view";
  gPip1On = 1;
  EXPECT_TRUE(ReplayRowEnabled(REPLAY_REVERSE));
  SetLie(rest.x, rest.y, LIE_OB);
  // Placed again after the repaint, so that the ball rests on the new lie.
  player_.ball.SetPosition(rest);
  EXPECT_FALSE(ReplayRowEnabled(REPLAY_REVERSE)) << "out of bounds";
  // The loop relies on the camera rows being numbered without a gap from tower to blimp.
  for (int32_t row = REPLAY_TOWER; row <= REPLAY_BLIMP; ++row) EXPECT_FALSE(ReplayRowEnabled(row)) << row;
  // A short shot in play: no camera followed it.
  SetLie(rest.x, rest.y, LIE_FAIRWAY);
  // With the inset still on, Reverse remains available after this 20-yard shot while the camera
  // rows do not, so the two conditions are separate.
  Shot(from, {0.0f, -20.0f, 0.0f}, 20.0f);
  player_.ball.SetPosition({0.0f, -20.0f, 0.0f});
  EXPECT_TRUE(ReplayRowEnabled(REPLAY_REVERSE));
  for (int32_t row = REPLAY_TOWER; row <= REPLAY_BLIMP; ++row) EXPECT_FALSE(ReplayRowEnabled(row)) << row;
  EXPECT_FALSE(ReplayRowEnabled(6));
  gPip1On = 0;
}

TEST_F(AfterShot, AReplayEndsWithTheChoiceOfferedAgainFromTheForwardAngle) {
  const Vec3 from{0.0f, 0.0f, 0.0f}, rest{0.0f, -150.0f, 0.0f};
  ReplayFreeBuffer();
  ASSERT_EQ(ReplayStartRecording(0), ERR_NONE);
  // Eleven frames, 100 ms apart, carry the ball from y 0 to -150 while its height falls from 10 to
  // 0. The last frame therefore matches the rest of the shot played below.
  for (uint32_t k = 0; k <= 10; ++k) {
    const Vec3 at{0.0f, -15.0f * float(k), 10.0f - float(k)};
    ReplayAddFrame(k * 100, &at, &player_.ball, nullptr);
  }
  ReplayStopRecording(1100);
  Shot(from, rest, 150.0f);
  OfferAfterShotOptions();
  // Kept for comparison: the replay must end with the same commands accepted. Finishing the shot
  // would have left 0.
  const uint32_t offered = gAcceptedShotCommands;
  ASSERT_TRUE(offered & Bit(TOOLBAR_OK));
  // Starts at the other value, so the 1 found afterwards must have been set by the replay.
  gReplayForwardAngle = 0;
  RunReplayReverse();
  EXPECT_EQ(gReplayForwardAngle, 1) << "a camera picked next replays from the normal angle";
  EXPECT_EQ(gReplayViewActive, 0);
  EXPECT_EQ(gAcceptedShotCommands, offered);
  EXPECT_EQ(player_.GetBallState()->position.y, rest.y) << "the ball back at its rest";
  EXPECT_EQ(Strokes(), 0u) << "a replay counts nothing";
  EXPECT_TRUE(Messages().empty()) << "the shot is not finished";
  ReplayFreeBuffer();
}

TEST_F(AfterShot, AReplayShowsTheOtherBallsButOneBesideTheShootersBall) {
  Roster roster(4);
  game_.roster = &roster;
  const Vec3 at{0.0f, -10.0f, 0.0f};
  // The second and third balls lie just inside and just outside the distance at which a ball is
  // hidden. The fourth is 20 yards away, so only its out flag can keep it off the list.
  const Vec3 balls[4] = {at, at + Vec3{0.3f, 0.0f, 0.0f}, at + Vec3{0.0f, 0.34f, 0.0f}, at + Vec3{20.0f, 0.0f, 0.0f}};
  for (int32_t i = 0; i < 4; ++i) {
    ::Golfer g;
    g.InitDefaults(1, 1);
    roster.players[i]->InitFromGolfer(1, g);
    roster.players[i]->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    roster.players[i]->GetBallState()->position = balls[i];
  }
  roster.players[3]->flags |= GOLFER_OUT;  // out of the game: not shown
  // The animation list is shared, so it is emptied first; what is found later was put there by
  // ListOtherBalls.
  ClearAnimations();
  ListOtherBalls(roster.players[0], at);
  std::vector<Animation*> listed;
  for (int e = 0; e < kAnimationEntries; ++e)
    if (Animation* a = GetListedAnimation(e)) listed.push_back(a);
  EXPECT_EQ(listed, std::vector<Animation*>{static_cast<Animation*>(roster.players[2]->ballAnimation)})
      << "0.30 yd is hidden, 0.34 yd shows, the shooter's own and an out player's are not listed";
  // The list points at animations belonging to the local roster, so it is emptied before the
  // roster goes.
  ClearAnimations();
  game_.roster = nullptr;
}

// A transport that counts what it is asked to broadcast.
class CountingTransport : public LoopbackTransport {
 public:
  using LoopbackTransport::LoopbackTransport;
  // Records the call and does not pass it on to the base class. Nothing comes back to this
  // machine, which lets the network part of the test expect an empty queue.
  void BroadcastCode(uint32_t origin, uint32_t code, uint32_t param) override {
    sent.push_back({origin, code, param});
  }
  std::vector<std::vector<uint32_t>> sent;
};

TEST_F(AfterShot, TheToolbarsCommandsPostInASingleGameAndBroadcastInANetworkGame) {
  CountingTransport transport(5);
  gComm = &transport;
  Screen screen;
  gCurrentScreen = &screen;
  // A transport is present here too, yet the command is posted locally: the game's network flag
  // decides the route, not the transport.
  ToolbarOk(nullptr);
  EXPECT_EQ(Messages(), (std::vector<std::pair<uint32_t, intptr_t>>{{GM_OK, 0}}));
  EXPECT_TRUE(transport.sent.empty());
  EXPECT_EQ(gCurrentScreen, nullptr) << "no screen takes input until the round shows one";

  game_.networkGame = 1;
  // The broadcast carries this number as its origin, so a 2 is expected in the first place of the
  // record.
  gLocalPlayer = 2;
  gCurrentScreen = &screen;
  ToolbarTapIn(nullptr);
  EXPECT_TRUE(Messages().empty()) << "this machine's copy comes through the transport";
  EXPECT_EQ(transport.sent, (std::vector<std::vector<uint32_t>>{{2, GM_TAP_IN, 0}}));
  EXPECT_EQ(gCurrentScreen, nullptr);
  // Quit asks, and is this machine's own: never broadcast.
  os::setmessageboxcapture([](const char*, const char*, unsigned) { return 1; });
  ToolbarQuit(nullptr);
  EXPECT_EQ(Messages(), (std::vector<std::pair<uint32_t, intptr_t>>{{GM_QUIT, 0}}));
  // Still only the tap-in: quitting added nothing to the broadcasts.
  EXPECT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(game_.gameOver, 1);
  // Another machine's turn: the concession is sent without a question.
  os::setmessageboxcapture([](const char*, const char*, unsigned) -> int {
    ADD_FAILURE() << "asked";
    return 0;
  });
  // Local player 1 against current player 0 makes it another machine's turn. The message box now
  // fails the test if it is opened.
  game_.localPlayer = 1;
  game_.header.currentPlayer = 0;
  ToolbarConcede(nullptr);
  EXPECT_EQ(transport.sent.back(), (std::vector<uint32_t>{2, GM_CONCEDE, 0}));
  // TearDown does not reset this one, so it is put back here.
  gLocalPlayer = 0;
}

TEST_F(AfterShot, AReceivedCommandIsAppliedOnlyFromThePlayersMachineAndOnlyWhenOffered) {
  // This machine (id 5) watches the player of machine 7 at the ball, 2 ft
  // from the pin.
  game_.networkGame = 1;
  game_.roundRunning = 1;
  game_.tapInsAllowed = 1;
  game_.mulligansAllowed = 0;
  game_.localPlayer = 1;
  game_.header.currentPlayer = 0;
  player_.flags |= GOLFER_TAP_INS;
  // Ties the current player to machine 7, the only sender whose commands may be applied in this
  // test.
  player_.networkId = 7;
  SetLie(0.0f, -100.0f, LIE_GREEN);
  Shot({0.0f, 0.0f, 0.0f}, {0.0f, -100.0f, 0.0f}, 100.0f);
  Vec3 pin{};
  game_.GetPinPosition(&pin);
  gLandingPoint = pin + Vec3{0.0f, 0.25f, 0.0f};
  LoopbackTransport transport(5);
  gComm = &transport;
  gCommPhase = COMM_PHASE_IN_GAME;
  // What the comm thread does with a block from the network, on this thread.
  const auto received = [](uint32_t from, const uint8_t (&bytes)[8]) {
    HandleCommMessage(0, MakeCommBlock(from, bytes, sizeof bytes), 0);
  };
  // The offer must come first, since a received command is judged against the commands it accepts.
  OfferAfterShotOptions();
  ASSERT_TRUE(gAcceptedShotCommands & Bit(TOOLBAR_TAP_IN));

  // A forged tap-in from machine 9 and a mulligan that is not offered reach
  // the round as messages, and the round drops them.
  const uint8_t tapIn[8] = {0x11, 0x07, 0, 0, 0, 0, 0, 0};
  const uint8_t mulligan[8] = {0x1D, 0x07, 0, 0, 0, 0, 0, 0};
  received(9, tapIn);
  received(7, mulligan);
  const auto forged = Messages();
  // The second parameter is the sending machine, which is what the round needs to tell 9 from 7.
  // One message fails on its sender, the other on not being offered.
  ASSERT_EQ(forged, (std::vector<std::pair<uint32_t, intptr_t>>{{GM_TAP_IN, 9}, {GM_MULLIGAN, 7}}));
  for (const auto& [code, sender] : forged) game_.GolfMessage(code, sender);
  EXPECT_FALSE(player_.GetBallState()->flags & BALL_HOLED);
  EXPECT_EQ(Strokes(), 0u);
  EXPECT_TRUE(Messages().empty()) << "nothing finished";

  // The player's own machine taps in.
  received(7, tapIn);
  // Messages has emptied the queue before the first command is handled, so the finish message
  // posted by the handler is still there for the check below.
  for (const auto& [code, sender] : Messages()) game_.GolfMessage(code, sender);
  EXPECT_TRUE(player_.GetBallState()->flags & BALL_HOLED);
  EXPECT_EQ(Strokes(), 2u) << "the shot and the tap-in";
  EXPECT_EQ(Messages(), (std::vector<std::pair<uint32_t, intptr_t>>{{GM_SHOT_FINISHED, 0}}));
  // Once finished, the same command again is stale.
  EXPECT_FALSE(AcceptShotCommand(GM_TAP_IN, 7));
  game_.roundRunning = 0;
}

TEST_F(AfterShot, ThePlayersChoiceThatComesBeforeItsShotHasComeToRestHereIsAppliedAtTheOffer) {
  // This machine (id 5) still plays the shot of machine 7's player, which
  // came late over a slow line, when that machine's Ok comes: it is not
  // lost (both machines would wait for each other for ever), it is applied
  // once the shot has come to rest here. Another machine's Ok is not kept.
  game_.networkGame = 1;
  game_.roundRunning = 1;
  game_.localPlayer = 1;
  game_.header.currentPlayer = 0;
  player_.networkId = 7;
  SetLie(0.0f, -100.0f, LIE_FAIRWAY);
  Shot({0.0f, 0.0f, 0.0f}, {0.0f, -100.0f, 0.0f}, 100.0f);
  LoopbackTransport transport(5);
  gComm = &transport;
  gCommPhase = COMM_PHASE_IN_GAME;
  const auto received = [](uint32_t from, const uint8_t (&bytes)[8]) {
    HandleCommMessage(0, MakeCommBlock(from, bytes, sizeof bytes), 0);
  };
  const uint32_t golfState = gGolfState;
  // Marks the remote shot as still playing, the state in which the player's early command is held
  // and not dropped. The old state is saved above because TearDown does not restore it.
  gGolfState = GM_REMOTE_SHOT;
  const uint8_t ok[8] = {0x20, 0x07, 0, 0, 0, 0, 0, 0};
  // The wrong machine's Ok comes first, so if it were the one kept, the later check would show
  // sender 9.
  received(9, ok);
  received(7, ok);
  for (const auto& [code, sender] : Messages()) game_.GolfMessage(code, sender);
  EXPECT_EQ(Strokes(), 0u) << "nothing applied while the ball flies";
  EXPECT_TRUE(Messages().empty());

  OfferAfterShotOptions();
  const auto again = Messages();
  // The held command is posted again with its original sender, so it goes through the same
  // acceptance check as one arriving now.
  ASSERT_EQ(again, (std::vector<std::pair<uint32_t, intptr_t>>{{GM_OK, 7}})) << "the player's Ok, once";
  for (const auto& [code, sender] : again) game_.GolfMessage(code, sender);
  EXPECT_EQ(Strokes(), 1u);
  EXPECT_EQ(Messages(), (std::vector<std::pair<uint32_t, intptr_t>>{{GM_SHOT_FINISHED, 0}}));
  // The next shot's offer brings nothing of this one.
  Shot({0.0f, -100.0f, 0.0f}, {0.0f, -150.0f, 0.0f}, 50.0f);
  OfferAfterShotOptions();
  // The Ok was held for one shot only; if it were still kept, it would end this second shot
  // without the player's choice.
  EXPECT_TRUE(Messages().empty());
  gGolfState = golfState;
  game_.roundRunning = 0;
}

}  // namespace
