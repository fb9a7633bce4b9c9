#include "lib/gfx/shapebank.h"

#include <cstring>
#include <vector>

#include "lib/gfx/shape.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/fatal.h"
#include "lib/sys/shape_types.h"
#include "lib/sys/unpack.h"

namespace {
// The packed header is at most 8 bytes: code, marker, extra field, size.
constexpr size_t PACK_HEADER_MAX = 8;

// Row bytes by the rule of shaperowbytes, for a type whose packed bit may
// still be set (the rows it unpacks to).
uint64_t rowbytesof(uint8_t type, uint32_t width) {
  uint8_t t = type & SHAPE_TYPE_MASK;
  if (t == SHAPE_8BIT) return width;
  uint64_t depth = uint64_t(shapetypebpp(t));
  if (depth == 15) depth = 16;
  uint64_t bits = uint64_t(width) * depth;
  if (t >= SHAPE_4BIT_WORD && t <= SHAPE_1BIT_WORD) return (bits + 15) / 16 * 2;
  return (bits + 7) / 8;
}

// Checks the block at offset pos of a buffer of len bytes; whole is the
// shape's own header (pixels or colours follow it), else an attached block.
int checkblock(const uint8_t* base, size_t len, size_t pos, bool whole) {
  if (len - pos < 4) return whole ? SHAPEBANK_OFFSET : SHAPEBANK_CHAIN;
  const uint8_t* b = base + pos;
  uint8_t type = b[0];
  int clut = (type & SHAPE_PACKED) ? 0 : clutentrybytes(type);
  if (!whole && !clut) return SHAPEBANK_OK;  // other blocks are only passed over
  if (len - pos < 16) return whole ? SHAPEBANK_OFFSET : SHAPEBANK_CHAIN;
  uint32_t width = getle16(b + 4), height = getle16(b + 6);
  uint64_t need;
  if (clut) {
    need = uint64_t(width) * uint64_t(clut);
  } else {
    if (shapetypebpp(type) == 0) return SHAPEBANK_TYPE;
    need = rowbytesof(type, width) * height;
    if (type & SHAPE_PACKED) {
      // The packed block must say how much it unpacks to, and that must
      // hold the rows the header claims.
      size_t avail = len - pos - 16;
      const uint8_t* p = b + 16;
      if (!ispacked(p, avail)) return SHAPEBANK_RECORD;
      uint32_t size = unpacksizeq(p, avail < PACK_HEADER_MAX ? avail : PACK_HEADER_MAX);
      if (size == 0 || size < need) return SHAPEBANK_RECORD;
      return SHAPEBANK_OK;
    }
  }
  if (need > len - pos - 16) return whole ? SHAPEBANK_RECORD : SHAPEBANK_CHAIN;
  return SHAPEBANK_OK;
}

bool isclutat(const uint8_t* base, size_t len, size_t pos) {
  return len - pos >= 16 && !(base[pos] & SHAPE_PACKED) && clutentrybytes(base[pos]) != 0;
}

// seen marks attached blocks whose chain onward is already checked, so that
// records sharing a chain cost one walk of it.
int checkat(const uint8_t* base, size_t len, size_t pos, std::vector<bool>* seen) {
  if (pos > len) return SHAPEBANK_OFFSET;
  int r = checkblock(base, len, pos, true);
  if (r) return r;
  // A link back may only reach a colour table, where every reader of a
  // chain stops; the walk is bounded, so a loop among tables is refused.
  std::vector<size_t> walked;
  for (int step = 1;; ++step) {
    const int32_t next = shapenextblock(base + pos);
    if (next == 0) break;
    if (step >= kMaxChainBlocks) return SHAPEBANK_CHAIN;
    if (next > 0 && uint32_t(next) >= len - pos) return SHAPEBANK_CHAIN;  // no room for even a block's type
    if (next < 0 && size_t(-int64_t(next)) > pos) return SHAPEBANK_CHAIN;
    pos = size_t(int64_t(pos) + next);
    if (next < 0 && !isclutat(base, len, pos)) return SHAPEBANK_CHAIN;
    if (seen && (*seen)[pos]) break;
    if ((r = checkblock(base, len, pos, false))) return r;
    walked.push_back(pos);
  }
  if (seen)
    for (size_t p : walked) (*seen)[p] = true;
  return SHAPEBANK_OK;
}

}  // namespace

int clutentrybytes(uint8_t type) {
  switch (type) {
    case CLUT_RGB666:
    case CLUT_RGB888: return 3;
    case CLUT_15SWAPPED:
    case CLUT_16BIT: return 2;
    case CLUT_32BIT:
    case CLUT_16BIT_ALPHA: return 4;
    default: return 0;
  }
}

uint32_t shapesize(const uint8_t* shape) {
  uint8_t type = shape[0];
  if (type & SHAPE_PACKED) {
    uint32_t size = unpacksize(shape + 16, PACK_HEADER_MAX);
    if (size == 0) {
      FATAL("shapesize - UNABLE TO DETERMINE SIZE OF PACKED SHAPE DATA.\nFIRST LONG OF SHAPE DATA IS %lx\n",
            static_cast<unsigned long>(getbeint(shape + 16, 4)));
      return 0;
    }
    return 16 + size;
  }
  uint64_t pixels = rowbytesof(type, getle16(shape + 4)) * getle16(shape + 6);
  if (pixels == 0) return 0;
  return uint32_t(16 + pixels);
}

uint32_t shapebankcount(const uint8_t* bank) { return getle32(bank + 8); }

const uint8_t* shapebankentry(const uint8_t* bank, uint32_t i) {
  if (i >= shapebankcount(bank)) return nullptr;
  return bank + getle32(bank + 16 + 8 * size_t(i) + 4);
}

const char* shapebankname(const uint8_t* bank, uint32_t i) {
  if (i >= shapebankcount(bank)) return nullptr;
  return reinterpret_cast<const char*>(bank + 16 + 8 * size_t(i));
}

const uint8_t* locateshapeq(const uint8_t* bank, const char* name) {
  uint32_t n = shapebankcount(bank);
  for (uint32_t i = 0; i < n; ++i)
    if (std::memcmp(bank + 16 + 8 * size_t(i), name, 4) == 0) return shapebankentry(bank, i);
  return nullptr;
}

const uint8_t* locateshape(const uint8_t* bank, const char* name) {
  const uint8_t* s = locateshapeq(bank, name);
  if (!s) FATAL("locateshape - '%-4.4s' SHAPE NOT FOUND\r\n", name);
  return s;
}

int checkshape(const uint8_t* shape, size_t avail) {
  if (!shape) return SHAPEBANK_OFFSET;
  return checkat(shape, avail, 0, nullptr);
}

int checkshapebank(const uint8_t* bank, size_t len) {
  if (!bank || len < 16) return SHAPEBANK_SHORT;
  uint64_t n = getle32(bank + 8);
  if (n > (len - 16) / 8) return SHAPEBANK_SHORT;
  std::vector<bool> seen(len);
  for (uint64_t i = 0; i < n; ++i) {
    size_t off = getle32(bank + 16 + 8 * i + 4);
    int r = checkat(bank, len, off, &seen);
    if (r) return r;
  }
  return SHAPEBANK_OK;
}

int linkshapeclut(uint8_t* bank, uint32_t image, uint32_t entry) {
  if (!bank) return SHAPEBANK_OFFSET;
  const uint8_t* table = shapebankentry(bank, entry);
  uint8_t* shape = const_cast<uint8_t*>(shapebankentry(bank, image));
  if (!table || !shape) return SHAPEBANK_OFFSET;
  if ((table[0] & SHAPE_PACKED) || !clutentrybytes(table[0])) return SHAPEBANK_TYPE;
  if ((shape[0] & SHAPE_PACKED) || clutentrybytes(shape[0]) || shapetypebpp(shape[0]) == 0) return SHAPEBANK_TYPE;
  const int64_t apart = int64_t(table - shape);
  if (apart == 0 || apart < -0x800000 || apart > 0x7FFFFF) return SHAPEBANK_CHAIN;
  putleint(shape + 1, uint32_t(apart) & 0xFFFFFFu, 3);
  return SHAPEBANK_OK;
}
