#include "app/ui/sliding_graphic.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "app/ui/main_loop_testing.h"
#include "app/ui/widget_testing.h"
#include "os/time.h"

namespace {

constexpr uint16_t kBackground = 0x1082, kImage = 0x07E0, kOldDrawn = 0x4208;
constexpr int kImageWidth = 40, kImageHeight = 20;

// A screen that counts its ticks and what was presented after the first.
class SlideScreen : public Screen {
 public:
  explicit SlideScreen(SlidingGraphic* g) : graphic(g) {
    Open(2);
    AddControl(g);
  }
  bool Idle() override {
    // The first tick's flush has run by the second.
    if (ticks == 1) presentsAfterFirst = os::presentcount();
    const bool result = Screen::Idle();
    if (ticks++ == 0) leftAfterFirst = graphic->rect.left;
    return result;
  }
  SlidingGraphic* graphic;
  std::atomic<int> ticks{0};
  int32_t leftAfterFirst = 0;
  uint32_t presentsAfterFirst = 0;
};

class SlidingGraphics : public uitest::MainLoopTest {
 protected:
  void SetUp() override {
    MainLoopTest::SetUp();
    images = std::make_unique<uitest::TestImages>(
        std::vector<std::vector<uint8_t>>{uitest::PictureBank(kImageWidth, kImageHeight, kImage)});
    Fill(EraseBuffer(), {0, 0, kWidth, kHeight}, kBackground);
    Fill(Drawn(), {0, 0, kWidth, kHeight}, kOldDrawn);
    Show();
  }
  void TearDown() override {
    images.reset();
    MainLoopTest::TearDown();
  }
  // Runs the screen's ticks under the main loop.
  void Slide(SlideScreen& screen) {
    gCurrentScreen = &screen;
    RunLoop([&] { EXPECT_TRUE(WaitFor([&] { return screen.ticks >= 5; })); });
  }
  std::unique_ptr<uitest::TestImages> images;
};

TEST_F(SlidingGraphics, TheIdFormStartsAtTheRightAndEndsExactlyAtItsStop) {
  const Point at{20, 100};
  SlidingGraphic* g = new SlidingGraphic(CONTROL_VISIBLE, 0, &at, nullptr, 1);
  EXPECT_EQ(g->rect, (Rect{650, 100, 650 + kImageWidth, 100 + kImageHeight}));
  EXPECT_EQ(g->stopX, 110);
  EXPECT_EQ(g->arrived, 0u);
  SlideScreen screen(g);
  Slide(screen);
  EXPECT_EQ(screen.leftAfterFirst, 110) << "the whole slide runs in the first tick";
  EXPECT_EQ(g->arrived, 1u);
  EXPECT_EQ(g->rect, (Rect{110, 100, 650 + kImageWidth, 100 + kImageHeight}));
  // The ticks after it present nothing and move nothing.
  EXPECT_EQ(os::presentcount(), screen.presentsAfterFirst);
  // The image where it stopped, the path behind it clear to the background.
  const std::vector<uint16_t> frame = Frame();
  auto px = [&](int x, int y) { return frame[size_t(y) * kWidth + x]; };
  EXPECT_EQ(px(110, 100), kImage);
  EXPECT_EQ(px(149, 119), kImage);
  EXPECT_EQ(px(109, 110), kOldDrawn);
  for (int x = 150; x < 650 + kImageWidth; x += 7) ASSERT_EQ(px(x, 110), kBackground) << x;
}

// A pass that comes late (a busy machine) moves the image farther than it
// is wide between two draws: the path it jumped over is cleared too. The
// game's clock jumps 60 ms at a time (three steps of 20 pixels) while the
// pass runs, so that the last draw before the stop is at 170, 20 pixels
// right of where the stopped image ends.
TEST_F(SlidingGraphics, ALatePassJumpingFartherThanTheImageStillClearsThePath) {
  const Point at{20, 100};
  SlidingGraphic* g = new SlidingGraphic(CONTROL_VISIBLE, 0, &at, nullptr, 1);
  SlideScreen screen(g);
  os::settestclock(true);
  std::atomic<bool> done{false};
  std::thread late([&] {
    while (!done) {
      os::advancetestclock(60);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  g->Idle();
  done = true;
  late.join();
  os::settestclock(false);
  EXPECT_EQ(g->arrived, 1u);
  EXPECT_EQ(g->rect.left, 110);
  EXPECT_EQ(Pixel(Drawn(), 110, 110), kImage);
  for (int x = 150; x < 650 + kImageWidth; x += 5) ASSERT_EQ(Pixel(Drawn(), x, 110), kBackground) << x;
}

TEST_F(SlidingGraphics, WithoutAnImageTheIdFormIsNoWideAndStillArrives) {
  const Point at{20, 100};
  SlidingGraphic* g = new SlidingGraphic(CONTROL_VISIBLE, kNoImageId, &at, nullptr, 1);
  EXPECT_EQ(g->rect.left, 650);
  EXPECT_EQ(g->rect.right, 650);
  SlideScreen screen(g);
  Slide(screen);
  EXPECT_EQ(g->arrived, 1u);
  EXPECT_EQ(g->rect.left, 110);
}

TEST_F(SlidingGraphics, TheRectangleFormSlidesFromItsOwnLeftAndNeverPastTheStop) {
  struct Case {
    int32_t left;
    const char* what;
  };
  // 125: the first step of 20 pixels would pass the stop; 110 and 90 are
  // put at the stop in the first pass (90 jumps right).
  for (const Case c : {Case{125, "just right of the stop"}, Case{110, "at the stop"}, Case{90, "left of it"}}) {
    SCOPED_TRACE(c.what);
    Fill(Drawn(), {0, 0, kWidth, kHeight}, kOldDrawn);
    Show();
    const Rect r{c.left, 300, c.left + kImageWidth, 300 + kImageHeight};
    SlidingGraphic* g = new SlidingGraphic(CONTROL_VISIBLE, 7, &r, 0, nullptr, 1);
    EXPECT_EQ(g->rect, r);
    SlideScreen screen(g);
    const uint32_t before = os::presentcount();
    Slide(screen);
    EXPECT_EQ(g->arrived, 1u);
    EXPECT_EQ(g->rect.left, 110);
    EXPECT_EQ(g->rect.right, r.right);
    EXPECT_EQ(Pixel(Drawn(), 110, 300), kImage);
    if (c.left <= 110) {
      // One pass: one copy to the display, then the flush of the erase.
      EXPECT_EQ(screen.presentsAfterFirst - before, 2u);
      EXPECT_EQ(FramePixel(112, 305), kImage);
    }
    if (c.left < 110) {
      EXPECT_EQ(FramePixel(c.left, 305), kBackground) << "the old place erased";
    }
  }
}

}  // namespace
