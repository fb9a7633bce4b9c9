// The loaded hole's data as the loader holds it: the header block and the
// members of the hole data archive, each in a memory handle of its own
// (0 while not held), and the object id bound of the cells.
#pragma once
#include <cstdint>

#include "app/util/memory.h"
#include "course/terrain/terrain.h"

// The HoleInfo block.
extern MemHandle gHoleInfoHandle;

struct HoleDataHandles {
  MemHandle heights;                // .QZH
  MemHandle cells[kDetailLevels];   // .QF1, .QF2, .QF4, .QF8
  MemHandle masks;                  // .QMD (the mask pool while one is open)
  MemHandle detail;                 // .QMT
  MemHandle coarseDetail;           // .QMB
  MemHandle patterns;               // .QM2
};
extern HoleDataHandles gHoleData;

// One more than the highest object type id in the cells' object bytes; 0
// while no hole is loaded. Object bytes at or above it are no objects.
extern int32_t gObjectIdLimit;

// A handle for a table of bytes (zero-filled). A table of no bytes still
// gets a handle, one byte long, so that "empty" and "missing" differ; its
// readers see no whole record in it.
MemHandle AllocTableHandle(uint32_t bytes);
// Frees a held handle and clears it.
void FreeHeldHandle(MemHandle* handle);

// A handle locked for the life of the object; bytes is 0 and data null when
// the handle is not valid.
struct LockedHandle {
  MemHandle handle;
  uint8_t* data;
  uint32_t bytes;
  explicit LockedHandle(MemHandle h)
      : handle(h), data(static_cast<uint8_t*>(LockHandle(h))), bytes(data ? GetHandleSize(h) : 0) {}
  ~LockedHandle() {
    if (data) UnlockHandle(handle);
  }
  LockedHandle(const LockedHandle&) = delete;
  LockedHandle& operator=(const LockedHandle&) = delete;
  TerrainCell* Cells() const { return reinterpret_cast<TerrainCell*>(data); }
};

// Whether the full-resolution cells are held for the whole grid.
bool FineCellsHeld();

// The hole data archive: its header member (.MIS) and the version tags.
constexpr uint32_t kHoleHeaderBytes = 72;
extern const char kHoleTagCurrent[17];  // "QRFADV HOLE V1.1"
extern const char kHoleTagOld[17];      // "QRFADV HOLE V1.0", loaded after a notice
extern const char kReprocessNotice[];
// The wrong-hole-file code: a tag of neither version, or a header or member
// that does not fit the grid it describes.
constexpr ErrorCode ERR_HOLE_FILE = 0x1c;

struct FileSpec;
// Reads the hole data archive archiveName ("H%02d.HBF") of the course
// folder into gHoleData and the HoleInfo block, marks the cup of the game's
// pin placement and builds the object cell lists. 7 for a name without
// ".", ERR_HOLE_FILE for a damaged or foreign header or a member too short
// for the grid, 2 for a member that cannot be loaded or no memory. Handles
// loaded before a failure stay held for FreeHoleGrids.
ErrorCode LoadHoleDataFiles(FileSpec* courseFolder, const char* archiveName);
