/*
 * Sets up, retargets, frees and copies windows that pair a base pointer with a display surface.
 * makevideowindow fills a Window and takes a row table and a column table from allocrow,
 * updatevideowindow swaps the base and rebuilds the row table when the pitch changes, and
 * disposevideowindow gives both tables back. movevideowindow works on the surfaces alone, so both
 * of its windows must have one.
 */
#include "lib/gfx/vidwin.h"

#include <cstring>

#include "lib/gfx/ddraw.h"
#include "lib/gfx/display.h"
#include "lib/gfx/gfxmem.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/fatal.h"

Window videodisplaywindow;
Window videohiddenwindow;

namespace {

constexpr int32_t MAX_VIDEO_WIDTH = 1280;
constexpr int32_t MAX_VIDEO_HEIGHT = 1024;

bool isstatic(const Window* w) { return w == &videodisplaywindow || w == &videohiddenwindow; }

}  // namespace

Window* makevideowindow(int32_t width, int32_t height, int32_t pitch, int32_t bpp, int32_t where, uint8_t* base,
                        DisplaySurface* surface) {
  if (width < 0 || width > MAX_VIDEO_WIDTH || height < 0 || height > MAX_VIDEO_HEIGHT)
    FATAL("makevideowindow - INVALID WINDOW DIMENSIONS\nrequested: %dx%d maximum: %dx%d\n", width, height,
          MAX_VIDEO_WIDTH, MAX_VIDEO_HEIGHT);
  Window* w;
  if (where == -1)
    w = &videodisplaywindow;
  else if (where == -2)
    w = &videohiddenwindow;
  else
    w = static_cast<Window*>(gfxreserve("VIDWIND", sizeof(Window), static_cast<uint32_t>(where), 1));
  if (!w)
    FATAL("makevideowindow - OUT OF MEMORY\nrequested: %dx%d available: %d\n", width, height, gfxlargestfree());
  if (bpp == 0) bpp = displaydepth();
  if (bpp == 0) bpp = 8;
  const int32_t b = (bpp + 1) & ~1;  // 15 takes 16 bits
  // This drops the old table pointers without releasing them, so dispose of a static window before
  // making it again.
  std::memset(w, 0, sizeof(Window));
  w->id = WINDOW_ID;
  w->width = width;
  w->height = height;
  w->maxx = width;
  w->maxy = height;
  // Depth 15 stays 15 here and in the type; only the column table uses the rounded b.
  w->bpp = static_cast<uint8_t>(bpp);
  w->pitch = pitch;
  w->type = bpptotype(bpp);
  w->base = base;
  w->surface = surface;
  w->rowtable = allocrow(0, pitch, 0, height);
  w->coltable = allocrow(0, b, 3, width);
  if (!w->rowtable || !w->coltable) FATAL("makevideowindow - OUT OF ROW SPACE\nrequested: %dx%d\n", width, height);
  return w;
}

void updatevideowindow(Window* w, int32_t pitch, uint8_t* base) {
  if (!w) w = &currentwindow;
  w->base = base;
  if (pitch != w->pitch) {
    if (w->rowtable) removewindow(w->rowtable);
    w->rowtable = allocrow(0, pitch, 0, w->height);
    if (!w->rowtable) FATAL("updatevideowindow - OUT OF ROW SPACE\nrequested: %dx%d\n", w->width, w->height);
    w->pitch = pitch;
  }
  // The minimums come first because the maximums are then raised to meet them: at width 640, minx
  // 300 with maxx 200 ends as the empty range 300 to 300.
  if (w->minx > w->width) w->minx = w->width;
  if (w->miny > w->height) w->miny = w->height;
  if (w->maxx > w->width)
    w->maxx = w->width;
  else if (w->maxx < w->minx)
    w->maxx = w->minx;
  if (w->maxy > w->height)
    w->maxy = w->height;
  else if (w->maxy < w->miny)
    w->maxy = w->miny;
}

void disposevideowindow(Window* w) {
  if (!w) return;
  if (w->rowtable) removewindow(w->rowtable);
  if (w->coltable) removewindow(w->coltable);
  // Cleared so that disposing of a static window twice releases its tables once.
  w->rowtable = nullptr;
  w->coltable = nullptr;
  if (isstatic(w)) {
    w->id = WINDOW_DEAD_ID;
    w->surface = nullptr;
    return;
  }
  // Marked dead before the purge, while the memory still belongs to the window.
  w->id = WINDOW_DEAD_ID;
  gfxpurge(w);
}

void movevideowindow(Window* source, Window* dest, int32_t x, int32_t y, int keyed) {
  if (!source || !dest || !source->surface || !dest->surface)
    FATAL("movevideowindow - MUST BE CALLED WITH TWO VIDEO WINDOWS");
  releasewindow();
  int32_t sx = 0, sy = 0, w = source->width, h = source->height;
  // With minx 0, x = -10 and width 100 become sx = 10, w = 90, x = 0.
  if (x < dest->minx) {
    sx += dest->minx - x;
    w -= dest->minx - x;
    x = dest->minx;
  }
  if (y < dest->miny) {
    sy += dest->miny - y;
    h -= dest->miny - y;
    y = dest->miny;
  }
  // The sum is 64-bit because a large x plus w could overflow int32_t.
  if (int64_t(x) + w > dest->maxx) w = dest->maxx - x;
  if (int64_t(y) + h > dest->maxy) h = dest->maxy - y;
  if (w < 1 || h < 1) return;
  blitsurface(source->surface, sx, sy, w, h, dest->surface, x, y, w, h, keyed ? 0x10 : 0);
}
