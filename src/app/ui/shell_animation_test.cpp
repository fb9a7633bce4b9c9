/*
 * Checks the animations by moving gTickNow by hand and reading back one pixel of the drawn buffer.
 * The fixture fills the Erase and drawn buffers with the same background and builds an eight-frame
 * bank whose frames are told apart by colour, so a pixel reveals which frame is showing or that it
 * was erased. The last test instead writes a bank file to a temporary folder and loads it through
 * AnimatedControl.
 */
#include "app/ui/shell_animation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/ui/anim_testing.h"
#include "app/ui/ui_testing.h"
#include "app/util/file_spec.h"

namespace {

using uitest::FrameColour;

// Must differ from the eight frame colours, or Shown would report a frame where there is only
// background.
constexpr uint16_t kBackground = 0x1234;

class ShellAnimationTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Fill(EraseBuffer(), kBackground);
    Fill(Drawn(), kBackground);
    bank_ = uitest::MakeFrameBank(8);
  }
  void TearDown() override {
    // The animations built over bank_ do not own it, and they are locals of the test body, so they
    // are gone by now.
    SpriteBank::Free(&bank_);
    UiTest::TearDown();
  }
  // The bank frame on screen at the animation's corner, 0 for the background.
  int Shown() {
    const uint16_t p = Pixel(Drawn(), 10, 10);
    for (int n = 1; n <= 8; ++n)
      if (p == FrameColour(n)) return n;
    EXPECT_EQ(p, kBackground);
    return 0;
  }
  // Goes through Step, so a paused or stopped animation is not redrawn and the result is whatever
  // its last draw or erase left. The time counts from tick 10000.
  int At(ShellAnimation& a, uint32_t ms) {
    gTickNow = 10000 + ms;
    a.Step();
    return Shown();
  }
  SpriteBank bank_{};
};

TEST_F(ShellAnimationTest, EndModesOverTime) {
  struct Case {
    uint8_t mode;
    std::vector<std::pair<uint32_t, int>> shown;  // time since start, bank frame
    bool runningAfter, pausedAfter;
  };
  // At 10 frames per second a frame lasts 100 ms and a cycle of eight 800 ms. Back and forth at
  // 1500 ms: count 15 is cycle 1, index 7, mirrored to 0, so bank frame 1; count 16 starts cycle 2
  // at frame 1 again.
  const Case cases[] = {
      {ANIM_END_LOOP, {{0, 1}, {100, 2}, {799, 8}, {800, 1}, {1500, 8}}, true, false},
      {ANIM_END_BACK_AND_FORTH, {{0, 1}, {700, 8}, {800, 8}, {900, 7}, {1500, 1}, {1600, 1}, {1700, 2}}, true, false},
      {ANIM_END_HOLD_LAST, {{0, 1}, {400, 5}, {800, 8}, {3000, 8}}, true, true},
      {ANIM_END_HOLD_FIRST, {{0, 1}, {700, 8}, {800, 1}, {3000, 1}}, true, true},
      {ANIM_END_STOP, {{0, 1}, {700, 8}, {800, 0}, {900, 0}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    // Destroying an animation does not erase its picture, so the previous case's last frame has to
    // be painted over.
    Fill(Drawn(), kBackground);
    ShellAnimation a(&bank_, 10, 10, c.mode, 10, 0, 0);
    EXPECT_EQ(a.frameCount, 8);
    gTickNow = 10000;
    a.Start();
    for (auto [ms, frame] : c.shown) EXPECT_EQ(At(a, ms), frame) << ms << " ms";
    EXPECT_EQ(a.Running(), c.runningAfter);
    EXPECT_EQ(a.Paused(), c.pausedAfter);
  }
}

TEST_F(ShellAnimationTest, StepDrawsOncePerPeriodAndErasesTheOldFrame) {
  ShellAnimation a(&bank_, 10, 10, ANIM_END_LOOP, 10, 0, 0);
  EXPECT_FALSE(a.Step()) << "not started";
  a.Start();
  gTickNow = 10000;
  EXPECT_TRUE(a.Step());
  EXPECT_FALSE(a.Step());
  // 99 ms still gives 990 / 1000 = 0, the count already drawn; at 100 ms it becomes 1 and a new
  // frame is due.
  gTickNow = 10099;
  EXPECT_FALSE(a.Step());
  gTickNow = 10100;
  EXPECT_TRUE(a.Step());
  Rect r;
  a.GetRect(&r);
  EXPECT_EQ(r, (Rect{10, 10, 14, 13}));
  // Moving it: the next frame erases the old place from the Erase buffer.
  a.SetPosition(30, -1);
  gTickNow = 10200;
  EXPECT_TRUE(a.Step());
  EXPECT_EQ(Pixel(Drawn(), 10, 10), kBackground);
  EXPECT_EQ(Pixel(Drawn(), 30, 10), FrameColour(3));
  a.Stop(1);
  EXPECT_EQ(Pixel(Drawn(), 30, 10), kBackground);
  EXPECT_FALSE(a.Running());
}

TEST_F(ShellAnimationTest, PauseAndResumeContinueFromTheSameFrame) {
  ShellAnimation a(&bank_, 10, 10, ANIM_END_LOOP, 10, 0, 0);
  a.Start();
  EXPECT_EQ(At(a, 250), 3);
  a.Pause();
  EXPECT_FALSE(a.NeedsFrame());
  // Five seconds pass while paused, yet Update draws from the stored pauseTime and shows frame 3
  // again. Start then shifts startTime by those 5000 ms.
  gTickNow = 10000 + 5250;
  a.Update();
  EXPECT_EQ(Shown(), 3);
  a.Start();
  a.Update();
  EXPECT_EQ(Shown(), 3);
  EXPECT_EQ(At(a, 5290), 3);  // 290 ms of running time
  EXPECT_EQ(At(a, 5300), 4);
  // Starting a running animation again changes nothing.
  const uint32_t start = a.startTime;
  gTickNow += 3000;
  a.Start();
  EXPECT_EQ(a.startTime, start);
}

TEST_F(ShellAnimationTest, FixedFrameAndFreeze) {
  ShellAnimation fixed(&bank_, 10, 10, ANIM_END_LOOP, 10, 3, 0);
  fixed.Start();
  for (uint32_t ms : {0u, 100u, 450u, 2000u}) {
    gTickNow = 10000 + ms;
    EXPECT_FALSE(fixed.NeedsFrame());
    fixed.Update();
    EXPECT_EQ(Shown(), 3);
  }
  // Clears frame 3 from the buffer, so the frame seen next can only come from the frozen
  // animation.
  fixed.Stop(1);
  ShellAnimation frozen(&bank_, 10, 10, ANIM_END_LOOP, 10, 0, 0);
  // Freeze alone marks the animation as running, so Update draws frame 1 without a Start, while
  // Step refuses because NeedsFrame rejects frozen animations.
  frozen.Freeze();
  gTickNow = 20000;
  frozen.Update();
  EXPECT_EQ(Shown(), 1);
  EXPECT_FALSE(frozen.Step());
}

TEST_F(ShellAnimationTest, ScaledFramesAndEraseCallback) {
  ShellAnimation a(&bank_, 10, 10, ANIM_END_LOOP, 10, 0, 0);
  a.width = 8;  // height: the frame's own
  int calls = 0;
  Rect erased{};
  struct Ctx {
    int* calls;
    Rect* rect;
  } ctx{&calls, &erased};
  a.eraseContext = &ctx;
  // A plain function pointer cannot carry captures, so the counter and the rectangle are reached
  // through eraseContext.
  a.eraseCallback = [](void* c, const Rect* r, int32_t) {
    auto* x = static_cast<Ctx*>(c);
    ++*x->calls;
    *x->rect = *r;
  };
  a.Start();
  a.Update();
  Rect r;
  a.GetRect(&r);
  EXPECT_EQ(r, (Rect{10, 10, 18, 13}));
  EXPECT_EQ(Pixel(Drawn(), 17, 12), FrameColour(1));
  a.Erase();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(erased, (Rect{10, 10, 18, 13}));
  EXPECT_EQ(Pixel(Drawn(), 17, 12), FrameColour(1)) << "the callback erases, not the copy";
  a.Erase();
  EXPECT_EQ(calls, 1) << "nothing on screen";
}

TEST_F(ShellAnimationTest, AnimatedControlLoadsFromTheMenusFolderOrStaysIdle) {
  char tmpl[] = "/tmp/fm-anim-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::filesystem::create_directories(dir + "/MENUS");
  const auto bytes = uitest::FrameBankBytes(4, 4, 3);
  // The temporary stream closes at the end of this statement, so the file is fully written before
  // the control loads it.
  std::ofstream(dir + "/MENUS/spin.fsh", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  setenv("FAIRMOOR_HOME", dir.c_str(), 1);
  // gMenusDir is global, so it is saved here and put back at the end for the tests that follow.
  const FileSpec savedMenus = gMenusDir;
  gMenusDir = FileSpec{};
  ASSERT_EQ(FileSpec::SetProgramFolder(&gMenusDir), ERR_NONE);
  FileSpec::AppendPath(&gMenusDir, "MENUS");

  {
    AnimatedControl spin("spin", 10, 10);
    EXPECT_EQ(spin.rect, (Rect{0, 0, 0, 0}));
    EXPECT_EQ(spin.flags, 0u);
    ASSERT_TRUE(spin.animation->Running());
    EXPECT_EQ(spin.animation->framesPerSecond, 15);
    spin.Draw(0);
    EXPECT_EQ(Shown(), 1);
    // 1000 / 15 truncates to 66, and 66 ms would give 990 / 1000 = 0; the extra millisecond makes
    // it 1005 / 1000 = 1, the second frame.
    gTickNow += 1000 / 15 + 1;
    EXPECT_TRUE(spin.Idle());
    EXPECT_EQ(Shown(), 2);
    spin.Erase(0);
    EXPECT_EQ(Shown(), 0);
  }
  {
    // A failed load still yields an animation object, only with a null bank, so Draw and Idle can
    // call it and nothing is drawn.
    AnimatedControl missing("nothere", 10, 10);
    EXPECT_EQ(missing.animation->bank, nullptr);
    EXPECT_FALSE(missing.animation->Running()) << "no bank, no animation";
    missing.Draw(0);
    EXPECT_TRUE(missing.Idle());
    EXPECT_EQ(Shown(), 0);
  }
  gMenusDir = savedMenus;
  unsetenv("FAIRMOOR_HOME");
  std::filesystem::remove_all(dir);
}

}  // namespace
