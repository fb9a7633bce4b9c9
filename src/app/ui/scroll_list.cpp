#include "app/ui/scroll_list.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/res/brush.h"
#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "lib/sys/memman.h"

namespace {

enum { PLUS, MINUS, THUMB_T, THUMB_M, THUMB_B, TRACK_T, TRACK_M, TRACK_B, IMAGE_COUNT };
const char* const kImageNames[IMAGE_COUNT] = {"plus.fsh",    "minus.fsh",   "thumb-t.fsh", "thumb-m.fsh",
                                              "thumb-b.fsh", "track-t.fsh", "track-m.fsh", "track-b.fsh"};
Brush gImages[IMAGE_COUNT];
int32_t gLiveLists = 0;
// The start of the memory system the pictures were loaded in. A restart
// empties the handle table under them, and their handles then name other
// blocks: the pictures, and the count of the lists that shared them, are
// forgotten (never freed) and loaded again by the next list.
uint32_t gImagesGeneration = 0;

constexpr uint16_t kDefaultDisabled = 0xAD55, kDefaultNormal = 0xFFFF, kDefaultHover = 0xFFEA,
                   kDefaultSelected = 0x0F44;
constexpr int32_t kIndent = 12;
constexpr uint32_t kRepeatMs = 250;

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

int32_t ImageWidth(int i) { return gImages[i].loaded == 1 ? gImages[i].width : 0; }
int32_t ImageHeight(int i) { return gImages[i].loaded == 1 ? gImages[i].height : 0; }

// Places the picture by its top-left corner; a missing one draws nothing.
void DrawAt(int i, int32_t left, int32_t top) {
  Brush* b = &gImages[i];
  if (b->loaded == 1) Brush::DrawClipped(b, Drawn(), left + b->hotX, top + b->hotY, nullptr, nullptr);
}

void DrawStretched(int i, int32_t left, int32_t top, int32_t height) {
  Brush* b = &gImages[i];
  if (b->loaded != 1 || height <= 0 || b->height <= 0) return;
  const int32_t hy = int32_t(int64_t{b->hotY} * height / b->height);
  Brush::DrawScaled(b, Drawn(), nullptr, b->width, height, left + b->hotX, top + hy, nullptr);
}

// Without measure only the children are looked for: a list of a width of
// its own has no use for its texts' widths, and measuring every row again
// as each is added made a list of thousands take seconds to fill.
int32_t WidestText(const ScrollListItem* chain, uint32_t* options, bool measure) {
  int32_t w = 0;
  for (const ScrollListItem* i = chain; i; i = i->next) {
    if (measure) w = std::max(w, i->text ? GetTextWidth(i->text, 255) : 0);
    if (i->child) {
      *options |= LIST_HAS_CHILDREN;
      w = std::max(w, WidestText(i->child, options, measure) + kIndent);
    }
  }
  return w;
}

int32_t CountShown(const ScrollListItem* chain) {
  int32_t n = 0;
  for (const ScrollListItem* i = chain; i; i = i->next) {
    ++n;
    if (i->flags & ITEM_OPEN) n += CountShown(i->child);
  }
  return n;
}

void Number(ScrollListItem* chain, int32_t* next, bool shown) {
  for (ScrollListItem* i = chain; i; i = i->next) {
    i->row = shown ? (*next)++ : -1;
    Number(i->child, next, shown && (i->flags & ITEM_OPEN));
  }
}

template <typename F>
ScrollListItem* FindDepthFirst(ScrollListItem* chain, F match) {
  for (ScrollListItem* i = chain; i; i = i->next) {
    if (match(i)) return i;
    if (ScrollListItem* c = FindDepthFirst(i->child, match)) return c;
  }
  return nullptr;
}

bool Contains(const ScrollListItem* root, const ScrollListItem* item) {
  if (!item) return false;
  if (root == item) return true;
  for (const ScrollListItem* c = root->child; c; c = c->next)
    if (Contains(c, item)) return true;
  return false;
}

void DeleteTree(ScrollListItem* item, int32_t* count) {
  while (item) {
    ScrollListItem* next = item->next;
    DeleteTree(item->child, count);
    delete[] item->ownText;
    delete item;
    --*count;
    item = next;
  }
}

bool Disabled(const ScrollListItem* i) { return (i->flags & ITEM_DISABLED) != 0; }

int Lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// A line to type in on the list's screen: the focus, or any shown field
// (which takes the keys that reach it whether it has the focus or not).
bool TypingElsewhere(Screen* owner, const Control* list) {
  if (!owner) return false;
  if (owner->focus && owner->focus != list && owner->focus->kind == CONTROL_KIND_TEXT_ENTRY) return true;
  for (uint32_t i = 0; Control* c = owner->ControlAt(i); ++i)
    if (c != list && c->kind == CONTROL_KIND_TEXT_ENTRY && c->Visible()) return true;
  return false;
}

}  // namespace

int32_t LiveScrollLists() { return gLiveLists; }

ScrollList::ScrollList(int32_t left, int32_t top, int32_t visible, FfnFont font_, Screen* owner_, uint32_t options_,
                       int16_t hotKey, uint16_t id_, uint16_t kind_, uint32_t controlFlags, uint32_t controlStyle)
    : GenericControl(owner_, hotKey, id_, kind_, controlFlags, controlStyle, nullptr),
      list{left, top, left, top},
      font(font_),
      options(options_),
      disabledColour(kDefaultDisabled),
      normalColour(kDefaultNormal),
      hoverColour(kDefaultHover),
      selectedColour(kDefaultSelected),
      visibleRows(std::max(visible, 0)) {
  if (gLiveLists > 0 && gImagesGeneration != memmangeneration()) {
    gLiveLists = 0;
    for (Brush& b : gImages) b = Brush{};
  }
  imagesGeneration_ = gImagesGeneration = memmangeneration();
  if (gLiveLists++ == 0) {
    for (int i = 0; i < IMAGE_COUNT; ++i) {
      gImages[i] = Brush{};
      LoadBrushFile(&gImages[i], &gMenusDir, kImageNames[i], 0, 0, 0);
    }
  }
  SetFfnFont(font, Drawn(), 0, normalColour, 0, 0, 1);
  rowHeight = GetFontHeight();
  Layout();
}

ScrollList::~ScrollList() {
  DeleteTree(head, &itemCount);
  head = nullptr;
  // A list of a memory system that has since been restarted shares nothing.
  if (imagesGeneration_ == gImagesGeneration && gLiveLists > 0 && --gLiveLists == 0)
    for (Brush& b : gImages) Brush::Free(&b), b = Brush{};
}

void ScrollList::Layout() {
  options &= ~LIST_HAS_CHILDREN;
  SetFfnFont(font, Drawn(), 0, normalColour, 0, 0, 1);
  int32_t width = WidestText(head, &options, !(options & LIST_FIXED_WIDTH));
  if (!(options & LIST_FIXED_WIDTH)) {
    if (options & LIST_HAS_CHILDREN) width += ImageWidth(PLUS) + 2;
    if (!(options & LIST_NO_SCROLL_BAR)) width += ImageWidth(TRACK_M) + 5;
    list.right = list.left + width;
  }
  totalRows = CountShown(head);
  if (options & LIST_FIXED_ROWS) totalRows = std::max(totalRows, visibleRows);
  const int32_t height = rowHeight * std::min(totalRows, visibleRows);
  if (options & LIST_ANCHOR_BOTTOM)
    list.top = list.bottom - height;
  else
    list.bottom = list.top + height;
  int32_t next = 0;
  Number(head, &next, true);
  // Rows that went (a removal, a parent closed) take the scroll position
  // with them: the last rows stay on the last lines, none left blank.
  scrollTop = std::clamp(scrollTop, 0, std::max(0, totalRows - visibleRows));
  rect = Rect{list.left - 6, list.top - 6, list.right + 6, list.bottom + 6};
}

ScrollListItem* ScrollList::AddItem(const char* text, int32_t value, ScrollListItem* chain) {
  auto* item = new (std::nothrow) ScrollListItem;
  if (!item) return nullptr;
  item->text = text;
  if ((style & STYLE_OWN_COPIES) && text) {
    const size_t n = std::strlen(text) + 1;
    item->ownText = new (std::nothrow) char[n];
    if (!item->ownText) {
      delete item;
      return nullptr;
    }
    std::memcpy(item->ownText, text, n);
    item->text = item->ownText;
  }
  item->value = value;
  item->list = this;
  ScrollListItem** link = chain ? &chain->child : &head;
  if (options & LIST_SORTED) {
    while (*link && std::strcmp((*link)->text ? (*link)->text : "", text ? text : "") <= 0) link = &(*link)->next;
  } else {
    while (*link) link = &(*link)->next;
  }
  item->next = *link;
  *link = item;
  ++itemCount;
  Layout();
  return item;
}

ScrollListItem* ScrollList::AddItemFirst(const char* text, int32_t value) {
  const uint32_t saved = options;
  options &= ~LIST_SORTED;
  ScrollListItem* old = head;
  const int32_t top = scrollTop;  // the lone item's layout below would take it to 0
  head = nullptr;
  ScrollListItem* item = AddItem(text, value, nullptr);
  options = saved;
  scrollTop = top;
  if (item) item->next = old;
  else head = old;
  Layout();
  return item;
}

ScrollListItem* ScrollList::AddChildItem(ScrollListItem* parent, const char* text, int32_t value) {
  return AddItem(text, value, parent);
}

ScrollListItem* ScrollList::ParentOf(const ScrollListItem* item) const {
  return FindDepthFirst(head, [item](ScrollListItem* i) {
    for (ScrollListItem* c = i->child; c; c = c->next)
      if (c == item) return true;
    return false;
  });
}

void ScrollList::RemoveItem(ScrollListItem* item) {
  if (!item || item->list != this) return;
  ScrollListItem* parent = ParentOf(item);
  ScrollListItem** link = parent ? &parent->child : &head;
  ScrollListItem* prev = nullptr;
  while (*link && *link != item) {
    prev = *link;
    link = &(*link)->next;
  }
  if (!*link) return;
  if (Contains(item, selected)) {
    ScrollListItem* c = item->next;
    while (c && Disabled(c)) c = c->next;
    if (!c) {
      // Back from the item: its previous sibling, else its parent, and on.
      auto before = [this](ScrollListItem* i) -> ScrollListItem* {
        ScrollListItem* p = ParentOf(i);
        ScrollListItem* s = p ? p->child : head;
        if (s == i) return p;
        while (s && s->next != i) s = s->next;
        return s;
      };
      c = prev ? prev : parent;
      while (c && Disabled(c)) c = before(c);
    }
    selected = c;
  }
  if (Contains(item, hover)) hover = nullptr;
  *link = item->next;
  item->next = nullptr;
  DeleteTree(item, &itemCount);
  if (!head) {
    selected = hover = nullptr;
    scrollTop = 0;
  }
  Layout();
}

void ScrollList::Clear() {
  DeleteTree(head, &itemCount);
  head = nullptr;
  selected = hover = nullptr;
  scrollTop = 0;
  itemCount = 0;
  Layout();
}

void ScrollList::SetWidth(int32_t width) {
  list.right = list.left + width;
  options |= LIST_FIXED_WIDTH;
  Layout();
}

void ScrollList::SetColours(uint16_t normal, uint16_t disabled, uint16_t hoverC, uint16_t selectedC) {
  normalColour = normal ? normal : kDefaultNormal;
  disabledColour = disabled ? disabled : kDefaultDisabled;
  hoverColour = hoverC ? hoverC : kDefaultHover;
  selectedColour = selectedC ? selectedC : kDefaultSelected;
}

const char* ScrollList::GetSelectedText() const { return selected ? selected->text : nullptr; }
int32_t ScrollList::GetSelectedRow() const { return selected ? selected->row : -1; }

ScrollListItem* ScrollList::FindByRow(int32_t row) const {
  return FindDepthFirst(head, [row](ScrollListItem* i) { return i->row == row; });
}
ScrollListItem* ScrollList::FindByText(const char* text) const {
  return FindDepthFirst(head, [text](ScrollListItem* i) { return i->text && text && !std::strcmp(i->text, text); });
}
ScrollListItem* ScrollList::FindByTextNoCase(const char* text) const {
  return FindDepthFirst(head, [text](ScrollListItem* i) {
    if (!i->text || !text) return false;
    const char *a = i->text, *b = text;
    for (; *a && *b; ++a, ++b)
      if (Lower(static_cast<unsigned char>(*a)) != Lower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
  });
}
ScrollListItem* ScrollList::FindByData(int32_t value) const {
  return FindDepthFirst(head, [value](ScrollListItem* i) { return i->value == value; });
}

int32_t ScrollList::ItemRight() const {
  return list.right - ((options & LIST_NO_SCROLL_BAR) ? 0 : ImageWidth(TRACK_M));
}

void ScrollList::ScrollTo(int32_t top) {
  const int32_t limit = std::max(0, totalRows - visibleRows);
  top = std::clamp(top, 0, limit);
  if (top == scrollTop) return;
  scrollTop = top;
  lastScrollTime = gTickNow;
  Redraw();
}

void ScrollList::ComputeScrollBar(int32_t pointerY) {
  const int32_t listH = list.bottom - list.top;
  bar.right = list.right;
  bar.left = bar.right - ImageWidth(TRACK_M);
  const int32_t visible = std::min(visibleRows, totalRows);
  int32_t h = totalRows > 0 ? (listH - 10) * visible / totalRows : listH - 10;
  int32_t top;
  if (options & LIST_DRAGGING_THUMB)
    top = pointerY - dragOffset;
  else if (totalRows > visible)
    top = list.top + (listH - h) * scrollTop / (totalRows - visible);
  else
    top = 0;
  h = std::max(h, 21);
  top = std::max(top, list.top + 5);
  if (top + h > list.bottom - 5) top = list.bottom - 5 - h;
  bar.top = top;
  bar.bottom = top + h;
}

namespace {
// A text wider than the room left of the scroll bar is cut with "...", so
// that nothing is drawn over the bar or beside the list (a comment of wide
// letters, a long name); the item keeps its whole text.
void DrawRowText(int32_t x, int32_t y, const char* text, int32_t room) {
  char cut[256];
  FitTextToWidth(text, cut, sizeof cut, room);
  DrawText(x, y, cut);
}
}  // namespace

void ScrollList::DrawRows(ScrollListItem* chain, int32_t indent) {
  const int32_t plusW = ImageWidth(PLUS);
  for (ScrollListItem* i = chain; i; i = i->next) {
    const int32_t d = i->row - scrollTop;
    if (i->row >= 0 && d >= 0 && d < visibleRows) {
      const int32_t y = list.top + d * rowHeight, x = list.left + indent;
      if (i->child) DrawAt((i->flags & ITEM_OPEN) ? MINUS : PLUS, x, y);
      i->textX = x + ((options & LIST_HAS_CHILDREN) ? plusW + 2 : 0);
      uint16_t colour = normalColour;
      if (Disabled(i) || !IsActive())
        colour = disabledColour;
      else if (i == selected)
        colour = selectedColour;
      else if (i == hover)
        colour = hoverColour;
      SetFfnFont(font, Drawn(), kAlignLeft, colour, 0x0000, 0, (options & LIST_NO_SHADOW) ? 0 : 1);
      if (i->text) DrawRowText(i->textX, y, i->text, ItemRight() - i->textX);
      const Rect r{list.left, y, ItemRight(), y + rowHeight};
      InvalidateScreenRect(&r);
    }
    if (i->flags & ITEM_OPEN) DrawRows(i->child, indent + kIndent);
  }
}

void ScrollList::Draw(int32_t update) {
  if (!Visible()) return;
  if (!head && (options & (LIST_FIXED_ROWS | LIST_FIXED_WIDTH)) != (LIST_FIXED_ROWS | LIST_FIXED_WIDTH)) return;
  DrawShadedPanel(&list, 6, Drawn());
  if (!(options & LIST_NO_SCROLL_BAR)) {
    int16_t mx = 0, my = 0;
    GetMousePosition(&mx, &my);
    ComputeScrollBar(my);
    const int32_t tt = ImageHeight(TRACK_T), tb = ImageHeight(TRACK_B);
    DrawAt(TRACK_T, bar.left, list.top);
    DrawStretched(TRACK_M, bar.left, list.top + tt, list.bottom - list.top - tt - tb);
    DrawAt(TRACK_B, bar.left, list.bottom - tb);
    const int32_t thumbX = bar.left + (ImageWidth(TRACK_M) - ImageWidth(THUMB_M)) / 2;
    const int32_t ht = ImageHeight(THUMB_T), hb = ImageHeight(THUMB_B);
    DrawAt(THUMB_T, thumbX, bar.top);
    DrawStretched(THUMB_M, thumbX, bar.top + ht, bar.bottom - bar.top - ht - hb);
    DrawAt(THUMB_B, thumbX, bar.bottom - hb);
    const Rect r{bar.left, list.top, bar.right, list.bottom};
    InvalidateScreenRect(&r);
  }
  DrawRows(head, 0);
  if (update) FlushScreen();
}

void ScrollList::Redraw() {
  GenericControl::Erase(0);
  Draw(0);
}

ScrollListItem* ScrollList::ItemAtY(int32_t y) const {
  if (rowHeight <= 0 || y < list.top) return nullptr;
  return FindByRow(scrollTop + (y - list.top) / rowHeight);
}

bool ScrollList::MouseDown(int32_t x, int32_t y, uint8_t buttons) {
  if (!GenericControl::MouseDown(x, y, buttons)) return false;
  pressOnBar_ = false;
  if (!(options & LIST_NO_SCROLL_BAR) && x >= bar.left && x <= list.right && y >= list.top && y <= list.bottom) {
    pressOnBar_ = true;
    if (y >= bar.top && y < bar.bottom) {
      options |= LIST_DRAGGING_THUMB;
      dragOffset = y - bar.top;
    } else {
      options |= LIST_PAGING;
    }
  }
  return true;
}

bool ScrollList::Idle() {
  UpdateTooltip();
  int16_t mx = 0, my = 0;
  GetMousePosition(&mx, &my);
  const int32_t visible = std::min(visibleRows, totalRows);
  if (IsActive() && pressed && gMouseButtonDown) {
    if (options & LIST_DRAGGING_THUMB) {
      const int32_t r = (list.bottom - list.top) - (bar.bottom - bar.top);
      const int32_t p = std::clamp(my - (dragOffset + list.top), 0, std::max(r, 0));
      const int32_t top = r > 0 ? ((totalRows - visible) * p + r / 2) / r : 0;
      const int32_t before = scrollTop;
      ScrollTo(top);
      if (scrollTop == before) Redraw();
    } else if (options & LIST_PAGING) {
      const bool onTrack = mx >= bar.left && mx <= list.right && my >= list.top && my <= list.bottom;
      if (onTrack && gTickNow - lastScrollTime >= kRepeatMs && totalRows > visibleRows) {
        if (my >= bar.bottom)
          ScrollTo(scrollTop + visibleRows - 1);
        else if (my < bar.top)
          ScrollTo(scrollTop - (visibleRows - 1));
      }
    } else if (totalRows > 0) {
      int32_t row = -1;
      const Point p{mx, my};
      if (PointInRect(&rect, p)) {
        ScrollListItem* under = ItemAtY(my);
        const bool onPlus = under && under->child && mx - list.left <= ImageWidth(PLUS);
        if (!onPlus && rowHeight > 0) row = scrollTop + (my - list.top) / rowHeight;
      } else {
        const int32_t first = scrollTop, last = scrollTop + visible - 1;
        const int32_t sel = selected ? selected->row : first;
        if (sel > first && sel < last) {
          row = my >= list.bottom ? last : my < list.top ? first : -1;
        } else if (gTickNow - lastScrollTime >= kRepeatMs) {
          row = my >= list.bottom ? sel + 1 : my < list.top ? sel - 1 : -1;
        }
      }
      if (row != -1 || PointInRect(&rect, p)) {
        if (row != -1) row = std::clamp(row, 0, totalRows - 1);
        ScrollListItem* item = row != -1 ? FindByRow(row) : nullptr;
        if (item && item != selected && !Disabled(item)) {
          ScrollListItem::Select(item);
          Redraw();
          lastScrollTime = gTickNow;
        }
      }
    }
  } else {
    pressed = 0;
    options &= ~(LIST_DRAGGING_THUMB | LIST_PAGING);
    ScrollListItem* now = nullptr;
    if (mx >= list.left && mx < ItemRight() && my >= list.top && my < list.bottom)
      now = ItemAtY(my);
    else if (Highlighted())
      now = hover;
    if (now != hover) {
      hover = now;
      Redraw();
    }
  }
  return PostWhenSoundEnds();
}

bool ScrollList::MouseUp(int32_t x, int32_t y, uint8_t) {
  if (!Highlighted()) return false;
  pressed = 0;
  const bool onBar = pressOnBar_;
  pressOnBar_ = false;
  options &= ~(LIST_DRAGGING_THUMB | LIST_PAGING);
  if (!PointInRect(&rect, Point{x, y})) {
    SetHighlight(0);
    return false;
  }
  ScrollListItem* item = onBar ? nullptr : ItemAtY(y);
  if (item && Disabled(item)) return true;
  if (item && item->child && x < item->textX && x > item->textX - ImageWidth(PLUS) - 2) {
    ScrollListItem::ToggleExpand(item);
    Redraw();
    return true;
  }
  // The row under the release is the one chosen, also when no idle pass
  // saw the pointer there between the press and the release (a quick click
  // on a busy machine chose the row selected before).
  if (item && item != selected) ScrollListItem::Select(item);
  Redraw();
  if (!onBar) GenericControl::Activate(0);
  return true;
}

bool ScrollList::KeyDown(int16_t key) {
  if (!Highlighted()) return false;
  if (key != KEY_UP && key != KEY_DOWN && key != KEY_PGUP && key != KEY_PGDN && key != KEY_HOME && key != KEY_END)
    return false;
  // Home and End are the caret's while the screen shows a line to type in
  // (a chat line under the chat list, a golfer's name beside the figures):
  // the field takes every key that reaches it, the focus or not, and the
  // list lit under the pointer must not take those two from it.
  if ((key == KEY_HOME || key == KEY_END) && TypingElsewhere(owner, this)) return false;
  const int32_t dir = key == KEY_UP || key == KEY_PGUP || key == KEY_HOME ? -1 : 1;
  const ScrollListItem* from = selected ? selected : hover;
  const int32_t page = std::max(1, std::min(visibleRows, totalRows));
  // The row aimed at; without a row to start from, the keys that step
  // start at the first row shown.
  int32_t row;
  if (key == KEY_HOME)
    row = 0;
  else if (key == KEY_END)
    row = totalRows - 1;
  else if (!from)
    row = scrollTop;
  else
    row = from->row + dir * (key == KEY_UP || key == KEY_DOWN ? 1 : page);
  ScrollListItem* found = nullptr;
  auto usable = [this](int32_t r) {
    ScrollListItem* i = FindByRow(r);
    return i && !Disabled(i) ? i : nullptr;
  };
  const int32_t aim = std::clamp(row, 0, std::max(totalRows - 1, 0));
  const bool ends = key == KEY_HOME || key == KEY_END;
  if (key == KEY_UP || key == KEY_DOWN || (!from && !ends)) {
    for (; row >= 0 && row < totalRows && !found; row += dir) found = usable(row);
  } else {
    // A page or an end goes on past disabled rows, and where none is left
    // that way comes back to the nearest row short of the aim (the last
    // usable row for End and Page Down near the end, which a fixed-height
    // list may leave blank below).
    const int32_t limit = ends ? -1 : from->row;
    for (row = aim; row >= 0 && row < totalRows && !found; row += dir) found = usable(row);
    for (row = aim - dir; !found && row >= 0 && row < totalRows && row != limit; row -= dir) found = usable(row);
  }
  if (found) {
    ScrollListItem::Select(found);
    lastButtons = 0;
    Redraw();
  }
  return true;
}

bool KeyChoosingList::KeyDown(int16_t key) {
  const ScrollListItem* was = selected;
  const bool taken = ScrollList::KeyDown(key);
  if (taken && selected != was && fireCallback) fireCallback(this);
  return taken;
}

bool ScrollList::MouseWheel(int32_t x, int32_t y, int32_t notches) {
  // A list that nothing fires (a chat) still scrolls: enabled and shown is
  // enough. The hit test is the list's own, which a list out of play
  // (under a pop-up) refuses.
  if (!Enabled() || !HitTest(x, y, MOUSE_NO_BUTTONS) || totalRows <= visibleRows) return false;
  const int64_t to = int64_t{scrollTop} - int64_t{notches} * wheelRows;
  ScrollTo(int32_t(std::clamp<int64_t>(to, 0, totalRows)));
  return true;
}

void ScrollList::Fire() { GenericControl::Fire(); }

void ScrollListItem::Select(ScrollListItem* item) {
  if (!item || !item->list) return;
  ScrollList* l = item->list;
  l->selected = item;
  int32_t d = item->row - l->scrollTop;
  if (d >= 0 && d <= l->visibleRows - 1) return;
  if (d > 0) d -= l->visibleRows - 1;
  l->scrollTop = std::clamp(l->scrollTop + d, 0, std::max(0, l->totalRows - l->visibleRows));
}

void ScrollListItem::SetEnabled(ScrollListItem* item, int on) {
  if (!item) return;
  if (on) {
    item->flags &= ~ITEM_DISABLED;
  } else {
    item->flags |= ITEM_DISABLED;
    if (item->list && item->list->selected == item) item->list->selected = nullptr;
  }
}

void ScrollListItem::ToggleExpand(ScrollListItem* item) {
  if (!item || !item->child || !item->list) return;
  ScrollList* l = item->list;
  item->flags ^= ITEM_OPEN;
  if (item->flags & ITEM_OPEN) {
    int32_t n = 0;
    for (ScrollListItem* c = item->child; c; c = c->next) ++n;
    if ((item->row - l->scrollTop) + n > l->visibleRows - 1)
      l->scrollTop = std::min(item->row + n - (l->visibleRows - 1), item->row);
  }
  l->Layout();
}
