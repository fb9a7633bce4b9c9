// The shot as the views show it, in the real program on its test clock: a
// seven iron off the tee with the Tower Cam following it. The golfer swings
// in the camera's window, the club takes a divot at the ball in the main
// view, and the main view's golfer stands whole at the tee through it all.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "tests/support/e2e_game.h"
#include "tests/support/x_screen.h"

namespace {

using fmtest::kFrameW;

struct Region {
  int left, top, right, bottom;
};
constexpr Region kShotWindow{562, 20, 782, 185};
constexpr Region kGolferAtTee{280, 320, 420, 510};
constexpr Region kAroundTheBall{200, 300, 600, 560};

std::tuple<int, int, int> Rgb(uint16_t p) { return {(p >> 11) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31}; }

template <class Test>
int Count(const std::vector<uint16_t>& s, const Region& r, Test test) {
  int n = 0;
  for (int y = r.top; !s.empty() && y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += test(s[size_t(y) * kFrameW + x]) ? 1 : 0;
  return n;
}

// The builder's golfer: his shirt's three blues, his trousers' three greys
// and his skin, as the figure's frames hold them.
bool FigureColour(uint16_t p) {
  static const std::set<std::tuple<int, int, int>> kFigure = {
      {41, 97, 164}, {32, 72, 123}, {49, 121, 197}, {49, 48, 57}, {57, 60, 74}, {32, 36, 49}, {197, 153, 123}};
  return kFigure.count(Rgb(p)) != 0;
}
// Anything but the tee's and the fairway's grass.
bool NotGrass(uint16_t p) {
  const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
  return !(g > 2 * r && g > 2 * b);
}
// The turf a divot throws: a dark earth brown that no grass, sky or figure
// of the tee has.
bool Turf(uint16_t p) {
  const auto [r, g, b] = Rgb(p);
  return r > g + 25 && g > b + 20 && r < 150 && g < 100;
}

TEST(ShotOnScreen, ASevenIronOffTheTeeTakesADivotWhileTheTowerCamShowsTheGolferSwinging) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  ASSERT_TRUE(game.AwaitState(" swing=1", 20000)) << game.Output();
  game.Advance(500);
  const int standing = Count(game.Frame(), kGolferAtTee, NotGrass);
  ASSERT_GE(standing, 300) << "the golfer at address";

  // Settings, Display: "PIP 1:" from Random to Tower Cam, then OK.
  fmtest::ClickSettingsRow(game, 4, fmtest::kPracticeSettingsRows);
  game.Advance(800);
  ASSERT_TRUE(game.Click(540, 252));
  game.Advance(300);
  ASSERT_TRUE(game.Click(466, 425));
  game.Advance(800);
  ASSERT_TRUE(game.AwaitState(" swing=1", 20000)) << game.Output();
  // The Clubs list on the toolbar, its "7i" row.
  ASSERT_TRUE(game.Click(750, 580));
  game.Advance(800);
  ASSERT_TRUE(game.Click(725, 453));
  game.Advance(800);

  // A clean swing: the third click on the dial's line, so the ball is
  // struck neither thin nor fat.
  ASSERT_TRUE(fmtest::SwingOnTheDial(game, 900, 738));
  ASSERT_TRUE(game.AwaitState("screen=none", 20000)) << game.Output();
  ASSERT_EQ(fmtest::TraceLines(game.Output(), "shot: hole 9 club 10 ").size(), 1u) << game.Output();

  int figureInWindow = 0, turf = 0, leastStanding = standing;
  for (int i = 0; i < 30; ++i) {
    const std::vector<uint16_t> s = game.Frame();
    ASSERT_FALSE(s.empty());
    figureInWindow = std::max(figureInWindow, Count(s, kShotWindow, FigureColour));
    turf = std::max(turf, Count(s, kAroundTheBall, Turf));
    leastStanding = std::min(leastStanding, Count(s, kGolferAtTee, NotGrass));
    game.Advance(100);
  }
  EXPECT_GE(figureInWindow, 300) << "the golfer swings in the Tower Cam's window";
  EXPECT_GE(turf, 30) << "the divot's turf at the ball";
  EXPECT_GE(leastStanding, standing * 3 / 5) << "the main view's golfer stands whole through the shot";
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

}  // namespace
