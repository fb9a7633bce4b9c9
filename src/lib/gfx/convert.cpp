/*
 * Converts rows of pixels and whole shapes between eight pixel formats. convertformat turns a type
 * code into an index, and the table cells gives, for a source and a target, a row converter and
 * the type it really produces. If that is not the target, findrowconverter gives up, while
 * convertshapetype converts to a new block and looks up again from there. Palette converters read
 * convpal32 and convpal16, which preparepalette must fill first; all conversions share these
 * tables, so a converter must be run before they are prepared for another shape.
 */
#include "lib/gfx/convert.h"

#include <cstdio>
#include <cstring>

#include "lib/gfx/colour.h"
#include "lib/gfx/gfxmem.h"
#include "lib/gfx/shape.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/fatal.h"
#include "lib/sys/shape_types.h"

namespace {

// The load and store helpers work byte by byte, low byte first, so they need no alignment and do
// not depend on the byte order of the machine.
inline uint16_t ld16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void st16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// Each byte is widened to unsigned before the shift; as a plain int, a high byte of 0x80 or more
// shifted by 24 would not fit.
inline uint32_t ld32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void st32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Tables prepared for the palette converters of the current conversion.
uint32_t convpal32[256];
// Holds 16-bit or 15-bit values, depending on the type last prepared for, and keeps its old
// contents when the step produces some other depth.
uint16_t convpal16[256];

// Rounds up to whole bytes: 3 pixels take 2 bytes, and the unused high nibble is copied along.
void copy4(const uint8_t* s, uint8_t* d, int32_t n) { std::memcpy(d, s, static_cast<size_t>((n + 1) / 2)); }
void copy8(const uint8_t* s, uint8_t* d, int32_t n) { std::memcpy(d, s, static_cast<size_t>(n)); }
void copy16(const uint8_t* s, uint8_t* d, int32_t n) { std::memcpy(d, s, static_cast<size_t>(n) * 2); }
void copy24(const uint8_t* s, uint8_t* d, int32_t n) { std::memcpy(d, s, static_cast<size_t>(n) * 3); }
void copy32(const uint8_t* s, uint8_t* d, int32_t n) { std::memcpy(d, s, static_cast<size_t>(n) * 4); }

// Even pixels sit in the low nibble and odd ones in the high nibble, so byte 0x21 holds 1, then 2.
inline uint8_t nibble(const uint8_t* s, int32_t i) { return (i & 1) ? s[i >> 1] >> 4 : s[i >> 1] & 0x0F; }

void unpack4(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) d[i] = nibble(s, i);
}

// Keeps the low four bits of each index and does no colour matching. An odd last pixel leaves the
// high nibble 0: 0x11, 0x22, 0xF3 become 0x21, 0x03.
void pack8to4(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; i += 2) {
    uint8_t b = s[i] & 0x0F;
    if (i + 1 < n) b = static_cast<uint8_t>(b | (s[i + 1] & 0x0F) << 4);
    d[i >> 1] = b;
  }
}

// Serves both 15 and 16-bit targets, as convpal16 already holds values of the right layout; only
// its first 16 entries are reached.
void lut4to16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st16(d + 2 * i, convpal16[nibble(s, i)]);
}
void lut8to16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st16(d + 2 * i, convpal16[s[i]]);
}
// Stores blue, green, red and drops the alpha, so a transparent entry keeps just its colour.
void pal8to24(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = convpal32[s[i]];
    d[3 * i] = static_cast<uint8_t>(c);
    d[3 * i + 1] = static_cast<uint8_t>(c >> 8);
    d[3 * i + 2] = static_cast<uint8_t>(c >> 16);
  }
}
void pal8to32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st32(d + 4 * i, convpal32[s[i]]);
}

// Red and green move up one bit together, which leaves the new lowest green bit 0: 0x7FFF becomes
// 0xFFDF. The unused top bit is dropped.
void c15to16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = ld16(s + 2 * i);
    st16(d + 2 * i, ((v & 0x7FE0) * 2) | (v & 0x1F));
  }
}
// The mask clears the lowest green bit before the halving, which would otherwise move it into the
// top bit of blue.
void c16to15(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = ld16(s + 2 * i);
    st16(d + 2 * i, ((v & 0xFFC0) / 2) | (v & 0x1F));
  }
}
// Swaps the outer two channels and keeps green and the top bit: 0x7C01 becomes 0x041F. It is its
// own inverse, so it serves both directions.
void exchange15(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = ld16(s + 2 * i);
    st16(d + 2 * i, (v & 0x83E0) | (v & 0x1F) << 10 | (v >> 10 & 0x1F));
  }
}
// Pixel 0 is the transparent key and becomes 0 with alpha 0; all others get alpha 0xFF. Channels
// are multiplied by 8 without filling the low bits, so 31 becomes 248, not 255: 0x7C1F gives
// 0xFFF800F8.
void c15to32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = ld16(s + 2 * i);
    st32(d + 4 * i, v == 0 ? 0 : 0xFF000000u | ((v >> 10) & 31) * 8 << 16 | ((v >> 5) & 31) * 8 << 8 | (v & 31) * 8);
  }
}
void c16to32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = ld16(s + 2 * i);
    st32(d + 4 * i, v == 0 ? 0 : 0xFF000000u | ((v >> 11) & 31) * 8 << 16 | ((v >> 5) & 63) * 4 << 8 | (v & 31) * 8);
  }
}
// There is no alpha in the target, so the key 0 becomes plain black.
void c16to24(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = ld16(s + 2 * i);
    d[3 * i] = static_cast<uint8_t>((v & 31) * 8);
    d[3 * i + 1] = static_cast<uint8_t>(((v >> 5) & 63) * 4);
    d[3 * i + 2] = static_cast<uint8_t>(((v >> 11) & 31) * 8);
  }
}
// Matches against the library palette as it stands at the time of the call. Pixel 0 gets no
// special treatment: it becomes the entry nearest to black.
void c16to8(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = ld16(s + 2 * i);
    d[i] = static_cast<uint8_t>(nearestcolour(((v >> 11) & 31) * 8 << 16 | ((v >> 5) & 63) * 4 << 8 | (v & 31) * 8));
  }
}
void c24to32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    st32(d + 4 * i, 0xFF000000u | uint32_t{s[3 * i + 2]} << 16 | uint32_t{s[3 * i + 1]} << 8 | s[3 * i]);
}
void c32to24(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    d[3 * i] = s[4 * i];
    d[3 * i + 1] = s[4 * i + 1];
    d[3 * i + 2] = s[4 * i + 2];
  }
}
// A RowConverter has no parameter for keepkey, so the choice is built into a pair of functions for
// each of the 16 and 15-bit targets.
void c32to16key(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st16(d + 2 * i, argb32to16(ld32(s + 4 * i), 1));
}
void c32to16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st16(d + 2 * i, argb32to16(ld32(s + 4 * i), 0));
}
void c32to15key(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st16(d + 2 * i, argb32to15(ld32(s + 4 * i), 1));
}
void c32to15(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st16(d + 2 * i, argb32to15(ld32(s + 4 * i), 0));
}
// Keeps the top four bits of each channel: 0xF1E2D3C4 becomes 0xFEDC.
void c32to4444(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = ld32(s + 4 * i);
    st16(d + 2 * i, (c >> 28 & 15) << 12 | (c >> 20 & 15) << 8 | (c >> 12 & 15) << 4 | (c >> 4 & 15));
  }
}
// Multiplying by 17 repeats the nibble, so 0 to 15 spreads over the full 0 to 255: 0xF1A0 becomes
// 0xFF11AA00.
void c4444to32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = ld16(s + 2 * i);
    st32(d + 4 * i, (v >> 12 & 15) * 17 << 24 | (v >> 8 & 15) * 17 << 16 | (v >> 4 & 15) * 17 << 8 | (v & 15) * 17);
  }
}

// One entry of the conversion table: keep is used when the transparent key must survive, plain
// otherwise. produces may differ from the column's type; it is then a stop on the way, as with
// 32-bit to 8-bit, which first produces 16-bit.
struct Cell {
  RowConverter keep, plain;
  uint8_t produces;
};

// For pairs that use one function either way. The palette converters are among them because
// keepkey has already been applied to convpal16.
#define SAME(f, t) {f, f, t}
// Row: source format, column: target format (4, 8, 15, 16, 24, 32, 4444, 15 swapped).
const Cell cells[8][8] = {
    {SAME(copy4, SHAPE_4BIT), SAME(unpack4, SHAPE_8BIT), SAME(lut4to16, SHAPE_15BIT), SAME(lut4to16, SHAPE_16BIT),
     SAME(unpack4, SHAPE_8BIT), SAME(unpack4, SHAPE_8BIT), SAME(unpack4, SHAPE_8BIT), SAME(lut4to16, SHAPE_15BIT)},
    {SAME(pack8to4, SHAPE_4BIT), SAME(copy8, SHAPE_8BIT), SAME(lut8to16, SHAPE_15BIT), SAME(lut8to16, SHAPE_16BIT),
     SAME(pal8to24, SHAPE_24BIT), SAME(pal8to32, SHAPE_32BIT), SAME(pal8to32, SHAPE_32BIT),
     SAME(lut8to16, SHAPE_15BIT)},
    {SAME(c15to16, SHAPE_16BIT), SAME(c15to16, SHAPE_16BIT), SAME(copy16, SHAPE_15BIT), SAME(c15to16, SHAPE_16BIT),
     SAME(c15to16, SHAPE_16BIT), SAME(c15to32, SHAPE_32BIT), SAME(c15to32, SHAPE_32BIT),
     SAME(exchange15, SHAPE_15BIT_SWAPPED)},
    {SAME(c16to8, SHAPE_8BIT), SAME(c16to8, SHAPE_8BIT), SAME(c16to15, SHAPE_15BIT), SAME(copy16, SHAPE_16BIT),
     SAME(c16to24, SHAPE_24BIT), SAME(c16to32, SHAPE_32BIT), SAME(c16to32, SHAPE_32BIT), SAME(c16to15, SHAPE_15BIT)},
    {SAME(c24to32, SHAPE_32BIT), SAME(c24to32, SHAPE_32BIT), SAME(c24to32, SHAPE_32BIT), SAME(c24to32, SHAPE_32BIT),
     SAME(copy24, SHAPE_24BIT), SAME(c24to32, SHAPE_32BIT), SAME(c24to32, SHAPE_32BIT), SAME(c24to32, SHAPE_32BIT)},
    {{c32to16key, c32to16, SHAPE_16BIT}, {c32to16key, c32to16, SHAPE_16BIT}, {c32to15key, c32to15, SHAPE_15BIT},
     {c32to16key, c32to16, SHAPE_16BIT}, SAME(c32to24, SHAPE_24BIT), SAME(copy32, SHAPE_32BIT),
     SAME(c32to4444, SHAPE_4444), {c32to15key, c32to15, SHAPE_15BIT}},
    {SAME(c4444to32, SHAPE_32BIT), SAME(c4444to32, SHAPE_32BIT), SAME(c4444to32, SHAPE_32BIT),
     SAME(c4444to32, SHAPE_32BIT), SAME(c4444to32, SHAPE_32BIT), SAME(c4444to32, SHAPE_32BIT), SAME(copy16, SHAPE_4444),
     SAME(c4444to32, SHAPE_32BIT)},
    {SAME(exchange15, SHAPE_15BIT), SAME(exchange15, SHAPE_15BIT), SAME(exchange15, SHAPE_15BIT),
     SAME(exchange15, SHAPE_15BIT), SAME(exchange15, SHAPE_15BIT), SAME(exchange15, SHAPE_15BIT),
     SAME(exchange15, SHAPE_15BIT), SAME(copy16, SHAPE_15BIT_SWAPPED)},
};
#undef SAME

// A 15-bit pixel still takes two whole bytes, so row sizes must be worked out with 16.
int evendepth(int depth) { return depth == 15 ? 16 : depth; }

// Fills the tables the palette converters read, for a step from a palette
// shape to the given produced type.
void preparepalette(const uint8_t* shape, uint8_t produced, int keepkey, const uint32_t* pal32) {
  // A palette passed in replaces the shape's own colour table. convpal32 must be complete before
  // the loop below derives convpal16 from it.
  if (pal32)
    std::memcpy(convpal32, pal32, sizeof convpal32);
  else
    shapepalette32(shape, convpal32);
  if (produced == SHAPE_16BIT || produced == SHAPE_15BIT)
    for (int i = 0; i < 256; ++i)
      convpal16[i] = produced == SHAPE_16BIT ? argb32to16(convpal32[i], keepkey) : argb32to15(convpal32[i], keepkey);
}

}  // namespace

// The word-padded types share an index with the plain ones: their pixels are laid out alike and
// only the row length differs, which the callers' row step takes care of.
int convertformat(uint8_t type) {
  switch (type) {
    case SHAPE_4BIT:
    case SHAPE_4BIT_WORD:
      return 0;
    case SHAPE_8BIT:
    case SHAPE_8BIT_WORD:
      return 1;
    case SHAPE_15BIT:
      return 2;
    case SHAPE_16BIT:
      return 3;
    case SHAPE_24BIT:
    case SHAPE_24BIT_WORD:
      return 4;
    case SHAPE_32BIT:
      return 5;
    case SHAPE_4444:
      return 6;
    case SHAPE_15BIT_SWAPPED:
      return 7;
    default:
      return -1;
  }
}

int depthformat(int bpp) {
  switch (bpp) {
    case 8:
      return 1;
    case 15:
      return 2;
    case 16:
      return 3;
    case 24:
      return 4;
    case 32:
      return 5;
    default:
      return 0;
  }
}

// With keepkey, 0 is reserved for transparent pixels, so opaque colours that would round to 0 move
// to 1: 0xFF070307 loses all its bits and becomes 1.
uint16_t argb32to16(uint32_t c, int keepkey) {
  if (keepkey && (c >> 24) < 64) return 0;
  const uint16_t v = static_cast<uint16_t>((c >> 8 & 0xF800) | (c >> 5 & 0x07E0) | (c >> 3 & 0x1F));
  return (keepkey && v == 0) ? 1 : v;
}

// Green keeps one bit fewer than in argb32to16, so more dark colours end up as 1: 0xFF000400 gives
// 0x0020 there but rounds to 0 here.
uint16_t argb32to15(uint32_t c, int keepkey) {
  if (keepkey && (c >> 24) < 64) return 0;
  const uint16_t v = static_cast<uint16_t>((c >> 9 & 0x7C00) | (c >> 6 & 0x03E0) | (c >> 3 & 0x1F));
  return (keepkey && v == 0) ? 1 : v;
}

void shapepalette32(const uint8_t* shape, uint32_t out[256]) {
  const uint8_t* clut = getshapeclut(shape);
  if (!clut) {
    std::memcpy(out, libpalette, 256 * sizeof(uint32_t));
    return;
  }
  // Cleared first because a short table sets only the entries it has; the others must read as
  // transparent 0.
  std::memset(out, 0, 256 * sizeof(uint32_t));
  readclut32(clut, out, 256);
}

RowConverter findrowconverter(const uint8_t* shape, uint8_t target, int keepkey) {
  const int from = convertformat(shape[0] & SHAPE_TYPE_MASK), to = convertformat(target);
  if (from < 0 || to < 0) return nullptr;
  const Cell& cell = cells[from][to];
  // Besides multi-step pairs this turns away word-padded targets, as no entry of the table
  // produces them.
  if (cell.produces != target) return nullptr;
  // The tables are filled here, not when the converter runs, so they reflect this shape and the
  // palette at this moment.
  if (from <= 1 && shapetypebpp(target) > 8) preparepalette(shape, target, keepkey, nullptr);
  return keepkey ? cell.keep : cell.plain;
}

uint8_t* convertshapetype(const uint8_t* shape, uint8_t type, int useremap, int keepkey) {
  const uint8_t srctype = shape[0] & SHAPE_TYPE_MASK;
  if (convertformat(srctype) < 0) {
    FATAL("convertshapedepth - INVALID SOURCE SHAPE TYPE ($%02x)\n", shape[0]);
    return nullptr;
  }
  if (convertformat(type) < 0) {
    FATAL("convertshapedepth - INVALID DESTINATION SHAPE TYPE SPECIFIED ($%02x)\n", type);
    return nullptr;
  }
  const int32_t width = static_cast<int32_t>(getleint(shape + 4, 2));
  const int32_t height = static_cast<int32_t>(getleint(shape + 6, 2));
  const uint8_t* from = shape;
  uint8_t* result = nullptr;
  // The longest route has four steps, for example swapped 15-bit to 15, 16, 8 and then 4 bits. The
  // limit is what ends the loop when the target is a word-padded type.
  for (int step = 0; step < 10; ++step) {
    const uint8_t ftype = from[0] & SHAPE_TYPE_MASK;
    const int fi = convertformat(ftype);
    const Cell& cell = cells[fi][convertformat(type)];
    const uint8_t produced = cell.produces;
    const RowConverter conv = keepkey ? cell.keep : cell.plain;
    const int fdepth = shapetypebpp(ftype), pdepth = shapetypebpp(produced);
    if (fi <= 1 && pdepth > 8) {
      if (useremap && step == 0) {
        // Takes the place of the shape's own colours: if colourremap[3] is 60, index 3 gets
        // libpalette[60]. A 4-bit source fills 16 entries and leaves the rest 0.
        uint32_t remapped[256] = {};
        const int n = 1 << fdepth;
        for (int i = 0; i < n; ++i) remapped[i] = libpalette[colourremap[i]];
        preparepalette(from, produced, keepkey, remapped);
      } else {
        preparepalette(from, produced, keepkey, nullptr);
      }
    }
    // Rounds up to whole bytes: 3 pixels at 4 bits are (12 + 7) / 8 = 2. The sums are 64-bit
    // because both sides can reach 65535, and the size is checked before it is narrowed for
    // gfxreserve.
    const int64_t rowbytes = (static_cast<int64_t>(evendepth(pdepth)) * width + 7) / 8;
    const int64_t size = 16 + rowbytes * height + 4;
    char name[24];
    std::snprintf(name, sizeof name, "%dto%d", fdepth, pdepth);
    uint8_t* out = size <= 0x7FFFFFFF ? static_cast<uint8_t*>(gfxreserve(name, static_cast<int32_t>(size), 0, 1)) : nullptr;
    if (!out) {
      FATAL("convertshapedepth - OUT OF MEMORY\nrequested: %dx%d\n", width, height);
      return nullptr;
    }
    // Bytes 1 to 3 locate attached blocks; leaving them 0 means that the result has no colour
    // table of its own.
    std::memset(out, 0, 16);
    out[0] = produced;
    std::memcpy(out + 4, from + 4, 12);  // width, height, centre and stored position
    // Four marker bytes follow the last row, and the check after the loop notices a converter that
    // wrote past its end.
    uint8_t* sentinel = out + 16 + rowbytes * height;
    std::memcpy(sentinel, "CSHP", 4);
    // Source rows may be padded, output rows are not: a word-padded 8-bit shape 3 wide is read 4
    // bytes at a time and written 3 at a time.
    const int32_t srcstep = shaperowbytes(from);
    for (int32_t y = 0; y < height; ++y)
      conv(from + 16 + static_cast<int64_t>(y) * srcstep, out + 16 + y * rowbytes, width);
    if (std::memcmp(sentinel, "CSHP", 4) != 0)
      FATAL("convshp - SENTINAL CORRUPTED. %dx%dx%d->%dx%dx%d\n", width, height, fdepth, width, height, pdepth);
    // Blocks made by earlier steps are freed once their rows have been read; the caller's shape is
    // left alone.
    if (from != shape) gfxpurge(const_cast<uint8_t*>(from));
    result = out;
    from = out;
    // A word-padded target never matches, so all ten steps run and the block returned has the
    // plain type.
    if (produced == type) break;
  }
  return result;
}

// No remapping, and the transparent key is kept.
uint8_t* convertshapeto(const uint8_t* shape, uint8_t type) { return convertshapetype(shape, type, 0, 1); }

uint8_t* convertshapebpp(const uint8_t* shape, int bpp) { return convertshapeto(shape, bpptotype(bpp)); }
