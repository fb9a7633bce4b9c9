#include "round/game/game.h"

#include "app/res/course_data.h"
#include "course/terrain/terrain.h"

Game* gGame = nullptr;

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
