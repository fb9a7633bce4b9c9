/*
 * Keeps rows of text in a list behind a handle and shows a window of them, starting at topRow,
 * inside listRect. AddItem measures a text and grows the window up to pageRows; mouse, keys and
 * scroll arrows then change current or topRow and repaint. Painting goes to the drawn off-screen
 * buffer, from where the area is copied to the display or invalidated. DrawRow paints text over
 * what is there, so Refresh and Erase first restore the background from the erase buffer.
 */
#include "app/ui/list_box.h"

#include <algorithm>
#include <cstring>

#include "app/res/ffn_font.h"
#include "app/ui/static_graphic.h"
#include "app/util/error_box.h"
#include "app/util/offscreen.h"

namespace {

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

// Changes the drawn buffer only; the caller still has to copy the area to the display or
// invalidate it.
void RestoreFromErase(const Rect& r) { CopyBufferRect(Drawn(), &r, &gOffscreens[gEraseOffscreen], &r); }

// The list box a scroll arrow pages: the arrow's owner is the bar, whose
// owner is the list.
void PageFromArrow(GolfButton* arrow, bool down) {
  // The casts give null when the arrow sits in some other kind of group; the arrow is then redrawn
  // and nothing is paged.
  ScrollBar* bar = dynamic_cast<ScrollBar*>(ControlGroup::Of(arrow->owner));
  ListBox* list = bar ? dynamic_cast<ListBox*>(ControlGroup::Of(bar->owner)) : nullptr;
  arrow->Redraw();
  if (!list) return;
  if (list->selectionBar) list->selectionBar->Show(0, 1);
  // Paged directly: through KeyDown the hidden bar would have put the list
  // into child mode, where the page codes do nothing.
  if (down)
    list->PageDown();
  else
    list->PageUp();
  // Comes after the page, so the scroll callback finds the new topRow.
  bar->Scrolled();
  // A held arrow repeats outside the main loop: each page is shown at once.
  FlushScreen();
}

void PageUpFromArrow(GolfButton* arrow) { PageFromArrow(arrow, false); }
void PageDownFromArrow(GolfButton* arrow) { PageFromArrow(arrow, true); }

// Adds a child, or reports and deletes it; false when it is not in the group.
bool AddChild(ControlGroup* group, Control* child) {
  if (!child) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return false;
  }
  // A child that was refused has no group to free it, so it is deleted here and the caller must
  // drop its pointer.
  if (group->AddControl(child) != ERR_NONE) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    delete child;
    return false;
  }
  return true;
}

ScrollArrowButton* MakeArrow(ScrollBar* bar, const Rect& r, bool down, uint32_t patterned) {
  const int16_t* images = down ? kScrollDownImages : kScrollUpImages;
  const Point at{r.left, r.top};
  auto* arrow = new ScrollArrowButton(CONTROL_ENABLED | CONTROL_VISIBLE, 0, 0, &at, images[0], images[1], images[2], 1,
                                      bar);
  if (!arrow) return nullptr;
  const int32_t side = r.right - r.left;
  // Starts as a square as wide as the bar. SetImages then gives it the picture's size; without
  // pictures the square stays.
  arrow->SetRect(Rect{r.left, r.top, r.left + side, r.top + side});
  arrow->SetImages(images[0], images[1], images[2]);
  // The down arrow sits on the bar's lower edge: with the bar ending at 200 and a picture 12 high
  // it covers 188 to 200. This must follow SetImages, which works the bottom out from the top.
  if (down) {
    const int32_t h = arrow->rect.bottom - arrow->rect.top;
    arrow->rect.bottom = r.bottom;
    arrow->rect.top = r.bottom - h;
  }
  arrow->SetClickHandler(down ? PageDownFromArrow : PageUpFromArrow);
  if (patterned) arrow->pattern = &gButtonPattern;
  return arrow;
}

}  // namespace

// ---- ScrollBar ----------------------------------------------------------

ScrollBar::ScrollBar(uint32_t flags_, uint16_t id_, const Rect* r, int16_t hotKey, Screen* owner_, uint32_t patterned)
    : ControlGroup(flags_, id_, hotKey, owner_) {
  // Set first, because the arrows are placed from it.
  rect = *r;
  upArrow = MakeArrow(this, rect, false, patterned);
  if (!AddChild(this, upArrow)) upArrow = nullptr;
  downArrow = MakeArrow(this, rect, true, patterned);
  if (!AddChild(this, downArrow)) downArrow = nullptr;
}

ScrollBar::~ScrollBar() = default;

void ScrollBar::Scrolled() {
  if (scrollCallback) scrollCallback(this, 0);
}

// ---- ListBox: construction and rows --------------------------------------

ListBox::ListBox(uint32_t flags_, uint16_t id_, int16_t hotKey, ListBoxTemplate* t, Screen* owner_)
    : ControlGroup(flags_, id_, hotKey, owner_) {
  unavailableFont = t->unavailableFont;
  currentFont = t->currentFont;
  normalFont = t->normalFont;
  patterned = t->patterned;
  clipToWidth = t->clipToWidth;
  indent = t->indent;
  // At least 1, since pageRows and RowAt divide by it.
  rowHeight = t->rowHeight > 0 ? t->rowHeight : 1;
  current = t->initialRow;
  // This changes the caller's template too: a right edge of 310 with the bar at 300 becomes 299.
  if (t->hasScrollBar && t->listRect.right > t->scrollBarRect.left) t->listRect.right = t->scrollBarRect.left - 1;
  listRect = t->listRect;
  // Rows begin after the indent; the strip before them is where the marker stands.
  listRect.left += indent;
  // Counts whole rows: a height of 100 with rows of 15 gives 6, and a negative height gives 0.
  pageRows = std::max(0, (listRect.bottom - listRect.top) / rowHeight);

  // Without a background picture the control covers just its rows. With one it takes the picture's
  // rectangle, which HitTest, Draw and Erase then use.
  rect = listRect;
  // The scroll bar is made only when the control added before it was.
  bool lastAdded = true;
  if (t->backgroundImage) {
    StaticGraphic* g = patterned ? new ErasingGraphic(CONTROL_VISIBLE, 0, &t->backgroundPoint, t->backgroundImage, this, 1)
                                 : new StaticGraphic(CONTROL_VISIBLE, 0, &t->backgroundPoint, t->backgroundImage, this, 1);
    if (AddChild(this, g)) {
      background = g;
      rect = g->rect;
    } else {
      lastAdded = false;
    }
  }
  if (t->frameImage) {
    auto* g = new StaticGraphic(CONTROL_VISIBLE, uint16_t(t->frameImage), &t->framePoint, nullptr, 1);
    lastAdded = AddChild(this, g);
    if (lastAdded) framePicture = g;
  }

  // The block is kept locked between calls, so that Item can hand out direct pointers into it.
  items = HandleListNew(10, sizeof(ListItem), nullptr);
  if (!items)
    ErrorBox(ERR_MEMORY_FULL, 0);
  else
    lockedItems = static_cast<HandleListHeader*>(LockHandle(items));

  if (t->hasSelectionBar) {
    const Rect row = RowRect(std::max(current, 0));
    const Point at{row.left - indent, row.top};
    auto* bar = new InertButton(0, 0, 0, &at, 99, 100, 100, 1, this);
    if (bar) {
      // The marker holds no picture: an empty rectangle at the row.
      bar->SetRect(Rect{at.x, at.y, at.x, at.y});
      if (patterned) bar->pattern = &gButtonPattern;
    }
    lastAdded = AddChild(this, bar);
    if (lastAdded) selectionBar = bar;
  }
  if (t->hasScrollBar && lastAdded) {
    // Made with no flags, so it stays hidden and disabled until AddItem or Draw turns it on.
    auto* bar = new ScrollBar(0, 0, &t->scrollBarRect, 0, this, patterned);
    if (AddChild(this, bar)) scrollBar = bar;
  }
  activateCallback = t->activateCallback;
  selectCallback = t->selectCallback;
}

ListBox::~ListBox() {
  if (items) {
    if (lockedItems) UnlockHandle(items);
    HandleListDispose(items, 0);
  }
  items = 0;
  lockedItems = nullptr;
}

int32_t ListBox::Count() { return lockedItems ? int32_t(lockedItems->count) : 0; }

// Null for a row outside the list. The pointer leads into the locked block, so do not keep it
// across AddItem, which unlocks and relocks the block.
ListItem* ListBox::Item(int32_t row) {
  if (!lockedItems || row < 0 || row >= Count()) return nullptr;
  return reinterpret_cast<ListItem*>(HandleListItem(lockedItems, uint32_t(row)));
}

// k counts from the top of the window, not of the list, so callers pass row - topRow.
Rect ListBox::RowRect(int32_t k) const {
  const int32_t top = listRect.top + k * rowHeight;
  return Rect{listRect.left, top, listRect.right, top + rowHeight};
}

// Turns a height on the screen into a list row. With listRect.top at 100, rows of 20 and topRow 3,
// y 145 gives 45 / 20 = 2, so row 5. Points above the rows, below the window or past the last item
// give -1.
int32_t ListBox::RowAt(int32_t y) {
  if (visibleRows <= 0 || y < listRect.top) return -1;
  const int32_t row = (y - listRect.top) / rowHeight + topRow;
  return row >= topRow && row < topRow + visibleRows && row < Count() ? row : -1;
}

// Drops characters from the end until the text fits the row in normalFont; without clipToWidth the
// full length counts. Run it after each change of text, since DrawRow goes by fitLength.
void ListBox::MeasureFit(ListItem* item) {
  const int32_t n = int32_t(strnlen(item->text, kListTextBytes - 1));
  int32_t fit = n;
  if (clipToWidth) {
    SlotFontMetrics m{};
    SelectSlotFont(normalFont, Drawn(), kAlignLeft, nullptr, &m);
    const int32_t width = listRect.right - listRect.left;
    while (fit > 0 && GetTextWidth(item->text, fit) > width) --fit;
  }
  item->fitLength = uint16_t(fit);
}

ErrorCode ListBox::AddItem(const char* text, uint32_t data) {
  if (!items) return ERR_MEMORY_FULL;
  ListItem item{};
  // The item starts zeroed and its last byte is not written, so a text that is too long is cut and
  // still ends in a zero.
  if (text) std::strncpy(item.text, text, kListTextBytes - 1);
  item.state = LIST_ROW_NORMAL;
  item.data = data;
  MeasureFit(&item);
  // The append works on the handle and may need to move the block, so the lock is dropped around
  // it and taken again even when the append fails.
  UnlockHandle(items);
  lockedItems = nullptr;
  const ErrorCode err = HandleListAppend(items, &item, 1);
  lockedItems = static_cast<HandleListHeader*>(LockHandle(items));
  if (err != ERR_NONE) return err;
  // The window grows with the list up to pageRows. With pageRows 6, the seventh item leaves it at
  // 6 and brings up the scroll bar.
  if (visibleRows + 1 <= pageRows)
    ++visibleRows;
  else if (scrollBar)
    scrollBar->SetFlags(CONTROL_ENABLED | CONTROL_VISIBLE, 1);
  return ERR_NONE;
}

// Takes no position: the row goes to the end, as with AddItem.
ErrorCode ListBox::InsertItem(const char* text, uint32_t data) { return AddItem(text, data); }

void ListBox::SetItemText(int32_t row, const char* text, uint32_t data) {
  ListItem* item = Item(row);
  if (!item) return;
  // Cleared in full, so that a cut text still ends in a zero. The row's state is kept and nothing
  // is redrawn.
  std::memset(item->text, 0, sizeof item->text);
  if (text) std::strncpy(item->text, text, kListTextBytes - 1);
  item->data = data;
  MeasureFit(item);
}

void ListBox::GetItemText(int32_t row, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  buffer[0] = 0;
  if (ListItem* item = Item(row)) {
    // size includes the closing zero: a buffer of 5 gets CANC from CANCEL.
    const size_t n = std::min(strnlen(item->text, kListTextBytes - 1), size - 1);
    std::memcpy(buffer, item->text, n);
    buffer[n] = 0;
  }
}

uint32_t ListBox::GetItemState(int32_t row) {
  ListItem* item = Item(row);
  // A row outside the list reads as unavailable, so callers that skip such rows skip it too.
  return item ? item->state : LIST_ROW_UNAVAILABLE;
}

void ListBox::SetItemState(int32_t row, uint32_t state) {
  if (ListItem* item = Item(row)) item->state = state;
}

uint32_t ListBox::GetItemData(int32_t row) {
  ListItem* item = Item(row);
  // 0 can mean a missing row as well as a row whose data is 0.
  return item ? item->data : 0;
}

// Finds the first row with exactly this text, case included. An empty text gives -1 even if there
// are blank rows.
int32_t ListBox::FindText(const char* text) {
  if (!text || !*text) return -1;
  for (int32_t row = 0; row < Count(); ++row)
    if (std::strcmp(Item(row)->text, text) == 0) return row;
  return -1;
}

void ListBox::ForEachSelected(void (*fn)(ListBox*, int32_t, uint32_t)) {
  for (int32_t row = 0; row < Count(); ++row)
    if (Item(row)->state == LIST_ROW_SELECTED) fn(this, row, Item(row)->data);
}

// Drops the rows and the selection but repaints nothing; the old rows stay visible until the
// caller erases or redraws.
ErrorCode ListBox::Clear() {
  if (lockedItems) HandleListRemove(lockedItems, 0, lockedItems->count);
  current = previous = -1;
  visibleRows = 0;
  if (scrollBar) scrollBar->SetFlags(CONTROL_ENABLED | CONTROL_VISIBLE, 0);
  return ERR_NONE;
}

// A missing row counts as success. The selection is dropped whichever row goes, because an index
// behind the removed row would now name a different one.
ErrorCode ListBox::RemoveItem(int32_t row, int32_t toScreen) {
  if (!Item(row)) return ERR_NONE;
  HandleListRemove(lockedItems, uint32_t(row), 1);
  const int32_t count = Count();
  // The window shrinks once the list no longer fills it: 6 visible rows become 5 when 5 are left.
  visibleRows = std::min(visibleRows, count);
  if (row == topRow && topRow >= count) topRow = std::max(0, topRow - visibleRows);
  current = previous = -1;
  Draw(toScreen);
  if (count <= pageRows && scrollBar) scrollBar->SetFlags(CONTROL_ENABLED | CONTROL_VISIBLE, 0);
  return ERR_NONE;
}

// Blanks a row but keeps its place and state; DrawRow passes over rows without text. Returns the
// status of the copy to the display, or 0 when there was none.
int ListBox::ClearItemText(int32_t row) {
  ListItem* item = Item(row);
  if (!item) return 0;
  item->text[0] = 0;
  item->fitLength = 0;
  item->data = 0;
  if (!Visible() || !RowVisible(row)) return 0;
  const Rect r = RowRect(row - topRow);
  RestoreFromErase(r);
  if (flags & CONTROL_ZONES_ONLY) {
    InvalidateScreenRect(&r);
    return 0;
  }
  return CopyRectToDisplay(r);
}

// ---- selection and scrolling --------------------------------------------

int32_t ListBox::FirstAvailableFrom(int32_t row) {
  for (int32_t r = std::max(row, 0); r < Count(); ++r)
    if (Item(r)->state != LIST_ROW_UNAVAILABLE) return r;
  return -1;
}

// Makes row the current one and moves the marker to it. A row of -1 hides the marker but leaves
// current and previous as they are. A row outside the window becomes current with no marker, until
// ScrollTo brings it into view. Calling selectCallback is left to the caller.
void ListBox::Select(int32_t row, int32_t toScreen) {
  if (row == -1) {
    if (selectionBar && selectionBar->Visible()) {
      selectionBar->SetFlags(CONTROL_VISIBLE, 0);
      selectionBar->Draw(0);
    }
    return;
  }
  if (selectionBar && selectionBar->Visible()) {
    selectionBar->SetFlags(CONTROL_VISIBLE, 0);
    selectionBar->Draw(0);
  }
  previous = current;
  current = row;
  if (previous >= 0 && RowVisible(previous)) {
    // Painted after current has changed, because DrawRow picks currentFont by comparing the row
    // with current.
    DrawRow(previous);
    if (toScreen) CopyRectToDisplay(RowRect(previous - topRow));
  }
  if (RowVisible(row)) {
    const Rect r = RowRect(row - topRow);
    DrawRow(row);
    if (toScreen) CopyRectToDisplay(r);
    if (selectionBar) {
      Rect b = selectionBar->rect;
      const int32_t w = b.right - b.left, h = b.bottom - b.top;
      b.left = r.left - indent;
      b.right = b.left + w;
      // Centres the marker in the row: a height of 12 in a row of 20 gives (20 - 12 + 1) >> 1 = 4.
      // Where DrawRow has stretched it to the full row, the shift is 0.
      b.top = r.top + ((rowHeight - h + 1) >> 1);
      b.bottom = b.top + h;
      selectionBar->SetRect(b);
      selectionBar->SetFlags(CONTROL_VISIBLE, 1);
      selectionBar->Draw(0);
    }
  }
}

void ListBox::ScrollTo(int32_t row, int32_t toScreen) {
  if (row < 0) return;
  // Moves the window no further than needed: with 4 visible rows from topRow 0, row 6 makes topRow
  // 3, so rows 3 to 6 show.
  if (row < topRow) topRow = row;
  if (row >= topRow + visibleRows) topRow = row - visibleRows + 1;
  Erase(toScreen);
  Select(row, toScreen);
  Draw(toScreen);
}

bool ListBox::PageDown() {
  const int32_t count = Count();
  // Refuses when the window is empty or already starts beyond the last full page.
  if (visibleRows == 0 || count - visibleRows < topRow) return false;
  // The last page is kept full: with 10 rows and 4 visible, topRow goes from 0 to 4 and then to 6,
  // not 8.
  if (topRow + 2 * visibleRows >= count)
    topRow = count - visibleRows;
  else
    topRow += visibleRows;
  Refresh();
  return true;
}

bool ListBox::PageUp() {
  if (visibleRows == 0) return false;
  // Stops at row 0 and still returns true there.
  topRow = std::max(0, topRow - visibleRows);
  Refresh();
  return true;
}

void ListBox::Refresh() {
  // Spares the outermost pixel of listRect on each side. The restore is needed because the new
  // rows would otherwise be painted over the old ones.
  const Rect inner{listRect.left + 1, listRect.top + 1, listRect.right - 1, listRect.bottom - 1};
  RestoreFromErase(inner);
  Draw(0);
}

// ---- drawing --------------------------------------------------------------

void ListBox::Draw(int32_t toScreen) {
  if (!Visible()) return;
  const int32_t count = Count();
  const int32_t last = std::min(topRow + visibleRows - 1, count - 1);
  if (scrollBar) {
    // With 10 rows, 4 visible and topRow 6, last is 9: the up arrow shows and the down arrow is
    // hidden and disabled.
    const bool up = topRow > 0, down = last + 1 < count;
    if (scrollBar->upArrow) {
      scrollBar->upArrow->Show(up, 1);
      scrollBar->upArrow->Enable(up, 0);
    }
    if (scrollBar->downArrow) {
      scrollBar->downArrow->Show(down, 1);
      scrollBar->downArrow->Enable(down, 0);
    }
    scrollBar->Show(up || down, 1);
    scrollBar->Enable(up || down, 0);
  }
  // Hidden before the children are drawn; DrawRow shows it again if it paints the current row.
  if (selectionBar) selectionBar->SetFlags(CONTROL_VISIBLE, 0);
  ControlGroup::Draw(toScreen);
  for (int32_t row = topRow; count > 0 && row <= last; ++row) DrawRow(row);
  if (!toScreen || (flags & CONTROL_ZONES_ONLY))
    InvalidateScreenRect(&rect);
  else
    CopyRectToDisplay(rect);
}

void ListBox::DrawRow(int32_t row) {
  ListItem* item = Item(row);
  if (!item || !RowVisible(row) || !item->text[0]) return;
  int32_t slot = normalFont;
  const void* target = nullptr;
  // The order decides: unavailable comes before selected, and selected before current. A font of
  // -1 means none, so without unavailableFont an unavailable row falls through to the later
  // choices.
  if (item->state == LIST_ROW_UNAVAILABLE && unavailableFont != -1) {
    slot = unavailableFont;
    target = &gButtonPattern;
  } else if (item->state == LIST_ROW_SELECTED && selectedTarget) {
    slot = unavailableFont;
    target = selectedTarget;
  } else if (row == current && currentFont != -1) {
    slot = currentFont;
  }
  if (slot == -1) return;
  SlotFontMetrics m{};
  if (!SelectSlotFont(slot, Drawn(), kAlignLeft, target, &m)) return;
  const Rect r = RowRect(row - topRow);
  // The slot fonts' pen stands at the top of the line.
  const int32_t baseline = r.bottom - ((rowHeight - (m.ascent + m.descent)) >> 1) - m.descent;
  const int32_t count = clipToWidth ? item->fitLength : kAllText;
  if (count > 0) DrawTextN(r.left, baseline - m.ascent, item->text, count);
  // Puts the draw target back, so that later text is not drawn with this row's pattern.
  SetTextDrawTarget(nullptr);
  if (row == current && selectionBar) {
    Rect b = selectionBar->rect;
    // Takes just the row's top and bottom; the marker's left and right stay as Select or the
    // constructor set them.
    b.top = r.top;
    b.bottom = r.bottom;
    selectionBar->Erase(0);
    selectionBar->SetRect(b);
    selectionBar->SetFlags(CONTROL_VISIBLE, 1);
    selectionBar->Draw(0);
  }
}

// Does not restore the background first, so a changed text needs that done before. Without
// toScreen the row changes in the buffer alone and nothing is invalidated.
void ListBox::RedrawRow(int32_t row, int32_t toScreen) {
  DrawRow(row);
  if (!toScreen || !RowVisible(row)) return;
  const Rect r = RowRect(row - topRow);
  if (flags & CONTROL_ZONES_ONLY)
    InvalidateScreenRect(&r);
  else
    CopyRectToDisplay(r);
}

void ListBox::Erase(int32_t toScreen) {
  // The children are erased into the buffer first; the single copy below then brings the whole
  // control to the display.
  ControlGroup::Erase(0);
  RestoreFromErase(rect);
  int status = 0;
  if (toScreen)
    status = CopyRectToDisplay(rect);
  else
    InvalidateScreenRect(&rect);
  if (status) ErrorBox(int16_t(status), 0);
}

// ---- state ---------------------------------------------------------------

bool ListBox::HitTest(int32_t x, int32_t y, uint8_t) { return PointInRect(&rect, Point{x, y}); }
bool ListBox::MatchKey(int16_t) { return true; }
bool ListBox::MouseUp(int32_t, int32_t, uint8_t) { return false; }

void ListBox::Enable(int on, int redraw) {
  SetFlags(CONTROL_ENABLED, on);
  if (redraw) Draw(0);
}

void ListBox::Show(int on, int redraw) {
  SetFlags(CONTROL_VISIBLE, on);
  // The marker comes back only when there is a current row to mark.
  if (selectionBar) selectionBar->SetFlags(CONTROL_VISIBLE, on && current >= 0);
  if (!redraw) return;
  if (on) {
    Draw(0);
  } else {
    Erase(0);
    if (selectionBar) selectionBar->Erase(0);
  }
}

void ListBox::SetHighlight(int on) {
  if (Highlighted() == (on != 0)) return;
  SetFlags(CONTROL_HIGHLIGHTED, on);
  // A list gaining the highlight with nothing selected picks the first available row from the top
  // of the window. selectCallback is not called for it.
  if (on && current == -1 && Count() > 0) {
    const int32_t row = FirstAvailableFrom(topRow);
    if (row >= 0) Select(row, 1);
  }
  if (selectionBar) selectionBar->SetHighlight(on);
}

// Like SetHighlight, but the key decides whether the marker or a child gets the highlight.
void ListBox::TakeFocus(int on, int16_t key) {
  if (Highlighted() == (on != 0)) return;
  SetFlags(CONTROL_HIGHLIGHTED, on);
  if (on && current == -1 && Count() > 0) {
    const int32_t row = FirstAvailableFrom(topRow);
    if (row >= 0) Select(row, 1);
  }
  MoveChildFocus(key);
}

bool ListBox::MoveChildFocus(int16_t key) {
  const bool moved = ControlGroup::MoveChildFocus(key);
  // Focus has gone to a child, so the marker gives up its highlight, and KeyDown sends keys to the
  // children from then on.
  if (moved && (key == KEY_TAB || key == KEY_DOWN)) {
    if (selectionBar) selectionBar->SetHighlight(0);
    return moved;
  }
  // Moving up past the first child leads back to the rows: the marker takes the highlight again.
  if (!moved && key == KEY_UP && selectionBar && !selectionBar->Highlighted()) {
    selectionBar->SetHighlight(1);
    return true;
  }
  return moved;
}

// ---- input ---------------------------------------------------------------

bool ListBox::MouseDown(int32_t x, int32_t y, uint8_t buttons) {
  if (!IsActive()) return false;
  // The children come first, so a press on a scroll arrow does not also select a row.
  if (ControlGroup::MouseDown(x, y, buttons)) return true;
  // May itself select the first available row when nothing was selected; the row under the pointer
  // is then selected over it.
  SetHighlight(PointInRect(&rect, Point{x, y}) ? 1 : 0);
  if (!PointInRect(&listRect, Point{x, y})) return false;
  const int32_t row = RowAt(y);
  if (row >= 0 && Item(row)->state != LIST_ROW_UNAVAILABLE) {
    Select(row, 1);
    if (selectCallback) selectCallback(this, row);
    // The window procedure marks a double click with 0x08: only that
    // activates the row; a single click only selects it.
    if (activateCallback && (buttons & MOUSE_DOUBLE_CLICK)) activateCallback(this, row);
  }
  // A press inside listRect is taken even where there is no row or the row is unavailable.
  return true;
}

bool ListBox::KeyDown(int16_t key) {
  if (!IsActive() || !Highlighted()) return false;
  // A marker without highlight means a child has the focus. Up, Down and Tab move between the
  // children, and when they lead out of the group the list drops its highlight and returns false,
  // leaving the key to the caller. A list without a marker skips this.
  if (selectionBar && !selectionBar->Highlighted()) {
    if (key == KEY_UP || key == KEY_DOWN || key == KEY_TAB) {
      if (ControlGroup::MoveChildFocus(key)) return true;
      SetHighlight(0);
      return false;
    }
    return ControlGroup::KeyDown(key);
  }
  const int32_t count = Count();
  switch (key) {
    case KEY_DOWN:
    case KEY_UP: {
      const bool down = key == KEY_DOWN;
      // With nothing selected the arrow keys page the window instead of moving a selection.
      if (current == -1) return down ? PageDown() : PageUp();
      if (visibleRows < 1) return false;
      // With no previous row, the search starts at the current row itself. So the first Down after
      // a row was picked by taking the highlight confirms that row and reports it to
      // selectCallback; the next one moves on.
      const bool self = previous == -1 && Item(current) && Item(current)->state != LIST_ROW_UNAVAILABLE;
      int32_t found = -1;
      if (down) {
        for (int32_t r = self ? current : current + 1; r < count && found < 0; ++r)
          if (Item(r)->state != LIST_ROW_UNAVAILABLE) found = r;
      } else {
        for (int32_t r = self ? current : current - 1; r >= 0 && found < 0; --r)
          if (Item(r)->state != LIST_ROW_UNAVAILABLE) found = r;
      }
      // The key is taken even when no available row lies that way, and the selection stays.
      if (found < 0) return true;
      // Selected without touching the display, since Refresh below repaints the window. ScrollTo
      // selects the row again once it is in view, which places the marker.
      Select(found, 0);
      if (selectCallback) selectCallback(this, found);
      if (!RowVisible(found)) ScrollTo(found, 0);
      Refresh();
      return true;
    }
    case KEY_PGDN:
    case LIST_KEY_PAGE_DOWN:
      return PageDown();
    case KEY_PGUP:
    case LIST_KEY_PAGE_UP:
      return PageUp();
    case KEY_RIGHT:
      // The callback gets current as it stands, which is -1 when nothing is selected.
      if (activateCallback) activateCallback(this, current);
      return true;
    default:
      return Screen::KeyDown(key);
  }
}
