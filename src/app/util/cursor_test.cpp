#include "app/util/cursor.h"

#include <vector>

#include <gtest/gtest.h>

#include "app/util/app_globals.h"
#include "app/util/cursor_testing.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/testshapes.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "os/input.h"

namespace os {
void notepointer(int x, int y);
}  // namespace os

using cursortest::Art;
using gfxtest::pixelof;
using gfxtest::pixelsof;

namespace {

constexpr int W = 64, H = 48;

// A 16-bit arrow of 3 x 2 pixels, centre (1, 1); its middle top pixel is
// transparent.
std::vector<uint8_t> ArrowShape() {
  return cursortest::Shape16(3, 2, 1, 1, {0xA001, 0x0000, 0xA003, 0xA004, 0xA005, 0xA006});
}

class Cursor : public gfxtest::GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    cursortest::InstallFakeArt({});
    gScreenWidth = W;
    gScreenHeight = H;
    SetAppActive(true);
    display_ = createwindow(W, H, 16, 0);
    gdisplaywindow = display_;
    const Rect screen{0, 0, W, H};
    ASSERT_TRUE(CreateDisplay(&screen, 16));
    FlushScreen();  // the first presentations after start-up
    FlushScreen();
    // A pattern in the Drawn buffer, different at every pixel.
    Window* d = Drawn();
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        uint8_t* p = d->base + d->rowtable[y] + d->coltable[x];
        uint16_t v = uint16_t(0x100 + y * W + x);
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
      }
    before_ = pixelsof(d);
  }
  void TearDown() override {
    ReleaseGameCursor();
    cursortest::RemoveFakeArt();
    DisposeDisplay();
    gdisplaywindow = nullptr;
    releasewindow();
    disposewindow(display_);
    gScreenWidth = 800;
    gScreenHeight = 600;
    GfxTest::TearDown();
  }
  void WriteArrow() { cursortest::InstallFakeArt(ArrowShape()); }
  Window* Drawn() { return gOffscreens[gDrawnOffscreen].window; }
  Window* display_ = nullptr;
  std::vector<uint32_t> before_;
};

}  // namespace

TEST_F(Cursor, ArrowIsDrawnAtItsCentreAndTakenOutAgain) {
  WriteArrow();
  InitGameCursor();
  EXPECT_TRUE(IsGameCursorVisible());
  EXPECT_FALSE(os::cursorshown());
  gMouseX = 20;
  gMouseY = 10;
  DrawGameCursor();
  EXPECT_EQ(pixelof(Drawn(), 19, 9), 0xA001u);
  EXPECT_EQ(pixelof(Drawn(), 20, 9), before_[9 * W + 20]);  // transparent
  EXPECT_EQ(pixelof(Drawn(), 21, 10), 0xA006u);
  RestoreCursorBackground();
  EXPECT_EQ(pixelsof(Drawn()), before_);
}

TEST_F(Cursor, FlushShowsTheCursorButTheDrawnBufferNeverKeepsIt) {
  WriteArrow();
  InitGameCursor();
  gMouseX = 30;
  gMouseY = 30;
  FlushScreen();
  EXPECT_EQ(pixelof(display_, 29, 29), 0xA001u);
  EXPECT_EQ(pixelof(display_, 31, 31), 0x100u + 31 * W + 31);  // around it: the buffer
  EXPECT_EQ(pixelsof(Drawn()), before_);
  // Moved: the old place is repaired on the display.
  gMouseX = 5;
  gMouseY = 5;
  FlushScreen();
  EXPECT_EQ(pixelof(display_, 29, 29), 0x100u + 29 * W + 29);
  EXPECT_EQ(pixelof(display_, 4, 4), 0xA001u);
  EXPECT_EQ(pixelsof(Drawn()), before_);
}

TEST_F(Cursor, AtTheEdgesNothingOutsideIsTouched) {
  WriteArrow();
  InitGameCursor();
  for (auto [x, y] : {std::pair{W - 1, H - 1}, std::pair{0, 0}, std::pair{W - 10, 3}}) {
    gMouseX = x;
    gMouseY = y;
    DrawGameCursor();
    RestoreCursorBackground();
    ASSERT_EQ(pixelsof(Drawn()), before_) << x << "," << y;
  }
}

TEST_F(Cursor, HiddenOrReleasedCursorDrawsNothing) {
  WriteArrow();
  InitGameCursor();
  HideGameCursor();
  HideGameCursor();
  ShowGameCursor();
  EXPECT_FALSE(IsGameCursorVisible());
  gMouseX = 20;
  gMouseY = 10;
  DrawGameCursor();
  EXPECT_EQ(pixelsof(Drawn()), before_);
  ShowGameCursor();
  EXPECT_TRUE(IsGameCursorVisible());
  ReleaseGameCursor();
  EXPECT_TRUE(os::cursorshown());
  DrawGameCursor();
  RestoreCursorBackground();
  EXPECT_EQ(pixelsof(Drawn()), before_);
}

TEST_F(Cursor, MissingArrowLeavesAWorkingInvisibleCursor) {
  InitGameCursor();
  gMouseX = 20;
  gMouseY = 10;
  FlushScreen();
  EXPECT_EQ(pixelsof(Drawn()), before_);
}

TEST_F(Cursor, WaitModeKeepsTheDisplayUnderTheCursor) {
  WriteArrow();
  InitGameCursor();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = display_->base + display_->rowtable[y] + display_->coltable[x];
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
    }
  auto screen = pixelsof(display_);
  BeginWaitCursor();
  gMouseX = 10;
  gMouseY = 10;
  StepWaitCursor();
  StepWaitCursor();
  // Nothing is drawn into the Drawn buffer in wait mode.
  EXPECT_EQ(pixelsof(Drawn()), before_);
  RestoreCursorBackground();
  EXPECT_EQ(pixelsof(display_), screen);
  // The frame's end switches the wait cursor off.
  FlushScreen();
  gMouseX = 20;
  gMouseY = 10;
  DrawGameCursor();
  EXPECT_EQ(pixelof(Drawn(), 19, 9), 0xA001u);
  RestoreCursorBackground();
}

namespace {

void PaintDisplay(Window* w) {
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = w->base + w->rowtable[y] + w->coltable[x];
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
    }
}

}  // namespace

TEST_F(Cursor, WaitCursorDrawsItsAnimationAtThePointerAndPutsTheDisplayBack) {
  WriteArrow();
  InitGameCursor();
  PaintDisplay(display_);
  const auto screen = pixelsof(display_);
  BeginWaitCursor();
  BeginWaitCursor();  // already on: started once
  EXPECT_EQ(Art().starts, 1);
  os::notepointer(10, 12);
  StepWaitCursor();
  EXPECT_EQ(Art().draws, 1);
  EXPECT_EQ(gMouseX, 10);
  EXPECT_EQ(pixelof(display_, 10, 12), Art().waitColour);
  EXPECT_EQ(pixelof(display_, 14, 16), Art().waitColour);
  EXPECT_EQ(pixelof(display_, 9, 12), screen[12 * W + 9]);
  // Moved: the old place is the display's own again, the frame is at the
  // new one.
  os::notepointer(30, 20);
  StepWaitCursor();
  EXPECT_EQ(pixelof(display_, 10, 12), screen[12 * W + 10]);
  EXPECT_EQ(pixelof(display_, 30, 20), Art().waitColour);
  RestoreCursorBackground();
  EXPECT_EQ(pixelsof(display_), screen);
  EXPECT_EQ(pixelsof(Drawn()), before_);
  // The frame's end stops the animation; arrow frames do not draw it.
  FlushScreen();
  EXPECT_EQ(Art().stops, 1);
  DrawGameCursor();
  RestoreCursorBackground();
  EXPECT_EQ(Art().draws, 2);
}

TEST_F(Cursor, WithoutAnAnimationTheWaitCursorShowsNothing) {
  WriteArrow();
  Art().makeAnimation = false;
  InitGameCursor();
  PaintDisplay(display_);
  const auto screen = pixelsof(display_);
  BeginWaitCursor();
  os::notepointer(10, 12);
  StepWaitCursor();
  EXPECT_EQ(pixelsof(display_), screen);
  EXPECT_EQ(Art().starts, 0);
  SetWaitCursor(0);
  EXPECT_EQ(Art().stops, 0);
}

TEST_F(Cursor, EveryReleaseFreesTheArtThatTheNextInitMakesAgain) {
  WriteArrow();
  InitGameCursor();
  InitGameCursor();  // twice: the first art goes
  EXPECT_EQ(Art().loads, 2);
  EXPECT_EQ(Art().frees, 1);
  EXPECT_EQ(Art().deletes, 1);
  EXPECT_FALSE(os::cursorshown());
  BeginWaitCursor();
  ReleaseGameCursor();
  // One release brings the system's cursor back, however many inits came.
  EXPECT_TRUE(os::cursorshown());
  // A release in wait mode stops the animation before it goes.
  EXPECT_EQ(Art().stops, 1);
  EXPECT_EQ(Art().frees, 2);
  EXPECT_EQ(Art().deletes, 2);
  ReleaseGameCursor();
  EXPECT_EQ(Art().frees, 2);
  InitGameCursor();
  EXPECT_EQ(Art().animations, 3);
  // Back in arrow mode after the reactivation.
  gMouseX = 20;
  gMouseY = 10;
  DrawGameCursor();
  EXPECT_EQ(pixelof(Drawn(), 19, 9), 0xA001u);
  RestoreCursorBackground();
}
