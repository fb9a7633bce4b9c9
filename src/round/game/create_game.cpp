// Making the game of a mode, choosing its course, and keeping its players
// playable when the course or the installation changes under them.
#include <cstring>
#include <new>

#include "round/game/course_folders.h"
#include "app/util/error_box.h"
#include "round/game/game.h"
#include "round/game/internet_tournament.h"
#include "round/game/match_modes.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/commentary/commentary.h"

namespace {

// The caller owns the new game; a type without a case gives null.
Game* MakeGame(uint16_t type) {
  switch (type) {
    case GAME_TYPE_STROKE:
      return new StrokeGame;
    case GAME_TYPE_NET_TOURNAMENT:
      return new InternetTournamentGame;
    case GAME_TYPE_PRACTICE:
      return new PracticeGame;
    case GAME_TYPE_SKINS:
      return new SkinsGame;
    case GAME_TYPE_SHOOTOUT:
      return new ShootoutGame;
    case GAME_TYPE_TOURNAMENT:
      return new TournamentGame;
    default:
      return nullptr;
  }
}

}  // namespace

int CreateGame(uint16_t type) {
  Game* previous = gGame;
  gGame = MakeGame(type);
  // A lead announced in the last game is no lead in this one.
  gLastLeadMargin = 0;
  // Everything is copied before the delete, because ~Game frees the old roster. Assign fills the
  // new game's own roster, so the two never share one. ~Game also clears gCurPlayer if it pointed
  // into the old roster.
  if (previous && gGame) {
    gGame->version = previous->version;
    if (gGame->roster && previous->roster) gGame->roster->Assign(*previous->roster);
    gGame->header = previous->header;
    gGame->gameOver = previous->gameOver;
    gGame->roundRunning = previous->roundRunning;
    gGame->networkGame = previous->networkGame;
    delete previous;
  }
  if (gGame && gGame->roster) gGame->roster->ResetOrder();
  return gGame ? 1 : 0;
}

int SetCurrentCourse(GameHeader* header, const char* name, int isFullName) {
  if (isFullName) {
    ErrorBoxText("Code called SetCurrentCourse() with courseFullName", 1);
    return 0;
  }
  // A null or unknown name returns 0 with the header unchanged.
  if (!name) return 0;
  const int32_t index = FindCourse(name);
  if (index < 0) return 0;
  return SetCurrentCourseIndex(header, index);
}

void Game::ChooseCourse() {
  const int32_t count = GetCourseCount();
  if (count > 0) {
    // The folder name is tried first; if it cannot be selected, the list is walked from index 0
    // and the first course that can be selected is kept.
    if (header.courseEntry.folder[0] && SetCurrentCourse(&header, header.courseEntry.folder, 0)) return;
    for (int32_t i = 0; i < count; ++i)
      if (SetCurrentCourseIndex(&header, i)) return;
  }
  ErrorBoxText("No courses found!", 1);
}

// The first mismatch condemns the computer players after it as well, without checking them. With
// computer players in slots 1, 2 and 3 and a mismatch at 2, slot 1 is kept while 2 and 3 are
// rebuilt.
void Game::RefreshComputerPro() {
  if (!roster) return;
  bool stale = false;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !(p->flags & GOLFER_ACTIVE) || !(p->flags & GOLFER_COMPUTER)) continue;
    if (!stale) {
      // An id past the profile count, as after a change to a smaller field, is never looked up and
      // counts as stale.
      const uint8_t* record = p->golferId < GetProfileGolferCount() ? GetProRecord(p->golferId) : nullptr;
      stale = !record || std::strncmp(p->name, reinterpret_cast<const char*>(record + kGolferRecordNameOffset),
                                      sizeof p->name - 1) != 0;
    }
    if (!stale) continue;
    Golfer fresh;
    // The id comes from the slot, so two rebuilt players never get the same one.
    fresh.InitDefaults(kGenericGolfers + i, p->IsHuman() ? 1 : 0);
    p->InitFromGolfer(kGenericGolfers + i, fresh);
  }
}

int Game::CheckGolferData() {
  if (!roster) return 1;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
    // Installed first, then on the disc; the player may give up with Esc.
    while (!Golfer::LocateArtFiles(p->golferId)) {
      if (PromptInsertDisc(header.courseEntry.folder, 1) == PROMPT_CANCELLED) {
        ErrorBox(ERR_READ, 0);
        return 0;
      }
      // Confirming the box does not prove the disc is there: it is located again and the same
      // golfer is checked once more, so a wrong disc brings the prompt back.
      LocateGameDisc();
    }
  }
  return 1;
}
