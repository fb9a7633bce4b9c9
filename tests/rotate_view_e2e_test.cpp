// The round's Rotate view and Putting analyzer as a person uses them, in the
// real program on its test clock: opened from Settings (on the tee, and on
// the green the ninth's drives reach), the preview turned or orbited with
// the dialog's buttons, and closed. The hole's trees and pin keep the size
// of the preview's first render while it turns, and the round's view sizes
// them by its own camera again once the dialog has gone (held, the tee
// markers would shrink to the preview's scale and the far tree drop out).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/e2e_game.h"
#include "tests/support/played_round.h"
#include "tests/support/x_screen.h"

namespace {

struct Region {
  int left, top, right, bottom;
};
// The preview, W / 3 by H / 3 in the middle of the 480 x 330 dialog.
constexpr Region kPreview{267, 200, 533, 400};
// Scenery of the ninth tee's view: the near tee marker on the left and the
// tall tree on the right beyond the water.
constexpr Region kTeeMarker{90, 440, 140, 485};
constexpr Region kTree{758, 188, 792, 228};

int Differing(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, const Region& r) {
  return fmtest::DifferingPixels(a, b, r.left, r.top, r.right, r.bottom);
}

// The focal a "sprite scale:" line names, or -1.
double FocalOf(const std::string& line) {
  double focal = -1.0;
  const size_t at = line.find_last_of(' ');
  if (at == std::string::npos || std::sscanf(line.c_str() + at + 1, "%lf", &focal) != 1) return -1.0;
  return focal;
}

}  // namespace

TEST(RotateViewOnScreen, ThePreviewTurnsWithTheSpriteScaleHeldAndTheRoundsViewIsAsBeforeAfterwards) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  ASSERT_TRUE(game.AwaitState(" swing=1", 20000)) << game.Output();
  game.Advance(800);
  const std::vector<uint16_t> before = game.Frame();
  ASSERT_FALSE(before.empty());
  game.KeepFrame("rotate-before.ppm");
  EXPECT_TRUE(fmtest::TraceLines(game.Output(), "sprite scale:").empty()) << "nothing is held in play";

  fmtest::ClickSettingsRow(game, 6, fmtest::kPracticeSettingsRows);
  ASSERT_TRUE(game.AwaitState("screen=RotateViewDialog", 10000)) << game.State();
  game.Advance(500);
  const std::string kept = game.AwaitTrace("sprite scale: kept", 0, 5000);
  const std::string frozen = game.AwaitTrace("sprite scale: frozen at", 0, 5000);
  ASSERT_FALSE(frozen.empty()) << game.Output();
  // The preview's own focal: its 266 pixels' share of the round's view.
  EXPECT_NEAR(FocalOf(frozen), 2125.0 * 266 / 800, 0.01) << frozen;
  EXPECT_EQ(FocalOf(kept), FocalOf(frozen));
  const std::vector<uint16_t> opened = game.Frame();
  game.KeepFrame("rotate-open.ppm");

  // Three steps to the left: the preview turns, the scale stays held.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(game.Press("button2")) << game.State();
    game.Advance(300);
  }
  const std::vector<uint16_t> turned = game.Frame();
  game.KeepFrame("rotate-turned.ppm");
  EXPECT_GT(Differing(opened, turned, kPreview), 2000) << "the preview turned";
  EXPECT_EQ(fmtest::TraceLines(game.Output(), "sprite scale: frozen").size(), 1u) << game.Output();
  EXPECT_TRUE(fmtest::TraceLines(game.Output(), "sprite scale: released").empty()) << game.Output();

  // To the right: the preview turns back. The turning buttons repeat on
  // every pass of the loop while held, so a click turns by a step or more,
  // as the loop comes round: Reset, not an equal count of clicks, brings the
  // opening heading back. Then OK: the round's view is drawn again at the
  // heading it had, its trees at their own size.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(game.Press("button4")) << game.State();
    game.Advance(300);
  }
  EXPECT_GT(Differing(turned, game.Frame(), kPreview), 2000) << "the preview turned back";
  ASSERT_TRUE(game.Press("button3")) << game.State();
  game.Advance(300);
  EXPECT_LT(Differing(opened, game.Frame(), kPreview), 200) << "the preview is back where it began";
  ASSERT_TRUE(game.Press("button1")) << game.State();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 10000)) << game.State();
  EXPECT_FALSE(game.AwaitTrace("sprite scale: released", 0, 2000).empty()) << game.Output();
  game.Advance(800);
  const std::vector<uint16_t> after = game.Frame();
  game.KeepFrame("rotate-after.ppm");
  for (const Region& r : {kTeeMarker, kTree})
    EXPECT_EQ(Differing(before, after, r), 0) << "scenery at " << r.left << "," << r.top << " as it was";
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// The ninth played by the pointer until the ball rests on the green: the
// analyzer holds its preview's scale while it orbits and moves, and lets go
// when OK ends it.
TEST(RotateViewOnScreen, ThePuttingAnalyzerHoldsItsPreviewsSpriteScaleUntilOk) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  fmtest::PlayedRound round(game);
  constexpr unsigned kGreen = 7, kFringe = 11;
  bool onGreen = false;
  for (int swing = 0; swing < 6 && !onGreen; ++swing) {
    fmtest::AimLine aim;
    ASSERT_TRUE(round.AwaitTurn(&aim)) << game.Output();
    ASSERT_TRUE(round.Swing(aim));
    fmtest::ShotLine shot;
    std::string strokes;
    ASSERT_TRUE(round.AwaitShotAndOk(&shot, &strokes)) << game.Output();
    ASSERT_FALSE(shot.holed) << "holed before a putt";
    onGreen = shot.lie == kGreen || shot.lie == kFringe;
  }
  ASSERT_TRUE(onGreen) << game.Output();
  fmtest::AimLine putt;
  ASSERT_TRUE(round.AwaitTurn(&putt)) << game.Output();
  game.Advance(800);
  EXPECT_TRUE(fmtest::TraceLines(game.Output(), "sprite scale:").empty()) << "nothing is held in play";

  fmtest::ClickSettingsRow(game, 5, fmtest::kPracticeSettingsRows);
  ASSERT_TRUE(game.AwaitState("screen=RotateViewDialog", 10000)) << game.State();
  game.Advance(500);
  const std::string frozen = game.AwaitTrace("sprite scale: frozen at", 0, 5000);
  ASSERT_FALSE(frozen.empty()) << game.Output();
  EXPECT_NEAR(FocalOf(frozen), 2125.0 * 266 / 800, 0.01) << frozen;
  const std::vector<uint16_t> opened = game.Frame();
  game.KeepFrame("analyzer-open.ppm");

  // Orbit left twice, one step forward: the preview moves, the scale stays.
  for (const char* button : {"button1", "button1", "button3"}) {
    ASSERT_TRUE(game.Press(button)) << game.State();
    game.Advance(300);
  }
  game.KeepFrame("analyzer-orbited.ppm");
  EXPECT_GT(Differing(opened, game.Frame(), kPreview), 2000) << "the preview orbited";
  EXPECT_EQ(fmtest::TraceLines(game.Output(), "sprite scale: frozen").size(), 1u) << game.Output();
  EXPECT_TRUE(fmtest::TraceLines(game.Output(), "sprite scale: released").empty()) << game.Output();

  ASSERT_TRUE(game.Press("button0")) << game.State();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 10000)) << game.State();
  EXPECT_FALSE(game.AwaitTrace("sprite scale: released", 0, 2000).empty()) << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}
