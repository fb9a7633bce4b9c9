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
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "os/time.h"
#include "os/window.h"
#include "os/window_internal.h"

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

// The picture fits the window with its shape kept; a window point and the
// picture pixel it shows map both ways alike, so that a click lands on the
// pixel the player sees.
TEST(OsDisplay, ThePictureFitsTheWindowKeepingItsShape) {
  struct Case {
    int ww, wh, pw, ph;
    os::PicturePlace place;
  };
  const Case cases[] = {
      {800, 600, 800, 600, {0, 0, 800, 600}},      // its own size
      {1024, 768, 800, 600, {0, 0, 1024, 768}},    // the same shape, larger
      {1920, 1080, 800, 600, {240, 0, 1440, 1080}},  // wider: bars left and right
      {1280, 1024, 800, 600, {0, 32, 1280, 960}},  // taller: bars above and below
      {400, 300, 800, 600, {0, 0, 400, 300}},      // smaller
      {131, 45, 40, 30, {35, 0, 60, 45}},          // an odd width: the bars differ by a pixel
      {0, 600, 800, 600, {0, 0, 0, 600}},          // no window to speak of
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ww) + "x" + std::to_string(c.wh));
    const os::PicturePlace p = os::fitpicture(c.ww, c.wh, c.pw, c.ph);
    EXPECT_EQ(p.x, c.place.x);
    EXPECT_EQ(p.y, c.place.y);
    EXPECT_EQ(p.width, c.place.width);
    EXPECT_EQ(p.height, c.place.height);
    if (p.width < c.pw || p.height < c.ph) continue;
    // Every picture pixel's middle window pixel shows it again.
    for (int x = 0; x < c.pw; ++x) {
      int wx = x, wy = c.ph - 1;
      os::picturetowindow(c.ww, c.wh, c.pw, c.ph, &wx, &wy);
      ASSERT_GE(wx, p.x);
      ASSERT_LT(wx, p.x + p.width);
      os::windowtopicture(c.ww, c.wh, c.pw, c.ph, &wx, &wy);
      ASSERT_EQ(wx, x);
      ASSERT_EQ(wy, c.ph - 1);
    }
    // A point on a bar is off the picture, not on its edge.
    if (p.x > 0) {
      int wx = p.x - 1, wy = 0;
      os::windowtopicture(c.ww, c.wh, c.pw, c.ph, &wx, &wy);
      EXPECT_LT(wx, 0);
      wx = p.x + p.width;
      os::windowtopicture(c.ww, c.wh, c.pw, c.ph, &wx, &wy);
      EXPECT_GE(wx, c.pw);
    }
  }
}

// On the test clock, so that "less than a refresh" is exact: the window
// shows a changed frame at most once a refresh (the rest with the next
// one, nothing lost), and an unchanged frame not at all.
class DisplayPacing : public ::testing::Test {
 protected:
  void SetUp() override {
    os::settestclock(true);
    window_ = os::createwindow("pacing test", Proc, os::WS_VISIBLE, 0, -8192, -8192, 64, 48);
    page_ = os::createpage(64, 48, 16);
  }
  void TearDown() override {
    os::destroypage(page_);
    if (window_) os::destroywindow(window_);
    os::settestclock(false);
  }
  void Paint(uint16_t colour) {
    uint8_t* at;
    int pitch;
    ASSERT_EQ(os::lockpage(page_, &at, &pitch), 0);
    for (int y = 0; y < 48; ++y) std::fill_n(reinterpret_cast<uint16_t*>(at + y * pitch), 64, colour);
    os::unlockpage(page_);
  }
  // Time goes on, and the window's thread (this one) does what is due.
  static void Pass(uint32_t ms) {
    os::advancetestclock(ms);
    os::Msg m;
    while (os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) os::dispatchmessage(&m);
  }
  os::hwnd window_ = 0;
  os::Page* page_ = nullptr;
};

TEST_F(DisplayPacing, AChangedFrameIsShownOnceARefreshAndAnUnchangedOneNotAtAll) {
  ASSERT_NE(window_, 0u);
  Paint(0x1234);
  ASSERT_TRUE(os::presentpage(window_, page_));
  const uint32_t first = os::windowpresentcount();
  EXPECT_GE(first, 1u);
  // Three changes at once: the game reads the last back at once; the window
  // waits for the next refresh (60 a second on a screen that tells none).
  for (uint16_t c : {0x2222, 0x3333, 0x4444}) {
    Paint(c);
    ASSERT_TRUE(os::presentpage(window_, page_));
  }
  std::vector<uint16_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(os::lastframe(&px, &w, &h));
  EXPECT_EQ(px[0], 0x4444);
  Pass(0);
  EXPECT_EQ(os::windowpresentcount(), first);
  Pass(10);
  EXPECT_EQ(os::windowpresentcount(), first);
  Pass(10);
  EXPECT_EQ(os::windowpresentcount(), first + 1) << "the held-back frame, shown with the refresh";
  // The same pixels again, whole or in part: nothing for the window.
  Pass(100);
  const os::PresentRect r{8, 8, 16, 16};
  ASSERT_TRUE(os::presentpage(window_, page_));
  ASSERT_TRUE(os::presentrects(window_, page_, &r, 1));
  Pass(100);
  EXPECT_EQ(os::windowpresentcount(), first + 1);
  // Long after the last one, a change is shown at once.
  Paint(0x5555);
  ASSERT_TRUE(os::presentrects(window_, page_, &r, 1));
  EXPECT_EQ(os::windowpresentcount(), first + 2);
}

// ---- a real X server

using fmtest::EnvSet;
using fmtest::Which;
using fmtest::Xvfb;

// Windows on an X server of the test's own (320 x 240), whose screen is
// read back as RGB.
class OsDisplayOnX : public ::testing::Test {
 protected:
  static constexpr int kScreenW = 320, kScreenH = 240;
  // Pure colours: they come through the 24-bit screen unchanged.
  static constexpr uint16_t kColours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};

  void SetUp() override {
    import_ = Which("import");
    if (import_.empty()) GTEST_SKIP() << "imagemagick's import is not installed";
    if (!x_.Start()) GTEST_SKIP() << "Xvfb is not available";
    // SDL loads the X libraries itself and unloads them when it quits; kept
    // loaded, what they keep to the end is still known by their names to
    // the leak checker's suppressions.
    for (const char* lib : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXfixes.so.3",
                            "libXrandr.so.2", "libXss.so.1", "libX11-xcb.so.1", "libxkbcommon.so.0"})
      dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    display_ = std::make_unique<EnvSet>("DISPLAY", x_.display.c_str());
    driver_ = std::make_unique<EnvSet>("SDL_VIDEODRIVER", "x11");
  }
  // The window's own messages, its render among them.
  static void Pump() {
    os::Msg m;
    while (os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) os::dispatchmessage(&m);
  }
  // Presents the page a while, so that the window is mapped and shows it.
  static void ShowMapped(os::hwnd w, os::Page* page) {
    for (int i = 0; i < 20; ++i) {
      Pump();
      ASSERT_TRUE(os::presentpage(w, page));
      os::sleepms(25);
    }
  }
  // The screen as RGB, 3 bytes a pixel; empty when it cannot be read.
  std::vector<uint8_t> Screen() {
    const fmtest::TempDir tmp("fm-display");
    const std::string shot = tmp / "shot.rgb";
    const std::string cmd = import_ + " -display " + x_.display + " -window root -depth 8 rgb:" + shot;
    if (std::system(cmd.c_str()) != 0) return {};
    std::ifstream in(shot, std::ios::binary);
    std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (rgb.size() != size_t(kScreenW * kScreenH * 3)) return {};
    return rgb;
  }
  static bool Shows(const std::vector<uint8_t>& rgb, int x, int y, uint16_t colour) {
    const uint8_t* p = &rgb[size_t((y * kScreenW + x) * 3)];
    return p[0] == ((colour & 0xF800) ? 255 : 0) && p[1] == ((colour & 0x07E0) ? 255 : 0) &&
           p[2] == ((colour & 0x001F) ? 255 : 0);
  }

  fmtest::LeakCheckPause x11_keeps_its_own_;
  Xvfb x_;
  std::string import_;
  std::unique_ptr<EnvSet> display_, driver_;
};

TEST_F(OsDisplayOnX, PatternShowsInARealWindow) {
  // Half the window's size: every pixel is shown doubled.
  constexpr int W = 40, H = 30;
  os::hwnd w = os::createwindow("pattern", Proc, os::WS_VISIBLE, 0, 16, 24, 2 * W, 2 * H);
  ASSERT_NE(w, 0u);
  os::Page* page = os::createpage(W, H, 16);
  uint8_t* at;
  int pitch;
  ASSERT_EQ(os::lockpage(page, &at, &pitch), 0);
  for (int y = 0; y < H; ++y)
    for (int xx = 0; xx < W; ++xx)
      reinterpret_cast<uint16_t*>(at + y * pitch)[xx] = kColours[(xx / 5 + y / 5) % 4];
  os::unlockpage(page);
  ShowMapped(w, page);
  int wx = 0, wy = 0;
  ASSERT_TRUE(os::getwindowpos(w, &wx, &wy));
  const std::vector<uint8_t> rgb = Screen();
  ASSERT_FALSE(rgb.empty());
  int wrong = 0;
  for (int y = 0; y < 2 * H; ++y)
    for (int xx = 0; xx < 2 * W; ++xx) {
      const int sx = wx + xx, sy = wy + y;
      ASSERT_TRUE(sx >= 0 && sx < kScreenW && sy >= 0 && sy < kScreenH);
      if (!Shows(rgb, sx, sy, kColours[(xx / 2 / 5 + y / 2 / 5) % 4])) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "window at " << wx << "," << wy;
  os::destroypage(page);
  os::destroywindow(w);
}

// A window of another shape than the picture: the picture scaled by one and
// a half between black bars; rectangles presented later meet what was shown
// before without a seam, as one drawing of the whole frame would.
TEST_F(OsDisplayOnX, APictureBetweenBarsTakesItsRectanglesWithoutASeam) {
  constexpr int W = 40, H = 30, WW = 131, WH = 45;  // the picture at (35, 0), 60 x 45
  os::hwnd w = os::createwindow("bars", Proc, os::WS_VISIBLE, 0, 16, 24, WW, WH);
  ASSERT_NE(w, 0u);
  os::Page* page = os::createpage(W, H, 16);
  const auto paint = [&](int shift, const os::PresentRect* only) {
    uint8_t* at;
    int pitch;
    ASSERT_EQ(os::lockpage(page, &at, &pitch), 0);
    for (int y = 0; y < H; ++y)
      for (int xx = 0; xx < W; ++xx)
        if (!only || (xx >= only->x && xx < only->x + only->width && y >= only->y && y < only->y + only->height))
          reinterpret_cast<uint16_t*>(at + y * pitch)[xx] = kColours[(xx + 3 * y + shift) % 4];
    os::unlockpage(page);
  };
  paint(0, nullptr);
  ShowMapped(w, page);
  // Rectangles at odd places, each shown apart.
  const os::PresentRect rects[] = {{1, 1, 3, 2}, {17, 5, 7, 9}, {30, 27, 10, 3}, {0, 20, 1, 1}};
  for (const os::PresentRect& r : rects) {
    paint(1, &r);
    ASSERT_TRUE(os::presentrects(w, page, &r, 1));
    os::sleepms(40);
    Pump();
  }
  os::sleepms(40);
  Pump();
  std::vector<uint16_t> frame;
  int fw = 0, fh = 0;
  ASSERT_TRUE(os::lastframe(&frame, &fw, &fh));
  int wx = 0, wy = 0;
  ASSERT_TRUE(os::getwindowpos(w, &wx, &wy));
  const std::vector<uint8_t> rgb = Screen();
  ASSERT_FALSE(rgb.empty());
  int wrong = 0, bar = 0;
  for (int y = 0; y < WH; ++y)
    for (int xx = 0; xx < WW; ++xx) {
      uint16_t c = 0;
      if (xx >= 35 && xx < 95)  // the picture pixel under the window pixel's middle
        c = frame[size_t((2 * y + 1) * H / (2 * WH)) * W + size_t((2 * (xx - 35) + 1) * W / 120)];
      else
        ++bar;
      if (!Shows(rgb, wx + xx, wy + y, c)) ++wrong;
    }
  EXPECT_EQ(bar, (131 - 60) * 45);
  EXPECT_EQ(wrong, 0) << "window at " << wx << "," << wy;
  os::destroypage(page);
  os::destroywindow(w);
}

// Idle, the window's thread sleeps in SDL's wait on X: what it waits for
// still reaches it there, a message posted from another thread, its timer,
// and a click from the X server (which the wait must leave for the pump).
TEST_F(OsDisplayOnX, AsleepOnItsWindowTheThreadTakesAPostATimerAndAClick) {
  const std::string xdotool = Which("xdotool");
  if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed";
  constexpr int W = 40, H = 30;
  os::hwnd w = os::createwindow("asleep", Proc, os::WS_VISIBLE, 0, 16, 24, W, H);
  ASSERT_NE(w, 0u);
  os::Page* page = os::createpage(W, H, 16);
  ShowMapped(w, page);
  ASSERT_TRUE(os::windowing::sdlcanwait());
  // Waits (at most five seconds) for a message of the kind, handing the
  // others on.
  const auto await = [&](uint32_t kind, os::wparam* wp) {
    for (int i = 0; i < 50; ++i) {
      os::waitmessage(100);
      os::Msg m;
      while (os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) {
        if (m.message == kind) {
          if (wp) *wp = m.wp;
          return true;
        }
        os::dispatchmessage(&m);
      }
    }
    return false;
  };
  const uint64_t owner = os::windowing::myqueueid();
  std::thread poster([&] {
    os::sleepms(50);  // while the owner waits
    os::postthreadmessage(owner, os::WM_USER + 7, 42, 0);
  });
  os::wparam wp = 0;
  EXPECT_TRUE(await(os::WM_USER + 7, &wp));
  EXPECT_EQ(wp, 42u);
  poster.join();

  ASSERT_NE(os::settimer(w, 3, 30), 0u);
  wp = 0;
  EXPECT_TRUE(await(os::WM_TIMER, &wp));
  EXPECT_EQ(wp, 3u);
  os::killtimer(w, 3);

  // The pointer comes into the window first, so that the click's press is
  // the first event of its own wait.
  int wx = 0, wy = 0;
  ASSERT_TRUE(os::getwindowpos(w, &wx, &wy));
  const std::string x = "DISPLAY=" + x_.display + " " + xdotool + " ";
  const std::string move = x + "mousemove " + std::to_string(wx + W / 2) + " " + std::to_string(wy + H / 2);
  std::thread mover([&] { (void)std::system(move.c_str()); });
  EXPECT_TRUE(await(os::WM_MOUSEMOVE, nullptr));
  mover.join();
  std::thread clicker([&] { (void)std::system((x + "click 1").c_str()); });
  EXPECT_TRUE(await(os::WM_LBUTTONDOWN, nullptr));
  EXPECT_TRUE(await(os::WM_LBUTTONUP, nullptr));
  clicker.join();
  os::destroypage(page);
  os::destroywindow(w);
}

}  // namespace
