/*
 * Paints small square 8-bit images from run-length masks of 16 x 16 cells: terrain patterns made
 * from up to three textures, and shadow decals. A maker from one of the two tables decodes its
 * mask, then puts texels cell by cell into a static buffer; a second mask lays a third texture
 * over the first two. Makers write every texel but no header: ResetPatternImages does that, so it
 * has to run before an image is used. The buffers are shared, so an image lasts only until the
 * next maker that paints into the same one.
 */
#include "course/render/mask_patterns.h"

#include <algorithm>
#include <cstring>

#include "app/util/rand_table.h"
#include "lib/sys/byteorder.h"

namespace {

constexpr int kCells = 256;
constexpr uint32_t kTextureTexels = 4096;

// Kinds 0 and 5 share the first buffer, 1 and 2 the second, 3, 4, 6 and 7 the third; decals 0 and
// 1 share gDecal16.
uint8_t gPattern16[kPatternHeaderBytes + 16 * 16];
uint8_t gPattern32[kPatternHeaderBytes + 32 * 32];
uint8_t gPattern64[kPatternHeaderBytes + 64 * 64];
uint8_t gDecal16[kPatternHeaderBytes + 16 * 16];
uint8_t gDecal32[kPatternHeaderBytes + 32 * 32];

struct Piece {
  int cy, c0, c1;  // mask row, first and last cell
  bool inside;
};

// The mask as pieces (a run's cells within one mask row), in mask order,
// covering all 256 cells: a zero run, the 256th cell or the end of the
// bytes ends the mask, and what it does not reach is outside.
struct PieceList {
  // A piece holds at least one cell, so there are never more than 256; AddRun relies on that and
  // does not check.
  Piece pieces[kCells + 16];
  int count = 0;
  // Filled only when DecodeMask is called with cells set; otherwise it is uninitialised and Above
  // must not be used.
  uint8_t inside[kCells];  // 1 for a cell inside
};

// A short stretch of one byte value, in a few stores (see CopyTexels).
inline void FillBytes(uint8_t* d, uint8_t v, int n) {
  const uint64_t q = 0x0101010101010101ull * v;
  if (n >= 8) {
    for (int i = 0; i + 8 <= n; i += 8) std::memcpy(d + i, &q, 8);
    // Ends exactly at n, overlapping what the loop wrote: for n = 13 the stores cover bytes 0..7
    // and 5..12.
    std::memcpy(d + n - 8, &q, 8);
  } else if (n >= 4) {
    std::memcpy(d, &q, 4);
    std::memcpy(d + n - 4, &q, 4);
  } else if (n > 0) {
    d[0] = v;
    d[n - 1] = v;
    if (n == 3) d[1] = v;
  }
}

// Splits a run at the ends of mask rows. A run from cell 14 of length 20 becomes row 0 cells
// 14..15, row 1 cells 0..15 and row 2 cells 0..1.
void AddRun(PieceList& list, int start, int length, bool inside, bool cells) {
  if (cells) FillBytes(list.inside + start, inside ? 1 : 0, length);
  while (length > 0) {
    const int cy = start / 16, cx = start % 16;
    const int n = length < 16 - cx ? length : 16 - cx;
    list.pieces[list.count++] = {cy, cx, cx + n - 1, inside};
    start += n;
    length -= n;
  }
}

// cells: also each cell's inside byte (the soft rules look above); the hard
// layers need only the pieces.
void DecodeMask(const uint8_t* mask, uint32_t bytes, PieceList& list, bool cells = false) {
  list.count = 0;
  int cell = 0;
  // The top bit of a mask byte says inside, the low seven bits give the length. The bytes 0x10,
  // 0x83 mean 16 cells outside, then row 1 cells 0..2 inside; the 237 left become outside below.
  for (uint32_t i = 0; mask && i < bytes && cell < kCells; ++i) {
    int length = mask[i] & 0x7f;
    if (length == 0) break;
    if (length > kCells - cell) length = kCells - cell;
    AddRun(list, cell, length, (mask[i] & 0x80) != 0, cells);
    cell += length;
  }
  if (cell < kCells) AddRun(list, cell, kCells - cell, false, cells);
}

// Where one texture's texels come from as they are written.
struct Sampler {
  enum Kind { streamed, mapped16, mapped64 } kind;
  const uint8_t* texels;
  uint32_t pos;  // streamed: read position; mapped16: the phase
  uint8_t at(int x, int y) {
    switch (kind) {
      case streamed: return texels[pos++ & (kTextureTexels - 1)];
      // Takes every fourth texel of every fourth row (256 is four rows of 64), so 16 x 16 texels
      // span the whole texture; the phase, 0 to 3, picks the column within each four.
      case mapped16: return texels[(pos + 256 * y + 4 * x) & (kTextureTexels - 1)];
      default: return texels[(64 * y + x) & (kTextureTexels - 1)];
    }
  }
};

Sampler Streamed(const uint8_t* t, uint32_t offset) { return {Sampler::streamed, t, offset}; }
Sampler Mapped16(const uint8_t* t, uint32_t phase) { return {Sampler::mapped16, t, phase}; }
Sampler Mapped64(const uint8_t* t) { return {Sampler::mapped64, t, 0}; }

// A stretch of texels of one block row: at most 64, mostly a few. A call to
// memcpy (or the string move the compiler puts in its place) costs more
// than these few stores.
inline void CopyTexels(uint8_t* d, const uint8_t* s, int n) {
  if (n >= 8) {
    uint64_t q;
    for (int i = 0; i + 8 <= n; i += 8) {
      std::memcpy(&q, s + i, 8);
      std::memcpy(d + i, &q, 8);
    }
    std::memcpy(&q, s + n - 8, 8);  // the tail, overlapping what is written
    std::memcpy(d + n - 8, &q, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else if (n > 0) {
    d[0] = s[0];
    d[n - 1] = s[n - 1];
    if (n == 3) d[1] = s[1];
  }
}

struct Image {
  uint8_t* texels;
  int size;   // texels square
  int block;  // texels per cell side
  void put(int x, int y, uint8_t value) {
    if (x >= 0 && x < size && y >= 0 && y < size) texels[y * size + x] = value;
  }
  // A texel off the image does not call at(), so a streamed texture does not advance for it.
  void put(int x, int y, Sampler& s) {
    if (x >= 0 && x < size && y >= 0 && y < size) texels[y * size + x] = s.at(x, y);
  }
  // Texel (x, y) of the block of cell (cx, cy).
  void putCell(int cx, int cy, int x, int y, Sampler& s) { put(cx * block + x, cy * block + y, s); }
  // Cells c0..c1 of mask row cy: block rows top to bottom, each left to right.
  // Cells are 0..15, so the stretch lies inside the image; streamed and
  // mapped-at-64 textures are copied as runs.
  void putCells(int cy, int c0, int c1, Sampler& s) {
    const int x0 = c0 * block, len = (c1 - c0 + 1) * block;
    // Successive block rows read on in the texture, so the whole piece takes block * len texels,
    // at most 4 * 64 = 256. One that would run past texel 4095 goes the slower way below.
    if (s.kind == Sampler::streamed && (s.pos & (kTextureTexels - 1)) + block * len <= kTextureTexels) {
      // The piece's texels lie in one stretch of the texture.
      const uint8_t* src = s.texels + (s.pos & (kTextureTexels - 1));
      for (int by = 0; by < block; ++by) CopyTexels(texels + (cy * block + by) * size + x0, src + by * len, len);
      s.pos += static_cast<uint32_t>(block * len);
      return;
    }
    for (int by = 0; by < block; ++by) {
      const int y = cy * block + by;
      uint8_t* dst = texels + y * size + x0;
      if (s.kind == Sampler::streamed) {
        // Splits the row where the texture wraps: with 16 texels wanted at position 4090, six are
        // copied, then ten from position 0.
        for (int done = 0; done < len;) {
          const uint32_t at = s.pos & (kTextureTexels - 1);
          const int run = std::min<int>(len - done, static_cast<int>(kTextureTexels - at));
          CopyTexels(dst + done, s.texels + at, run);
          s.pos += static_cast<uint32_t>(run);
          done += run;
        }
      } else if (s.kind == Sampler::mapped64) {
        CopyTexels(dst, s.texels + 64 * y + x0, len);
      } else {
        for (int x = 0; x < len; ++x) dst[x] = s.at(x0 + x, y);
      }
    }
  }
};

uint8_t* Texels(uint8_t* image) { return image + kPatternHeaderBytes; }

void WriteHeader(uint8_t* image, int size) {
  std::memset(image, 0, kPatternHeaderBytes);
  image[0] = bpptotype(8);
  putle16(image + 4, static_cast<uint32_t>(size));
  putle16(image + 6, static_cast<uint32_t>(size));
}

uint8_t Draw() { return NextRandByte(); }

// Layer 1 of a hard kind: every cell, outside from one texture, inside from
// the other. Layer 2: inside cells only.
void HardLayer(Image& img, const PieceList& mask, Sampler* outside, Sampler& inside) {
  for (int i = 0; i < mask.count; ++i) {
    const Piece& p = mask.pieces[i];
    if (p.inside) img.putCells(p.cy, p.c0, p.c1, inside);
    else if (outside) img.putCells(p.cy, p.c0, p.c1, *outside);
  }
}

// Row 0 has nothing above, and columns off the mask count as outside, so callers may ask for c0 -
// 2 or c1 + 2 unchecked; a true answer proves that the column exists.
bool Above(const PieceList& mask, int cy, int c) {
  return cy > 0 && c >= 0 && c < 16 && mask.inside[(cy - 1) * 16 + c];
}

// The soft rules at 32 x 32 for the inside cells of a mask.
// The soft layers: the first mask row's inside pieces in whole blocks, each
// later inside piece by the size's rules.
template <class Rules>
void SoftPieces(Image& img, const PieceList& mask, Sampler& s, Rules&& rules) {
  for (int i = 0; i < mask.count; ++i) {
    const Piece& p = mask.pieces[i];
    if (!p.inside) continue;
    if (p.cy == 0) img.putCells(0, p.c0, p.c1, s);
    else rules(p.cy, p.c0, p.c1);
  }
}

// Smooths the steps between a row and the one above. Where the row above overhangs an end, texels
// spill into the neighbouring cell's top row; an end with nothing above gets a single lower texel.
// Take row 2 inside at 5..7 under row 1 inside at 3..5: cell 5 is filled and columns 9 and 8 of
// texel row 4 are added, cell 6 is filled, and cell 7 gets only column 14 of texel row 5.
void SoftLayer32(Image& img, const PieceList& mask, Sampler& s) {
  SoftPieces(img, mask, s, [&](int cy, int c0, int c1) {
    if (Above(mask, cy, c0)) {
      if (Above(mask, cy, c0 - 1)) {
        img.putCell(c0, cy, -1, 0, s);
        if (Above(mask, cy, c0 - 2)) img.putCell(c0, cy, -2, 0, s);
      }
      img.putCells(cy, c0, c0, s);
    } else {
      img.putCell(c0, cy, 1, 1, s);
    }
    // For a single cell the stretch c0 + 1..c1 - 1 would have a negative length. Both ends then
    // work on that same cell.
    if (c1 - c0 > 1) img.putCells(cy, c0 + 1, c1 - 1, s);
    if (Above(mask, cy, c1)) {
      if (Above(mask, cy, c1 + 1)) {
        img.putCell(c1, cy, 2, 0, s);
        if (Above(mask, cy, c1 + 2)) img.putCell(c1, cy, 3, 0, s);
      }
      img.putCells(cy, c1, c1, s);
    } else {
      img.putCell(c1, cy, 0, 1, s);
    }
  });
}

struct Texel {
  int8_t x, y;
};

// List order matters for a streamed texture: each entry on the image takes the next texel, and a
// repeated entry takes a further one that replaces the first.
void PutList(Image& img, int cx, int cy, const Texel* list, int n, Sampler& s) {
  for (int i = 0; i < n; ++i) img.putCell(cx, cy, list[i].x, list[i].y, s);
}

// The soft rules at 64 x 64.
void SoftLayer64(Image& img, const PieceList& mask, Sampler& s) {
  static const Texel kMound[] = {{1, 1}, {2, 1}, {1, 1}, {1, 2}, {2, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}};
  // Staircases for an end with nothing above: one texel in block row 1, two in row 2, three in row
  // 3, rising toward the middle of the piece.
  static const Texel kFirstLow[] = {{3, 1}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}};
  static const Texel kLastLow[] = {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};
  // Fillers for the corner under an overhang, widest at the top. For a piece whose first cell is 5
  // (column 20), one overhanging cell makes block rows 0, 1 and 2 start at columns 17, 18 and 19;
  // two make them start at 14, 16 and 18. The kRight lists mirror these.
  static const Texel kLeftOne[] = {{1, 0}, {2, 0}, {3, 0}, {2, 1}, {3, 1}, {3, 2}};
  static const Texel kLeftTwoFar[] = {{2, 0}, {3, 0}};
  static const Texel kLeftTwoNear[] = {{2, 2}, {3, 2}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}};
  static const Texel kRightOne[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}};
  static const Texel kRightTwoFar[] = {{0, 0}, {1, 0}};
  static const Texel kRightTwoNear[] = {{0, 2}, {1, 2}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}};
  SoftPieces(img, mask, s, [&](int cy, int c0, int c1) {
    // A lone cell with nothing above needs its own shape: the two end staircases together would
    // fill columns 0 and 3 of block row 1 and leave a gap between.
    if (c0 == c1 && !Above(mask, cy, c0)) {
      PutList(img, c0, cy, kMound, 9, s);
      return;
    }
    if (Above(mask, cy, c0)) {
      if (Above(mask, cy, c0 - 1)) {
        if (Above(mask, cy, c0 - 2)) {
          PutList(img, c0 - 2, cy, kLeftTwoFar, 2, s);
          PutList(img, c0 - 1, cy, kLeftTwoNear, 10, s);
        } else {
          PutList(img, c0 - 1, cy, kLeftOne, 6, s);
        }
      }
      img.putCells(cy, c0, c0, s);
    } else {
      PutList(img, c0, cy, kFirstLow, 6, s);
    }
    if (c1 - c0 > 1) img.putCells(cy, c0 + 1, c1 - 1, s);
    if (Above(mask, cy, c1)) {
      if (Above(mask, cy, c1 + 1)) {
        if (Above(mask, cy, c1 + 2)) {
          PutList(img, c1 + 2, cy, kRightTwoFar, 2, s);
          PutList(img, c1 + 1, cy, kRightTwoNear, 10, s);
        } else {
          PutList(img, c1 + 1, cy, kRightOne, 6, s);
        }
      }
      img.putCells(cy, c1, c1, s);
    } else {
      PutList(img, c1, cy, kLastLow, 6, s);
    }
  });
}

Image ImageOf(uint8_t* image, int size) { return {Texels(image), size, size / 16}; }

uint8_t* ScratchOf(int size) { return size == 16 ? gPattern16 : size == 32 ? gPattern32 : gPattern64; }

// Layer 2 for the hard kinds and kind 5: T3 into the cells inside the second
// mask, streamed from a fresh draw (16, 32) or from 0 (64).
void HardSecondLayer(Image& img, const PatternInputs& in, Sampler t3) {
  PieceList second;
  DecodeMask(in.mask2, in.mask2Bytes, second);
  HardLayer(img, second, nullptr, t3);
}

const uint8_t* Finish(int size, const PatternInputs& in, const int32_t** coords) {
  if (coords) *coords = PatternCoords(size, in.orientation);
  return ScratchOf(size);
}

const uint8_t* Kind0(const PatternInputs& in, const int32_t** coords) {
  Image img = ImageOf(gPattern16, 16);
  PieceList first;
  DecodeMask(in.mask1, in.mask1Bytes, first);
  // Declarators are evaluated left to right, so a is drawn before b; as arguments of one call
  // their order would be unspecified.
  const uint8_t a = Draw(), b = Draw();
  Sampler t1 = Streamed(in.texels[0], a), t2 = Streamed(in.texels[1], b);
  HardLayer(img, first, &t1, t2);
  if (in.mask2) HardSecondLayer(img, in, Streamed(in.texels[2], Draw()));
  return Finish(16, in, coords);
}

const uint8_t* Kind1(const PatternInputs& in, const int32_t** coords) {
  Image img = ImageOf(gPattern32, 32);
  PieceList first;
  DecodeMask(in.mask1, in.mask1Bytes, first);
  const uint8_t b = Draw();
  Sampler t1 = Streamed(in.texels[0], 0), t2 = Streamed(in.texels[1], b);
  HardLayer(img, first, &t1, t2);
  if (in.mask2) HardSecondLayer(img, in, Streamed(in.texels[2], Draw()));
  return Finish(32, in, coords);
}

const uint8_t* Kind2(const PatternInputs& in, const int32_t** coords) {
  Image img = ImageOf(gPattern32, 32);
  // The first 1024 texels in order, 32 to a row, not a scaled-down texture. The masks then only
  // add to it.
  std::memcpy(img.texels, in.texels[0], 32 * 32);
  PieceList first;
  DecodeMask(in.mask1, in.mask1Bytes, first, true);
  Sampler t2 = Streamed(in.texels[1], Draw());
  SoftLayer32(img, first, t2);
  if (in.mask2) {
    PieceList second;
    DecodeMask(in.mask2, in.mask2Bytes, second, true);
    Sampler t3 = Streamed(in.texels[2], Draw());
    SoftLayer32(img, second, t3);
  }
  return Finish(32, in, coords);
}

// Kinds 3 and 6: 64 x 64 with hard edges; kind 6 maps the classes that have
// detail instead of streaming them.
const uint8_t* Hard64(const PatternInputs& in, const int32_t** coords, bool detail) {
  Image img = ImageOf(gPattern64, 64);
  PieceList first;
  DecodeMask(in.mask1, in.mask1Bytes, first);
  auto sampler = [&](int i) {
    return detail && in.detail[i] ? Mapped64(in.texels[i]) : Streamed(in.texels[i], 0);
  };
  Sampler t1 = sampler(0), t2 = sampler(1);
  HardLayer(img, first, &t1, t2);
  if (in.mask2) HardSecondLayer(img, in, sampler(2));
  return Finish(64, in, coords);
}

// Kinds 4 and 7: 64 x 64, the first class copied, soft edges.
const uint8_t* Soft64(const PatternInputs& in, const int32_t** coords, bool detail) {
  Image img = ImageOf(gPattern64, 64);
  std::memcpy(img.texels, in.texels[0], 64 * 64);
  PieceList first;
  DecodeMask(in.mask1, in.mask1Bytes, first, true);
  // Detail in either of the first two classes maps the second texture, which puts its texels at
  // the same positions as in the copied first one. The third goes by its own flag.
  const bool map2 = detail && (in.detail[0] || in.detail[1]);
  Sampler t2 = map2 ? Mapped64(in.texels[1]) : Streamed(in.texels[1], 0);
  SoftLayer64(img, first, t2);
  if (in.mask2) {
    PieceList second;
    DecodeMask(in.mask2, in.mask2Bytes, second, true);
    Sampler t3 = detail && in.detail[2] ? Mapped64(in.texels[2]) : Streamed(in.texels[2], 0);
    SoftLayer64(img, second, t3);
  }
  return Finish(64, in, coords);
}

const uint8_t* Kind3(const PatternInputs& in, const int32_t** coords) { return Hard64(in, coords, false); }
const uint8_t* Kind4(const PatternInputs& in, const int32_t** coords) { return Soft64(in, coords, false); }
const uint8_t* Kind6(const PatternInputs& in, const int32_t** coords) { return Hard64(in, coords, true); }
const uint8_t* Kind7(const PatternInputs& in, const int32_t** coords) { return Soft64(in, coords, true); }

// Kind 5: 16 x 16, the classes with detail mapped at a drawn phase.
const uint8_t* Kind5(const PatternInputs& in, const int32_t** coords) {
  Image img = ImageOf(gPattern16, 16);
  PieceList first;
  DecodeMask(in.mask1, in.mask1Bytes, first);
  Sampler t1{}, t2{};
  if (in.detail[0]) {
    // Every branch draws for the first texture, then for the second, so two bytes are used
    // whatever the detail flags; & 3 keeps a phase within 0..3.
    t1 = Mapped16(in.texels[0], Draw() & 3);
    if (in.detail[1]) t2 = Mapped16(in.texels[1], Draw() & 3);
    else t2 = Streamed(in.texels[1], Draw());
  } else if (in.detail[1]) {
    t1 = Streamed(in.texels[0], Draw());
    t2 = Mapped16(in.texels[1], Draw() & 3);
  } else {
    const uint8_t a = Draw(), b = Draw();
    t1 = Streamed(in.texels[0], a);
    t2 = Streamed(in.texels[1], b);
  }
  HardLayer(img, first, &t1, t2);
  if (in.mask2) {
    const uint8_t c = Draw();
    HardSecondLayer(img, in, in.detail[2] ? Mapped16(in.texels[2], c & 3) : Streamed(in.texels[2], c));
  }
  return Finish(16, in, coords);
}

struct DecalImage {
  uint8_t* image;
  int size;
};

// One texel per cell, so a cell's number is its texel's offset and the runs need no pieces.
const uint8_t* Decal16(const uint8_t* mask, uint32_t bytes, int orientation, const int32_t** coords, bool soft) {
  uint8_t* t = Texels(gDecal16);
  int cell = 0;
  bool havePrevious = false, previous = false;
  for (uint32_t i = 0; mask && i < bytes && cell < kCells; ++i) {
    int length = mask[i] & 0x7f;
    if (length == 0) break;
    if (length > kCells - cell) length = kCells - cell;
    const bool inside = (mask[i] & 0x80) != 0;
    FillBytes(t + cell, inside ? kDecalShadow : kDecalNone, length);
    // Softens the first cell of a run that differs from the one before, on either side of a
    // shadow. Runs of 18 outside, 3 inside and 4 outside give half shadow at cells 18 and 21, full
    // at 19 and 20. A run that begins a row is left, as the cell before it lies in the row above.
    if (soft && havePrevious && inside != previous && cell % 16 != 0) t[cell] = kDecalHalfShadow;
    havePrevious = true;
    previous = inside;
    cell += length;
  }
  if (cell < kCells) FillBytes(t + cell, kDecalNone, kCells - cell);
  if (coords) *coords = PatternCoords(16, orientation);
  return gDecal16;
}

const uint8_t* Decal0(const uint8_t* mask, uint32_t bytes, int orientation, const int32_t** coords) {
  return Decal16(mask, bytes, orientation, coords, false);
}
const uint8_t* Decal1(const uint8_t* mask, uint32_t bytes, int orientation, const int32_t** coords) {
  return Decal16(mask, bytes, orientation, coords, true);
}

const uint8_t* Decal2(const uint8_t* mask, uint32_t bytes, int orientation, const int32_t** coords) {
  Image img = ImageOf(gDecal32, 32);
  std::memset(img.texels, kDecalNone, 32 * 32);
  PieceList m;
  DecodeMask(mask, bytes, m, true);
  auto block = [&](int c, int cy) {
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) img.put(c * 2 + x, cy * 2 + y, kDecalShadow);
  };
  auto half = [&](int c, int cy, int x, int y) { img.put(c * 2 + x, cy * 2 + y, kDecalHalfShadow); };
  for (int i = 0; i < m.count; ++i) {
    const Piece& p = m.pieces[i];
    if (!p.inside) continue;
    const int cy = p.cy, c0 = p.c0, c1 = p.c1;
    if (cy == 0) {
      for (int c = c0; c <= c1; ++c) block(c, 0);
      // An end at the image's own edge stays full; elsewhere its outer column is halved.
      if (c0 != 0) half(c0, 0, 0, 0), half(c0, 0, 0, 1);
      if (c1 != 15) half(c1, 0, 1, 0), half(c1, 0, 1, 1);
      continue;
    }
    // Middle cells go first because half texels of the ends overwrite some of them. With cells
    // 4..8 of row 2 inside and nothing above, texel row 4 has halves at columns 10 and 15 with
    // 11..14 full, and row 5 has halves at 9 and 16 with 10..15 full.
    for (int c = c0 + 1; c < c1; ++c) block(c, cy);
    if (Above(m, cy, c0)) {
      block(c0, cy);
      if (Above(m, cy, c0 - 1)) {
        half(c0, cy, 0, 1);
        half(c0, cy, -1, 0);
        if (Above(m, cy, c0 - 2)) half(c0, cy, -2, 0);
      }
    } else {
      half(c0, cy, 2, 0);
      half(c0, cy, 1, 1);
    }
    if (Above(m, cy, c1)) {
      block(c1, cy);
      if (Above(m, cy, c1 + 1)) {
        half(c1, cy, 1, 1);
        half(c1, cy, 2, 0);
        if (Above(m, cy, c1 + 2)) half(c1, cy, 3, 0);
      }
    } else {
      half(c1, cy, -1, 0);
      half(c1, cy, 0, 1);
    }
  }
  if (coords) *coords = PatternCoords(32, orientation);
  return gDecal32;
}

// Indexed by size, then orientation. m is the last texel's index times 65536: 15 * 65536 = 983040
// for size 16. The second set is the first with entries 0, 2, 4 and 6 swapped between 0 and m.
struct CoordTables {
  int32_t t[3][2][8];
  CoordTables() {
    const int sizes[3] = {16, 32, 64};
    for (int s = 0; s < 3; ++s) {
      const int32_t m = (sizes[s] - 1) * 65536;
      const int32_t o0[8] = {0, 0, m, 0, 0, m, m, m};
      const int32_t o1[8] = {m, 0, 0, 0, m, m, 0, m};
      std::memcpy(t[s][0], o0, sizeof o0);
      std::memcpy(t[s][1], o1, sizeof o1);
    }
  }
};
const CoordTables kCoords;

}  // namespace

const int32_t* PatternCoords(int size, int orientation) {
  // Other sizes round up to the next table, and anything above 32 takes the one for 64.
  const int s = size <= 16 ? 0 : size <= 32 ? 1 : 2;
  return kCoords.t[s][orientation == 1 ? 1 : 0];
}

// The position in each table is the kind's number, so entries cannot be reordered.
const PatternMaker TerrainPatternMakers[8] = {Kind0, Kind1, Kind2, Kind3, Kind4, Kind5, Kind6, Kind7};
const DecalMaker DecalMakers[3] = {Decal0, Decal1, Decal2};

// Clears texels as well as headers, so an image returned earlier is wiped too.
void ResetPatternImages() {
  const DecalImage images[5] = {{gPattern16, 16}, {gPattern32, 32}, {gPattern64, 64}, {gDecal16, 16}, {gDecal32, 32}};
  for (const DecalImage& i : images) {
    std::memset(i.image, 0, kPatternHeaderBytes + static_cast<size_t>(i.size) * i.size);
    WriteHeader(i.image, i.size);
  }
}
