// Tear-off menus: a toolbar button that carries a pop-up list above it.
// Releasing the button (or its hot key) opens the list; picking a row runs
// the menu's pick callback; a press anywhere else, or a key nobody takes,
// closes it. While a list is open the game counts a dialog as up, so the
// golf messages and the animations hold still, and only one tear-off of
// the toolbar is open at a time.
#pragma once
#include <cstdint>

#include "app/ui/scroll_list.h"
#include "roundui/toolbar.h"

class TearOffMenu;

using TearOffCallback = void (*)(TearOffMenu* menu);
// Receives the picked row: its value is the row's data, its list the
// menu's (TearOffMenu::Of).
using TearOffPickCallback = void (*)(ScrollListItem* item);

// The pop-up list. A menu is no screen, so the list keeps its menu in a
// field of its own; its control owner is the menu's screen.
class TearOffList : public ScrollList {
 public:
  TearOffList(TearOffMenu* menu, int32_t x, int32_t listY, int32_t rowLimit, FfnFont font, Screen* owner,
              uint32_t style);
  ~TearOffList() override;
  void Draw(int32_t update) override;
  // Puts the view back from the Erase buffer.
  void Erase(int32_t update) override;
  // Hiding a visible list erases it first.
  void Show(int on, int redraw) override;

  TearOffMenu* menu;
};

class TearOffMenu : public ToolbarButton {
 public:
  // listY: the list's bottom edge; rowLimit: its most rows; listStyle: the
  // ScrollList options. The list starts hidden and disabled.
  TearOffMenu(const char* label, FfnFont font, int32_t x, int32_t listY, int32_t rowLimit, uint32_t listStyle,
              Screen* owner, int16_t hotKey, uint8_t alignment, uint16_t id, uint16_t kind, uint32_t flags);
  ~TearOffMenu() override;

  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool MouseUp(int32_t x, int32_t y, uint8_t buttons) override;
  bool KeyDown(int16_t key) override;
  bool KeyUp(int16_t key) override;
  // The open list's.
  bool MouseWheel(int32_t x, int32_t y, int32_t notches) override;
  // The open list and the button; beside both, the union of their
  // rectangles still counts while the list is open.
  bool HitTest(int32_t x, int32_t y, uint8_t buttons) override;
  bool MatchKey(int16_t key) override;
  bool Idle() override;
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;
  // Disabling or hiding the menu closes its list.
  void Enable(int on, int redraw) override;
  void Show(int on, int redraw) override;
  void ShowEnable(int on, int redraw) override;

  // The button alone.
  void DrawButton(int32_t update);
  void EraseButton(int32_t update);

  bool AddRow(const char* text, int32_t data);
  // Selects the row and scrolls it into view; false when there is none.
  bool SelectRow(int32_t row);
  bool SelectData(int32_t data);
  void SetPickCallback(TearOffPickCallback fn);
  void SetOpenCallback(TearOffCallback fn) { openCallback = fn; }
  void SetCloseCallback(TearOffCallback fn) { closeCallback = fn; }
  // Opens or closes the list; the callbacks, the dialog flag and the
  // time-out's pause change only on a real change.
  void ShowList(int show, int update);
  bool ListOpen() const { return list && list->Visible(); }

  // The menu of a picked row, or null.
  static TearOffMenu* Of(const ScrollListItem* item);

  TearOffList* list = nullptr;
  TearOffCallback openCallback = nullptr;
  TearOffCallback closeCallback = nullptr;
  TearOffPickCallback pickCallback = nullptr;
  // The game's modal-dialog flag as the list found it when it opened.
  uint32_t outerModalUp = 0;
};
