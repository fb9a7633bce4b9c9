// A toolbar button with a pop-up list above it. Only the least of it is
// here yet: the button opens and closes its list, a click on an enabled
// item selects it; the list is drawn as a shaded panel of texts.
#pragma once
#include <cstdint>

#include "roundui/toolbar.h"

class TearOffMenu;

using TearOffHandler = void (*)(TearOffMenu* menu);
using TearOffSelectHandler = void (*)(TearOffMenu* menu, int32_t item);

struct TearOffItem {
  const char* text;  // the caller's, kept alive by it
  intptr_t data;
  bool enabled;
};

class TearOffMenu : public ToolbarButton {
 public:
  static constexpr int kMaxItems = 24;
  static constexpr int32_t kItemHeight = 16;

  // listY: the bottom of the list. a and b are kept for the list class.
  TearOffMenu(const char* label, FfnFont font, int32_t x, int32_t listY, int32_t a, int32_t b, Screen* owner,
              int16_t hotKey, uint8_t alignment, uint16_t id, uint16_t kind, uint32_t flags);
  ~TearOffMenu() override;

  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  // A release over the list is the list's: it never fires the button.
  bool MouseUp(int32_t x, int32_t y, uint8_t buttons) override;
  bool HitTest(int32_t x, int32_t y, uint8_t buttons) override;
  void Fire() override;
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;

  void ShowList(int on, int redraw);
  // -1 when the list is full.
  int32_t AddItem(const char* text, intptr_t data);
  void SetItemEnabled(int32_t item, bool enabled);
  // 1 when an item of that data was found (it becomes the selection).
  int SelectByData(intptr_t data);
  void SetSelectHandler(TearOffSelectHandler fn) { onSelect = fn; }
  void SetOpenHandler(TearOffHandler fn) { onOpen = fn; }
  void SetCloseHandler(TearOffHandler fn) { onClose = fn; }
  void DrawButton(int32_t update) { ToolbarButton::Draw(update); }
  void EraseButton(int32_t update) { ToolbarButton::Erase(update); }
  // The list's box on the screen.
  Rect ListRect();
  // The item under a point of the open list, else -1.
  int32_t ItemAt(int32_t x, int32_t y);

  TearOffItem items[kMaxItems] = {};
  int32_t itemCount = 0;
  int32_t selected = -1;
  bool listOpen = false;
  int32_t listX, listBottom;
  int32_t param1, param2;
  TearOffSelectHandler onSelect = nullptr;
  TearOffHandler onOpen = nullptr;
  TearOffHandler onClose = nullptr;
};
