// The hole's object home cells sorted once, at load time, into the eight
// walk orders of the terrain view, grouped into the same lines as the walk,
// so that the view draws each sprite between the right terrain lines
// without searching the grid every frame.
//
// List k (0..7), little-endian: a table of one u32 per line, the byte
// offset of the line's block; then the blocks in table order, each a u32
// count and count entries {u16 column, u16 row, u32 object type id}.
// Lists 0 and 4 run by rows, 2 and 6 by columns, the odd ones by diagonals
// (W + H - 1 lines). Tee aiming markers and footprint cells are in no list.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/memory.h"
#include "course/terrain/terrain.h"

constexpr int kObjectCellLists = 8;
constexpr uint32_t kCellListEntryBytes = 8;

extern MemHandle gObjectCellLists[kObjectCellLists];

// The line layout of list k on a W x H grid: its number of lines, the first
// cell of line n and the step from cell to cell within a line.
int32_t CellListLineCount(int list, int32_t width, int32_t height);
CellCoord CellListLineStart(int list, int32_t n, int32_t width, int32_t height);
CellCoord CellListStep(int list);

// Builds the eight lists from the loaded .QF1 cells. ERR_MEMORY_FULL when
// memory runs out (the lists built so far stay held), ERR_INVALID_HANDLE
// when the cells are not held for the whole grid.
ErrorCode BuildObjectCellLists();
void FreeObjectCellLists();
