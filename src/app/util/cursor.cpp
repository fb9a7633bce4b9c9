#include "app/util/cursor.h"

#include <new>

#include "app/res/brush.h"
#include "app/ui/shell_animation.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/window.h"
#include "os/input.h"
#include "os/time.h"

namespace {

bool gInitialised = false;
int gVisible = 0;
uint8_t gFlags = 0;  // bit 0: wait mode
bool gSaved = false;  // the save-under holds pixels from the last draw
int32_t gLastX = 0, gLastY = 0;
int gResetFlag = 0;

Brush gArrowBrush{};
Brush* gArrow = nullptr;  // &gArrowBrush while the arrow is loaded
ShellAnimation* gWait = nullptr;

Window* gSave16 = nullptr;
Window* gSaveDisplay = nullptr;  // at the display's depth when that is not 16

bool WaitMode() { return gFlags & 1; }

Window* DrawnWindow() { return gOffscreens[gDrawnOffscreen].window; }

Window* WaitSave() { return gSaveDisplay ? gSaveDisplay : gSave16; }

// Where the save-under starts for the mouse at (x, y): the arrow's top-left
// corner, so that an arrow whose centre is not its tip is saved whole too.
void SaveOrigin(int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
  *ox = x;
  *oy = y;
  if (gArrow && !WaitMode()) {
    *ox -= gArrow->hotX;
    *oy -= gArrow->hotY;
  }
}

void MarkCursorRect(int32_t x, int32_t y) {
  Rect r{x, y, x + kCursorSize, y + kCursorSize};
  InvalidateScreenRect(&r);
}

// The arrow from the menus folder, locked once for good (it is drawn every
// frame); null when it cannot be loaded.
Brush* LoadArrow() {
  gArrowBrush = Brush{};
  if (Brush::Load(&gArrowBrush, &gMenusDir, kCursorArrowFile, 0, 0, 0, 0) != ERR_NONE ||
      Brush::Lock(&gArrowBrush) != ERR_NONE) {
    Brush::Free(&gArrowBrush);
    gArrowBrush = Brush{};
    return nullptr;
  }
  return &gArrowBrush;
}

// Null when it cannot be made: the wait cursor then shows nothing.
ShellAnimation* NewWaitAnimation() {
  ShellAnimation* a = nullptr;
  try {
    a = ShellAnimation::FromUiArchive(kWaitAnimationFile, 0, 0, ANIM_END_LOOP, kWaitAnimationFps, 0, ANIM_TO_DISPLAY);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // Without its bank it would never run.
  if (a && !a->bank) {
    delete a;
    a = nullptr;
  }
  return a;
}

void FreeArt() {
  if (gWait) {
    // Stopped without erasing: the cursor puts the display back itself.
    if (WaitMode()) gWait->Stop(0);
    delete gWait;
    gWait = nullptr;
  }
  if (gArrow) {
    Brush::Free(gArrow);
    *gArrow = Brush{};
    gArrow = nullptr;
  }
}

void FreeSaveUnders() {
  if (gSave16) disposewindow(gSave16);
  if (gSaveDisplay) disposewindow(gSaveDisplay);
  gSave16 = gSaveDisplay = nullptr;
}

// Copies one save-under into the other, converting the depth.
void CopySave(Window* from, Window* to) {
  if (!from || !to) return;
  setwindow(to);
  putshape(from->base, 0, 0);
  releasewindow();
}

}  // namespace

int InitGameCursor() {
  // The system's cursor count goes down once per hide; an init while
  // already initialised must not take it further, or the release would
  // leave the system's cursor hidden.
  if (!gInitialised) os::showcursor(false);
  os::setcursorvisible(false);
  // A reactivation loads everything again: nothing made before is kept.
  FreeArt();
  gArrow = LoadArrow();
  gWait = NewWaitAnimation();
  FreeSaveUnders();
  gSave16 = createwindowq(kCursorSize, kCursorSize, 16, kBufferMemType);
  const int depth = displaydepth();
  if (depth != 0 && depth != 16) gSaveDisplay = createwindowq(kCursorSize, kCursorSize, depth, kBufferMemType);
  gVisible = 1;
  gFlags = 0;
  gSaved = false;
  gInitialised = true;
  return 0;
}

void ReleaseGameCursor() {
  if (!gInitialised) return;
  gInitialised = false;
  gSaved = false;
  // Made again by the next InitGameCursor.
  FreeArt();
  gFlags = 0;
  FreeSaveUnders();
  os::setcursorvisible(true);
  os::showcursor(true);
}

void SetWaitCursor(int on) {
  if (on && !WaitMode()) {
    gFlags |= 1;
    if (gWait) gWait->Start();
    if (gSaveDisplay) CopySave(gSave16, gSaveDisplay);
  } else if (!on && WaitMode()) {
    gFlags &= uint8_t(~1u);
    if (gWait) gWait->Stop(0);
    if (gSaveDisplay) CopySave(gSaveDisplay, gSave16);
    // What the wait cursor kept is the display's, of a picture that may be
    // gone by now: it never goes into the Drawn buffer. Its place on the
    // display is drawn again from the buffer with the next flip.
    if (gSaved) {
      gSaved = false;
      MarkCursorRect(gLastX, gLastY);
    }
  }
}

void StepWaitCursor() {
  if (!WaitMode() || gHeadlessRun) return;
  int16_t x = 0, y = 0;
  GetMousePosition(&x, &y);
  gTickNow = os::ticks();
  alignas(Window) uint8_t context[WINDOW_CONTEXT_BYTES];
  savewindowcontext(context);
  RestoreCursorBackground();
  DrawGameCursor();
  restorewindowcontext(context);
}

void DrawGameCursor() {
  if (gHeadlessRun) return;
  if (!gInitialised || gVisible <= 0 || !gSave16) return;
  if (!WaitMode()) {
    Window* drawn = DrawnWindow();
    if (!drawn) return;
    int32_t ox = 0, oy = 0;
    SaveOrigin(gMouseX, gMouseY, &ox, &oy);
    setwindow(drawn);
    grabshape(gSave16->base, ox, oy);
    releasewindow();
    MarkCursorRect(gLastX, gLastY);
    MarkCursorRect(ox, oy);
    if (gArrow) Brush::Draw(gArrow, &gOffscreens[gDrawnOffscreen], gMouseX, gMouseY);
  } else {
    // Without an animation the wait cursor shows nothing, but the display
    // under it is still kept.
    if (!getdisplaywindow()) return;
    displaywindow();
    grabshape(WaitSave()->base, gMouseX, gMouseY);
    releasewindow();
    if (gWait) {
      gWait->SetPosition(gMouseX, gMouseY);
      gWait->Update();
    }
  }
  gSaved = true;
  SaveOrigin(gMouseX, gMouseY, &gLastX, &gLastY);
}

void RestoreCursorBackground() {
  // Only what was saved goes back: never an empty save-under.
  if (!gInitialised || !gSaved || !gSave16) return;
  if (!WaitMode()) {
    Window* drawn = DrawnWindow();
    if (!drawn) return;
    setwindow(drawn);
    putshape(gSave16->base, gLastX, gLastY);
    releasewindow();
  } else {
    if (!getdisplaywindow()) return;
    displaywindow();
    putshape(WaitSave()->base, gLastX, gLastY);
    releasewindow();
  }
  gSaved = false;
}

void HideGameCursor() {
  --gVisible;
  MarkCursorRect(gLastX, gLastY);
}

void ShowGameCursor() { ++gVisible; }
bool IsGameCursorVisible() { return gVisible > 0; }

void WaitCursorStub() {}
void CursorStub() {}
void StubReturn() {}
int StubReturnZero() { return 0; }
int StubReturnZero1(int32_t) { return 0; }
int StubReturnZero3(int32_t, int32_t, int32_t) { return 0; }
void ResetCursorFlag() { gResetFlag = 0; }
