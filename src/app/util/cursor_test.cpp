#include "app/util/cursor.h"

#include <vector>

#include <gtest/gtest.h>

#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/cursor_testing.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "app/util/memory.h"
#include "os/input.h"
#include "os/time.h"

using cursortest::FrameColour;
using cursortest::pixelof;
using cursortest::pixelsof;

namespace {

constexpr int W = 64, H = 48;
constexpr uint16_t kWaitColour = 0xF800;

// A 16-bit arrow of 3 x 2 pixels, centre (1, 1); its middle top pixel is
// the key colour, left out.
mkdata::ShapeImage ArrowShape() {
  return cursortest::Arrow(3, 2, 1, 1, {0xA001, 0x0000, 0xA003, 0xA004, 0xA005, 0xA006});
}

class Cursor : public cursortest::CursorScreen {
 protected:
  Cursor() : CursorScreen(W, H) {}
  void SetUp() override {
    CursorScreen::SetUp();
    // A pattern in the Drawn buffer, different at every pixel.
    Paint(Drawn(), 0x100);
    before_ = pixelsof(Drawn());
  }
  // The display painted with a pattern of its own; its pixels.
  std::vector<uint32_t> PaintDisplay() {
    Paint(display_, 0x4000);
    return pixelsof(display_);
  }
  std::vector<uint32_t> before_;
};

// Memory handles in use.
int LiveHandles() {
  int n = 0;
  for (MemHandle h = 1; h < kHandleSlots; ++h) n += IsValidHandle(h) ? 1 : 0;
  return n;
}

}  // namespace

TEST_F(Cursor, ArrowIsDrawnAtItsCentreAndTakenOutAgain) {
  WriteArrow(ArrowShape());
  InitGameCursor();
  EXPECT_TRUE(IsGameCursorVisible());
  EXPECT_FALSE(os::cursorshown());
  gMouseX = 20;
  gMouseY = 10;
  DrawGameCursor();
  EXPECT_EQ(pixelof(Drawn(), 19, 9), 0xA001u);
  EXPECT_EQ(pixelof(Drawn(), 20, 9), before_[9 * W + 20]);  // transparent
  EXPECT_EQ(pixelof(Drawn(), 21, 10), 0xA006u);
  EXPECT_EQ(pixelof(Drawn(), 22, 10), before_[10 * W + 22]);
  RestoreCursorBackground();
  EXPECT_EQ(pixelsof(Drawn()), before_);
}

TEST_F(Cursor, FlushShowsTheCursorButTheDrawnBufferNeverKeepsIt) {
  WriteArrow(ArrowShape());
  InitGameCursor();
  MovePointer(30, 30);
  FlushScreen();
  EXPECT_EQ(pixelof(display_, 29, 29), 0xA001u);
  EXPECT_EQ(pixelof(display_, 30, 29), before_[29 * W + 30]);  // transparent
  EXPECT_EQ(pixelof(display_, 31, 31), 0x100u + 31 * W + 31);  // around it: the buffer
  EXPECT_EQ(pixelsof(Drawn()), before_);
  // Moved: the old place is repaired on the display.
  MovePointer(5, 5);
  FlushScreen();
  EXPECT_EQ(pixelof(display_, 29, 29), 0x100u + 29 * W + 29);
  EXPECT_EQ(pixelof(display_, 4, 4), 0xA001u);
  EXPECT_EQ(pixelsof(Drawn()), before_);
  // Released and made again (a reactivation): the same arrow.
  ReleaseGameCursor();
  InitGameCursor();
  MovePointer(40, 30);
  FlushScreen();
  EXPECT_EQ(pixelof(display_, 39, 29), 0xA001u);
}

TEST_F(Cursor, AtTheEdgesNothingOutsideIsTouched) {
  WriteArrow(ArrowShape());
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
  WriteArrow(ArrowShape());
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

TEST_F(Cursor, ARunWithoutDrawingDrawsNeitherTheArrowNorTheWaitCursor) {
  WriteArrow(ArrowShape());
  WriteWaitAnimation(cursortest::WaitFrames(5, 5, {kWaitColour}));
  InitGameCursor();
  const auto screen = PaintDisplay();
  gHeadlessRun = 1;
  gMouseX = 20;
  gMouseY = 10;
  DrawGameCursor();
  EXPECT_EQ(pixelsof(Drawn()), before_);
  BeginWaitCursor();
  os::notepointer(10, 12);
  StepWaitCursor();
  gHeadlessRun = 0;
  EXPECT_EQ(pixelsof(display_), screen);
  SetWaitCursor(0);
}

TEST_F(Cursor, AMissingOrDamagedArrowLeavesAWorkingInvisibleCursor) {
  const std::vector<uint8_t> damaged[] = {{}, {'S', 'H', 'P', 'I', 0xFF, 0, 0, 0, 9}};
  for (const auto& bytes : damaged) {
    SCOPED_TRACE(bytes.empty() ? "missing" : "damaged");
    if (!bytes.empty()) WriteFile(kCursorArrowFile, bytes);
    InitGameCursor();
    EXPECT_TRUE(IsGameCursorVisible());
    MovePointer(20, 10);
    FlushScreen();
    EXPECT_EQ(pixelof(display_, 19, 9), before_[9 * W + 19]);
    EXPECT_EQ(pixelsof(Drawn()), before_);
    ReleaseGameCursor();
  }
}

TEST_F(Cursor, WaitModeKeepsTheDisplayUnderTheCursor) {
  WriteArrow(ArrowShape());
  WriteWaitAnimation(cursortest::WaitFrames(5, 5, {kWaitColour}));
  InitGameCursor();
  const auto screen = PaintDisplay();
  BeginWaitCursor();
  MovePointer(10, 10);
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

// The wait cursor keeps what the display showed under it; once the wait is
// over that belongs to a picture that may be gone (a screen replaced while
// the course loaded). A frame whose cursor is hidden, and so draws none,
// must not put it back into the Drawn buffer: the old screen's patch, arrow
// and all, stayed on the new screen.
TEST_F(Cursor, TheWaitCursorsKeptDisplayNeverReachesTheDrawnBuffer) {
  WriteArrow(ArrowShape());
  WriteWaitAnimation(cursortest::WaitFrames(5, 5, {kWaitColour}));
  InitGameCursor();
  PaintDisplay();
  BeginWaitCursor();
  MovePointer(10, 10);
  StepWaitCursor();
  HideGameCursor();
  FlushScreen();
  EXPECT_EQ(pixelsof(Drawn()), before_);
  FlushScreen();
  EXPECT_EQ(pixelsof(Drawn()), before_);
  ShowGameCursor();
  MovePointer(30, 20);
  FlushScreen();
  EXPECT_EQ(pixelsof(Drawn()), before_);
  EXPECT_EQ(pixelof(display_, 29, 19), 0xA001u);
}

TEST_F(Cursor, WaitCursorDrawsItsAnimationAtThePointerAndPutsTheDisplayBack) {
  WriteArrow(ArrowShape());
  WriteWaitAnimation(cursortest::WaitFrames(5, 5, {kWaitColour}));
  InitGameCursor();
  const auto screen = PaintDisplay();
  BeginWaitCursor();
  os::notepointer(10, 12);
  StepWaitCursor();
  EXPECT_EQ(gMouseX, 10);
  EXPECT_EQ(pixelof(display_, 10, 12), kWaitColour);
  EXPECT_EQ(pixelof(display_, 14, 16), kWaitColour);
  EXPECT_EQ(pixelof(display_, 9, 12), screen[12 * W + 9]);
  EXPECT_EQ(pixelof(display_, 15, 12), screen[12 * W + 15]);
  // Moved: the old place is the display's own again, the frame is at the
  // new one.
  os::notepointer(30, 20);
  StepWaitCursor();
  EXPECT_EQ(pixelof(display_, 10, 12), screen[12 * W + 10]);
  EXPECT_EQ(pixelof(display_, 30, 20), kWaitColour);
  RestoreCursorBackground();
  EXPECT_EQ(pixelsof(display_), screen);
  EXPECT_EQ(pixelsof(Drawn()), before_);
  // After the frame's end, arrow frames do not draw the animation.
  FlushScreen();
  const auto shown = pixelsof(display_);
  DrawGameCursor();
  RestoreCursorBackground();
  EXPECT_EQ(pixelsof(display_), shown);
  EXPECT_NE(pixelof(display_, 30, 20), kWaitColour);
}

TEST_F(Cursor, WaitCursorShowsTheAnimationsFramesAtSevenASecond) {
  WriteArrow(ArrowShape());
  WriteWaitAnimation(cursortest::WaitFrames(6, 5, {FrameColour(1), FrameColour(2), FrameColour(3)}));
  InitGameCursor();
  const auto screen = PaintDisplay();
  os::settickoffset(0);
  const uint32_t t0 = os::ticks();
  gTickNow = t0;
  BeginWaitCursor();
  MovePointer(10, 20);
  StepWaitCursor();
  EXPECT_EQ(pixelof(display_, 10, 20), FrameColour(1));
  EXPECT_EQ(pixelof(display_, 15, 24), FrameColour(1));
  EXPECT_EQ(pixelof(display_, 16, 20), screen[20 * W + 16]);
  // At 7 frames a second frame n + 1 shows from n x 143 ms on.
  const uint32_t offsets[] = {210, 360, 500};
  const int frames[] = {2, 3, 1};
  for (int i = 0; i < 3; ++i) {
    ClockAt(t0, offsets[i]);
    MovePointer(10 + 10 * i, 20);
    StepWaitCursor();
    EXPECT_EQ(pixelof(display_, 10 + 10 * i, 20), FrameColour(frames[i])) << i;
    // The frame before it is gone from where it was.
    if (i > 0) {
      EXPECT_EQ(pixelof(display_, 10 * i, 24), screen[24 * W + 10 * i]) << i;
    }
  }
  RestoreCursorBackground();
  EXPECT_EQ(pixelsof(display_), screen);
  // The frame's end switches back to the arrow.
  FlushScreen();
  MovePointer(20, 10);
  FlushScreen();
  EXPECT_EQ(pixelof(display_, 19, 9), 0xA001u);
}

TEST_F(Cursor, TheWaitAnimationStartsOnceAndAfreshAfterEachStop) {
  WriteArrow(ArrowShape());
  WriteWaitAnimation(cursortest::WaitFrames(6, 5, {FrameColour(1), FrameColour(2), FrameColour(3)}));
  InitGameCursor();
  PaintDisplay();
  os::settickoffset(0);
  const uint32_t t0 = os::ticks();
  gTickNow = t0;
  BeginWaitCursor();
  MovePointer(10, 20);
  ClockAt(t0, 210);
  gTickNow = os::ticks();
  BeginWaitCursor();  // already on: the animation goes on from its start
  StepWaitCursor();
  EXPECT_EQ(pixelof(display_, 10, 20), FrameColour(2));
  // The frame's end stops it; the next wait cursor starts it from its first
  // frame again.
  FlushScreen();
  gTickNow = os::ticks();
  BeginWaitCursor();
  StepWaitCursor();
  EXPECT_EQ(pixelof(display_, 10, 20), FrameColour(1));
  RestoreCursorBackground();
  SetWaitCursor(0);
}

TEST_F(Cursor, WithoutAnAnimationTheWaitCursorShowsNothing) {
  const std::vector<uint8_t> damaged[] = {{}, {'S', 'H', 'P', 'I', 0xFF, 0, 0, 0, 9}};
  for (const auto& bytes : damaged) {
    SCOPED_TRACE(bytes.empty() ? "missing" : "damaged");
    WriteArrow(ArrowShape());
    if (!bytes.empty()) WriteFile(kWaitAnimationFile, bytes);
    InitGameCursor();
    const auto screen = PaintDisplay();
    BeginWaitCursor();
    os::notepointer(10, 12);
    StepWaitCursor();
    EXPECT_EQ(pixelsof(display_), screen);
    SetWaitCursor(0);
    // The arrow still works.
    gMouseX = 20;
    gMouseY = 10;
    DrawGameCursor();
    EXPECT_EQ(pixelof(Drawn(), 19, 9), 0xA001u);
    RestoreCursorBackground();
    ReleaseGameCursor();
  }
}

TEST_F(Cursor, EveryReleaseFreesTheArtThatTheNextInitMakesAgain) {
  WriteArrow(ArrowShape());
  WriteWaitAnimation(cursortest::WaitFrames(5, 5, {kWaitColour}));
  const int before = LiveHandles();
  InitGameCursor();
  const int made = LiveHandles();
  EXPECT_GT(made, before);  // the art is held in memory handles
  InitGameCursor();         // twice: the first art goes
  EXPECT_EQ(LiveHandles(), made);
  EXPECT_FALSE(os::cursorshown());
  BeginWaitCursor();
  ReleaseGameCursor();
  // One release brings the system's cursor back, however many inits came,
  // and gives back everything the cursor held, in wait mode too.
  EXPECT_TRUE(os::cursorshown());
  EXPECT_EQ(LiveHandles(), before);
  ReleaseGameCursor();
  EXPECT_TRUE(os::cursorshown());
  InitGameCursor();
  EXPECT_EQ(LiveHandles(), made);
  // Back in arrow mode after the reactivation, with its wait animation.
  gMouseX = 20;
  gMouseY = 10;
  DrawGameCursor();
  EXPECT_EQ(pixelof(Drawn(), 19, 9), 0xA001u);
  RestoreCursorBackground();
  const auto screen = PaintDisplay();
  BeginWaitCursor();
  os::notepointer(10, 12);
  StepWaitCursor();
  EXPECT_EQ(pixelof(display_, 10, 12), kWaitColour);
  RestoreCursorBackground();
  EXPECT_EQ(pixelsof(display_), screen);
  SetWaitCursor(0);
}

TEST_F(Cursor, TheSaveUnderIsTheCursorsSize) {
  // An arrow as large as the save-under, centre at its tip: all of it is
  // drawn and all of it taken out again.
  WriteArrow(cursortest::Arrow(kCursorSize, kCursorSize, 0, 0,
                               std::vector<uint16_t>(size_t(kCursorSize) * kCursorSize, 0xA001)));
  InitGameCursor();
  gMouseX = 10;
  gMouseY = 5;
  DrawGameCursor();
  EXPECT_EQ(pixelof(Drawn(), 10, 5), 0xA001u);
  EXPECT_EQ(pixelof(Drawn(), 10 + kCursorSize - 1, 5 + kCursorSize - 1), 0xA001u);
  EXPECT_EQ(pixelof(Drawn(), 10 + kCursorSize, 5), before_[5 * W + 10 + kCursorSize]);
  RestoreCursorBackground();
  EXPECT_EQ(pixelsof(Drawn()), before_);
}
