/*
 * Runs a modal dialog that edits four course conditions of gCurPlayer as rows of named choices.
 * The constructor makes the buttons and rows and fills the rows from the player; OnButton writes
 * them back on OK and ends the dialog with the button's id, which RunGameOptionsDialog turns into
 * its result. Small byte tables translate between a row's choice number and the value the player
 * stores. A row that could not be made stays null in controls and is passed over in both
 * directions.
 */
#include "front/game_options_dialog.h"

#include <new>

#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "course/view/game_view.h"
#include "front/dialog_image_button.h"
#include "round/game/game_queries.h"
#include "round/player/player.h"

namespace {
// The dialog's size and its rows' places, from the 800 x 600 screen.
constexpr int32_t kWidth = 800 / 2 - 80, kHeight = 600 / 2 - 50;
// With kWidth at 320 the rows are 180 wide and start at (320 - 180) / 2 = 70, so they stand
// centred.
constexpr int32_t kRowX = (kWidth - (800 / 2 - 220)) / 2, kRowWidth = 800 / 2 - 220;
constexpr int32_t kRowY[5] = {60, 85, 110, 135, 160};
// Offsets inside the dialog: OK starts at 320 - 320 / 3 = 214.
constexpr int32_t kCancelX = 121, kOkX = kWidth - kWidth / 3, kButtonsY = 600 / 2 - 90;

// The label comes first and choices are counted from 0 after it, so "novice" is choice 0.
const char* const kLevelRow[] = {"level:", "novice", "amateur", "pro", "tour", "simulation", "custom", ""};
const char* const kFairwayRow[] = {"fairway:", "damp", "normal", "dry", ""};
const char* const kGreenRow[] = {"green:", "slow", "normal", "fast", ""};
const char* const kRoughRow[] = {"rough:", "light", "heavy", ""};
const char* const kWindRow[] = {"wind:", "calm", "breezy", "windy", ""};
// Must keep the order of the ids from GAME_OPTIONS_LEVEL on, because the constructor uses one
// index for both.
const char* const* const kRows[5] = {kLevelRow, kFairwayRow, kGreenRow, kRoughRow, kWindRow};

// Each row's choices in order, as the player's byte values.
constexpr uint8_t kFairwayBytes[] = {2, 1, 0};
constexpr uint8_t kGreenBytes[] = {2, 1, 0};
constexpr uint8_t kRoughBytes[] = {0, 1};
constexpr uint8_t kWindBytes[] = {0, 1, 2};

// Selects the choice whose table entry equals value: fairway byte 0 stands at index 2, "dry". The
// cast gives null for a missing row, which is then skipped.
template <size_t N>
void ShowByte(Control* c, const uint8_t (&bytes)[N], uint8_t value) {
  auto* row = dynamic_cast<OptionButton*>(c);
  if (!row) return;
  for (size_t i = 0; i < N; ++i)
    if (bytes[i] == value) return row->SetChoice(uint32_t(i));
}

// The way back from ShowByte: choice 0 of the fairway row stores 2. A choice beyond the table
// leaves the player's byte as it was.
template <size_t N>
void TakeByte(Control* c, const uint8_t (&bytes)[N], uint8_t* value) {
  auto* row = dynamic_cast<OptionButton*>(c);
  if (!row) return;
  const uint32_t i = row->GetChoice();
  if (i < N) *value = bytes[i];
}

}  // namespace

GameOptionsDialog::GameOptionsDialog()
    : AdvDialog(nullptr, nullptr, (800 - kWidth) / 2, (600 - kHeight) / 2, &gFontsDir, "qrfadv.ffn", kWidth, kHeight) {
  title = "game options";
  controls[GAME_OPTIONS_CANCEL] =
      AddDialogImageButton(this, GAME_OPTIONS_CANCEL, 0, "btncance.fsh", x + kCancelX, y + kButtonsY, OnButton);
  DialogImageButton* ok = AddDialogImageButton(this, GAME_OPTIONS_OK, 0, "btnok.fsh", x + kOkX, y + kButtonsY, OnButton);
  controls[GAME_OPTIONS_OK] = ok;
  // The focus goes to OK only if that button could be made.
  if (ok) {
    ok->SetHighlight(1);
    SetFocus(ok);
  }
  // Index r gives the place, the texts and the id together: r = 1 is the fairway row, id 3, at y +
  // 85.
  for (int r = 0; r < 5; ++r) {
    const uint16_t id = uint16_t(GAME_OPTIONS_LEVEL + r);
    auto* row = new (std::nothrow) OptionButton(x + kRowX, y + kRowY[r], x + kRowX + kRowWidth, y + kRowY[r], kRows[r],
                                                font, this, 0, id, CONTROL_ENABLED | CONTROL_VISIBLE);
    if (!row) continue;
    if (AddControl(row) != ERR_NONE) {
      delete row;
      continue;
    }
    controls[id] = row;
  }
  // Comes last because it sets choices on the rows made above.
  LoadFromPlayer();
}

GameOptionsDialog::~GameOptionsDialog() = default;

void GameOptionsDialog::Present(int32_t) {
  AdvDialog::Draw(0);
  DrawTitle();
  InvalidateScreenRect(&frame);
}

void GameOptionsDialog::LoadFromPlayer() {
  const Player* p = gCurPlayer;
  if (!p) return;
  ShowByte(controls[GAME_OPTIONS_WIND], kWindBytes, p->wind);
  ShowByte(controls[GAME_OPTIONS_FAIRWAY], kFairwayBytes, p->fairway);
  ShowByte(controls[GAME_OPTIONS_GREEN], kGreenBytes, p->green);
  ShowByte(controls[GAME_OPTIONS_ROUGH], kRoughBytes, p->rough);
}

void GameOptionsDialog::ApplyToPlayer() {
  Player* p = gCurPlayer;
  if (!p) return;
  TakeByte(controls[GAME_OPTIONS_FAIRWAY], kFairwayBytes, &p->fairway);
  TakeByte(controls[GAME_OPTIONS_GREEN], kGreenBytes, &p->green);
  TakeByte(controls[GAME_OPTIONS_WIND], kWindBytes, &p->wind);
  TakeByte(controls[GAME_OPTIONS_ROUGH], kRoughBytes, &p->rough);
  // The level row is shown only: it changes nothing.
}

// The choices are applied while the dialog and its rows still exist; the caller deletes them after
// RunModal.
void GameOptionsDialog::OnButton(GenericControl* button) {
  auto* d = static_cast<GameOptionsDialog*>(OwnerDialog(button));
  if (!d) return;
  if (button->id == GAME_OPTIONS_OK) d->ApplyToPlayer();
  d->EndModal(button->id);
}

// The result compared with 1 is the id of the OK button. The dialog is deleted before the view is
// drawn again.
int32_t RunGameOptionsDialog() {
  auto* dialog = new (std::nothrow) GameOptionsDialog;
  if (!dialog) return 0;
  const int32_t result = dialog->RunModal();
  delete dialog;
  if (result != 1) return 0;
  if (CurrentGameView()) {
    CurrentGameView()->DrawOverlay();
    CurrentGameView()->RedrawWidgets();
  }
  return 1;
}
