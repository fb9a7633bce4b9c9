#include "roundui/toolbar.h"

#include <algorithm>
#include <cctype>

#include "app/audio/game_audio.h"
#include "app/res/ffn_font.h"
#include "app/ui/golf_button.h"
#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "os/window.h"
#include "front/message_box.h"
#include "net/comm.h"
#include "round/game/game.h"
#include "roundui/commentary/commentary.h"
#include "round/player/player.h"
#include "roundui/club_panel.h"
#include "roundui/game_ui_text.h"
#include "roundui/hole_info.h"
#include "roundui/in_round_screen.h"
#include "roundui/settings_menu.h"
#include "roundui/replay_screen.h"
#include "roundui/shot_menu.h"
#include "roundui/tear_off_menu.h"

SpinIndicatorState gSpinIndicator;

void SetSpinIndicator(float sideSpin, float backSpin, int flag) { gSpinIndicator = {sideSpin, backSpin, flag}; }

Toolbar* gToolbarStrip = nullptr;
int32_t gToolbarProxyCount = 0;

namespace {

constexpr const char* kMark = "smtear.fsh";
constexpr uint16_t kY = kToolbarLabelY;
// Pixels a label's drawing may reach right of and below its measured text.
constexpr int32_t kLabelInkMargin = 2;

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }
OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }

void PostToOwnWindow(uint32_t code) { os::postmessage(gMainWindow, WM_GOLF_MESSAGE, code, 0); }

// A command goes to every machine of a network game (this one's copy comes
// back through the transport), else to this machine's round; no screen
// takes input until the round makes one current again.
void SendCommand(uint32_t code) {
  if (gGame && gGame->IsNetworkGame() && gComm)
    gComm->BroadcastCode(gLocalPlayer, code, 0);
  else
    PostToOwnWindow(code);
  gCurrentScreen = nullptr;
}

// A question of the bar: OK and Cancel, neither lit, so that a stray Enter
// does not give up the hole or leave the game; the input of the answer is
// not taken twice.
bool Confirm(int textRow) {
  const bool ok = ShowMessageBox(GameUiTextTable[textRow], 2, kBoxNo) == kBoxOk;
  FlushInput();
  return ok;
}

}  // namespace

// The tear-off of a row: made like every other button of the bar, shown
// and enabled unless hidden is set.
TearOffMenu* MakeToolbarTearOff(Toolbar* toolbar, int row, FireCallback fire, bool hidden) {
  ToolbarButtonDef& def = ToolbarButtonTable[row];
  auto* menu = new TearOffMenu(def.label, gMainFont, def.x, def.y - 15, 255, LIST_NO_SCROLL_BAR | LIST_ANCHOR_BOTTOM,
                               toolbar->buttons,
                               int16_t(def.hotKey), kAlignLeft, uint16_t(row), CONTROL_KIND_TEAR_OFF,
                               CONTROL_ENABLED | CONTROL_VISIBLE);
  menu->SetShape(def.shapeFile, def.x, def.y);
  menu->fireCallback = fire ? fire : ToolbarNoAction;
  menu->ShowEnable(hidden ? 0 : 1, 0);
  if (toolbar->AddButton(menu) != ERR_NONE) {
    delete menu;
    return nullptr;
  }
  def.button = menu;
  return menu;
}

ToolbarButtonDef ToolbarButtonTable[kToolbarRows] = {
    {nullptr, nullptr, 18, kY, nullptr, nullptr, 0, CONTROL_KIND_STATUS_TEXT, 0},
    {nullptr, nullptr, 195, kY, nullptr, nullptr, 0, CONTROL_KIND_STATUS_TEXT, 0},
    {nullptr, kMark, 365, kY, nullptr, nullptr, 0, CONTROL_KIND_TOOLBAR_BUTTON, 0},
    {nullptr, kMark, 508, kY, nullptr, nullptr, 's', CONTROL_KIND_TOOLBAR_BUTTON, 0},
    {nullptr, kMark, 433, kY, nullptr, nullptr, 't', CONTROL_KIND_TEAR_OFF, 0},
    {nullptr, kMark, 705, kY, nullptr, nullptr, 'l', CONTROL_KIND_TEAR_OFF, 0},
    {nullptr, kMark, 590, kY, nullptr, ToolbarOk, 'o', CONTROL_KIND_TOOLBAR_BUTTON, 0},
    {nullptr, kMark, 328, kY, nullptr, ToolbarMulligan, 'm', CONTROL_KIND_TOOLBAR_BUTTON, 0},
    {nullptr, kMark, 502, kY, nullptr, ToolbarTapIn, 't', CONTROL_KIND_TOOLBAR_BUTTON, 0},
    {nullptr, kMark, 415, kY, nullptr, nullptr, 'r', CONTROL_KIND_TOOLBAR_BUTTON, 0},
    {"", kMark, 590, kY, nullptr, nullptr, 0, CONTROL_KIND_TOOLBAR_BUTTON, 0},
    {nullptr, kMark, 679, kY, nullptr, ToolbarSaveShot, 'a', CONTROL_KIND_TOOLBAR_BUTTON, 0},
    {nullptr, kMark, 328, kY, nullptr, ToolbarConcede, 'e', CONTROL_KIND_TOOLBAR_BUTTON, 0},
    {nullptr, kMark, 590, kY, nullptr, ToolbarDrop, 'd', CONTROL_KIND_TOOLBAR_BUTTON, 0},
    {nullptr, kMark, 502, kY, nullptr, ToolbarRehit, 'h', CONTROL_KIND_TOOLBAR_BUTTON, 0},
    {nullptr, kMark, 240, kY, nullptr, ToolbarQuit, 'q', CONTROL_KIND_TOOLBAR_BUTTON, 0},
    {nullptr, nullptr, 240, kY, nullptr, nullptr, 0, CONTROL_KIND_TOOLBAR_BUTTON, 0},
};

void FillToolbarLabels() {
  int text = kToolbarLabelTextRow;
  for (int row = TOOLBAR_SHOT; row <= TOOLBAR_REPLAY; ++row) ToolbarButtonTable[row].label = GameUiTextTable[text++];
  for (int row = TOOLBAR_SAVE_SHOT; row <= TOOLBAR_DEMO; ++row) ToolbarButtonTable[row].label = GameUiTextTable[text++];
}

void ToolbarOk(GenericControl*) { SendCommand(GM_OK); }
void ToolbarMulligan(GenericControl*) { SendCommand(GM_MULLIGAN); }
void ToolbarTapIn(GenericControl*) { SendCommand(GM_TAP_IN); }
void ToolbarDrop(GenericControl*) { SendCommand(GM_DROP); }
void ToolbarRehit(GenericControl*) { SendCommand(GM_REHIT); }
// Asks on this machine's own turn only.
void ToolbarConcede(GenericControl*) {
  if (gGame && gGame->IsLocalTurn() && !Confirm(kConcedeQuestionRow)) return;
  SendCommand(GM_CONCEDE);
}
// Always asks; the end of the game is this machine's alone.
void ToolbarQuit(GenericControl*) {
  if (!Confirm(kQuitQuestionRow)) return;
  CommentPickUp(gGame && gGame->IsNetworkGame() ? 3 : 0);
  if (gGame) {
    gGame->gameOver = 1;
    gGame->dialogOpen = 0;
  }
  FadeOutAllSounds(1000);
  PostToOwnWindow(GM_QUIT);
  gCurrentScreen = nullptr;
}
void ToolbarNoAction(GenericControl*) {}
void ToolbarSaveShot(GenericControl*) { SaveHighlightShot(); }

// ---------------------------------------------------------------- Toolbar

Toolbar::Toolbar() : Control(CONTROL_ENABLED | CONTROL_VISIBLE, 0, CONTROL_KIND_TOOLBAR, 0, nullptr) {
  const Brush* bar = GetUiShapeBank(0);
  const int32_t w = bar ? bar->width : gScreenWidth, h = bar ? bar->height : 0;
  rect = Rect{0, gScreenHeight - h, w, gScreenHeight};
  x = rect.left;
  y = rect.top;
  auto* inner = new Screen();
  if (inner->Open(30) != ERR_NONE) {
    delete inner;
    return;
  }
  inner->keyNav = 0;
  inner->reverseOrder = 1;
  buttons = inner;
}

Toolbar::~Toolbar() {
  delete buttons;
  buttons = nullptr;
  ForgetHoleButtons();
  for (ToolbarButtonDef& def : ToolbarButtonTable) def.button = nullptr;
  gClubDisplay = nullptr;
  if (gToolbarStrip == this) gToolbarStrip = nullptr;
}

bool Toolbar::MouseDown(int32_t px, int32_t py, uint8_t b) {
  if (!Visible() || !Enabled() || !buttons) return false;
  if (buttons->MouseDown(px, py, b)) return true;
  return HitTest(px, py, b);
}

bool Toolbar::MouseUp(int32_t px, int32_t py, uint8_t b) {
  if (!Visible() || !Enabled() || !buttons) return false;
  if (buttons->MouseUp(px, py, b)) return true;
  return HitTest(px, py, b);
}

bool Toolbar::KeyDown(int16_t key) {
  if (!Visible() || !Enabled() || !buttons) return false;
  return buttons->KeyDown(key);
}

bool Toolbar::KeyUp(int16_t key) {
  if (!Visible() || !Enabled() || !buttons) return false;
  return buttons->KeyUp(key);
}

bool Toolbar::HitTest(int32_t px, int32_t py, uint8_t b) {
  if (!buttons) return false;
  buttons->TrackHover(px, py, b);
  // A button hidden or turned off since it took the focus (the answers to a
  // shot go for the next turn) holds it no longer. The hover is not tracked
  // while a button is held, so such a focus would stay through the press,
  // and the bar would take every press on the screen from the panels after
  // it: the dial would see only the release.
  if (Control* old = buttons->focus; old && !old->IsActive()) {
    old->SetHighlight(0);
    buttons->focus = nullptr;
  }
  if (buttons->focus) return true;
  return PointInRect(&rect, Point{px, py});
}

bool Toolbar::MatchKey(int16_t key) {
  if (!buttons) return false;
  buttons->MoveFocus(key);
  return buttons->focus != nullptr;
}

bool Toolbar::Idle() {
  if (buttons) buttons->Idle();
  return true;
}

void Toolbar::Draw(int32_t update) {
  if (gDemoMode) {
    if (Control* demo = ToolbarButtonTable[TOOLBAR_DEMO].button) {
      demo->ShowEnable(1, 0);
      demo->Erase(0);
      demo->Draw(0);
    }
  }
  if (update)
    CopyRectToDisplay(rect);
  else
    InvalidateScreenRect(&rect);
  if (buttons) buttons->Draw(update);
}

void Toolbar::Erase(int32_t update) {
  if (buttons) buttons->Erase(0);
  CopyBufferRect(Drawn(), &rect, EraseBuffer(), &rect);
  if (update)
    CopyRectToDisplay(rect);
  else
    InvalidateScreenRect(&rect);
}

void Toolbar::Enable(int on, int redraw) {
  if (buttons) buttons->EnableAll(on);
  Control::Enable(on, redraw);
}

void Toolbar::Show(int on, int redraw) {
  if (buttons) buttons->ShowAll(on);
  Control::Show(on, redraw);
}

void Toolbar::RestoreRect(const Rect& r, int32_t update) {
  if (r == kEmptyRect) return;
  CopyBufferRect(Drawn(), &r, EraseBuffer(), &r);
  if (update)
    CopyRectToDisplay(r);
  else
    InvalidateScreenRect(&r);
}

ErrorCode Toolbar::AddButton(Control* control) {
  if (!buttons) return ERR_MEMORY_FULL;
  return buttons->AddControl(control);
}

void Toolbar::ShowButton(int row, int on) {
  if (row < 0 || row >= kToolbarRows || row == TOOLBAR_UNUSED) return;
  if (Control* b = ToolbarButtonTable[row].button) b->ShowEnable(on, 0);
}

void Toolbar::UpdateActionButtons(int on) {
  for (int row = TOOLBAR_OK; row <= TOOLBAR_QUIT; ++row)
    if (Control* b = ToolbarButtonTable[row].button) b->ShowEnable(on, 0);
}

void Toolbar::UpdateTurnButtons(int on) {
  const bool mine = gGame && gGame->IsLocalTurn() && gCurPlayer && (gCurPlayer->flags & GOLFER_HUMAN);
  for (int row : {TOOLBAR_SHOT, TOOLBAR_SETTINGS, TOOLBAR_CLUBS}) {
    Control* b = ToolbarButtonTable[row].button;
    if (!b) continue;
    b->ShowEnable(mine || row == TOOLBAR_SETTINGS ? on : 0, 0);
  }
  // The turn's buttons come up under a pointer that may rest where an
  // answer was (Ok taken by its key): the screen's next look lights what
  // lies under it, so that a click there is taken.
  if (on) ResetScreenMousePosition();
}

void Toolbar::Redraw(int32_t update) {
  if (gToolbarStrip) gToolbarStrip->Draw(update);
}

ErrorCode Toolbar::UpdateStatus() { return UpdateHoleButtons(); }

Control* Toolbar::SetCurrentButton(Control* button) {
  Control* previous = currentButton;
  currentButton = button;
  return previous;
}

void Toolbar::SetActiveTearOff(Control* tearOff) {
  Control* previous = SetCurrentButton(tearOff);
  if (previous && previous != tearOff && previous->kind == CONTROL_KIND_TEAR_OFF)
    static_cast<TearOffMenu*>(previous)->ShowList(0, 0);
}

// ----------------------------------------------------------- ToolbarProxy

ToolbarProxy::ToolbarProxy() : Control(CONTROL_ENABLED | CONTROL_VISIBLE, 0, 0, 0, nullptr) {
  rect = Rect{0, 0, 0, 0};
  ++gToolbarProxyCount;
}

ToolbarProxy::~ToolbarProxy() {
  if (--gToolbarProxyCount <= 0) {
    gToolbarProxyCount = 0;
    Toolbar* t = gToolbarStrip;
    gToolbarStrip = nullptr;
    delete t;
  }
}

bool ToolbarProxy::MouseDown(int32_t x, int32_t y, uint8_t b) { return gToolbarStrip && gToolbarStrip->MouseDown(x, y, b); }
bool ToolbarProxy::MouseUp(int32_t x, int32_t y, uint8_t b) { return gToolbarStrip && gToolbarStrip->MouseUp(x, y, b); }
bool ToolbarProxy::KeyDown(int16_t key) { return gToolbarStrip && gToolbarStrip->KeyDown(key); }
bool ToolbarProxy::KeyUp(int16_t key) { return gToolbarStrip && gToolbarStrip->KeyUp(key); }
bool ToolbarProxy::HitTest(int32_t x, int32_t y, uint8_t b) { return gToolbarStrip && gToolbarStrip->HitTest(x, y, b); }
bool ToolbarProxy::MatchKey(int16_t key) { return gToolbarStrip && gToolbarStrip->MatchKey(key); }
bool ToolbarProxy::Idle() {
  if (gToolbarStrip) gToolbarStrip->Idle();
  return true;
}
void ToolbarProxy::Draw(int32_t update) {
  if (gToolbarStrip) gToolbarStrip->Draw(update);
}
void ToolbarProxy::Erase(int32_t update) {
  if (gToolbarStrip) gToolbarStrip->Erase(update);
}

// ---------------------------------------------------------- ToolbarButton

ToolbarButton::ToolbarButton(const char* label, FfnFont font, Screen* owner_, int16_t hotKey, uint8_t alignment_,
                             uint16_t id_, uint16_t kind_, uint32_t flags_)
    : TextControl(0, kToolbarLabelY, label, font, owner_, hotKey, alignment_, id_, kind_, flags_,
                  STYLE_KEY_ON_RELEASE, "click1") {}

ToolbarButton::~ToolbarButton() {
  if (hasMark) {
    Brush::Unlock(&mark);
    Brush::Free(&mark);
  }
}

void ToolbarButton::SetShape(const char* shapeFile, int32_t px, int32_t py) {
  SetPosition(px, py);
  if (!shapeFile || hasMark) return;
  if (Brush::Load(&mark, &gUiDir, shapeFile, BRUSH_UNPACK_ON_LOAD, 0, 0, 0) == ERR_NONE && mark.loaded &&
      Brush::Lock(&mark) == ERR_NONE)
    hasMark = true;
  else
    Brush::Free(&mark);
}

void ToolbarButton::BecomeCurrent() {
  Toolbar* bar = gToolbarStrip;
  if (!bar || !owner || owner != bar->buttons) return;
  bar->SetActiveTearOff(this);
}

bool ToolbarButton::MouseDown(int32_t px, int32_t py, uint8_t b) {
  if (!TextControl::MouseDown(px, py, b)) return false;
  BecomeCurrent();
  return true;
}

bool ToolbarButton::KeyDown(int16_t key) {
  pressedLetter = 0;
  if (!TextControl::KeyDown(key)) return false;
  if (key & KEY_ALT) pressedLetter = int16_t(std::toupper(key & 0xFF));
  BecomeCurrent();
  return true;
}

bool ToolbarButton::KeyUp(int16_t key) {
  // The match is made on the press. A quick Alt+letter often lets Alt go
  // first, and the letter's release then comes without Alt: it is still the
  // release of the press this button took.
  if (pressedLetter && !(key & KEY_ALT) && key <= 0xFF && std::toupper(key & 0xFF) == pressedLetter)
    key = int16_t(key | KEY_ALT);
  pressedLetter = 0;
  return TextControl::KeyUp(key);
}

void ToolbarButton::Draw(int32_t update) {
  if (!Visible()) return;
  Erase(0);
  // The label's buffer may have been rewritten since it was laid out (the
  // club label is, by every planned launch): the rectangle is measured
  // again for the text drawn now, so that the next erase takes all of it.
  Layout();
  if (hasMark) {
    Rect drawn = kEmptyRect;
    const Rect screen{0, 0, gScreenWidth, gScreenHeight};
    Brush::DrawClipped(&mark, Drawn(), x - 5, y, &drawn, &screen);
    TextControl::Draw(0);
    if (!(drawn == kEmptyRect)) UnionRect(&rect, &drawn, &rect);
  } else {
    TextControl::Draw(0);
  }
  if (update)
    CopyRectToDisplay(rect);
  else
    InvalidateScreenRect(&rect);
}

void ToolbarButton::Erase(int32_t update) {
  Toolbar* bar = gToolbarStrip;
  if (!Visible() || !Enabled() || !bar || !bar->Visible() || !bar->Enabled()) return;
  // The label's ink reaches past its measure (the shadow under the
  // descenders, a row below): a shorter label drawn next must find none of
  // the longer one's left beside it.
  Rect r = rect;
  if (!(r == kEmptyRect)) {
    r.right = std::min<int32_t>(r.right + kLabelInkMargin, gScreenWidth);
    r.bottom = std::min<int32_t>(r.bottom + kLabelInkMargin, gScreenHeight);
  }
  bar->RestoreRect(r, update);
}

// ------------------------------------------------------------ CreateToolbar

ErrorCode CreateToolbar(Screen* root, InRoundScreen* inRound) {
  bool built = false;
  if (!gToolbarStrip) {
    FillToolbarLabels();
    auto* bar = new Toolbar();
    if (!bar) return ERR_MEMORY_FULL;
    if (!bar->buttons) {
      delete bar;
      return ERR_MEMORY_FULL;
    }
    gToolbarStrip = bar;
    built = true;
  }
  auto* proxy = new ToolbarProxy();
  if (!proxy) {
    if (built) delete gToolbarStrip;
    return ERR_MEMORY_FULL;
  }
  const ErrorCode err = root->AddControl(proxy);
  if (err != ERR_NONE) {
    // The last proxy takes a toolbar made for it along.
    delete proxy;
    return err;
  }
  if (built) {
    Toolbar* bar = gToolbarStrip;
    for (int row = TOOLBAR_OK; row <= TOOLBAR_DEMO; ++row) {
      if (row == TOOLBAR_REPLAY || row == TOOLBAR_EMPTY) continue;
      if (row == TOOLBAR_DEMO && !gDemoMode) continue;
      ToolbarButtonDef& def = ToolbarButtonTable[row];
      auto* b = new ToolbarButton(def.label, gMainFont, bar->buttons, int16_t(def.hotKey), kAlignLeft, uint16_t(row),
                                  uint16_t(def.kind), CONTROL_ENABLED | CONTROL_VISIBLE);
      b->SetShape(def.shapeFile, def.x, def.y);
      b->fireCallback = def.action;
      b->ShowEnable(0, 0);
      if (bar->AddButton(b) != ERR_NONE) {
        delete b;
        continue;
      }
      def.button = b;
    }
    CreateSettingsMenu(bar);
    CreateClubTearOff(bar);
    CreateReplayMenu(bar);
    CreateShotMenu(bar);
  }
  if (inRound) inRound->settingsButton = ToolbarButtonTable[TOOLBAR_SETTINGS].button;
  return ERR_NONE;
}
