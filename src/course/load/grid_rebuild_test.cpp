/*
 * Builds older lie tables in memory, converts them in a small hole and checks the new records,
 * patterns, masks and pictures against the shapes they were drawn from. OldLayout collects the
 * bytes and hands out the offsets, indexes and numbers by which one table names another; Hold then
 * turns them into the handles the conversion reads. SubCellTest predicates serve both to encode a
 * mask and to say what each sub-cell must show afterwards. RebuiltHole starts its tests from a
 * converted hole, because the coarse rebuild uses the sizes which the conversion records.
 */
#include "course/load/grid_rebuild.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "course/load/hole_testing.h"
#include "lib/sys/byteorder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using SubCellTest = std::function<bool(int p)>;

// The code of the mask of the sub-cells p for which in(p) holds.
Bytes MaskOf(const SubCellTest& in) {
  // The predicate becomes a picture of 1 and 0, and EncodeMask codes the sub-cells equal to 1. Two
  // predicates that agree on all 256 sub-cells give the same bytes, so masks can be compared
  // directly.
  uint8_t picture[256], out[kMaxMaskCodes];
  for (int p = 0; p < 256; ++p) picture[p] = in(p) ? 1 : 0;
  const int32_t n = EncodeMask(picture, 1, out);
  return Bytes(out, out + n);
}

// Sub-cells are numbered by rows of 16: p % 16 is the column and p / 16 the row. kCorner is thus
// the 4 x 4 square of columns 0 to 3 in rows 0 to 3.
const SubCellTest kNone = [](int) { return false; };
const SubCellTest kAll = [](int) { return true; };
const SubCellTest kRow0 = [](int p) { return p < 16; };
const SubCellTest kRow1 = [](int p) { return p >= 16 && p < 32; };
const SubCellTest kLeft = [](int p) { return p % 16 < 8; };
const SubCellTest kTop = [](int p) { return p < 128; };
const SubCellTest kBottom = [](int p) { return p >= 128; };
const SubCellTest kCorner = [](int p) { return p % 16 < 4 && p < 64; };

// The older layout, built up as the tables it consists of.
struct OldLayout {
  // The first byte keeps masks away from offset 0, which means no overlay in a record.
  Bytes stream{0};
  Bytes detail, shapes, seconds;

  uint32_t Mask(const SubCellTest& in) {
    // Each call appends, also for a mask that is already there; sharing equal masks is left for
    // the pool to show.
    const auto at = static_cast<uint32_t>(stream.size());
    const Bytes m = MaskOf(in);
    stream.insert(stream.end(), m.begin(), m.end());
    return at;
  }
  uint16_t Second(uint32_t mask2, uint32_t overlay = 0) {
    const size_t at = seconds.size();
    seconds.resize(at + 8);
    putle32(&seconds[at], mask2);
    putle32(&seconds[at + 4], overlay);
    // Index from 0, unlike the record numbers: the second entry starts at byte 8 and is number 1.
    return static_cast<uint16_t>(at / 8);
  }
  uint16_t Shape(uint32_t mask1, uint32_t overlay = 0, uint16_t second = 0) {
    const size_t at = shapes.size();
    shapes.resize(at + 10);
    putle32(&shapes[at], mask1);
    putle32(&shapes[at + 4], overlay);
    putle16(&shapes[at + 8], second);
    return static_cast<uint16_t>(at / 10);
  }
  uint16_t Record(uint8_t a, uint8_t b, uint16_t shape, uint32_t overlay = 0) {
    const size_t at = detail.size();
    detail.resize(at + 8);
    detail[at] = a;
    detail[at + 1] = b;
    putle16(&detail[at + 2], shape);
    putle32(&detail[at + 4], overlay);
    // Cells number records from 1, so an entry at byte 16 is record 3.
    return static_cast<uint16_t>(at / 8 + 1);
  }
  void Hold() {
    // The hole may already hold a mask stream, which is freed before its handle is replaced.
    // Nothing here frees the three old tables, since a conversion that succeeds does.
    FreeHeldHandle(&gHoleData.masks);
    gHoleData.masks = HeldHole::Table(stream);
    gOldLieMaps.detail = HeldHole::Table(detail);
    gOldLieMaps.shapes = HeldHole::Table(shapes);
    gOldLieMaps.secondMasks = HeldHole::Table(seconds);
  }
};

// One converted record, read field by field from its 8 bytes.
struct NewRecord {
  uint8_t a, b;
  uint16_t pattern;
  uint32_t overlay;
};
NewRecord RecordOf(uint16_t r) {
  // r must be at least 1; record 1 lies at byte 0.
  const uint8_t* p = HeldHole::Data(gHoleData.detail) + (r - 1) * 8;
  return {p[0], p[1], getle16(p + 2), getle32(p + 4)};
}
std::pair<uint32_t, uint32_t> PatternOf(uint16_t index) {
  // Patterns are indexed from 0: a pair of mask offsets, the second 0 where there is no second
  // mask.
  const uint8_t* p = HeldHole::Data(gHoleData.patterns) + index * 8;
  return {getle32(p), getle32(p + 4)};
}
// The mask stored at an offset of the new .QMD.
Bytes StoredMask(uint32_t offset) {
  const Bytes s = HeldHole::Bytes(gHoleData.masks);
  // An offset outside the stream gives no bytes, so a comparison with a real mask fails instead of
  // reading past the end.
  if (offset >= s.size()) return {};
  const uint32_t n = MaskLength(&s[offset], static_cast<uint32_t>(s.size() - offset));
  return Bytes(s.begin() + offset, s.begin() + offset + n);
}

// Sub-cell p of cell (i, j) as a world point of the published grid.
float SubX(int i, int p) { return gGridCentreX - (static_cast<float>(i) + (p % 16 + 0.5f) / 16.0f); }
// World x falls as the column rises, while y rises with the row. The half aims at the middle of a
// sub-cell: p 17 is column 1, row 1, so it lies 1.5 / 16 = 0.09375 into the cell on both axes.
float SubY(int j, int p) { return static_cast<float>(j) + (p / 16 + 0.5f) / 16.0f - gGridCentreY; }

TEST(ConvertOldLieMaps, RecordsPatternsAndPooledMasks) {
  HeldHole hole(6, 4);
  OldLayout old;
  const uint32_t a = old.Mask(kLeft), b = old.Mask(kTop);
  const uint32_t none = old.Mask(kNone), all = old.Mask(kAll), corner = old.Mask(kCorner);
  // One shape serves both lie records; whether its second mask is used depends on class B of the
  // record.
  const uint16_t shape = old.Shape(a, 0, old.Second(b));
  const uint16_t bunker = old.Record(LIE_BUNKER, 0, shape);
  const uint16_t sandWater = old.Record(LIE_SAND, LIE_WATER, shape);
  const uint16_t empty = old.Record(0, 0, 0, none);
  const uint16_t shaded = old.Record(0, 0, 0, all);
  const uint16_t decal = old.Record(0, 0, 0, corner);
  old.Hold();
  // A known class under the masks lets the lookups at the end tell uncovered sub-cells from
  // covered ones.
  for (int k = 0; k < 24; ++k) hole.Cells()[k].lie = LIE_ROUGH << 4;
  hole.C(1, 1).SetRecord(bunker);
  hole.C(2, 1).SetRecord(bunker);  // two cells, one old record
  hole.C(3, 1).SetRecord(sandWater);
  hole.C(4, 1).SetRecord(99);  // names no record
  hole.C(1, 2).SetRecord(empty);
  hole.C(2, 2).SetRecord(shaded);
  hole.C(3, 2).SetRecord(decal);

  ASSERT_EQ(ConvertOldLieMaps(), ERR_NONE);
  // Numbers follow the cell index, row by row. The cell naming 99 and the one whose overlay covers
  // nothing get 0 and use up no number.
  const uint16_t want[] = {1, 2, 3, 0, 0, 4, 5};
  const CellCoord at[] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {2, 2}, {3, 2}};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(hole.C(at[k].i, at[k].j).Record(), want[k]) << k;
  EXPECT_EQ(GetHandleSize(gHoleData.detail), 5u * 8);
  // Five records but three patterns, as the shaded and the corner record have overlays only.
  EXPECT_EQ(GetHandleSize(gHoleData.patterns), 3u * 8);
  EXPECT_EQ(gMaskPool.recordedPatternBytes, 24);
  EXPECT_EQ(gMaskPool.recordedSize, static_cast<int32_t>(GetHandleSize(gHoleData.masks)));
  EXPECT_EQ(gOldLieMaps.detail, 0);
  EXPECT_EQ(gOldLieMaps.shapes, 0);
  EXPECT_EQ(gOldLieMaps.secondMasks, 0);

  const NewRecord r1 = RecordOf(1), r2 = RecordOf(2), r3 = RecordOf(3), r4 = RecordOf(4), r5 = RecordOf(5);
  EXPECT_EQ(r1.a, LIE_BUNKER);
  EXPECT_EQ(r1.pattern, 0);
  EXPECT_EQ(r2.pattern, 1);
  EXPECT_EQ(PatternOf(0).first, PatternOf(1).first) << "the two records share the mask";
  EXPECT_EQ(PatternOf(0).first, 1u) << "the first mask of the fresh pool";
  EXPECT_EQ(r3.b, LIE_WATER);
  EXPECT_EQ(PatternOf(2).first, 1u);
  EXPECT_EQ(StoredMask(PatternOf(2).second), MaskOf(kTop));
  // The left mask is stored for three records: once new and twice found again.
  EXPECT_EQ(gMaskPool.reuseCount, 2);
  EXPECT_EQ(r4.overlay, kFullOverlay);
  // An overlay record has no pattern, and its unused index is written as 0.
  EXPECT_EQ(r4.pattern, 0);
  EXPECT_EQ(StoredMask(r5.overlay), MaskOf(kCorner));

  // The converted hole answers every sub-cell as the old tables meant.
  ASSERT_TRUE(hole.Publish());
  for (int p = 0; p < 256; ++p) {
    EXPECT_EQ(GetLieAt(SubX(1, p), SubY(1, p)), kLeft(p) ? LIE_BUNKER << 4 : LIE_ROUGH << 4) << p;
    EXPECT_EQ(GetLieAt(SubX(2, p), SubY(1, p)), kLeft(p) ? LIE_BUNKER << 4 : LIE_ROUGH << 4) << p;
    // Water is tested first because the second mask lies over the first where left and top
    // overlap.
    const uint8_t sw = kTop(p) ? LIE_WATER << 4 : kLeft(p) ? LIE_SAND << 4 : LIE_ROUGH << 4;
    EXPECT_EQ(GetLieAt(SubX(3, p), SubY(1, p)), sw) << p;
    EXPECT_EQ(GetLieAt(SubX(4, p), SubY(1, p)), LIE_ROUGH << 4) << p;
  }
}

// Overlays: a record's own and its shape's parts become one mask.
TEST(ConvertOldLieMaps, OverlayMergeCases) {
  HeldHole hole(8, 3);
  OldLayout old;
  const uint32_t left = old.Mask(kLeft), row0 = old.Mask(kRow0), row1 = old.Mask(kRow1), corner = old.Mask(kCorner);
  const uint32_t top = old.Mask(kTop), bottom = old.Mask(kBottom);
  // The shapes share their first mask and differ in where an overlay part hangs: nowhere, on the
  // shape, or on the second mask. The second index 0 of partShape and bottomShape is not read, as
  // their records have class B 0.
  const uint16_t plainShape = old.Shape(left, 0, old.Second(left, 0));
  const uint16_t partShape = old.Shape(left, row1, 0);
  const uint16_t bottomShape = old.Shape(left, bottom, 0);
  const uint16_t secondPart = old.Shape(left, 0, old.Second(left, corner));
  struct {
    const char* what;
    uint16_t record;
    SubCellTest overlay;  // null: no overlay
  } cases[] = {
      {"own and shape part merged", old.Record(LIE_FAIRWAY, 0, partShape, row0),
       [](int p) { return kRow0(p) || kRow1(p); }},
      {"shape part alone: none", old.Record(LIE_FAIRWAY, 0, partShape, 0), nullptr},
      {"own, second's part", old.Record(LIE_FAIRWAY, LIE_SAND, secondPart, row0),
       [](int p) { return kRow0(p) || kCorner(p); }},
      {"second's part alone", old.Record(LIE_FAIRWAY, LIE_SAND, secondPart, 0), kCorner},
      {"merged into the whole cell", old.Record(LIE_FAIRWAY, 0, bottomShape, top), kAll},
      {"own alone, unmerged", old.Record(LIE_FAIRWAY, LIE_SAND, plainShape, row1), kRow1},
  };
  old.Hold();
  int k = 0;
  // The cases lie side by side in row 1 from column 1, so their records come out in the order of
  // the table.
  for (const auto& c : cases) hole.C(1 + k++, 1).SetRecord(c.record);
  ASSERT_EQ(ConvertOldLieMaps(), ERR_NONE);
  k = 0;
  for (const auto& c : cases) {
    const TerrainCell cell = hole.C(1 + k++, 1);
    const NewRecord r = RecordOf(cell.Record());
    uint8_t picture[256];
    // The marker 0xAA shows whether a call that returns 0 left the picture alone.
    std::memset(picture, 0xAA, sizeof picture);
    ASSERT_EQ(BuildCellOverlayPicture(cell, picture), c.overlay ? 1 : 0) << c.what;
    if (!c.overlay) {
      EXPECT_EQ(r.overlay, 0u) << c.what;
      EXPECT_EQ(picture[0], 0xAA) << "untouched";
      continue;
    }
    // Three samples are enough to pick out the whole-cell case here; row 1 and the other partial
    // overlays fail at sub-cell 255.
    if (c.overlay(0) && c.overlay(255) && c.overlay(100)) {
      EXPECT_EQ(r.overlay, kFullOverlay) << c.what;
    }
    for (int p = 0; p < 256; ++p) ASSERT_EQ(picture[p], c.overlay(p) ? 0xFF : 0) << c.what << " " << p;
  }
}

TEST(ConvertOldLieMaps, RecordsNamingWhatIsNotThereLeaveThemPlainOrShorter) {
  HeldHole hole(8, 3);
  OldLayout old;
  const uint32_t left = old.Mask(kLeft);
  // The one complete shape, used by r5 to show that a missing overlay alone does not cost a cell
  // its record.
  const uint16_t good = old.Shape(left, 0, 0);
  const uint16_t farMask = old.Shape(90000, 0, 0);
  // There are no second-mask records at all in this layout, so index 40 lies outside the table.
  const uint16_t farSecond = old.Shape(left, 0, 40);
  const uint16_t r1 = old.Record(LIE_SAND, 0, 55);  // no such shape
  const uint16_t r2 = old.Record(LIE_SAND, 0, farMask);
  const uint16_t r3 = old.Record(LIE_SAND, LIE_WATER, farSecond);  // keeps its first mask
  const uint16_t r4 = old.Record(0, 0, 0, 0);  // an overlay record without an overlay
  const uint16_t r5 = old.Record(LIE_SAND, 0, good, 90000);  // its overlay is not there
  // A mask cut off by the end of the stream.
  old.stream.push_back(0x90);
  // Points at the last byte of the stream, where a mask begins but does not end.
  const uint16_t cut = old.Shape(static_cast<uint32_t>(old.stream.size() - 1), 0, 0);
  const uint16_t r6 = old.Record(LIE_SAND, 0, cut);
  old.Hold();
  const uint16_t records[] = {r1, r2, r3, r4, r5, r6};
  for (int k = 0; k < 6; ++k) hole.C(1 + k, 1).SetRecord(records[k]);
  // Names that lead nowhere are not a failure; ERR_MEMORY_FULL is kept for a lack of room.
  ASSERT_EQ(ConvertOldLieMaps(), ERR_NONE);
  EXPECT_EQ(hole.C(1, 1).Record(), 0);
  EXPECT_EQ(hole.C(2, 1).Record(), 0);
  // The first cell to keep a record gets number 1 although it names the third old one.
  ASSERT_EQ(hole.C(3, 1).Record(), 1);
  EXPECT_EQ(RecordOf(1).b, 0) << "class B dropped with its missing mask";
  EXPECT_EQ(hole.C(4, 1).Record(), 0);
  ASSERT_EQ(hole.C(5, 1).Record(), 2);
  EXPECT_EQ(RecordOf(2).overlay, 0u);
  EXPECT_EQ(hole.C(6, 1).Record(), 0);
}

TEST(ConvertOldLieMaps, RefusedBeforeAnythingChanges) {
  // More cells with records than 16 bits can number.
  HeldHole hole(256, 256);
  OldLayout old;
  old.Record(LIE_SAND, 0, old.Shape(old.Mask(kLeft)));
  old.Hold();
  // 65536 cells name a record, one more than 0xFFFF, though there is just one old record: the
  // limit counts cells.
  for (int k = 0; k < 256 * 256; ++k) hole.Cells()[k].SetRecord(1);
  const MemHandle masks = gHoleData.masks;
  // The content is compared too, since an equal handle alone would not show that the stream is
  // untouched.
  const Bytes stream = HeldHole::Bytes(masks);
  EXPECT_EQ(ConvertOldLieMaps(), ERR_MEMORY_FULL);
  EXPECT_EQ(gHoleData.masks, masks);
  EXPECT_EQ(HeldHole::Bytes(gHoleData.masks), stream);
  EXPECT_EQ(hole.C(255, 255).Record(), 1);
  // The old tables are still held and the pool was never opened, as the refusal comes before
  // ResetMaskPool.
  EXPECT_NE(gOldLieMaps.detail, 0);
  EXPECT_FALSE(gMaskPool.open);

  HeldHole other(4, 4);
  EXPECT_EQ(ConvertOldLieMaps(), ERR_INVALID_HANDLE) << "no old tables";
}

// A hole converted, then its coarse arrays rebuilt.
struct RebuiltHole : ::testing::Test {
  HeldHole hole{10, 7};
  void SetUp() override {
    OldLayout old;
    const uint16_t shape = old.Shape(old.Mask(kLeft), 0, old.Second(old.Mask(kTop)));
    const uint16_t r = old.Record(LIE_BUNKER, LIE_WATER, shape, old.Mask(kCorner));
    old.Hold();
    for (int j = 0; j < 7; ++j)
      for (int i = 0; i < 10; ++i) {
        // Class and shade both vary with the position, so a sample from a wrong cell usually
        // shows: cell (3, 2) has class 7 and shade 6, which is 0x76.
        hole.C(i, j).lie = static_cast<uint8_t>(((i + 2 * j) % 16) << 4 | (i * j) % 16);
        // Column 4 is a sampling point of steps 2 and 4, so an object copied into the coarse
        // arrays would be noticed.
        hole.C(i, j).object = static_cast<uint8_t>(i == 4 ? 0x21 : 0);
      }
    // Cell (2, 2) is sampled at step 2 and carries a record, which its coarse cell must not take
    // over.
    hole.C(2, 2).SetRecord(r);
    hole.C(5, 3).SetRecord(r);
    ASSERT_EQ(ConvertOldLieMaps(), ERR_NONE);
    // Filled with 0x5A and of the wrong size, so that arrays merely kept or reused would fail the
    // checks.
    for (int k = 1; k < 4; ++k) gHoleData.cells[k] = HeldHole::Table(Bytes(40, 0x5A));  // stale arrays
  }
};

TEST_F(RebuiltHole, CoarseCellsSampleTheFineOnesAndQmbIsEmpty) {
  // Copied as bytes, because the rebuild replaces the handles they come from.
  const Bytes patterns = HeldHole::Bytes(gHoleData.patterns);
  const Bytes masks = HeldHole::Bytes(gHoleData.masks);
  ASSERT_EQ(RebuildCoarseCells(), ERR_NONE);
  for (int k = 1; k < 4; ++k) {
    const LevelExtent& e = gLevelExtents[k];
    const int s = kLevelStep[k];
    // Four bytes a cell plus the 8 bytes added at the end of each coarse array.
    ASSERT_EQ(GetHandleSize(gHoleData.cells[k]), static_cast<uint32_t>(4 * e.columns * e.rows + 8)) << s;
    const TerrainCell* c = hole.Cells(k);
    for (int row = 0; row < e.rows; ++row)
      for (int column = 0; column < e.columns; ++column) {
        const TerrainCell& coarse = c[column + row * e.columns];
        EXPECT_EQ(coarse.lie, hole.C(column * s, row * s).lie) << s << ": " << column << "," << row;
        EXPECT_EQ(coarse.Record(), 0);
        EXPECT_EQ(coarse.object, 0);
      }
  }
  EXPECT_TRUE(IsValidHandle(gHoleData.coarseDetail));
  EXPECT_LT(GetHandleSize(gHoleData.coarseDetail), kLieRecordBytes) << "no record in .QMB";
  EXPECT_EQ(HeldHole::Bytes(gHoleData.patterns), patterns) << ".QM2 carried over";
  EXPECT_EQ(HeldHole::Bytes(gHoleData.masks), masks) << "every mask at its offset";
  // The rebuild clears both recorded sizes; the second call below depends on it.
  EXPECT_EQ(gMaskPool.recordedSize, 0);
  EXPECT_EQ(gMaskPool.recordedPatternBytes, 0);

  // Once more, with nothing recorded: no pattern and no mask is kept.
  ASSERT_EQ(RebuildCoarseCells(), ERR_NONE);
  EXPECT_LT(GetHandleSize(gHoleData.patterns), kPatternBytes);
  // What remains is the single leading byte with which a fresh pool starts.
  EXPECT_EQ(HeldHole::Bytes(gHoleData.masks), Bytes{0});
}

TEST_F(RebuiltHole, PatternsBeyondTheWorkBufferAreRefused) {
  FreeHeldHandle(&gHoleData.patterns);
  // 524296 bytes, one pattern more than the 524288 allowed.
  gHoleData.patterns = AllocTableHandle(kRebuildWorkBytes + 8);
  gMaskPool.recordedPatternBytes = static_cast<int32_t>(kRebuildWorkBytes + 8);
  const MemHandle before[] = {gHoleData.cells[1], gHoleData.cells[2], gHoleData.cells[3], gHoleData.masks,
                              gHoleData.patterns};
  EXPECT_EQ(RebuildCoarseCells(), ERR_MEMORY_FULL);
  const MemHandle after[] = {gHoleData.cells[1], gHoleData.cells[2], gHoleData.cells[3], gHoleData.masks,
                             gHoleData.patterns};
  // The limit is checked before anything is freed, so the handles must be the same and still
  // valid.
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(after[k], before[k]) << k;
    EXPECT_TRUE(IsValidHandle(after[k])) << k;
  }
}

TEST_F(RebuiltHole, ResamplingKeepsTheCoarseTables) {
  ASSERT_EQ(RebuildCoarseCells(), ERR_NONE);
  const MemHandle qmb = gHoleData.coarseDetail, qm2 = gHoleData.patterns;
  // Fine (4, 4) is coarse (2, 2) at step 2, and fine (4, 0) is coarse (1, 0) at step 4; each
  // change must reach its own array.
  hole.C(4, 4).lie = 0xE3;
  hole.C(4, 0).lie = 0xD1;
  ResampleCoarseLies();
  EXPECT_EQ(hole.Cells(1)[2 + 2 * gLevelExtents[1].columns].lie, 0xE3);
  EXPECT_EQ(hole.Cells(2)[1].lie, 0xD1);
  EXPECT_EQ(gHoleData.coarseDetail, qmb);
  EXPECT_EQ(gHoleData.patterns, qm2);
  SampleCoarseCells(3);  // no such level: nothing
}

TEST_F(RebuiltHole, CellPictures) {
  uint8_t lie[256], overlay[256];
  ASSERT_EQ(BuildCellLiePicture(hole.C(2, 2), lie), 1);
  // The class under both masks: (2 + 2 * 2) % 16 = 6. Water covers the top half, bunker the rest
  // of the left half, and class 6 what is left.
  const uint8_t own = hole.C(2, 2).LieClass();
  for (int p = 0; p < 256; ++p)
    ASSERT_EQ(lie[p], kTop(p) ? uint8_t{LIE_WATER} : kLeft(p) ? uint8_t{LIE_BUNKER} : own) << p;
  ASSERT_EQ(BuildCellOverlayPicture(hole.C(2, 2), overlay), 1);
  for (int p = 0; p < 256; ++p) ASSERT_EQ(overlay[p], kCorner(p) ? 0xFF : 0) << p;
  // Cell (3, 3) has no record, so both calls return 0 and the marker must survive.
  std::memset(lie, 0xAA, sizeof lie);
  EXPECT_EQ(BuildCellLiePicture(hole.C(3, 3), lie), 0);
  EXPECT_EQ(BuildCellOverlayPicture(hole.C(3, 3), lie), 0);
  EXPECT_EQ(lie[7], 0xAA);
}

TEST(CellPictures, DownsampleAndFillBlocks) {
  uint8_t picture[256], block[256];
  // Each sub-cell holds its own number, so a value in the block tells where it was taken from.
  for (int p = 0; p < 256; ++p) picture[p] = static_cast<uint8_t>(p);
  std::memset(block, 0xEE, sizeof block);
  // Writes 4 x 4 values: row 1, column 2 must be 1 * 64 + 8 = 72, and the other 240 bytes keep
  // 0xEE.
  DownsampleBlock(picture, block, 4);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      EXPECT_EQ(block[r * 16 + c], r < 4 && c < 4 ? (r * 4) * 16 + c * 4 : 0xEE) << r << "," << c;
  std::memset(block, 0xEE, sizeof block);
  // Byte 136 is row 8, column 8, so step 2 fills the lower right quarter of 8 x 8 bytes.
  FillBlock(7, block + 16 * 8 + 8, 2);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) EXPECT_EQ(block[r * 16 + c], r >= 8 && c >= 8 ? 7 : 0xEE);
  FillBlock(1, block, 3);  // 3 does not divide 16: nothing
  EXPECT_EQ(block[0], 0xEE);
}

TEST_F(RebuiltHole, AssembleTheCoarseCellsPictures) {
  // Cells (2, 2) (masks), (3, 2), (2, 3), (3, 3) plain: a step-2 block.
  uint8_t lie[256], overlay[256];
  // Cell 22 is (2, 2) on a grid 10 wide. At step 2 each of the four cells fills a quarter of the
  // picture.
  AssembleCoarseBlock(2 + 2 * 10, lie, overlay, 2);
  uint8_t full[256], shade[256];
  BuildCellLiePicture(hole.C(2, 2), full);
  BuildCellOverlayPicture(hole.C(2, 2), shade);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      const int fineI = 2 + c / 8, fineJ = 2 + r / 8;
      // The sub-cell that a byte of the quarter was sampled from: r 9, c 3 gives 1 * 2 * 16 + 3 *
      // 2 = 38.
      const int sub = (r % 8) * 2 * 16 + (c % 8) * 2;
      const bool masked = fineI == 2 && fineJ == 2;
      // The three plain cells fill their quarters with one class and no shade.
      EXPECT_EQ(lie[r * 16 + c], masked ? full[sub] : hole.C(fineI, fineJ).LieClass()) << r << "," << c;
      EXPECT_EQ(overlay[r * 16 + c], masked ? shade[sub] : 0) << r << "," << c;
    }
  // A block past the grid's edge: the cells beyond fill with 0.
  AssembleCoarseBlock(8 + 5 * 10, nullptr, overlay, 4);
  for (int p = 0; p < 256; ++p) EXPECT_EQ(overlay[p], 0);
}

}  // namespace
