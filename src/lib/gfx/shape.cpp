#include "lib/gfx/shape.h"

#include "lib/sys/byteorder.h"
#include "lib/sys/fatal.h"

namespace {

bool isclut(uint8_t t) { return t == 0x22 || t == 0x23 || t == 0x24 || t == 0x29 || t == 0x2A || t == 0x2C; }

}  // namespace

int shapetypebpp(uint8_t type) {
  switch (type & 0x7F) {
    case 0x7A: case 0x40: return 4;
    case 0x7B: case 0x41: return 8;
    case 0x7E: case 0x42: return 15;
    case 0x78: case 0x6D: case 0x29: return 16;
    case 0x7F: case 0x43: case 0x22: case 0x24: return 24;
    case 0x7D: case 0x2A: case 0x2C: return 32;
    case 0x79: case 0x44: return 1;
    default: return 0;
  }
}

int shapebpp(const uint8_t* shape) { return shapetypebpp(shape[0]); }

int shaperowbytes(const uint8_t* shape) {
  const uint8_t t = shape[0];
  if (t & 0x80) {
    FATAL("shaperowbytes - PACKED SHAPES NOT SUPPORTED. PACKTYPE %02x\n", t);
    return 0;
  }
  const int width = static_cast<int>(getleint(shape + 4, 2));
  if (t == 0x7B) return width;
  int depth = shapetypebpp(t);
  if (depth == 15) depth = 16;
  const int bits = width * depth;
  if (t >= 0x40 && t <= 0x44) return (bits + 15) / 16 * 2;
  return (bits + 7) / 8;
}

const uint8_t* getshapeclut(const uint8_t* shape) {
  if (!shape) return nullptr;
  if (shapebpp(shape) == 0 && !isclut(shape[0])) {
    FATAL("getshapeclut - INVALID SHAPE TYPE ($%02x)\n", shape[0]);
    return nullptr;
  }
  const uint8_t* b = shape;
  for (;;) {
    if (isclut(b[0])) return b;
    const uint32_t next = getleint(b + 1, 3);
    if (next == 0) return nullptr;
    b += next;
  }
}

void readclut32(const uint8_t* clut, uint32_t* out, int max) {
  const int n = static_cast<int>(getleint(clut + 4, 2));
  const uint8_t* e = clut + SHAPE_HEADER_BYTES;
  for (int i = 0; i < n && i < max; ++i) {
    uint32_t c = 0;
    switch (clut[0]) {
      case 0x2A: c = getleint(e + 4 * i, 4); break;
      case 0x24:
        c = (i == 255 ? 0u : 0xFF000000u) | uint32_t{e[3 * i]} << 16 | uint32_t{e[3 * i + 1]} << 8 | e[3 * i + 2];
        break;
      case 0x22: {
        auto w = [](uint32_t v) { return (v * 255 + 32) / 63; };
        c = (i == 255 ? 0u : 0xFF000000u) | w(e[3 * i]) << 16 | w(e[3 * i + 1]) << 8 | w(e[3 * i + 2]);
        break;
      }
      case 0x29: {
        const uint32_t v = getleint(e + 2 * i, 2);
        c = v == 0 ? 0 : 0xFF000000u | ((v >> 11) & 31) * 8 << 16 | ((v >> 5) & 63) * 4 << 8 | (v & 31) * 8;
        break;
      }
      case 0x23: {
        uint32_t v = getleint(e + 2 * i, 2);
        v = (v & 0x83E0) | (v & 0x1F) << 10 | (v >> 10 & 0x1F);
        c = v == 0 ? 0 : 0xFF000000u | ((v >> 10) & 31) * 8 << 16 | ((v >> 5) & 31) * 8 << 8 | (v & 31) * 8;
        break;
      }
      case 0x2C: {
        const uint32_t v = getleint(e + 4 * i, 4);
        c = (v & 0xFF000000u) | ((v >> 11) & 31) * 8 << 16 | ((v >> 5) & 63) * 4 << 8 | (v & 31) * 8;
        break;
      }
      default: return;
    }
    out[i] = c;
  }
}
