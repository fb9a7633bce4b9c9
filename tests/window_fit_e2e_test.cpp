// The window on a screen larger than the game's picture, with and without a
// window manager to place it: the full-screen window covers the screen and
// shows the whole 800 x 600 picture scaled to fit it, keeping its shape
// (black bars beside it on a wider screen), and the screen's pixels are read
// back as the picture's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/e2e_game.h"
#include "tests/support/game_process.h"
#include "tests/support/played_round.h"
#include "tests/support/x_screen.h"
#include "tools/mkdata/title_art.h"

namespace {

using fmtest::kFrameH;
using fmtest::kFrameW;

struct FitCase {
  const char* name;
  int screenW, screenH;
  bool windowManager;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

// Where the picture stands on the screen: as large as the screen allows at
// the picture's own shape, in the middle.
struct Place {
  int x, y, w, h;
};
Place Fit(const FitCase& c) {
  if (c.screenW * kFrameH > c.screenH * kFrameW) {
    const int w = c.screenH * kFrameW / kFrameH;
    return {(c.screenW - w) / 2, 0, w, c.screenH};
  }
  const int h = c.screenW * kFrameH / kFrameW;
  return {0, (c.screenH - h) / 2, c.screenW, h};
}

class WindowFit : public ::testing::TestWithParam<FitCase> {
 protected:
  void SetUp() override {
    fmtest::E2eOptions options;
    options.screen = std::to_string(Case().screenW) + "x" + std::to_string(Case().screenH) + "x24";
    options.windowManager = Case().windowManager;
    game_ = std::make_unique<fmtest::E2eGame>(options);
    ASSERT_TRUE(game_->Start()) << game_->Why() << "\n" << game_->Output();
  }
  static const FitCase& Case() { return GetParam(); }
  // The screen pixel that shows the picture's pixel: the middle of those
  // that do.
  static int ScreenX(int x) {
    const Place p = Fit(Case());
    return p.x + (2 * x + 1) * p.w / (2 * kFrameW);
  }
  static int ScreenY(int y) {
    const Place p = Fit(Case());
    return p.y + (2 * y + 1) * p.h / (2 * kFrameH);
  }
  // The screen read back at the game's 800 x 600 pixels; empty when it
  // cannot be taken.
  std::vector<uint16_t> Screen() {
    return fmtest::Screenshot(game_->Display(), Case().screenW, Case().screenH);
  }
  std::vector<uint16_t> Seen() {
    const std::vector<uint16_t> screen = Screen();
    if (screen.empty()) return {};
    std::vector<uint16_t> picture(size_t(kFrameW) * kFrameH);
    for (int y = 0; y < kFrameH; ++y)
      for (int x = 0; x < kFrameW; ++x)
        picture[size_t(y) * kFrameW + x] = screen[size_t(ScreenY(y)) * Case().screenW + ScreenX(x)];
    return picture;
  }
  // Screen pixels outside the picture that are not black.
  int LitBesideThePicture() {
    const std::vector<uint16_t> screen = Screen();
    if (screen.empty()) return -1;
    const Place p = Fit(Case());
    int lit = 0;
    for (int y = 0; y < Case().screenH; ++y)
      for (int x = 0; x < Case().screenW; ++x)
        if (x < p.x || x >= p.x + p.w || y < p.y || y >= p.y + p.h)
          lit += screen[size_t(y) * Case().screenW + x] != 0;
    return lit;
  }
  // Screen pixels (window pixels: the window covers the screen from its
  // corner) for the test control.
  bool Send(const std::string& verb, int x, int y) {
    return game_->Control().Send(verb + " " + std::to_string(x) + " " + std::to_string(y)) == "ok";
  }

  std::unique_ptr<fmtest::E2eGame> game_;
};

TEST_P(WindowFit, TheWholePictureFitsTheScreenAndTheMeterTakesAClick) {
  fmtest::E2eGame& game = *game_;
  // The title whole, its version stamp in the lower right corner included.
  const std::vector<uint16_t> title = mkdata::titlepicture();
  ASSERT_FALSE(title.empty());
  int stamp = 0;
  double like = 0;
  const bool titleSeen = game.Until(
      [&] {
        const std::vector<uint16_t> s = Seen();
        if (s.empty()) return false;
        stamp = fmtest::StampPixels(s, mkdata::kStampCornerLeft, mkdata::kStampCornerTop);
        like = fmtest::Likeness(s, title);
        return stamp > 40 && like > 0.95;
      },
      20000, 100);
  EXPECT_TRUE(titleSeen) << "stamp pixels " << stamp << ", likeness " << like << "\n" << game.Output();

  // The round: the window is the screen's size, and the hole header's
  // number is on the screen at the top left, as the game drew it.
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  EXPECT_EQ(game.Control().Send("size"),
            "size " + std::to_string(Case().screenW) + " " + std::to_string(Case().screenH));
  const std::string aimLine = game.AwaitTrace("aim (turn)", 0);
  fmtest::AimLine aim;
  ASSERT_TRUE(fmtest::ParseAim(aimLine, &aim)) << aimLine;
  int number = 0;
  double header = 0;
  const bool headerSeen = game.Until(
      [&] {
        const std::vector<uint16_t> s = Seen(), frame = game.Frame();
        if (s.empty() || frame.empty()) return false;
        // The number's white strokes in the header's dark blue box.
        number = 0;
        for (int y = 12; y < 50; ++y)
          for (int x = 12; x < 56; ++x) number += s[size_t(y) * kFrameW + x] == 0xFFFF;
        header = fmtest::Likeness(s, frame, 0, 70);
        return number > 60 && header > 0.97;
      },
      5000, 100);
  EXPECT_TRUE(headerSeen) << "white pixels of the number " << number << ", likeness of the top " << header;
  // Nothing of the game beside the picture: the bars stay black.
  EXPECT_EQ(LitBesideThePicture(), 0);

  // A swing on the meter's dial through its centre's screen pixel: three
  // presses timed from the aim's pace, as a person makes them.
  const fmtest::SwingTimes t = fmtest::TimeSwing(aim);
  ASSERT_GE(t.power, 0);
  ASSERT_GE(t.accuracy, 0);
  const int x = ScreenX(630), y = ScreenY(520);
  ASSERT_TRUE(Send("move", x, y));
  game.Advance(300);
  const int hold = 100;
  const int waits[3] = {t.power - hold, t.accuracy - hold, 0};
  for (int wait : waits) {
    ASSERT_TRUE(Send("down", x, y));
    game.Advance(hold);
    ASSERT_TRUE(Send("up", x, y));
    if (wait > 0) game.Advance(uint32_t(wait));
  }
  const std::string swing = game.AwaitTrace("swing:", 0, 10000);
  ASSERT_FALSE(swing.empty()) << "no swing\n" << game.Output();
  EXPECT_FALSE(game.AwaitTrace("shot:", 0, 30000).empty()) << game.Output();

  // The way the picture reaches the screen was chosen once, with the first
  // window, and named: Xvfb draws without a graphics processor, so it is
  // the window surface, whatever windows came after.
  const std::string output = game.Output();
  const std::string named = "Fairmoor Links: the picture is shown through ";
  size_t times = 0;
  for (size_t at = output.find(named); at != std::string::npos; at = output.find(named, at + 1)) ++times;
  EXPECT_EQ(times, 1u) << output;
  EXPECT_NE(output.find(named + "the window surface (software)."), std::string::npos) << output;
}

const FitCase kFits[] = {
    {"NoWindowManager1024x768", 1024, 768, false},
    {"UnderAWindowManager1024x768", 1024, 768, true},
    {"UnderAWindowManagerOnAWideScreen1280x720", 1280, 720, true},
};
INSTANTIATE_TEST_SUITE_P(Screens, WindowFit, ::testing::ValuesIn(kFits),
                         [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

}  // namespace
