/*
 * Builds a modal dialog over a saved copy of the pixels it covers and puts those pixels back on
 * destruction. The constructor creates the option buttons, the name field and the two image
 * buttons, and Present draws the title and name label over the base dialog. Clicks reach OnButton,
 * which holds back OK while the name is empty; otherwise the clicked button's id becomes the
 * EndModal result.
 */
#include "net/new_game_dialog.h"

#include <new>

#include "app/res/ffn_font.h"
#include "app/ui/edit_field.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "front/dialog_image_button.h"
#include "front/message_box.h"
#include "net/club_house.h"
#include "net/comm.h"
#include "net/lobby_screen.h"
#include "net/net_screen_parts.h"

namespace {

constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;

const char* const kModeChoices[] = {"Mode:",        "Tournament",   "Stroke front 9", "Stroke back 9",
                                    "Stroke all 18", "Skins front 9", "Skins back 9",   "Skins all 18",
                                    "Shoot-out",     nullptr};
const char* const kLevelChoices[] = {"Level:", "Novice", "Amateur", "Pro", nullptr};

bool AddTo(Screen* s, Control* c) { return AddScreenControl(s, c); }

}  // namespace

// Size and place follow the screen: at 640 by 480 the dialog is 240 by 160 with its corner at
// (200, 160).
NewGameDialog::NewGameDialog(uint32_t mode, uint32_t level)
    : AdvDialog(nullptr, nullptr, (gScreenWidth - (gScreenWidth / 2 - 80)) / 2,
                (gScreenHeight - (gScreenHeight / 2 - 80)) / 2, &gFontsDir, "qrfadv.ffn", gScreenWidth / 2 - 80,
                gScreenHeight / 2 - 80) {
  title = gNewSessionLabel;
  hideOnEnd = 0;
  redrawOwnerOnClose = 0;
  savedRect = Rect{x - kDialogFrameWidth, y - kDialogFrameWidth, x + width + kDialogFrameWidth,
                   y + height + kDialogFrameWidth};
  // Must run before the dialog is drawn, or the copy would hold the dialog itself.
  SaveDrawnArea(savedRect, &savedBackground);
  const int32_t buttonY = gScreenHeight / 2 - 120;
  const int32_t cancelX = (gScreenWidth / 2 - 80) - (gScreenWidth / 2 - 80) / 3;
  AddDialogImageButton(this, 0, KEY_ESCAPE, "btncance.fsh", x + cancelX, y + buttonY, OnButton);
  ok = AddDialogImageButton(this, 1, 0, "btnok.fsh", x + 109, y + buttonY, OnButton);
  // The pointer ends up null when the button can't be allocated or added, so test it before use.
  modeButton = new (std::nothrow) OptionButton(x + 80, y + 60, x + 240, y + 60, kModeChoices, font, this, 'm', 2, kShown);
  if (modeButton && AddTo(this, modeButton)) modeButton->SetChoice(mode);
  else modeButton = nullptr;
  levelButton =
      new (std::nothrow) OptionButton(x + 80, y + 85, x + 240, y + 85, kLevelChoices, font, this, 'l', 3, kShown);
  if (levelButton && AddTo(this, levelButton)) levelButton->SetChoice(level);
  else levelButton = nullptr;
  nameField = new (std::nothrow) EditField(x + 80, y + 110, gScreenWidth / 2 - 180, font, this, "", 31, 0,
                                           kAlignLeft, 4, CONTROL_KIND_TEXT_ENTRY, kShown);
  if (nameField && AddTo(this, nameField)) {
    // The name is shown to the players, never made a file name.
    nameField->allowReservedChars = 1;
    // Ends with 1, the same result as the OK button's id.
    nameField->fireCallback = [](GenericControl* c) {
      if (auto* d = static_cast<NewGameDialog*>(OwnerDialog(c))) d->EndModal(1);
    };
    nameField->SetHighlight(1);
    SetFocus(nameField);
  } else {
    nameField = nullptr;
  }
}

NewGameDialog::~NewGameDialog() {
  // Pixels go back first; the invalidation then covers the same rectangle, frame included.
  RestoreDrawnArea(savedRect, savedBackground);
  InvalidateScreenRect(&savedRect);
}

void NewGameDialog::Present(int32_t update) {
  AdvDialog::Present(update);
  if (font) {
    SetFfnFont(font, &gOffscreens[gDrawnOffscreen], kAlignLeft, 0xFFFF, 0, 0, 1);
    DrawFfnText(x + 20, y + 110, "Name:", 5);
  }
  DrawTitle();
}

void NewGameDialog::OnButton(GenericControl* c) {
  auto* d = static_cast<NewGameDialog*>(OwnerDialog(c));
  if (!d) return;
  // Only OK (id 1) needs a name, so Cancel (id 0) passes. A missing name field counts as an empty
  // name, and returning here keeps the dialog open.
  if (c->id == 1 && (!d->nameField || !d->nameField->buffer[0])) {
    ShowMessageBox(GetCommType() == CONN_INTERNET ? "Please enter a name for the Game/Tournament."
                                                  : "Please enter a name for the Game.",
                   1, kBoxOk, "No name specified");
    return;
  }
  d->EndModal(c->id);
}
