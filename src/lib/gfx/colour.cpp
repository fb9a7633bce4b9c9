/*
 * Converts colours to pixels of the current window and back, and draws single pixels, rectangles
 * and lines into it. Depth and clip are read from currentwindow, so a window has to be selected
 * before drawing. At 8 bits and below a pixel is looked up in libpalette, which must be loaded
 * first. Rectangles go to the shape drawer with their pixel in the shared fillword, while lines
 * are cut to the clip and then walked pixel by pixel.
 */
#include "lib/gfx/colour.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "lib/gfx/draw.h"
#include "lib/gfx/pixelio.h"
#include "lib/gfx/window.h"
#include "lib/sys/fatal.h"

uint32_t libpalette[256];
// The entries are worked out when setremaptable runs; a later setpalette doesn't refresh them.
uint8_t colourremap[256];
// The pixel of the latest fill, repeated across 32 bits for depths up to 16. movdfl has no colour
// argument, so the value is passed through this global.
uint32_t fillword;

namespace {

// Entries 254 and 255 are reserved (the transparency key and its partner):
// colour searches never land on them.
bool candidate(int i) { return i < 254; }

using pixelio::ld16;
using pixelio::ld32;
using pixelio::st16;
using pixelio::st32;

// The clip is half-open: minx and miny belong to it, maxx and maxy don't. putpixel makes no test
// of its own and relies on this one.
bool insideclip(int32_t x, int32_t y) {
  const Window& w = currentwindow;
  return x >= w.minx && x < w.maxx && y >= w.miny && y < w.maxy;
}

}  // namespace

void setpalette(int first, int count, const uint8_t* rgb) {
  for (int k = 0; k < count; ++k) {
    const int i = first + k;
    // An entry out of range is skipped, but its three bytes still count: with first at -1, entry 0
    // takes rgb[3] to rgb[5].
    if (i < 0 || i > 255) continue;
    libpalette[i] = 0xFF000000u | (uint32_t{rgb[3 * k]} << 16) | (uint32_t{rgb[3 * k + 1]} << 8) | rgb[3 * k + 2];
  }
  // The display runs in 16-bit modes only, so there is no display palette
  // to upload the range to.
}

void getpalette(int first, int count, uint8_t* rgb) {
  for (int k = 0; k < count; ++k) {
    const int i = first + k;
    // Entries out of range come back as black, so the buffer is filled for the whole count.
    const uint32_t c = (i >= 0 && i <= 255) ? libpalette[i] : 0;
    rgb[3 * k] = static_cast<uint8_t>(c >> 16);
    rgb[3 * k + 1] = static_cast<uint8_t>(c >> 8);
    rgb[3 * k + 2] = static_cast<uint8_t>(c);
  }
}

void setremaptable(int first, int count, const uint8_t* rgb) {
  for (int k = 0; k < count; ++k) {
    const int i = first + k;
    if (i < 0 || i > 255) continue;
    const uint32_t c = (uint32_t{rgb[3 * k]} << 16) | (uint32_t{rgb[3 * k + 1]} << 8) | rgb[3 * k + 2];
    colourremap[i] = static_cast<uint8_t>(nearestcolour(c));
  }
}

int nearestcolour(uint32_t colour) {
  const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  int best = 99999, found = 0;
  for (int i = 0; i < 256; ++i) {
    if (!candidate(i)) continue;
    const uint32_t p = libpalette[i];
    const int dr = r - static_cast<int>((p >> 16) & 0xFF);
    const int dg = g - static_cast<int>((p >> 8) & 0xFF);
    const int db = b - static_cast<int>(p & 0xFF);
    const int d = dr * dr + dg * dg + db * db;
    // Only a strictly smaller distance wins, so the lowest index is returned among equal entries.
    if (d < best) {
      best = d;
      found = i;
    }
  }
  return found;
}

uint32_t argbtopixel(uint32_t colour) {
  switch (currentwindow.bpp) {
    case 15:
      return ((colour & 0xF80000) >> 9) + ((colour & 0xF800) >> 6) + ((colour >> 3) & 31);
    case 16:
      // Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF8040 gives 0xF800 + 0x0400 +
      // 0x08 = 0xFC08.
      return ((colour & 0xF80000) >> 8) + ((colour & 0xFC00) >> 5) + ((colour >> 3) & 31);
    case 24:
    case 32:
      return colour;
    default:
      return currentwindow.bpp <= 8 ? static_cast<uint32_t>(nearestcolour(colour)) : 0;
  }
}

uint32_t getargb(uint32_t pixel) {
  const int bpp = currentwindow.bpp;
  switch (bpp) {
    case 15:
      if (pixel >= 0x10000) {
        FATAL("getargb - INVALID 15 BIT COLOUR.\nCURRENT WINDOW BPP %d. REQUESTED ARGB FOR COLOUR %d ($%x).\n", bpp,
              static_cast<int>(pixel), pixel);
        return 0;
      }
      // The channels are scaled back by 8, so the lost low bits stay zero and 31 becomes 248, not
      // 255. Bit 15 of the pixel is ignored.
      return (((pixel >> 10) & 31) * 8) << 16 | (((pixel >> 5) & 31) * 8) << 8 | (pixel & 31) * 8;
    case 16:
      if (pixel >= 0x10000) {
        FATAL("getargb - INVALID 16 BIT COLOUR.\nCURRENT WINDOW BPP %d. REQUESTED ARGB FOR COLOUR %d ($%x).\n", bpp,
              static_cast<int>(pixel), pixel);
        return 0;
      }
      return (((pixel >> 11) & 31) * 8) << 16 | (((pixel >> 5) & 63) * 4) << 8 | (pixel & 31) * 8;
    case 24:
    case 32:
      return pixel;
    default:
      if (pixel > 255) {
        FATAL("getargb - INVALID COLOUR INDEX.\nCURRENT WINDOW BPP %d. REQUESTED ARGB FOR COLOUR INDEX %d ($%x).\n", bpp,
              static_cast<int>(pixel), pixel);
        return 0;
      }
      return libpalette[pixel];
  }
}

namespace {

// Stores or combines one pixel already known to be inside the clip.
void putpixel(int32_t x, int32_t y, uint32_t pixel, bool combine, const char* who) {
  uint8_t* p = pixeladr(x, y);
  switch (currentwindow.bpp) {
    case 4: {
      // Two pixels share a byte, the odd x in its high half, so a plain store has to keep the
      // other half.
      const uint8_t nib = pixel & 0x0F;
      if (x & 1)
        *p = combine ? (*p ^ static_cast<uint8_t>(nib << 4)) : static_cast<uint8_t>((*p & 0x0F) | (nib << 4));
      else
        *p = combine ? (*p ^ nib) : static_cast<uint8_t>((*p & 0xF0) | nib);
      return;
    }
    case 8:
      *p = combine ? static_cast<uint8_t>(*p ^ pixel) : static_cast<uint8_t>(pixel);
      return;
    case 15:
    case 16:
      st16(p, combine ? static_cast<uint16_t>(ld16(p) ^ pixel) : static_cast<uint16_t>(pixel));
      return;
    case 24: {
      const uint32_t v = combine ? (p[0] | p[1] << 8 | p[2] << 16) ^ pixel : pixel;
      // Stored byte by byte, because a 32-bit store would also overwrite the first byte of the
      // next pixel.
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      return;
    }
    case 32:
      st32(p, combine ? ld32(p) ^ pixel : pixel);
      return;
    default:
      FATAL("%s - INVALID CURRENTWINDOW. BPP %d\n", who, currentwindow.bpp);
  }
}

}  // namespace

void writepixel(int32_t x, int32_t y, uint32_t pixel) {
  if (insideclip(x, y)) putpixel(x, y, pixel, false, "writepixel");
}

// The same call made twice brings the old pixel back, so a mark can be removed without saving what
// was under it.
void xorpixel(int32_t x, int32_t y, uint32_t pixel) {
  if (insideclip(x, y)) putpixel(x, y, pixel, true, "writepixel");
}

uint32_t readpixel(int32_t x, int32_t y) {
  // A pixel outside the clip can't be told from a real pixel of value 0.
  if (!insideclip(x, y)) return 0;
  const uint8_t* p = pixeladr(x, y);
  switch (currentwindow.bpp) {
    case 4:
      return (x & 1) ? *p >> 4 : *p & 0x0F;
    case 8:
      return *p;
    case 15:
    case 16:
      return ld16(p);
    case 24:
      return p[0] | p[1] << 8 | p[2] << 16;
    case 32:
      return ld32(p);
    default:
      FATAL("readpixel - INVALID CURRENTWINDOW. BPP %d\n", currentwindow.bpp);
      return 0;
  }
}

void fillrect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t pixel) {
  if (w <= 0 || h <= 0) return;
  switch (currentwindow.bpp) {
    case 4: {
      const uint32_t nib = pixel & 0x0F;
      // Fills all eight nibbles: 0x0A becomes 0xAA and then 0xAAAAAAAA.
      fillword = (nib | nib << 4) * 0x01010101u;
      break;
    }
    case 8:
      fillword = (pixel & 0xFF) * 0x01010101u;
      break;
    case 15:
    case 16:
      fillword = (pixel & 0xFFFF) * 0x00010001u;
      break;
    default:
      fillword = pixel;
  }
  // The header's sizes are 16-bit; the fill reads no pixels, so the
  // rectangle is cut to the clip first and then drawn like a shape.
  const Window& cw = currentwindow;
  // The far edges are added in 64 bits, since x + w can exceed the 32-bit range.
  int64_t x0 = x, y0 = y, x1 = int64_t{x} + w, y1 = int64_t{y} + h;
  if (x0 < cw.minx) x0 = cw.minx;
  if (y0 < cw.miny) y0 = cw.miny;
  if (x1 > cw.maxx) x1 = cw.maxx;
  if (y1 > cw.maxy) y1 = cw.maxy;
  if (x1 <= x0 || y1 <= y0) return;
  uint8_t header[16] = {};
  header[0] = cw.type;
  // The sizes go into the header low byte first: a width of 300 (0x12C) is stored as 0x2C, 0x01.
  const uint32_t sw = static_cast<uint32_t>(x1 - x0), sh = static_cast<uint32_t>(y1 - y0);
  header[4] = static_cast<uint8_t>(sw);
  header[5] = static_cast<uint8_t>(sw >> 8);
  header[6] = static_cast<uint8_t>(sh);
  header[7] = static_cast<uint8_t>(sh >> 8);
  if (cw.type == 0) return;  // nothing selected
  movdfl(header, static_cast<int32_t>(x0), static_cast<int32_t>(y0), &filltable);
}

// Both corners are part of the outline. The sides leave out the corner rows, so no pixel is filled
// twice on a box of at least 2 x 2: (2, 3) to (5, 6) has edges 4 wide and sides 2 high. On a box
// one row high the sides get height -1, which fillrect ignores.
void drawrect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  fillrect(x0, y0, x1 - x0 + 1, 1, pixel);
  fillrect(x1, y0 + 1, 1, y1 - y0 - 1, pixel);
  fillrect(x0, y0 + 1, 1, y1 - y0 - 1, pixel);
  fillrect(x0, y1, x1 - x0 + 1, 1, pixel);
}

// Returns 1 with the end points moved into the clip, or 0 with them untouched when nothing is to
// be drawn. The ends may come back in swapped order.
int clipline(int32_t* px0, int32_t* py0, int32_t* px1, int32_t* py1) {
  const int64_t minx = currentwindow.minx, miny = currentwindow.miny;
  const int64_t maxx = currentwindow.maxx, maxy = currentwindow.maxy;
  int64_t x0 = *px0, y0 = *py0, x1 = *px1, y1 = *py1;
  auto inside = [&](int64_t x, int64_t y) { return x >= minx && x < maxx && y >= miny && y < maxy; };
  if (inside(x0, y0) && inside(x1, y1)) return 1;
  // Both ends beyond the same edge: no part of the line can be visible.
  if ((x0 >= maxx && x1 >= maxx) || (x0 < minx && x1 < minx) || (y0 >= maxy && y1 >= maxy) || (y0 < miny && y1 < miny))
    return 0;
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (x0 < minx && x0 != x1) {
    // With minx at 0, a line from (-10, 0) to (10, 20) enters at y = 0 + 20 x 10 / 20 = 10. The
    // test for x0 != x1 keeps the divisor from being zero.
    y0 += (y1 - y0) * (minx - x0) / (x1 - x0);
    x0 = minx;
  }
  if (x1 >= maxx && x0 != x1) {
    y1 = y0 + (y1 - y0) * (maxx - x0) / (x1 - x0);
    x1 = maxx - 1;
  }
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (y0 < miny && y0 != y1) {
    x0 += (x1 - x0) * (miny - y0) / (y1 - y0);
    y0 = miny;
  }
  if (y1 >= maxy && y0 != y1) {
    x1 = x0 + (x1 - x0) * (maxy - y0) / (y1 - y0);
    y1 = maxy - 1;
  }
  // A line can pass a corner of the clip without touching it; its ends are then still outside
  // after the cuts.
  if (!inside(x0, y0) || !inside(x1, y1)) return 0;
  *px0 = static_cast<int32_t>(x0);
  *py0 = static_cast<int32_t>(y0);
  *px1 = static_cast<int32_t>(x1);
  *py1 = static_cast<int32_t>(y1);
  return 1;
}

namespace {

constexpr int LINE_PIXEL_LIMIT = 1999;

// The walk shared by drawline and drawlinepixel; plot returns false to stop.
template <typename Plot>
void walkline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Plot plot) {
  // After this the points handed to plot are inside the clip, which is why drawline may store
  // through pixeladr without a test.
  if (!clipline(&x0, &y0, &x1, &y1)) return;
  const int32_t adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
  if (adx <= ady) {
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int32_t sx = x1 >= x0 ? 1 : -1;
    // Starting at half the length centres the steps: from (0, 0) to (2, 4), x runs 0, 0, 1, 1, 2.
    int32_t acc = ady / 2, x = x0;
    for (int32_t y = y0; y <= y1; ++y) {
      if (!plot(x, y)) return;
      acc -= adx;
      if (acc < 0) {
        acc += ady;
        x += sx;
      }
    }
  } else {
    if (x0 > x1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int32_t sy = y1 >= y0 ? 1 : -1;
    int32_t acc = adx / 2, y = y0;
    for (int32_t x = x0; x <= x1; ++x) {
      if (!plot(x, y)) return;
      acc -= ady;
      if (acc < 0) {
        acc += adx;
        y += sy;
      }
    }
  }
}

}  // namespace

void drawline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel) {
  const int bpp = currentwindow.bpp;
  if (bpp == 8) {
    walkline(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
      *pixeladr(x, y) = static_cast<uint8_t>(pixel);
      return true;
    });
  } else if (bpp == 15 || bpp == 16) {
    walkline(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
      st16(pixeladr(x, y), static_cast<uint16_t>(pixel));
      return true;
    });
  } else {
    // Every depth draws the whole line; only the xor form keeps the limit.
    walkline(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
      writepixel(x, y, pixel);
      return true;
    });
  }
}

// Stops after LINE_PIXEL_LIMIT pixels. Drawing the same line again stops at the same place, so it
// removes exactly what the first call drew.
void drawlinepixel(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel) {
  int n = 0;
  walkline(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
    xorpixel(x, y, pixel);
    return ++n < LINE_PIXEL_LIMIT;
  });
}
