// The highlights menu: the player's saved shots in a list, the chosen one's
// details beside it, and DELETE, which removes the shot's file after the
// player said yes.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "front/menus/menu_base.h"

class CaptionButton;
class SlidingGraphic;

constexpr int kHighlightDetailLines = 4;

class HighlightsMenu : public MenuBase {
 public:
  int32_t built = 0;
  int32_t changed = 0;  // a saved shot was deleted
  int32_t close = 0;    // the last saved shot was deleted
  Brush bannerBrush{};
  SlidingGraphic* banner = nullptr;
  char details[kHighlightDetailLines][64] = {};
  // The folder entry of the chosen shot: the file DELETE removes.
  char shotName[16] = {};
  ListBox* shots = nullptr;
  MenuTextArea* detailArea = nullptr;
  CaptionButton* deleteButton = nullptr;

  HighlightsMenu();
  ~HighlightsMenu() override;
  void SelectShot(int32_t row);
  void DeleteClicked();
  // The confirmed deletion of the chosen shot.
  void DeleteChosen();
  // Closes the menu after its last shot went, else draws it again.
  void Finish();
};

extern HighlightsMenu* gHighlightsMenu;

void OpenHighlightsMenu();
