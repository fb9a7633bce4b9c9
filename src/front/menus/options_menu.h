// The options menu: course conditions, sound switches, display switches and,
// in the network form, two rules of the game, on pages; the preferences are
// saved when it is left through its finishing button.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "front/menus/menu_base.h"

class CaptionButton;
class SlidingGraphic;
class ToggleButton;

constexpr int kOptionPages = 4;
constexpr int kOptionRows = 3;

class OptionsMenu : public MenuBase {
 public:
  int32_t form;  // 0 the front end's, 1 the network's
  SlidingGraphic* banner = nullptr;
  MenuTextArea* pageArea = nullptr;
  CaptionButton* pageButtons[kOptionPages] = {};
  ToggleButton* options[kOptionPages][kOptionRows] = {};
  CaptionButton* finishButton = nullptr;
  uint8_t page = 0;
  Brush bannerBrush{};

  explicit OptionsMenu(int32_t form);
  ~OptionsMenu() override;
  void ShowPage(int page);
};

extern OptionsMenu* gOptionsMenu;

void OpenOptionsMenu();
void OpenOptionsMenuNet();
