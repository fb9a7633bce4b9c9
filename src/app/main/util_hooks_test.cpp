#include "app/main/util_hooks.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main/startup.h"
#include "app/ui/anim_testing.h"
#include "app/ui/ui_testing.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "os/time.h"

namespace {

using uitest::kH;
using uitest::kW;

void Le(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// "mouseptr.fsh" by hand: one 16-bit "grfx" image of 3 x 2 pixels, centre
// (1, 1), drawn without its key colour, so that its middle top pixel is
// transparent.
std::vector<uint8_t> ArrowBank() {
  std::vector<uint8_t> b = {'S', 'H', 'P', 'I'};
  Le(b, 0, 4);  // size, filled below
  Le(b, 1, 4);
  b.insert(b.end(), {'G', 'I', 'M', 'X'});
  b.insert(b.end(), {'g', 'r', 'f', 'x'});
  Le(b, 24, 4);
  b.push_back(0x78);
  Le(b, 0, 3);
  Le(b, 3, 2);  // width
  Le(b, 2, 2);  // height
  Le(b, 1, 2);  // centre x
  Le(b, 1, 2);  // centre y
  Le(b, 0x4000, 2);  // bit 6 of byte 13: key-colour pixels are left out
  Le(b, 0, 2);
  for (uint16_t p : {0xA001, 0x0000, 0xA003, 0xA004, 0xA005, 0xA006}) Le(b, p, 2);
  b[4] = uint8_t(b.size());
  return b;
}

class UtilityHooks : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    char tmpl[] = "/tmp/fm-hooks-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/DATA/MENUS");
    setenv("FAIRMOOR_HOME", dir_.c_str(), 1);
    FileSpec::SetProgramFolder(&gInstallDir);
    gMenusDir = gInstallDir;
    FileSpec::AppendPath(&gMenusDir, "DATA|MENUS");
    InstallUtilityHooks();
    FlushScreen();  // the first presentations after start-up
    FlushScreen();
  }
  void TearDown() override {
    ReleaseGameCursor();
    SetCursorArtHooks(CursorArtHooks{});
    os::settickoffset(0);
    unsetenv("FAIRMOOR_HOME");
    gInstallDir = gMenusDir = FileSpec{};
    std::filesystem::remove_all(dir_);
    UiTest::TearDown();
  }
  void Write(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ + "/DATA/MENUS/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::string dir_;
};

TEST_F(UtilityHooks, TheArrowIsTheMenusFoldersBrushDrawnAtItsCentre) {
  Write("mouseptr.fsh", ArrowBank());
  InitGameCursor();
  Window* drawn = Drawn().window;
  PaintWindow(drawn, 0x100);
  const auto before = WindowPixels(drawn);
  MovePointer(20, 10);
  FlushScreen();
  EXPECT_EQ(WindowPixel(display_, 19, 9), 0xA001u);
  EXPECT_EQ(WindowPixel(display_, 20, 9), before[9 * kW + 20]);  // transparent
  EXPECT_EQ(WindowPixel(display_, 21, 10), 0xA006u);
  EXPECT_EQ(WindowPixel(display_, 22, 10), before[10 * kW + 22]);
  // The arrow never stays in the Drawn buffer.
  EXPECT_EQ(WindowPixels(drawn), before);
  // Released and made again (a reactivation): the same arrow.
  ReleaseGameCursor();
  InitGameCursor();
  MovePointer(40, 30);
  FlushScreen();
  EXPECT_EQ(WindowPixel(display_, 39, 29), 0xA001u);
}

TEST_F(UtilityHooks, StartUpFindsTheMenusFolderThatTheArrowComesFrom) {
  Write("mouseptr.fsh", ArrowBank());
  gInstallDir = gMenusDir = FileSpec{};
  ASSERT_EQ(StartUpGame(), 0);
  InitGameCursor();
  PaintWindow(Drawn().window, 0x100);
  MovePointer(30, 20);
  FlushScreen();
  EXPECT_EQ(WindowPixel(display_, 29, 19), 0xA001u);
}

TEST_F(UtilityHooks, ADamagedOrMissingArrowLeavesTheCursorInvisible) {
  for (const auto& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{'S', 'H', 'P', 'I', 0xFF, 0, 0, 0, 9}}) {
    if (!bytes.empty()) Write("mouseptr.fsh", bytes);
    InitGameCursor();
    Window* drawn = Drawn().window;
    PaintWindow(drawn, 0x300);
    const auto before = WindowPixels(drawn);
    MovePointer(20, 10);
    FlushScreen();
    EXPECT_EQ(WindowPixel(display_, 19, 9), before[9 * kW + 19]);
    EXPECT_EQ(WindowPixels(drawn), before);
    ReleaseGameCursor();
  }
}

TEST_F(UtilityHooks, TheWaitCursorShowsTheAnimationsFramesAndPutsTheDisplayBack) {
  Write("mouseptr.fsh", ArrowBank());
  Write("animwait.fsh", uitest::FrameBankBytes(3, 6, 5));
  InitGameCursor();
  PaintWindow(display_, 0x4000);
  const auto screen = WindowPixels(display_);
  os::settickoffset(0);
  const uint32_t t0 = os::ticks();
  gTickNow = t0;
  BeginWaitCursor();
  MovePointer(50, 40);
  StepWaitCursor();
  EXPECT_EQ(WindowPixel(display_, 50, 40), uitest::FrameColour(1));
  EXPECT_EQ(WindowPixel(display_, 55, 44), uitest::FrameColour(1));
  EXPECT_EQ(WindowPixel(display_, 56, 40), screen[40 * kW + 56]);
  // At 7 frames a second frame n + 1 shows from n x 143 ms on.
  const uint32_t offsets[] = {210, 360, 500};
  const int frames[] = {2, 3, 1};
  for (int i = 0; i < 3; ++i) {
    // The clock, as the wait step reads it, offsets[i] ms after the start.
    os::settickoffset(0);
    os::settickoffset(offsets[i] - (os::ticks() - t0));
    MovePointer(50 + 10 * i, 40);
    StepWaitCursor();
    EXPECT_EQ(WindowPixel(display_, 50 + 10 * i, 40), uitest::FrameColour(frames[i])) << i;
    // The frame before it is gone from where it was.
    if (i > 0) {
      EXPECT_EQ(WindowPixel(display_, 50 + 10 * (i - 1), 44), screen[44 * kW + 50 + 10 * (i - 1)]);
    }
  }
  RestoreCursorBackground();
  EXPECT_EQ(WindowPixels(display_), screen);
  // The frame's end switches back to the arrow.
  FlushScreen();
  MovePointer(20, 10);
  FlushScreen();
  EXPECT_EQ(WindowPixel(display_, 19, 9), 0xA001u);
}

TEST_F(UtilityHooks, WithoutItsBankTheWaitCursorShowsNothing) {
  InitGameCursor();
  PaintWindow(display_, 0x4000);
  const auto screen = WindowPixels(display_);
  BeginWaitCursor();
  MovePointer(50, 40);
  StepWaitCursor();
  EXPECT_EQ(WindowPixels(display_), screen);
  SetWaitCursor(0);
}

}  // namespace
