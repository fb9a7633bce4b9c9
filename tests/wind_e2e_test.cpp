// The round's wind in the running program: a perfect drive from the tee of
// the default round after the golfer's "Wind:" row of the Setup dialog is
// set to Calm, and the same after it is set to Strong, followed through the
// round's trace on the test clock.
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/e2e_game.h"
#include "tests/support/played_round.h"
#include "tests/support/x_screen.h"

namespace {

// The Setup dialog's panel and the choice of its "Wind:" row (a click steps
// it on), in the game's pixels.
constexpr int kSetupLeft = 150, kSetupTop = 100;
constexpr int kWindChoiceX = kSetupLeft + 280 + 135, kWindChoiceY = kSetupTop + 300 + 8;
// The default golfer's wind is Breezy: one step gives Strong, two Calm.
constexpr int kStepsToStrong = 1, kStepsToCalm = 2;

struct Drive {
  fmtest::AimLine aim;
  fmtest::ShotLine shot;
  std::string line;
  float windX = 0.0f, windY = 0.0f;
  bool windy = false;
};

void PlayDrive(int windSteps, Drive* out) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  fmtest::AwaitButton(game, 0, 568, 400, 592, 3000, 40);
  game.Advance(800);
  {
    fmtest::ClickSettingsRow(game, 8, fmtest::kPracticeSettingsRows);  // Setup
    ASSERT_TRUE(game.AwaitState("screen=SetupDialog", 10000)) << game.Output();
    game.Advance(500);
    for (int k = 0; k < windSteps; ++k) {
      ASSERT_TRUE(game.Click(kWindChoiceX, kWindChoiceY));
      game.Advance(300);
    }
    game.KeepFrame(windSteps == kStepsToStrong ? "wind-setup-strong.ppm" : "wind-setup-calm.ppm");
    ASSERT_TRUE(game.Letter('o'));
    ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 10000)) << game.Output();
    game.Advance(800);
  }
  fmtest::PlayedRound round(game);
  ASSERT_TRUE(round.AwaitTurn(&out->aim)) << game.Output();
  ASSERT_EQ(out->aim.club, 0u) << "the driver from the tee";
  ASSERT_TRUE(round.Swing(out->aim));
  out->line = game.AwaitTrace("shot:", 0, 60000);
  ASSERT_TRUE(fmtest::ParseShot(out->line, &out->shot)) << game.Output();
  const size_t at = out->line.find(" wind (");
  out->windy = at != std::string::npos &&
               std::sscanf(out->line.c_str() + at, " wind (%f, %f)", &out->windX, &out->windY) == 2;
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// The signed distance of p from the line through a and b, on the ground.
float OffLine(const fmtest::Point3& a, const fmtest::Point3& b, const fmtest::Point3& p) {
  const float dx = b.x - a.x, dy = b.y - a.y, n = std::hypot(dx, dy);
  return n > 0.0f ? ((p.x - a.x) * dy - (p.y - a.y) * dx) / n : 0.0f;
}

}  // namespace

TEST(WindInPlay, AStrongWindSetForTheGolferCarriesTheDriveDownwindAndCalmLeavesItOnItsLine) {
  Drive calm, windy;
  PlayDrive(kStepsToCalm, &calm);
  if (HasFatalFailure()) return;
  PlayDrive(kStepsToStrong, &windy);
  if (HasFatalFailure()) return;

  EXPECT_FALSE(calm.windy) << calm.line;
  EXPECT_LT(std::fabs(OffLine(calm.shot.from, calm.aim.aim, calm.shot.rest)), 2.0f)
      << "calm rests on the line to the aim: " << calm.line;

  ASSERT_TRUE(windy.windy) << "the shot flew in the wind: " << windy.line;
  const float speed = std::hypot(windy.windX, windy.windY);
  EXPECT_NEAR(speed, 9.7778f, 0.01f) << "20 mph";
  // The same swing from the same tee: moved downwind, whichever way the
  // hole's wind blew across or along the shot.
  const float ux = windy.windX / speed, uy = windy.windY / speed;
  const float dx = windy.shot.rest.x - calm.shot.rest.x, dy = windy.shot.rest.y - calm.shot.rest.y;
  const float downwind = dx * ux + dy * uy;
  EXPECT_GE(downwind, 8.0f) << windy.line << " vs " << calm.line;
  EXPECT_LE(downwind, 26.0f) << windy.line << " vs " << calm.line;
  EXPECT_EQ(windy.shot.from.x, calm.shot.from.x);
  EXPECT_EQ(windy.shot.from.y, calm.shot.from.y);
}
