// The shot as the views show it, in the real program on its test clock: a
// seven iron off the tee with the Tower Cam following it. The golfer swings
// in the camera's window, the club takes a divot at the ball in the main
// view, and the main view's golfer stands whole at the tee through it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "tests/support/e2e_game.h"
#include "tests/support/x_screen.h"

namespace {

using fmtest::kFrameW;

// The default round on its first tee, with Settings, Display: "PIP 1:" from
// Random round to Off, so that no shot camera's window comes up, one more
// choice clicked at (x, y), then OK; the swing is ready again.
::testing::AssertionResult TeeWithADisplayChoice(fmtest::E2eGame& game, int x, int y) {
  if (!game.Start()) return ::testing::AssertionFailure() << game.Why();
  if (!game.AwaitState("screen=InRoundScreen credits=0 loop=1") || !game.AwaitState(" swing=1", 20000))
    return ::testing::AssertionFailure() << game.Output();
  game.Advance(500);
  fmtest::ClickSettingsRow(game, 4, fmtest::kPracticeSettingsRows);
  game.Advance(800);
  for (int i = 0; i < 5; ++i) {
    if (!game.Click(540, 252)) return ::testing::AssertionFailure() << "PIP 1's choice";
    game.Advance(300);
  }
  if (!game.Click(x, y)) return ::testing::AssertionFailure() << "the choice at " << x << ", " << y;
  game.Advance(300);
  if (!game.Click(466, 425)) return ::testing::AssertionFailure() << "OK";
  game.Advance(800);
  if (!game.AwaitState(" swing=1", 20000)) return ::testing::AssertionFailure() << game.Output();
  return ::testing::AssertionSuccess();
}

struct Region {
  int left, top, right, bottom;
};
constexpr Region kShotWindow{562, 20, 782, 185};
constexpr Region kGolferAtTee{280, 320, 420, 510};
constexpr Region kAroundTheBall{200, 300, 600, 560};
// The landing spot's window.
constexpr Region kInsetWindowRect{562, 205, 782, 370};
// The sky of a view from the fairway, left of the windows.
constexpr Region kSky{0, 70, 550, 160};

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

// On the tee: "PIP 1:" set from Random to Tower Cam (Settings, Display,
// then OK), the seven iron taken from the toolbar's Clubs list and a clean
// swing (the third click on the dial's line, so the ball is struck neither
// thin nor fat); true once the shot has the screen.
bool SwingASevenIronWithTheTowerCam(fmtest::E2eGame& game) {
  fmtest::ClickSettingsRow(game, 4, fmtest::kPracticeSettingsRows);
  game.Advance(800);
  if (!game.Click(540, 252)) return false;
  game.Advance(300);
  if (!game.Click(466, 425)) return false;
  game.Advance(800);
  if (!game.AwaitState(" swing=1", 20000)) return false;
  // The Clubs list, its "7i" row.
  if (!game.Click(750, 580)) return false;
  game.Advance(800);
  if (!game.Click(725, 453)) return false;
  game.Advance(800);
  return fmtest::SwingOnTheDial(game, 900, 738) && game.AwaitState("screen=none", 20000);
}

TEST(ShotOnScreen, ASevenIronOffTheTeeTakesADivotWhileTheTowerCamShowsTheGolferSwinging) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  ASSERT_TRUE(game.AwaitState(" swing=1", 20000)) << game.Output();
  game.Advance(500);
  const int standing = Count(game.Frame(), kGolferAtTee, NotGrass);
  ASSERT_GE(standing, 300) << "the golfer at address";

  ASSERT_TRUE(SwingASevenIronWithTheTowerCam(game)) << game.Output();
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

// The shot camera's window is drawn again at the flight's frame interval
// (100 ms or more), not at every pass of the animations, which the golfer's
// frames and the water make far more often: looked at every 10 ms of game
// time, its pixels change no sooner than 90 ms after they last did, and
// still change through the swing and the flight.
TEST(ShotOnScreen, TheShotCamerasWindowIsRedrawnNoFasterThanTheFlightsFrames) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  ASSERT_TRUE(game.AwaitState(" swing=1", 20000)) << game.Output();
  game.Advance(500);
  ASSERT_TRUE(SwingASevenIronWithTheTowerCam(game)) << game.Output();

  auto window = [](const std::vector<uint16_t>& s) {
    std::vector<uint16_t> w;
    for (int y = kShotWindow.top; !s.empty() && y < kShotWindow.bottom; ++y)
      w.insert(w.end(), s.begin() + y * kFrameW + kShotWindow.left, s.begin() + y * kFrameW + kShotWindow.right);
    return w;
  };
  std::vector<uint16_t> last = window(game.Frame());
  std::vector<uint32_t> changes;
  for (int i = 0; i < 400; ++i) {
    const uint32_t now = game.Advance(10);
    const std::vector<uint16_t> w = window(game.Frame());
    ASSERT_FALSE(w.empty());
    if (w != last) changes.push_back(now);
    last = w;
  }
  ASSERT_GE(changes.size(), 12u) << "the window follows the swing and the flight";
  // The first change may be the window's own appearance.
  for (size_t k = 2; k < changes.size(); ++k)
    EXPECT_GE(changes[k] - changes[k - 1], 90u) << "redrawn at " << changes[k - 1] << " and " << changes[k];
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

// How far two views' pictures are apart: the mean colours of a grid of
// blocks over a part of the full view against those of the same part of the
// inset's window scaled up (it shows a camera at the full view's field of
// view, 220 x 165 for 800 x 600), as the mean distance of their colours.
// The full view's part is taken at the best of a range of heights, as a
// camera moved from the window to the full view keeps where it stands and
// looks but not the height of its horizon. The golfer's columns are left
// out: the window draws him at twice the size.
double ViewDistance(const std::vector<uint16_t>& full, const std::vector<uint16_t>& inset) {
  constexpr Region kPart{96, 180, 552, 420}, kGolfer{216, 0, 480, 0};
  constexpr int kBlock = 24, kMaxShift = 150, kShiftStep = 6;
  const double kToInset = double(kInsetWindowRect.right - kInsetWindowRect.left) / kFrameW;
  const auto mean = [](const std::vector<uint16_t>& s, int l, int t, int r, int b) {
    double sum[3] = {};
    int n = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x, ++n) {
        const auto [cr, cg, cb] = Rgb(s[size_t(y) * kFrameW + x]);
        sum[0] += cr, sum[1] += cg, sum[2] += cb;
      }
    return std::tuple<double, double, double>{sum[0] / n, sum[1] / n, sum[2] / n};
  };
  const auto inInset = [&](int v, int origin) { return origin + int(v * kToInset); };
  double best = 1e9;
  for (int shift = -kMaxShift; shift <= kMaxShift; shift += kShiftStep) {
    double total = 0;
    int blocks = 0;
    for (int y = kPart.top; y + kBlock <= kPart.bottom; y += kBlock)
      for (int x = kPart.left; x + kBlock <= kPart.right; x += kBlock) {
        if (x + kBlock > kGolfer.left && x < kGolfer.right) continue;
        ++blocks;
        const auto [ar, ag, ab] = mean(full, x, y + shift, x + kBlock, y + shift + kBlock);
        const auto [br, bg, bb] =
            mean(inset, inInset(x, kInsetWindowRect.left), inInset(y, kInsetWindowRect.top),
                 inInset(x + kBlock, kInsetWindowRect.left), inInset(y + kBlock, kInsetWindowRect.top));
        total += std::abs(ar - br) + std::abs(ag - bg) + std::abs(ab - bb);
      }
    best = std::min(best, total / blocks);
  }
  return best;
}

// The window's frame: its dark line just above the window.
int FrameLine(const std::vector<uint16_t>& s) {
  int n = 0;
  for (int x = kInsetWindowRect.left + 8; x < kInsetWindowRect.right - 8; ++x) {
    const auto [r, g, b] = Rgb(s[size_t(kInsetWindowRect.top - 1) * kFrameW + x]);
    n += r + g + b < 60 ? 1 : 0;
  }
  return n;
}

// The reverse replay of a shot with the landing spot's window: the full
// view then shows the camera that window showed, and the window shows the
// tee from behind the golfer that the full view showed.
TEST(ShotOnScreen, TheReverseReplayExchangesTheFullViewAndTheLandingSpotsWindow) {
  fmtest::E2eGame game;
  // "PIP 2:" from Off to To lie.
  ASSERT_TRUE(TeeWithADisplayChoice(game, 558, 277));
  const std::vector<uint16_t> tee = game.Frame();
  ASSERT_FALSE(tee.empty());
  game.KeepFrame("reverse-tee.ppm");

  ASSERT_TRUE(fmtest::SwingOnTheDial(game, 900, 738));
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 60000)) << game.Output();
  game.Advance(500);
  const std::vector<uint16_t> after = game.Frame();
  game.KeepFrame("reverse-after.ppm");
  const double apart = ViewDistance(tee, after);

  // Replay, then its "Reverse" row; afterwards "Forward".
  ASSERT_TRUE(fmtest::PickReplayRow(game, 1));
  ASSERT_TRUE(game.AwaitState("screen=none", 10000)) << "the replay runs\n" << game.Output();
  game.Advance(300);
  const std::vector<uint16_t> reverse = game.Frame();
  ASSERT_FALSE(reverse.empty());
  game.KeepFrame("reverse-replay.ppm");
  const double landingInFull = ViewDistance(reverse, after), teeInInset = ViewDistance(tee, reverse);
  EXPECT_LT(landingInFull, apart * 2 / 3) << "the full view shows the landing spot's camera";
  EXPECT_LT(teeInInset, apart / 2) << "the window shows the tee from behind the golfer";
  // The golfer swings in the window, drawn at the window's place and in its
  // depth, and nowhere over the full view's sky.
  int inWindow = 0, overSky = 0;
  for (int i = 0; i < 12; ++i) {
    const std::vector<uint16_t> s = game.Frame();
    ASSERT_FALSE(s.empty());
    inWindow = std::max(inWindow, Count(s, kInsetWindowRect, FigureColour));
    overSky = std::max(overSky, Count(s, kSky, FigureColour));
    game.Advance(150);
  }
  EXPECT_GE(inWindow, 300) << "the golfer in the window";
  EXPECT_LT(overSky, 20) << "no figure over the sky";
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 60000)) << game.Output();
  game.Advance(500);
  ASSERT_TRUE(fmtest::PickReplayRow(game, 0));
  ASSERT_TRUE(game.AwaitState("screen=none", 10000)) << "the replay runs\n" << game.Output();
  game.Advance(300);
  const std::vector<uint16_t> forward = game.Frame();
  ASSERT_FALSE(forward.empty());
  game.KeepFrame("forward-replay.ppm");
  EXPECT_LT(FrameLine(tee), 20) << "no window over the tee";
  EXPECT_GE(FrameLine(forward), 150) << "the forward replay frames the landing spot's window again";
  EXPECT_GT(ViewDistance(tee, forward), apart / 2) << "the window shows the landing spot, not the tee";
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 60000)) << game.Output();
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

}  // namespace

namespace {

// How far two pictures are apart over a part of the screen: the mean
// colours of a grid of blocks, as the mean distance of their colours.
double PartDistance(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, const Region& part, int block) {
  const auto mean = [block](const std::vector<uint16_t>& s, int l, int t) {
    double sum[3] = {};
    for (int y = t; y < t + block; ++y)
      for (int x = l; x < l + block; ++x) {
        const auto [cr, cg, cb] = Rgb(s[size_t(y) * kFrameW + x]);
        sum[0] += cr, sum[1] += cg, sum[2] += cb;
      }
    return std::tuple<double, double, double>{sum[0], sum[1], sum[2]};
  };
  double total = 0;
  int blocks = 0;
  for (int y = part.top; y + block <= part.bottom; y += block)
    for (int x = part.left; x + block <= part.right; x += block, ++blocks) {
      const auto [ar, ag, ab] = mean(a, x, y);
      const auto [br, bg, bb] = mean(b, x, y);
      total += (std::abs(ar - br) + std::abs(ag - bg) + std::abs(ab - bb)) / (block * block);
    }
  return total / blocks;
}
// The full view between the overhead map and the windows, above the bar.
double FullViewDistance(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
  return PartDistance(a, b, Region{120, 100, 552, 520}, 24);
}
// The overhead map's picture, inside its frame.
constexpr Region kMapPicture{12, 76, 92, 336};

// With "Main view:" on "Snap to lie" the full view goes over to the camera
// at the ball's rest as the shot flies. The forward replay shows the swing
// from behind the ball again and then goes over to that same camera, so
// that afterwards the screen is the one the shot left: not the view from
// the tee with the golfer and the ball drawn over it from the other camera.
// The reverse replay shows the swing from that camera at the rest and stays
// with it to the end, not going over to a stale view of the tee halfway.
// The overhead map stays over the view the shot goes over to.
TEST(ShotOnScreen, TheForwardAndTheReverseReplayEndAtTheRestAsTheShotDid) {
  fmtest::E2eGame game;
  // "Main view:" from Fixed to Snap to lie.
  ASSERT_TRUE(TeeWithADisplayChoice(game, 550, 227));
  const std::vector<uint16_t> tee = game.Frame();
  ASSERT_FALSE(tee.empty());

  ASSERT_TRUE(fmtest::SwingOnTheDial(game, 900, 738));
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 60000)) << game.Output();
  game.Advance(500);
  const std::vector<uint16_t> after = game.Frame();
  ASSERT_FALSE(after.empty());
  game.KeepFrame("snap-after.ppm");
  const double apart = FullViewDistance(tee, after);
  ASSERT_GT(apart, 10.0) << "the shot snapped the full view to the rest";
  // The map stands over the new view as over the old, whole: no strip of
  // it where the ball's mark went.
  EXPECT_LT(PartDistance(tee, after, kMapPicture, 8), 6.0) << "the overhead map over the view at the rest";

  ASSERT_TRUE(fmtest::PickReplayRow(game, 0));
  ASSERT_TRUE(game.AwaitState("screen=none", 10000)) << "the replay runs\n" << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 60000)) << game.Output();
  game.Advance(500);
  const std::vector<uint16_t> again = game.Frame();
  ASSERT_FALSE(again.empty());
  game.KeepFrame("snap-forward-replay.ppm");
  EXPECT_LT(FullViewDistance(after, again), apart / 4) << "the view at the rest, as after the shot";
  EXPECT_GT(FullViewDistance(tee, again), apart / 2) << "not the view from the tee";

  ASSERT_TRUE(fmtest::PickReplayRow(game, 1));
  ASSERT_TRUE(game.AwaitState("screen=none", 10000)) << "the reverse replay runs\n" << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 60000)) << game.Output();
  game.Advance(500);
  const std::vector<uint16_t> reversed = game.Frame();
  ASSERT_FALSE(reversed.empty());
  game.KeepFrame("snap-reverse-replay.ppm");
  EXPECT_LT(FullViewDistance(after, reversed), apart / 4) << "the view at the rest, as after the shot";
  EXPECT_GT(FullViewDistance(tee, reversed), apart / 2) << "not the view from the tee";
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}

}  // namespace
