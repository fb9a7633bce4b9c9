// Older lie-map tables and cells of any bytes through the conversion, the
// coarse rebuild, the cell pictures, the footprints and the cell lists:
// nothing reads or writes outside the hole's handles.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "course/load/grid_rebuild.h"
#include "course/load/hole_data.h"
#include "course/load/hole_objects.h"
#include "course/load/lie_masks.h"
#include "course/load/object_cell_lists.h"

namespace {

// Cuts the next n bytes off the input into a table of their own and moves data and size on. An n
// beyond the rest is lowered to it, so a short input yields short or empty tables.
MemHandle Take(const uint8_t*& data, size_t& size, size_t n) {
  if (n > size) n = size;
  const MemHandle h = AllocTableHandle(static_cast<uint32_t>(n));
  if (n) std::memcpy(LockHandle(h), data, n), UnlockHandle(h);
  data += n;
  size -= n;
  return h;
}

// Puts the globals back after each input, because the fuzzer runs many inputs in one process and a
// leftover handle would carry over.
void FreeAll() {
  ReleaseMaskPool();
  for (MemHandle* m : {&gHoleInfoHandle, &gHoleData.heights, &gHoleData.masks, &gHoleData.detail,
                       &gHoleData.coarseDetail, &gHoleData.patterns, &gOldLieMaps.detail, &gOldLieMaps.shapes,
                       &gOldLieMaps.secondMasks})
    FreeHeldHandle(m);
  for (MemHandle& m : gHoleData.cells) FreeHeldHandle(&m);
  FreeObjectCellLists();
  ReleaseHoleGrid();
  gObjectIdLimit = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int32_t kW = 9, kH = 7;
  if (size < 4) return 0;
  // Each split is at most 255 of 1024, so the three tables take less than three quarters and the
  // rest goes to the mask stream. With 2048 bytes a split of 128 gives 256.
  const size_t split[3] = {data[0], data[1], data[2]};
  const uint8_t reach = data[3] & 7;
  data += 4;
  size -= 4;
  if (InitHoleGrid(kW, kH) != ERR_NONE) return 0;
  gHoleInfoHandle = AllocHandle(sizeof(HoleInfo), MEM_ZERO);
  auto* info = static_cast<HoleInfo*>(LockHandle(gHoleInfoHandle));
  info->width = kW;
  info->height = kH;
  UnlockHandle(gHoleInfoHandle);
  gHoleData.cells[0] = AllocHandle(kW * kH * 4, MEM_ZERO);
  // The 63 cells need 252 bytes; a shorter input leaves the last cells zero.
  const size_t cellBytes = size < kW * kH * 4u ? size : kW * kH * 4u;
  std::memcpy(LockHandle(gHoleData.cells[0]), data, cellBytes);
  UnlockHandle(gHoleData.cells[0]);
  data += cellBytes;
  size -= cellBytes;
  const size_t total = size;
  gOldLieMaps.detail = Take(data, size, total * split[0] / 1024);
  gOldLieMaps.shapes = Take(data, size, total * split[1] / 1024);
  gOldLieMaps.secondMasks = Take(data, size, total * split[2] / 1024);
  gHoleData.masks = Take(data, size, size);

  // Made once for the process and shared by the objects, which is why the table entries are
  // cleared at the end.
  static MemHandle image = AllocHandle(4, 0);
  for (int id = 0x20; id < 0x60; ++id) {
    gHoleObjectTable[id].image.image = id % 3 ? image : 0;
    gHoleObjectTable[id].leftReach = static_cast<uint8_t>(reach + id % 4);
  }
  MarkObjectFootprints();
  BuildObjectCellLists();
  ConvertOldLieMaps();
  uint8_t lie[256], overlay[256];
  {
    const auto* cells = static_cast<const TerrainCell*>(LockHandle(gHoleData.cells[0]));
    for (int32_t k = 0; k < kW * kH; ++k) {
      BuildCellLiePicture(cells[k], lie);
      BuildCellOverlayPicture(cells[k], overlay);
    }
    UnlockHandle(gHoleData.cells[0]);
  }
  RebuildCoarseCells();
  // Blocks from the corner (0, 0), from inside at (4, 2), and from the last cell (8, 6), where 15
  // of the 16 cells lie past the edge.
  for (int32_t first : {0, 4 + 2 * kW, kW * kH - 1}) AssembleCoarseBlock(first, lie, overlay, 4);
  ResampleCoarseLies();
  for (HoleObject& o : gHoleObjectTable) o.image.image = 0;
  FreeAll();
  return 0;
}
