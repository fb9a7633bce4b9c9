// The widget family's list: rows of text in the fonts of bitmap-font slots
// over an optional background picture and frame, with an optional row
// marker (the selection bar) and an optional scroll bar of two arrows. The
// player moves the current row with the mouse (a double click activates it),
// Up and Down, and pages with PgUp, PgDn or the arrows; the owner keeps a
// state (unavailable, normal, selected) and a value for every row.
#pragma once
#include <cstdint>

#include "app/ui/control_group.h"
#include "app/ui/inert_button.h"
#include "app/util/handle_list.h"

class ListBox;
class ScrollBar;
class StaticGraphic;

using ListBoxCallback = void (*)(ListBox* list, int32_t row);
using ScrollBarCallback = void (*)(ScrollBar* bar, int32_t arg);

// Row states.
constexpr uint32_t LIST_ROW_UNAVAILABLE = 0;  // never made current
constexpr uint32_t LIST_ROW_NORMAL = 1;
constexpr uint32_t LIST_ROW_SELECTED = 2;  // picked for a group action

// The key codes the scroll arrows page with.
constexpr int16_t LIST_KEY_PAGE_UP = 0;
constexpr int16_t LIST_KEY_PAGE_DOWN = 1;

// The scroll arrows' pictures (normal, lit, pressed).
constexpr int16_t kScrollUpImages[3] = {77, 78, 79};
constexpr int16_t kScrollDownImages[3] = {80, 81, 82};

struct ListBoxTemplate {
  Rect listRect;  // the rows' area; its right is pulled in before a scroll bar
  int16_t backgroundImage;  // 0: none
  int16_t frameImage;       // 0: none
  uint32_t patterned;       // an erasing background; the bar and arrows get gButtonPattern
  Point backgroundPoint;
  Point framePoint;
  int16_t initialRow;  // -1: none
  int16_t rowHeight;
  int16_t indent;            // added to the list's left for the text
  int16_t unavailableFont;   // slot for rows in state 0 and selected rows; -1 none
  int16_t currentFont;       // slot for the current row; -1 none
  int16_t normalFont;        // slot for the others; -1: such rows are not drawn
  uint32_t clipToWidth;      // cut each row to what fits the list's width
  ListBoxCallback activateCallback;
  ListBoxCallback selectCallback;
  uint32_t hasSelectionBar;
  uint32_t hasScrollBar;
  Rect scrollBarRect;
};

constexpr int kListTextBytes = 256;  // at most 255 characters and the NUL

struct ListItem {
  char text[kListTextBytes];
  uint32_t state;
  uint16_t fitLength;  // characters drawn when the list clips to its width
  uint16_t reserved;
  uint32_t data;  // the owner's
};
static_assert(sizeof(ListItem) == 268, "rows are 268 bytes");

class ScrollBar : public ControlGroup {
 public:
  ScrollArrowButton* upArrow = nullptr;
  ScrollArrowButton* downArrow = nullptr;
  ScrollBarCallback scrollCallback = nullptr;

  // The arrows take their pictures' size at the bar's top and bottom; an
  // arrow without pictures is a square of the bar's width.
  ScrollBar(uint32_t flags, uint16_t id, const Rect* rect, int16_t hotKey, Screen* owner, uint32_t patterned);
  ~ScrollBar() override;

  virtual void Scrolled();
};

class ListBox : public ControlGroup {
 public:
  StaticGraphic* background = nullptr;
  StaticGraphic* framePicture = nullptr;
  int16_t unavailableFont = -1, currentFont = -1, normalFont = -1;
  const void* selectedTarget = nullptr;  // drawing target of selected rows
  MemHandle items = 0;
  HandleListHeader* lockedItems = nullptr;
  ScrollBar* scrollBar = nullptr;
  InertButton* selectionBar = nullptr;
  uint32_t patterned = 0;
  ListBoxCallback activateCallback = nullptr;
  ListBoxCallback selectCallback = nullptr;
  int32_t pageRows = 0;     // rows that fit the list's area
  int32_t visibleRows = 0;  // rows shown: min(count, pageRows)
  int32_t topRow = 0;
  int32_t current = -1;
  int32_t previous = -1;
  int32_t rowHeight = 0;
  Rect listRect = kEmptyRect;
  int16_t indent = 0;
  uint32_t clipToWidth = 0;

  // The template's list right is pulled in before its scroll bar (the
  // template is changed). Controls that cannot be made are reported and
  // left out.
  ListBox(uint32_t flags, uint16_t id, int16_t hotKey, ListBoxTemplate* listTemplate, Screen* owner);
  ~ListBox() override;

  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool MouseUp(int32_t x, int32_t y, uint8_t buttons) override;
  bool KeyDown(int16_t key) override;
  bool HitTest(int32_t x, int32_t y, uint8_t buttons) override;
  bool MatchKey(int16_t key) override;
  void Draw(int32_t toScreen) override;
  void Erase(int32_t toScreen) override;
  void Enable(int on, int redraw) override;
  void SetHighlight(int on) override;
  void Show(int on, int redraw) override;
  void TakeFocus(int on, int16_t key) override;
  bool MoveChildFocus(int16_t key) override;
  virtual void DrawRow(int32_t row);
  virtual void RedrawRow(int32_t row, int32_t toScreen);
  // Every row goes; the first visible index stays.
  virtual ErrorCode Clear();
  virtual ErrorCode RemoveItem(int32_t row, int32_t toScreen);
  virtual int ClearItemText(int32_t row);

  // A new row at the end, in state 1, its text cut at 255 characters.
  ErrorCode AddItem(const char* text, uint32_t data);
  ErrorCode InsertItem(const char* text, uint32_t data);
  void SetItemText(int32_t row, const char* text, uint32_t data);
  // Copies the text with its NUL, cut to size bytes.
  void GetItemText(int32_t row, char* buffer, size_t size);
  uint32_t GetItemState(int32_t row);
  void SetItemState(int32_t row, uint32_t state);
  uint32_t GetItemData(int32_t row);
  int32_t Count();
  // The first row whose text is the same, case counting; -1 for none or "".
  int32_t FindText(const char* text);
  void ForEachSelected(void (*fn)(ListBox* list, int32_t row, uint32_t data));
  void Select(int32_t row, int32_t toScreen);
  void ScrollTo(int32_t row, int32_t toScreen);

  // The paging of PgUp and PgDn and of the scroll arrows; false when there
  // is nothing to page.
  bool PageUp();
  bool PageDown();

  // The row under y, or -1.
  int32_t RowAt(int32_t y);
  // The rectangle of visible position k.
  Rect RowRect(int32_t k) const;
  bool RowVisible(int32_t row) const { return row >= topRow && row - topRow < visibleRows; }

 private:
  ListItem* Item(int32_t row);
  void MeasureFit(ListItem* item);
  // The rows' area again from the Erase buffer, then the whole list.
  void Refresh();
  int32_t FirstAvailableFrom(int32_t row);
};
