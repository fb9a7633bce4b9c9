#include "front/confirm_dialog.h"

#include <algorithm>
#include <initializer_list>

#include "app/ui/adv_dialog.h"
#include "app/ui/advmenu.h"
#include "app/ui/image_button.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "front/message_box.h"
#include "lib/gfx/window.h"

namespace {

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

constexpr int32_t kTextMargin = 10;

// The owner's font: a dialog's or a menu's.
FfnFont OwnerFont(Screen* owner) {
  if (auto* d = dynamic_cast<AdvDialog*>(owner)) return d->font;
  if (auto* m = dynamic_cast<AdvMenu*>(owner)) return m->font;
  return nullptr;
}

ImageButton* MakeButton(ConfirmDialog* dialog, const char* bank, int32_t x, int32_t y, FireCallback action,
                        std::initializer_list<int16_t> hotKeys) {
  auto* b = new ImageButton(dialog, 0, 0, CONTROL_KIND_BUTTON, CONTROL_ENABLED | CONTROL_VISIBLE, 0, "button1");
  // Normal, pressed and highlighted are the bank's frames 1, 2 and 3.
  b->normalImage = ShellAnimation::FromArchive(bank, &gUiDir, x, y, 0, 0, 1, 0);
  b->pressedImage = ShellAnimation::FromArchive(bank, &gUiDir, x, y, 0, 0, 2, 0);
  b->highlightImage = ShellAnimation::FromArchive(bank, &gUiDir, x, y, 0, 0, 3, 0);
  int n = 0;
  for (int16_t k : hotKeys) b->hotKeys[n++] = k;
  b->hotKeys[n] = 0;
  b->fireCallback = action;
  if (dialog->AddControl(b) != ERR_NONE) {
    delete b;
    return nullptr;
  }
  b->Draw(0);
  return b;
}

}  // namespace

ConfirmDialog::ConfirmDialog(const char* text, ConfirmAction ok, ConfirmAction cancel, int32_t x, int32_t y,
                             const char* image, FfnFont font)
    : owner(gCurrentScreen), ownerSeenMouse(SeenMousePosition()), okAction(ok), cancelAction(cancel) {
  gCurrentScreen = this;
  Brush::Load(&picture, &gMenusDir, image ? image : kConfirmPicture, 0, 0, 0, 0);
  const int32_t w = picture.loaded ? picture.width : 0, h = picture.loaded ? picture.height : 0;
  const Rect screen = Drawn()->rect;
  if (x == -1) x = (screen.right - screen.left) / 2 - w / 2;
  if (y == -1) y = (screen.bottom - screen.top) / 2 - h / 2;
  rect = Rect{x, y, x + w, y + h};

  savedDrawn = new SavedPixels(rect);
  savedErase = new SavedPixels(rect);
  savedErase->SaveFrom(1);

  if (picture.loaded) Brush::Draw(&picture, Drawn(), x, y);
  InvalidateScreenRect(&rect);

  if (!font) font = OwnerFont(owner);
  if (!font && LoadFfnFont(&ownFont_, &gFontsDir, "qrfadv.ffn", 8) == ERR_NONE) font = ownFont_;
  if (text && font && Drawn()->window) {
    // Wrapped inside the margins and kept on the picture.
    Window* win = Drawn()->window;
    const int32_t minx = win->minx, miny = win->miny, maxx = win->maxx, maxy = win->maxy;
    const Rect inner{rect.left + kTextMargin, rect.top, rect.right - kTextMargin, rect.bottom};
    setwindowclip(win, std::max(inner.left, minx), std::max(inner.top, miny), std::min(inner.right, maxx),
                  std::min(inner.bottom, maxy));
    SetFfnFont(font, Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
    const int32_t line = GetFontHeight();
    DrawTextWrapped(kTextMargin, text, &inner, line);
    setwindowclip(win, minx, miny, maxx, maxy);
  }
  // Erasing a button brings back the panel, not the screen below it.
  CopyBufferRect(&gOffscreens[gEraseOffscreen], &rect, Drawn(), &rect);

  okButton = MakeButton(this, "btnok.fsh", x + w - 135, y + h - 30, OnOk, {'o'});
  if (cancelAction != okAction)
    cancelButton = MakeButton(this, "btncance.fsh", x + w - 50, y + h - 30, OnCancel, {'c', KEY_ESCAPE});
  // Enter answers the question with OK, as in every other box; Tab can
  // still take the focus to Cancel first.
  if (okButton) {
    okButton->SetHighlight(1);
    SetFocus(okButton);
  }
}

ConfirmDialog::~ConfirmDialog() {
  if (savedDrawn) savedDrawn->Restore(0);
  if (savedErase) savedErase->Restore(1);
  delete savedDrawn;
  delete savedErase;
  InvalidateScreenRect(&rect);
  Brush::Free(&picture);
  FreeFfnFont(&ownFont_);
  gCurrentScreen = owner;
  // The owner takes a pointer moved while the panel was up as a move, so
  // the button that opened the panel does not stay lit away from it.
  if (owner) SetSeenMousePosition(ownerSeenMouse);
}

namespace {
void Close(ConfirmAction ConfirmDialog::*which) {
  auto* dialog = dynamic_cast<ConfirmDialog*>(gCurrentScreen);
  if (!dialog) return;
  const ConfirmAction action = dialog->*which;
  delete dialog;
  if (action) action(0);
}
}  // namespace

void ConfirmDialog::OnOk(GenericControl*) { Close(&ConfirmDialog::okAction); }
void ConfirmDialog::OnCancel(GenericControl*) { Close(&ConfirmDialog::cancelAction); }
