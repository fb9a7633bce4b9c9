// The New Game dialog of the lobby: the game's mode, level and name.
#pragma once
#include <cstdint>

#include "app/ui/adv_dialog.h"

class DialogImageButton;
class EditField;
class GenericControl;
class OptionButton;

class NewGameDialog : public AdvDialog {
 public:
  NewGameDialog(uint32_t mode, uint32_t level);
  void Present(int32_t update) override;
  static void OnButton(GenericControl* c);
  DialogImageButton* ok = nullptr;
  OptionButton* modeButton = nullptr;
  OptionButton* levelButton = nullptr;
  EditField* nameField = nullptr;
};
