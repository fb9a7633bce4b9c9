#include "roundui/tear_off_menu.h"

#include <cstring>

#include "app/res/ffn_font.h"
#include "app/ui/generic_control.h"
#include "app/ui/golf_button.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "round/game/game.h"

namespace {

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }
OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }

constexpr int32_t kListWidth = 120;
constexpr int32_t kListPad = 4;

}  // namespace

TearOffMenu::TearOffMenu(const char* label, FfnFont font_, int32_t x_, int32_t listY, int32_t a, int32_t b,
                         Screen* owner_, int16_t hotKey, uint8_t alignment_, uint16_t id_, uint16_t kind_,
                         uint32_t flags_)
    : ToolbarButton(label, font_, owner_, hotKey, alignment_, id_, kind_, flags_),
      listX(x_ - 5),
      listBottom(listY),
      param1(a),
      param2(b) {}

TearOffMenu::~TearOffMenu() {
  if (listOpen && gGame) gGame->dialogOpen = 0;
}

Rect TearOffMenu::ListRect() {
  const int32_t h = itemCount * kItemHeight + 2 * kListPad;
  int32_t left = listX;
  if (left + kListWidth > gScreenWidth) left = gScreenWidth - kListWidth;
  return Rect{left, listBottom - h, left + kListWidth, listBottom};
}

int32_t TearOffMenu::ItemAt(int32_t px, int32_t py) {
  if (!listOpen) return -1;
  const Rect r = ListRect();
  if (!PointInRect(&r, Point{px, py})) return -1;
  const int32_t i = (py - r.top - kListPad) / kItemHeight;
  return i >= 0 && i < itemCount ? i : -1;
}

bool TearOffMenu::HitTest(int32_t px, int32_t py, uint8_t b) {
  if (ItemAt(px, py) >= 0) return true;
  return ToolbarButton::HitTest(px, py, b);
}

bool TearOffMenu::MouseDown(int32_t px, int32_t py, uint8_t b) {
  if (listOpen) {
    const int32_t i = ItemAt(px, py);
    if (i >= 0) {
      if (items[i].enabled) {
        selected = i;
        if (onSelect)
          onSelect(this, i);
        else
          ShowList(0, 1);
      }
      return true;
    }
  }
  return ToolbarButton::MouseDown(px, py, b);
}

bool TearOffMenu::MouseUp(int32_t px, int32_t py, uint8_t b) {
  if (ItemAt(px, py) >= 0) return true;
  return ToolbarButton::MouseUp(px, py, b);
}

void TearOffMenu::Fire() {
  ShowList(listOpen ? 0 : 1, 1);
  ToolbarButton::Fire();
}

void TearOffMenu::ShowList(int on, int redraw) {
  if ((on != 0) == listOpen) return;
  if (on) {
    listOpen = true;
    if (gGame) gGame->dialogOpen = 1;
    if (onOpen) onOpen(this);
    if (redraw) Draw(0);
  } else {
    if (redraw) Erase(0);
    listOpen = false;
    if (gGame) gGame->dialogOpen = 0;
    if (onClose) onClose(this);
    if (redraw) Draw(0);
  }
}

int32_t TearOffMenu::AddItem(const char* t, intptr_t data) {
  if (itemCount >= kMaxItems) return -1;
  items[itemCount] = {t, data, true};
  return itemCount++;
}

void TearOffMenu::SetItemEnabled(int32_t item, bool enabled) {
  if (item >= 0 && item < itemCount) items[item].enabled = enabled;
}

int TearOffMenu::SelectByData(intptr_t data) {
  for (int32_t i = 0; i < itemCount; ++i)
    if (items[i].data == data) {
      selected = i;
      return 1;
    }
  return 0;
}

void TearOffMenu::Draw(int32_t update) {
  ToolbarButton::Draw(update);
  if (!listOpen || !Visible()) return;
  const Rect r = ListRect();
  DrawShadedPanel(&r, 2, Drawn());
  for (int32_t i = 0; i < itemCount; ++i) {
    const uint32_t colour = !items[i].enabled ? kTextDimColour : i == selected ? kTextHighlightColour : kTextNormalColour;
    SetFfnFont(font, Drawn(), kAlignLeft, colour, 0x0000, 0, 1);
    DrawText(r.left + kListPad + 2, r.top + kListPad + i * kItemHeight, items[i].text ? items[i].text : "");
  }
  const Rect framed{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
  if (update)
    CopyRectToDisplay(framed);
  else
    InvalidateScreenRect(&framed);
}

void TearOffMenu::Erase(int32_t update) {
  if (listOpen) {
    const Rect r = ListRect();
    const Rect framed{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
    CopyBufferRect(Drawn(), &framed, EraseBuffer(), &framed);
    if (update)
      CopyRectToDisplay(framed);
    else
      InvalidateScreenRect(&framed);
  }
  ToolbarButton::Erase(update);
}
