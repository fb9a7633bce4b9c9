#include "app/util/cursor.h"

#include <cstring>
#include <vector>

#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/shapebank.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/unpack.h"
#include "os/input.h"
#include "os/time.h"

namespace {

bool gInitialised = false;
int gVisible = 0;
uint8_t gFlags = 0;  // bit 0: wait mode
bool gSaved = false;  // the save-under holds pixels from the last draw
int32_t gLastX = 0, gLastY = 0;
int gResetFlag = 0;

// The arrow: the "grfx" image of its bank, unpacked when it came packed.
std::vector<uint8_t> gArrowBank;
std::vector<uint8_t> gArrowUnpacked;
const uint8_t* gArrow = nullptr;

Window* gSave16 = nullptr;
Window* gSaveDisplay = nullptr;  // at the display's depth when that is not 16

bool WaitMode() { return gFlags & 1; }

Window* DrawnWindow() { return gOffscreens[gDrawnOffscreen].window; }

Window* WaitSave() { return gSaveDisplay ? gSaveDisplay : gSave16; }

int16_t Field16(const uint8_t* p) { return int16_t(getleint(p, 2)); }

// Where the save-under starts for the mouse at (x, y): the arrow's top-left
// corner, so that an arrow whose centre is not its tip is saved whole too.
void SaveOrigin(int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
  *ox = x;
  *oy = y;
  if (gArrow && !WaitMode()) {
    *ox -= Field16(gArrow + 8);
    *oy -= Field16(gArrow + 10);
  }
}

void MarkCursorRect(int32_t x, int32_t y) {
  Rect r{x, y, x + kCursorSize, y + kCursorSize};
  InvalidateScreenRect(&r);
}

bool ReadWhole(FileSpec* folder, const char* name, std::vector<uint8_t>& out) {
  FileHandle h = kNoFile;
  if (FileSpec::OpenFile(folder, name, 1, &h) != ERR_NONE) return false;
  uint32_t size = 0;
  bool ok = GetFileLength(h, &size) == ERR_NONE && size > 0 && size < (64u << 20);
  if (ok) {
    out.resize(size);
    ok = ReadFileBytes(h, out.data(), size) == size;
  }
  CloseFile(h);
  return ok;
}

void LoadArrow() {
  gArrow = nullptr;
  gArrowUnpacked.clear();
  if (!ReadWhole(&gMenusDir, "mouseptr.fsh", gArrowBank)) return;
  if (checkshapebank(gArrowBank.data(), gArrowBank.size()) != SHAPEBANK_OK) return;
  const uint8_t* shape = locateshapeq(gArrowBank.data(), "grfx");
  if (!shape) return;
  if (!(shape[0] & 0x80)) {
    gArrow = shape;
    return;
  }
  // Packed: the header with the packed bit cleared and no attached blocks,
  // then the pixels unpacked after it.
  const size_t offset = size_t(shape - gArrowBank.data());
  const uint32_t size = shapesize(shape);
  if (size <= SHAPE_HEADER_BYTES) return;
  gArrowUnpacked.assign(size, 0);
  std::memcpy(gArrowUnpacked.data(), shape, SHAPE_HEADER_BYTES);
  gArrowUnpacked[0] &= 0x7F;
  gArrowUnpacked[1] = gArrowUnpacked[2] = gArrowUnpacked[3] = 0;
  const uint8_t* packed = shape + SHAPE_HEADER_BYTES;
  const size_t avail = gArrowBank.size() - offset - SHAPE_HEADER_BYTES;
  if (unpackq(packed, avail, gArrowUnpacked.data() + SHAPE_HEADER_BYTES, size - SHAPE_HEADER_BYTES) < 0) {
    gArrowUnpacked.clear();
    return;
  }
  gArrow = gArrowUnpacked.data();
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
  os::showcursor(false);
  os::setcursorvisible(false);
  LoadArrow();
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
  FreeSaveUnders();
  os::setcursorvisible(true);
  os::showcursor(true);
}

void SetWaitCursor(int on) {
  if (on && !WaitMode()) {
    gFlags |= 1;
    if (gSaveDisplay) CopySave(gSave16, gSaveDisplay);
  } else if (!on && WaitMode()) {
    gFlags &= uint8_t(~1u);
    if (gSaveDisplay) CopySave(gSaveDisplay, gSave16);
  }
}

void StepWaitCursor() {
  if (!WaitMode()) return;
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
    if (gArrow) {
      setwindow(drawn);
      drawshapehot(gArrow, gMouseX, gMouseY);
      releasewindow();
    }
  } else {
    // The wait animation would draw its frame here; without one the wait
    // cursor shows nothing, but the display under it is still kept.
    if (!getdisplaywindow()) return;
    displaywindow();
    grabshape(WaitSave()->base, gMouseX, gMouseY);
    releasewindow();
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
