// The window on X screens of other depths than 24 bits: what the screen
// shows is the picture the program presented, each colour as near as the
// screen's levels allow, and the bars beside it black.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/e2e_game.h"
#include "tests/support/game_process.h"
#include "tests/support/x_screen.h"

namespace {

using fmtest::kFrameH;
using fmtest::kFrameW;

// A screen as wide as the picture scaled to its height and 160 pixels more:
// the picture is shown at its own size, 80 pixels from the left.
constexpr int kScreenW = kFrameW + 160, kScreenH = kFrameH, kLeft = 80;

struct DepthCase {
  const char* name;
  int depth;
  int bits[3];  // of red, green and blue on the screen
  const char* way;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

// A channel of 8 bits shown at the level of a channel of bits, as 8 bits.
int Shown(int v, int bits) {
  const int top = (1 << bits) - 1;
  return (v * top + 127) / 255 * 255 / top;
}
int Eight(int v, int bits) { return bits == 5 ? (v << 3 | v >> 2) : (v << 2 | v >> 4); }

// The frame's pixels that the screen does not show as the screen's levels
// allow (within one step of the screenshot's 5-6-5); the count of all
// pixels when either is missing.
int Unlike(const std::vector<uint16_t>& screen, const std::vector<uint16_t>& frame, const DepthCase& c) {
  if (screen.size() != size_t(kScreenW) * kScreenH || frame.size() != size_t(kFrameW) * kFrameH)
    return kFrameW * kFrameH;
  int unlike = 0;
  for (int y = 0; y < kFrameH; ++y)
    for (int x = 0; x < kFrameW; ++x) {
      const uint16_t f = frame[size_t(y) * kFrameW + x], s = screen[size_t(y) * kScreenW + kLeft + x];
      const int fc[3] = {Eight(f >> 11, 5), Eight(f >> 5 & 63, 6), Eight(f & 31, 5)};
      const int sc[3] = {Eight(s >> 11, 5), Eight(s >> 5 & 63, 6), Eight(s & 31, 5)};
      bool same = true;
      for (int k = 0; k < 3; ++k) same = same && std::abs(Shown(fc[k], c.bits[k]) - sc[k]) <= 8;
      unlike += !same;
    }
  return unlike;
}

int LitBars(const std::vector<uint16_t>& screen) {
  if (screen.empty()) return -1;
  int lit = 0;
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x)
      if (x < kLeft || x >= kLeft + kFrameW) lit += screen[size_t(y) * kScreenW + x] != 0;
  return lit;
}

class ScreenDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(ScreenDepth, TheScreenShowsThePictureInItsOwnColours) {
  const DepthCase& c = GetParam();
  fmtest::E2eOptions options;
  options.screen = std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x" + std::to_string(c.depth);
  fmtest::E2eGame game(options);
  ASSERT_TRUE(game.Start()) << game.Why() << "\n" << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  ASSERT_FALSE(game.AwaitTrace("aim (turn)", 0).empty()) << game.Output();

  int unlike = -1, lit = -1;
  // The screen is the picture, in the screen's levels, with black beside it.
  const auto showsThePicture = [&] {
    const std::vector<uint16_t> screen = fmtest::Screenshot(game.Display(), kScreenW, kScreenH);
    unlike = Unlike(screen, game.Frame(), c);
    lit = LitBars(screen);
    return unlike == 0 && lit == 0;
  };
  const bool shown = game.Until(showsThePicture, 5000, 100);
  EXPECT_TRUE(shown) << "pixels unlike the picture " << unlike << ", lit beside it " << lit << "\n"
                     << game.Output();
  // Uncovered after another window passed over it, the window shows it all
  // again.
  ASSERT_TRUE(fmtest::CoverScreenAMoment(game.Display()));
  const bool again = game.Until(showsThePicture, 5000, 100);
  EXPECT_TRUE(again) << "uncovered: pixels unlike the picture " << unlike << ", lit beside it " << lit;
  // Named once, with the first window.
  const std::string output = game.Output();
  const std::string named = std::string("Fairmoor Links: the picture is shown through ") + c.way;
  EXPECT_NE(output.find(named), std::string::npos) << output;
  EXPECT_EQ(output.find("the picture is shown through", output.find(named) + named.size()), std::string::npos) << output;
  game.End();
}

const DepthCase kDepths[] = {
    {"FifteenBits", 15, {5, 5, 5}, "the window surface (software)."},
    {"SixteenBits", 16, {5, 6, 5}, "the window surface (software)."},
    {"EightBitsOfDirectColour", 8, {3, 3, 2}, "X images of the screen's 8-bit colours."},
    {"ThirtyBits", 30, {10, 10, 10}, "X images of the screen's 30-bit colours."},
};
INSTANTIATE_TEST_SUITE_P(Screens, ScreenDepth, ::testing::ValuesIn(kDepths),
                         [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

}  // namespace
