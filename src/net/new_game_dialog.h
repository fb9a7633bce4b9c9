// The New Game dialog of the lobby: the game's mode, level and name.
#pragma once
#include <cstdint>
#include <vector>

#include "app/ui/adv_dialog.h"

class DialogImageButton;
class EditField;
class GenericControl;
class OptionButton;

class NewGameDialog : public AdvDialog {
 public:
  NewGameDialog(uint32_t mode, uint32_t level);
  // Puts back the screen it covered: neither hiding on its end nor
  // redrawing its owner, a cancelled dialog would stay over the lobby.
  ~NewGameDialog() override;
  void Present(int32_t update) override;
  static void OnButton(GenericControl* c);
  DialogImageButton* ok = nullptr;
  OptionButton* modeButton = nullptr;
  OptionButton* levelButton = nullptr;
  EditField* nameField = nullptr;
  // The screen under the dialog, grown by its frame on every side.
  std::vector<uint16_t> savedBackground;
  Rect savedRect = kEmptyRect;
};
