#include "os/display.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "tests/support/leak_pause.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xserver.h"
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "os/time.h"
#include "os/window.h"

namespace {

os::lresult Proc(os::hwnd w, uint32_t m, os::wparam wp, os::lparam lp) { return os::defwindowproc(w, m, wp, lp); }

// A pattern whose every pixel differs from its neighbours.
void FillPattern(os::Page* page) {
  uint8_t* at = nullptr;
  int pitch = 0;
  ASSERT_EQ(os::lockpage(page, &at, &pitch), 0);
  for (int y = 0; y < os::pageheight(page); ++y) {
    auto* row = reinterpret_cast<uint16_t*>(at + y * pitch);
    for (int x = 0; x < os::pagewidth(page); ++x) row[x] = static_cast<uint16_t>(x * 31 + y * 2047 + 1);
  }
  os::unlockpage(page);
}

uint16_t PatternAt(int x, int y) { return static_cast<uint16_t>(x * 31 + y * 2047 + 1); }

TEST(OsDisplay, DefaultModesAreTheThreeSixteenBitOnes) {
  os::setdisplaydriver(nullptr);
  os::DisplayDevice* dev = os::opendisplay(0);
  os::DisplayModeInfo modes[8];
  ASSERT_EQ(os::displaymodes(dev, modes, 8), 3);
  const int sizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(modes[i].width, sizes[i][0]);
    EXPECT_EQ(modes[i].height, sizes[i][1]);
    EXPECT_EQ(modes[i].bpp, 16);
    EXPECT_EQ(modes[i].depth, 16);
  }
  // A short table gets what fits; the count is still the driver's.
  EXPECT_EQ(os::displaymodes(dev, modes, 1), 3);
  EXPECT_EQ(os::setdisplaymode(dev, 800, 600, 16, 0), os::MODE_SET);
  os::DisplayModeInfo now;
  ASSERT_TRUE(os::getdisplaymode(dev, &now));
  EXPECT_EQ(now.width, 800);
  EXPECT_EQ(now.height, 600);
  // Not a mode of the list, or not 16 bits: refused, and the mode stays.
  EXPECT_EQ(os::setdisplaymode(dev, 700, 500, 16, 0), os::MODE_REFUSED);
  EXPECT_EQ(os::setdisplaymode(dev, 800, 600, 8, 0), os::MODE_REFUSED);
  ASSERT_TRUE(os::getdisplaymode(dev, &now));
  EXPECT_EQ(now.width, 800);
  os::closedisplay(dev);
}

TEST(OsDisplay, TestDriverAnswersTheModeSwitch) {
  os::DisplayDriver d;
  d.modes = {{1024, 768, 16, 15, 0, 1}};
  d.setmode = [](const os::DisplayModeInfo& asked, os::DisplayModeInfo* set) {
    if (asked.width == 1) return os::MODE_RETRY;
    *set = asked;
    set->width = 1024;
    set->height = 768;
    return os::MODE_SET;
  };
  os::setdisplaydriver(&d);
  os::DisplayDevice* dev = os::opendisplay(0);
  os::DisplayModeInfo m;
  ASSERT_EQ(os::displaymodes(dev, &m, 1), 1);
  EXPECT_EQ(m.depth, 15);
  EXPECT_EQ(os::setdisplaymode(dev, 1, 1, 16, 0), os::MODE_RETRY);
  EXPECT_EQ(os::setdisplaymode(dev, 800, 600, 16, 0), os::MODE_SET);
  ASSERT_TRUE(os::getdisplaymode(dev, &m));
  EXPECT_EQ(m.width, 1024);
  os::closedisplay(dev);
  os::setdisplaydriver(nullptr);
}

TEST(OsDisplay, PagesLockLoseAndRestore) {
  EXPECT_EQ(os::createpage(0, 10, 16), nullptr);
  EXPECT_EQ(os::createpage(10, 10, 24), nullptr);
  os::Page* p = os::createpage(13, 5, 16);
  ASSERT_NE(p, nullptr);
  uint8_t* at = nullptr;
  int pitch = 0;
  ASSERT_EQ(os::lockpage(p, &at, &pitch), 0);
  EXPECT_GE(pitch, 26);
  EXPECT_EQ(pitch % 8, 0);
  EXPECT_TRUE(os::pagelocked(p));
  os::unlockpage(p);
  os::losepage(p, 1);
  uint8_t* again = nullptr;
  EXPECT_EQ(os::lockpage(p, &again, &pitch), os::PAGE_LOST);
  EXPECT_EQ(again, nullptr);
  EXPECT_FALSE(os::restorepage(p));  // the one failure asked for
  EXPECT_TRUE(os::pagelost(p));
  EXPECT_TRUE(os::restorepage(p));
  EXPECT_EQ(os::lockpage(p, &again, &pitch), 0);
  os::unlockpage(p);
  os::destroypage(p);
}

TEST(OsDisplay, PresentedRectanglesAreReadBackAndTheRestStays) {
  os::hwnd w = os::createwindow("display test", Proc, os::WS_VISIBLE, 0, -8192, -8192, 64, 48);
  ASSERT_NE(w, 0u);
  os::Page* page = os::createpage(64, 48, 16);
  FillPattern(page);
  ASSERT_TRUE(os::presentpage(w, page));
  std::vector<uint16_t> px;
  int fw = 0, fh = 0;
  ASSERT_TRUE(os::lastframe(&px, &fw, &fh));
  ASSERT_EQ(fw, 64);
  ASSERT_EQ(fh, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(px[y * 64 + x], PatternAt(x, y)) << x << "," << y;
  // Draw black over the page, present two rectangles (one reaching past the
  // page): only they change.
  uint8_t* at;
  int pitch;
  ASSERT_EQ(os::lockpage(page, &at, &pitch), 0);
  for (int y = 0; y < 48; ++y) std::fill_n(reinterpret_cast<uint16_t*>(at + y * pitch), 64, 0);
  os::unlockpage(page);
  const os::PresentRect rects[2] = {{2, 3, 4, 5}, {60, 40, 0x7FFFFFFF, 0x7FFFFFFF}};
  const uint32_t before = os::presentcount();
  ASSERT_TRUE(os::presentrects(w, page, rects, 2));
  EXPECT_EQ(os::presentcount(), before + 1);
  ASSERT_TRUE(os::lastframe(&px, &fw, &fh));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool in = (x >= 2 && x < 6 && y >= 3 && y < 8) || (x >= 60 && y >= 40);
      ASSERT_EQ(px[y * 64 + x], in ? 0 : PatternAt(x, y)) << x << "," << y;
    }
  // No window: nothing presented.
  EXPECT_FALSE(os::presentpage(0, page));
  EXPECT_FALSE(os::presentrects(w, page, nullptr, 3));
  os::destroypage(page);
  os::destroywindow(w);
  EXPECT_FALSE(os::presentpage(w, page));
  EXPECT_FALSE(os::lastframe(&px, &fw, &fh)) << "the frame went with its window";
}

// ---- a real X server

using fmtest::EnvSet;
using fmtest::Which;
using fmtest::Xvfb;

TEST(OsDisplay, PatternShowsInARealWindow) {
  const std::string import = Which("import");
  if (import.empty()) GTEST_SKIP() << "imagemagick's import is not installed";
  Xvfb x;
  if (!x.Start()) GTEST_SKIP() << "Xvfb is not available";
  fmtest::LeakCheckPause x11_keeps_its_own;
  // SDL loads the X libraries itself and unloads them when it quits; kept
  // loaded, what they keep to the end is still known by their names to the
  // leak checker's suppressions.
  for (const char* lib : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXfixes.so.3",
                          "libXrandr.so.2", "libXss.so.1", "libX11-xcb.so.1", "libxkbcommon.so.0"})
    dlopen(lib, RTLD_NOW | RTLD_NODELETE);
  EnvSet display("DISPLAY", x.display.c_str());
  EnvSet driver("SDL_VIDEODRIVER", "x11");
  // Half the window's size: the renderer doubles every pixel.
  constexpr int W = 40, H = 30;
  os::hwnd w = os::createwindow("pattern", Proc, os::WS_VISIBLE, 0, 16, 24, 2 * W, 2 * H);
  ASSERT_NE(w, 0u);
  os::Page* page = os::createpage(W, H, 16);
  uint8_t* at;
  int pitch;
  ASSERT_EQ(os::lockpage(page, &at, &pitch), 0);
  // Pure colours: they come through the 24-bit screen unchanged.
  const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  for (int y = 0; y < H; ++y)
    for (int xx = 0; xx < W; ++xx)
      reinterpret_cast<uint16_t*>(at + y * pitch)[xx] = colours[(xx / 5 + y / 5) % 4];
  os::unlockpage(page);
  // Let the window get mapped, then present again.
  for (int i = 0; i < 20; ++i) {
    os::Msg m;
    while (os::peekmessage(&m, 0, 0, 0, 1)) os::dispatchmessage(&m);
    ASSERT_TRUE(os::presentpage(w, page));
    os::sleepms(25);
  }
  int wx = 0, wy = 0;
  ASSERT_TRUE(os::getwindowpos(w, &wx, &wy));
  const fmtest::TempDir tmp("fm-display");
  const std::string shot = tmp / "shot.rgb";
  const std::string cmd = import + " -display " + x.display + " -window root -depth 8 rgb:" + shot;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(shot, std::ios::binary);
  std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(rgb.size(), size_t(320 * 240 * 3));
  int wrong = 0;
  for (int y = 0; y < 2 * H; ++y)
    for (int xx = 0; xx < 2 * W; ++xx) {
      const int sx = wx + xx, sy = wy + y;
      ASSERT_TRUE(sx >= 0 && sx < 320 && sy >= 0 && sy < 240);
      const uint8_t* p = &rgb[(sy * 320 + sx) * 3];
      const uint16_t c = colours[(xx / 2 / 5 + y / 2 / 5) % 4];
      const uint8_t r = (c & 0xF800) ? 255 : 0, g = (c & 0x07E0) ? 255 : 0, b = (c & 0x001F) ? 255 : 0;
      if (p[0] != r || p[1] != g || p[2] != b) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "window at " << wx << "," << wy;
  os::destroypage(page);
  os::destroywindow(w);
}

}  // namespace
