#include "app/util/cursor.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/testshapes.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "os/input.h"

using gfxtest::pixelof;
using gfxtest::pixelsof;

namespace {

constexpr int W = 64, H = 48;

void Le(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A bank with one 16-bit "grfx" image of 3 x 2 pixels, centre (1, 1); its
// middle top pixel is transparent.
std::vector<uint8_t> ArrowBank() {
  std::vector<uint8_t> b = {'S', 'H', 'P', 'I'};
  Le(b, 0, 4);  // size, filled below
  Le(b, 1, 4);  // count
  b.insert(b.end(), {'G', 'I', 'M', 'X'});
  b.insert(b.end(), {'g', 'r', 'f', 'x'});
  Le(b, 24, 4);
  b.push_back(0x78);
  Le(b, 0, 3);
  Le(b, 3, 2);
  Le(b, 2, 2);
  Le(b, 1, 2);
  Le(b, 1, 2);
  Le(b, 0, 2);
  Le(b, 0, 2);
  for (uint16_t p : {0xA001, 0x0000, 0xA003, 0xA004, 0xA005, 0xA006}) Le(b, p, 2);
  b[4] = uint8_t(b.size());
  return b;
}

class Cursor : public gfxtest::GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    char tmpl[] = "/tmp/fm-cursor-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/DATA/MENUS");
    setenv("FAIRMOOR_HOME", dir_.c_str(), 1);
    FileSpec::SetProgramFolder(&gInstallDir);
    gMenusDir = gInstallDir;
    FileSpec::AppendPath(&gMenusDir, "DATA|MENUS");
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
    DisposeDisplay();
    gdisplaywindow = nullptr;
    releasewindow();
    disposewindow(display_);
    gScreenWidth = 800;
    gScreenHeight = 600;
    unsetenv("FAIRMOOR_HOME");
    gInstallDir = gMenusDir = FileSpec{};
    std::filesystem::remove_all(dir_);
    GfxTest::TearDown();
  }
  void WriteArrow() {
    auto bank = ArrowBank();
    std::ofstream(dir_ + "/DATA/MENUS/mouseptr.fsh", std::ios::binary)
        .write(reinterpret_cast<const char*>(bank.data()), std::streamsize(bank.size()));
  }
  Window* Drawn() { return gOffscreens[gDrawnOffscreen].window; }
  std::string dir_;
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
