#include "app/ui/sparkle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/res/brush.h"
#include "app/res/brush_table.h"
#include "app/ui/main_loop_testing.h"
#include "app/ui/ui_testing.h"
#include "app/util/random.h"
#include "os/time.h"

namespace {

constexpr uint16_t kBackground = 0x1082;

// Seeds of the shared random numbers whose next draws pass the test.
bool FindSeed(int draws, const std::function<bool(const std::vector<int>&)>& wanted, uint8_t* first, uint8_t* second) {
  const uint8_t savedFirst = gRandIndex, savedSecond = gRandIndex2;
  bool found = false;
  for (int a = 0; a < 256 && !found; ++a)
    for (int b = 0; b < 256 && !found; ++b) {
      gRandIndex = uint8_t(a);
      gRandIndex2 = uint8_t(b);
      std::vector<int> v;
      for (int k = 0; k < draws; ++k) v.push_back(Random15());
      if (wanted(v)) {
        *first = uint8_t(a);
        *second = uint8_t(b);
        found = true;
      }
    }
  gRandIndex = savedFirst;
  gRandIndex2 = savedSecond;
  return found;
}

// One try (the next wait is five seconds or more) at a point well inside
// the screen.
bool OneTryInTheMiddle(const std::vector<int>& v) {
  const int x = v[1] % 800, y = v[2] % 600;
  return v[0] % 10 >= 5 && x >= 100 && x < 700 && y >= 100 && y < 500;
}

// A screen of one sparkle that notes, tick by tick, how many random numbers
// its pass drew and what it presented.
class SparkleScreen : public Screen {
 public:
  SparkleScreen() {
    Open(4);
    sparkle = new SparkleControl;
    AddControl(sparkle);
  }
  bool Idle() override {
    const uint8_t before = gRandIndex;
    const bool result = Screen::Idle();
    const int drawn = uint8_t(gRandIndex - before);
    draws.push_back(drawn);
    totalDraws += drawn;
    seenX = gMouseX;
    ++ticks;
    return result;
  }
  SparkleControl* sparkle = nullptr;
  std::vector<int> draws;  // main thread only
  std::atomic<int> totalDraws{0};
  std::atomic<int> ticks{0};
  std::atomic<int32_t> seenX{-1};
};

// The data set's stars over a plain background.
class Sparkle : public uitest::MainLoopTest {
 protected:
  void SetUp() override {
    MainLoopTest::SetUp();
    Fill(EraseBuffer(), {0, 0, kWidth, kHeight}, kBackground);
    Fill(Drawn(), {0, 0, kWidth, kHeight}, kBackground);
    Show();
    screen = std::make_unique<SparkleScreen>();
  }
  void TearDown() override {
    screen.reset();
    MainLoopTest::TearDown();
  }
  void Run(const std::function<void()>& player) {
    gCurrentScreen = screen.get();
    RunLoop(player);
  }
  void AdvanceClock(uint32_t ms) {
    clock_ += ms;
    os::settickoffset(clock_);
  }
  // The pointer rests at (400, 300) and the shared wait ends with the next
  // tick, whose draws come from the seeds.
  void Arm(uint8_t first, uint8_t second) {
    os::notepointer(400, 300);
    const int32_t regions = screen->sparkle->regionCount;
    screen->sparkle->regionCount = 0;
    screen->Idle();
    screen->sparkle->regionCount = regions;
    screen->draws.clear();
    screen->totalDraws = 0;
    screen->ticks = 0;
    gRandIndex = first;
    gRandIndex2 = second;
    AdvanceClock(10000);
  }
  // The whole screen glints, and the next tick twinkles once in its middle;
  // *presents is the count of presentations before it.
  void ArmOneTwinkle(uint32_t* presents) {
    screen->sparkle->AddRegion(0, 0, kWidth, kHeight);
    uint8_t a = 0, b = 0;
    ASSERT_TRUE(FindSeed(3, OneTryInTheMiddle, &a, &b));
    Arm(a, b);
    *presents = os::presentcount();
  }
  void WaitTicks(int n) {
    const int until = screen->ticks + n;
    EXPECT_TRUE(WaitFor([&] { return screen->ticks >= until; }));
  }
  // The display shows the Drawn buffer again, and that buffer is still the
  // untouched background.
  bool FrameIsDrawn() {
    const std::vector<uint16_t> frame = Frame();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (frame[size_t(y) * kWidth + x] != Pixel(Drawn(), x, y) || Pixel(Drawn(), x, y) != kBackground) return false;
    return true;
  }

  std::unique_ptr<SparkleScreen> screen;

 private:
  uint32_t clock_ = 0;
};

// The data set's images 7 to 15 are the frames, 44 x 44 each, and the
// change-disc panel and button faces (86 to 89) are there too.
TEST_F(Sparkle, TakesTheDataSetsNineFramesCentredAndHasNoPlaceOfItsOwn) {
  SparkleControl& s = *screen->sparkle;
  for (int i = 0; i < kSparkleFrames; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(s.frames[i], nullptr);
    EXPECT_EQ(s.frames[i], table_->Get(7 + i));
    EXPECT_EQ(s.frames[i]->width, 44);
    EXPECT_EQ(s.frames[i]->height, 44);
    EXPECT_EQ(s.frames[i]->hotX, 22);
    EXPECT_EQ(s.frames[i]->hotY, 22);
  }
  for (int index = 86; index <= 89; ++index) {
    Brush* b = table_->Get(index);
    ASSERT_NE(b, nullptr) << index;
    EXPECT_TRUE(b->image || b->packedImage) << index;
  }
  EXPECT_EQ(s.margin, 22);
  EXPECT_EQ(s.regionCount, 0);
  EXPECT_EQ(s.rect, (Rect{0, 0, 0, 0}));
  EXPECT_EQ(s.flags, 0u);
  EXPECT_FALSE(s.HitTest(0, 0, 0));
}

TEST_F(Sparkle, TheTwentySixthRegionStartsTheListAgain) {
  SparkleControl& s = *screen->sparkle;
  for (int i = 0; i < kSparkleRegions; ++i) s.AddRegion(i, i, i + 10, i + 10);
  EXPECT_EQ(s.regionCount, kSparkleRegions);
  EXPECT_EQ(s.regions[24], (Rect{24, 24, 34, 34}));
  s.AddRegion(100, 110, 120, 130);
  EXPECT_EQ(s.regionCount, 1);
  EXPECT_EQ(s.regions[0], (Rect{100, 110, 120, 130}));
}

TEST_F(Sparkle, AWaitOfNoSecondsTriesOnEveryTickUntilALongerWaitIsDrawn) {
  // Three tries: two draws of no wait, then a wait of five seconds or more.
  uint8_t a = 0, b = 0;
  ASSERT_TRUE(FindSeed(
      9, [](const std::vector<int>& v) { return v[0] % 10 == 0 && v[3] % 10 == 0 && v[6] % 10 >= 5; }, &a, &b));
  Arm(a, b);
  Run([&] { WaitTicks(20); });
  ASSERT_GE(screen->draws.size(), 20u);
  // Each try draws the next wait and the point.
  const std::vector<int> firstTicks(screen->draws.begin(), screen->draws.begin() + 5);
  EXPECT_EQ(firstTicks, (std::vector<int>{3, 3, 3, 0, 0}));
  EXPECT_EQ(screen->totalDraws, 9);
}

TEST_F(Sparkle, APointNearAnEdgeNeverTwinklesAndAFullTwinkleLeavesNothing) {
  screen->sparkle->AddRegion(0, 0, kWidth, kHeight);
  struct Case {
    int x, y;  // exact, or -1 for the middle band
    bool twinkles;
  };
  const Case cases[] = {{21, -1, false}, {22, -1, true}, {777, -1, true}, {778, -1, false},
                        {-1, 21, false}, {-1, 22, true}, {-1, 577, true}, {-1, 578, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    uint8_t a = 0, b = 0;
    ASSERT_TRUE(FindSeed(
        3,
        [&](const std::vector<int>& v) {
          const int x = v[1] % kWidth, y = v[2] % kHeight;
          const bool xOk = c.x >= 0 ? x == c.x : x >= 100 && x < 700;
          const bool yOk = c.y >= 0 ? y == c.y : y >= 100 && y < 500;
          return v[0] % 10 >= 5 && xOk && yOk;
        },
        &a, &b));
    Arm(a, b);
    const uint32_t before = os::presentcount();
    Run([&] { WaitTicks(3); });
    EXPECT_EQ(screen->totalDraws, 3);
    // Eighteen frames, each put on the display and taken off again.
    EXPECT_EQ(os::presentcount() - before, c.twinkles ? 36u : 0u);
    EXPECT_TRUE(FrameIsDrawn());
  }
}

TEST_F(Sparkle, MovingTheMouseEndsATwinkleAtOnce) {
  uint32_t before = 0;
  ASSERT_NO_FATAL_FAILURE(ArmOneTwinkle(&before));
  std::atomic<bool> sawStar{false};
  Run([&] {
    ASSERT_TRUE(WaitFor([&] { return os::presentcount() - before >= 3; }));
    std::vector<uint16_t> frame = Frame();
    for (uint16_t p : frame)
      if (p != kBackground) sawStar = true;
    Move(300, 200);
    WaitTicks(3);
  });
  EXPECT_TRUE(sawStar);
  const uint32_t presents = os::presentcount() - before;
  EXPECT_GE(presents, 3u);
  EXPECT_LT(presents, 36u);
  EXPECT_TRUE(FrameIsDrawn());
  EXPECT_EQ(screen->totalDraws, 3);
}

TEST_F(Sparkle, MovingBetweenTicksStartsTheWaitAgain) {
  // The first try draws a wait of exactly five seconds.
  uint8_t a = 0, b = 0;
  ASSERT_TRUE(FindSeed(
      3, [](const std::vector<int>& v) { return v[0] % 10 == 5; }, &a, &b));
  Arm(a, b);
  Run([&] {
    ASSERT_TRUE(WaitFor([&] { return screen->totalDraws == 3; }));
    AdvanceClock(4000);
    Move(10, 10);
    ASSERT_TRUE(WaitFor([&] { return screen->seenX == 10; }));
    // Six seconds since the try, but two since the move.
    AdvanceClock(2000);
    WaitTicks(5);
    EXPECT_EQ(screen->totalDraws, 3);
    AdvanceClock(3100);
    EXPECT_TRUE(WaitFor([&] { return screen->totalDraws == 6; }));
  });
}

// The twinkle runs inside one idle pass, its frames a sleep apart. The
// loop runs on the test clock and the player moves game time on a
// millisecond at a time: after each step the loop has settled at its next
// wait, so every presented frame is looked at, however slow the machine.
TEST_F(Sparkle, TheStarsBlendOntoTheDisplayAndLeaveNothing) {
  uint32_t before = 0;
  ASSERT_NO_FATAL_FAILURE(ArmOneTwinkle(&before));
  int brightest = 0;
  os::settestclock(true);
  os::jointestclock();
  Run([&] {
    auto look = [&] {
      for (uint16_t p : Frame()) brightest = std::max<int>(brightest, p);
    };
    os::settletestclock();
    look();
    // Eighteen frames of ten milliseconds each: a second of game time is
    // far more than the twinkle needs.
    for (int ms = 0; ms < 1000 && os::presentcount() - before < 36; ++ms) {
      os::advancetestclock(1);
      look();
    }
    // Idle passes after it, on game time too.
    const int until = screen->ticks + 3;
    for (int ms = 0; ms < 1000 && screen->ticks < until; ++ms) os::advancetestclock(1);
    EXPECT_GE(screen->ticks, until);
    // The rest of the loop (its close) runs on the wall clock again, which
    // a slow run has left seconds ahead: the next try would twinkle once
    // more. The loop is settled at a wait, so the regions go safely here.
    screen->sparkle->regionCount = 0;
    os::settestclock(false);
  });
  EXPECT_EQ(os::presentcount() - before, 36u);
  EXPECT_GT(brightest, int(kBackground)) << "a star was seen";
  EXPECT_TRUE(FrameIsDrawn());
}

}  // namespace
