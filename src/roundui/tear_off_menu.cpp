#include "roundui/tear_off_menu.h"

#include "app/res/ffn_font.h"
#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "app/util/timeout.h"
#include "round/game/game.h"
#include "round/game/game_queries.h"

namespace {

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }
OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }

// The list's fire action hands the picked row to the menu's callback.
void ListFired(GenericControl* control) {
  auto* list = static_cast<TearOffList*>(control);
  if (list->menu && list->menu->pickCallback) list->menu->pickCallback(list->selected);
}

}  // namespace

// ------------------------------------------------------------ TearOffList

TearOffList::TearOffList(TearOffMenu* menu_, int32_t x_, int32_t listY, int32_t rowLimit, FfnFont font_,
                         Screen* owner_, uint32_t style)
    : ScrollList(x_, listY, rowLimit, font_, owner_, style, 0, 0, 0, 0, 0), menu(menu_) {}

TearOffList::~TearOffList() = default;

void TearOffList::Draw(int32_t update) {
  if (!Visible()) return;
  // The rows keep the text state's alignment, which the panels drawn over
  // the view may have left centred.
  SetFfnFont(font, Drawn(), kAlignLeft, normalColour, 0, 0, 1);
  ScrollList::Draw(update);
}

void TearOffList::Erase(int32_t update) {
  if (!Visible() || rect == kEmptyRect) return;
  CopyBufferRect(Drawn(), &rect, EraseBuffer(), &rect);
  InvalidateScreenRect(&rect);
  if (update) FlushScreen();
}

void TearOffList::Show(int on, int redraw) {
  if (!on && Visible()) Erase(redraw);
  Control::Show(on, redraw);
}

// ------------------------------------------------------------ TearOffMenu

TearOffMenu::TearOffMenu(const char* label, FfnFont font_, int32_t x_, int32_t listY, int32_t rowLimit,
                         uint32_t listStyle, Screen* owner_, int16_t hotKey, uint8_t alignment_, uint16_t id_,
                         uint16_t kind_, uint32_t flags_)
    : ToolbarButton(label, font_, owner_, hotKey, alignment_, id_, kind_, flags_) {
  list = new TearOffList(this, x_, listY, rowLimit, font_, owner_, listStyle);
}

TearOffMenu::~TearOffMenu() {
  // Gone with its list open (the round torn down under it): the dialog it
  // counted is over too.
  if (ListOpen()) {
    if (int32_t* open = CurrentDialogOpen()) *open = 0;
    if (gGame) gGame->SetModalDialogUp(outerModalUp);
  }
  delete list;
  list = nullptr;
}

TearOffMenu* TearOffMenu::Of(const ScrollListItem* item) {
  if (!item || !item->list) return nullptr;
  return static_cast<TearOffList*>(item->list)->menu;
}

void TearOffMenu::ShowList(int show, int update) {
  if (!list) return;
  const bool open = list->Visible();
  if (!open && show) {
    RestartTimeout(1);
    if (openCallback) openCallback(this);
    if (int32_t* open = CurrentDialogOpen()) *open = 1;
    // Held like a dialog's: the other machines' messages wait, and their
    // requests are answered busy, until the list closes.
    if (gGame) {
      outerModalUp = gGame->modalDialogUp;
      gGame->SetModalDialogUp(1);
    }
  }
  list->ShowEnable(show ? 1 : 0, update);
  if (show) list->SetHighlight(1);
  if (open && !show) {
    if (closeCallback) closeCallback(this);
    if (int32_t* open = CurrentDialogOpen()) *open = 0;
    if (gGame) gGame->SetModalDialogUp(outerModalUp);
    RestartTimeout(0);
    // While open the menu took the pointer over the box of its list and
    // its button, which may hold another button (Shot under the Settings
    // list): the screen's next look lights what lies under a pointer at
    // rest, so that the first click there is taken.
    ResetScreenMousePosition();
  }
}

bool TearOffMenu::MouseDown(int32_t px, int32_t py, uint8_t b) {
  if (!Visible() || !Enabled()) return false;
  if (ListOpen() && list->Enabled() && list->MouseDown(px, py, b)) return true;
  // The button part makes this the toolbar's active tear-off.
  if (ToolbarButton::MouseDown(px, py, b)) return true;
  if (ListOpen()) {
    ShowList(0, 0);
    return true;
  }
  return false;
}

bool TearOffMenu::MouseUp(int32_t px, int32_t py, uint8_t b) {
  if (!Visible() || !Enabled()) return false;
  if (ListOpen() && list->Enabled() && list->MouseUp(px, py, b)) return true;
  if (GenericControl::MouseUp(px, py, b)) {
    ShowList(ListOpen() ? 0 : 1, 0);
    return true;
  }
  if (ListOpen()) {
    ShowList(0, 0);
    return true;
  }
  return false;
}

bool TearOffMenu::KeyDown(int16_t key) {
  if (!Visible() || !Enabled()) return false;
  bool took = false;
  if (ListOpen() && list->Enabled()) {
    list->SetHighlight(1);
    took = list->KeyDown(key);
    if (!took && key == KEY_ENTER && list->Highlighted() && list->selected) {
      list->Fire();
      took = true;
    }
  }
  if (!took) took = ToolbarButton::KeyDown(key);
  if (!took) ShowList(0, 1);
  return took;
}

bool TearOffMenu::KeyUp(int16_t key) {
  if (!Visible() || !Enabled()) return false;
  if (!ToolbarButton::KeyUp(key)) return false;
  if (gToolbarStrip) gToolbarStrip->SetActiveTearOff(this);
  ShowList(ListOpen() ? 0 : 1, 1);
  return true;
}

bool TearOffMenu::MouseWheel(int32_t px, int32_t py, int32_t notches) {
  if (!Visible() || !Enabled() || !ListOpen() || !list->Enabled()) return false;
  return list->MouseWheel(px, py, notches);
}

bool TearOffMenu::HitTest(int32_t px, int32_t py, uint8_t b) {
  if (!Visible() || !Enabled()) return false;
  if (ListOpen() && list->Enabled() && list->HitTest(px, py, b)) return true;
  if (TextControl::HitTest(px, py, b)) return true;
  if (!ListOpen()) return false;
  Rect both = kEmptyRect;
  UnionRect(&list->rect, &rect, &both);
  if (!PointInRect(&both, Point{px, py})) return false;
  clickOffsetX = px - both.left;
  clickOffsetY = py - both.top;
  return true;
}

bool TearOffMenu::MatchKey(int16_t key) {
  if (ListOpen() && list->Enabled()) return list->GenericControl::MatchKey(key);
  return TextControl::MatchKey(key);
}

bool TearOffMenu::Idle() {
  GenericControl::Idle();
  // A hidden list has no hover or pick to follow.
  if (ListOpen()) list->Idle();
  return true;
}

void TearOffMenu::Draw(int32_t update) {
  ToolbarButton::Draw(0);
  if (list) list->Draw(0);
  if (update) FlushScreen();
}

void TearOffMenu::Erase(int32_t update) {
  if (!Visible()) return;
  if (list) list->Erase(0);
  ToolbarButton::Erase(0);
  if (update) FlushScreen();
}

void TearOffMenu::Enable(int on, int redraw) {
  if (!on) ShowList(0, redraw);
  Control::Enable(on, redraw);
}

void TearOffMenu::Show(int on, int redraw) {
  if (!on) ShowList(0, redraw);
  Control::Show(on, redraw);
}

void TearOffMenu::ShowEnable(int on, int redraw) {
  Enable(on, redraw);
  Show(on, redraw);
}

void TearOffMenu::DrawButton(int32_t update) { ToolbarButton::Draw(update); }

void TearOffMenu::EraseButton(int32_t update) {
  ToolbarButton::Erase(0);
  if (update) FlushScreen();
}

bool TearOffMenu::AddRow(const char* text, int32_t data) {
  return list && list->AddItem(text, data, nullptr) != nullptr;
}

bool TearOffMenu::SelectRow(int32_t row) {
  ScrollListItem* item = list ? list->FindByRow(row) : nullptr;
  if (!item) return false;
  ScrollListItem::Select(item);
  return true;
}

bool TearOffMenu::SelectData(int32_t data) {
  ScrollListItem* item = list ? list->FindByData(data) : nullptr;
  if (!item) return false;
  ScrollListItem::Select(item);
  return true;
}

void TearOffMenu::SetPickCallback(TearOffPickCallback fn) {
  pickCallback = fn;
  if (list) list->fireCallback = fn ? ListFired : nullptr;
}
