/*
 * Collects the rectangles drawn in a frame and, in zoneflip, copies them to the display. Drawing
 * code opens a zone with zonenew and stretches it with zoneadd, or does both through zonerect.
 * zoneflip has zonemerge cut the previous and current lists into disjoint pieces, copies those
 * pieces, runs the restore routine on the off-screen window, then swaps the two lists. All three
 * lists are thirds of one reserved block, so zoneinit has to come before any drawing.
 */
#include "lib/gfx/zone.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "lib/gfx/ddraw.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/gfxmem.h"
#include "lib/gfx/vidwin.h"
#include "lib/gfx/window.h"
#include "lib/sys/cpu.h"
#include "lib/sys/fatal.h"

namespace {

Zone* gBlock = nullptr;
int32_t gCapacity = 0;
Zone* gThis = nullptr;
int32_t gThisCount = 0;
Zone* gPrev = nullptr;
int32_t gPrevCount = 0;
Zone* gMerge = nullptr;
int32_t gMergeCount = 0;
// The zone that zoneadd stretches. Null also means the manager is not initialised, which zonenew,
// zoneadd, zoneflip and zoneready test.
Zone* gCurrent = nullptr;
int gFullRestores = 0;
ZoneRestore gRestore = nullptr;
bool gExitRegistered = false;

// Inverted extremes, so the first point given to Grow becomes both corners.
constexpr Zone kEmptyZone{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};

bool Empty(const Zone& z) { return z.minx > z.maxx || z.miny > z.maxy; }

Zone Intersect(const Zone& a, const Zone& b) {
  return Zone{std::max(a.minx, b.minx), std::max(a.miny, b.miny), std::min(a.maxx, b.maxx),
              std::min(a.maxy, b.maxy)};
}

void DefaultRestore() { clearwindow(0); }

// A frame or a merge with more rectangles than the lists hold falls back to
// one rectangle that covers them all: more is copied, nothing is lost.
bool gMergeOverflow = false;

// Adds r minus what the list already covers. On the first overlap, r is cut into the strips above,
// below, left and right of e, and each strip is inserted afresh. Strips can share corners, and the
// recursion removes that too: with {0,0,9,9} listed, {5,5,14,14} yields {5,10,14,14} and
// {10,5,14,14}, and the second is then cut to {10,5,14,9}.
void Insert(const Zone& r) {
  for (int32_t i = 0; i < gMergeCount; ++i) {
    const Zone e = gMerge[i];
    if (Empty(Intersect(r, e))) continue;
    const Zone parts[4] = {
        Intersect(r, Zone{0, 0, INT32_MAX, e.miny - 1}),
        Intersect(r, Zone{0, e.maxy + 1, INT32_MAX, INT32_MAX}),
        Intersect(r, Zone{0, 0, e.minx - 1, INT32_MAX}),
        Intersect(r, Zone{e.maxx + 1, 0, INT32_MAX, INT32_MAX}),
    };
    for (const Zone& p : parts)
      if (!Empty(p)) Insert(p);
    return;
  }
  if (gMergeCount >= gCapacity) {
    gMergeOverflow = true;
    return;
  }
  gMerge[gMergeCount++] = r;
}

void Grow(Zone& z, const Zone& r) {
  z.minx = std::min(z.minx, r.minx);
  z.miny = std::min(z.miny, r.miny);
  z.maxx = std::max(z.maxx, r.maxx);
  z.maxy = std::max(z.maxy, r.maxy);
}

}  // namespace

void zoneinit(ZoneRestore restore, int32_t n) {
  if (gBlock) {
    gfxpurge(gBlock);
    gBlock = nullptr;
  } else if (!gExitRegistered) {
    gExitRegistered = true;
    onexit(zonerestore);
  }
  // At least one zone per list: zonenew falls back on the last element, and an overflowing merge
  // needs element 0.
  if (n < 1) n = 1;
  char name[32];
  std::snprintf(name, sizeof name, "QVZone %d", int(n));
  gBlock = static_cast<Zone*>(gfxreserve(name, int32_t(3 * n * sizeof(Zone)), 0, 1));
  gCapacity = n;
  gRestore = restore ? restore : DefaultRestore;
  zonereset();
  // Must follow zonereset, which clears this count. The full-size zone below is in this frame's
  // list for the first flip and in the previous list for the second, so both copy everything.
  gFullRestores = 2;
  zonenew();
  zonerect(0, 0, INT32_MAX, INT32_MAX);
}

void zonerestore() {
  if (gBlock) gfxpurge(gBlock);
  gBlock = nullptr;
  gCurrent = nullptr;
  gThis = gPrev = gMerge = nullptr;
  gThisCount = gPrevCount = gMergeCount = 0;
}

void zonereset() {
  if (!gBlock) return;
  gThis = gBlock;
  gPrev = gBlock + gCapacity;
  gMerge = gBlock + 2 * gCapacity;
  gThisCount = gPrevCount = gMergeCount = 0;
  gCurrent = gThis;
  gFullRestores = 0;
}

void zonenew() {
  if (!gCurrent) FATAL("zonenew - ZONE MANAGER NOT INITIALIZED.  MUST CALL zoneinit().\n");
  if (gThisCount >= gCapacity) {
    // Full: the last zone takes in whatever comes, covering all of it.
    gCurrent = &gThis[gCapacity - 1];
    return;
  }
  gCurrent = &gThis[gThisCount++];
  *gCurrent = kEmptyZone;
}

// Call zonenew first in each frame. After a reset or flip, gCurrent points at an element not yet
// counted, and the next zonenew empties it.
void zoneadd(int32_t x, int32_t y) {
  if (!gCurrent) FATAL("zoneadd - ZONE MANAGER NOT INITIALIZED.  MUST CALL zoneinit().\n");
  Grow(*gCurrent, Zone{x, y, x, y});
}

void zonerect(int32_t x, int32_t y, int32_t w, int32_t h) {
  zonenew();
  if (w <= 0 || h <= 0) return;  // an empty zone copies nothing
  // In 64 bits: a rectangle that covers everything ends at INT32_MAX.
  int64_t x1 = int64_t(x) + w - 1, y1 = int64_t(y) + h - 1;
  zoneadd(x, y);
  zoneadd(int32_t(std::min<int64_t>(x1, INT32_MAX)), int32_t(std::min<int64_t>(y1, INT32_MAX)));
}

int32_t zonemerge() {
  gMergeCount = 0;
  gMergeOverflow = false;
  for (int32_t i = 0; i < gPrevCount; ++i)
    if (!Empty(gPrev[i])) Insert(gPrev[i]);
  for (int32_t i = 0; i < gThisCount; ++i)
    if (!Empty(gThis[i])) Insert(gThis[i]);
  // Insert has dropped pieces, so the cover is rebuilt from the two source lists, not from the
  // partial merge.
  if (gMergeOverflow) {
    Zone all = kEmptyZone;
    for (int32_t i = 0; i < gPrevCount; ++i)
      if (!Empty(gPrev[i])) Grow(all, gPrev[i]);
    for (int32_t i = 0; i < gThisCount; ++i)
      if (!Empty(gThis[i])) Grow(all, gThis[i]);
    gMerge[0] = all;
    gMergeCount = 1;
  }
  return gMergeCount;
}

void zoneflip() {
  if (!gCurrent) FATAL("zoneflip - ZONE MANAGER NOT INITIALIZED.  MUST CALL zoneinit().\n");
  alignas(Window) uint8_t context[WINDOW_CONTEXT_BYTES];
  savewindowcontext(context);
  const Window caller = currentwindow;
  const uint8_t* source = caller.base;
  // A video window is presented by blits from its surface.
  Window* display = caller.surface ? getdisplaywindow() : nullptr;
  Window* hidden = caller.surface ? gethiddenwindow() : nullptr;
  zonemerge();
  // The rectangles reach the screen together when the batch closes.
  begindisplaybatch();
  if (hidden && display) {
    releasewindow();
    for (int32_t i = 0; i < gMergeCount; ++i) {
      const Zone& z = gMerge[i];
      setwindowclip(display, z.minx, z.miny, int32_t(std::min<int64_t>(int64_t(z.maxx) + 1, INT32_MAX)),
                    int32_t(std::min<int64_t>(int64_t(z.maxy) + 1, INT32_MAX)));
      movevideowindow(hidden, display, 0, 0, 0);
    }
  } else if (source && gdisplaywindow) {
    for (int32_t i = 0; i < gMergeCount; ++i) {
      const Zone& z = gMerge[i];
      displaywindow();
      // maxx + 1 in 64 bits: a zone may end at INT32_MAX; the clip clamps.
      setclip(z.minx, z.miny, int32_t(std::min<int64_t>(int64_t(z.maxx) + 1, INT32_MAX)),
              int32_t(std::min<int64_t>(int64_t(z.maxy) + 1, INT32_MAX)));
      // Uses the window's clip after setclip rather than z, so the marked area is the clamped one.
      markdisplayrect(currentwindow.minx, currentwindow.miny, currentwindow.maxx, currentwindow.maxy);
      if (cpummx.load())
        putshapemmx(source, 0, 0);
      else if (cpupentium.load())
        putshapefast(source, 0, 0);
      else
        putshapepos(source);
    }
  }
  restorewindowcontext(context);
  enddisplaybatch();
  // The restore routine draws in the caller's window, so that window had to come back first. It is
  // saved again because the clips set below must not reach the caller.
  savewindowcontext(context);
  if (gFullRestores > 0) {
    gRestore();
    --gFullRestores;
  } else {
    // The clip alone tells gRestore which area to repair. Zones of the previous frame were already
    // repaired in the last flip.
    for (int32_t i = 0; i < gThisCount; ++i) {
      const Zone& z = gThis[i];
      if (Empty(z)) continue;
      setclip(z.minx, z.miny, int32_t(std::min<int64_t>(int64_t(z.maxx) + 1, INT32_MAX)),
              int32_t(std::min<int64_t>(int64_t(z.maxy) + 1, INT32_MAX)));
      gRestore();
    }
  }
  // This frame's list becomes the previous one and the older storage is reused, so a pointer from
  // zonelist no longer means the current frame after a flip.
  std::swap(gThis, gPrev);
  gPrevCount = gThisCount;
  gThisCount = 0;
  gCurrent = gThis;
  restorewindowcontext(context);
}

bool zoneready() { return gCurrent != nullptr; }
int32_t zonecount() { return gThisCount; }
const Zone* zonelist() { return gThis; }
int32_t zoneprevcount() { return gPrevCount; }
const Zone* zonemergelist() { return gMerge; }
