#include <new>

#include "round/game/game.h"

int CreateGame(uint16_t type) {
  Game* game = new (std::nothrow) Game;
  if (!game) return 0;
  if (gGame) {
    game->header = gGame->header;
    delete gGame;
  }
  game->gameType = type;
  gGame = game;
  return 1;
}

void Game::ChooseCourse() {
  const int32_t byKey = header.courseEntry.folder[0] ? FindCourse(header.courseEntry.folder) : -1;
  if (byKey >= 0 && SetCurrentCourseIndex(&header, byKey)) return;
  const int32_t count = GetCourseCount();
  for (int32_t i = 0; i < count; ++i)
    if (SetCurrentCourseIndex(&header, i)) return;
}
