// The game options dialog: the current player's course conditions
// (fairway, green, rough, wind) and a level row as option rows, with Cancel
// and OK; OK writes the conditions back into the player and redraws the
// round's view. A reduced Setup dialog; nothing opens it yet (Setup offers
// the same settings in the round).
#pragma once
#include <cstdint>

#include "app/ui/adv_dialog.h"

class Control;
class GenericControl;
class Player;

enum GameOptionsControl : uint16_t {
  GAME_OPTIONS_CANCEL = 0,
  GAME_OPTIONS_OK = 1,
  GAME_OPTIONS_LEVEL = 2,
  GAME_OPTIONS_FAIRWAY = 3,
  GAME_OPTIONS_GREEN = 4,
  GAME_OPTIONS_ROUGH = 5,
  GAME_OPTIONS_WIND = 6,
  kGameOptionsControls = 7,
};

class GameOptionsDialog : public AdvDialog {
 public:
  GameOptionsDialog();
  ~GameOptionsDialog() override;
  void Present(int32_t update) override;

  // The rows from gCurPlayer's bytes (a byte outside a row's values leaves
  // its choice), and back.
  void LoadFromPlayer();
  void ApplyToPlayer();
  // OK applies first; either ends the dialog with the button's id.
  static void OnButton(GenericControl* button);

  Control* controls[kGameOptionsControls] = {};
};

// Runs the dialog over the round: 1 after OK (the view is then redrawn), 0
// after Cancel or Esc.
int32_t RunGameOptionsDialog();
