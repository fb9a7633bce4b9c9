#include "round/game/game.h"

#include "app/res/course_data.h"
#include "app/util/cursor.h"
#include "app/util/memory.h"
#include "course/load/hole_loader.h"
#include "course/render/render_scratch.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"

Game* gGame = nullptr;
uint32_t gGolfState = 0;

int SetCurrentCourseIndex(GameHeader* header, int32_t index) {
  CourseListEntry entry;
  if (index < 0 || index > 0xFFFF || GetCourseEntry(index, &entry) != ERR_NONE) return 0;
  header->courseIndex = uint16_t(index);
  header->courseEntry = entry;
  SetCourseDataPaths();
  return 1;
}

Vec3* Game::GetPinPosition(Vec3* out) const {
  *out = {0.0f, 0.0f, 0.0f};
  if (!gHoleInfo) return out;
  // A placement outside the hole's three (a damaged saved game) plays the first.
  const uint16_t placement = header.pinPlacement < kPinPlacements ? header.pinPlacement : 0;
  CellIndexToPoint(gHoleInfo->pinCells[placement], out);
  return out;
}

// Only the least of it yet: the view itself comes with the renderer.
void Game::RefreshHoleDisplay() { shotInProgress = 0; }

ErrorCode Game::LoadHoleData() {
  BeginWaitCursor();
  FreeRenderScratch();
  ErrorCode err = UnloadHole();
  if (err == ERR_NONE) err = FreeHoleGrids();
  if (err != ERR_NONE) ErrorBox(err, 0);
  CompactMemory();
  err = LoadHole(header.courseIndex, header.currentHole + 1);
  if (err == ERR_NONE) err = AllocRenderScratch();
  if (err == ERR_NONE) err = LockHoleGrids();
  return err;
}
