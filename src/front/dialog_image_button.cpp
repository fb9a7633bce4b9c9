/*
 * Draws picture buttons by first repainting what lies under them. The button's Erase goes through
 * RepaintBehind, while its three images carry a callback of their own that asks the same owner
 * dialog to restore and draw its background. AddDialogImageButton sets a button up completely
 * before handing it to the dialog.
 */
#include "front/dialog_image_button.h"

#include "app/ui/adv_dialog.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"

namespace {

void RepaintDialogUnder(void* context, const Rect* rect, int32_t) {
  auto* dialog = static_cast<AdvDialog*>(context);
  if (!dialog || !rect || *rect == kEmptyRect) return;
  dialog->RestoreBackground(rect, 0);
  dialog->DrawBackground(rect, 0);
}

}  // namespace

DialogImageButton::DialogImageButton(Screen* owner_, int16_t hotKey, uint16_t id_, uint16_t kind_, uint32_t flags_,
                                     const char* clickSoundName)
    : ImageButton(owner_, hotKey, id_, kind_, flags_, 0, clickSoundName) {}

DialogImageButton::~DialogImageButton() = default;

void DialogImageButton::Draw(int32_t update) {
  if (!Visible()) return;
  // With 0 the dialog's bare background is not sent to the display before the new frame is drawn
  // on it.
  Erase(0);
  ImageButton::Draw(update);
}

void RepaintBehind(Control* control, int32_t update) {
  const Rect* r = control->GetRectPtr();
  if (*r == kEmptyRect) return;
  if (AdvDialog* dialog = OwnerDialog(control)) {
    dialog->RestoreBackground(r, 0);
    dialog->DrawBackground(r, update);
    return;
  }
  // The Erase buffer is the source and the Drawn buffer the target; the rectangle is marked
  // whatever update says.
  CopyBufferRect(&gOffscreens[gDrawnOffscreen], r, &gOffscreens[gEraseOffscreen], r);
  InvalidateScreenRect(r);
}

void DialogImageButton::Erase(int32_t update) { RepaintBehind(this, update); }

bool DialogImageButton::KeyDown(int16_t key) {
  // A key the base class does not take leaves the highlight as it was.
  if (!GenericControl::KeyDown(key)) return false;
  SetHighlight(1);
  return true;
}

void DialogImageButton::SetDialogImages(FileSpec* folder, const char* bank, int32_t x_, int32_t y_) {
  ShellAnimation* images[3] = {};
  for (int i = 0; i < 3; ++i) {
    // Normal, pressed, highlighted: the bank's frames in that order.
    images[i] = ShellAnimation::FromArchive(bank, folder, x_, y_, 0, 0, i + 1, 0);
    images[i]->eraseCallback = RepaintDialogUnder;
    // May be null for a button outside a dialog, which RepaintDialogUnder checks.
    images[i]->eraseContext = OwnerDialog(this);
  }
  Replace(&normalImage, images[0]);
  Replace(&pressedImage, images[1]);
  Replace(&highlightImage, images[2]);
}

DialogImageButton* AddDialogImageButton(AdvDialog* dialog, uint16_t id, int16_t hotKey, const char* bank, int32_t x,
                                        int32_t y, FireCallback fire, uint32_t style) {
  auto* b = new DialogImageButton(dialog, 0, id, CONTROL_KIND_BUTTON, CONTROL_ENABLED | CONTROL_VISIBLE, "button1");
  b->SetDialogImages(&gUiDir, bank, x, y);
  b->ShowEnable(1, 0);
  b->hotKeys[0] = hotKey;
  b->hotKeys[1] = 0;
  b->style |= style;
  b->fireCallback = fire;
  // Once added, the button is left to the dialog; one that is refused is freed here.
  if (dialog->AddControl(b) != ERR_NONE) {
    delete b;
    return nullptr;
  }
  return b;
}
