// A hole held in the loader's handles for tests: the grid size set, a
// HoleInfo block and zero-filled fine cells; everything the hole's
// routines make is freed again at the end.
#pragma once
#include <algorithm>
#include <initializer_list>
#include <cstdint>
#include <vector>

#include "course/load/grid_rebuild.h"
#include "course/load/hole_data.h"
#include "course/load/hole_objects.h"
#include "course/load/lie_masks.h"
#include "course/load/object_cell_lists.h"
#include "course/terrain/terrain.h"

// Puts a small hole straight into the loader's global handles, so that the loading routines can
// run on it. The state belongs to the globals and not to the object: constructing a second
// HeldHole frees what the first one held, and destroying either empties the handles for both. A
// test writes cells through C or Cells, runs the routine it checks, and calls Publish before it
// asks the terrain queries anything.
struct HeldHole {
  int32_t w, h;

  HeldHole(int32_t width, int32_t height) : w(width), h(height) {
    // Frees whatever an earlier holder left behind before the handles below are overwritten;
    // without this those blocks would be lost.
    Release();
    InitHoleGrid(w, h);
    gHoleInfoHandle = AllocHandle(sizeof(HoleInfo), MEM_ZERO);
    Info()->width = w;
    Info()->height = h;
    gHoleData.cells[0] = AllocHandle(static_cast<uint32_t>(w * h) * 4u, MEM_ZERO);
  }
  ~HeldHole() { Release(); }

  static void Release() {
    // Must come before the masks handle is freed below, because an open pool still holds a lock on
    // that handle and unlocks it here.
    ReleaseMaskPool();
    FreeHeldHandle(&gHoleInfoHandle);
    for (MemHandle* m : {&gHoleData.heights, &gHoleData.masks, &gHoleData.detail, &gHoleData.coarseDetail,
                         &gHoleData.patterns, &gOldLieMaps.detail, &gOldLieMaps.shapes, &gOldLieMaps.secondMasks})
      FreeHeldHandle(m);
    for (MemHandle& m : gHoleData.cells) FreeHeldHandle(&m);
    FreeObjectCellLists();
    for (HoleObject& o : gHoleObjectTable) ReleaseHoleObject(&o);
    gObjectIdLimit = 0;
    ReleaseHoleGrid();
  }

  // Blocks stay where they are until resized, so an unlocked address serves.
  static uint8_t* Data(MemHandle m) {
    auto* p = static_cast<uint8_t*>(LockHandle(m));
    UnlockHandle(m);
    return p;
  }
  HoleInfo* Info() { return reinterpret_cast<HoleInfo*>(Data(gHoleInfoHandle)); }
  TerrainCell* Cells(int level = 0) { return reinterpret_cast<TerrainCell*>(Data(gHoleData.cells[level])); }
  // Cells lie row by row: on a grid 16 wide, (7, 4) is index 7 + 4 * 16 = 71. The indices are not
  // checked.
  TerrainCell& C(int32_t i, int32_t j) { return Cells()[i + j * w]; }

  static MemHandle Table(const std::vector<uint8_t>& bytes) {
    const MemHandle m = AllocTableHandle(static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), Data(m));
    return m;
  }
  static std::vector<uint8_t> Bytes(MemHandle m) {
    const uint8_t* p = Data(m);
    return p ? std::vector<uint8_t>(p, p + GetHandleSize(m)) : std::vector<uint8_t>{};
  }

  // Publishes the held handles for the queries.
  bool Publish() {
    // Heights are made only if the test has not supplied its own; the zeroed block stands for a
    // flat hole.
    if (!gHoleData.heights) gHoleData.heights = AllocHandle(static_cast<uint32_t>(w * h) * 4u, MEM_ZERO);
    HoleGridArrays a;
    a.info = Info();
    a.heights = reinterpret_cast<int32_t*>(Data(gHoleData.heights));
    a.heightBytes = GetHandleSize(gHoleData.heights);
    for (int k = 0; k < kDetailLevels; ++k) {
      a.cells[k] = gHoleData.cells[k] ? Cells(k) : nullptr;
      a.cellBytes[k] = GetHandleSize(gHoleData.cells[k]);
    }
    a.masks = Data(gHoleData.masks);
    a.maskBytes = GetHandleSize(gHoleData.masks);
    a.detail = Data(gHoleData.detail);
    a.detailBytes = GetHandleSize(gHoleData.detail);
    a.patterns = Data(gHoleData.patterns);
    a.patternBytes = GetHandleSize(gHoleData.patterns);
    a.objects = gHoleObjectTable;
    return PublishHoleGrids(a);
  }
};
