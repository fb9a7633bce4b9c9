// The front end's list control: text rows on a shaded panel with a scroll
// bar built from pictures, one selected row, a hover row, optional sorting,
// and optionally a tree whose parents open and close with plus and minus
// boxes.
#pragma once
#include <cstdint>

#include "app/res/ffn_font.h"
#include "app/ui/generic_control.h"

class ScrollList;

constexpr uint32_t LIST_ANCHOR_BOTTOM = 0x01;
constexpr uint32_t LIST_SORTED = 0x02;
constexpr uint32_t LIST_NO_SCROLL_BAR = 0x04;
constexpr uint32_t LIST_NO_SHADOW = 0x08;
constexpr uint32_t LIST_FIXED_ROWS = 0x20;
constexpr uint32_t LIST_FIXED_WIDTH = 0x40;
constexpr uint32_t LIST_DRAGGING_THUMB = 0x400;
constexpr uint32_t LIST_PAGING = 0x800;
constexpr uint32_t LIST_HAS_CHILDREN = 0x1000;

constexpr uint8_t ITEM_OPEN = 0x01;
constexpr uint8_t ITEM_DISABLED = 0x02;

class ScrollListItem {
 public:
  int32_t row = 0;  // -1 inside a closed parent
  const char* text = nullptr;
  int32_t value = 0;
  ScrollList* list = nullptr;
  ScrollListItem* next = nullptr;
  ScrollListItem* child = nullptr;
  uint8_t flags = 0;
  int32_t textX = 0;
  char* ownText = nullptr;  // the copy, when the list keeps its own

  static void Select(ScrollListItem* item);
  static void SetEnabled(ScrollListItem* item, int on);
  static void ToggleExpand(ScrollListItem* item);
};

class ScrollList : public GenericControl {
 public:
  ScrollListItem* head = nullptr;
  Rect list;  // rows and scroll bar
  FfnFont font;
  Rect bar = kEmptyRect;  // left, thumb top, right, thumb bottom
  int32_t dragOffset = 0;
  uint32_t options;
  uint16_t disabledColour, normalColour, hoverColour, selectedColour;
  int32_t itemCount = 0;
  int32_t totalRows = 0;
  int32_t visibleRows;
  int32_t scrollTop = 0;
  ScrollListItem* selected = nullptr;
  ScrollListItem* hover = nullptr;
  int32_t rowHeight = 0;
  uint32_t lastScrollTime = 0;
  int32_t wheelRows = 3;  // the rows a notch of the mouse wheel scrolls

  ScrollList(int32_t left, int32_t top, int32_t visibleRows, FfnFont font, Screen* owner, uint32_t options,
             int16_t hotKey, uint16_t id, uint16_t kind, uint32_t controlFlags, uint32_t controlStyle);
  ~ScrollList() override;

  ScrollListItem* AddItem(const char* text, int32_t value, ScrollListItem* chain);
  ScrollListItem* AddItemFirst(const char* text, int32_t value);
  ScrollListItem* AddChildItem(ScrollListItem* parent, const char* text, int32_t value);
  void RemoveItem(ScrollListItem* item);
  void Clear();
  void SetWidth(int32_t width);
  void SetColours(uint16_t normal, uint16_t disabled, uint16_t hoverC, uint16_t selectedC);
  const char* GetSelectedText() const;
  int32_t GetSelectedRow() const;
  ScrollListItem* FindByRow(int32_t row) const;
  ScrollListItem* FindByText(const char* text) const;
  ScrollListItem* FindByTextNoCase(const char* text) const;
  ScrollListItem* FindByData(int32_t value) const;
  int32_t ItemRight() const;

  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool MouseUp(int32_t x, int32_t y, uint8_t buttons) override;
  // Up and Down move the selection a row, Page Up and Page Down by the rows
  // shown, Home and End to the first and last row; disabled rows are passed
  // over and the selection is scrolled into view.
  bool KeyDown(int16_t key) override;
  // Over the list, scrolls it by wheelRows a notch and leaves the selection;
  // a list whose rows all show does not take it.
  bool MouseWheel(int32_t x, int32_t y, int32_t notches) override;
  bool Idle() override;
  void Draw(int32_t update) override;
  void Fire() override;

  void Layout();
  // The thumb's place for the current scroll position (or drag).
  void ComputeScrollBar(int32_t pointerY);
  void ScrollTo(int32_t top);

 private:
  bool pressOnBar_ = false;
  uint32_t imagesGeneration_ = 0;  // the memory system its shared pictures are in
  void Redraw() override;
  ScrollListItem* ItemAtY(int32_t y) const;
  ScrollListItem* ParentOf(const ScrollListItem* item) const;
  void DrawRows(ScrollListItem* chain, int32_t indent);
};

// A list whose keys choose as a click does: a key that moves the selection
// fires the list's action, so that what the screen shows of the row (a
// saved game's card, a golfer's picture and name) follows the lit row.
class KeyChoosingList : public ScrollList {
 public:
  using ScrollList::ScrollList;
  bool KeyDown(int16_t key) override;
};

// The lists alive, which share the scroll-bar and tree pictures.
int32_t LiveScrollLists();
