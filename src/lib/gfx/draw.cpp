#include "lib/gfx/draw.h"

#include <cstring>

#include "lib/gfx/colour.h"
#include "lib/gfx/convert.h"
#include "lib/gfx/display.h"
#include "lib/gfx/gfxmem.h"
#include "lib/gfx/pixelio.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/fatal.h"
#include "lib/sys/shape_types.h"

namespace {

using pixelio::ld16;
using pixelio::st16;
using pixelio::ld32;
using pixelio::st32;
using pixelio::ld64;
using pixelio::st64;

// Copies the last 0..7 bytes: 4, 2 and 1.
inline void copytail(const uint8_t*& s, uint8_t*& d, int32_t& n) {
  if (n & 4) {
    st32(d, ld32(s));
    s += 4;
    d += 4;
  }
  if (n & 2) {
    st16(d, ld16(s));
    s += 2;
    d += 2;
  }
  if (n & 1) *d = *s;
  n = 0;
}

// Copies of 4 to 32 bytes (the rows of small shapes) in two moves from
// each end, which meet or overlap in the middle: no loop, no alignment.
// Both are read before either is written.
inline bool shortcopy(const uint8_t* s, uint8_t* d, int32_t n) {
  if (n > 32 || n < 4) return false;
  if (n >= 16) {
    uint8_t a[16], b[16];
    std::memcpy(a, s, 16);
    std::memcpy(b, s + n - 16, 16);
    std::memcpy(d, a, 16);
    std::memcpy(d + n - 16, b, 16);
  } else if (n >= 8) {
    const uint64_t a = ld64(s), b = ld64(s + n - 8);
    st64(d, a);
    st64(d + n - 8, b);
  } else {
    const uint32_t a = ld32(s), b = ld32(s + n - 4);
    st32(d, a);
    st32(d + n - 4, b);
  }
  return true;
}

}  // namespace

void plaincopy(const void* src, void* dst, int32_t bytes) {
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* d = static_cast<uint8_t*>(dst);
  int32_t n = bytes;
  if (n <= 0 || shortcopy(s, d, n)) return;
  // Align the destination to 4 with a byte and a word.
  if ((reinterpret_cast<uintptr_t>(d) & 1) && n >= 1) {
    *d++ = *s++;
    --n;
  }
  if ((reinterpret_cast<uintptr_t>(d) & 2) && n >= 2) {
    st16(d, ld16(s));
    d += 2;
    s += 2;
    n -= 2;
  }
  // 32-byte blocks: the compiler moves each as wide as the machine allows.
  for (; n >= 32; n -= 32, s += 32, d += 32) std::memcpy(d, s, 32);
  for (; n >= 8; n -= 8, s += 8, d += 8) {
    st32(d, ld32(s));
    st32(d + 4, ld32(s + 4));
  }
  copytail(s, d, n);
}

void mmxcopy(const void* src, void* dst, int32_t bytes) {
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* d = static_cast<uint8_t*>(dst);
  int32_t n = bytes;
  if (n <= 0) return;
  while ((reinterpret_cast<uintptr_t>(d) & 7) && n > 0) {
    *d++ = *s++;
    --n;
  }
  for (; n >= 32; n -= 32, s += 32, d += 32) std::memcpy(d, s, 32);
  for (; n >= 8; n -= 8, s += 8, d += 8) st64(d, ld64(s));
  copytail(s, d, n);
}

void grabcopy(const void* src, void* dst, int32_t bytes) {
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* d = static_cast<uint8_t*>(dst);
  int32_t n = bytes;
  if (n <= 0) return;
  if (d > s && d < s + n) {
    while (n-- > 0) d[n] = s[n];
    return;
  }
  // Short copies byte by byte upward: a backward copy of a few bytes would
  // smear them when the destination starts just below the source.
  if (n < 4) {
    for (int32_t i = 0; i < n; ++i) d[i] = s[i];
    return;
  }
  // Forwards: every word is read before anything at or above it is written.
  while ((reinterpret_cast<uintptr_t>(s) & 3) && n > 0) {
    *d++ = *s++;
    --n;
  }
  for (; n >= 64; n -= 64, s += 64, d += 64)
    for (int k = 0; k < 64; k += 4) st32(d + k, ld32(s + k));
  for (; n >= 4; n -= 4, s += 4, d += 4) st32(d, ld32(s));
  while (n-- > 0) *d++ = *s++;
}

namespace {

// --- span routines -------------------------------------------------------

template <void (*Copy)(const void*, void*, int32_t), int Bytes>
void copyspan(const uint8_t* s, uint8_t* d, int32_t n) {
  Copy(s, d, Bytes == 0 ? n / 2 : n * Bytes);
}

void fastcopyfn(const void* s, void* d, int32_t n) { gfxfastcopy(s, d, n); }

void trans4(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t b = s[i >> 1];
    const uint8_t v = (i & 1) ? b >> 4 : b & 0x0F;
    if (v == 0) continue;
    uint8_t& o = d[i >> 1];
    o = (i & 1) ? static_cast<uint8_t>((o & 0x0F) | v << 4) : static_cast<uint8_t>((o & 0xF0) | v);
  }
}
void trans8(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (s[i] != 255) d[i] = s[i];
}
void trans16(const uint8_t* s, uint8_t* d, int32_t n) {
  // Eight pixels at a time, chosen without branches so that the loop runs
  // in vector registers; a group with no key at all is a plain copy.
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint16_t a[8], b[8];
    std::memcpy(a, s + 2 * i, 16);
    std::memcpy(b, d + 2 * i, 16);
    for (int k = 0; k < 8; ++k) b[k] = a[k] ? a[k] : b[k];
    std::memcpy(d + 2 * i, b, 16);
  }
  for (; i < n; ++i) {
    const uint16_t v = ld16(s + 2 * i);
    if (v != 0) st16(d + 2 * i, v);
  }
}
void trans24(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* p = s + 3 * i;
    if (p[0] | p[1] | p[2]) {
      d[3 * i] = p[0];
      d[3 * i + 1] = p[1];
      d[3 * i + 2] = p[2];
    }
  }
}
void trans32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (s[4 * i + 3] != 0) std::memcpy(d + 4 * i, s + 4 * i, 4);
}

// Palette depths halve the colour and look the index up again; the result
// of each index is kept for the rest of the row.
struct HalfIndex {
  int16_t memo[256];
  HalfIndex() { std::memset(memo, 0xFF, sizeof memo); }
  uint8_t operator()(uint8_t i) {
    if (memo[i] < 0) memo[i] = static_cast<int16_t>(nearestcolour((getargb(i) >> 1) & 0x7F7F7F7F));
    return static_cast<uint8_t>(memo[i]);
  }
};
void half4(const uint8_t* s, uint8_t* d, int32_t n) {
  HalfIndex half;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t b = s[i >> 1];
    const uint8_t v = half((i & 1) ? b >> 4 : b & 0x0F) & 0x0F;
    uint8_t& o = d[i >> 1];
    o = (i & 1) ? static_cast<uint8_t>((o & 0x0F) | v << 4) : static_cast<uint8_t>((o & 0xF0) | v);
  }
}
void half8(const uint8_t* s, uint8_t* d, int32_t n) {
  HalfIndex half;
  for (int32_t i = 0; i < n; ++i) d[i] = half(s[i]);
}
void half15(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st16(d + 2 * i, static_cast<uint16_t>((ld16(s + 2 * i) >> 1) & 0x3DEF));
}
void half16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st16(d + 2 * i, static_cast<uint16_t>((ld16(s + 2 * i) >> 1) & 0x7BEF));
}
void half24(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < 3 * n; ++i) d[i] = s[i] >> 1;
}
void half32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st32(d + 4 * i, (ld32(s + 4 * i) >> 1) & 0x7F7F7F7F);
}

// The grab spans copy the other way: from the window into the shape.
template <int Bytes>
void grabspan(const uint8_t* s, uint8_t* d, int32_t n) {
  grabcopy(d, const_cast<uint8_t*>(s), Bytes == 0 ? n / 2 : n * Bytes);
}

// Fills bytes (a whole number of pixels) with a word of a pattern whose
// period, 2 or 4 bytes, divides 4: whole words, then the rest from the
// word's first bytes (which are also its last ones).
void fillwords(uint8_t* d, size_t bytes, uint64_t p) {
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    st64(d + i, p);
    st64(d + i + 8, p);
    st64(d + i + 16, p);
    st64(d + i + 24, p);
  }
  for (; i + 8 <= bytes; i += 8) st64(d + i, p);
  if (bytes & 4) {
    st32(d + i, static_cast<uint32_t>(p));
    i += 4;
  }
  if (bytes & 2) st16(d + i, static_cast<uint16_t>(p));
}

void fill4(const uint8_t*, uint8_t* d, int32_t n) { gfxfill(d, n / 2, static_cast<int>(fillword & 0xFF)); }
void fill8(const uint8_t*, uint8_t* d, int32_t n) { gfxfill(d, n, static_cast<int>(fillword & 0xFF)); }
void fill16(const uint8_t*, uint8_t* d, int32_t n) {
  if (n > 0) fillwords(d, 2 * static_cast<size_t>(n), (fillword & 0xFFFF) * 0x0001000100010001u);
}
void fill24(const uint8_t*, uint8_t* d, int32_t n) {
  // Eight pixels are 24 bytes: three words of the pattern.
  uint8_t pattern[24];
  for (int k = 0; k < 24; k += 3) {
    pattern[k] = static_cast<uint8_t>(fillword);
    pattern[k + 1] = static_cast<uint8_t>(fillword >> 8);
    pattern[k + 2] = static_cast<uint8_t>(fillword >> 16);
  }
  const size_t bytes = n > 0 ? 3 * static_cast<size_t>(n) : 0;
  size_t i = 0;
  for (; i + 24 <= bytes; i += 24) std::memcpy(d + i, pattern, 24);
  for (size_t k = 0; i < bytes; ++i, ++k) d[i] = pattern[k];
}
void fill32(const uint8_t*, uint8_t* d, int32_t n) {
  if (n > 0) fillwords(d, 4 * static_cast<size_t>(n), uint64_t{fillword} * 0x0000000100000001u);
}

// --- alpha blending ----------------------------------------------------------

// Each channel of the source plus the destination's weighted by 255 - a.
// Sources whose colour is not premultiplied could carry a channel past 255;
// it is held at 255 so that it cannot spill into its neighbour.
inline uint32_t blendch(uint32_t src, uint32_t dst, uint32_t f) {
  const uint32_t v = src + (dst * f) / 256;
  return v > 255 ? 255 : v;
}

template <bool Fifteen>
void alpha16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = ld32(s + 4 * i);
    const uint32_t a = c >> 24;
    if (a < 16) continue;
    uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    if (a < 240) {
      const uint32_t v = ld16(d + 2 * i), f = 255 - a;
      const uint32_t dr = Fifteen ? (v >> 10 & 31) * 8 : (v >> 11 & 31) * 8;
      const uint32_t dg = Fifteen ? (v >> 5 & 31) * 8 : (v >> 5 & 63) * 4;
      const uint32_t db = (v & 31) * 8;
      r = blendch(r, dr, f);
      g = blendch(g, dg, f);
      b = blendch(b, db, f);
    }
    const uint32_t out = Fifteen ? (r >> 3) << 10 | (g >> 3) << 5 | b >> 3 : (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    st16(d + 2 * i, static_cast<uint16_t>(out));
  }
}
void alpha24(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = ld32(s + 4 * i);
    const uint32_t a = c >> 24;
    if (a == 0) continue;
    const uint32_t f = 255 - a;
    uint8_t* p = d + 3 * i;
    p[0] = static_cast<uint8_t>(blendch(c & 0xFF, p[0], f));
    p[1] = static_cast<uint8_t>(blendch(c >> 8 & 0xFF, p[1], f));
    p[2] = static_cast<uint8_t>(blendch(c >> 16 & 0xFF, p[2], f));
  }
}
void alpha32(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = ld32(s + 4 * i);
    const uint32_t a = c >> 24;
    if (a == 0) continue;
    const uint32_t v = ld32(d + 4 * i), da = v >> 24;
    if (da == 0) {
      st32(d + 4 * i, c);
      continue;
    }
    const uint32_t f = 255 - a;
    const uint32_t na = 255 - (f * (255 - da)) / 256;
    st32(d + 4 * i, na << 24 | blendch(c >> 16 & 0xFF, v >> 16 & 0xFF, f) << 16 |
                        blendch(c >> 8 & 0xFF, v >> 8 & 0xFF, f) << 8 | blendch(c & 0xFF, v & 0xFF, f));
  }
}
void alpha8(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = ld32(s + 4 * i);
    const uint32_t a = c >> 24;
    if (a == 0) continue;
    uint32_t col = getargb(d[i]);
    if (col >> 24) {
      const uint32_t f = 255 - a;
      col = (col & 0xFF000000u) | blendch(c >> 16 & 0xFF, col >> 16 & 0xFF, f) << 16 |
            blendch(c >> 8 & 0xFF, col >> 8 & 0xFF, f) << 8 | blendch(c & 0xFF, col & 0xFF, f);
    }
    d[i] = static_cast<uint8_t>(argbtopixel(col));
  }
}
void alpha4(const uint8_t*, uint8_t*, int32_t) {}

// --- 8-bit shapes straight into 16-bit windows ---------------------------------

// R5G6B5 in the low 16 bits, the colour's alpha in the top byte.
uint32_t lookup16[256];

void preparelookup16(const uint8_t* shape) {
  uint32_t pal[256];
  shapepalette32(shape, pal);
  for (int i = 0; i < 256; ++i) lookup16[i] = (pal[i] & 0xFF000000u) | argb32to16(pal[i], 0);
}

void lookuptrans16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (s[i] != 255) st16(d + 2 * i, static_cast<uint16_t>(lookup16[s[i]]));
}

void lookupalpha16(const uint8_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t e = lookup16[s[i]];
    const uint32_t a = e >> 24;
    if (a < 16) continue;
    if (a >= 240) {
      st16(d + 2 * i, static_cast<uint16_t>(e));
      continue;
    }
    const uint32_t v = ld16(d + 2 * i), f = 255 - a;
    const uint32_t r = blendch((e >> 11 & 31) * 8, (v >> 11 & 31) * 8, f);
    const uint32_t g = blendch((e >> 5 & 63) * 4, (v >> 5 & 63) * 4, f);
    const uint32_t b = blendch((e & 31) * 8, (v & 31) * 8, f);
    st16(d + 2 * i, static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3));
  }
}

// --- the two-stage routine -----------------------------------------------------

// Rows are converted into this buffer before the span routine sees them;
// room for the widest window at 32 bits.
alignas(16) uint8_t convbuffer[16384 * 4 + 16];
RowConverter stageconverter;
SpanRoutine stagespan;
// Bytes of one converted pixel to pass over when a 4-bit row starts on the
// high nibble of its first byte (see movdfl), else 0.
int32_t stagephase;

void twostage(const uint8_t* s, uint8_t* d, int32_t n) {
  stageconverter(s, convbuffer, n + (stagephase ? 1 : 0));
  stagespan(convbuffer + stagephase, d, n);
}

int depthslot(int bpp) {
  switch (bpp) {
    case 4:
      return 0;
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
      return -1;
  }
}

int evenbits(int depth) { return depth == 15 ? 16 : depth; }

int16_t field16(const uint8_t* shape, int at) { return static_cast<int16_t>(getleint(shape + at, 2)); }

constexpr int32_t RELOCK_PIXELS = 40000;

}  // namespace

const SpanTable transparenttable = {{trans4, trans8, trans16, trans16, trans24, trans32}, nullptr, 0, 0};
const SpanTable opaquetable = {{copyspan<plaincopy, 0>, copyspan<plaincopy, 1>, copyspan<plaincopy, 2>,
                                copyspan<plaincopy, 2>, copyspan<plaincopy, 3>, copyspan<plaincopy, 4>},
                               nullptr, 2, 0};
const SpanTable fasttable = {{copyspan<fastcopyfn, 0>, copyspan<fastcopyfn, 1>, copyspan<fastcopyfn, 2>,
                              copyspan<fastcopyfn, 2>, copyspan<fastcopyfn, 3>, copyspan<fastcopyfn, 4>},
                             nullptr, 2, 0};
const SpanTable mmxtable = {{copyspan<mmxcopy, 0>, copyspan<mmxcopy, 1>, copyspan<mmxcopy, 2>, copyspan<mmxcopy, 2>,
                             copyspan<mmxcopy, 3>, copyspan<mmxcopy, 4>},
                            nullptr, 2, 0};
const SpanTable halftable = {{half4, half8, half15, half16, half24, half32}, nullptr, 0, 0};
const SpanTable grabtable = {{grabspan<0>, grabspan<1>, grabspan<2>, grabspan<2>, grabspan<3>, grabspan<4>}, nullptr, 0, 0};
const SpanTable filltable = {{fill4, fill8, fill16, fill16, fill24, fill32}, nullptr, 0, 0};
const SpanTable alphatable = {{alpha4, alpha8, alpha16<true>, alpha16<false>, alpha24, alpha32}, nullptr, 3,
                              SHAPE_32BIT};

void movdfl(const uint8_t* shape, int32_t x, int32_t y, const SpanTable* table) {
  if (shapebpp(shape) == 0) {
    FATAL("movdfl - INVALID SHAPE TYPE ($%02x)\n", shape[0]);
    return;
  }
  const Window& cw = currentwindow;
  // Nothing is selected (released, or a zero-filled record): draw nothing.
  if (cw.maxx <= cw.minx || cw.maxy <= cw.miny) return;
  const uint8_t target = table->target ? table->target : cw.type;
  if (target == 0) {
    FATAL("movdfl - INVALID TARGET (WINDOW) TYPE %d\n", target);
    return;
  }
  SpanRoutine routine = table->anydepth;
  if (!routine) {
    const int slot = depthslot(cw.bpp);
    if (slot < 0) return;  // no drawing into 1-bit windows
    routine = table->routines[slot];
  }
  const bool keepkey = table->mode != 2;
  const uint8_t* src = shape;
  uint8_t* temp = nullptr;
  bool buffered = false;
  RowConverter conv = nullptr;
  if (!table->anydepth && shape[0] != target) {
    conv = findrowconverter(shape, target, keepkey);
    if (conv && table->mode == 2) {
      routine = conv;
    } else if (conv) {
      stageconverter = conv;
      stagespan = routine;
      routine = twostage;
      buffered = true;
    } else {
      temp = convertshapetype(shape, target, 0, keepkey);
      src = temp;
    }
  }

  const int sdepth = evenbits(shapebpp(src));
  const int ddepth = evenbits(cw.bpp);
  const int32_t srcstep = shaperowbytes(src);
  int64_t left = x, top = y;
  int64_t w = getleint(src + 4, 2), h = getleint(src + 6, 2);
  const uint8_t* s = src + 16;
  if (top < cw.miny) {
    s += (cw.miny - top) * srcstep;
    h -= cw.miny - top;
    top = cw.miny;
  }
  if (top + h > cw.maxy) h = cw.maxy - top;
  stagephase = 0;
  if (left < cw.minx) {
    const int64_t skip = cw.minx - left;
    s += (skip * sdepth) / 8;
    w -= skip;
    left = cw.minx;
    // A 4-bit shape clipped by an odd number of columns starts on the high
    // nibble of a byte. Converted to a deeper format that nibble must not be
    // lost, or the picture shifts one pixel right: convert one pixel more
    // and pass over it. (Into 4-bit windows shapes go by whole bytes.)
    const int tdepth = shapetypebpp(target);
    if (conv && sdepth == 4 && (skip & 1) && tdepth > 4) {
      stagephase = (tdepth == 15 ? 16 : tdepth) / 8;
      if (!buffered) {
        stageconverter = conv;
        stagespan = table->routines[depthslot(cw.bpp)];
        routine = twostage;
        buffered = true;
      }
    }
  }
  if (left + w > cw.maxx) w = cw.maxx - left;
  if (w > 0 && h > 0) {
    uint8_t* d = cw.base + cw.rowtable[top] + cw.coltable[left];
    const int32_t count = static_cast<int32_t>(w), rows = static_cast<int32_t>(h);
    if (!cw.surface) {
      if (!buffered && int64_t{srcstep} * 8 == w * sdepth && int64_t{cw.pitch} * 8 == w * ddepth) {
        routine(s, d, count * rows);
      } else {
        for (int32_t r = 0; r < rows; ++r, s += srcstep, d += cw.pitch) routine(s, d, count);
      }
    } else {
      int32_t drawn = 0;
      for (int32_t r = 0; r < rows; ++r, s += srcstep, d += cw.pitch) {
        routine(s, d, count);
        drawn += count;
        if (drawn > RELOCK_PIXELS) {
          drawn = 0;
          if (!relockdisplay()) break;
        }
      }
    }
  }
  if (temp) gfxpurge(temp);
}

void drawshape(const uint8_t* shape, int32_t x, int32_t y) {
  // The key index turns into the window's key when the shape is converted
  // through the library palette.
  const int key = shapebpp(shape) == 4 ? 0 : 255;
  const uint32_t saved = libpalette[key];
  libpalette[key] = 0;
  if (shapebpp(shape) == 8 && currentwindow.bpp == 16) {
    preparelookup16(shape);
    SpanTable t = transparenttable;
    t.anydepth = lookuptrans16;
    t.target = SHAPE_8BIT;
    movdfl(shape, x, y, &t);
  } else {
    movdfl(shape, x, y, &transparenttable);
  }
  libpalette[key] = saved;
}

void drawshapepos(const uint8_t* shape) { drawshape(shape, field16(shape, 12), field16(shape, 14)); }

void drawshapehot(const uint8_t* shape, int32_t x, int32_t y) {
  drawshape(shape, x - field16(shape, 8), y - field16(shape, 10));
}

void putshape(const uint8_t* shape, int32_t x, int32_t y) { movdfl(shape, x, y, &opaquetable); }

void putshapepos(const uint8_t* shape) { putshape(shape, field16(shape, 12), field16(shape, 14)); }

void putshapefast(const uint8_t* shape, int32_t x, int32_t y) { movdfl(shape, x, y, &fasttable); }

void putshapemmx(const uint8_t* shape, int32_t x, int32_t y) { movdfl(shape, x, y, &mmxtable); }

void putshapehalf(const uint8_t* shape, int32_t x, int32_t y) { movdfl(shape, x, y, &halftable); }

void grabshape(uint8_t* shape, int32_t x, int32_t y) {
  movdfl(shape, x, y, &grabtable);
  putleint(shape + 12, static_cast<uint32_t>(x), 2);
  putleint(shape + 14, static_cast<uint32_t>(y), 2);
}

void drawshapealpha(const uint8_t* shape, int32_t x, int32_t y) {
  if (shapebpp(shape) == 8 && currentwindow.bpp == 16) {
    preparelookup16(shape);
    SpanTable t = alphatable;
    t.anydepth = lookupalpha16;
    t.target = SHAPE_8BIT;
    movdfl(shape, x, y, &t);
  } else {
    movdfl(shape, x, y, &alphatable);
  }
}

void drawshapealphahot(const uint8_t* shape, int32_t x, int32_t y) {
  drawshapealpha(shape, x - field16(shape, 8), y - field16(shape, 10));
}
