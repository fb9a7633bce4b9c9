/*
 * Keeps the screen-sized pixel and depth buffers a frame is composed in and presents the changed
 * parts through the library's zone manager. CreateDisplay must come first: it starts the zones and
 * fills gDisplay and gOffscreens, which DisposeDisplay empties again. Drawing code fills or copies
 * buffers, then marks what it touched with InvalidateScreenRect, and FlushScreen flips those zones
 * from the Drawn buffer. The role indices choose the buffer, so they are looked up at each use.
 * The depth functions at the end work on the 16-bit z-buffers or on a depth map passed in, and
 * mark or select pixels by their values.
 */
#include "app/util/offscreen.h"

#include <algorithm>
#include <cstring>

#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/log.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/convert.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/gfxmem.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/windisplay.h"

// Zeroed at start because Create disposes whatever the record holds before filling it, so the
// window pointers must be null or valid from the first call.
OffscreenBuffer gDisplay{};
OffscreenBuffer gOffscreens[3]{};
int16_t gDrawnOffscreen = 0;
int16_t gAuxOffscreen = 1;
int16_t gEraseOffscreen = 2;

namespace {

// Set when a zone is marked, cleared when the zones are flipped or the display is disposed. It
// stays set over a flush that was skipped, so the marks are presented by a later one.
bool gDirty = false;
// A flush while the display window is away (minimised, or another window in
// front) reaches nothing; what it carried is lost to the screen. The first
// flush once the window is back shows the whole picture.
bool gDisplaySeen = false;
// Set only once the window has been seen active, so flushes made before its first appearance don't
// count as missed.
bool gFlushMissed = false;
// The caller's rectangle itself, not a copy: it must outlive its use here, and later changes to it
// take effect. Null means there is no exclusion.
const Rect* gExcludeRect = nullptr;
uint16_t gExcludeDepth = 0;

// Packs the 256 entries into 768 bytes of red, green, blue, dropping each entry's fourth byte.
// Entry 2, for example, lands in bytes 6, 7 and 8.
void ApplyPalette(const PaletteEntry* palette) {
  uint8_t rgb[768];
  for (int i = 0; i < 256; ++i) {
    rgb[3 * i] = palette[i].red;
    rgb[3 * i + 1] = palette[i].green;
    rgb[3 * i + 2] = palette[i].blue;
  }
  setpalette(0, 256, rgb);
}

// The same packing as ApplyPalette, but into the remap table: CopyBufferRect hands it the source's
// colours when both buffers are paletted.
void RemapPalette(const PaletteEntry* palette) {
  uint8_t rgb[768];
  for (int i = 0; i < 256; ++i) {
    rgb[3 * i] = palette[i].red;
    rgb[3 * i + 1] = palette[i].green;
    rgb[3 * i + 2] = palette[i].blue;
  }
  setremaptable(0, 256, rgb);
}

// Starts with every depth at 0, which is below any non-zero limit in the depth tests. Returns null
// when the window cannot be made.
Window* MakeZBuffer(int32_t width, int32_t height) {
  Window* z = createwindowq(width, height, 16, kBufferMemType);
  if (!z) return nullptr;
  setwindow(z);
  clearwindow(0);
  releasewindow();
  return z;
}

// Stops at the first failure and leaves what was already made in the records, where DisposeDisplay
// or the next Create finds and frees it.
int CreateOffscreens(OffscreenBuffer* display, const Rect* screen, int16_t depth) {
  int result = OffscreenBuffer::Create(screen, depth, nullptr, kDisplayBufferKind, display);
  if (result != 0) return result;
  for (OffscreenBuffer& b : gOffscreens) {
    result = OffscreenBuffer::Create(screen, depth, nullptr, 0, &b);
    if (result != 0) return result;
  }
  for (int16_t index : {gDrawnOffscreen, gEraseOffscreen}) {
    setwindow(gOffscreens[index].window);
    clearwindow(0);
    releasewindow();
  }
  const int32_t w = screen->right - screen->left, h = screen->bottom - screen->top;
  // Only the buffers in the Drawn and Aux roles at this moment get a depth window. The third keeps
  // a null zbuffer, and CopyZBufferRect does nothing with it.
  for (int16_t index : {gDrawnOffscreen, gAuxOffscreen}) {
    gOffscreens[index].zbuffer = MakeZBuffer(w, h);
    if (!gOffscreens[index].zbuffer) return 1;
  }
  return result;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }

// Nearest-sample scaled copy into a window from a shape of the window's
// depth (a window's own header serves): each destination pixel of the
// rectangle takes the source pixel at the same place in the source rectangle.
void ScaledCopy(Window* dst, const Rect& d, const uint8_t* shape, const Rect& s) {
  const int32_t dw = d.right - d.left, dh = d.bottom - d.top;
  const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
  // The size tests also keep the divisions below from dividing by zero. Under 8 bits a pixel is
  // not a whole number of bytes and could not be copied with memcpy.
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || dst->bpp < 8) return;
  // Rounds up to whole bytes, so 15 and 16 bits both give 2, and 24 gives 3.
  const int bytes = (dst->bpp + 7) / 8;
  const int32_t width = int32_t(getleint(shape + 4, 2)), height = int32_t(getleint(shape + 6, 2));
  const int32_t rowbytes = shaperowbytes(shape);
  for (int32_t y = 0; y < dh; ++y) {
    const int32_t dy = d.top + y;
    // Pixels outside the clip are skipped rather than the rectangle trimmed, so the scale stays
    // the same when part of the destination lies off the window.
    if (dy < dst->miny || dy >= dst->maxy) continue;
    // Rounds down. With 2 source rows over 4 destination rows, y = 0, 1, 2, 3 takes rows 0, 0, 1,
    // 1. The product is 64-bit so that large rectangles cannot overflow it.
    const int32_t sy = s.top + int32_t(int64_t(y) * sh / dh);
    if (sy < 0 || sy >= height) continue;
    const uint8_t* row = shape + SHAPE_HEADER_BYTES + size_t(sy) * size_t(rowbytes);
    for (int32_t x = 0; x < dw; ++x) {
      const int32_t dx = d.left + x;
      if (dx < dst->minx || dx >= dst->maxx) continue;
      const int32_t sx = s.left + int32_t(int64_t(x) * sw / dw);
      if (sx < 0 || sx >= width) continue;
      std::memcpy(dst->base + dst->rowtable[dy] + dst->coltable[dx], row + size_t(sx) * size_t(bytes),
                  size_t(bytes));
    }
  }
}

// Right and bottom are exclusive: a rectangle ending at x = 10 does not overlap one starting at
// 10.
bool Overlaps(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Clips r to the window's clip rectangle; an outside rectangle becomes empty.
Rect ClipTo(const Rect& r, const Window* w) {
  Rect c{std::max(r.left, w->minx), std::max(r.top, w->miny), std::min(r.right, w->maxx),
         std::min(r.bottom, w->maxy)};
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

}  // namespace

int OffscreenBuffer::Create(const Rect* rect, int16_t depth, const PaletteEntry* palette, int kind,
                            OffscreenBuffer* record) {
  // Frees the record's earlier windows before the memset wipes the only pointers to them. A record
  // that was never zeroed must not be passed in.
  Dispose(record);
  std::memset(record, 0, sizeof *record);
  record->rect = *rect;
  Window* w = nullptr;
  if (kind == kDisplayBufferKind)
    w = getdisplaywindow();
  else
    w = createwindowq(rect->right - rect->left, rect->bottom - rect->top, depth, kBufferMemType);
  if (!w) return 1;
  record->window = w;
  setwindowclip(w, rect->left, rect->top, rect->right, rect->bottom);
  // SetBufferPalette ignores every record but gDisplay, so the copy that follows is what stores
  // the palette in the others.
  if (depth == 8 && palette) {
    SetBufferPalette(record, palette);
    std::memcpy(record->palette, palette, sizeof record->palette);
  }
  setwindow(w);
  clearwindow(0);
  releasewindow();
  return 0;
}

void OffscreenBuffer::Dispose(OffscreenBuffer* record) {
  // The record owns its window unless that is the library's display window, which is only
  // borrowed. Clearing both pointers afterwards makes a second call harmless.
  if (record->window && record->window != getdisplaywindow()) disposewindow(record->window);
  if (record->zbuffer) disposewindow(record->zbuffer);
  record->window = nullptr;
  record->zbuffer = nullptr;
}

bool CreateDisplay(const Rect* screen, int16_t depth) {
  zoneinit(ZoneCallbackStub, 1000);
  OffscreenBuffer::Dispose(&gDisplay);
  std::memset(&gDisplay, 0, sizeof gDisplay);
  if (CreateOffscreens(&gDisplay, screen, depth) != 0) {
    DebugOutput("Failed to create display", 0);
    return false;
  }
  return true;
}

int DisposeDisplay() {
  zonerestore();
  for (OffscreenBuffer& b : gOffscreens) OffscreenBuffer::Dispose(&b);
  OffscreenBuffer::Dispose(&gDisplay);
  gDirty = false;
  // What the window missed while away goes with this display.
  gDisplaySeen = gFlushMissed = false;
  return 0;
}

// The cursor is drawn into the Drawn buffer before the flip and taken out after it, whether or not
// anything was presented, so it does not stay in the picture the controls draw on.
void FlushScreen() {
  SetWaitCursor(0);
  DrawGameCursor();
  if (gDirty && IsAppActive() && zoneready() && gOffscreens[gDrawnOffscreen].window) {
    // A flush with the window away still flips and clears the marks below. The missed flag is what
    // remembers that the screen never received them.
    if (displayactive.load() == 0) {
      gFlushMissed = gFlushMissed || gDisplaySeen;
    } else {
      gDisplaySeen = true;
      // Marking the whole screen has to come before the flip so that this same flush shows it.
      if (gFlushMissed) {
        gFlushMissed = false;
        const Rect whole{0, 0, gScreenWidth, gScreenHeight};
        InvalidateScreenRect(&whole);
      }
    }
    // The Drawn window is made current for the flip, since zoneflip is given no window of its own.
    setwindow(gOffscreens[gDrawnOffscreen].window);
    zoneflip();
    releasewindow();
    // Zones and flag are cleared together, so gDirty does not claim marks that are already gone.
    zonereset();
    gDirty = false;
  }
  RestoreCursorBackground();
}

void InvalidateScreenRect(const Rect* r) {
  // Only the exact kEmptyRect value is ignored. Another rectangle without area still marks
  // something: 10, 10, 10, 10 grows to 9, 9, 11, 11.
  if (!IsAppActive() || *r == kEmptyRect || !zoneready()) return;
  // On a large enough screen, left 0, top 5, right 10, bottom 20 becomes 0, 4, 11, 21, which is
  // passed on as a zone 11 wide and 17 high.
  const int32_t left = Clamp(r->left - 1, 0, gScreenWidth), top = Clamp(r->top - 1, 0, gScreenHeight);
  const int32_t right = Clamp(r->right + 1, 0, gScreenWidth), bottom = Clamp(r->bottom + 1, 0, gScreenHeight);
  zonerect(left, top, right - left, bottom - top);
  gDirty = true;
}

void InvalidateScreenCoords(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  const Rect r{left, top, right, bottom};
  InvalidateScreenRect(&r);
}

bool IsScreenDirty() { return gDirty; }

int CopyBufferRect(OffscreenBuffer* dst, const Rect* dstRect, OffscreenBuffer* src, const Rect* srcRect) {
  if (!dst->window || !src->window) return 0;
  const bool dstPal = dst->window->bpp <= 8, srcPal = src->window->bpp <= 8;
  // The library's palette is shared state and has to be set before the pixels are copied. Between
  // two paletted buffers the destination's colours become current and the source's go to the remap
  // table. With one paletted side, that side's palette is used.
  if (dstPal && srcPal) {
    ApplyPalette(dst->palette);
    RemapPalette(src->palette);
  } else if (srcPal) {
    ApplyPalette(src->palette);
  } else if (dstPal) {
    ApplyPalette(dst->palette);
  }
  setwindow(dst->window);
  // The unscaled path puts the whole source window as a shape and lets the clip limit it to the
  // rectangle.
  if (*dstRect == *srcRect) {
    setclip(dstRect->left, dstRect->top, dstRect->right, dstRect->bottom);
    putshapepos(src->window->base);
  } else {
    // Scaled: from a copy at the destination's depth when the depths differ.
    const uint8_t* shape = src->window->base;
    // Remembers only a shape made here. Without a conversion, shape points into the source
    // window's own memory, which must not be purged.
    uint8_t* converted = nullptr;
    if (src->window->bpp != dst->window->bpp) shape = converted = convertshapebpp(shape, dst->window->bpp);
    // A failed conversion leaves shape null: nothing is copied, and the function still returns 0.
    if (shape) ScaledCopy(dst->window, *dstRect, shape, *srcRect);
    if (converted) gfxpurge(converted);
  }
  releasewindow();
  return 0;
}

// Depths are never scaled. Unequal rectangles or a missing z-buffer give 0 as well, so the result
// does not tell whether anything was copied.
int CopyZBufferRect(OffscreenBuffer* dst, const Rect* dstRect, OffscreenBuffer* src, const Rect* srcRect) {
  if (!(*dstRect == *srcRect) || !dst->zbuffer || !src->zbuffer) return 0;
  setwindow(dst->zbuffer);
  setclip(dstRect->left, dstRect->top, dstRect->right, dstRect->bottom);
  putshapepos(src->zbuffer->base);
  releasewindow();
  return 0;
}

int FillBufferRect(OffscreenBuffer* buffer, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   uint32_t pixel) {
  if (!buffer->window) return 0;
  setwindow(buffer->window);
  // The library takes a position and a size, the callers give edges, hence the subtractions.
  fillrect(left, top, right - left, bottom - top, pixel);
  releasewindow();
  return 0;
}

int FillBufferRectRGB(OffscreenBuffer* buffer, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      uint32_t bgr) {
  if (!buffer->window) return 0;
  // Swaps the outer bytes into the order argbtopixel takes: 0x00112233 becomes 0x332211.
  const uint32_t rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
  setwindow(buffer->window);
  fillrect(left, top, right - left, bottom - top, argbtopixel(rgb));
  releasewindow();
  return 0;
}

// The colour byte is passed on as a raw pixel value, with no palette or RGB conversion.
void ClearBuffer(OffscreenBuffer* buffer, uint8_t colour) {
  if (!buffer->window) return;
  const Window* w = buffer->window;
  FillBufferRect(buffer, w->minx, w->miny, w->maxx, w->maxy, colour);
}

void SetDisplayPalette(const PaletteEntry* palette) { SetBufferPalette(&gDisplay, palette); }

int SetBufferPalette(OffscreenBuffer* buffer, const PaletteEntry* palette) {
  if (buffer != &gDisplay) return 0;
  std::memcpy(buffer->palette, palette, sizeof buffer->palette);
  ApplyPalette(buffer->palette);
  return 0;
}

int LoadPaletteRange(const uint8_t* range, uint32_t rangeBytes, PaletteEntry* palette) {
  if (rangeBytes >= 8) {
    const int64_t first = int32_t(getleint(range, 4));
    const int64_t count = int32_t(getleint(range + 4, 4));
    // Whole entries that fit after the 8-byte header: a 20-byte record holds 3, whatever its count
    // says. A negative count copies nothing.
    const int64_t fits = (int64_t(rangeBytes) - 8) / 4;
    for (int64_t i = 0; i < count && i < fits; ++i) {
      const int64_t index = first + i;
      // Entries outside the palette are skipped, not wrapped: first 254 with count 3 sets 254 and
      // 255 and drops the third. The 64-bit index cannot overflow for any first value.
      if (index < 0 || index > 255) continue;
      const uint8_t* e = range + 8 + 4 * i;
      palette[index] = PaletteEntry{e[0], e[1], e[2], e[3]};
    }
  }
  // Done last, and even for a record too short to read, so a loaded range cannot replace the
  // reserved entries.
  SetReservedColours(palette);
  return 0;
}

// Writes only red, green and blue of six fixed entries. Their fourth byte and all other entries
// stay as they were.
void SetReservedColours(PaletteEntry* palette) {
  auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
    palette[i].red = r;
    palette[i].green = g;
    palette[i].blue = b;
  };
  set(0, 0, 0, 0);
  set(193, 0, 0, 0);
  set(194, 255, 255, 255);
  set(201, 0, 0, 204);
  set(206, 176, 220, 196);
  set(220, 252, 0, 0);
}

// A null window leaves both results untouched, so callers should set them beforehand.
// GetBitmapSize has no such test and needs a window.
void GetWindowSize(const Window* window, int32_t* width, int32_t* height) {
  if (!window) return;
  *width = window->maxx - window->minx;
  *height = window->maxy - window->miny;
}

void GetBitmapSize(const Window* window, int32_t* width, int32_t* height) {
  *width = window->width;
  *height = window->height;
}

// The window's memory begins with its header, which also serves as a shape header for the copies
// above. The pixels follow it.
uint8_t* GetBitmapBits(const Window* window) { return window->base + WINDOW_HEADER_BYTES; }

namespace {

// The Drawn buffer's depth rows and the part of r they hold; null when
// there is none.
uint16_t* DrawnDepth(const Rect& r, Rect* clip) {
  Window* z = gOffscreens[gDrawnOffscreen].zbuffer;
  if (!z || r == kEmptyRect) return nullptr;
  int32_t w = 0, h = 0;
  GetBitmapSize(z, &w, &h);
  *clip = Rect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, std::min(w, gScreenWidth)),
               std::min(r.bottom, h)};
  // Also catches rectangles wholly off the buffer, whose clipped edges meet or cross.
  if (clip->left >= clip->right || clip->top >= clip->bottom) return nullptr;
  return reinterpret_cast<uint16_t*>(GetBitmapBits(z));
}

}  // namespace

void MarkDrawnDepth(const Rect& r, int clear) {
  Rect clip{};
  if (uint16_t* bits = DrawnDepth(r, &clip)) MarkPixelsRect(bits, gScreenWidth, &clip, clear ? 0 : 1);
}

void MarkDrawnDepthByMask(const uint8_t* pixels, int32_t pitch, int32_t srcX, int32_t srcY, const Rect& r,
                          uint8_t key, int clear) {
  Rect clip{};
  uint16_t* bits = pixels ? DrawnDepth(r, &clip) : nullptr;
  if (!bits) return;
  // Inclusive corners, as the mask walk takes them.
  const int32_t sx = srcX + clip.left - r.left, sy = srcY + clip.top - r.top;
  // The source corner moves with the clipping: with r.left = -5 and srcX = 20, clip.left is 0 and
  // sx is 25. If clip.right is 10, source columns 25 to 34 go with depth columns 0 to 9.
  const Rect src{sx, sy, sx + clip.right - clip.left - 1, sy + clip.bottom - clip.top - 1};
  const Rect dst{clip.left, clip.top, clip.right - 1, clip.bottom - 1};
  MarkPixelsByMask(pixels, pitch, &src, bits, gScreenWidth, &dst, key, clear ? 0 : 1);
}

// The pointer stays usable only as long as the buffer's window does. Width and height are written
// only on success.
uint8_t* LockBufferPixels(OffscreenBuffer* buffer, int32_t* width, int32_t* height) {
  if (!buffer->window || ReturnFalseStub()) return nullptr;
  GetBitmapSize(buffer->window, width, height);
  return GetBitmapBits(buffer->window);
}

int UnlockBufferPixels(OffscreenBuffer* buffer) {
  if (!buffer->window) return 1;
  return ReturnFalseStub();
}

namespace {
// The 16-bit pixels of the drawn buffer, rows of *pitch pixels; false
// without a 16-bit buffer that holds all of r.
bool DrawnRows(const Rect& r, uint16_t** base, int32_t* pitch) {
  // On success the buffer is left locked and the caller has to unlock it. On failure neither
  // result is written and nothing stays locked.
  OffscreenBuffer* d = &gOffscreens[gDrawnOffscreen];
  if (!d->window || d->window->bpp != 16) return false;
  int32_t w = 0, h = 0;
  uint8_t* bits = LockBufferPixels(d, &w, &h);
  if (!bits) return false;
  if (r.left < 0 || r.top < 0 || r.right > w || r.bottom > h || r.left >= r.right || r.top >= r.bottom) {
    UnlockBufferPixels(d);
    return false;
  }
  *base = reinterpret_cast<uint16_t*>(bits);
  *pitch = d->window->pitch / 2;
  return true;
}
}  // namespace

void SaveDrawnArea(const Rect& r, std::vector<uint16_t>* out) {
  uint16_t* base;
  int32_t pitch;
  // Cleared before the check, so a refused save gives an empty copy instead of an older one.
  out->clear();
  if (!DrawnRows(r, &base, &pitch)) return;
  const int32_t w = r.right - r.left;
  out->resize(size_t(w) * size_t(r.bottom - r.top));
  for (int32_t y = r.top; y < r.bottom; ++y)
    std::memcpy(out->data() + size_t(y - r.top) * size_t(w), base + y * pitch + r.left, size_t(w) * 2);
  UnlockBufferPixels(&gOffscreens[gDrawnOffscreen]);
}

void RestoreDrawnArea(const Rect& r, const std::vector<uint16_t>& saved) {
  uint16_t* base;
  int32_t pitch;
  const int32_t w = r.right - r.left;
  // DrawnRows is asked last, so the buffer is locked only when the copy will go ahead. The empty
  // copy of a refused save fails the size test for any rectangle with area, and one of zero height
  // is turned away by DrawnRows.
  if (w <= 0 || saved.size() != size_t(w) * size_t(r.bottom - r.top) || !DrawnRows(r, &base, &pitch)) return;
  for (int32_t y = r.top; y < r.bottom; ++y)
    std::memcpy(base + y * pitch + r.left, saved.data() + size_t(y - r.top) * size_t(w), size_t(w) * 2);
  UnlockBufferPixels(&gOffscreens[gDrawnOffscreen]);
}

int CopyPixelsByDepth(OffscreenBuffer* dst, OffscreenBuffer* src, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, const uint16_t* depthMap, uint16_t limit) {
  if (!dst->window || !src->window || !depthMap) return 0;
  // Pixels are copied as raw bytes, so both windows must have the same depth.
  if (dst->window->bpp != src->window->bpp || dst->window->bpp < 8) return 0;
  // The screen, and both windows, bound the walk.
  const int32_t x0 = std::max(left, 0), y0 = std::max(top, 0);
  // The screen width bounds x because the depth map's rows are that long: going past it would read
  // the next row's depths.
  const int32_t x1 = std::min({right, gScreenWidth, dst->window->width, src->window->width});
  const int32_t y1 = std::min({bottom, gScreenHeight, dst->window->height, src->window->height});
  const int bytes = (dst->window->bpp + 7) / 8;
  for (int32_t y = y0; y < y1; ++y) {
    const uint16_t* depth = depthMap + size_t(y) * size_t(gScreenWidth);
    for (int32_t x = x0; x < x1; ++x) {
      // A depth equal to the limit is copied. MarkMaskByDepth draws the line at the same place,
      // marking only depths below its limit.
      if (depth[x] < limit) continue;
      std::memcpy(dst->window->base + dst->window->rowtable[y] + dst->window->coltable[x],
                  src->window->base + src->window->rowtable[y] + src->window->coltable[x], size_t(bytes));
    }
  }
  return 0;
}

// Stores the pointer, so the rectangle must not be a temporary. Null ends the exclusion, and the
// depth is then ignored.
void SetExcludeRect(const Rect* r, uint16_t depth) {
  gExcludeRect = r;
  gExcludeDepth = depth;
}

bool GetExcludeRect(Rect* r, uint16_t* depth) {
  // Without an exclusion both results are left as the caller had them.
  if (!gExcludeRect || !r || !depth) return false;
  *r = *gExcludeRect;
  *depth = gExcludeDepth;
  return true;
}

void MarkMaskByDepth(Window* mask, const Rect* maskRect, Window* depth, const Rect* depthRect, uint16_t limit,
                     uint8_t value) {
  if (!mask || !depth || mask->bpp != 8 || depth->bpp != 16) return;
  uint32_t effective = limit;
  // When the exclusion touches this area and lies nearer than the limit, the limit rises for the
  // whole call, not just inside the rectangle. With exclusion depth 0x100 and limit 0x200, every
  // depth except 0xFFFF then marks its pixel.
  if (gExcludeRect && Overlaps(*gExcludeRect, *depthRect) && gExcludeDepth < limit) effective = 0xFFFF;
  const Rect m = ClipTo(*maskRect, mask), d = ClipTo(*depthRect, depth);
  const int32_t w = std::min({m.right - m.left, d.right - d.left, mask->maxx - mask->minx});
  const int32_t h = std::min({m.bottom - m.top, d.bottom - d.top, mask->maxy - mask->miny});
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* mrow = mask->base + mask->rowtable[m.top + y] + mask->coltable[m.left];
    const uint8_t* drow = depth->base + depth->rowtable[d.top + y] + depth->coltable[d.left];
    int32_t x = 0;
    while (x < w) {
      // Four untouched mask bytes are passed over together.
      if (x + 4 <= w && mrow[x] == 0xFF && mrow[x + 1] == 0xFF && mrow[x + 2] == 0xFF && mrow[x + 3] == 0xFF) {
        // Skipped bytes keep 0xFF whatever their depth. Shorter runs are tested pixel by pixel
        // like the rest.
        x += 4;
        continue;
      }
      // Depths are read as little-endian byte pairs: 0x34, 0x12 gives 0x1234.
      const uint16_t z = uint16_t(drow[2 * x] | drow[2 * x + 1] << 8);
      if (z < effective) mrow[x] = value;
      ++x;
    }
  }
}

void SetBufferOriginStub(OffscreenBuffer*, Point) {}
void SetBufferPaletteStub(OffscreenBuffer*, const PaletteEntry*) {}
// CreateDisplay gives this to zoneinit as its callback.
void ZoneCallbackStub() {}
// Always 0, so LockBufferPixels refuses only a buffer without a window, and UnlockBufferPixels
// returns 0 for any buffer that has one.
int ReturnFalseStub() { return 0; }
