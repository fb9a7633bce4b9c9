// Rebuilding a loaded hole's lie maps and coarse cell arrays in memory: the
// conversion of the older lie-map layout into detail records, patterns and
// a pooled mask stream; the coarse arrays of the level-of-detail steps 2, 4
// and 8 sampled from the fine cells; and the sub-cell pictures of cells and
// coarse cells.
//
// Everything works on the loader's handles (gHoleData) of a hole whose grid
// size is set, while its grids are not published: the handles it replaces
// would leave the published pointers behind.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/memory.h"
#include "course/terrain/terrain.h"

// The older lie-map layout, beside the old mask stream in .QMD:
//   detail records, 8 bytes, numbered from 1 by the cells' bytes 0-1:
//     u8 class A, u8 class B, u16 shape index, u32 overlay mask offset (0 none);
//   shape records, 10 bytes: u32 mask 1 offset, u32 overlay part offset
//     (0 none), u16 second-mask record index;
//   second-mask records, 8 bytes: u32 mask 2 offset, u32 overlay part offset.
struct OldLieMapHandles {
  MemHandle detail, shapes, secondMasks;
};
extern OldLieMapHandles gOldLieMaps;
constexpr uint32_t kOldDetailBytes = 8;
constexpr uint32_t kOldShapeBytes = 10;
constexpr uint32_t kOldSecondMaskBytes = 8;

// The work buffers of the coarse rebuilds hold at most this much of a table.
constexpr uint32_t kRebuildWorkBytes = 524288;

// Converts the older layout into new .QMT, .QM2 and .QMD and renumbers the
// cells' records in index order. A record that names what its tables do not
// hold, or an overlay record that covers nothing, leaves its cell plain.
// ERR_MEMORY_FULL, with the cells and masks as they were, when the work
// tables cannot be had or more cells name records than 16 bits can number;
// ERR_INVALID_HANDLE when the cells or the old detail table are not held.
// A mask the pool cannot take later leaves its cell plain and gives
// ERR_MEMORY_FULL once the conversion is done.
ErrorCode ConvertOldLieMaps();

// Byte 2 (lie and shade) of every cell of the coarse array of step s
// (2, 4 or 8) from the fine cell at its level point.
void SampleCoarseCells(int32_t step);
// New zero-filled coarse arrays sampled from the fine cells, an empty .QMB,
// the converted patterns of .QM2 carried over and the pooled masks stored
// again. ERR_MEMORY_FULL when memory runs out before anything changed, or
// (with the tables kept and no sampling) when a coarse array cannot be had;
// ERR_INVALID_HANDLE when the fine cells are not held.
ErrorCode RebuildCoarseCells();
// Samples the coarse arrays again; .QMB and .QM2 stay as they are.
void ResampleCoarseLies();

// The 16 x 16 sub-cell picture of a fine cell's lie classes (0..15): 1 and
// the picture filled when the cell has a detail record with class A, else
// 0 and the picture untouched.
int BuildCellLiePicture(const TerrainCell& cell, uint8_t* picture);
// Its overlay (0xFF shaded, 0 not): 1 when the record has one, else 0.
int BuildCellOverlayPicture(const TerrainCell& cell, uint8_t* picture);
// One cell's share of a coarse cell's picture: every s-th sub-cell of every
// s-th row, 16 / s to a row of the destination, whose rows are 16 apart.
void DownsampleBlock(const uint8_t* picture, uint8_t* destination, int32_t step);
void FillBlock(uint8_t value, uint8_t* destination, int32_t step);
// The pictures of the coarse cell covering the s x s fine cells from
// firstCell on; liePicture may be null. Cells past the grid's edge fill
// their shares with 0.
void AssembleCoarseBlock(int32_t firstCell, uint8_t* liePicture, uint8_t* overlayPicture, int32_t step);
