// The builder's cursor art, drawn by the game's own cursor.
#include "tools/mkdata/cursor_art.h"

#include <vector>

#include <gtest/gtest.h>

#include "app/util/cursor.h"
#include "app/util/cursor_testing.h"
#include "app/util/offscreen.h"
#include "os/time.h"

namespace {

constexpr int kW = 200, kH = 120;

class CursorArt : public cursortest::CursorScreen {
 protected:
  CursorArt() : CursorScreen(kW, kH) {}
  void SetUp() override {
    CursorScreen::SetUp();
    ASSERT_TRUE(mkdata::writecursorart(dir_));
    InitGameCursor();
  }
  uint32_t Pixel(int x, int y) const { return cursortest::pixelof(display_, x, y); }
};

TEST_F(CursorArt, TheArrowsTipIsAtThePointer) {
  Window* drawn = Drawn();
  Paint(drawn, 0x100);
  const auto before = cursortest::pixelsof(drawn);
  MovePointer(60, 40);
  FlushScreen();
  EXPECT_EQ(Pixel(60, 40), mkdata::kCursorOutline);
  EXPECT_EQ(Pixel(61, 42), mkdata::kCursorFill);
  EXPECT_EQ(Pixel(68, 58), mkdata::kCursorOutline);  // the tail's end
  EXPECT_EQ(Pixel(59, 40), before[40 * kW + 59]);
  EXPECT_EQ(Pixel(65, 40), before[40 * kW + 65]);  // left out
  EXPECT_EQ(cursortest::pixelsof(drawn), before);
  // Moved away: nothing of the arrow is left where it was.
  MovePointer(150, 80);
  FlushScreen();
  for (int y = 40; y < 40 + 25; ++y)
    for (int x = 60; x < 60 + 25; ++x) ASSERT_EQ(Pixel(x, y), before[y * kW + x]) << x << "," << y;
  EXPECT_EQ(Pixel(150, 80), mkdata::kCursorOutline);
}

TEST_F(CursorArt, TheWaitCursorTurnsItsRingAndLeavesTheDisplayAsItWas) {
  Paint(display_, 0x4000);
  const auto screen = cursortest::pixelsof(display_);
  os::settickoffset(0);
  const uint32_t t0 = os::ticks();
  gTickNow = t0;
  BeginWaitCursor();
  MovePointer(100, 50);
  StepWaitCursor();
  // Frame 1: the head dot at the top, the one behind it at the top left.
  EXPECT_EQ(Pixel(107, 52), mkdata::kWaitLead);
  EXPECT_EQ(Pixel(103, 53), mkdata::kWaitTrail);
  EXPECT_EQ(Pixel(112, 57), mkdata::kWaitDot);
  EXPECT_EQ(Pixel(100, 50), screen[50 * kW + 100]);
  // A frame period (1/7 s) later the head has moved on clockwise.
  ClockAt(t0, 210);
  StepWaitCursor();
  EXPECT_EQ(Pixel(111, 53), mkdata::kWaitLead);
  EXPECT_EQ(Pixel(107, 52), mkdata::kWaitTrail);
  RestoreCursorBackground();
  EXPECT_EQ(cursortest::pixelsof(display_), screen);
}

TEST_F(CursorArt, TheArtFitsTheCursorsSaveUnder) {
  const auto arrow = mkdata::cursorarrow();
  EXPECT_EQ(arrow.name, "grfx");
  EXPECT_LE(arrow.width, kCursorSize);
  EXPECT_LE(arrow.height, kCursorSize);
  const auto frames = mkdata::waitframes();
  ASSERT_EQ(frames.size(), size_t(mkdata::kWaitFrames));
  for (const auto& f : frames) {
    EXPECT_LE(f.width, kCursorSize);
    EXPECT_LE(f.height, kCursorSize);
    EXPECT_EQ(f.centrex, 0);
    EXPECT_EQ(f.centrey, 0);
  }
}

}  // namespace
