// For the tests and fuzz targets of the round's files: the folders pointed
// at a test's own installation, and a game of some type as gGame with its
// four player slots.
#pragma once
#include <cstdint>

#include "app/util/file_spec.h"
#include "round/game/game.h"
#include "round/player/roster.h"

namespace filestest {

// The installation and the Players folder are both the folder given.
inline void UseFolders(const FileSpec& folder) {
  gInstallDir = folder;
  gPlayersDir = folder;
}

// A roster given to a game that had none; the game does not own it.
inline Roster*& GivenRoster() {
  static Roster* roster = nullptr;
  return roster;
}

inline Game* MakeGame(uint16_t type) {
  if (!CreateGame(type) || !gGame) return nullptr;
  if (!gGame->roster) gGame->roster = GivenRoster() = new Roster;
  return gGame;
}

inline void FreeGame() {
  if (gGame && gGame->roster == GivenRoster()) {
    delete GivenRoster();
    gGame->roster = nullptr;
  }
  GivenRoster() = nullptr;
  delete gGame;
  gGame = nullptr;
}

// After something else deleted gGame: the roster it was given goes too.
inline void ForgetGame() {
  delete GivenRoster();
  GivenRoster() = nullptr;
}

}  // namespace filestest
