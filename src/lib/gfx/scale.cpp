/*
 * Stretches shapes into the current window, either by taking the nearest source pixel or by a 2 x
 * 2 filter with alpha blending. The nearest-pixel draws end in scalecore, which converts the shape
 * to the window's format if needed, works out one source column per destination column and runs a
 * row loop for the window's depth. The smooth draw takes a 32-bit shape and sends each row through
 * filterspan, which blends what filtersample returns. filtersample reads the shared shaperowtbl,
 * so initshaperowtbl must have run for that shape first. Source positions are 16.16 fixed point.
 */
#include "lib/gfx/scale.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/gfx/colour.h"
#include "lib/gfx/convert.h"
#include "lib/gfx/gfxmem.h"
#include "lib/gfx/pixelio.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/cpu.h"
#include "lib/sys/fatal.h"
#include "lib/sys/shape_types.h"

int32_t shaperowtbl[SHAPE_ROW_TABLE_ROWS];
uint8_t shadowtable[256];
const uint8_t* const* translucencytable = nullptr;

namespace {

// Row length and row count the shape row table holds now.
int32_t rowtbllength = -1;
int32_t rowtblrows = 0;

// Column step table: one source pixel index per destination column, grown
// to the widest row drawn so far.
std::vector<int32_t> columnsteps;

using pixelio::ld16;
using pixelio::st16;
using pixelio::ld32;
using pixelio::st32;

int32_t width16(const uint8_t* s) { return static_cast<int32_t>(getleint(s + 4, 2)); }
int32_t height16(const uint8_t* s) { return static_cast<int32_t>(getleint(s + 6, 2)); }
// The 16-bit cast restores the sign, so a centre point may lie left of or above the shape: 0xFFFB
// reads as -5.
int32_t field16s(const uint8_t* s, int at) { return static_cast<int16_t>(getleint(s + at, 2)); }

// The row loops: destination pixel i takes source pixel cols[i].
template <int B>
void gatherrow(const uint8_t* src, uint8_t* dst, const int32_t* cols, int32_t n) {
  for (int32_t i = 0; i < n; ++i) std::memcpy(dst + B * i, src + B * cols[i], B);
}

// The opaque 8-bit row loops. The plain one gathers four pixels into one
// 32-bit store once the destination is aligned to 4 bytes; the MMX one
// gathers eight into one 64-bit store after aligning to 8; the Pentium Pro
// one uses 32-bit stores without the alignment step.
void gather8plain(const uint8_t* src, uint8_t* dst, const int32_t* cols, int32_t n) {
  int32_t i = 0;
  while (i < n && (reinterpret_cast<uintptr_t>(dst + i) & 3)) {
    dst[i] = src[cols[i]];
    ++i;
  }
  for (; i + 4 <= n; i += 4) {
    // The first column goes into the low byte, which a little-endian store puts at the lowest
    // address, the leftmost pixel.
    const uint32_t v = uint32_t{src[cols[i]]} | uint32_t{src[cols[i + 1]]} << 8 | uint32_t{src[cols[i + 2]]} << 16 |
                       uint32_t{src[cols[i + 3]]} << 24;
    st32(dst + i, v);
  }
  for (; i < n; ++i) dst[i] = src[cols[i]];
}

void gather8ppro(const uint8_t* src, uint8_t* dst, const int32_t* cols, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const uint32_t v = uint32_t{src[cols[i]]} | uint32_t{src[cols[i + 1]]} << 8 | uint32_t{src[cols[i + 2]]} << 16 |
                       uint32_t{src[cols[i + 3]]} << 24;
    st32(dst + i, v);
  }
  for (; i < n; ++i) dst[i] = src[cols[i]];
}

void gather8mmx(const uint8_t* src, uint8_t* dst, const int32_t* cols, int32_t n) {
  int32_t i = 0;
  while (i < n && (reinterpret_cast<uintptr_t>(dst + i) & 7)) {
    dst[i] = src[cols[i]];
    ++i;
  }
  for (; i + 8 <= n; i += 8) {
    uint64_t v = 0;
    // Going from column 7 down to 0 leaves column 0 in the low byte, so memcpy on a little-endian
    // machine writes the pixels left to right.
    for (int k = 7; k >= 0; --k) v = v << 8 | src[cols[i + k]];
    std::memcpy(dst + i, &v, 8);
  }
  for (; i < n; ++i) dst[i] = src[cols[i]];
}

using GatherRow = void (*)(const uint8_t*, uint8_t*, const int32_t*, int32_t);

// Chosen per draw from the processor flags.
GatherRow gather8row() {
  // The MMX flag counts only when the Pentium Pro flag is set too; MMX alone gets the plain loop.
  // All three loops must give the same pixels.
  if (cpupentiumpro.load()) return cpummx.load() ? gather8mmx : gather8ppro;
  return gather8plain;
}

// Copies only pixels that are not the key: 255 at 8 bits, 0 at the deeper formats. At 32 bits the
// whole value must be 0, so opaque black, 0xFF000000, is still drawn.
void transrow(int bpp, const uint8_t* src, uint8_t* dst, const int32_t* cols, int32_t n) {
  switch (bpp) {
    case 8:
      for (int32_t i = 0; i < n; ++i)
        if (src[cols[i]] != 255) dst[i] = src[cols[i]];
      break;
    case 15:
    case 16:
      for (int32_t i = 0; i < n; ++i) {
        const uint16_t p = ld16(src + 2 * cols[i]);
        if (p) st16(dst + 2 * i, p);
      }
      break;
    case 24:
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t* s = src + 3 * cols[i];
        if (s[0] | s[1] | s[2]) std::memcpy(dst + 3 * i, s, 3);
      }
      break;
    case 32:
      for (int32_t i = 0; i < n; ++i) {
        const uint32_t p = ld32(src + 4 * cols[i]);
        if (p) st32(dst + 4 * i, p);
      }
      break;
    default:
      break;
  }
}

void copyrow(int bpp, GatherRow row8, const uint8_t* src, uint8_t* dst, const int32_t* cols, int32_t n) {
  switch (bpp) {
    case 8: row8(src, dst, cols, n); break;
    case 15:
    case 16: gatherrow<2>(src, dst, cols, n); break;
    case 24: gatherrow<3>(src, dst, cols, n); break;
    case 32: gatherrow<4>(src, dst, cols, n); break;
    default: break;
  }
}

// 8-bit shape into a 16-bit window: the shape's palette packed to R5G6B5,
// the key (255) 0.
void palette16(const uint8_t* shape, uint16_t out[256]) {
  const uint8_t* clut = getshapeclut(shape);
  uint32_t pal[256];
  shapepalette32(shape, pal);
  // Number of entries in the shape's colour table. Indices at or past it become 0 in the two
  // 16-bit cases below, so a short table is not read beyond its end.
  const int n = clut ? static_cast<int>(getleint(clut + 4, 2)) : 0;
  // Tables of 16-bit entries are finished pixels already: a 0x29 entry is
  // one, a 0x2C entry holds one in its low half (its alpha above it).
  const uint8_t* entries = clut ? clut + SHAPE_HEADER_BYTES : nullptr;
  for (int i = 0; i < 256; ++i) {
    if (clut && clut[0] == CLUT_16BIT)
      out[i] = i < n ? ld16(entries + 2 * i) : 0;
    else if (clut && clut[0] == CLUT_16BIT_ALPHA)
      out[i] = i < n ? ld16(entries + 4 * i) : 0;
    else
      out[i] = argb32to16(pal[i], 1);
  }
  // Index 255 is 0 whatever its table entry says, so the opaque draw writes 0 there. The
  // transparent draw tests the index itself and does not rely on this value.
  out[255] = 0;
}

void scalecore(const uint8_t* shape, int32_t x, int32_t y, int32_t w, int32_t h, bool trans) {
  if (w == 0 || h == 0) return;
  const Window& win = currentwindow;
  const int bpp = win.bpp;
  if (bpp < 8) return;  // no row loops for packed-pixel windows
  const uint8_t* src = shape;
  uint8_t* temp = nullptr;
  uint16_t lut[256];
  bool uselut = false;
  if (shape[0] != win.type) {
    // An 8-bit shape in a 16-bit window is looked up pixel by pixel and needs no converted copy. A
    // 15-bit window fails this test and takes the conversion below.
    if (shape[0] == SHAPE_8BIT && bpp == 16) {
      palette16(shape, lut);
      uselut = true;
    } else {
      // Only the transparent form has a key to keep; the opaque one copies
      // every pixel's colour, whatever its alpha.
      temp = convertshapetype(shape, win.type, 0, trans ? 1 : 0);
      if (!temp) return;
      src = temp;
    }
  }
  const int32_t sw = width16(src), sh = height16(src);
  const int32_t aw = std::abs(w), ah = std::abs(h);
  // maxx and maxy are exclusive. The 64-bit sums keep a position near the integer limit from
  // wrapping, and a draw that passes has at least one visible row and column.
  if (sw > 0 && sh > 0 && x < win.maxx && y < win.maxy && int64_t{x} + aw > win.minx && int64_t{y} + ah > win.miny) {
    // The steps carry the sign of the size, and sampling starts half a step in. Ten pixels drawn
    // 20 wide give du = 32768 and u = 16384, so columns take source 0, 0, 1, 1 and so on. Drawn
    // -10 wide, du is -65536 and u starts at 622592, which is source pixel 9.
    int64_t du = (int64_t{sw} << 16) / w, dv = (int64_t{sh} << 16) / h;
    int64_t u = du / 2, v = dv / 2;
    if (w < 0) u = (int64_t{sw} << 16) + du / 2;
    if (h < 0) v = (int64_t{sh} << 16) + dv / 2;
    int32_t cx = x, cw = aw, cy = y, ch = ah;
    if (cy < win.miny) {
      // Skipped rows still advance the source position, so a clipped draw shows the same pixels as
      // the whole one. The columns below are treated alike.
      v += dv * (win.miny - cy);
      ch -= win.miny - cy;
      cy = win.miny;
    }
    if (int64_t{cy} + ch > win.maxy) ch = win.maxy - cy;
    if (cx < win.minx) {
      u += du * (win.minx - cx);
      cw -= win.minx - cx;
      cx = win.minx;
    }
    if (int64_t{cx} + cw > win.maxx) cw = win.maxx - cx;
    if (static_cast<int32_t>(columnsteps.size()) < cw) columnsteps.resize(cw);
    int32_t* cols = columnsteps.data();
    // A scale so large that the step rounds to 0 would sample one past the
    // edge; every index is kept on the shape.
    for (int32_t i = 0; i < cw; ++i) cols[i] = static_cast<int32_t>(std::clamp<int64_t>((u + i * du) >> 16, 0, sw - 1));
    const int32_t rowbytes = shaperowbytes(src);
    const uint8_t* pixels = src + SHAPE_HEADER_BYTES;
    uint8_t* dst = pixeladr(cx, cy);
    const GatherRow row8 = gather8row();
    for (int32_t r = 0; r < ch; ++r, v += dv, dst += win.pitch) {
      const int32_t sy = static_cast<int32_t>(std::clamp<int64_t>(v >> 16, 0, sh - 1));
      const uint8_t* row = pixels + static_cast<int64_t>(sy) * rowbytes;
      if (uselut) {
        for (int32_t i = 0; i < cw; ++i) {
          const uint8_t p = row[cols[i]];
          if (!trans || p != 255) st16(dst + 2 * i, lut[p]);
        }
      } else if (trans) {
        transrow(bpp, row, dst, cols, cw);
      } else {
        copyrow(bpp, row8, row, dst, cols, cw);
      }
    }
  }
  gfxpurge(temp);
}

// The masks drop bits shifted in from the next byte up. Weight 12 turns a byte of 255 into 127 +
// 63 = 190. Weights may run from 0 to 15 only: 16 has none of the tested bits and would give 0. As
// each term is truncated, parts whose weights total 16 cannot carry between bytes.
inline uint32_t part(uint32_t p, int weight) {
  // weight/16 of each byte, one shifted term per set bit, each truncated
  uint32_t s = 0;
  if (weight & 8) s += (p >> 1) & 0x7F7F7F7Fu;
  if (weight & 4) s += (p >> 2) & 0x3F3F3F3Fu;
  if (weight & 2) s += (p >> 3) & 0x1F1F1F1Fu;
  if (weight & 1) s += (p >> 4) & 0x0F0F0F0Fu;
  return s;
}

inline uint32_t pack16(uint32_t r, uint32_t g, uint32_t b, int bpp) {
  // Channels come in as 0 to 255 and lose their low bits: full red gives 0x7C00 at 15 bits and
  // 0xF800 at 16.
  if (bpp == 15) return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
  return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
}

// The 16-bit blend of one premultiplied sample over the pixel at p.
inline void blend16(uint8_t* p, uint32_t c, int bpp) {
  const uint32_t a = c >> 24;
  // Alphas below 16 draw nothing and those from 240 up replace the pixel. The upper limit also
  // absorbs the filter's truncation: four neighbours of alpha 255 weighted 9, 3, 3 and 1 sum to
  // 142 + 46 + 46 + 15 = 249.
  if (a < 16) return;
  uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  if (a < 240) {
    const uint32_t d = ld16(p);
    uint32_t dr, dg, db;
    if (bpp == 15) {
      dr = (d >> 10 & 0x1F) << 3;
      dg = (d >> 5 & 0x1F) << 3;
      db = (d & 0x1F) << 3;
    } else {
      dr = (d >> 11 & 0x1F) << 3;
      dg = (d >> 5 & 0x3F) << 2;
      db = (d & 0x1F) << 3;
    }
    // The sample is added unscaled because its colour is already multiplied by its alpha; only the
    // window's share is reduced. With alpha 128, red 128 over 248 gives 128 + 123 = 251. The cap
    // matters when a colour is larger than its alpha allows.
    r = std::min<uint32_t>(255, r + dr * (255 - a) / 256);
    g = std::min<uint32_t>(255, g + dg * (255 - a) / 256);
    b = std::min<uint32_t>(255, b + db * (255 - a) / 256);
  }
  st16(p, static_cast<uint16_t>(pack16(r, g, b, bpp)));
}

}  // namespace

void scaleshapeat(const uint8_t* shape, int32_t x, int32_t y, int32_t w, int32_t h) {
  scalecore(shape, x, y, w, h, false);
}
void scaleshape(int32_t w, int32_t h, const uint8_t* shape, int32_t x, int32_t y) { scaleshapeat(shape, x, y, w, h); }
void scaleshapetransat(const uint8_t* shape, int32_t x, int32_t y, int32_t w, int32_t h) {
  scalecore(shape, x, y, w, h, true);
}
void scaleshapetrans(int32_t w, int32_t h, const uint8_t* shape, int32_t x, int32_t y) {
  scaleshapetransat(shape, x, y, w, h);
}

void scaleshapetranshot(int32_t w, int32_t h, const uint8_t* shape, int32_t x, int32_t y) {
  const int32_t sw = width16(shape), sh = height16(shape);
  if (sw == 0 || sh == 0) return;
  const int64_t sx = (int64_t{w} << 16) / sw, sy = (int64_t{h} << 16) / sh;
  const int64_t cx = field16s(shape, 8), cy = field16s(shape, 10);
  auto scaled = [](int64_t a, int64_t s) { return static_cast<int32_t>((a * s + 0x8000) >> 16); };
  // When mirrored, the centre lies sw - cx from the left edge of the drawn copy. For a shape 10
  // wide with its centre at 2, placed at x = 50, width 20 starts at 50 - 4 = 46 and width -20 at
  // 50 - 16 = 34.
  const int32_t left = sx >= 0 ? x - scaled(cx, sx) : x + scaled(sw - cx, sx);
  const int32_t top = sy >= 0 ? y - scaled(cy, sy) : y + scaled(sh - cy, sy);
  scaleshapetransat(shape, left, top, w, h);
}

// Keeps the table between calls and adds only what is lacking. A new row length discards all
// entries; a taller shape of the same length extends them to a multiple of four rows, so 10 rows
// fill 12. Shapes with equal row length can therefore share the table.
void initshaperowtbl(const uint8_t* shape) {
  const int32_t h = height16(shape);
  if (h > SHAPE_ROW_TABLE_ROWS) {
    FATAL("initshaperowtbl - SHAPE TOO TALL %d\n", h);
    return;
  }
  const int32_t len = shaperowbytes(shape);
  if (len != rowtbllength) {
    rowtbllength = len;
    rowtblrows = 0;
  }
  if (h > rowtblrows) {
    const int32_t upto = std::min(SHAPE_ROW_TABLE_ROWS, (h + 3) & ~3);
    for (int32_t i = rowtblrows; i < upto; ++i) shaperowtbl[i] = i * len;
    rowtblrows = upto;
  }
}

// Splits each position into a whole pixel and a fraction in quarters. At u = 0x8000 and v = 0, fu
// is 2 and the pixel and its right neighbour each get weight 8. The shape must have at least one
// row and column, or the clamps have no valid range.
uint32_t filtersample(const uint8_t* shape32, int32_t u, int32_t v) {
  const int32_t sw = width16(shape32), sh = height16(shape32);
  const int32_t cx = std::clamp(u >> 16, 0, sw - 1), cy = std::clamp(v >> 16, 0, sh - 1);
  const uint8_t* row0 = shape32 + SHAPE_HEADER_BYTES + shaperowtbl[cy];
  const uint8_t* row1 = shape32 + SHAPE_HEADER_BYTES + shaperowtbl[std::min(cy + 1, sh - 1)];
  const int32_t nx = std::min(cx + 1, sw - 1);
  const int fu = (u >> 14) & 3, fv = (v >> 14) & 3;
  const uint32_t p00 = ld32(row0 + 4 * cx);
  // Besides saving work, this return is required: the weight would be 16, which part cannot
  // express.
  if (fu == 0 && fv == 0) return p00;
  return part(p00, (4 - fu) * (4 - fv)) + part(ld32(row0 + 4 * nx), fu * (4 - fv)) +
         part(ld32(row1 + 4 * cx), (4 - fu) * fv) + part(ld32(row1 + 4 * nx), fu * fv);
}

void filterspan(const uint8_t* shape32, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t x, int32_t y,
                int32_t count) {
  const int bpp = currentwindow.bpp;
  // These depths write straight through the pointer with no clip test, which is why the caller
  // must clip the span. Other depths go through writepixelalpha, which tests each pixel.
  if (bpp == 15 || bpp == 16) {
    uint8_t* p = pixeladr(x, y);
    for (int32_t i = 0; i < count; ++i, u += du, v += dv, p += 2) blend16(p, filtersample(shape32, u, v), bpp);
  } else {
    for (int32_t i = 0; i < count; ++i, u += du, v += dv) writepixelalpha(x + i, y, filtersample(shape32, u, v));
  }
}

void scaleshapesmooth(const uint8_t* shape, int32_t x, int32_t y, int32_t w, int32_t h) {
  const Window& win = currentwindow;
  const uint8_t* src = shape;
  uint8_t* temp = nullptr;
  if (shapebpp(shape) != 32) {
    temp = convertshapebpp(shape, 32);
    if (!temp) return;
    src = temp;
  }
  const int32_t sw = width16(src), sh = height16(src);
  // A negative size mirrors that axis, as in the nearest-pixel draw.
  const bool flipx = w < 0, flipy = h < 0;
  // The scale is that of the width asked for: a draw too narrow to see, a
  // width of 0 among them, draws nothing even though a width below 2 is
  // then drawn as 2. No height draws nothing either.
  const int64_t s = sw ? (int64_t{std::abs(w)} << 16) / sw : 0;
  int32_t aw = std::max(std::abs(w), 2), ah = std::max(std::abs(h), 2);
  if (s > 655 && sh > 0 && h != 0) {
    // The table is built from src, not shape, because the 32-bit copy has its own row length.
    initshaperowtbl(src);
    // inv is the number of source pixels per destination pixel in 16.16. At half size s is 32768,
    // inv is 131072 and the margin is 32768, so sampling starts midway between pixels 0 and 1. At
    // full size or larger the margin is 0. The horizontal scale sets the margin for both axes.
    const int64_t inv = (int64_t{1} << 32) / s;
    const int64_t margin = std::max<int64_t>(0, inv / 2 - 32768);
    int64_t u0 = margin, u1 = (int64_t{sw - 1} << 16) - margin;
    int64_t v0 = margin, v1 = (int64_t{sh - 1} << 16) - margin;
    if (u1 < u0) u1 = u0;
    if (v1 < v0) v1 = v0;
    if (flipx) std::swap(u0, u1);
    if (flipy) std::swap(v0, v1);
    // The samples run from the first position to the last, with one step fewer than there are
    // pixels. The minimum size of 2 set above keeps these divisors from being 0.
    const int64_t du = (u1 - u0) / (aw - 1), dv = (v1 - v0) / (ah - 1);
    int64_t u = u0, v = v0;
    int32_t cx = x, cw = aw, cy = y, ch = ah;
    if (cy < win.miny) {
      v += dv * (win.miny - cy);
      ch -= win.miny - cy;
      cy = win.miny;
    }
    if (int64_t{cy} + ch > win.maxy) ch = win.maxy - cy;
    if (cx < win.minx) {
      u += du * (win.minx - cx);
      cw -= win.minx - cx;
      cx = win.minx;
    }
    if (int64_t{cx} + cw > win.maxx) cw = win.maxx - cx;
    // No earlier test rejects a draw outside the clip rectangle; it arrives here with ch or cw at
    // 0 or below, and the loop does not run.
    for (int32_t r = 0; r < ch && cw > 0; ++r, v += dv)
      filterspan(src, static_cast<int32_t>(u), static_cast<int32_t>(v), static_cast<int32_t>(du), 0, cx, cy + r, cw);
  }
  gfxpurge(temp);
}

// Clips the pixel, then blends a colour already multiplied by its alpha. At 15 and 16 bits blend16
// applies its own alpha limits; at other depths only alpha 0 is skipped and only 255 overwrites
// without reading the window.
void writepixelalpha(int32_t x, int32_t y, uint32_t colour) {
  const Window& win = currentwindow;
  if (x < win.minx || x >= win.maxx || y < win.miny || y >= win.maxy) return;
  if (win.bpp == 15 || win.bpp == 16) {
    blend16(pixeladr(x, y), colour, win.bpp);
    return;
  }
  const uint32_t a = colour >> 24;
  if (a == 255) {
    writepixel(x, y, argbtopixel(colour));
    return;
  }
  if (a == 0) return;
  const uint32_t d = getargb(readpixel(x, y));
  // The window's share, where 65536 stands for one. Alpha 128 keeps 32768, so a channel of 64 over
  // 255 becomes 64 + 128 = 192 after rounding.
  const uint32_t keep = 65536 - a * 256;
  uint32_t out = 0;
  for (int sh = 0; sh <= 16; sh += 8) {
    const uint32_t sc = colour >> sh & 0xFF, dc = d >> sh & 0xFF;
    out |= std::min<uint32_t>(255, sc + (dc * keep + 32768) / 65536) << sh;
  }
  const uint32_t da = d >> 24;
  // Coverage combines so that the result is at least as opaque as either layer: 128 over 128 gives
  // 255 - 63 = 192, and anything over 255 stays 255.
  out |= (255 - (255 - a) * (255 - da) / 255) << 24;
  writepixel(x, y, argbtopixel(out));
}
