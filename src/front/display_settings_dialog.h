// The "Display Settings" dialog of the round's Settings menu: eight option
// rows over the view options of the golfer whose options the game uses
// (the local player in a network game): the overhead map, how the main
// view follows the ball, the two picture-in-picture views, the target
// view, the camera's width and the fairway and green grids. OK writes the
// rows the player changed; Cancel and Escape change nothing.
#pragma once
#include <cstdint>

#include "app/ui/adv_dialog.h"

class Game;
class GenericControl;

constexpr int kDisplayOptionRowCount = 8;
// Each row: its label, the names of its choices in order, then "".
constexpr int kDisplayOptionRowTexts = 8;
extern const char* DisplayOptionRows[kDisplayOptionRowCount][kDisplayOptionRowTexts];

// Control indices, which are also their ids: Cancel, OK, then the rows.
enum DisplaySettingsControl : uint16_t {
  DISPLAY_CANCEL = 0,
  DISPLAY_OK = 1,
  DISPLAY_FIRST_ROW = 2,
};
constexpr int kDisplaySettingsControls = DISPLAY_FIRST_ROW + kDisplayOptionRowCount;

// The choice a row shows for a game's current options (a value the row
// does not list reads as choice 0), and the value a choice stands for.
uint32_t DisplayRowChoice(int row, Game* game);
uint32_t DisplayRowValue(int row, uint32_t choice);
// Writes the value of the choice through the row's setter.
void SetDisplayRow(int row, Game* game, uint32_t choice);

class DisplaySettingsDialog : public AdvDialog {
 public:
  DisplaySettingsDialog();
  ~DisplaySettingsDialog() override;

  void Present(int32_t update) override;
  // Every row's choice from the game (a value the row has no name for
  // shows as its first choice); WriteSettings gives the game every row's
  // choice, so that OK leaves the options as the dialog shows them.
  void ReadSettings();
  void WriteSettings();
  static void OnControl(GenericControl* control);

  Control* controls[kDisplaySettingsControls] = {};
};

// Fills the Cancel and OK places from the screen's size.
void InitDisplayOptionRows();
// 0 after Cancel or Escape, 1 after OK.
int32_t OpenDisplaySettings();
