// Sprite frame animation on a clock of the test's own: the frame advance,
// the carried remainder, holding, waiting and the inset's clipping.
#include <gtest/gtest.h>

#include "app/res/sprite_bank.h"
#include "app/util/file_spec.h"
#include "course/anim/shape_animation.h"
#include "course/view/view_testing.h"
#include "tools/mkdata/golfer_art.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace {

using namespace viewtest;

constexpr uint32_t kTenFps = 10u << 16;  // 100 ms a frame

// Opens a generated golfer bank at full scale in the main camera. The animation only borrows
// bank_, so the fixture frees the bank itself.
class Frames : public ViewPages {
 protected:
  void SetUp() override {
    ViewPages::SetUp();
    Put("install/DATA/UI/anim.fsh", mkdata::shapebankbytes(mkdata::golferswingbank(0, mkdata::GolferView::back, 8, 4, 60)));
    FileSpec ui = gInstallDir;
    FileSpec::AppendPath(&ui, "DATA|UI");
    ASSERT_EQ(SpriteBank::Load(&bank_, &ui, "anim.fsh", 0), ERR_NONE);
    // The advance test reaches frame 4 and expects another to fall due, which takes a count of 5
    // or more.
    ASSERT_GE(bank_.imageCount, 5u);
    // Set before Open, which takes the frame interval from the bank.
    bank_.frameRate = kTenFps;
    anim_.ownsBank = 0;
    anim_.SetScreenPos(Point{300, 300});
    ASSERT_EQ(anim_.Open(&bank_, 0x10000, &gMainCamera, 0x9000, 0), ERR_NONE);
  }
  // The sprite is closed while its bank is still loaded, and ViewPages is torn down last.
  void TearDown() override {
    anim_.Close();
    SpriteBank::Free(&bank_);
    ViewPages::TearDown();
  }
  SpriteBank bank_{};
  ShapeAnimation anim_;
};

TEST_F(Frames, OpenStartsAtTheFirstFrameWithTheBanksRate) {
  EXPECT_EQ(anim_.frame, 1u);
  EXPECT_EQ(anim_.frameCount, bank_.imageCount);
  EXPECT_EQ(anim_.frameInterval, 100u << 16);
  EXPECT_EQ(anim_.lastFrameTime, 0u);
  EXPECT_EQ(anim_.drawn, 0);
  EXPECT_EQ(anim_.depth, 0x9000u);
  EXPECT_EQ(anim_.clipRect, (Rect{0, 0, kW, kH}));
  // A bank that is not loaded keeps the frame and the bank.
  SpriteBank none{};
  // Moved off 1 so that a failed Open resetting the frame would show.
  anim_.frame = 3;
  EXPECT_NE(anim_.Open(&none, 0x10000, &gMainCamera, 0x9000, 0), ERR_NONE);
  EXPECT_EQ(anim_.frame, 3u);
  EXPECT_EQ(anim_.bank, &bank_);
}

TEST_F(Frames, TheFirstUpdateMovesOneFrameAndLaterOnesEveryWholeInterval) {
  int done = 0;
  // lastFrameTime is 0, so 5000 ms seem to have passed, well over the 100 needed.
  EXPECT_EQ(anim_.IsDue(5000), 1) << "no advance yet";
  ASSERT_EQ(anim_.Update(&done, 5000), ERR_NONE);
  EXPECT_EQ(anim_.frame, 2u) << "one whole interval counts as passed";
  EXPECT_EQ(anim_.lastFrameTime, 5000u);
  EXPECT_EQ(anim_.drawn, 1);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(anim_.IsDue(5099), 0);
  EXPECT_EQ(anim_.IsDue(5100), 1);

  // 250 ms on: two frames, and the 50 over carries into the next interval.
  anim_.Erase();
  // Without the Erase before it, this Update would return early because drawn is still set.
  ASSERT_EQ(anim_.Update(&done, 5250), ERR_NONE);
  EXPECT_EQ(anim_.frame, 4u);
  EXPECT_EQ(anim_.lastFrameTime, 5200u);
  EXPECT_EQ(anim_.IsDue(5299), 0);
  EXPECT_EQ(anim_.IsDue(5300), 1) << "due 50 ms later";

  // Far on: it stops at the last frame and is finished.
  anim_.Erase();
  ASSERT_EQ(anim_.Update(&done, 90000), ERR_NONE);
  EXPECT_EQ(anim_.frame, anim_.frameCount);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(anim_.IsFinished(), 1);
  EXPECT_EQ(anim_.IsDue(99999), 0);
  // A finished animation keeps drawing on every update.
  anim_.Erase();
  // The frame stays at frameCount, so no new picture is selected and the last one is drawn again.
  ASSERT_EQ(anim_.Update(&done, 100000), ERR_NONE);
  EXPECT_EQ(anim_.drawn, 1);
}

// Holding stops the frame and the clock; drawWhileHeld alone decides whether the held frame is
// seen.
TEST_F(Frames, HeldItStaysAtItsFrameDrawnOnlyWithDrawWhileHeld) {
  int done = 0;
  anim_.hold = 1;
  EXPECT_EQ(anim_.IsDue(5000), 0);
  ASSERT_EQ(anim_.Update(&done, 5000), ERR_NONE);
  EXPECT_EQ(anim_.frame, 1u);
  EXPECT_EQ(anim_.drawn, 1) << "drawn at its frame while held";
  EXPECT_EQ(anim_.lastFrameTime, 0u);
  anim_.Erase();
  EXPECT_EQ(anim_.drawn, 0);
  anim_.drawWhileHeld = 0;
  ASSERT_EQ(anim_.Update(&done, 6000), ERR_NONE);
  EXPECT_EQ(anim_.drawn, 0) << "not drawn at all";
  EXPECT_EQ(anim_.frame, 1u);
  const Rect full{0, 0, kW, kH};
  // Colour 0 is the untouched Drawn page and colour 2 what Erase copied in. Together they fill the
  // page, so no sprite pixel is left.
  EXPECT_EQ(Count(Colour(gDrawnOffscreen), full, kPageColour[0]) + Count(Colour(gDrawnOffscreen), full, kPageColour[2]),
            Area(full));
  // Released, it advances.
  anim_.hold = 0;
  ASSERT_EQ(anim_.Update(&done, 7000), ERR_NONE);
  // The clock was still 0, so release counts as one interval and not as the 7000 ms on the clock.
  EXPECT_EQ(anim_.frame, 2u);
}

// waitFor is looked at by IsDue and not by Update, so an Update made for another reason still
// advances the frame.
TEST_F(Frames, AWaitForNotYetFinishedKeepsItFromFallingDueButNotFromUpdating) {
  ShapeAnimation before;
  // Never opened: IsFinished reads just looping, frame and frameCount, so setting these by hand is
  // enough.
  before.frame = 1;
  before.frameCount = 3;  // not finished
  anim_.waitFor = &before;
  EXPECT_EQ(anim_.IsDue(5000), 0);
  int done = 0;
  ASSERT_EQ(anim_.Update(&done, 5000), ERR_NONE);
  EXPECT_EQ(anim_.frame, 2u) << "updated by another's pass, it advances";
  before.frame = 3;
  // Both conditions now hold: the other animation is at its end, and 100 ms have passed since
  // 5000.
  EXPECT_EQ(anim_.IsDue(5100), 1);
  // A looping animation never finishes and is not rewound.
  before.looping = 1;
  EXPECT_EQ(before.IsFinished(), 0);
  // Returns at once for a looping animation, so this one, with no bank or sprite, is never drawn.
  before.Rewind();
  EXPECT_EQ(before.frame, 3u);
  anim_.waitFor = nullptr;
  anim_.Erase();
  // Rewind also sets hold, so its own Update draws frame 1 and does not step to 2.
  anim_.Rewind();
  EXPECT_EQ(anim_.frame, 1u);
  EXPECT_EQ(anim_.hold, 1);
  EXPECT_EQ(anim_.drawn, 1) << "drawn held at frame 1";
}

// The inset needs both another camera and the option: the same Open is tried with the option off,
// then on.
TEST_F(Frames, AnInsetOpenWithTheInsetOptionOffUsesTheFullScreen) {
  ShapeAnimation inset;
  inset.ownsBank = 0;
  inset.SetScreenPos(Point{20, 30});
  ASSERT_EQ(inset.Open(&bank_, 0x10000, &gSecondCamera, 0x100, 0), ERR_NONE);
  EXPECT_EQ(inset.clipRect, (Rect{0, 0, kW, kH}));
  EXPECT_EQ(inset.screenPos.x, 20);
  EXPECT_EQ(inset.screenPos.y, 30);
  player_->viewOptions = PIP2_TO_LIE;
  // Set afresh because Open moves the position by the inset's origin, here 562 across and 205
  // down: 20 becomes 582 and 30 becomes 235.
  inset.SetScreenPos(Point{20, 30});
  ASSERT_EQ(inset.Open(&bank_, 0x10000, &gSecondCamera, 0x100, 0), ERR_NONE);
  EXPECT_EQ(inset.clipRect, kInsetWindow);
  EXPECT_EQ(inset.screenPos.x, 582);
  EXPECT_EQ(inset.screenPos.y, 235);
  // Drawn, it stays inside the inset.
  inset.SetScreenPos(Point{kInsetWindow.left + 2, kInsetWindow.top + 2});
  int done = 0;
  ASSERT_EQ(inset.Update(&done, 10), ERR_NONE);
  ASSERT_EQ(inset.drawn, 1);
  EXPECT_GE(inset.drawnRect.left, kInsetWindow.left);
  EXPECT_GE(inset.drawnRect.top, kInsetWindow.top);
  const Rect above{0, 0, kW, kInsetWindow.top};
  // The strip above the inset keeps its page colour, so nothing was drawn over the upper edge.
  EXPECT_EQ(Count(Colour(gDrawnOffscreen), above, kPageColour[0]), Area(above));
}

TEST_F(Frames, FrameRatesOfNoneOrAboveAThousandKeepTheIntervalAtAMillisecondOrMore) {
  // Rates are 16.16, so the last case, a raw 1, is 1/65536 of a frame a second; its interval
  // overflows 32 bits and is held at the largest value. 5000 frames a second would be 0.2 ms and
  // is raised to 1.
  struct Case {
    uint32_t fps;
    uint32_t interval;
  } cases[] = {{kTenFps, 100u << 16}, {20u << 16, 50u << 16}, {1000u << 16, 1u << 16},
               {5000u << 16, 1u << 16}, {0xFFFFFFFFu, 1u << 16}, {1, 0xFFFFFFFFu}};
  for (const Case& c : cases) {
    anim_.SetFrameRate(c.fps);
    EXPECT_EQ(anim_.frameInterval, c.interval) << c.fps;
    EXPECT_GE(anim_.IntervalMs(), 1u);
  }
  anim_.SetFrameRate(kTenFps);
  anim_.SetFrameRate(0);
  EXPECT_EQ(anim_.frameInterval, 100u << 16) << "no rate keeps the interval";
  // A bank without a rate: the advance still divides by a whole millisecond.
  bank_.frameRate = 0;
  ASSERT_EQ(anim_.Open(&bank_, 0x10000, &gMainCamera, 0x9000, 0), ERR_NONE);
  EXPECT_EQ(anim_.IntervalMs(), 1u);
  int done = 0;
  anim_.Update(&done, 100);
  anim_.Erase();
  anim_.Update(&done, 102);
  // The first update moves 1 to 2 at time 100; two 1 ms steps by 102 then give 4.
  EXPECT_EQ(anim_.frame, 4u);
}

TEST_F(Frames, ItHidesBehindNearerDepthAndErasesOnlyWhereItDrew) {
  int done = 0;
  // Held at frame 1, so both draws use the same picture and their pixel counts can be compared.
  anim_.hold = 1;
  ASSERT_EQ(anim_.Update(&done, 10), ERR_NONE);
  ASSERT_EQ(anim_.drawn, 1);
  const Rect r = anim_.drawnRect;
  const Rect all{0, 0, kW, kH};
  const int drawn = Area(all) - Count(Colour(gDrawnOffscreen), all, kPageColour[0]);
  ASSERT_GT(drawn, 0);
  ASSERT_EQ(anim_.Erase(), ERR_NONE);
  // With no nearer depth in the way, the whole drawn rectangle is copied back, not just the
  // figure's pixels.
  EXPECT_EQ(Count(Colour(gDrawnOffscreen), r, kPageColour[2]), Area(r)) << "erased from the Erase page";

  // The left half of the figure's place is nearer than the sprite.
  ResetPages();
  const int32_t mid = (r.left + r.right) / 2;
  const Rect left{r.left, r.top, mid, r.bottom};
  const Rect right{mid, r.top, r.right, r.bottom};
  // Smaller depths are nearer: 0x8100 hides a sprite at 0x9000.
  FillWindow(Depth(gDrawnOffscreen), Rect{0, 0, mid, kH}, 0x8100);
  ASSERT_EQ(anim_.Update(&done, 20), ERR_NONE);
  const int hidden = Area(all) - Count(Colour(gDrawnOffscreen), all, kPageColour[0]);
  EXPECT_LT(hidden, drawn);
  EXPECT_EQ(Count(Colour(gDrawnOffscreen), left, kPageColour[0]), Area(left)) << "hidden on the left";
  ASSERT_EQ(anim_.Erase(), ERR_NONE);
  EXPECT_EQ(Count(Colour(gDrawnOffscreen), left, kPageColour[0]), Area(left)) << "nothing copied over the nearer part";
  // On the open side each pixel is either untouched or restored, so none of the sprite remains.
  EXPECT_EQ(Count(Colour(gDrawnOffscreen), right, kPageColour[0]) + Count(Colour(gDrawnOffscreen), right, kPageColour[2]),
            Area(right));
}

}  // namespace
