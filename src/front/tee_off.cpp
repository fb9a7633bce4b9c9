#include "front/tee_off.h"

#include <cstdio>

#include "app/audio/ambience.h"
#include "round/game/course_folders.h"
#include "app/ui/control.h"
#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "round/files/golfer_file.h"
#include "round/game/game.h"
#include "round/player/player.h"
#include "round/player/roster.h"

bool SetUpDefaultRound() {
  if (!CreateGame(GAME_TYPE_PRACTICE)) return false;
  Game* game = gGame;
  // A missing default course leaves the game on the course it had.
  SetCurrentCourse(&game->header, kDefaultCourseKey, 0);
  static_cast<PracticeGame*>(game)->holeMask = 1u << kDefaultRoundHole;
  game->header.holeCount = 1;
  game->header.currentHole = kDefaultRoundHole;
  game->header.firstHole = kDefaultRoundHole;
  for (int32_t i = 0; i < kRosterSlots; ++i)
    if (Player* p = game->roster->GetPlayer(i)) p->flags &= ~GOLFER_ACTIVE;
  Game::SetCurrentPlayer(&game->header, 0);
  Golfer golfer;
  golfer.InitDefaults(kDefaultRoundGolferId, 1);
  std::snprintf(golfer.name, sizeof golfer.name, "%s", kDefaultGolferName);
  Player* first = game->roster->GetPlayer(0);
  first->InitFromGolfer(kDefaultRoundGolferId, golfer);
  first->flags &= ~GOLFER_OUT;
  // The default golfer is a player golfer like those made on the golfers
  // screen: with a file of its own it stays in the game when the golfers
  // screen writes its roster back, and keeps its statistics. A file that is
  // there (or cannot be read) is left as it is; the round reads it.
  if (!FileSpec::FileExists(&gPlayersDir, GolferFileName(kDefaultGolferName).c_str())) SaveGolferFile(first, 1);
  return true;
}

void StartDefaultRound(Control* control) {
  if (!gGame || gGame->gameType != GAME_TYPE_PRACTICE || gDemoMode) StopAmbience();
  if (!EnsureCourseData(1)) {
    StartRangeAmbience();
    if (control) control->Draw(0);
    return;
  }
  gGame->description[0] = 0;
  if (gCurrentScreen) {
    Screen* old = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete old;
  }
  if (!control && !SetUpDefaultRound()) return;
  Game* game = gGame;
  // The human golfers' own files are read again.
  game->roster->ReloadGolferFiles();
  Game::SetCurrentPlayer(&game->header, 0);
  game->SetNetworkGame(0);
  // The trace says which game starts, for a person and for the tests.
  std::fprintf(stderr, "tee off: game type %u on %s, hole %u%s\n", unsigned(game->gameType),
               game->header.courseEntry.folder, unsigned(game->header.currentHole) + 1, gDemoMode ? " (demo)" : "");
  game->StartRound();
}

void StartDefaultGame() { StartDefaultRound(nullptr); }
