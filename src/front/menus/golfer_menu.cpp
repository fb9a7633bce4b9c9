/*
 * Shows who fills the roster's slots and leads to the amateur and professional menus that fill
 * them. In mode 0 a slot list drives the buttons: selecting a row enables those that suit it,
 * while choosing one stores its slot for Idle to open. List rows carry slot numbers as item data,
 * with kNoSlotRow for an empty row, so row and slot need not agree. Modes 1 and 2 are the network
 * forms, without the list and the clear button.
 */
#include "front/menus/golfer_menu.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/res/van.h"
#include "app/ui/graphic_button.h"
#include "app/ui/list_box.h"
#include "app/ui/sliding_graphic.h"
#include "app/ui/sparkle.h"
#include "app/util/file_spec.h"
#include "front/main_menu.h"
#include "app/res/menu_text.h"
#include "front/menus/amateur_menu.h"
#include "front/menus/menu_images.h"
#include "front/menus/pros_menu.h"
#include "net/comm.h"
#include "round/files/golfer_file.h"
#include "round/game/game.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"

GolferMenu* gGolferMenu = nullptr;

namespace {

// Gives null without a game or a roster, so callers test the result instead of gGame.
Player* Slot(int32_t i) { return gGame && gGame->roster ? gGame->roster->GetPlayer(i) : nullptr; }
bool Active(int32_t i) {
  const Player* p = Slot(i);
  return p && (p->flags & GOLFER_ACTIVE);
}

// The slot of the selected row, or the first free one for an empty row.
int32_t SelectedSlot() {
  // When the roster is full, FirstFreeSlot returns kRosterSlots, which is no valid slot;
  // AmateursClicked and ProsClicked test for it before opening a menu.
  if (!gGolferMenu || !gGolferMenu->slotList) return FirstFreeSlot();
  const int32_t row = gGolferMenu->slotList->current;
  const int32_t slot = row >= 0 ? int32_t(gGolferMenu->slotList->GetItemData(row)) : kNoSlotRow;
  return slot >= kNoSlotRow ? FirstFreeSlot() : slot;
}

void Enable(GolfButton* b, bool on) {
  if (b) b->Enable(on ? 1 : 0, 1);
}

void SlotSelected(ListBox* list, int32_t row) {
  if (!gGolferMenu || row < 0) return;
  const int32_t slot = int32_t(list->GetItemData(row));
  const Player* p = slot < kNoSlotRow ? Slot(slot) : nullptr;
  // An empty row enables both golfer buttons and disables clear. A filled one leaves just the
  // button of its own kind, so an amateur's slot cannot be opened in the pros menu from here.
  const bool pro = p && IsProfessional(p->golferId);
  Enable(gGolferMenu->amateursButton, !pro);
  Enable(gGolferMenu->prosButton, !p || pro);
  Enable(gGolferMenu->clearButton, p != nullptr);
}

void SlotChosen(ListBox* list, int32_t row) {
  if (!gGolferMenu || row < 0) return;
  const int32_t slot = int32_t(list->GetItemData(row));
  // The slot is only noted, because the list is still in the middle of its callback and opening
  // the next menu destroys this one. Idle acts on it later.
  if (slot < kNoSlotRow) gGolferMenu->chosenSlot = slot;
}

void BackToMain(GolfButton*) {
  StopComm();
  ReturnToMainMenu();
}

void NetAmateursClicked(GolfButton*) { OpenAmateurMenuFirst(gGolferMenu && gGolferMenu->mode == 1 ? 1 : 0); }
void NetProsClicked(GolfButton*) { OpenProsMenuFirst(gGolferMenu && gGolferMenu->mode == 1 ? 1 : 0); }
void NetBack(GolfButton*) {
  // In mode 1 the back button does nothing.
  if (!gGolferMenu || gGolferMenu->mode != 2) return;
  StopComm();
  // Over a modem link the menu has nowhere else to go back to.
  if (gConnType == CONN_MODEM_HOST || gConnType == CONN_MODEM_CALLER) ReturnToMainMenu();
}

}  // namespace

int32_t FirstFreeSlot() {
  for (int32_t i = 0; i < kRosterSlots; ++i)
    if (!Active(i)) return i;
  return kRosterSlots;
}

// Moves active players down over the gaps and keeps their order. With slots 0 and 2 active, slot 0
// stays, slot 2 is copied into slot 1 and cleared, and the slots from 2 up lose their active flag.
void CompactSlots() {
  int32_t to = 0;
  for (int32_t from = 0; from < kRosterSlots; ++from) {
    Player* p = Slot(from);
    if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
    if (from != to) {
      Player* into = Slot(to);
      into->Assign(*p);
      // The copy shares nothing with the slot it came from, which is then
      // cleared without its blocks.
      p->FreeBlocks();
      p->Clear();
    }
    ++to;
  }
  for (; to < kRosterSlots; ++to)
    if (Player* p = Slot(to)) p->flags &= ~GOLFER_ACTIVE;
}

void SlotRowText(const Player* p, char* buffer, int size) {
  if (!p || !(p->flags & GOLFER_ACTIVE)) {
    std::snprintf(buffer, size_t(size), "-  ");
    return;
  }
  // Only a human playing a professional gets the prefix, as in "-  As " followed by the name; a
  // computer's professional shows the name alone.
  const bool asPro = (p->flags & GOLFER_HUMAN) && IsProfessional(p->golferId);
  std::snprintf(buffer, size_t(size), "-  %s%s", asPro ? "As " : "", p->name);
}

GolferMenu::GolferMenu(int32_t mode_, int32_t spare_) : mode(mode_), spare(spare_) {
  // Set before anything else because FillSlotList, called at the end, runs SlotSelected, which
  // does nothing while this is null.
  gGolferMenu = this;
  SparkleControl* sparkle = AddBackdrop();
  banner = AddBanner("golfban.van", &bannerBrush);
  if (mode == 0) {
    amateursButton = AddButton(10, 174, 69, 283, 'a', AmateursClicked);
    prosButton = AddButton(11, 175, 69, 325, 'p', ProsClicked);
    clearButton = AddButton(12, 176, 69, 367, 'c', ClearClicked);
    slotList = AddList(20, Rect{345, 103, 575, 203}, 24, SlotSelected, SlotChosen);
    if (slotList)
      for (int i = 0; i < kRosterSlots; ++i) slotList->AddItem("-", kNoSlotRow);
    backButton = AddBackButton(KEY_ESCAPE, BackToMain);
  } else {
    amateursButton = AddButton(10, 174, 69, 283, 'a', NetAmateursClicked);
    prosButton = AddButton(11, 175, 69, 325, 'p', NetProsClicked);
    backButton = AddBackButton(KEY_ESCAPE, NetBack);
  }
  if (sparkle) {
    for (Control* c : {static_cast<Control*>(amateursButton), static_cast<Control*>(prosButton),
                       static_cast<Control*>(clearButton), static_cast<Control*>(slotList)})
      if (c) sparkle->AddRegion(c->rect.left, c->rect.top, c->rect.right, c->rect.bottom);
  }
  if (mode == 0) FillSlotList(1);
}

GolferMenu::~GolferMenu() {
  if (gGolferMenu == this) gGolferMenu = nullptr;
  // The controls go first: the banner draws from the brush.
  if (banner) banner->image = nullptr;
  Brush::Free(&bannerBrush);
}

void GolferMenu::Redraw() {
  Draw(0);
  if (mode == 0) FillSlotList(1);
}

bool GolferMenu::Idle() {
  if (chosenSlot >= 0) {
    // The slot is copied and the member reset before the next menu opens, because members must not
    // be touched after that. For the same reason this returns without calling the base class's
    // Idle.
    const int32_t slot = chosenSlot;
    chosenSlot = -1;
    const Player* p = Slot(slot);
    // This menu is gone once the next one is open.
    if (p && IsProfessional(p->golferId))
      OpenProsMenu(slot);
    else
      OpenAmateurMenu(slot);
    return false;
  }
  return MenuBase::Idle();
}

// Active slots are packed into the top rows, and the first empty row is selected, ready for the
// next golfer. With a full roster the last row is selected instead.
void GolferMenu::FillSlotList(int select) {
  if (!slotList) return;
  int32_t row = 0;
  char text[64];
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    if (!Active(i)) continue;
    SlotRowText(Slot(i), text, sizeof text);
    slotList->SetItemText(row++, text, uint32_t(i));
  }
  const int32_t firstEmpty = row;
  for (; row < kRosterSlots; ++row) slotList->SetItemText(row, "-  ", kNoSlotRow);
  if (select) {
    const int32_t pick = firstEmpty < kRosterSlots ? firstEmpty : kRosterSlots - 1;
    slotList->Select(pick, 0);
  }
  slotList->Draw(0);
  // Called directly so that the buttons match the row just selected.
  if (slotList->current >= 0) SlotSelected(slotList, slotList->current);
}

void AmateursClicked(GolfButton*) {
  const int32_t slot = SelectedSlot();
  if (slot < kRosterSlots) OpenAmateurMenu(slot);
}

void ProsClicked(GolfButton*) {
  const int32_t slot = SelectedSlot();
  if (slot < kRosterSlots) OpenProsMenu(slot);
}

void ClearClicked(GolfButton*) {
  if (!gGolferMenu || !gGolferMenu->slotList) return;
  ListBox* list = gGolferMenu->slotList;
  const int32_t row = list->current;
  if (row < 0) return;
  const int32_t slot = int32_t(list->GetItemData(row));
  if (slot >= kNoSlotRow) return;
  if (Player* p = Slot(slot)) {
    // The player's blocks are released before Clear, the same order as in CompactSlots.
    p->FreeBlocks();
    p->Clear();
  }
  // No hole is left in the roster for a round to trip on.
  CompactSlots();
  gGolferMenu->FillSlotList(1);
  // FillSlotList has moved the selection to the first empty row, so the row the player was on is
  // selected again. After compacting it may hold the next golfer, and SlotSelected sets the
  // buttons for whoever is there.
  list->Select(row, 0);
  list->Draw(1);
  SlotSelected(list, row);
}

void OpenGolferMenu() {
  auto* menu = new (std::nothrow) GolferMenu(0, 0);
  ShowMenu(menu);
}

void OpenGolferMenuNet(int32_t flag) {
  if (gGame) {
    gGame->SetNetworkGame(1);
    if (Player* p = Slot(0)) {
      // Saved players are loaded only when slot 0 is empty, so a golfer already picked is kept.
      // The save follows in both cases.
      if (!(p->flags & GOLFER_ACTIVE)) LoadNetPlayers(p);
      SaveNetPlayers(p);
    }
    gGame->RefreshComputerPro();
  }
  auto* menu = new (std::nothrow) GolferMenu(flag ? 1 : 2, 0);
  ShowMenu(menu);
}
