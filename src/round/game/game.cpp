#include "round/game/game.h"

#include "app/res/course_data.h"

Game* gGame = nullptr;

int SetCurrentCourseIndex(GameHeader* header, int32_t index) {
  CourseListEntry entry;
  if (index < 0 || index > 0xFFFF || GetCourseEntry(index, &entry) != ERR_NONE) return 0;
  header->courseIndex = uint16_t(index);
  header->courseEntry = entry;
  SetCourseDataPaths();
  return 1;
}
