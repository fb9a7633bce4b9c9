#include "app/util/refresh.h"

#include <vector>

#include <gtest/gtest.h>

#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/cursor_testing.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"

using cursortest::pixelof;
using cursortest::pixelsof;

namespace {

constexpr int W = 48, H = 32;

class Refresh : public cursortest::CursorScreen {
 protected:
  Refresh() : CursorScreen(W, H) {}
  void SetUp() override {
    CursorScreen::SetUp();
    // One 16-bit arrow of 2 x 2 pixels, centre (0, 0).
    WriteArrow(cursortest::Arrow(2, 2, 0, 0, {0xC001, 0xC002, 0xC003, 0xC004}));
    Paint(Drawn(), 0x100);
  }
};

TEST_F(Refresh, CopiesTheWholeScreenWithTheCursorAndLeavesTheBufferClean) {
  InitGameCursor();
  gMouseX = 10;
  gMouseY = 20;
  const auto clean = pixelsof(Drawn());
  EXPECT_EQ(RefreshScreen(), 0);
  EXPECT_EQ(pixelof(display_, 10, 20), 0xC001u);
  EXPECT_EQ(pixelof(display_, 11, 21), 0xC004u);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if ((x == 10 || x == 11) && (y == 20 || y == 21)) continue;
      ASSERT_EQ(pixelof(display_, x, y), 0x100u + y * W + x) << x << "," << y;
    }
  EXPECT_EQ(pixelsof(Drawn()), clean);
}

TEST_F(Refresh, PendingZonesAreDroppedNotFlushedAgain) {
  const Rect r{0, 0, 8, 8};
  InvalidateScreenRect(&r);
  ASSERT_GT(zonecount(), 0);
  RefreshScreen();
  EXPECT_EQ(zonecount(), 0);
  // A change made after the refresh and never marked must not reach the
  // display through the zones the refresh already showed.
  Paint(Drawn(), 0x2000);
  FlushScreen();
  EXPECT_EQ(pixelof(display_, 2, 2), 0x100u + 2 * W + 2);
}

TEST_F(Refresh, EndsTheWaitCursor) {
  WriteWaitAnimation(cursortest::WaitFrames(5, 5, {0xF800}));
  InitGameCursor();
  BeginWaitCursor();
  gMouseX = 30;
  gMouseY = 5;
  StepWaitCursor();
  RefreshScreen();
  gMouseX = 30;  // the wait step read the real pointer
  gMouseY = 5;
  // With the arrow back, a later frame draws it into the Drawn buffer again
  // (the wait cursor is only ever drawn on the display).
  DrawGameCursor();
  EXPECT_EQ(pixelof(Drawn(), 30, 5), 0xC001u);
  RestoreCursorBackground();
}

}  // namespace
