// The modes screen: the mode of the game being prepared (practice, stroke
// play, tournament, skins, shoot-out) and its length, with the mode's logo
// and description. "Main menu" makes a game of the choice and saves it as
// the last game; "Cancel" leaves the game as it was.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/ui/advmenu.h"

class SwitchButton;

constexpr int kModeCount = 5;
// Game type by display order, and the rows of their texts.
extern const uint16_t kModeByIndex[kModeCount];

class ModesScreen : public AdvMenu {
 public:
  ModesScreen();
  ~ModesScreen() override;
  void Enter() override;
  void Leave() override;

  Brush logos[kModeCount]{};
};

// The working state, from the current game at OpenModesScreen to ApplyModes.
struct ModesWorkingState {
  uint16_t mode = 0;
  uint16_t rounds = 1;
  uint16_t holes = 18;
  uint16_t firstHole = 0;
  SwitchButton* currentGroup = nullptr;
  ModesScreen* screen = nullptr;
  SwitchButton* holesSwitches[3] = {};   // All 18, Front 9, Back 9
  SwitchButton* roundsSwitches[3] = {};  // 4 rounds, 2 rounds, 1 round
};
extern ModesWorkingState gModes;

void OpenModesScreen();
// The shown mode (by game type): redraws logo and description when it
// changes, nothing when it is the one shown.
void SelectMode(uint16_t mode);
// Shows the switch group of the working mode with its choice on, bringing
// the holes or rounds in line with the mode.
void UpdateSwitchGroups();
// "Main menu": a new game of the choice, saved as the last game.
void ApplyModes();
