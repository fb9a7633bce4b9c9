/*
 * Walks the fine cells in eight directions and writes, for each direction, a compact list of the
 * object homes met on each line. CellListLineCount, CellListLineStart and CellListStep define the
 * walk alone, and BuildObjectCellLists follows them over the grid. Each list is first assembled in
 * one scratch block, reused for all eight, and then copied into a handle of its exact size.
 */
#include "course/load/object_cell_lists.h"

#include "app/util/cursor.h"
#include "course/load/hole_data.h"
#include "course/load/hole_objects.h"
#include "lib/sys/byteorder.h"

MemHandle gObjectCellLists[kObjectCellLists] = {};

namespace {

// Decides both how large the scratch is and what is written into it, so the counting pass and the
// walks must keep using this same test.
bool IsListedHome(uint8_t b) { return b != 0 && !(b & kFootprintFlag) && !IsTeeAim(b); }

}  // namespace

int32_t CellListLineCount(int list, int32_t width, int32_t height) {
  switch (list & 7) {
    case 0:
    case 4: return height;
    case 2:
    case 6: return width;
    default: return width + height - 1;
  }
}

CellCoord CellListLineStart(int list, int32_t n, int32_t w, int32_t h) {
  switch (list & 7) {
    case 0: return {0, n};
    case 1: return n < w ? CellCoord{w - 1 - n, 0} : CellCoord{0, n - w + 1};
    case 2: return {w - 1 - n, 0};
    case 3: return n < h ? CellCoord{w - 1, h - 1 - n} : CellCoord{w - 2 - (n - h), 0};
    case 4: return {w - 1, h - 1 - n};
    case 5: return n < w ? CellCoord{n, h - 1} : CellCoord{w - 1, h - 2 - (n - w)};
    case 6: return {n, h - 1};
    default: return n < h ? CellCoord{0, n} : CellCoord{n - h + 1, h - 1};
  }
}

CellCoord CellListStep(int list) {
  static const CellCoord kSteps[8] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  return kSteps[list & 7];
}

ErrorCode BuildObjectCellLists() {
  if (!FineCellsHeld()) return ERR_INVALID_HANDLE;
  LockedHandle locked(gHoleData.cells[0]);
  const TerrainCell* cells = locked.Cells();
  const int32_t w = gGridWidth, h = gGridHeight;

  // The scratch holds the longest list: 8 bytes a line (its table entry and
  // its count) and 8 an object, for every object is in every list once.
  uint32_t homes = 0;
  for (int32_t k = 0; k < w * h; ++k)
    if (IsListedHome(cells[k].object)) ++homes;
  // w + h - 1 is the line count of the diagonal lists and is never less than w or h, so the row
  // and column lists fit as well.
  const uint32_t scratchBytes = 8u * static_cast<uint32_t>(w + h - 1) + kCellListEntryBytes * homes;
  auto* scratch = static_cast<uint8_t*>(AllocPtr(scratchBytes, 0));
  if (!scratch) return ERR_MEMORY_FULL;

  ErrorCode result = ERR_NONE;
  for (int list = 0; list < kObjectCellLists && result == ERR_NONE; ++list) {
    const int32_t lines = CellListLineCount(list, w, h);
    const CellCoord step = CellListStep(list);
    uint32_t at = 4u * static_cast<uint32_t>(lines);
    for (int32_t n = 0; n < lines; ++n) {
      putle32(scratch + 4 * n, at);
      // The number of entries is known only after the line has been walked, so its place is kept
      // and filled in afterwards.
      uint8_t* count = scratch + at;
      at += 4;
      uint32_t found = 0;
      for (CellCoord c = CellListLineStart(list, n, w, h); c.i >= 0 && c.i < w && c.j >= 0 && c.j < h;
           c.i += step.i, c.j += step.j) {
        const uint8_t b = cells[c.i + c.j * w].object;
        if (!IsListedHome(b)) continue;
        putle16(scratch + at, static_cast<uint32_t>(c.i));
        putle16(scratch + at + 2, static_cast<uint32_t>(c.j));
        putle32(scratch + at + 4, b);
        at += kCellListEntryBytes;
        ++found;
      }
      putle32(count, found);
    }
    StepWaitCursor();
    // The previous list goes before its replacement is allocated. If that allocation fails, this
    // list ends up empty and the later ones keep what they held before the call.
    FreeHeldHandle(&gObjectCellLists[list]);
    gObjectCellLists[list] = AllocHandle(at, 0);
    uint8_t* to = static_cast<uint8_t*>(LockHandle(gObjectCellLists[list]));
    if (!to) {
      FreeHeldHandle(&gObjectCellLists[list]);
      result = ERR_MEMORY_FULL;
      break;
    }
    CopyBytes(to, scratch, static_cast<int32_t>(at));
    UnlockHandle(gObjectCellLists[list]);
  }
  FreePtr(scratch);
  return result;
}

void FreeObjectCellLists() {
  for (MemHandle& h : gObjectCellLists) FreeHeldHandle(&h);
}
