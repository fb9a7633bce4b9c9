/*
 * Decodes shape records straight from their bytes: pixel depth, row size, attached blocks and
 * colour tables. The type byte picks the depth, which gives the row size; getshapeclut follows the
 * links from shapenextblock to a colour table, which readclut32 turns into 32-bit colours. No
 * buffer length is passed in, so records must be checked beforehand.
 */
#include "lib/gfx/shape.h"

#include "lib/sys/byteorder.h"
#include "lib/sys/fatal.h"
#include "lib/sys/shape_types.h"

namespace {

bool isclut(uint8_t t) {
  return t == CLUT_RGB666 || t == CLUT_15SWAPPED || t == CLUT_RGB888 || t == CLUT_16BIT || t == CLUT_32BIT ||
         t == CLUT_16BIT_ALPHA;
}

}  // namespace

int shapetypebpp(uint8_t type) {
  switch (type & SHAPE_TYPE_MASK) {
    case SHAPE_4BIT: case SHAPE_4BIT_WORD: return 4;
    case SHAPE_8BIT: case SHAPE_8BIT_WORD: return 8;
    case SHAPE_15BIT: case SHAPE_15BIT_SWAPPED: return 15;
    case SHAPE_16BIT: case SHAPE_4444: case CLUT_16BIT: return 16;
    case SHAPE_24BIT: case SHAPE_24BIT_WORD: case CLUT_RGB666: case CLUT_RGB888: return 24;
    case SHAPE_32BIT: case CLUT_32BIT: case CLUT_16BIT_ALPHA: return 32;
    case SHAPE_1BIT: case SHAPE_1BIT_WORD: return 1;
    default: return 0;
  }
}

int shapebpp(const uint8_t* shape) { return shapetypebpp(shape[0]); }

int shaperowbytes(const uint8_t* shape) {
  const uint8_t t = shape[0];
  if (t & SHAPE_PACKED) {
    FATAL("shaperowbytes - PACKED SHAPES NOT SUPPORTED. PACKTYPE %02x\n", t);
    return 0;
  }
  const int width = static_cast<int>(getleint(shape + 4, 2));
  if (t == SHAPE_8BIT) return width;
  int depth = shapetypebpp(t);
  // 15-bit pixels take two whole bytes each: a row of 8 is 16 bytes, not 15.
  if (depth == 15) depth = 16;
  const int bits = width * depth;
  // The word types pad rows to 16 bits: 5 pixels at 4 bits are 20 bits, so 4 bytes here but 3
  // below.
  if (t >= SHAPE_4BIT_WORD && t <= SHAPE_1BIT_WORD) return (bits + 15) / 16 * 2;
  return (bits + 7) / 8;
}

int32_t shapenextblock(const uint8_t* block) {
  const uint32_t v = getleint(block + 1, 3);
  // Sign-extends bit 23: 0xFFFFE8 becomes -24, a link 24 bytes back.
  return (v & 0x800000u) ? int32_t(v) - 0x1000000 : int32_t(v);
}

const uint8_t* getshapeclut(const uint8_t* shape) {
  if (!shape) return nullptr;
  // CLUT_15SWAPPED has no depth in shapetypebpp, so isclut must let it through.
  if (shapebpp(shape) == 0 && !isclut(shape[0])) {
    FATAL("getshapeclut - INVALID SHAPE TYPE ($%02x)\n", shape[0]);
    return nullptr;
  }
  const uint8_t* b = shape;
  // A checked bank has no loop in a chain; the bound is for one that was
  // never checked.
  for (int step = 0; step < kMaxChainBlocks; ++step) {
    if (isclut(b[0])) return b;
    const int32_t next = shapenextblock(b);
    if (next == 0) return nullptr;
    // Links count from the current block, not from the shape.
    b += next;
  }
  return nullptr;
}

void readclut32(const uint8_t* clut, uint32_t* out, int max) {
  const int n = static_cast<int>(getleint(clut + 4, 2));
  const uint8_t* e = clut + SHAPE_HEADER_BYTES;
  // Slots of out past the table's own count keep their old contents.
  for (int i = 0; i < n && i < max; ++i) {
    uint32_t c = 0;
    switch (clut[0]) {
      case CLUT_32BIT: c = getleint(e + 4 * i, 4); break;
      case CLUT_RGB888:
        c = (i == 255 ? 0u : 0xFF000000u) | uint32_t{e[3 * i]} << 16 | uint32_t{e[3 * i + 1]} << 8 | e[3 * i + 2];
        break;
      case CLUT_RGB666: {
        // Scales 0..63 to 0..255 with rounding: 32 gives 130.
        auto w = [](uint32_t v) { return (v * 255 + 32) / 63; };
        c = (i == 255 ? 0u : 0xFF000000u) | w(e[3 * i]) << 16 | w(e[3 * i + 1]) << 8 | w(e[3 * i + 2]);
        break;
      }
      case CLUT_16BIT: {
        const uint32_t v = getleint(e + 2 * i, 2);
        // Only a zero value is transparent; 0xF800 gives 0xFFF80000.
        c = v == 0 ? 0 : 0xFF000000u | ((v >> 11) & 31) * 8 << 16 | ((v >> 5) & 63) * 4 << 8 | (v & 31) * 8;
        break;
      }
      case CLUT_15SWAPPED: {
        uint32_t v = getleint(e + 2 * i, 2);
        // Swaps the outer 5-bit fields and keeps green and the top bit, so 0x001F becomes 0x7C00,
        // pure red.
        v = (v & 0x83E0) | (v & 0x1F) << 10 | (v >> 10 & 0x1F);
        c = v == 0 ? 0 : 0xFF000000u | ((v >> 10) & 31) * 8 << 16 | ((v >> 5) & 31) * 8 << 8 | (v & 31) * 8;
        break;
      }
      case CLUT_16BIT_ALPHA: {
        const uint32_t v = getleint(e + 4 * i, 4);
        c = (v & 0xFF000000u) | ((v >> 11) & 31) * 8 << 16 | ((v >> 5) & 63) * 4 << 8 | (v & 31) * 8;
        break;
      }
      default: return;
    }
    out[i] = c;
  }
}
