// The builder's cursor art, drawn by the game's own cursor through the
// brush and animation layers, as start-up installs them.
#include "tools/mkdata/cursor_art.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main/util_hooks.h"
#include "app/ui/ui_testing.h"
#include "app/util/cursor.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "os/time.h"

namespace {

using uitest::kH;
using uitest::kW;

// Each test gets its own temporary install tree, written by the builder and then loaded by the
// game's cursor, so a test sees the files' real contents.
class CursorArt : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // mkdtemp replaces the X's in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/fm-cursorart-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/DATA/MENUS");
    ASSERT_TRUE(mkdata::writecursorart(dir_));
    setenv("FAIRMOOR_HOME", dir_.c_str(), 1);
    FileSpec::SetProgramFolder(&gInstallDir);
    gMenusDir = gInstallDir;
    // Folders in a game path are separated by a bar, not a slash.
    FileSpec::AppendPath(&gMenusDir, "DATA|MENUS");
    InstallUtilityHooks();
    FlushScreen();
    FlushScreen();
    InitGameCursor();
  }
  void TearDown() override {
    ReleaseGameCursor();
    // The hooks, the tick offset, the environment variable and the folders outlive a test, so each
    // is put back for the next one.
    SetCursorArtHooks(CursorArtHooks{});
    os::settickoffset(0);
    unsetenv("FAIRMOOR_HOME");
    gInstallDir = gMenusDir = FileSpec{};
    std::filesystem::remove_all(dir_);
    UiTest::TearDown();
  }
  std::string dir_;
};

TEST_F(CursorArt, TheArrowsTipIsAtThePointer) {
  Window* drawn = Drawn().window;
  PaintWindow(drawn, 0x100);
  // Rows are kW pixels long, so the pixel at (x, y) is element y * kW + x.
  const auto before = WindowPixels(drawn);
  MovePointer(60, 40);
  FlushScreen();
  EXPECT_EQ(WindowPixel(display_, 60, 40), mkdata::kCursorOutline);
  EXPECT_EQ(WindowPixel(display_, 61, 42), mkdata::kCursorFill);
  EXPECT_EQ(WindowPixel(display_, 68, 58), mkdata::kCursorOutline);  // the tail's end
  EXPECT_EQ(WindowPixel(display_, 59, 40), before[40 * kW + 59]);
  EXPECT_EQ(WindowPixel(display_, 65, 40), before[40 * kW + 65]);  // left out
  // The arrow shows on the display only; the window beneath keeps its pixels.
  EXPECT_EQ(WindowPixels(drawn), before);
  // Moved away: nothing of the arrow is left where it was.
  MovePointer(150, 80);
  FlushScreen();
  // The square spans x 60 to 84 and y 40 to 64, so the arrow now at (150, 80) cannot touch it.
  for (int y = 40; y < 40 + 25; ++y)
    for (int x = 60; x < 60 + 25; ++x) ASSERT_EQ(WindowPixel(display_, x, y), before[y * kW + x]) << x << "," << y;
  EXPECT_EQ(WindowPixel(display_, 150, 80), mkdata::kCursorOutline);
}

TEST_F(CursorArt, TheWaitCursorTurnsItsRingAndLeavesTheDisplayAsItWas) {
  PaintWindow(display_, 0x4000);
  const auto screen = WindowPixels(display_);
  os::settickoffset(0);
  const uint32_t t0 = os::ticks();
  gTickNow = t0;
  BeginWaitCursor();
  MovePointer(100, 50);
  StepWaitCursor();
  // Frame 1: the head dot at the top, the one behind it at the top left.
  EXPECT_EQ(WindowPixel(display_, 107, 52), mkdata::kWaitLead);
  EXPECT_EQ(WindowPixel(display_, 103, 53), mkdata::kWaitTrail);
  EXPECT_EQ(WindowPixel(display_, 112, 57), mkdata::kWaitDot);
  EXPECT_EQ(WindowPixel(display_, 100, 50), screen[50 * kW + 100]);
  // A frame period (1/7 s) later the head has moved on clockwise.
  os::settickoffset(0);
  // The offset tops up the time already spent since t0: after 5 ticks it is 205, and the clock
  // reads t0 + 210. The reset above keeps an earlier offset out of that reading.
  os::settickoffset(210 - (os::ticks() - t0));
  StepWaitCursor();
  EXPECT_EQ(WindowPixel(display_, 111, 53), mkdata::kWaitLead);
  // The trailing dot takes the place the head held one frame earlier, 7 right and 2 down from the
  // pointer.
  EXPECT_EQ(WindowPixel(display_, 107, 52), mkdata::kWaitTrail);
  RestoreCursorBackground();
  EXPECT_EQ(WindowPixels(display_), screen);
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
    // With a zero centre a frame extends only right and down from the pointer, so the size limits
    // above are enough to keep it inside the save-under.
    EXPECT_EQ(f.centrex, 0);
    EXPECT_EQ(f.centrey, 0);
  }
}

}  // namespace
