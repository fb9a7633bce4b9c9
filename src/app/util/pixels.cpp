/*
 * Works directly on packed pixel arrays: clipped blits, bit-15 marks, palette searches and byte
 * cursors. Both blits pass their placement through ClipBlit and then loop over what is left
 * without further bounds checks. The mark functions and the cursors do no clipping, so their
 * callers must pass ranges that fit the memory.
 */
#include "app/util/pixels.h"

#include <algorithm>
#include <cstring>

namespace {

// The source window left after clipping a w x h image placed at (x, y) into
// a dw x dh destination. Empty when nothing is left.
struct Clip {
  int32_t srcX, srcY, dstX, dstY, cols, rows;
  bool empty() const { return cols <= 0 || rows <= 0; }
};

// Cuts left and top by moving the source start, then right and bottom by shortening. A width of 10
// at x = -3 in a destination 12 wide gives srcX 3, dstX 0 and 7 columns.
Clip ClipBlit(int32_t w, int32_t h, int32_t x, int32_t y, int32_t dw, int32_t dh) {
  Clip c{0, 0, x, y, w, h};
  if (c.dstX < 0) {
    c.srcX = -c.dstX;
    c.cols += c.dstX;
    c.dstX = 0;
  }
  // An image starting at or past the right edge gets a count of zero or less, which empty()
  // reports.
  if (c.cols > 0 && c.dstX + c.cols > dw) c.cols = dw - c.dstX;
  if (c.dstY < 0) {
    c.srcY = -c.dstY;
    c.rows += c.dstY;
    c.dstY = 0;
  }
  if (c.rows > 0 && c.dstY + c.rows > dh) c.rows = dh - c.dstY;
  return c;
}

}  // namespace

void BlitTransparent16(const uint16_t* src, int32_t srcWidth, int32_t srcHeight, int32_t x, int32_t y,
                       uint16_t* dst, int32_t dstWidth, int32_t dstHeight) {
  Clip c = ClipBlit(srcWidth, srcHeight, x, y, dstWidth, dstHeight);
  if (c.empty()) return;
  for (int32_t row = 0; row < c.rows; ++row) {
    // The index is computed as size_t so that large images do not overflow 32 bits; after clipping
    // no term is negative.
    const uint16_t* s = src + size_t(c.srcY + row) * srcWidth + c.srcX;
    uint16_t* d = dst + size_t(c.dstY + row) * dstWidth + c.dstX;
    for (int32_t i = 0; i < c.cols; ++i)
      if (s[i] != 0) d[i] = s[i];
  }
}

void BlitMaskColour16(const uint8_t* mask, int32_t width, int32_t height, int32_t x, int32_t y,
                      uint16_t* dst, int32_t dstWidth, int32_t dstHeight, uint16_t colour) {
  Clip c = ClipBlit(width, height, x, y, dstWidth, dstHeight);
  if (c.empty()) return;
  for (int32_t row = 0; row < c.rows; ++row) {
    const uint8_t* m = mask + size_t(c.srcY + row) * width + c.srcX;
    uint16_t* d = dst + size_t(c.dstY + row) * dstWidth + c.dstX;
    for (int32_t i = 0; i < c.cols; ++i)
      if (m[i] != 0xFF) d[i] = colour;
  }
}

int FindNearestColourOutside(const PaletteEntry* palette, int count, int first, int last, int red,
                             int green, int blue) {
  int best = 0;
  // Above any distance between byte colours, which is at most 3 * 255 * 255 = 195075. If no entry
  // is eligible, index 0 is returned.
  int32_t bestDist = 0x2000000;
  for (int i = 0; i < count; ++i) {
    if (i >= first && i <= last) continue;
    int32_t dr = palette[i].red - red, dg = palette[i].green - green, db = palette[i].blue - blue;
    int32_t dist = dr * dr + dg * dg + db * db;
    if (dist < bestDist) {
      bestDist = dist;
      best = i;
      // Later entries could only tie, and ties keep the first.
      if (dist == 0) break;
    }
  }
  return best;
}

int FindNearestColour(const PaletteEntry* palette, int count, int red, int green, int blue) {
  // An empty skip range: first above last.
  return FindNearestColourOutside(palette, count, 1, 0, red, green, blue);
}

// Right and bottom are excluded here, unlike in MarkPixelsByMask. Clearing does not bring back a
// bit 15 that was set before marking.
void MarkPixelsRect(uint16_t* pixels, int32_t pitch, const Rect* r, int on) {
  for (int32_t y = r->top; y < r->bottom; ++y) {
    uint16_t* row = pixels + ptrdiff_t(y) * pitch;
    for (int32_t x = r->left; x < r->right; ++x)
      row[x] = on ? uint16_t(row[x] | 0x8000u) : uint16_t(row[x] & 0x7FFFu);
  }
}

void MarkPixelsByMask(const uint8_t* src, int32_t srcPitch, const Rect* srcRect, uint16_t* dst,
                      int32_t dstPitch, const Rect* dstRect, uint8_t key, int on) {
  // The + 1 makes the edges inclusive: left 0 and right 2 span 3 columns, and equal edges still
  // span one.
  int32_t cols = std::min(srcRect->right - srcRect->left, dstRect->right - dstRect->left) + 1;
  int32_t rows = std::min(srcRect->bottom - srcRect->top, dstRect->bottom - dstRect->top) + 1;
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* s = src + ptrdiff_t(srcRect->top + y) * srcPitch + srcRect->left;
    uint16_t* d = dst + ptrdiff_t(dstRect->top + y) * dstPitch + dstRect->left;
    for (int32_t x = 0; x < cols; ++x) {
      if (s[x] == key) continue;
      d[x] = on ? uint16_t(d[x] | 0x8000u) : uint16_t(d[x] & 0x7FFFu);
    }
  }
}

// Bytes are copied in the machine's own order, with no check of the space left.
void PutBytes(uint8_t** cursor, const void* src, size_t count) {
  std::memcpy(*cursor, src, count);
  *cursor += count;
}

void GetBytes(const uint8_t** cursor, void* dst, size_t count) {
  std::memcpy(dst, *cursor, count);
  *cursor += count;
}
