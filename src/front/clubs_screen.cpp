/*
 * Edits the clubs in the edited golfer's bag through a panel laid over the current screen.
 * OpenClubsScreen builds the panel, which makes itself the current screen and sets its check boxes
 * from the bag's bits. The bag then stays as it was until Done, when ClubBoxesMask turns the boxes
 * back into bits. Deleting the screen puts back the pixels and the screen below, so anything
 * opened over it has to close first.
 */
#include "front/clubs_screen.h"

#include <new>

#include "app/ui/advmenu.h"
#include "app/ui/image_button.h"
#include "app/ui/text_control.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/offscreen.h"
#include "front/confirm_dialog.h"
#include "front/front_text.h"
#include "front/golfer_editor.h"
#include "front/golfer_text.h"
#include "front/message_box.h"
#include "round/player/player.h"

// Indexed by the club's bit in the bag, as are the name rows and gClubCheckBoxes, so the order is
// not the order on the panel: columns are 51 apart, rows 31.
const ClubCheckBoxPlace ClubCheckBoxLayout[kClubCount] = {
    {175, 422}, {175, 453}, {226, 422}, {226, 453}, {175, 484}, {226, 484}, {226, 515}, {175, 515}, {277, 391},
    {277, 422}, {277, 453}, {277, 484}, {277, 515}, {328, 391}, {328, 422}, {328, 453}, {328, 484},
};
ClubsScreen* gClubsScreen = nullptr;
TextCheckBox* gClubCheckBoxes[kClubCount] = {};

namespace {
constexpr uint32_t kShown = CONTROL_ENABLED | CONTROL_VISIBLE;
constexpr uint32_t kPutterColour = 0x0F44;

OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }
OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

FfnFont FontOf(Screen* s) {
  if (auto* menu = dynamic_cast<AdvMenu*>(s)) return menu->font;
  if (auto* clubs = dynamic_cast<ClubsScreen*>(s)) return clubs->font;
  return nullptr;
}

}  // namespace

// The initialisers read gCurrentScreen for the screen below and its font, so they must run before
// the body replaces it.
ClubsScreen::ClubsScreen(FfnFont given)
    : previous(gCurrentScreen), previousSeenMouse(SeenMousePosition()), font(given ? given : FontOf(gCurrentScreen)) {
  gCurrentScreen = this;
  Brush::Load(&panel, &gMenusDir, "bgclubs.fsh", 0, 0, 0, 0);
  const int32_t w = panel.loaded ? panel.width : 0, h = panel.loaded ? panel.height : 0;
  rect = Rect{kClubsPanelX, kClubsPanelY, kClubsPanelX + w, kClubsPanelY + h};
  // Both copies are taken before the panel is drawn; later ones would put the panel back on
  // closing.
  savedDrawn = new (std::nothrow) SavedPixels(rect);
  savedErase = new (std::nothrow) SavedPixels(rect);
  if (savedErase) savedErase->SaveFrom(1);
  if (panel.loaded) Brush::Draw(&panel, Drawn(), kClubsPanelX, kClubsPanelY);
  // Drawn ahead of the copy to the Erase buffer, so the title belongs to the background.
  if (font) {
    SetFfnFont(font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
    DrawText(165, 387, gGolferEditorText[kEditorClubsTitleRow]);
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  }
  InvalidateScreenRect(&rect);
  // The panel is the background that the controls erase to.
  CopyBufferRect(EraseBuffer(), &rect, Drawn(), &rect);

  if (auto* done = new (std::nothrow) ImageButton(this, 0, 0, CONTROL_KIND_BUTTON, kShown, 0, "button1")) {
    done->SetNormalImage("butdone.fsh", 315, 507, ANIM_END_LOOP, 0, 1);
    done->SetHighlightImage("butdone.fsh", 315, 507, ANIM_END_LOOP, 0, 2);
    done->pressedImage = ShellAnimation::FromUiArchive("butdone.fsh", 315, 507, ANIM_END_LOOP, 0, 2, 0);
    done->fireCallback = OnDone;
    if (AddToScreen(this, done)) done->Draw(0);
  }
  const uint32_t bag = gEditedGolfer ? gEditedGolfer->bag : 0;
  for (int i = 0; i < kClubCount; ++i) {
    gClubCheckBoxes[i] = nullptr;
    // Without CONTROL_ENABLED the putter's box cannot be clicked, yet it is still counted, so Done
    // writes its bit back unchanged.
    const bool putter = i == kPutterBit;
    auto* box = new (std::nothrow)
        TextCheckBox(ClubCheckBoxLayout[i].x, ClubCheckBoxLayout[i].y, gGolferEditorText[kEditorClubNameRow + i], font,
                     this, 0, kAlignLeft, uint16_t(i), CONTROL_KIND_BUTTON, putter ? CONTROL_VISIBLE : kShown,
                     0, "click1");
    if (!box) {
      ErrorBox(ERR_MEMORY_FULL, 0);
      continue;
    }
    if ((bag >> i) & 1) box->style |= STYLE_ON;
    if (putter) box->highlightColour = kPutterColour;
    if (!AddToScreen(this, box)) continue;
    gClubCheckBoxes[i] = box;
    box->Draw(0);
  }
}

ClubsScreen::~ClubsScreen() {
  if (savedErase) savedErase->Restore(1);
  if (savedDrawn) savedDrawn->Restore(0);
  InvalidateScreenRect(&rect);
  delete savedDrawn;
  delete savedErase;
  if (panel.loaded) Brush::Free(&panel);
  if (gClubsScreen == this) {
    gClubsScreen = nullptr;
    for (TextCheckBox*& b : gClubCheckBoxes) b = nullptr;
  }
  gCurrentScreen = previous;
  // A pointer moved while the panel was up is a move for the screen below.
  if (previous) SetSeenMousePosition(previousSeenMouse);
}

// Boxes 0, 1 and 16 checked give 0x10003 and a count of 3; a null box counts as unchecked.
uint32_t ClubBoxesMask(int* selected) {
  uint32_t mask = 0;
  int n = 0;
  for (int i = 0; i < kClubCount; ++i)
    if (gClubCheckBoxes[i] && gClubCheckBoxes[i]->Selected()) {
      mask |= 1u << i;
      ++n;
    }
  if (selected) *selected = n;
  return mask;
}

void ClubsScreen::OnDone(GenericControl*) {
  int selected = 0;
  const uint32_t mask = ClubBoxesMask(&selected);
  // Replaces the low 17 bits (0x1FFFF) and keeps those above. It comes before the count check, so
  // a refused selection of 15 is already in the bag while the panel stays up.
  if (gEditedGolfer) gEditedGolfer->bag = (gEditedGolfer->bag & ~((1u << kClubCount) - 1)) | mask;
  if (selected > kMaxClubsInBag) {
    // The dialog makes itself the current screen and its button deletes it, so no pointer is kept.
    // Two equal (null) actions leave it with OK alone. The font is passed because the dialog finds
    // an owner's font only for an AdvDialog or AdvMenu.
    new ConfirmDialog(gGolferEditorText[kEditorTooManyClubsRow], nullptr, nullptr, 300, 225, nullptr,
                      gClubsScreen ? gClubsScreen->font : nullptr);
    return;
  }
  if (auto* clubs = dynamic_cast<ClubsScreen*>(gCurrentScreen)) delete clubs;
}

void OpenClubsScreen() {
  auto* clubs = new (std::nothrow) ClubsScreen(nullptr);
  if (!clubs) return ErrorBox(ERR_MEMORY_FULL, 0);
  gClubsScreen = clubs;
}
