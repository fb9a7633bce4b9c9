/*
 * Turns a hole's older lie tables into the current records, patterns and mask pool, derives the
 * coarse cell arrays from the fine cells, and paints single cells or coarse blocks as 16 x 16
 * pictures. The conversion notes in gMaskPool how many mask and pattern bytes it made;
 * RebuildCoarseCells carries over just that much and then clears both figures, so it belongs after
 * a conversion. Both copy what they still need before ResetMaskPool, because the pool replaces the
 * stream. Cells name records from 1, records name patterns from 0, and patterns name masks by
 * their offset in the stream.
 */
#include "course/load/grid_rebuild.h"

#include <cstring>

#include "course/load/hole_data.h"
#include "course/load/lie_masks.h"
#include "lib/sys/byteorder.h"

// Handles of the older tables. A conversion that runs through frees them and leaves them 0; one
// that is refused leaves them held.
OldLieMapHandles gOldLieMaps = {};

namespace {

// One mask's code bytes in a stream; n is 0 when the offset is outside the
// stream or the mask does not end inside it.
struct Span {
  const uint8_t* p = nullptr;
  uint32_t n = 0;
};

Span MaskAt(const uint8_t* stream, uint32_t bytes, uint32_t offset) {
  if (!stream || offset >= bytes) return {};
  // A mask's length is found from its own codes, so it is measured against the bytes left after
  // offset; 0 means that it runs past the end.
  const uint32_t n = MaskLength(stream + offset, bytes - offset);
  return n ? Span{stream + offset, n} : Span{};
}

bool Begins(const Span& m, uint8_t a, uint8_t b, uint8_t c) {
  return m.n >= 3 && m.p[0] == a && m.p[1] == b && m.p[2] == c;
}

// Returns the mask's offset in the pool, or 0. Callers tell the two causes of 0 apart by n: with n
// 0 there was no mask to store, otherwise the pool refused it and the conversion reports failure.
int32_t Store(const Span& m) { return m.n ? AddMask(m.p, static_cast<int32_t>(m.n)) : 0; }

uint8_t* Lock(MemHandle h) { return static_cast<uint8_t*>(LockHandle(h)); }

int LevelOfStep(int32_t step) {
  // Starts at 1 because level 0 is the fine array, so 0 can mean that step has no coarse level.
  for (int k = 1; k < kDetailLevels; ++k)
    if (kLevelStep[k] == step) return k;
  return 0;
}

bool DividesSixteen(int32_t step) { return step == 1 || step == 2 || step == 4 || step == 8 || step == 16; }

// The bytes of the mask stream that hold masks: an open pool's used part.
uint32_t StreamBytes(const LockedHandle& masks) {
  // An open pool's handle can be larger than what has been written to it; the bytes past used are
  // not masks and must not be decoded.
  if (gMaskPool.open && static_cast<uint32_t>(gMaskPool.used) < masks.bytes)
    return static_cast<uint32_t>(gMaskPool.used);
  return masks.bytes;
}

// The detail record a fine cell names in .QMT, or null.
const uint8_t* DetailRecord(const TerrainCell& cell, const LockedHandle& detail) {
  const uint32_t r = cell.Record();
  // Record r ends at byte r * kLieRecordBytes, so with 8-byte records a table of 40 bytes holds r
  // up to 5. The product is taken in 64 bits to keep a large r from wrapping.
  if (r == 0 || static_cast<uint64_t>(r) * kLieRecordBytes > detail.bytes) return nullptr;
  return detail.data + (r - 1) * kLieRecordBytes;
}

}  // namespace

ErrorCode ConvertOldLieMaps() {
  if (!FineCellsHeld() || !IsValidHandle(gOldLieMaps.detail)) return ERR_INVALID_HANDLE;
  const int32_t points = gGridWidth * gGridHeight;
  LockedHandle fine(gHoleData.cells[0]);
  TerrainCell* cells = fine.Cells();
  const uint8_t* oldDetail = Lock(gOldLieMaps.detail);
  const uint8_t* oldShapes = Lock(gOldLieMaps.shapes);
  const uint8_t* oldSeconds = Lock(gOldLieMaps.secondMasks);
  const uint32_t oldRecords = GetHandleSize(gOldLieMaps.detail) / kOldDetailBytes;
  // Shapes and second masks may be absent. A count of 0 then makes each index into them fall
  // outside, so the null pointers are not used.
  const uint32_t shapeCount = oldShapes ? GetHandleSize(gOldLieMaps.shapes) / kOldShapeBytes : 0;
  const uint32_t secondCount = oldSeconds ? GetHandleSize(gOldLieMaps.secondMasks) / kOldSecondMaskBytes : 0;
  auto unlockOld = [] {
    UnlockHandle(gOldLieMaps.detail);
    UnlockHandle(gOldLieMaps.shapes);
    UnlockHandle(gOldLieMaps.secondMasks);
  };

  // Every cell that names a record gets one of its own: the work tables are
  // sized by those cells, and their numbers must fit the cells' 16 bits.
  uint32_t named = 0;
  for (int32_t k = 0; k < points; ++k) {
    const uint32_t r = cells[k].Record();
    // Numbers beyond the old table are left out: the main loop clears those cells and they need no
    // room.
    if (r != 0 && r <= oldRecords) ++named;
  }
  const uint32_t streamBytes = GetHandleSize(gHoleData.masks);
  MemHandle records = 0, patterns = 0;
  uint8_t* stream = nullptr;
  // One record too many, 65536, leaves all three work areas unallocated and falls into the refusal
  // below.
  if (named <= 0xFFFF) {
    records = AllocTableHandle(named * kLieRecordBytes);
    patterns = AllocTableHandle(named * kPatternBytes);
    stream = streamBytes ? static_cast<uint8_t*>(AllocPtr(streamBytes, 0)) : nullptr;
  }
  uint8_t* rec = Lock(records);
  uint8_t* pat = Lock(patterns);
  // The lock ends with this block, before ResetMaskPool touches the same handle.
  if (rec && pat && stream) {
    LockedHandle old(gHoleData.masks);
    std::memcpy(stream, old.data, streamBytes);
  }
  // The hole's masks change only once everything the conversion needs is
  // had: the old stream is read from the copy from here on.
  if (!rec || !pat || (streamBytes && !stream) || ResetMaskPool() != ERR_NONE) {
    if (records) FreeHandle(records);
    if (patterns) FreeHandle(patterns);
    FreePtr(stream);
    unlockOld();
    return ERR_MEMORY_FULL;
  }

  // Record numbers start at 1 because 0 in a cell means no record; pattern indexes start at 0. The
  // two drift apart, since overlay records take no pattern: three masked cells and two overlay
  // cells end with next 6 and patternCount 3.
  uint32_t next = 1, patternCount = 0;
  bool failed = false;
  for (int32_t k = 0; k < points; ++k) {
    TerrainCell& cell = cells[k];
    const uint32_t r = cell.Record();
    if (r == 0) continue;
    if (r > oldRecords) {
      cell.SetRecord(0);
      continue;
    }
    const uint8_t* old = oldDetail + (r - 1) * kOldDetailBytes;
    const uint8_t classA = old[0];
    uint8_t classB = old[1];
    const uint32_t shapeIndex = getle16(old + 2);
    const uint32_t ownOverlay = getle32(old + 4);
    const Span own = ownOverlay ? MaskAt(stream, streamBytes, ownOverlay) : Span{};
    uint32_t overlay = 0;
    uint32_t patternIndex = 0;
    bool keep = true;

    if (classA != 0) {
      const uint8_t* shape = shapeIndex < shapeCount ? oldShapes + shapeIndex * kOldShapeBytes : nullptr;
      const Span m1 = shape ? MaskAt(stream, streamBytes, getle32(shape)) : Span{};
      const int32_t mask1 = Store(m1);
      // The first mask decides whether the cell keeps a record. If the tables did not hold it, the
      // cell just turns plain; if the pool refused it, failed is set as well.
      if (!mask1) {
        keep = false;
        failed |= m1.n != 0;
      } else {
        uint8_t picture[kSubCells];
        bool started = false, merged = false;
        // Begins the merged overlay with the record's own part. The own part may be an empty span,
        // and the picture then starts all 0.
        auto start = [&] {
          std::memset(picture, 0, sizeof picture);
          DecodeMask(picture, own.p, own.n, 0xFF);
          started = true;
        };
        const uint32_t shapeOverlay = getle32(shape + 4);
        // The shape's overlay part counts only together with an overlay of the record's own; alone
        // it is dropped. Own row 0 and shape part row 1 give 32 shaded sub-cells.
        if (ownOverlay && shapeOverlay) {
          start();
          const Span part = MaskAt(stream, streamBytes, shapeOverlay);
          DecodeMask(picture, part.p, part.n, 0xFF);
          merged = true;
        }
        int32_t mask2 = 0;
        if (classB != 0) {
          const uint32_t secondIndex = getle16(shape + 8);
          const uint8_t* second = secondIndex < secondCount ? oldSeconds + secondIndex * kOldSecondMaskBytes : nullptr;
          const Span m2 = second ? MaskAt(stream, streamBytes, getle32(second)) : Span{};
          mask2 = Store(m2);
          if (!mask2) {
            failed |= m2.n != 0;
            classB = 0;  // the record keeps its first mask only
          }
          const uint32_t secondOverlay = second ? getle32(second + 4) : 0;
          // Unlike the shape's part, the second mask's part also counts without an own overlay. It
          // is merged even where mask 2 itself was dropped just above.
          if (secondOverlay) {
            if (!started) start();
            const Span part = MaskAt(stream, streamBytes, secondOverlay);
            DecodeMask(picture, part.p, part.n, 0xFF);
            merged = true;
          }
        }
        if (merged) {
          uint8_t code[kMaxMaskCodes];
          // The parts can overlap or fill the cell together, so the union is encoded afresh. A
          // whole cell becomes the kFullOverlay marker and takes no room in the pool.
          const int32_t n = EncodeMask(picture, 0xFF, code);
          if (n == 3 && code[0] == 0xFF && code[1] == 0xFF && code[2] == 0x82) {
            overlay = kFullOverlay;
          } else {
            overlay = static_cast<uint32_t>(AddMask(code, n));
            failed |= overlay == 0;
          }
        } else if (ownOverlay) {
          overlay = static_cast<uint32_t>(Store(own));
          // An offset that named no mask gives overlay 0 without a failure; the record stays, as
          // it still has its lie masks.
          failed |= own.n != 0 && overlay == 0;
        }
        // Each masked record gets its own pattern, even when two cells came from one old record.
        // There are at most as many patterns as named cells, so the index fits 16 bits and the
        // table cannot overrun.
        patternIndex = patternCount;
        putle32(pat + patternCount * kPatternBytes, static_cast<uint32_t>(mask1));
        putle32(pat + patternCount * kPatternBytes + 4, static_cast<uint32_t>(mask2));
        ++patternCount;
      }
    } else {
      // An overlay record: one that covers nothing is no record at all.
      if (own.n == 0 || Begins(own, 0x7F, 0x7F, 0x02)) {
        keep = false;
      } else if (Begins(own, 0xFF, 0xFF, 0x82)) {
        overlay = kFullOverlay;
      } else {
        overlay = static_cast<uint32_t>(Store(own));
        if (!overlay) keep = false, failed = true;
      }
    }
    if (!keep) {
      cell.SetRecord(0);
      continue;
    }
    // Records are written without gaps, so next moves on only for a cell that keeps one: number 3
    // goes to bytes 16 to 23.
    uint8_t* out = rec + (next - 1) * kLieRecordBytes;
    out[0] = classA;
    out[1] = classB;
    putle16(out + 2, patternIndex);
    putle32(out + 4, overlay);
    cell.SetRecord(static_cast<uint16_t>(next));
    ++next;
  }

  // Once the loop has run the old tables go, whether or not a mask failed, since the cells now
  // carry new numbers.
  unlockOld();
  FreeHeldHandle(&gOldLieMaps.detail);
  FreeHeldHandle(&gOldLieMaps.shapes);
  FreeHeldHandle(&gOldLieMaps.secondMasks);
  FinishMaskPool();
  // RebuildCoarseCells later keeps this many bytes of the stream.
  gMaskPool.recordedSize = gMaskPool.used;

  // Trimmed to what was made; a refused trim keeps zero records past the
  // last one, which no cell names.
  UnlockHandle(records);
  UnlockHandle(patterns);
  // At least 1 byte is asked for below, so that a conversion without records still leaves both
  // handles with a size.
  const uint32_t recordBytes = (next - 1) * kLieRecordBytes, patternBytes = patternCount * kPatternBytes;
  SetHandleSize(records, recordBytes ? recordBytes : 1, MEM_ZERO);
  SetHandleSize(patterns, patternBytes ? patternBytes : 1, MEM_ZERO);
  FreeHeldHandle(&gHoleData.detail);
  FreeHeldHandle(&gHoleData.patterns);
  gHoleData.detail = records;
  gHoleData.patterns = patterns;
  // Records the bytes made, not the handle's size, so that a refused trim does not carry zero
  // patterns into the rebuild.
  gMaskPool.recordedPatternBytes = static_cast<int32_t>(patternBytes);
  FreePtr(stream);
  return failed ? ERR_MEMORY_FULL : ERR_NONE;
}

void SampleCoarseCells(int32_t step) {
  const int k = LevelOfStep(step);
  if (!k || !FineCellsHeld()) return;
  const LevelExtent& e = gLevelExtents[k];
  LockedHandle fine(gHoleData.cells[0]), coarse(gHoleData.cells[k]);
  // An array too small for the level's extent, or not held, is left alone instead of being written
  // past its end.
  if (coarse.bytes < static_cast<uint64_t>(e.columns) * e.rows * sizeof(TerrainCell)) return;
  // Only the lie byte is copied, so record and object of a coarse cell keep what they hold. At
  // step 2 on a grid 10 wide, coarse (2, 2) reads fine cell 4 + 4 * 10 = 44.
  const TerrainCell* from = fine.Cells();
  TerrainCell* to = coarse.Cells();
  for (int32_t row = 0; row < e.rows; ++row)
    for (int32_t column = 0; column < e.columns; ++column)
      to[column + row * e.columns].lie = from[column * step + row * step * gGridWidth].lie;
}

ErrorCode RebuildCoarseCells() {
  if (!FineCellsHeld()) return ERR_INVALID_HANDLE;
  // What is carried over is copied aside first, so that a refusal here
  // changes nothing.
  const uint32_t patternHeld = GetHandleSize(gHoleData.patterns);
  // The recorded size is cut to what the handle holds and then to whole patterns, which bounds the
  // copy below.
  uint32_t patternKeep = gMaskPool.recordedPatternBytes > 0 ? static_cast<uint32_t>(gMaskPool.recordedPatternBytes) : 0;
  if (patternKeep > patternHeld) patternKeep = patternHeld;
  patternKeep -= patternKeep % kPatternBytes;
  if (patternKeep > kRebuildWorkBytes) return ERR_MEMORY_FULL;
  const uint32_t maskHeld = GetHandleSize(gHoleData.masks);
  uint32_t maskKeep = gMaskPool.recordedSize > 0 ? static_cast<uint32_t>(gMaskPool.recordedSize) : 0;
  if (maskKeep > maskHeld) maskKeep = maskHeld;

  // Asks for at least 1 byte, so that null here can only mean that memory ran out.
  auto* work = static_cast<uint8_t*>(AllocPtr(patternKeep ? patternKeep : 1, 0));
  auto* masks = maskKeep ? static_cast<uint8_t*>(AllocPtr(maskKeep, 0)) : nullptr;
  if (!work || (maskKeep && !masks)) {
    FreePtr(work);
    FreePtr(masks);
    return ERR_MEMORY_FULL;
  }
  if (patternKeep) {
    LockedHandle p(gHoleData.patterns);
    std::memcpy(work, p.data, patternKeep);
  }
  if (maskKeep) {
    LockedHandle m(gHoleData.masks);
    std::memcpy(masks, m.data, maskKeep);
  }
  // From here on the hole's old mask stream is gone and the copy in masks is the sole source.
  if (ResetMaskPool() != ERR_NONE) {
    FreePtr(work);
    FreePtr(masks);
    return ERR_MEMORY_FULL;
  }

  ErrorCode result = ERR_NONE;
  // Cleared once used: a second rebuild without a conversion between finds 0 and keeps neither
  // masks nor patterns.
  gMaskPool.recordedSize = 0;
  gMaskPool.recordedPatternBytes = 0;
  // Stored again in order, each mask keeps its offset.
  for (uint32_t at = 1; at < maskKeep;) {
    // Masks follow each other without a separator, so each length leads to the next one; a cut-off
    // mask ends the walk. The offsets must come out unchanged because detail records and patterns
    // still name them.
    const uint32_t n = MaskLength(masks + at, maskKeep - at);
    if (!n) break;
    if (!AddMask(masks + at, static_cast<int32_t>(n))) {
      result = ERR_MEMORY_FULL;
      break;
    }
    at += n;
  }
  FreePtr(masks);
  FreeHeldHandle(&gHoleData.coarseDetail);
  FreeHeldHandle(&gHoleData.patterns);

  bool missing = false;
  for (int k = kDetailLevels - 1; k >= 1; --k) {
    const LevelExtent& e = gLevelExtents[k];
    FreeHeldHandle(&gHoleData.cells[k]);
    // Zero-filled because the sampling sets the lie byte alone: record and object must read as
    // none in a coarse cell.
    gHoleData.cells[k] =
        AllocHandle(static_cast<uint32_t>(e.columns * e.rows) * sizeof(TerrainCell) + 8, MEM_ZERO);
    missing |= gHoleData.cells[k] == 0;
  }
  // One missing array stops the sampling of all levels, and the function then reports
  // ERR_MEMORY_FULL.
  if (!missing)
    for (int k = 1; k < kDetailLevels; ++k) SampleCoarseCells(kLevelStep[k]);
  FinishMaskPool();

  // The hole keeps its tables also when a coarse array is missing: an empty
  // .QMB and the patterns carried over.
  gHoleData.coarseDetail = AllocTableHandle(0);
  gHoleData.patterns = AllocTableHandle(patternKeep);
  if (uint8_t* to = Lock(gHoleData.patterns)) {
    std::memcpy(to, work, patternKeep);
    UnlockHandle(gHoleData.patterns);
  }
  FreePtr(work);
  if (!gHoleData.coarseDetail || !gHoleData.patterns || missing) result = ERR_MEMORY_FULL;
  return result;
}

void ResampleCoarseLies() {
  for (int k = 1; k < kDetailLevels; ++k) SampleCoarseCells(kLevelStep[k]);
}

int BuildCellLiePicture(const TerrainCell& cell, uint8_t* picture) {
  LockedHandle detail(gHoleData.detail);
  const uint8_t* record = DetailRecord(cell, detail);
  // A record without class A carries just an overlay, so the cell has one lie throughout and the
  // caller uses its LieClass.
  if (!record || record[0] == 0) return 0;
  std::memset(picture, cell.LieClass(), kSubCells);
  LockedHandle patterns(gHoleData.patterns), masks(gHoleData.masks);
  const uint32_t index = getle16(record + 2);
  // A pattern index outside the table still returns 1, with the picture filled by the cell's own
  // class.
  if ((static_cast<uint64_t>(index) + 1) * kPatternBytes > patterns.bytes) return 1;
  const uint32_t bytes = StreamBytes(masks);
  const uint32_t mask1 = getle32(patterns.data + index * kPatternBytes);
  const uint32_t mask2 = getle32(patterns.data + index * kPatternBytes + 4);
  // Mask 1 paints class A over the cell's own class, then mask 2 paints class B over both. Where
  // they overlap the second wins, so the order matters.
  if (mask1 < bytes) DecodeMask(picture, masks.data + mask1, bytes - mask1, record[0]);
  if (record[1] != 0 && mask2 < bytes) DecodeMask(picture, masks.data + mask2, bytes - mask2, record[1]);
  return 1;
}

int BuildCellOverlayPicture(const TerrainCell& cell, uint8_t* picture) {
  LockedHandle detail(gHoleData.detail);
  const uint8_t* record = DetailRecord(cell, detail);
  const uint32_t overlay = record ? getle32(record + 4) : 0;
  if (overlay == 0) return 0;
  if (overlay == kFullOverlay) {
    std::memset(picture, 0xFF, kSubCells);
    return 1;
  }
  std::memset(picture, 0, kSubCells);
  LockedHandle masks(gHoleData.masks);
  const uint32_t bytes = StreamBytes(masks);
  // An offset outside the stream leaves the picture all 0, and the result is still 1.
  if (overlay < bytes) DecodeMask(picture, masks.data + overlay, bytes - overlay, 0xFF);
  return 1;
}

void DownsampleBlock(const uint8_t* picture, uint8_t* destination, int32_t step) {
  if (!DividesSixteen(step)) return;
  const int32_t d = 16 / step;
  // Point sampling, no averaging, so each value is a real class. At step 4, row 1 column 2 of the
  // share takes picture[1 * 64 + 8] = picture[72].
  for (int32_t r = 0; r < d; ++r)
    for (int32_t c = 0; c < d; ++c) destination[r * 16 + c] = picture[r * step * 16 + c * step];
}

void FillBlock(uint8_t value, uint8_t* destination, int32_t step) {
  if (!DividesSixteen(step)) return;
  const int32_t d = 16 / step;
  for (int32_t r = 0; r < d; ++r) std::memset(destination + r * 16, value, static_cast<size_t>(d));
}

void AssembleCoarseBlock(int32_t firstCell, uint8_t* liePicture, uint8_t* overlayPicture, int32_t step) {
  if (!DividesSixteen(step)) return;
  // A first cell outside the grid, or cells not held, fills the whole block with 0.
  const bool held = FineCellsHeld() && firstCell >= 0 && firstCell < gGridWidth * gGridHeight;
  LockedHandle fine(gHoleData.cells[0]);
  const int32_t d = 16 / step;
  const int32_t i0 = held ? firstCell % gGridWidth : 0, j0 = held ? firstCell / gGridWidth : 0;
  for (int32_t r = 0; r < step; ++r)
    for (int32_t c = 0; c < step; ++c) {
      // Top-left byte of this cell's share: at step 2 a share is 8 x 8, and the cell at r 1, c 1
      // starts at 1 * 8 * 16 + 8 = 136.
      const int32_t share = r * d * 16 + c * d;
      const int32_t i = i0 + c, j = j0 + r;
      if (!held || i >= gGridWidth || j >= gGridHeight) {
        if (liePicture) FillBlock(0, liePicture + share, step);
        FillBlock(0, overlayPicture + share, step);
        continue;
      }
      const TerrainCell& cell = fine.Cells()[i + j * gGridWidth];
      // Used for the lie first and then for the overlay, so the lie must be downsampled before the
      // second call overwrites it. After a return of 0 its content is unset or left over, hence
      // the fills.
      uint8_t picture[kSubCells];
      if (liePicture) {
        if (BuildCellLiePicture(cell, picture)) DownsampleBlock(picture, liePicture + share, step);
        else FillBlock(cell.LieClass(), liePicture + share, step);
      }
      if (BuildCellOverlayPicture(cell, picture)) DownsampleBlock(picture, overlayPicture + share, step);
      else FillBlock(0, overlayPicture + share, step);
    }
}
