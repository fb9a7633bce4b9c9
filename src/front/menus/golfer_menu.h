// The golfer menu: who plays the game. In its set-up form a list of the
// four player slots with AMATEURS, PROS and CLEAR; in its network form only
// the choice between an amateur and a professional for the local player.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "front/menus/menu_base.h"

class CaptionButton;
class GraphicButton;
class ListBox;
class SlidingGraphic;
class Player;

constexpr int32_t kNoSlotRow = 4;  // a row's value when it shows no player

class GolferMenu : public MenuBase {
 public:
  SlidingGraphic* banner = nullptr;
  CaptionButton* amateursButton = nullptr;
  CaptionButton* prosButton = nullptr;
  CaptionButton* clearButton = nullptr;
  ListBox* slotList = nullptr;
  GraphicButton* backButton = nullptr;
  int32_t mode;  // 0 set-up form, 1 or 2 the network form
  int32_t spare;
  Brush bannerBrush{};
  // A row chosen in the list: the menu it opens is opened at the next idle
  // tick, once the list's press is over.
  int32_t chosenSlot = -1;

  GolferMenu(int32_t mode, int32_t spare);
  ~GolferMenu() override;
  void Redraw() override;
  bool Idle() override;
  // Rewrites the four rows; with select, selects the first empty row (the
  // last row when all four slots are taken), then updates the buttons.
  void FillSlotList(int select);
};

extern GolferMenu* gGolferMenu;

void OpenGolferMenu();
void OpenGolferMenuNet(int32_t flag);
// The first inactive slot, 4 when all are active.
int32_t FirstFreeSlot();
// Closes up the roster: the active players move down into the free slots
// before them, keeping their order, and the slots they leave are cleared.
void CompactSlots();
// The slot list's text of a player ("-  name", "-  As name", "-  ").
void SlotRowText(const Player* player, char* buffer, int size);

// The buttons' actions.
void AmateursClicked(GolfButton* = nullptr);
void ProsClicked(GolfButton* = nullptr);
void ClearClicked(GolfButton* = nullptr);
