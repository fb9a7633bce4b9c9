/*
 * Translates between a Game's view options and the choice numbers of the option rows, and runs the
 * dialog around that translation. A row number means the same in DisplayOptionRows, kRowValues,
 * ReadRow and SetDisplayRow, so a row must be moved or added in all four together. The constructor
 * loads the choices from gGame, firing a row changes only its button, and OK writes the rows back.
 */
#include "front/display_settings_dialog.h"

#include <new>

#include "app/res/vfile.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "front/dialog_image_button.h"
#include "round/game/game.h"
#include "round/player/golfer.h"

// Choice n has its name at place n + 1, after the label. "PIP 1:" fills all eight places with its
// label, six names and the closing "", so another camera needs a larger kDisplayOptionRowTexts.
const char* DisplayOptionRows[kDisplayOptionRowCount][kDisplayOptionRowTexts] = {
    {"Overhead:", "Off", "On", ""},
    {"Main view:", "Fixed", "Snap to lie", "Snap to pin", ""},
    {"PIP 1:", "Off", "Random", "Tower Cam", "Gallery", "Ball Cam", "Blimp Cam", ""},
    // The fourth value of the PIP 2 bits has no name: it reads as "Off".
    {"PIP 2:", "Off", "To lie", "To pin", ""},
    {"Target PIP", "Off", "Forward", "Reverse", ""},
    {"Camera:", "Normal", "Wide", ""},
    {"Fairway grid:", "Off", "Square", ""},
    {"Green grid:", "Off", "Square", "Circular", "Putting lines", ""},
};

namespace {

// The position centres the 400 by 330 dialog on an 800 by 600 screen.
constexpr int32_t kDialogX = 200, kDialogY = 135, kDialogW = 400, kDialogH = 330;
constexpr int32_t kRowX = 90, kRowY = 60, kRowStep = 25, kChoiceRight = 370;
constexpr const char* kTitle = "Display Settings";
constexpr const char* kDialogArchiveName = "gamedlog.viv";

// Offsets from the dialog's corner, not screen positions.
int32_t gCancelX = 121, gOkX = 267, gButtonsY = 290;

// Values by choice for the rows whose bits hold more than on and off; 0
// ends a row's list after its first entry.
constexpr uint32_t kMainView[] = {0, MAIN_VIEW_SNAP_TO_LIE, MAIN_VIEW_SNAP_TO_PIN};
// In the order of the row's names. "Random" is 0x3000, the values of "Gallery" and "Ball Cam"
// together, so a value must be compared whole and not bit by bit.
constexpr uint32_t kPip1[] = {0, 0x3000, 0x4000, 0x1000, 0x2000, 0x8000};
constexpr uint32_t kPip2[] = {0, 0x40000, 0x80000, 0x100000};
constexpr uint32_t kTargetPip[] = {0, 0x20, 0x40};
constexpr uint32_t kGreenGrid[] = {0, 0x100, 0x200, 0x400};
constexpr uint32_t kOnOff[] = {0, 1};

struct RowValues {
  const uint32_t* values;
  uint32_t count;
};
constexpr RowValues kRowValues[kDisplayOptionRowCount] = {
    {kOnOff, 2}, {kMainView, 3}, {kPip1, 6}, {kPip2, 4}, {kTargetPip, 3}, {kOnOff, 2}, {kOnOff, 2}, {kGreenGrid, 4},
};

// The on and off getters have to give exactly 1 for on: kOnOff lists no other nonzero value, and
// an unlisted one reads as choice 0.
uint32_t ReadRow(int row, Game* game) {
  switch (row) {
    case 0: return uint32_t(game->GetOverheadMap());
    case 1: return game->GetMainView();
    case 2: return game->GetPip1Camera();
    case 3: return game->GetPip2Mode();
    case 4: return game->GetTargetPip();
    case 5: return uint32_t(game->GetWideCamera());
    case 6: return uint32_t(game->GetFairwayGrid());
    case 7: return game->GetGreenGrid();
    default: return 0;
  }
}

}  // namespace

// A row or choice out of range gives 0, which is also each row's first value. Row 2 with choice 2
// gives 0x4000, "Tower Cam".
uint32_t DisplayRowValue(int row, uint32_t choice) {
  if (row < 0 || row >= kDisplayOptionRowCount) return 0;
  const RowValues& r = kRowValues[row];
  return choice < r.count ? r.values[choice] : 0;
}

uint32_t DisplayRowChoice(int row, Game* game) {
  if (!game || row < 0 || row >= kDisplayOptionRowCount) return 0;
  const uint32_t value = ReadRow(row, game);
  const RowValues& r = kRowValues[row];
  // The whole value has to match: a green grid value of 0x300, two grids at once, matches no entry
  // and falls through to 0, "Off".
  for (uint32_t i = 0; i < r.count; ++i)
    if (r.values[i] == value) return i;
  return 0;
}

void SetDisplayRow(int row, Game* game, uint32_t choice) {
  if (!game) return;
  const uint32_t v = DisplayRowValue(row, choice);
  switch (row) {
    case 0: game->SetOverheadMap(v ? 1 : 0); break;
    case 1: game->SetMainView(v); break;
    case 2: game->SetPip1Camera(v); break;
    case 3: game->SetPip2Mode(v); break;
    case 4: game->SetTargetPip(v); break;
    case 5: game->SetWideCamera(v ? 1 : 0); break;
    case 6: game->SetFairwayGrid(v ? 1 : 0); break;
    case 7: game->SetGreenGrid(v); break;
    default: break;
  }
}

// At 800 by 600 this gives 300 - 10 = 290 and 400 - 133 = 267. gCancelX is not computed and keeps
// its 121.
void InitDisplayOptionRows() {
  gButtonsY = gScreenHeight / 2 - 10;
  gOkX = gScreenWidth / 2 - (gScreenWidth / 2) / 3;
}

DisplaySettingsDialog::DisplaySettingsDialog()
    : AdvDialog(nullptr, nullptr, kDialogX, kDialogY, &gFontsDir, "qrfadv.ffn", kDialogW, kDialogH) {
  title = kTitle;
  // Has to run before the two buttons below are placed with these offsets.
  InitDisplayOptionRows();
  controls[DISPLAY_CANCEL] = AddDialogImageButton(this, DISPLAY_CANCEL, 'c', "btncance.fsh", x + gCancelX,
                                                  y + gButtonsY, OnControl);
  controls[DISPLAY_OK] = AddDialogImageButton(this, DISPLAY_OK, 'o', "btnok.fsh", x + gOkX, y + gButtonsY, OnControl);
  for (int row = 0; row < kDisplayOptionRowCount; ++row) {
    const int32_t ry = y + kRowY + kRowStep * row;
    auto* b = new (std::nothrow) OptionButton(x + kRowX, ry, x + kChoiceRight, ry, DisplayOptionRows[row], font, this,
                                              0, uint16_t(DISPLAY_FIRST_ROW + row), CONTROL_ENABLED | CONTROL_VISIBLE);
    if (!b) {
      ErrorBox(ERR_MEMORY_FULL, 0);
      continue;
    }
    b->fireCallback = OnControl;
    if (AddControl(b) != ERR_NONE) {
      delete b;
      // A row that could not be made leaves null in controls; ReadSettings and WriteSettings skip
      // it, so its option stays untouched.
      continue;
    }
    controls[DISPLAY_FIRST_ROW + row] = b;
  }
  if (Control* ok = controls[DISPLAY_OK]) {
    ok->SetHighlight(1);
    SetFocus(ok);
  }
  // Last, because it sets the choices on the buttons made above.
  ReadSettings();
}

DisplaySettingsDialog::~DisplaySettingsDialog() = default;

void DisplaySettingsDialog::Present(int32_t update) {
  // Drawn with 0 so that the title is in place before anything is shown; the frame is then marked
  // once, and flushed now only with update.
  AdvDialog::Draw(0);
  DrawTitle();
  InvalidateScreenRect(&frame);
  if (update) FlushScreen();
}

void DisplaySettingsDialog::ReadSettings() {
  for (int row = 0; row < kDisplayOptionRowCount; ++row)
    if (auto* b = static_cast<OptionButton*>(controls[DISPLAY_FIRST_ROW + row]))
      b->SetChoice(DisplayRowChoice(row, gGame));
}

void DisplaySettingsDialog::WriteSettings() {
  if (!gGame) return;
  for (int row = 0; row < kDisplayOptionRowCount; ++row)
    if (auto* b = static_cast<OptionButton*>(controls[DISPLAY_FIRST_ROW + row]))
      SetDisplayRow(row, gGame, b->GetChoice());
}

void DisplaySettingsDialog::OnControl(GenericControl* control) {
  // Gives null for a control with no dialog or with one of another class.
  auto* d = dynamic_cast<DisplaySettingsDialog*>(OwnerDialog(control));
  if (!d) return;
  switch (control->id) {
    case DISPLAY_CANCEL:
      d->EndModal(0);
      break;
    case DISPLAY_OK:
      d->WriteSettings();
      d->EndModal(1);
      break;
    default:
      // The option button has stepped its choice already.
      break;
  }
}

int32_t OpenDisplaySettings() {
  // The earlier state is put back at the end, so animations that were already suspended stay so.
  const int32_t suspended = GetAnimationsSuspended();
  SetAnimationsSuspended(1);
  // The archive is current only while the constructor loads the button images. It is taken off
  // before the modal loop, and only if it was really pushed; without it the dialog is still tried.
  const bool pushed = PushBigFile(&gUiDir, kDialogArchiveName) == ERR_NONE;
  auto* dialog = new (std::nothrow) DisplaySettingsDialog();
  if (pushed) PopBigFile();
  int32_t result = 0;
  if (dialog) {
    result = dialog->RunModal();
    delete dialog;
  } else {
    ErrorBox(ERR_MEMORY_FULL, 0);
  }
  SetAnimationsSuspended(suspended);
  return result;
}
