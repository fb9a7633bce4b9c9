/*
 * Draws and measures text from fonts held in memory, in windows of several pixel depths. setfont
 * reads a font's header into the shared state and picks the character decoder and the glyph
 * renderer; textcolour prepares the colours both 4-bit renderers use. fortext then decodes the
 * string, looks each glyph up and hands its sheet rectangle to the renderer, which clips it to the
 * current window. Measuring runs the same path with a renderer that only grows a box. A font has
 * to be set before text is drawn, and the state can be saved and restored around a change.
 */
#include "lib/font/font.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/gfx/colour.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/fatal.h"
#include "lib/sys/galloc.h"
#include "lib/sys/memman.h"
#include "lib/sys/shape_types.h"
#include "lib/sys/windisplay.h"

namespace {

// The font, records and sheet pointers in here lead into the caller's font data, which is not
// copied, so that memory must outlive its use.
FontState state;
bool fontsinitialised = false;
// Whether the 8-bit blend table matches the foreground now; it is built for
// palette windows only, so text moving to one builds it then.
bool tablebuilt = false;

// Shift JIS full-width forms of the bytes 32 .. 127.
constexpr uint16_t wideforms[96] = {
    0x8140, 0x8149, 0x8167, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166, 0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C,
    0x8144, 0x815E, 0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256, 0x8257, 0x8258, 0x8146, 0x8147,
    0x8183, 0x8181, 0x8184, 0x8148, 0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266, 0x8267, 0x8268,
    0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E, 0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276,
    0x8277, 0x8278, 0x8279, 0x816D, 0x815F, 0x816E, 0x81AA, 0x8151, 0x8165, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285,
    0x8286, 0x8287, 0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F, 0x8290, 0x8291, 0x8292, 0x8293,
    0x8294, 0x8295, 0x8296, 0x8297, 0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8160, 0x81A6,
};

// A record of the font, decoded: sx and sy are its corner in the sheet, xoff and yoff shift the
// drawing from the pen, and advance moves the pen afterwards.
struct Glyph {
  int32_t w, h, sx, sy, advance, xoff, yoff;
};

// The glyph buffer has two parts: sixteen 4-byte blend entries (64 bytes), then the 8-bit table of
// 16 levels by 256 palette indices, 4160 bytes together.
inline uint32_t* blendentries() { return reinterpret_cast<uint32_t*>(state.glyphbuffer); }
inline uint8_t* blendtable() { return state.glyphbuffer + 64; }

int32_t sheetwidth() { return static_cast<int32_t>(getleint(state.sheet + 4, 2)); }
int32_t sheetheight() { return static_cast<int32_t>(getleint(state.sheet + 6, 2)); }

// Finds the record of a character code. A font whose records run on from 32 without gaps is hit
// directly: code 65 is record 33. Otherwise a binary search finds it, which needs the records
// sorted by ascending code. On false, g is left unchanged.
bool findglyph(uint32_t code, Glyph* g) {
  if (state.version < FONT_VERSION) {
    FATAL("fortext - font not set or font version incorrect\n");
    return false;
  }
  // Also keeps the direct index below from going negative and reading ahead of the records.
  if (code < 32) return false;
  const int32_t n = state.records;
  auto codeat = [](int32_t i) { return getleint(state.chars + i * FONT_RECORD_BYTES, 2); };
  int32_t found = -1;
  const int64_t direct = int64_t{code} - 32;
  if (direct < n && codeat(static_cast<int32_t>(direct)) == code) {
    found = static_cast<int32_t>(direct);
  } else {
    int32_t lo = 0, hi = n - 1;
    while (lo <= hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      const uint32_t c = codeat(mid);
      if (c == code) {
        found = mid;
        break;
      }
      if (code > c)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
  }
  if (found < 0) return false;
  const uint8_t* r = state.chars + found * FONT_RECORD_BYTES;
  g->w = r[2];
  g->h = r[3];
  g->sx = static_cast<int32_t>(getleint(r + 4, 2));
  g->sy = static_cast<int32_t>(getleint(r + 6, 2));
  // Signed bytes: 0xFF is -1, so a glyph can start left of or above the pen.
  g->advance = static_cast<int8_t>(r[8]);
  g->xoff = static_cast<int8_t>(r[9]);
  g->yoff = static_cast<int8_t>(r[10]);
  // A rectangle that runs off the sheet is cut to it.
  g->w = std::max(0, std::min(g->w, sheetwidth() - g->sx));
  // A corner beyond the sheet gives a negative remainder, which becomes 0; visible() then rejects
  // the empty rectangle.
  g->h = std::max(0, std::min(g->h, sheetheight() - g->sy));
  return true;
}

void rebuildblend();

// In the sheet the even pixel is the high half of the byte: 0xA3 holds level 10, then level 3.
inline int level4(const uint8_t* row, int32_t x) { return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4; }

// The part of a glyph's rectangle inside the clip: its columns c0 .. c1 - 1
// and rows r0 .. r1 - 1, counted from the glyph's corner.
struct Visible {
  int32_t c0, c1, r0, r1;
  bool whole;  // nothing cut
};

// Clips in 64 bits so that far-off positions cannot overflow. The minimum edges are inside the
// clip, the maximum edges outside: a glyph 8 wide at x = -3 with minx 0 keeps columns 3 to 7. v is
// written only when something is visible.
bool visible(int32_t x, int32_t y, int32_t w, int32_t h, Visible* v) {
  const Window& win = currentwindow;
  const int64_t c0 = std::max<int64_t>(0, int64_t{win.minx} - x), c1 = std::min<int64_t>(w, int64_t{win.maxx} - x);
  const int64_t r0 = std::max<int64_t>(0, int64_t{win.miny} - y), r1 = std::min<int64_t>(h, int64_t{win.maxy} - y);
  if (c0 >= c1 || r0 >= r1) return false;
  *v = {static_cast<int32_t>(c0), static_cast<int32_t>(c1), static_cast<int32_t>(r0), static_cast<int32_t>(r1),
        c0 == 0 && r0 == 0 && c1 == w && r1 == h};
  return true;
}

// Stores one pixel value at (x, y), as writepixel does for a pixel inside
// the clip; line is row y's address at column x0. Depth 0 stands for the
// depths without pixels of their own: writepixel reports them.
template <int Bpp>
inline void store(uint8_t* line, int32_t x0, int32_t x, int32_t y, uint32_t pixel) {
  if constexpr (Bpp == 0) {
    writepixel(x, y, pixel);
  } else if constexpr (Bpp == 4) {
    const Window& win = currentwindow;
    // Two pixels share a byte, so the address comes from the column table instead of from x - x0.
    uint8_t* p = line - win.coltable[x0] + win.coltable[x];
    // In the window the odd pixel is the high half, the reverse of the sheet's order in level4.
    const uint8_t nib = pixel & 0x0F;
    *p = (x & 1) ? static_cast<uint8_t>((*p & 0x0F) | (nib << 4)) : static_cast<uint8_t>((*p & 0xF0) | nib);
  } else if constexpr (Bpp == 8) {
    line[x - x0] = static_cast<uint8_t>(pixel);
  } else if constexpr (Bpp == 16) {
    const uint16_t v = static_cast<uint16_t>(pixel);
    std::memcpy(line + 2 * (x - x0), &v, 2);
  } else if constexpr (Bpp == 24) {
    uint8_t* p = line + 3 * (x - x0);
    p[0] = static_cast<uint8_t>(pixel);
    p[1] = static_cast<uint8_t>(pixel >> 8);
    p[2] = static_cast<uint8_t>(pixel >> 16);
  } else {
    std::memcpy(line + 4 * (x - x0), &pixel, 4);
  }
}

// Runs draw for the current window's depth, chosen once for the glyph.
template <typename Draw>
void bydepth(Draw draw) {
  // Depths 15 and 16 share a store: the pixel value is already in the window's format and both
  // take two bytes.
  switch (currentwindow.bpp) {
    case 4: return draw.template operator()<4>();
    case 8: return draw.template operator()<8>();
    case 15:
    case 16: return draw.template operator()<16>();
    case 24: return draw.template operator()<24>();
    case 32: return draw.template operator()<32>();
    default: return draw.template operator()<0>();
  }
}

// n <= 57 pixels of a 1-bit sheet row of rowbytes bytes from pixel first,
// the first in the top bit; no byte past the row is read.
inline uint64_t sheetbits(const uint8_t* row, int32_t rowbytes, int32_t first, int32_t n) {
  // The shift by up to 7 bits at the end leaves 57 good bits of the 64, hence the limit on n.
  const uint8_t* p = row + (first >> 3);
  uint64_t v = 0;
  if (rowbytes - (first >> 3) >= 8) {
    std::memcpy(&v, p, 8);
    // The sheet's first byte must become the top byte, so that the leftmost pixel is the highest
    // bit.
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  } else {
    // Near the end of the row only the bytes that hold wanted pixels are read, and zeros fill the
    // rest of the word.
    const int32_t bytes = ((first & 7) + n + 7) >> 3;
    for (int32_t i = 0; i < 8; ++i) v = v << 8 | (i < bytes ? p[i] : 0);
  }
  // Drops the pixels before first and clears those after the n wanted ones. With first 10 and n 5,
  // reading began at byte 1; the shift is 2 and the top five bits stay.
  return (v << (first & 7)) & ~(~uint64_t{0} >> n);
}

// The 1-bit glyph, row by row: its set pixels in the foreground.
template <int Bpp>
void draw1(const Visible& v, int32_t x, int32_t y, const uint8_t* sheet, int32_t gx, int32_t gy, int32_t rowbytes) {
  const Window& win = currentwindow;
  const uint32_t pixel = state.foreground;
  const int32_t x0 = x + v.c0;
  if (v.c1 - v.c0 <= 8) {
    // Glyphs up to eight pixels wide (the built-in font's) eight rows at a
    // time, their pixels gathered into one word a byte a row: one walk over
    // the set pixels instead of one for every row.
    const int32_t n = v.c1 - v.c0;
    for (int32_t r0 = v.r0; r0 < v.r1; r0 += 8) {
      const int32_t rows = std::min(8, v.r1 - r0);
      // Rows a pitch apart, as the shape drawer steps them.
      uint8_t* lines[8];
      uint64_t bits = 0;
      const uint8_t* row = sheet + static_cast<int64_t>(gy + r0) * rowbytes;
      uint8_t* line = win.base + win.rowtable[y + r0] + win.coltable[x0];
      const int32_t first = gx + v.c0;
      for (int32_t k = 0; k < rows; ++k, row += rowbytes, line += win.pitch) {
        lines[k] = line;
        // A whole byte of the sheet (the usual glyph) is read as it is.
        const uint64_t b = n == 8 && !(first & 7) ? row[first >> 3] : sheetbits(row, rowbytes, first, n) >> 56;
        // Row k fills byte k, with its leftmost pixel in that byte's top bit.
        bits |= b << (8 * k);
      }
#if defined(__SSE2__)
      // Sixteen-bit rows of eight visible pixels in one move each: the set
      // pixels replaced, the others written back as they were, without a
      // jump that depends on the glyph's shape.
      if constexpr (Bpp == 16) {
        // With fewer visible columns, the 16-byte load and store would reach past them.
        if (n == 8) {
          // The leftmost pixel is the lowest lane and tests bit 0x80. A row byte of 0xC0 therefore
          // turns on the first two lanes only.
          const __m128i lanes = _mm_setr_epi16(0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01);
          const __m128i fg = _mm_set1_epi16(static_cast<int16_t>(pixel));
          for (int32_t k = 0; k < rows; ++k) {
            const __m128i on = _mm_cmpeq_epi16(
                _mm_and_si128(_mm_set1_epi16(static_cast<int16_t>(bits >> (8 * k) & 0xFF)), lanes), lanes);
            __m128i* p = reinterpret_cast<__m128i*>(lines[k]);
            _mm_storeu_si128(p, _mm_or_si128(_mm_andnot_si128(on, _mm_loadu_si128(p)), _mm_and_si128(on, fg)));
          }
          // Goes on to the next eight rows; the pixel loop below would draw these a second time.
          continue;
        }
      }
#endif
      // bits & (bits - 1) clears the lowest set bit, so the loop runs once for each set pixel.
      for (; bits; bits &= bits - 1) {
        // The bit number holds row and column: 13 is row 1, bit 5, which is column 7 - 5 = 2.
        const int t = std::countr_zero(bits);
        store<Bpp>(lines[t >> 3], x0, x0 + 7 - (t & 7), y + r0 + (t >> 3), pixel);
      }
    }
    return;
  }
  for (int32_t r = v.r0; r < v.r1; ++r) {
    const uint8_t* row = sheet + static_cast<int64_t>(gy + r) * rowbytes;
    uint8_t* line = win.base + win.rowtable[y + r] + win.coltable[x0];
    // Steps of 56 stay within sheetbits' limit and are whole bytes, so each piece starts at the
    // same bit offset.
    for (int32_t c = v.c0; c < v.c1; c += 56) {
      const int32_t n = std::min(56, v.c1 - c);
      // The set pixels one by one, the lowest bit (the rightmost pixel) first.
      for (uint64_t bits = sheetbits(row, rowbytes, gx + c, n); bits; bits &= bits - 1)
        store<Bpp>(line, x0, x + c + 63 - std::countr_zero(bits), y + r, pixel);
    }
  }
}

void render1(int32_t x, int32_t y, const uint8_t* sheet, int32_t gx, int32_t gy, int32_t w, int32_t h,
             int32_t rowbytes) {
  Visible v;
  if (visible(x, y, w, h, &v)) bydepth([&]<int Bpp>() { draw1<Bpp>(v, x, y, sheet, gx, gy, rowbytes); });
}

// The 4-bit glyph with the colour ramp: every non-zero level in its entry.
template <int Bpp>
void draw4ramp(const Visible& v, int32_t x, int32_t y, const uint8_t* sheet, int32_t gx, int32_t gy,
               int32_t rowbytes) {
  const Window& win = currentwindow;
  const int32_t x0 = x + v.c0;
  for (int32_t r = v.r0; r < v.r1; ++r) {
    const uint8_t* row = sheet + static_cast<int64_t>(gy + r) * rowbytes;
    uint8_t* line = win.base + win.rowtable[y + r] + win.coltable[x0];
    // Level 0 leaves the window's pixel alone. The ramp holds finished pixel values, so the others
    // replace what is there without reading it.
    for (int32_t c = v.c0; c < v.c1; ++c)
      if (const int k = level4(row, gx + c)) store<Bpp>(line, x0, x + c, y + r, state.ramp[k]);
  }
}

void render4ramp(int32_t x, int32_t y, const uint8_t* sheet, int32_t gx, int32_t gy, int32_t w, int32_t h,
                 int32_t rowbytes) {
  Visible v;
  if (visible(x, y, w, h, &v)) bydepth([&]<int Bpp>() { draw4ramp<Bpp>(v, x, y, sheet, gx, gy, rowbytes); });
}

// Lays a blend entry over one 15- or 16-bit pixel. The entry's colour is already multiplied by its
// alpha, so only the old pixel is scaled here.
inline void blendinto16(uint8_t* p, uint32_t e, bool is555) {
  const uint32_t a = e >> 24;
  uint32_t r = e >> 16 & 0xFF, g = e >> 8 & 0xFF, b = e & 0xFF;
  // Of the sixteen entries only level 15 (alpha 255) gets past this; level 14 has 238 and is still
  // blended.
  if (a < 0xF0) {
    uint16_t d;
    std::memcpy(&d, p, 2);
    // At level 8 the alpha is 136 and 119 is kept: an old red of 31 widens to 248 and adds 248 *
    // 119 / 256 = 115.
    const uint32_t keep = 255 - a;
    if (is555) {
      r += ((d >> 10 & 0x1F) << 3) * keep / 256;
      g += ((d >> 5 & 0x1F) << 3) * keep / 256;
    } else {
      r += ((d >> 11 & 0x1F) << 3) * keep / 256;
      g += ((d >> 5 & 0x3F) << 2) * keep / 256;
    }
    b += ((d & 0x1F) << 3) * keep / 256;
    r = std::min(r, 255u);
    g = std::min(g, 255u);
    b = std::min(b, 255u);
  }
  const uint16_t v = is555 ? static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
                           : static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
  std::memcpy(p, &v, 2);
}

// Does no clipping of its own: the caller must have found the whole glyph visible.
template <bool Is555>
void blend4into16(int32_t x, int32_t y, const uint8_t* sheet, int32_t gx, int32_t gy, int32_t w, int32_t h,
                  int32_t rowbytes) {
  const Window& win = currentwindow;
  const uint32_t* entries = blendentries();
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* row = sheet + static_cast<int64_t>(gy + r) * rowbytes;
    uint8_t* line = win.base + win.rowtable[y + r] + win.coltable[x];
    for (int32_t c = 0; c < w; ++c)
      if (const int k = level4(row, gx + c)) blendinto16(line + 2 * c, entries[k], Is555);
  }
}

void render4blend(int32_t x, int32_t y, const uint8_t* sheet, int32_t gx, int32_t gy, int32_t w, int32_t h,
                  int32_t rowbytes) {
  const Window& win = currentwindow;
  const int bpp = win.bpp;
  // The colour may have been set while a deeper window was current, which leaves the table
  // unbuilt.
  if (bpp == 8 && !tablebuilt) rebuildblend();
  Visible v;
  if (!visible(x, y, w, h, &v)) return;
  // A glyph wholly inside the clip goes straight into the window.
  if (v.whole && bpp == 16) return blend4into16<false>(x, y, sheet, gx, gy, w, h, rowbytes);
  if (v.whole && bpp == 15) return blend4into16<true>(x, y, sheet, gx, gy, w, h, rowbytes);
  if (v.whole && bpp == 8) {
    // One lookup a pixel: the level picks the row of 256, the index already in the window picks
    // the column, and the result is the blended index.
    const uint8_t* table = blendtable();
    for (int32_t r = 0; r < h; ++r) {
      const uint8_t* row = sheet + static_cast<int64_t>(gy + r) * rowbytes;
      uint8_t* line = win.base + win.rowtable[y + r] + win.coltable[x];
      for (int32_t c = 0; c < w; ++c)
        if (const int k = level4(row, gx + c)) line[c] = table[k * 256 + line[c]];
    }
    return;
  }
  // Glyphs cut by the clip and the remaining depths go pixel by pixel, over the visible part only.
  const uint32_t* entries = blendentries();
  for (int32_t r = v.r0; r < v.r1; ++r) {
    const uint8_t* row = sheet + static_cast<int64_t>(gy + r) * rowbytes;
    for (int32_t c = v.c0; c < v.c1; ++c)
      if (const int k = level4(row, gx + c)) writepixelalpha(x + c, y + r, entries[k]);
  }
}

// The measuring renderer's box.
int32_t boxl, boxt, boxr, boxb;
// Takes the same arguments as the drawing renderers so that textextentn can put it in their place.
// It touches no pixel.
void measure(int32_t x, int32_t y, const uint8_t*, int32_t, int32_t, int32_t w, int32_t h, int32_t) {
  boxl = std::min(boxl, x);
  boxt = std::min(boxt, y);
  boxr = std::max(boxr, x + w);
  boxb = std::max(boxb, y + h);
}

// Must run again whenever the sheet depth or the blend mode changes. A 1-bit sheet ignores the
// mode; for 4-bit sheets any mode but 1 means the ramp.
void chooserenderer() {
  if (state.bpp == 1)
    state.renderer = render1;
  else
    state.renderer = state.blend == 1 ? render4blend : render4ramp;
}

// The memory manager's start that the glyph buffer came from.
uint32_t glyphgeneration = 0;

// A restart of the memory manager took the glyph buffer with it.
void dropstaleglyphbuffer() {
  if (state.glyphbuffer && glyphgeneration != memmangeneration()) {
    state.glyphbuffer = nullptr;
    state.glyphbuffersize = 0;
  }
}

// Notes the memory manager's generation with the buffer; dropstaleglyphbuffer compares it to tell
// whether the pointer still holds.
void allocglyphbuffer() {
  state.glyphbuffer = static_cast<uint8_t*>(galloc(FONT_GLYPH_BUFFER_BYTES));
  state.glyphbuffersize = FONT_GLYPH_BUFFER_BYTES;
  glyphgeneration = memmangeneration();
}

// Recomputes the blend entries from the foreground, and the 8-bit table when the window's depth
// calls for it. Without a glyph buffer it does nothing, so the buffer has to be allocated first.
void rebuildblend() {
  dropstaleglyphbuffer();
  if (!state.glyphbuffer) return;
  const uint32_t f = getargb(state.foreground);
  uint32_t* e = blendentries();
  for (uint32_t k = 0; k < 16; ++k) {
    // Level 5 gets alpha 255 * 5 / 15 = 85 and a third of the colour: a channel of 144 becomes 48.
    uint32_t v = (255 * k / 15) << 24;
    for (int sh = 0; sh <= 16; sh += 8) v |= ((f >> sh & 0xFF) * k / 15) << sh;
    e[k] = v;
  }
  // Cleared before the early return, so that a table for an older colour is not taken as current.
  tablebuilt = false;
  if (currentwindow.bpp > 8 || currentwindow.bpp == 0) return;
  tablebuilt = true;
  uint8_t* t = blendtable();
  for (int p = 0; p < 256; ++p) t[p] = static_cast<uint8_t>(p);
  // These 15 * 256 colour conversions are the costly part, which is why deeper windows skip them.
  for (int k = 1; k < 16; ++k) {
    const uint32_t a = e[k] >> 24;
    for (int p = 0; p < 256; ++p) {
      const uint32_t pc = libpalette[p];
      uint32_t c = 0xFF000000u;
      // At level 8 (alpha 136) a palette channel of 200 keeps 200 * 119 / 255 = 93; a foreground
      // channel of 255 adds 136, giving 229.
      for (int sh = 0; sh <= 16; sh += 8)
        c |= std::min<uint32_t>(255, (pc >> sh & 0xFF) * (255 - a) / 255 + (e[k] >> sh & 0xFF)) << sh;
      t[k * 256 + p] = static_cast<uint8_t>(argbtopixel(c));
    }
  }
}

// The decoder chosen by setfont doubles as the mark of a double-byte font.
bool doublebyte() { return state.decoder == nextchar16; }

// Copies at most max characters (at most 256) of text into out.
void copychars(const char* text, int max, char* out, size_t room) {
  // The limit matches textextentn's buffer: 256 characters of two bytes and the ending zero. A
  // negative max gives an empty string.
  max = std::clamp(max, 0, 256);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  size_t n = 0;
  for (int c = 0; c < max && p[n]; ++c) {
    // Counts a pair as one character, so that a cut never falls between its two bytes.
    const size_t len = (doublebyte() && (p[n] & 0x80) && p[n + 1]) ? 2 : 1;
    if (n + len >= room) break;
    n += len;
  }
  std::memcpy(out, text, n);
  out[n] = 0;
}

}  // namespace

uint32_t nextchar8(const uint8_t** cursor) { return *(*cursor)++; }

// Reads one character as a 16-bit code. A byte with the top bit set joins the next one; plain
// ASCII becomes its full-width form, so 'A' gives 0x8260. Control characters pass unchanged, which
// lets fortext see line ends.
uint32_t nextchar16(const uint8_t** cursor) {
  const uint8_t b = *(*cursor)++;
  if (b & 0x80) {
    const uint8_t second = **cursor;
    // A lead byte with nothing after it ends the string.
    if (!second) return 0;
    ++*cursor;
    return uint32_t{b} << 8 | second;
  }
  if (b >= 32 && b <= 127) return wideforms[b - 32];
  return b;
}

// Tests that the records, the sheet and each glyph rectangle lie inside len bytes; 0 is good and
// each negative value names the test that failed. setfont itself looks only at the signature
// before it follows the offsets.
int checkfont(const uint8_t* f, size_t len) {
  // The last header field that setfont reads is the two bytes at 0x20.
  if (!f || len < 0x22) return -1;
  if (f[0] != 'F' || f[1] != 'N' || f[2] != 'T') return -2;
  const uint32_t n = getleint(f + 0x0A, 2);
  // Summed in 64 bits, so that large offsets cannot wrap round and pass the length tests.
  const uint64_t recs = getleint(f + 0x14, 4), sheet = getleint(f + 0x1C, 4);
  if (recs + uint64_t{n} * FONT_RECORD_BYTES > len) return -3;
  if (sheet + 16 > len) return -4;
  const uint8_t type = f[sheet];
  if (type != SHAPE_1BIT && type != SHAPE_4BIT) return -5;
  const uint64_t sw = getleint(f + sheet + 4, 2), sh = getleint(f + sheet + 6, 2);
  // Rows are padded to whole bytes: five 4-bit pixels are 20 bits and take 3 bytes.
  const uint64_t rowbytes = ((type == SHAPE_1BIT ? 1 : 4) * sw + 7) / 8;
  if (sheet + 16 + rowbytes * sh > len) return -6;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* r = f + recs + i * FONT_RECORD_BYTES;
    if (getleint(r + 4, 2) + r[2] > sw || getleint(r + 6, 2) + r[3] > sh) return -7;
  }
  return 0;
}

// The flag keeps closefonts from being registered with onexit twice.
void initfonts() {
  if (fontsinitialised) return;
  fontsinitialised = true;
  state = FontState{};
  onexit(closefonts);
  installdebugboxpainter();
}

void closefonts() {
  // A buffer lost in a restart must be forgotten first, or gfree would be handed a pointer from
  // before it.
  dropstaleglyphbuffer();
  if (state.glyphbuffer) gfree(state.glyphbuffer);
  state = FontState{};
}

// Makes font the current one and keeps the cursor and colours. font must not be null. With a wrong
// signature the earlier font's state is left as it was.
void setfont(const uint8_t* font) {
  if (font[0] != 'F' || font[1] != 'N' || font[2] != 'T') {
    char found[5];
    std::memcpy(found, font, 4);
    found[4] = 0;
    FATAL("setfont - UNRECOGNIZED FONT SIGNATURE.\nFOUND %4.4s. SIGNATURE SHOULD BE FNTx\n", found);
    return;
  }
  state.font = font;
  state.xoffset = static_cast<int8_t>(font[0x10]);
  state.yoffset = static_cast<int8_t>(font[0x11]);
  state.lineheight1 = static_cast<int8_t>(font[0x12]);
  state.lineheight2 = static_cast<int8_t>(font[0x13]);
  state.lineheight = state.lineheightcopy = state.lineheight1 + state.lineheight2;
  state.records = static_cast<int32_t>(getleint(font + 0x0A, 2));
  state.chars = font + getleint(font + 0x14, 4);
  state.sheet = font + getleint(font + 0x1C, 4);
  // Marks that a font is set; findglyph, settextblend and restorefontstate test for it.
  state.version = FONT_VERSION;
  // Each setfont goes back to blending, so settextblend has to be called after it.
  state.blend = 1;
  // Sheets of any other depth are taken as 4-bit.
  state.bpp = shapebpp(state.sheet) == 1 ? 1 : 4;
  state.rowbytes = (state.bpp * sheetwidth() + 7) / 8;
  const uint32_t flags = getleint(font + 0x0E, 2);
  const bool wide = (flags & 3) == 2 || state.records > 255 || getleint(font + 0x20, 2) > 255;
  state.decoder = wide ? nextchar16 : nextchar8;
  dropstaleglyphbuffer();
  if (!state.glyphbuffer) allocglyphbuffer();
  // Needs the buffer made just above. It runs for a kept buffer too, since the current window may
  // differ from the one the table was built for.
  rebuildblend();
  chooserenderer();
}

// Takes both colours as pixel values of the current window, and fills the ramp from background to
// foreground.
void textcolour(uint32_t fg, uint32_t bg) {
  if (currentwindow.bpp == 8 && fg >= 256) {
    FATAL("textcolour - INVALID COLOUR INDEX.\nCURRENT WINDOW BPP %d. REQUESTED TEXTCOLOUR(0x%x,0x%x).\n",
          currentwindow.bpp, fg, bg);
    return;
  }
  if (fg == state.foreground && bg == state.background) return;
  state.foreground = fg;
  state.background = bg;
  const uint32_t f = getargb(fg), b = getargb(bg);
  // The weights add up to 15 but the sum is divided by 16: at level 8 a foreground channel of 160
  // on 0 gives 80, and at level 15 a channel of 255 gives 239.
  for (uint32_t k = 0; k < 16; ++k) {
    uint32_t c = (16 * k) << 24;
    for (int sh = 0; sh <= 16; sh += 8) c |= (((b >> sh & 0xFF) * (15 - k) + (f >> sh & 0xFF) * k) / 16) << sh;
    state.ramp[k] = argbtopixel(c);
  }
  rebuildblend();
}

void settextblend(int mode) {
  state.blend = mode;
  // Before a font is set there is no sheet depth to choose by, so only the mode is stored.
  if (state.version >= FONT_VERSION) chooserenderer();
}
int gettextblend() { return state.blend; }

void settextxy(int32_t x, int32_t y) {
  state.cursorx = x;
  state.cursory = y;
}
int32_t fontheight() { return state.lineheight; }

void fortext(const char* text) {
  if (!text) {
    FATAL("fortext - STRING IS NULL\n");
    return;
  }
  if (state.before) state.before();
  // The font's offsets are added for drawing and taken off again at the end, so the stored cursor
  // is free of them and the next call carries on where this one stopped.
  int32_t penx = state.cursorx + state.xoffset, peny = state.cursory + state.yoffset;
  Glyph g;
  const int32_t space = findglyph(32, &g) ? g.advance : 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* pixels = state.sheet + SHAPE_HEADER_BYTES;
  for (;;) {
    const uint32_t code = state.decoder(&p);
    if (code == 0) break;
    if (code == 10) {
      peny += state.lineheight;
      // Back to the column where the text began, not to the window's edge; the stored cursor is
      // unchanged until the end.
      penx = state.cursorx + state.xoffset;
    } else if (code <= 32) {
      // Other control characters also move by a space. In a double-byte font the space itself
      // arrives as 0x8140 and is looked up as a glyph instead.
      penx += space;
    } else if (findglyph(code, &g)) {
      // A character without a record is skipped and does not move the pen.
      state.renderer(penx + g.xoff, peny + g.yoff, pixels, g.sx, g.sy, g.w, g.h, state.rowbytes);
      penx += g.advance;
    }
  }
  if (state.after) state.after();
  state.cursorx = penx - state.xoffset;
  state.cursory = peny - state.yoffset;
}

void fortextxy(const char* text, int32_t x, int32_t y) {
  settextxy(x, y);
  fortext(text);
}

// Adds up advances for at most max characters, not bytes. A line end adds nothing and does not
// start again, so text of several lines gives the sum of their widths.
int32_t textnpixels(const char* text, int max) {
  if (!text) {
    FATAL("textnpixels - STRING IS NULL\n");
    return 0;
  }
  int32_t width = 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  Glyph g;
  for (int i = 0; i < max; ++i) {
    const uint32_t code = state.decoder(&p);
    if (code == 0) break;
    if (findglyph(code, &g)) width += g.advance;
  }
  return width;
}

int32_t textpixels(const char* text) { return textnpixels(text, 256); }

// Measures by running fortext on a copy from cursor 0, 0 with the measuring renderer. The results
// are relative to the cursor: a first glyph with an xoff of -2 can give x = -2. Null text counts
// as empty.
void textextentn(const char* text, int max, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  const int32_t cx = state.cursorx, cy = state.cursory;
  const GlyphRenderer renderer = state.renderer;
  void (*before)() = state.before;
  void (*after)() = state.after;
  char copy[2 * 256 + 1];
  copychars(text ? text : "", max, copy, sizeof copy);
  state.cursorx = state.cursory = 0;
  // Starting from 0 keeps the cursor's own position inside the box, whatever the glyphs cover.
  boxl = boxt = boxr = boxb = 0;
  state.renderer = measure;
  // Measuring must not set off the hooks meant for real drawing.
  state.before = state.after = nullptr;
  fortext(copy);
  *x = boxl;
  *y = boxt;
  *w = std::max(boxr - boxl, state.cursorx);
  *h = boxb - boxt;
  state.cursorx = cx;
  state.cursory = cy;
  state.renderer = renderer;
  state.before = before;
  state.after = after;
}

void textextent(const char* text, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  textextentn(text, 256, x, y, w, h);
}

void textopaque(const char* text) {
  FontState saved = state;
  int32_t x, y, w, h;
  textextent(text, &x, &y, &w, &h);
  // The measured box is relative to the cursor, so the cursor is added back.
  fillrect(state.cursorx + x, state.cursory + y, w, h, state.background);
  state = saved;
  fortext(text);
}

void textopaquexy(const char* text, int32_t x, int32_t y) {
  settextxy(x, y);
  textopaque(text);
}

// Formats as printf does, so the arguments must match the format, and draws over a filled
// background.
void textmovf(int32_t x, int32_t y, const char* format, ...) {
  if (doublebyte()) {
    FATAL("text function - THIS FUNCTION DOES NOT SUPPORT JIS STRINGS.\n");
    return;
  }
  // Longer text is cut at the 255 characters the buffer holds.
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  textopaquexy(buffer, x, y);
}

// Centres on the display's width, not the window's: 100 pixels of text on 640 start at 270. The
// cursor is put back, unlike after fortextxy.
void centretext(const char* text, int32_t y) {
  const int32_t cx = state.cursorx, cy = state.cursory;
  const int32_t x = (displaywidth.load() - textpixels(text)) / 2;
  fortextxy(text, x, y);
  state.cursorx = cx;
  state.cursory = cy;
}

// Copies pointers, not the font: its data must still be in place when the copy is restored.
void savefontstate(FontState* buffer) { *buffer = state; }

void restorefontstate(const FontState* buffer) {
  dropstaleglyphbuffer();
  uint8_t* keep = state.glyphbuffer;
  const int32_t keepsize = state.glyphbuffersize;
  state = *buffer;
  // The glyph buffer is the process's one buffer, whatever the copy held.
  state.glyphbuffer = keep;
  state.glyphbuffersize = keepsize;
  // No buffer is left when none was made or a restart took it, yet the restored font needs one.
  if (!keep && state.version >= FONT_VERSION) allocglyphbuffer();
  // The one buffer may have been refilled for other colours since the save, so its contents are
  // made again from the restored foreground.
  rebuildblend();
}

const FontState& currentfontstate() { return state; }

// Fills a temporary 32-bit window with the one colour and draws it as a shape with alpha, which
// costs four bytes of pixels for each one covered.
void fillrectalpha(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb) {
  if (w <= 0 || h <= 0) return;
  Window* temp = createwindow(w, h, 32, 0);
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) std::memcpy(temp->base + temp->rowtable[r] + temp->coltable[c], &argb, 4);
  // The shape lies directly behind the Window structure in the same block, so it has to be drawn
  // before the window is disposed of.
  drawshapealpha(reinterpret_cast<const uint8_t*>(temp) + sizeof(Window), x, y);
  disposewindow(temp);
}
