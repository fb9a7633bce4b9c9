// Loading a hole and letting it go again: where the hole's files are found
// (the installation, then the game disc, then the disc the player is asked
// for), the order in which the description, the score card, the hole data
// archive and the horizon are read, and the release of all of it.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/file_spec.h"

// Hole numbers count from 1. 0 on success; a failed description or score
// card shows its box and the load goes on; the hole data files and the
// horizon pieces fail it. Cancel at the disc prompt shows kHoleNeedsDiscText
// and gives ERR_USER_ABORT.
ErrorCode LoadHole(int32_t courseIndex, int32_t hole);
extern const char kHoleNeedsDiscText[];
// The box of a failed hole load, but none after a cancelled disc prompt, a
// horizon piece or an object image that could not be loaded, which have
// said why already.
void ShowHoleLoadError(ErrorCode err);
// Horizon piece k (0..11) "%s%02d.fsh" of gHorizonName from the course
// folder; a failure is shown and returned.
ErrorCode LoadHorizonPiece(int k);
// Releases what the description and the score card loaded. 0.
ErrorCode UnloadHole();
// Releases the grids, lie maps and cell lists. 0.
ErrorCode FreeHoleGrids();
// Faults in every page the shot will draw or query.
void PageLockHoleData();

// Makes an archive of the folder current, always in memory of its own. 1
// when it became current, else 0 after its boxes (7 for a missing file,
// then 2).
int OpenVivArchive(const char* name, FileSpec* folder);

// The shapes every round draws: the blimp camera's spin sprites, the impact
// effects' banks and the wind flags; stops at the first failure, shown.
ErrorCode LoadCommonShapes(FileSpec* folder);
void FreeCommonShapes();
// The main font and the common shapes from the program folder; the code of
// finding that folder.
ErrorCode LoadGlobalResources();
