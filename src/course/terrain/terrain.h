// The loaded hole's ground: a height field of W x H grid points one yard
// apart, a 4-byte cell per grid point at four levels of detail, the lie maps
// that split a cell between lie classes, and the queries that everything
// else asks of it (height, normal, lie, cell positions, headings, the walk
// from a footprint cell to its object).
//
// Grid point (i, j) lies at world x = W/2 - i, y = j - H/2; a world point
// has grid coordinates u = W/2 - x, v = y + H/2, and cell (i, j) is the
// square [i, i+1) x [j, j+1) of (u, v). Every W x H array is indexed
// i + j * W. The outer half yard of the grid counts as off it: there the
// height is -7.0 and the lie "OB".
//
// The arrays are published by PublishHoleGrids (the loader's grid lock
// calls it) and queried only while published; a query with nothing
// published answers as off the grid. Primary thread only.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "round/physics/vector.h"

// Lie classes, held in the high nibble of a cell's byte 2.
enum LieClass : uint8_t {
  LIE_NONE = 0,
  LIE_FAIRWAY = 1,
  LIE_SAND = 2,
  LIE_ROUGH = 3,
  LIE_HEAVY_ROUGH = 4,
  LIE_WATER = 5,
  LIE_TEE = 6,
  LIE_GREEN = 7,
  LIE_BUNKER = 8,
  LIE_OB = 9,
  LIE_CARTPATH = 10,
  LIE_FRINGE = 11,
  LIE_ESH = 12,
  LIE_FAIRWAY_13 = 13,
  LIE_FAIRWAY_14 = 14,
  LIE_FAIRWAY_15 = 15,
};
constexpr int kLieClasses = 16;
// The lie byte of every point off the grid.
constexpr uint8_t kOffGridLie = LIE_OB << 4;
// The height off the grid, in yards.
constexpr float kOffGridHeight = -7.0f;

// One grid point's cell, byte for byte as the hole files hold it.
struct TerrainCell {
  uint8_t record[2];  // u16 LE: lie-map record (from 1), 0 for a plain cell
  uint8_t lie;        // lie class << 4 | shade 0..15
  uint8_t object;     // 0; an object type id (< 0x80) at its home cell; or 0x80 | link

  uint16_t Record() const { return static_cast<uint16_t>(record[0] | (record[1] << 8)); }
  void SetRecord(uint16_t r) {
    record[0] = static_cast<uint8_t>(r);
    record[1] = static_cast<uint8_t>(r >> 8);
  }
  uint8_t LieClass() const { return lie >> 4; }
};
static_assert(sizeof(TerrainCell) == 4);

// Footprint links in a cell's object byte (bit 7 set): where the home
// cell lies from this one.
constexpr uint8_t kFootprintFlag = 0x80;
constexpr uint8_t kLinkNextRow = 0x01;
constexpr uint8_t kLinkPrevRow = 0x02;
constexpr uint8_t kLinkNextColumn = 0x04;
constexpr uint8_t kLinkPrevColumn = 0x08;

constexpr int kPinPlacements = 3;
constexpr int kTeeSets = 4;

// The hole's header block (a memory handle of the loader, published while
// the grids are locked).
struct HoleInfo {
  uint8_t flags;  // bit 0: mowing stripes on the fairway
  int32_t width, height;
  int32_t groundTexture, groundPalette;  // the ground below the horizon
  int32_t pinCells[kPinPlacements];      // cup cell of each pin placement
  int32_t teeCells[kTeeSets];            // tee cell of each tee set (0 front .. 3 back)
  int32_t teeAimCells[kTeeSets];         // aiming point of each tee set
  int32_t horizonElevation;              // 16.16
  uint16_t firstHorizonPiece;            // the piece that starts at heading 0
};
constexpr uint8_t HOLE_MOWING_STRIPES = 0x01;

struct HoleObject;

// The picture an object stands as for the ball: 8-bit pixels in rows of
// stride bytes, 0xFF clear; the object's foot is at (centreColumn, baseRow).
// Reads stay inside width x height and inside pixelBytes.
struct ObjectPicture {
  int32_t width = 0, height = 0, stride = 0;
  int32_t centreColumn = 0, baseRow = 0;
  const uint8_t* pixels = nullptr;  // null: the object has no picture
  uint32_t pixelBytes = 0;
};
constexpr uint8_t kClearObjectPixel = 0xFF;

// A grid point or cell by column and row.
struct CellCoord {
  int32_t i, j;
};

// The extent of one level of detail (step s = 1, 2, 4, 8): its last column
// and row index (multiples of s) and its point counts across and down.
struct LevelExtent {
  int32_t lastColumn, lastRow;
  int32_t columns, rows;
};
constexpr int kDetailLevels = 4;
constexpr int32_t kLevelStep[kDetailLevels] = {1, 2, 4, 8};

// Bytes of a lie-map record (.QMT, .QMB) and of a pattern entry (.QM2).
constexpr uint32_t kLieRecordBytes = 8;
constexpr uint32_t kPatternBytes = 8;
// The overlay word of a record that shades its whole cell.
constexpr uint32_t kFullOverlay = 0xFFFFFFFFu;

// Largest grid side accepted: cell lists keep columns and rows in 16 bits.
constexpr int32_t kMaxGridSide = 32767;
// Largest number of grid points: each W x H array stays far below 4 GB.
constexpr int32_t kMaxGridPoints = 1 << 24;

// The loaded hole's grid and the arrays published for it, in one record
// of the hole's lifetime (from its load to the next hole's). The globals
// below are references into it. The machines of one process (the network
// round tests) play the one hole loaded: they share it.
struct HoleGrid {
  int32_t gridWidth = 0, gridHeight = 0;
  int32_t cellArrayWidth = 0, cellArrayHeight = 0;
  float gridCentreX = 0.0f, gridCentreY = 0.0f;
  int32_t* rowTable = nullptr;
  LevelExtent levelExtents[kDetailLevels] = {};
  HoleInfo* holeInfo = nullptr;
  int32_t* heights = nullptr;
  TerrainCell* cells = nullptr;
  TerrainCell* coarseCells[kDetailLevels - 1] = {};
  const uint8_t* lieMasks = nullptr;
  uint32_t lieMaskBytes = 0;
  const uint8_t* lieDetail = nullptr;
  uint32_t lieDetailBytes = 0;
  const uint8_t* lieCoarseDetail = nullptr;
  uint32_t lieCoarseDetailBytes = 0;
  const uint8_t* liePatterns = nullptr;
  uint32_t liePatternBytes = 0;
  HoleObject* holeObjects = nullptr;
  const ObjectPicture* objectPictures = nullptr;
};
extern HoleGrid gHoleGrid;

// The grid's size and its derived values (set by InitHoleGrid).
inline int32_t& gGridWidth = gHoleGrid.gridWidth;
inline int32_t& gGridHeight = gHoleGrid.gridHeight;
// Second copies of W and H, read by the renderer.
inline int32_t& gCellArrayWidth = gHoleGrid.cellArrayWidth;
inline int32_t& gCellArrayHeight = gHoleGrid.cellArrayHeight;
// W/2 and H/2.
inline float& gGridCentreX = gHoleGrid.gridCentreX;
inline float& gGridCentreY = gHoleGrid.gridCentreY;
// H + 1 entries, entry j = j * W.
inline int32_t*& gRowTable = gHoleGrid.rowTable;
inline LevelExtent (&gLevelExtents)[kDetailLevels] = gHoleGrid.levelExtents;

// The published arrays (null while nothing is published).
inline HoleInfo*& gHoleInfo = gHoleGrid.holeInfo;
inline int32_t*& gHeights = gHoleGrid.heights;  // W x H, 16.16 yards, native byte order
inline TerrainCell*& gCells = gHoleGrid.cells;  // .QF1, W x H
// .QF2, .QF4, .QF8: one cell per level point of steps 2, 4 and 8, index
// (i / s) + (j / s) * the level's columns; bytes 0-1 name .QMB records.
inline TerrainCell* (&gCoarseCells)[kDetailLevels - 1] = gHoleGrid.coarseCells;
inline const uint8_t*& gLieMasks = gHoleGrid.lieMasks;  // .QMD, run-length sub-cell masks
inline uint32_t& gLieMaskBytes = gHoleGrid.lieMaskBytes;
inline const uint8_t*& gLieDetail = gHoleGrid.lieDetail;  // .QMT, records of the full-resolution cells
inline uint32_t& gLieDetailBytes = gHoleGrid.lieDetailBytes;
inline const uint8_t*& gLieCoarseDetail = gHoleGrid.lieCoarseDetail;  // .QMB, records of the coarse cells
inline uint32_t& gLieCoarseDetailBytes = gHoleGrid.lieCoarseDetailBytes;
inline const uint8_t*& gLiePatterns = gHoleGrid.liePatterns;  // .QM2, {u32 mask 1, u32 mask 2} offsets into .QMD
inline uint32_t& gLiePatternBytes = gHoleGrid.liePatternBytes;
inline HoleObject*& gHoleObjects = gHoleGrid.holeObjects;  // the 128 object types
// The collision pictures of the 128 object types by id (null: none).
inline const ObjectPicture*& gObjectPictures = gHoleGrid.objectPictures;

// Sets the grid size, its half sizes, the row table and the level extents.
// ERR_UNKNOWN for a size outside 1..kMaxGridSide or above kMaxGridPoints
// points, ERR_MEMORY_FULL when the row table cannot be had; the grid is
// then empty (0 x 0) and every query answers as off it.
ErrorCode InitHoleGrid(int32_t width, int32_t height);
// Withdraws the arrays, frees the row table and empties the grid.
void ReleaseHoleGrid();

// What the grid lock publishes; sizes in bytes.
struct HoleGridArrays {
  HoleInfo* info = nullptr;
  int32_t* heights = nullptr;
  uint32_t heightBytes = 0;
  TerrainCell* cells[kDetailLevels] = {};  // .QF1, .QF2, .QF4, .QF8
  uint32_t cellBytes[kDetailLevels] = {};
  const uint8_t* masks = nullptr;
  uint32_t maskBytes = 0;
  const uint8_t* detail = nullptr;
  uint32_t detailBytes = 0;
  const uint8_t* coarseDetail = nullptr;
  uint32_t coarseDetailBytes = 0;
  const uint8_t* patterns = nullptr;
  uint32_t patternBytes = 0;
  HoleObject* objects = nullptr;
  const ObjectPicture* pictures = nullptr;  // 128 entries, by object id
};
// Publishes the arrays of a grid of the size InitHoleGrid set. false, and
// nothing published, when the heights or a cell array is missing or holds
// fewer bytes than the grid needs. The lie maps may be absent (a null
// table answers every lie with the cell's own).
bool PublishHoleGrids(const HoleGridArrays& arrays);
void WithdrawHoleGrids();

// On the grid or not: 0.5 <= u < W - 0.5 and 0.5 <= v < H - 0.5.
bool IsOnGrid(float x, float y);

// The world point of grid point cell, its stored height as z; z is -7.0
// when the point is off the grid by the point test (so in row 0 and
// column 0 too, whose heights are stored).
Vec3* GetCellPoint(Vec3* out, CellCoord cell);
Vec3* CellToPoint(CellCoord cell, Vec3* out);
// The centre of the cell (index mod W, index div W), z the ground there.
void CellIndexToPoint(int32_t cellIndex, Vec3* out);

// The ground height in yards: the plane of the cell's triangle under the
// point.
float GetTerrainHeight(float x, float y);
// The normal of that triangle, (-dz/dx, -dz/dy, 1), not normalised;
// (0, 0, 1) off the grid.
Vec3* GetTerrainNormal(Vec3* out, float x, float y);
// The mean of the cell's four corner heights, 16.16; off the grid the raw
// integer -7.
int32_t GetAverageHeight(float x, float y);
// The cell's lie byte (class << 4) without its masks; 0x90 off the grid.
uint8_t GetCoarseLieAt(float x, float y);
// The lie byte (class << 4, low nibble 0) at the point's sub-cell, refined
// by the cell's masks; 0x90 off the grid. Damaged lie maps end the
// refinement with the cell's own lie.
uint8_t GetLieAt(float x, float y);

// The home cell of the object whose footprint holds cellIndex (the index
// itself when its object byte is no link). The walk stops at the grid's
// edge and after W x H steps, so damaged links cannot loop.
int32_t FindObjectCell(int32_t cellIndex);

// The heading from one point to another (binary angle; callers keep the
// low 16 bits): 0 toward -y, 0x4000 toward -x, 0x8000 toward +y, 0xC000
// toward +x. Equal points give -16384.
int32_t GetHeadingTo(const Vec3* from, const Vec3* to);

// Sets (byte AND 0x0F) OR value in the sub-cells of the set runs of a
// run-length mask over the 256 sub-cells of a cell (rows of 16 in rising v,
// sub-cells in rising u). Code byte: bits 0-6 the run length, bit 7 set
// for a run inside the mask; a run never passes sub-cell 256 and a 0 byte
// advances nothing. Reads at most maskBytes bytes.
void ApplyLieMask(uint8_t* buffer, const uint8_t* mask, uint32_t maskBytes, uint8_t value);

// Calls run(start, length) for every set run of a mask, in order, with the
// runs cut as ApplyLieMask cuts them; reads at most maskBytes bytes.
template <typename Run>
void ForEachMaskRun(const uint8_t* mask, uint32_t maskBytes, Run run) {
  uint32_t done = 0;
  for (uint32_t k = 0; k < maskBytes && done < 256; ++k) {
    uint32_t n = mask[k] & 0x7F;
    if (n > 256 - done) n = 256 - done;
    if (n && (mask[k] & 0x80)) run(done, n);
    done += n;
  }
}
