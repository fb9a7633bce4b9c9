// The Setup dialog of a round: the current golfer's level with its presets,
// shaft, tee, mulligans, tap-ins, risk meter, power guide, putting caddie,
// the game's putting lines, shot caddie and the course conditions. OK
// writes them back to the golfer (and the game's green grid), saves a
// local human golfer's file and, before the first stroke of a hole, moves
// the ball to a newly chosen tee.
#pragma once
#include <cstdint>

#include "app/ui/adv_dialog.h"

class GenericControl;
class DialogImageButton;

// Controls by id: 0 Cancel, 1 OK, then the fourteen option rows.
enum SetupControl : uint16_t {
  SETUP_CANCEL = 0,
  SETUP_OK = 1,
  SETUP_LEVEL = 2,
  SETUP_SHAFT = 3,
  SETUP_TEE = 4,
  SETUP_MULLIGANS = 5,
  SETUP_TAP_INS = 6,
  SETUP_RISK_METER = 7,
  SETUP_POWER_GUIDE = 8,
  SETUP_PUTTING_CADDIE = 9,
  SETUP_PUTTING_LINES = 10,
  SETUP_SHOT_CADDIE = 11,
  SETUP_FAIRWAY = 12,
  SETUP_GREEN = 13,
  SETUP_ROUGH = 14,
  SETUP_WIND = 15,
  SETUP_CONTROLS = 16,
};
constexpr int kSetupOptionRows = 14;
constexpr int kSetupRowTexts = 8;
constexpr int32_t kSetupWidth = 500, kSetupHeight = 400;

// Each row's label, its choices and an empty text, from the round's texts.
extern const char* SetupOptionRows[kSetupOptionRows][kSetupRowTexts];
void InitSetupOptionRows();

// The choices each level's preset gives the eleven preset rows.
struct SetupPreset {
  uint16_t id;
  uint32_t choice;
};
constexpr int kSetupPresetRows = 11;
extern const SetupPreset SetupLevelPresets[4][kSetupPresetRows];

class SetupDialog : public AdvDialog {
 public:
  SetupDialog();
  ~SetupDialog() override;

  void LoadSettings();
  void SaveSettings();
  void Present(int32_t update) override;
  static void OnControl(GenericControl* control);

  OptionButton* Row(uint16_t id) const;
  uint32_t Choice(uint16_t id) const;

  GenericControl* controls[SETUP_CONTROLS] = {};
  uint8_t teeWhenFilled = 0;
  // The Putting lines row and the game's green grid as the dialog was
  // filled: OK changes the grid only when the row was changed.
  uint32_t linesWhenFilled = 0, gridWhenFilled = 0;
};

// Runs the dialog over the round for the current player: 1 after OK, 0
// after Cancel or Escape (or without a game, a player or the dialog).
int32_t OpenSetupDialog();
