// The game-mode menu: the kind of game (stroke play, practice, tournament,
// skins, shoot-out) and its length (which holes, how many rounds), written
// into a new game.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "front/menus/menu_base.h"

class CaptionButton;
class SlidingGraphic;
class ToggleButton;

constexpr int kModeButtons = 5;

class ModeMenu : public MenuBase {
 public:
  int32_t form;  // 0 the front end's, 1 the network's
  SlidingGraphic* banner = nullptr;
  MenuTextArea* summary = nullptr;
  CaptionButton* finishButton = nullptr;
  CaptionButton* modeButtons[kModeButtons] = {};  // by game type; null where the form has none
  ToggleButton* optionButtons[kModeButtons] = {};
  const char* savedRow80 = nullptr;
  Brush bannerBrush{};

  explicit ModeMenu(int32_t form);
  ~ModeMenu() override;
  void Redraw() override;
  // A new game of the chosen mode and length; network sets its flag and
  // leaves the empty slots empty.
  void Apply(int network);
  // Shows the mode's option button alone and the summary of the choice.
  void ShowMode(int mode);
  void RefreshSummary();
};

extern ModeMenu* gModeMenu;
// Kept between openings.
extern uint16_t gMenuGameMode, gMenuRounds, gMenuHoles, gMenuFirstHole;

void OpenModeMenu();
void OpenModeMenuNet();
// The holes option of a length, and the rounds option of a count.
uint32_t HolesOption(uint16_t firstHole, uint16_t holes);
uint32_t RoundsOption(uint16_t rounds);
