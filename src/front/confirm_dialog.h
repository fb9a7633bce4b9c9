// The front end's yes-or-no panel: a picture with a question on it, an OK
// button and, when the two actions differ, a Cancel button, shown over the
// current screen without a loop of its own. Whichever button is pressed
// takes the panel away first, then runs its action.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/res/ffn_font.h"
#include "app/ui/screen.h"
#include "app/util/rect.h"

class GenericControl;
class ImageButton;
class SavedPixels;

using ConfirmAction = void (*)(int32_t);

constexpr const char* kConfirmPicture = "confirm.fsh";

class ConfirmDialog : public Screen {
 public:
  Rect rect = kEmptyRect;
  Brush picture{};
  Screen* owner;
  Point ownerSeenMouse;  // where owner last saw the pointer
  ConfirmAction okAction;
  ConfirmAction cancelAction;
  SavedPixels* savedDrawn = nullptr;
  SavedPixels* savedErase = nullptr;
  ImageButton* okButton = nullptr;
  ImageButton* cancelButton = nullptr;

  // x or y -1 centres the picture on the screen that way; a null image is
  // kConfirmPicture of the menus folder, a null font the owner's. The
  // caller makes it with new and keeps no pointer: it deletes itself.
  ConfirmDialog(const char* text, ConfirmAction okAction, ConfirmAction cancelAction, int32_t x, int32_t y,
                const char* image = nullptr, FfnFont font = nullptr);
  ~ConfirmDialog() override;

  static void OnOk(GenericControl* button);
  static void OnCancel(GenericControl* button);

 private:
  FfnFont ownFont_ = nullptr;
};
