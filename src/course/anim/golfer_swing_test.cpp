// The golfer's swing around its impact: the club's sound, the reaction that
// waits for the ball's outcome, and the switch of the main view.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/audio/sound_effects.h"
#include "app/util/app_globals.h"
#include "app/util/memory.h"
#include "course/anim/anim_list.h"
#include "course/anim/ball_animation.h"
#include "course/anim/golfer_animation.h"
#include "course/load/scorecard_testing.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "os/msgbox.h"
#include "os/time.h"
#include "round/game/game.h"
#include "round/physics/ball_state.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "roundui/replay.h"

namespace {

TEST(ClubSound, ThePutterOnAnyLieTheSandWedgeFromSandThenTheWoodsAndIronsByLie) {
  struct Case {
    int club;
    uint8_t lie;
    float scale;
    SoundObject** sound;
  } cases[] = {
      {16, LIE_SAND, 300.0f, &gSfxPutter},      {16, LIE_GREEN, 5.0f, &gSfxPutter},
      {16, LIE_ROUGH, 300.0f, &gSfxPutter},     {0, LIE_SAND, 300.0f, &gSfxSandwedg},
      {12, LIE_SAND, 50.0f, &gSfxSandwedg},     {9, LIE_FAIRWAY, 99.9f, &gSfxFullwedg},
      {0, LIE_TEE, 99.0f, &gSfxFullwedg},       {0, LIE_FAIRWAY, 100.0f, &gSfxWoodfway},
      {3, LIE_ROUGH, 200.0f, &gSfxWoodruff},    {6, LIE_HEAVY_ROUGH, 200.0f, &gSfxWoodruff},
      {0, LIE_TEE, 250.0f, &gSfxMtldrvr},       {2, LIE_GREEN, 250.0f, &gSfxMtldrvr},
      {7, LIE_FAIRWAY, 150.0f, &gSfxIronfway},  {10, LIE_TEE, 150.0f, &gSfxIronfway},
      {7, LIE_ROUGH, 150.0f, &gSfxIronruff},    {15, LIE_HEAVY_ROUGH, 120.0f, &gSfxIronruff},
      {8, LIE_CARTPATH, 120.0f, &gSfxIronruff},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClubSound(c.club, c.lie, c.scale), c.sound) << "club " << c.club << " lie " << int(c.lie);
}

class PlayoffGame : public Game {
 public:
  int IsShootoutPlayoff() override { return 1; }
};

class Swing : public ::testing::Test {
 protected:
  void SetUp() override {
    os::setmessageboxcapture([](const char* text, const char*, unsigned) {
      // No disc is to be had: its prompt is cancelled.
      boxes_.push_back(text);
      return os::IDCANCEL;
    });
    boxes_.clear();
    gGame = &game_;
    gCurPlayer = &player_;
    player_.ballLiePoint = Vec3{0.0f, 40.0f, 0.0f};
    player_.ball.position = player_.ballLiePoint;
    ClearAnimations();
    saved_ = gViewCamera;
    wasActive_ = IsAppActive();
  }
  void TearDown() override {
    ClearAnimations();
    gViewCamera = saved_;
    gGame = nullptr;
    gCurPlayer = nullptr;
    gPip2On = 0;
    ReplayFreeBuffer();
    gReplayPlaying = 0;
    gLandingPoint = Vec3{};
    os::setmessageboxcapture(nullptr);
    // The disc prompt's error box takes the program out of the foreground.
    SetAppActive(wasActive_);
  }
  // A swing of 20 frames meeting the ball at 8, playing one frame a pass,
  // with a long-shot reaction of 30 yards.
  void Ready(GolferAnimation* f) {
    f->frameCount = 20;
    f->impactFrame = 8;
    f->frame = 7;
    f->playing = 1;
    f->hold = 0;
    f->reactionRadius = 30.0f;
    f->reactionMode = 1;
    f->reactionNearDistance = 2.0f;
    f->ball = &ball_;
  }
  static std::vector<std::string> boxes_;
  scorecardtest::ParFourCard card_;
  Game game_;
  Player player_;
  BallAnimation ball_{&player_.ball};
  Camera* saved_ = nullptr;
  bool wasActive_ = true;
};
std::vector<std::string> Swing::boxes_;

TEST_F(Swing, AQualifyingShotArmsTheReactionAtImpactExceptInAShootoutPlayoff) {
  gLandingPoint = Vec3{0.0f, -60.0f, 0.0f};  // 100 yards: at least the radius
  GolferAnimation f;
  Ready(&f);
  int done = 0;
  f.Update(&done, 0);
  EXPECT_EQ(f.ballLaunched, 1);
  EXPECT_EQ(f.reactionPauseFrame, 20) << "held at the end of the swing";

  PlayoffGame playoff;
  gGame = &playoff;
  GolferAnimation g;
  Ready(&g);
  g.Update(&done, 0);
  EXPECT_EQ(g.ballLaunched, 1);
  EXPECT_EQ(g.reactionPauseFrame, 0);

  // Too short for a long-shot reaction.
  gGame = &game_;
  gLandingPoint = Vec3{0.0f, 20.0f, 0.0f};
  GolferAnimation h;
  Ready(&h);
  h.Update(&done, 0);
  EXPECT_EQ(h.reactionPauseFrame, 0);
}

// Near the pin (at the origin with no hole): a shot from within the radius
// that stops by the pin for par, not one that stops a yard away.
TEST_F(Swing, ANearPinReactionNeedsTheBallWithinAboutAYardOfThePin) {
  struct Case {
    Vec3 landing;
    int armed;
  } cases[] = {{{0.0f, 0.5f, 0.0f}, 1}, {{0.0f, 1.0f, 0.0f}, 0}, {{0.3f, -0.7f, 0.0f}, 1}};
  for (const Case& c : cases) {
    player_.ballLiePoint = Vec3{0.0f, 10.0f, 0.0f};
    gLandingPoint = c.landing;
    GolferAnimation f;
    Ready(&f);
    f.reactionMode = 0;
    f.reactionRadius = 12.0f;
    int done = 0;
    f.Update(&done, 0);
    EXPECT_EQ(f.reactionPauseFrame != 0, c.armed != 0) << c.landing.y;
  }
}

TEST_F(Swing, TheReactionHoldReleasesWhenHoledWhenTheBallStopsAndWhenItMovesAway) {
  struct Step {
    float y;       // the ball along the y axis, the pin at the origin
    bool moving;   // its bit 6
    bool holed;
    bool held;     // after the check
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"rolling in and dropping", {{8, true, false, true}, {5, true, false, true}, {0, true, true, false}}},
      {"coming to rest short", {{8, true, false, true}, {6, true, false, true}, {6, false, false, false}}},
      {"rolling past and away", {{8, true, false, true}, {3, true, false, true}, {-3.5f, true, false, false}}},
      {"inside the near distance", {{8, true, false, true}, {1.5f, true, false, false}}},
      {"near on the first look, which has nothing to compare", {{1.0f, true, false, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GolferAnimation f;
    Ready(&f);
    f.frame = 20;
    f.reactionPauseFrame = 20;
    f.frameCount = 30;
    for (const Step& s : c.steps) {
      player_.ball.position = Vec3{0.0f, s.y, 0.0f};
      player_.ball.motion = s.moving ? MOTION_MOVING : 0;
      player_.ball.flags = s.holed ? BALL_HOLED : 0;
      f.IsDue(0);
      EXPECT_EQ(f.hold, s.held ? 1 : 0) << s.y;
      EXPECT_EQ(f.reactionReleased, s.held ? 0 : 1) << s.y;
      if (!s.held) {
        EXPECT_EQ(f.reactionPauseFrame, 0);
      }
    }
  }
}

TEST_F(Swing, HeldAtTheEndOfTheSwingTheFramesWaitAndThenPlayTheReaction) {
  gLandingPoint = Vec3{0.0f, -60.0f, 0.0f};
  GolferAnimation f;
  Ready(&f);
  int done = 0;
  f.Update(&done, 0);  // impact: armed
  ASSERT_EQ(f.reactionPauseFrame, 20);
  f.frameCount = 30;  // the reaction frames of a bank that has them
  player_.ball.position = Vec3{0.0f, 10.0f, 0.0f};
  player_.ball.motion = MOTION_MOVING;
  for (int pass = 0; pass < 40; ++pass) {
    f.IsDue(0);
    f.Update(&done, 0);
    player_.ball.position.y -= 0.1f;  // still on its way to the pin
  }
  EXPECT_EQ(f.frame, 20);
  EXPECT_EQ(f.hold, 1);
  EXPECT_FALSE(f.IsFinished());
  player_.ball.motion = 0;  // stopped
  for (int pass = 0; pass < 40; ++pass) {
    f.IsDue(0);
    f.Update(&done, 0);
  }
  EXPECT_EQ(f.frame, 30);
  EXPECT_TRUE(f.IsFinished());
}

// Plays a recorded flight that climbs to 5 yards and comes down to 3,
// stopped before or after the frame that is lower than the one before it.
void PlayFlight(bool pastTheTop) {
  ASSERT_EQ(ReplayStartRecording(0), ERR_NONE);
  for (const auto& [t, z] : {std::pair<uint32_t, float>{0, 0.0f}, {100, 5.0f}, {200, 3.0f}}) {
    const Vec3 at{0.0f, 40.0f, z};
    ReplayAddFrame(t, &at, nullptr, nullptr);
  }
  ReplayStopRecording(200);
  ReplayStartPlayback();
  ReplayAdvance(os::ticks() + (pastTheTop ? 1000 : 150));
  ASSERT_EQ(ReplayGetPlaybackStatus(), pastTheTop ? 1 : 0);
}

TEST_F(Swing, TheMainViewSwitchesOnlyWithItsOptionOnceThePlayedBallIsPastTheTop) {
  gViewCamera = &gMainCamera;
  PlayFlight(true);
  LoadDefaultGolferProfiles();
  ASSERT_NE(player_.animations[0], nullptr);
  GolferAnimation& f = *player_.animations[0];
  Ready(&f);
  f.reactionRadius = 0.0f;
  int done = 0;
  gPip2On = 0;
  for (int pass = 0; pass < 20; ++pass) f.Update(&done, 0);
  EXPECT_EQ(f.viewSwitched, 0);
  EXPECT_EQ(gViewCamera, &gMainCamera);
  EXPECT_EQ(f.frame, 20) << "plays to its end";

  // With the option on, the figure of the second slot is not the one that
  // switches.
  GolferAnimation other;
  Ready(&other);
  gPip2On = 1;
  other.Update(&done, 0);
  EXPECT_EQ(other.viewSwitched, 0);
  // Before the top of the flight it waits; past it, it switches.
  f.Rewind();
  f.frame = 7;
  PlayFlight(false);
  f.Update(&done, 0);
  EXPECT_EQ(f.viewSwitched, 0);
  PlayFlight(true);
  f.Update(&done, 0);
  EXPECT_EQ(f.viewSwitched, 1);
  EXPECT_EQ(gViewCamera, &gThirdCamera);
}

}  // namespace
