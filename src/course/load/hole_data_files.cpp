/*
 * Loads a hole's binary data into gHoleData and the HoleInfo block. LoadHoleDataFiles opens the
 * archive and hands its base name to LoadMembers, which checks the header, sets up the grid and
 * then takes the members one by one; the object cell lists are built last, when all of that has
 * worked. The header's cell numbers are checked before the grid is set up, because the pin cells
 * later serve as plain indexes into the finest cells. The first failure returns at once, and what
 * was loaded until then stays in gHoleData.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "app/res/vfile.h"
#include "app/util/cursor.h"
#include "course/load/hole_data.h"
#include "course/load/hole_objects.h"
#include "course/load/object_cell_lists.h"
#include "front/message_box.h"
#include "lib/sys/byteorder.h"
#include "round/game/game_queries.h"
#include "roundui/screen_root.h"

const char kHoleTagCurrent[17] = "QRFADV HOLE V1.1";
const char kHoleTagOld[17] = "QRFADV HOLE V1.0";
const char kReprocessNotice[] = "Hole data needs to be reprocessed.  Press OK to continue loading the data";

namespace {

// The header: at most its 72 bytes are taken; false when it is shorter or
// missing.
bool ReadHeader(const std::string& name, uint8_t header[kHoleHeaderBytes]) {
  const MemHandle m = LoadResourceFile(name.c_str());
  if (!m) return false;
  const auto* p = static_cast<const uint8_t*>(LockHandle(m));
  // The header buffer is filled only when all 72 bytes are there. After a false result it holds
  // nothing usable.
  const bool whole = p && GetHandleSize(m) >= kHoleHeaderBytes;
  if (whole) std::memcpy(header, p, kHoleHeaderBytes);
  if (p) UnlockHandle(m);
  FreeHandle(m);
  return whole;
}

// A member into *slot (what it held before is freed); its size in *bytes.
bool LoadMember(const std::string& base, const char* extension, MemHandle* slot, uint64_t* bytes = nullptr) {
  FreeHeldHandle(slot);
  *slot = LoadResourceFile((base + extension).c_str());
  // The size is 0 after a failed load, so a count from an earlier member cannot linger in the
  // caller's variable.
  if (bytes) *bytes = *slot ? GetHandleSize(*slot) : 0;
  return *slot != 0;
}

bool CellInGrid(int32_t cell, int32_t w, int32_t h) { return cell >= 0 && cell < w * h; }

void ShowReprocessNotice() {
  SetWaitCursor(0);
  // Input is unblocked while the box is up. The earlier value is put back, so a caller that had
  // input blocked finds it so again.
  const int32_t blocked = std::exchange(gInputBlocked, 0);
  ShowMessageBox(kReprocessNotice, 1);
  gInputBlocked = blocked;
  BeginWaitCursor();
}

ErrorCode LoadMembers(const std::string& base) {
  uint8_t mis[kHoleHeaderBytes];
  if (!ReadHeader(base + ".MIS", mis)) return ERR_HOLE_FILE;
  if (std::memcmp(mis, kHoleTagCurrent, 16) != 0) {
    if (std::memcmp(mis, kHoleTagOld, 16) != 0) return ERR_HOLE_FILE;
    ShowReprocessNotice();
  }
  const int32_t w = getle32s(mis + 16), h = getle32s(mis + 20);
  // The sides are bounded first and the product is taken in 64 bits, so two huge sides cannot wrap
  // round to a small count that passes.
  if (w < 1 || h < 1 || w > kMaxGridSide || h > kMaxGridSide || int64_t{w} * h > kMaxGridPoints) return ERR_HOLE_FILE;
  int32_t pins[kPinPlacements], tees[kTeeSets], aims[kTeeSets];
  // Little-endian 32-bit words. The third tee cell, for example, is read at byte 40 + 4 * 2 = 48.
  for (int k = 0; k < kPinPlacements; ++k) pins[k] = getle32s(mis + 28 + 4 * k);
  for (int k = 0; k < kTeeSets; ++k) tees[k] = getle32s(mis + 40 + 4 * k);
  for (int k = 0; k < kTeeSets; ++k) aims[k] = getle32s(mis + 56 + 4 * k);
  // Every cell the loader and the game index must lie on the grid.
  for (int32_t c : pins)
    if (!CellInGrid(c, w, h)) return ERR_HOLE_FILE;
  for (int k = 0; k < kTeeSets; ++k)
    if (!CellInGrid(tees[k], w, h) || !CellInGrid(aims[k], w, h)) return ERR_HOLE_FILE;
  const int32_t limit = getle32s(mis + 24);
  // A negative limit becomes 0 and one above kHoleObjectTypes is cut to it, so an id below
  // gObjectIdLimit fits a table of that many types.
  gObjectIdLimit = limit < 0 ? 0 : (limit > kHoleObjectTypes ? kHoleObjectTypes : limit);

  // A block that exists is reused with the fields it already holds, such as flags and ground; only
  // the size and the pin, tee and aim cells are written here.
  if (!gHoleInfoHandle) gHoleInfoHandle = AllocHandle(sizeof(HoleInfo), MEM_ZERO);
  if (!gHoleInfoHandle) return ERR_MEMORY_FULL;
  {
    LockedHandle info(gHoleInfoHandle);
    if (info.bytes < sizeof(HoleInfo)) return ERR_MEMORY_FULL;
    auto* hole = reinterpret_cast<HoleInfo*>(info.data);
    hole->width = w;
    hole->height = h;
    const ErrorCode err = InitHoleGrid(w, h);
    if (err != ERR_NONE) return err == ERR_MEMORY_FULL ? err : ERR_HOLE_FILE;
    std::memcpy(hole->pinCells, pins, sizeof pins);
    std::memcpy(hole->teeCells, tees, sizeof tees);
    std::memcpy(hole->teeAimCells, aims, sizeof aims);
  }

  // Four bytes for each grid point: a 100 x 80 grid needs at least 32000 bytes of heights and as
  // many of finest cells. Longer members are accepted.
  const uint64_t gridBytes = uint64_t(w) * uint64_t(h) * 4;
  uint64_t bytes = 0;
  if (!LoadMember(base, ".QZH", &gHoleData.heights, &bytes)) return ERR_MEMORY_FULL;
  if (bytes < gridBytes) return ERR_HOLE_FILE;
  if (!LoadMember(base, ".QF1", &gHoleData.cells[0], &bytes)) return ERR_MEMORY_FULL;
  if (bytes < gridBytes) return ERR_HOLE_FILE;
  const ErrorCode marked = MarkObjectFootprints();
  if (marked != ERR_NONE) return marked;
  static const char* const kCoarse[] = {".QF2", ".QF4", ".QF8"};
  for (int k = 1; k < kDetailLevels; ++k) {
    if (!LoadMember(base, kCoarse[k - 1], &gHoleData.cells[k], &bytes)) return ERR_MEMORY_FULL;
    const LevelExtent& e = gLevelExtents[k];
    if (bytes < uint64_t(e.columns) * uint64_t(e.rows) * 4) return ERR_HOLE_FILE;
  }

  // The cup of the placement in play carries the flag; the others nothing.
  {
    LockedHandle cells(gHoleData.cells[0]);
    if (!cells.data) return ERR_INVALID_HANDLE;
    TerrainCell* c = cells.Cells();
    // All pins are cleared before the flag is set, so the flag survives when two placements share
    // a cell. Without a game, or with a placement out of range, placement 0 is used.
    for (int32_t p : pins) c[p].object = 0;
    const uint16_t placement = gGame && CurrentGameHeader()->pinPlacement < kPinPlacements ? CurrentGameHeader()->pinPlacement : 0;
    c[pins[placement]].object = PIN_FLAG1;
  }

  if (!LoadMember(base, ".QMD", &gHoleData.masks) || !LoadMember(base, ".QMT", &gHoleData.detail) ||
      !LoadMember(base, ".QMB", &gHoleData.coarseDetail) || !LoadMember(base, ".QM2", &gHoleData.patterns))
    return ERR_MEMORY_FULL;
  return ERR_NONE;
}

}  // namespace

ErrorCode LoadHoleDataFiles(FileSpec* courseFolder, const char* archiveName) {
  const char* dot = std::strrchr(archiveName, '.');
  if (!dot) return ERR_FILE_NOT_FOUND;
  // "H07.HBF" gives "H07", to which each member's extension is added.
  const std::string base(archiveName, static_cast<size_t>(dot - archiveName));
  // A missing archive leaves the members to be found as loose files.
  // A push refused because two levels are held must not be popped.
  if (PushBigFile(courseFolder, archiveName) == ERR_UNKNOWN) return ERR_UNKNOWN;
  const ErrorCode err = LoadMembers(base);
  PopBigFile();
  if (err != ERR_NONE) return err;
  return BuildObjectCellLists();
}
