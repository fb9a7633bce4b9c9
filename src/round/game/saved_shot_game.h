// The saved-shot replay: a game of its own kind that plays one saved shot
// again. It loads the hole the shot was played on, stands the golfer on the
// spot with the settings of the moment, points the camera as it was and
// flies the ball from the stored launch, so that the shot ends where it
// ended the first time. It borrows gGame and gCurPlayer for the length of
// the replay and gives them back when it is deleted; of the golf messages
// it answers only the Ok that ends it.
#pragma once
#include <cstdint>

#include "round/game/game.h"

struct SavedShotRecord;

class SavedShotGame : public Game {
 public:
  // Reads the record from "SAVESHOT" and applies it; loaded tells whether
  // that worked.
  explicit SavedShotGame(const char* fileName);
  ~SavedShotGame() override;
  void StartRound() override;
  void EndRound() override;
  // The target arc, the power meter and the in-round root's play panels
  // shown or hidden with redraw; nothing without the in-round root.
  static void ShowPlayControls(int show);

  uint32_t loaded = 0;
  int32_t courseMissing = 0;  // -1 when the record's course is not installed
  Game* previousGame = nullptr;  // not owned
  Player* previousPlayer = nullptr;
  SavedShotRecord* record = nullptr;  // owned
  Player* shooter = nullptr;
  Player* shooterSettings = nullptr;
  uint16_t pinPlacement = 0;
  // The first failure of StartRound (the hole, its grids, the screens), 0
  // when the shot was played.
  ErrorCode startError = ERR_NONE;
};

// The game view's wind direction for a wind vector (x, y): the binary angle
// the wind indicator shows for it.
int32_t WindDirectionOfVector(float x, float y);

// Plays the saved shot of that name in "SAVESHOT": 0 started; ERR_MEMORY_FULL
// without memory for the game; ERR_VOLUME_NOT_FOUND when its course is not
// installed; ERR_UNKNOWN when the record cannot be read or is out of range.
// gGame stays as it was in each of these. A replay whose hole or screens
// fail is reported, taken down again and the highlights reopened; its code
// is returned.
ErrorCode StartSavedShotReplay(const char* fileName);
