/*
 * Keeps the handles of the loaded hole and its object id bound, and judges by handle size whether
 * the finest cells cover the grid.
 */
#include "course/load/hole_data.h"

MemHandle gHoleInfoHandle = 0;
HoleDataHandles gHoleData = {};
int32_t gObjectIdLimit = 0;

MemHandle AllocTableHandle(uint32_t bytes) { return AllocHandle(bytes ? bytes : 1, MEM_ZERO); }

void FreeHeldHandle(MemHandle* handle) {
  if (*handle) FreeHandle(*handle);
  *handle = 0;
}

bool FineCellsHeld() {
  return gGridWidth > 0 && gGridHeight > 0 &&
         GetHandleSize(gHoleData.cells[0]) >= static_cast<uint64_t>(gGridWidth) * gGridHeight * sizeof(TerrainCell);
}
