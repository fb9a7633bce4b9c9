/*
 * Exercises the display from mode search to presented frame against a driver whose answers are
 * scripted. A test builds a Driver, sets the display globals, calls setgraphicsmode, draws into a
 * locked window and reads the presented frame back to compare pixels. The globals displayflags,
 * displaypages, displayactive and windisplay are shared by the tests, so the fixture resets them
 * around each one. Driver callbacks and focus events are handled on other threads, hence the
 * atomics, the mutex and the polling loops.
 */
#include "lib/gfx/ddraw.h"

#include <SDL.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/grfinit.h"
#include "lib/gfx/vidwin.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/fatal.h"
#include "lib/sys/memman.h"
#include "lib/sys/threads.h"
#include "lib/sys/winthread.h"
#include "os/display.h"
#include "os/msgbox.h"
#include "os/thread.h"

namespace {

using Asked = std::vector<std::pair<int, int>>;

// A driver whose answers a test sets up, and which records each switch.
struct Driver {
  os::DisplayDriver d;
  // Guards asked, which the mode switch appends to on the window thread while the test thread
  // reads it through sizes().
  std::mutex lock;
  std::vector<os::DisplayModeInfo> asked;
  // May stay empty: the switch then reports MODE_SET with the requested mode unchanged.
  std::function<int(const os::DisplayModeInfo&, os::DisplayModeInfo*)> answer;

  explicit Driver(std::vector<os::DisplayModeInfo> modes) {
    d.modes = std::move(modes);
    d.setmode = [this](const os::DisplayModeInfo& a, os::DisplayModeInfo* set) {
      // The answer is copied under the lock but called after it is released, so an answer that
      // blocks or calls sizes() cannot deadlock.
      std::function<int(const os::DisplayModeInfo&, os::DisplayModeInfo*)> f;
      {
        std::lock_guard<std::mutex> lk(lock);
        asked.push_back(a);
        f = answer;
      }
      *set = a;
      // The result already holds the requested mode here, so an answer only writes the fields that
      // should differ, as the 1024 x 768 answer to an 800 x 600 request does.
      return f ? f(a, set) : os::MODE_SET;
    };
    // The os layer is handed the address of d and the callback captures this, so the object must
    // stay where it is until the destructor unregisters it.
    os::setdisplaydriver(&d);
  }
  // Runs at the end of the test body, before TearDown. The fixture's restoregraphics therefore
  // works without the scripted driver, unless a test restores graphics itself.
  ~Driver() { os::setdisplaydriver(nullptr); }
  Asked sizes() {
    std::lock_guard<std::mutex> lk(lock);
    Asked r;
    for (auto& a : asked) r.push_back({a.width, a.height});
    return r;
  }
};

// bpp is the storage size of a pixel and depth its colour bits: a 555 mode is 16 and 15.
os::DisplayModeInfo M(int w, int h, int bpp = 16, int depth = 16) { return {w, h, bpp, depth, 0, 1}; }

class Graphics : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    initmainthread();
    initmemmansize(512, 16 << 20);
  }
  static void TearDownTestSuite() { restorememman(); }
  void SetUp() override {
    displayflags = 1;  // full screen, as the game runs
    displaypages = 2;
    // Forgets the position an earlier test left behind. The windowed test relies on these values
    // to count as never placed and be centred.
    windisplay.x = -8192;
    windisplay.y = -8192;
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body early, so this cleanup cannot count on the test having
    // closed its display or set displayactive back to 1.
    restoregraphics();
    displayflags = 5;
    displaypages = 2;
    displayactive = 1;
  }
};

// The frame that reached the screen.
std::vector<uint16_t> Frame(int* w, int* h) {
  std::vector<uint16_t> px;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
  // function that returns one.
  EXPECT_TRUE(os::lastframe(&px, w, h));
  return px;
}

TEST_F(Graphics, DefaultsOfTheRequest) {
  Driver drv({M(640, 480), M(800, 600), M(1024, 768)});
  // Zero for width, height and depth asks for the defaults. All three modes are large enough, and
  // the narrowest, 640 x 480, is taken at 16 bits.
  setgraphicsmode(0, 0, 0);
  ASSERT_EQ(graphicsstate, 7);
  EXPECT_EQ(drv.sizes(), (Asked{{640, 480}}));
  EXPECT_EQ(displaywidth.load(), 640);
  EXPECT_EQ(displayheight.load(), 480);
  EXPECT_EQ(displaydepth(), 16);
  EXPECT_EQ(displaypages, 2);
}

TEST_F(Graphics, SearchTakesTheNarrowestLargeEnoughModeAndSkipsARefusedOne) {
  Driver drv({M(640, 480), M(1024, 768)});
  drv.answer = [](const os::DisplayModeInfo& a, os::DisplayModeInfo*) {
    return a.width == 1024 ? os::MODE_REFUSED : os::MODE_SET;
  };
  setgraphicsmode(800, 600, 16);
  ASSERT_EQ(graphicsstate, 7);
  // 1024 x 768 first; refused, then 600 x 400 finds 640 x 480.
  EXPECT_EQ(drv.sizes(), (Asked{{1024, 768}, {640, 480}}));
  // The table keeps the driver's order, so index 1 is the refused 1024 x 768 mode.
  EXPECT_TRUE(windisplay.modes[1].flags & MODE_FAILED);
  EXPECT_FALSE(windisplay.modes[0].flags & MODE_FAILED);
  EXPECT_EQ(windisplay.modeindex, 0);
  // The width reported is that of the mode obtained, not the 800 that was asked for.
  EXPECT_EQ(displaywidth.load(), 640);
}

TEST_F(Graphics, ModeSwitchRunsOnTheWindowThread) {
  Driver drv({M(640, 480)});
  std::atomic<uint64_t> on{0};
  drv.answer = [&](const os::DisplayModeInfo&, os::DisplayModeInfo*) {
    on = os::currentthreadid();
    return os::MODE_SET;
  };
  setgraphicsmode(640, 480, 16);
  ASSERT_EQ(graphicsstate, 7);
  // Zero would mean the callback never ran, and the next comparison would then pass without
  // proving anything.
  EXPECT_NE(on.load(), 0u);
  EXPECT_NE(on.load(), os::currentthreadid());
  EXPECT_EQ(on.load(), os::windowthread(windisplay.window.load()));
}

TEST_F(Graphics, WindowedDisplayNeverPlacedIsCentredOnTheScreen) {
  Driver drv({M(640, 480)});
  displayflags = 0;
  setgraphicsmode(640, 480, 16);
  ASSERT_EQ(graphicsstate, 7);
  int sw = 0, sh = 0;
  os::screensize(&sw, &sh);
  // On a 1920 x 1080 screen, for example, the window would land at (640, 300).
  EXPECT_EQ(windisplay.x.load(), (sw - 640) / 2);
  EXPECT_EQ(windisplay.y.load(), (sh - 480) / 2);
  EXPECT_TRUE(drv.sizes().empty()) << "a window needs no mode switch";
  EXPECT_EQ(displaywidth.load(), 640);
  EXPECT_EQ(displaydepth(), 16);
}

TEST_F(Graphics, MoreThanTwoPagesFailsEveryModeAndEndsTheSearch) {
  Driver drv({M(640, 480), M(800, 600)});
  // The requested size matches a listed mode exactly, so the page count alone makes this request
  // fail.
  displaypages = 3;
  setgraphicsmode(640, 480, 16);
  EXPECT_EQ(graphicsstate, 0);
  EXPECT_STREQ(displayfailure, "ONLY 1 OR 2 VIDEO PAGES SUPPORTED.");
  EXPECT_EQ(windisplay.primary, nullptr);
}

TEST_F(Graphics, EqualExcessTakesTheEarlierModeAndA555ModeCountsAs16Bits) {
  // Both modes exceed the requested width by 224. The second matches the height exactly and the
  // first is 168 rows too tall, yet the first wins: only width is weighed, and a tie goes to list
  // order.
  Driver drv({M(1024, 768, 16, 15), M(1024, 600, 16, 15)});
  setgraphicsmode(800, 600, 16);
  ASSERT_EQ(graphicsstate, 7);
  EXPECT_EQ(drv.sizes(), (Asked{{1024, 768}}));
  EXPECT_EQ(windisplay.modes[0].depth, 15);
  EXPECT_EQ(displaydepth(), 15);
}

TEST_F(Graphics, WithoutSixteenBitModesTheSearchEndsAtEightBitsThenTheDefault) {
  {
    Driver drv({M(800, 600, 32, 32), M(640, 480, 8, 8)});
    setgraphicsmode(800, 600, 16);
    ASSERT_EQ(graphicsstate, 7);
    // The 32-bit mode has the exact size but is never tried: the search goes from 16 bits down to
    // 8 and accepts the smaller mode there.
    EXPECT_EQ(drv.sizes(), (Asked{{640, 480}}));
    EXPECT_EQ(drv.asked[0].bpp, 8);
    // Ends the first display while its driver is still registered, so that the second half starts
    // from nothing.
    restoregraphics();
  }
  {
    // Nothing fits and the default is refused too: one more round with
    // software emulation, then the graphics system gives up.
    Driver drv({M(800, 600, 32, 32)});
    drv.answer = [](const os::DisplayModeInfo&, os::DisplayModeInfo*) { return os::MODE_REFUSED; };
    setgraphicsmode(800, 600, 16);
    EXPECT_EQ(graphicsstate, 0);
    // The default is tried although the driver does not list it, once in each round. The listed
    // 32-bit mode is not asked for at all.
    EXPECT_EQ(drv.sizes(), (Asked{{640, 480}, {640, 480}}));
    // The fixture starts with flags of 1, so this bit can only have been set on the way to the
    // second round.
    EXPECT_TRUE(displayflags.load() & 0x80);
  }
}

TEST_F(Graphics, PostponedRequestCompletesWhenTheDisplayIsBack) {
  Driver drv({M(800, 600)});
  std::atomic<int> tries{0};
  drv.answer = [&](const os::DisplayModeInfo&, os::DisplayModeInfo*) {
    // fetch_add returns the old count: calls 0 and 1 are told to retry and call 2 succeeds, three
    // calls in all.
    return tries.fetch_add(1) < 2 ? os::MODE_RETRY : os::MODE_SET;
  };
  setgraphicsmode(800, 600, 16);
  ASSERT_EQ(graphicsstate, 7);
  EXPECT_EQ(tries.load(), 3);
  // A postponed switch is not a refusal, so the mode must stay available to later searches.
  EXPECT_FALSE(windisplay.modes[0].flags & MODE_FAILED);
  // In the background a request waits until the display is in front again.
  displayactive = 0;
  std::thread back([] {
    threadsleep(300);
    displayactive = 1;
  });
  // Blocks until the helper thread sets displayactive. EXPECT keeps the test going to the join;
  // returning with a joinable thread would terminate the program.
  EXPECT_EQ(resetgraphicsmode(0), 1);
  back.join();
  EXPECT_EQ(tries.load(), 4);
}

TEST_F(Graphics, ARequestPostponedInTheBackgroundBringsTheDisplayToTheFront) {
  Driver drv({M(800, 600)});
  setgraphicsmode(800, 600, 16);
  ASSERT_EQ(graphicsstate, 7);
  // Another program's window takes the focus, as when several start at once.
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  ASSERT_EQ(SDL_PushEvent(&lost), 1);
  // The event is handled asynchronously, so this polls for up to about five seconds and stops as
  // soon as the display counts as inactive.
  for (int i = 0; i < 500 && displayactive.load(); ++i) threadsleep(10);
  ASSERT_EQ(displayactive.load(), 0);
  // Nobody else brings it back; should the request wait for that, the test
  // does it, so that it ends. And once the display has come to the front,
  // a further program's window takes the focus again.
  std::atomic<bool> finished{false}, rescued{false};
  // Watches for about four seconds. It takes the focus away once, the first time the display is
  // active again, and activates the display itself only if the request is still waiting at the
  // end.
  std::thread others([&] {
    bool stolen = false;
    for (int i = 0; i < 400 && !finished; ++i) {
      if (!stolen && displayactive.load()) {
        stolen = true;
        SDL_PushEvent(&lost);
      }
      threadsleep(10);
    }
    if (!finished) {
      rescued = true;
      displayactive = 1;
    }
  });
  EXPECT_EQ(resetgraphicsmode(0), 1);
  finished = true;
  others.join();
  EXPECT_FALSE(rescued) << "the postponed request waited for someone else to bring the display back";
  // One switch for the start and one for the reset: the second loss of focus must not cause
  // another.
  EXPECT_EQ(drv.sizes(), (Asked{{800, 600}, {800, 600}}));
}

TEST_F(Graphics, SmallerModeIsCentredInTheOneTheDriverSets) {
  Driver drv({M(800, 600)});
  drv.answer = [](const os::DisplayModeInfo& a, os::DisplayModeInfo* set) {
    *set = a;
    set->width = 1024;
    set->height = 768;
    return os::MODE_SET;
  };
  setgraphicsmode(800, 600, 16);
  ASSERT_EQ(graphicsstate, 7);
  EXPECT_EQ(displaywidth.load(), 800);
  EXPECT_EQ(displayheight.load(), 600);
  // The borders are half the difference: (1024 - 800) / 2 = 112 and (768 - 600) / 2 = 84.
  EXPECT_EQ(windisplay.x.load(), 112);
  EXPECT_EQ(windisplay.y.load(), 84);
  ASSERT_TRUE(hiddenwindow());
  clearwindow(0);
  // Marking the first and last client pixels shows an error in the offset or in the row length.
  writepixel(0, 0, 0xF800);
  writepixel(799, 599, 0x001F);
  pageflip();
  int w = 0, h = 0;
  auto px = Frame(&w, &h);
  ASSERT_EQ(w, 1024);
  ASSERT_EQ(h, 768);
  // The frame is the whole driver mode, so a row is 1024 pixels long and client pixel (0, 0) sits
  // at index 84 * 1024 + 112 = 86128.
  EXPECT_EQ(px[84 * 1024 + 112], 0xF800);
  EXPECT_EQ(px[(84 + 599) * 1024 + 112 + 799], 0x001F);
  EXPECT_EQ(px[0], 0);
}

// Draws a pattern into the hidden page and flips it, for each way of
// presenting the hidden page.
TEST_F(Graphics, PatternDrawnAndFlippedIsReadBackPixelForPixel) {
  // flags goes into displayflags; chain and back say which surfaces the configuration must then
  // have made. With neither, the hidden page is no surface of its own kind in either place.
  struct Case {
    const char* name;
    int flags;
    bool chain, back;
  } cases[] = {
      {"flip chain", 1, true, false},
      {"one page with a back surface", 1 | 0x40, false, true},
      {"back buffer in library memory", 1 | 8, false, false},
      {"windowed", 0, true, false},
  };
  Driver drv({M(640, 480), M(800, 600)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    displayflags = c.flags;
    setgraphicsmode(800, 600, 16);
    ASSERT_EQ(graphicsstate, 7);
    EXPECT_EQ(windisplay.primary->attached != nullptr, c.chain);
    // back may also refer to the chained page, so only an unchained one counts as a separate back
    // surface.
    EXPECT_EQ(windisplay.back != nullptr && !windisplay.back->chained, c.back);
    ASSERT_NE(gethiddenwindow(), nullptr);
    // Two frames, so that both pages of a chain get shown. The frame term changes every pixel,
    // which exposes a stale page.
    for (int frame = 0; frame < 2; ++frame) {
      ASSERT_TRUE(hiddenwindow());
      // The cast wraps at 65536: pixel (799, 599) of frame 1 is 5593 + 78469 + 999 = 85061, stored
      // as 19525.
      for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) writepixel(x, y, uint16_t(x * 7 + y * 131 + frame * 999));
      pageflip();
      int w = 0, h = 0;
      auto px = Frame(&w, &h);
      ASSERT_EQ(w, 800);
      ASSERT_EQ(h, 600);
      // Mismatches are counted so that a broken path gives one failure instead of up to 480000.
      int wrong = 0;
      for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) wrong += px[y * 800 + x] != uint16_t(x * 7 + y * 131 + frame * 999);
      EXPECT_EQ(wrong, 0) << "frame " << frame;
    }
    restoregraphics();
  }
}

TEST_F(Graphics, ZoneFlipPresentsOnlyTheMergedZones) {
  Driver drv({M(640, 480)});
  for (int flags : {1, 1 | 8}) {
    SCOPED_TRACE(flags);
    displayflags = flags;
    setgraphicsmode(640, 480, 16);
    ASSERT_EQ(graphicsstate, 7);
    // Present from a memory window, as the game's screen flush does, and
    // from the hidden video window.
    Window* mem = createwindow(640, 480, 16, 0);
    for (Window* from : {mem, gethiddenwindow()}) {
      // With the back buffer in library memory the hidden window has no surface, and that
      // combination is skipped.
      if (!from->surface && from != mem) continue;
      // Static, so that the callback can reach it without a capture. It outlives each pass and is
      // therefore zeroed below.
      static int restores;
      restores = 0;
      zoneinit([] { ++restores; }, 16);
      setwindow(from);
      fillrect(0, 0, 640, 480, 0x1111);
      zoneflip();  // the first two copy everything
      zoneflip();
      EXPECT_EQ(restores, 2);
      int w, h;
      auto before = Frame(&w, &h);
      ASSERT_EQ(before.size(), size_t(640 * 480));
      EXPECT_EQ(before[479 * 640 + 639], 0x1111);
      setwindow(from);
      // Changes the whole window, but only the two rectangles marked next may reach the screen.
      fillrect(0, 0, 640, 480, 0x2222);
      zonerect(0, 0, 10, 10);
      zonerect(5, 5, 10, 10);
      const uint32_t presents = os::presentcount();
      zoneflip();
      EXPECT_EQ(os::presentcount(), presents + 1) << "one presentation per frame";
      EXPECT_EQ(restores, 4);  // one per zone of the frame
      auto after = Frame(&w, &h);
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
          // The zones are given as position and size, so the second spans 5 to 14. Together they
          // cover 100 + 100 - 25 = 175 pixels.
          const bool in = (x < 10 && y < 10) || (x >= 5 && x < 15 && y >= 5 && y < 15);
          ASSERT_EQ(after[y * 640 + x], in ? 0x2222 : 0x1111) << x << "," << y;
        }
      // The window holds 0x2222 here too; the old colour on screen proves that the flip copied no
      // more than the zones.
      EXPECT_EQ(after[100 * 640 + 100], 0x1111);
      releasewindow();
      zonerestore();
    }
    disposewindow(mem);
    restoregraphics();
  }
}

TEST_F(Graphics, LostPageIsRestoredAtTheNextLockAndRebuiltWhenItCannotBe) {
  Driver drv({M(640, 480)});
  setgraphicsmode(640, 480, 16);
  ASSERT_EQ(graphicsstate, 7);
  // Taken before the loss: a restored page has lost its picture, so the lock must also ask for a
  // redraw.
  uint32_t redraws = redrawcount();
  os::losepage(windisplay.primary->page);
  ASSERT_TRUE(displaywindow());
  EXPECT_FALSE(os::pagelost(windisplay.primary->page));
  EXPECT_GT(redrawcount(), redraws);
  writepixel(3, 4, 0x7777);
  releasewindow();
  int w, h;
  EXPECT_EQ(Frame(&w, &h)[4 * 640 + 3], 0x7777);

  // A page that will not come back: the display is made again on its mode.
  // (Pointers may be reused by the rebuild, so the page's state tells.)
  os::losepage(windisplay.primary->page, 1000);
  ASSERT_TRUE(displaywindow());
  EXPECT_FALSE(os::pagelost(windisplay.primary->page));
  EXPECT_EQ(displaywidth.load(), 640);
  writepixel(1, 1, 0x1234);
  releasewindow();
  EXPECT_EQ(Frame(&w, &h)[1 * 640 + 1], 0x1234);

  // Lost for good in the middle of a zone flip: that frame goes nowhere
  // (the rebuild would wait on the flip's own hold), the next lock rebuilds.
  Window* mem = createwindow(640, 480, 16, 0);
  zoneinit([] {}, 8);
  setwindow(mem);
  os::losepage(windisplay.primary->page, 1000);
  zoneflip();
  // Still lost after the flip, which shows that the flip did not try to rebuild the display.
  EXPECT_TRUE(os::pagelost(windisplay.primary->page));
  releasewindow();
  zonerestore();
  disposewindow(mem);
  ASSERT_TRUE(displaywindow());
  EXPECT_FALSE(os::pagelost(windisplay.primary->page));
  writepixel(2, 2, 0x4321);
  releasewindow();
  EXPECT_EQ(Frame(&w, &h)[2 * 640 + 2], 0x4321);

  // Not in front in full screen: drawing goes to the scratch window.
  displayactive = 0;
  EXPECT_FALSE(displaywindow());
  // The failed lock still leaves a window selected, 8 pixels wide, so drawing code that ignores
  // the result has somewhere to write.
  EXPECT_EQ(currentwindow.width, 8);
  releasewindow();
  displayactive = 1;
}

TEST_F(Graphics, PageFlipWithoutHiddenWindowDoesNothing) {
  Driver drv({M(640, 480)});
  displaypages = 1;
  setgraphicsmode(640, 480, 16);
  ASSERT_EQ(graphicsstate, 7);
  EXPECT_EQ(gethiddenwindow(), nullptr);
  EXPECT_EQ(displaypages, 1);
  const uint32_t n = os::presentcount();
  pageflip();
  EXPECT_EQ(os::presentcount(), n);
}

// A fatal error raised while the primary thread draws must not keep the
// display locked under its box: the window thread paints under that lock,
// and the exit list after the box takes the display apart.
TEST_F(Graphics, FatalErrorWhileDrawingEndsTheDrawingBeforeItsBox) {
  // The threadsafe style runs the test binary again for the child, which then starts its own
  // window thread; a plain fork would carry over only the calling thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Driver drv({M(640, 480)});
        setgraphicsmode(640, 480, 16);
        if (graphicsstate != 7 || !displaywindow() || !surfacelocked()) _exit(1);
        os::setmessageboxcapture([](const char*, const char*, unsigned) {
          std::fprintf(stderr, "locked under the box %d\n", surfacelocked());
          std::fflush(stderr);
          // Leaves at once, without the exit handlers, so the result depends only on the state
          // seen when the box would open.
          _exit(0);
          return os::IDOK;
        });
        FATAL("test - DRAWING.\n");
      },
      ::testing::ExitedWithCode(0), "locked under the box 0");
}

TEST_F(Graphics, VideoWindowsFollowTheirSurface) {
  Driver drv({M(800, 600)});
  setgraphicsmode(800, 600, 16);
  ASSERT_EQ(graphicsstate, 7);
  DisplaySurface* src = makesurface(nullptr, 800, 600, 16, 0, 0, SURF_OFFSCREEN, 0);
  ASSERT_NE(src, nullptr);
  int sw, sh, sd, sp;
  uint8_t* sa;
  ASSERT_TRUE(getsurfaceinfo(src, &sw, &sh, &sd, &sp, &sa));
  EXPECT_EQ(sw, 800);
  // Each source pixel encodes its own position modulo 65536, so a shifted copy is noticed.
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) reinterpret_cast<uint16_t*>(sa + y * sp)[x] = uint16_t(x + y * 800);
  Window* sv = makevideowindow(800, 600, sp, 16, 0, sa, src);
  Window* dv = gethiddenwindow();
  ASSERT_TRUE(setwindow(dv));
  clearwindow(0);
  releasewindow();
  const Window saved = *dv;
  // The clip is half-open, from (100, 50) up to but not including (200, 90), which makes the 100 *
  // 40 pixels counted below.
  setwindowclip(dv, 100, 50, 200, 90);
  movevideowindow(sv, dv, 0, 0, 0);
  // A source placed wholly outside the clip copies nothing.
  movevideowindow(sv, dv, 300, 0, 0);
  *dv = saved;
  ASSERT_TRUE(setwindow(dv));
  int copied = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const uint16_t v = uint16_t(readpixel(x, y));
      const bool in = x >= 100 && x < 200 && y >= 50 && y < 90;
      if (in) {
        ASSERT_EQ(v, uint16_t(x + y * 800)) << x << "," << y;
        ++copied;
      } else {
        ASSERT_EQ(v, 0) << x << "," << y;
      }
    }
  EXPECT_EQ(copied, 100 * 40);
  releasewindow();

  // A lock at another pitch rebuilds the row table and keeps a clip that fits.
  setwindowclip(sv, 10, 20, 30, 40);
  // Only the tables are checked after this; nothing is drawn through the window at the made-up
  // pitch.
  updatevideowindow(sv, 2048, sa);
  EXPECT_EQ(sv->rowtable[3], 3 * 2048);
  EXPECT_EQ(sv->minx, 10);
  EXPECT_EQ(sv->maxy, 40);
  // Column offsets are in bytes: pixel 5 at 16 bits starts at byte 10.
  EXPECT_EQ(sv->coltable[5], 10);
  disposevideowindow(sv);
  Window* big = makevideowindow(1280, 1024, 2560, 16, 0, sa, src);
  EXPECT_EQ(big->width, 1280);
  disposevideowindow(big);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pitch matches the width, 1281 * 2 = 2562, so the width one past the accepted 1280 is what
  // gets rejected.
  EXPECT_DEATH(makevideowindow(1281, 10, 2562, 16, 0, sa, src), "makevideowindow - INVALID WINDOW DIMENSIONS");
  // The test owns this surface, made without a display. Its page goes first, because the pointer
  // to it is read from the structure deleted next.
  os::destroypage(src->page);
  delete src;
}

TEST_F(Graphics, BlitRotatesMirrorsAndSkipsTheKey) {
  Driver drv({M(640, 480)});
  setgraphicsmode(640, 480, 16);
  ASSERT_EQ(graphicsstate, 7);
  DisplaySurface* s = makesurface(nullptr, 3, 2, 16, 0, 0, SURF_OFFSCREEN, 0);
  DisplaySurface* t = makesurface(nullptr, 3, 3, 16, 0, 0, SURF_OFFSCREEN, 0);
  ASSERT_TRUE(s && t);
  int w, h, dp, sp, tp;
  uint8_t *sa, *ta;
  getsurfaceinfo(s, &w, &h, &dp, &sp, &sa);
  getsurfaceinfo(t, &w, &h, &dp, &tp, &ta);
  // Source:  1 2 3
  //          4 0 6   (0 is the key colour)
  const uint16_t src[2][3] = {{1, 2, 3}, {4, 0, 6}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) reinterpret_cast<uint16_t*>(sa + y * sp)[x] = src[y][x];
  auto at = [&](int x, int y) { return reinterpret_cast<uint16_t*>(ta + y * tp)[x]; };
  // A quarter turn swaps the sides, so those cases use a 2 x 3 destination. A 9 in want marks a
  // pixel the blit must leave alone.
  struct Case {
    uint32_t options;
    int dw, dh;
    uint16_t want[3][3];
  } cases[] = {
      {0, 3, 2, {{1, 2, 3}, {4, 0, 6}, {9, 9, 9}}},
      {4, 3, 2, {{3, 2, 1}, {6, 0, 4}, {9, 9, 9}}},
      {8, 3, 2, {{4, 0, 6}, {1, 2, 3}, {9, 9, 9}}},
      {2, 3, 2, {{6, 0, 4}, {3, 2, 1}, {9, 9, 9}}},
      {1, 2, 3, {{4, 1, 9}, {0, 2, 9}, {6, 3, 9}}},
      {3, 2, 3, {{3, 6, 9}, {2, 0, 9}, {1, 4, 9}}},
      {0x10, 3, 2, {{1, 2, 3}, {4, 9, 6}, {9, 9, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // Refilled for every case, so leftovers of the previous blit cannot pass as results. With
    // option 0x10 the key pixel in the middle of the second row keeps this 9.
    ASSERT_TRUE(fillsurface(t, 0, 0, 3, 3, 9));
    ASSERT_TRUE(blitsurface(s, 0, 0, 3, 2, t, 0, 0, c.dw, c.dh, c.options));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(at(x, y), c.want[y][x]) << x << "," << y;
  }
  os::destroypage(s->page);
  os::destroypage(t->page);
  delete s;
  delete t;
}

}  // namespace
