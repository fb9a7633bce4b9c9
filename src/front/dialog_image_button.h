// The picture push button of the game's modal dialogs: an image button that
// repaints its owner dialog's background behind itself, so that its frames
// never leave traces on the dialog's panel.
#pragma once
#include <cstdint>

#include "app/ui/image_button.h"

class AdvDialog;
class Control;
struct FileSpec;

// Repaints what lies behind a control of a dialog: its owner dialog's
// background (copied to the display with update), or the Erase buffer's
// pixels for a control without a dialog.
void RepaintBehind(Control* control, int32_t update);

class DialogImageButton : public ImageButton {
 public:
  DialogImageButton(Screen* owner, int16_t hotKey, uint16_t id, uint16_t kind, uint32_t flags,
                    const char* clickSoundName);
  ~DialogImageButton() override;

  void Draw(int32_t update) override;
  void Erase(int32_t update) override;
  bool KeyDown(int16_t key) override;

  // The dialogs' images: frames 1 normal, 2 pressed and 3 highlighted of
  // the bank, at the point (the bank's hot spot goes there), each erased by
  // a repaint of the owner dialog.
  void SetDialogImages(FileSpec* folder, const char* bank, int32_t x, int32_t y);
};

// A dialog's picture button from the user-interface folder (or the archive
// made current for the dialog): click sound "button1", shown and enabled
// without a redraw, its hot key, fire callback and style bits, added to
// the dialog. 0 when it cannot be added.
DialogImageButton* AddDialogImageButton(AdvDialog* dialog, uint16_t id, int16_t hotKey, const char* bank, int32_t x,
                                        int32_t y, FireCallback fire, uint32_t style = 0);
