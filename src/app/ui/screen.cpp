#include "app/ui/screen.h"

#include <cstring>
#include <vector>

#include "app/ui/control.h"
#include "app/util/input_poll.h"
#include "os/input.h"
#include "os/message.h"

namespace {

// The last mouse position the screens saw; a change is a hover move.
int32_t gSeenMouseX = -1, gSeenMouseY = -1;

// The idle pass that is running: its screen and the pointer position it
// read. A control group's screen inside that pass takes the same position:
// the pointer moves on the window thread, and a second reading in one pass
// could see a move that the group would record as seen before the screen
// that holds it had tracked the hover for it.
struct IdlePass {
  const Screen* screen;
  int16_t x, y;
};
const IdlePass* gIdlePass = nullptr;

// Makes a pass the running one for as long as its controls tick; only the
// module's pointer is put back (a control's tick may delete the screen).
class IdlePassScope {
 public:
  explicit IdlePassScope(const IdlePass* pass) : saved_(gIdlePass) { gIdlePass = pass; }
  ~IdlePassScope() { gIdlePass = saved_; }
  IdlePassScope(const IdlePassScope&) = delete;
  IdlePassScope& operator=(const IdlePassScope&) = delete;

 private:
  const IdlePass* saved_;
};

// A control called during a leaf walk may walk the list itself (a lookup
// from its handler); the outer walk then goes on from where it was.
class WalkGuard {
 public:
  explicit WalkGuard(int32_t& index) : index_(index), saved_(index) {}
  ~WalkGuard() {
    if (!dismissed_) index_ = saved_;
  }
  // A control took the event: the walk ends, and its handler may have
  // deleted the screen (a notice's OK does), so nothing of it is touched.
  void Dismiss() { dismissed_ = true; }
  WalkGuard(const WalkGuard&) = delete;
  WalkGuard& operator=(const WalkGuard&) = delete;

 private:
  int32_t& index_;
  int32_t saved_;
  bool dismissed_ = false;
};

// Tab arrives as its character, which is the same with Shift held, so the
// way back is read from the key state: Shift+Tab walks backwards, as a
// player expects of it.
bool ShiftHeld() { return (os::getkeystate(os::VK_SHIFT) & 0x8000) != 0; }
bool IsForwardKey(int16_t key) { return key == KEY_DOWN || key == KEY_RIGHT; }
bool IsBackwardKey(int16_t key) { return key == KEY_UP || key == KEY_LEFT; }

}  // namespace

void ResetScreenMousePosition() {
  gSeenMouseX = -1;
  gSeenMouseY = -1;
}

Point SeenMousePosition() { return Point{gSeenMouseX, gSeenMouseY}; }

void SetSeenMousePosition(Point p) {
  gSeenMouseX = p.x;
  gSeenMouseY = p.y;
}

void ControlListDispose(void* item) {
  Control* c = nullptr;
  std::memcpy(&c, item, sizeof c);
  delete c;
}

namespace {
uint32_t gLastScreenSerial = 0;
}  // namespace

Screen::Screen() : serial(++gLastScreenSerial) {}

Screen::~Screen() {
  UnlockList();
  if (controls) HandleListDispose(controls, 1);
  controls = 0;
  focus = nullptr;
}

ErrorCode Screen::Open(uint32_t capacity) {
  ResetScreenMousePosition();
  if (!controls) {
    controls = HandleListNew(capacity, sizeof(Control*), ControlListDispose);
    if (!controls) return ERR_MEMORY_FULL;
  }
  return ERR_NONE;
}

HandleListHeader* Screen::LockList() {
  if (!lockedList && controls) lockedList = static_cast<HandleListHeader*>(LockHandle(controls));
  return lockedList;
}

void Screen::UnlockList() {
  if (!lockedList) return;
  UnlockHandle(controls);
  lockedList = nullptr;
}

uint32_t Screen::ControlCount() {
  HandleListHeader* h = LockList();
  return h ? h->count : 0;
}

Control* Screen::ControlAt(uint32_t index) {
  // Locked afresh each time: a control's handler may add to the list, which
  // unlocks it and may move the block.
  HandleListHeader* h = LockList();
  if (!h || index >= h->count) return nullptr;
  Control* c = nullptr;
  std::memcpy(&c, HandleListItem(h, index), sizeof c);
  return c;
}

ErrorCode Screen::AddControl(Control* control) {
  if (!controls) {
    const ErrorCode err = Open(20);
    if (err) return err;
  }
  UnlockList();
  return HandleListAppend(controls, &control, 1);
}

Control* Screen::RemoveControl(Control* control) {
  HandleListHeader* h = LockList();
  if (!h || !HandleListRemoveItem(h, &control)) return nullptr;
  if (focus == control) focus = nullptr;
  return control;
}

Control* Screen::FirstLeafForward() {
  leafIndex = 0;
  Control* entry = ControlAt(0);
  return entry ? entry->FirstLeaf() : nullptr;
}

Control* Screen::NextLeafForward() {
  Control* entry = ControlAt(static_cast<uint32_t>(leafIndex));
  if (!entry) return nullptr;
  if (Control* leaf = entry->NextLeaf()) return leaf;
  ++leafIndex;
  entry = ControlAt(static_cast<uint32_t>(leafIndex));
  return entry ? entry->FirstLeaf() : nullptr;
}

Control* Screen::FirstLeafBackward() {
  const uint32_t n = ControlCount();
  leafIndex = static_cast<int32_t>(n) - 1;
  Control* entry = n ? ControlAt(n - 1) : nullptr;
  return entry ? entry->LastLeaf() : nullptr;
}

Control* Screen::NextLeafBackward() {
  if (leafIndex < 0) return nullptr;
  Control* entry = ControlAt(static_cast<uint32_t>(leafIndex));
  if (!entry) return nullptr;
  if (Control* leaf = entry->PrevLeaf()) return leaf;
  if (--leafIndex < 0) return nullptr;
  entry = ControlAt(static_cast<uint32_t>(leafIndex));
  return entry ? entry->LastLeaf() : nullptr;
}

Control* Screen::FindControl(uint16_t id, uint16_t kind) {
  for (Control* c = FirstLeafForward(); c; c = NextLeafForward())
    if (c->id == id && c->kind == kind) return c;
  return nullptr;
}

void Screen::DrawControl(uint16_t id, uint16_t kind, int32_t update) {
  if (Control* c = FindControl(id, kind)) c->Draw(update);
}

void Screen::EraseControl(uint16_t id, uint16_t kind, int32_t update) {
  if (Control* c = FindControl(id, kind)) c->Erase(update);
}

void Screen::Draw(int32_t update) {
  const uint32_t n = ControlCount();
  for (uint32_t i = 0; i < n; ++i)
    if (Control* c = ControlAt(reverseOrder ? n - 1 - i : i)) c->Draw(update);
}

void Screen::Erase(int32_t update) {
  const uint32_t n = ControlCount();
  for (uint32_t i = 0; i < n; ++i)
    if (Control* c = ControlAt(reverseOrder ? n - 1 - i : i)) c->Erase(update);
}

void ShowControlRedraw(Control* control, intptr_t on) { control->Show(on ? 1 : 0, 1); }
void EnableControlNoRedraw(Control* control, intptr_t on) { control->Enable(on ? 1 : 0, 0); }

void Screen::ShowAll(int on) { ForEachControlArg(ShowControlRedraw, on); }
void Screen::EnableAll(int on) { ForEachControlArg(EnableControlNoRedraw, on); }

void Screen::ForEachControlArg(void (*fn)(Control*, intptr_t), intptr_t arg) {
  for (uint32_t i = 0; Control* c = ControlAt(i); ++i) fn(c, arg);
}

void Screen::SetFocus(Control* control) {
  focus = control;
  int16_t x = 0, y = 0;
  GetMousePosition(&x, &y);
  gSeenMouseX = x;
  gSeenMouseY = y;
}

void Screen::SetCapture(int on) {
  focus = nullptr;
  captured = on ? 1 : 0;
}

void Screen::ReleaseCapture() { captured = 0; }

void Screen::SetKeyHandler(ScreenKeyHandler handler) { keyHandler = handler; }

bool Screen::CallKeyHandler(int16_t key) { return keyHandler ? keyHandler(this, focus, key) : false; }

bool Screen::MouseDown(int32_t x, int32_t y, uint8_t buttons) {
  if (captured && !inputWhileCaptured) return false;
  mouseDownX = x;
  mouseDownY = y;
  CatchUpHoverAtPress(x, y);
  for (Control* c = FirstLeafForward(); c; c = NextLeafForward()) {
    WalkGuard guard(leafIndex);
    if (c->MouseDown(x, y, buttons)) {
      guard.Dismiss();
      return true;
    }
  }
  return false;
}

bool Screen::MouseUp(int32_t x, int32_t y, uint8_t buttons) {
  if (captured && !inputWhileCaptured) return false;
  for (Control* c = FirstLeafForward(); c; c = NextLeafForward()) {
    WalkGuard guard(leafIndex);
    if (c->MouseUp(x, y, buttons)) {
      guard.Dismiss();
      return true;
    }
  }
  return false;
}

bool Screen::MouseWheel(int32_t x, int32_t y, int32_t notches) {
  if (captured && !inputWhileCaptured) return false;
  for (Control* c = FirstLeafForward(); c; c = NextLeafForward()) {
    WalkGuard guard(leafIndex);
    if (c->MouseWheel(x, y, notches)) {
      guard.Dismiss();
      return true;
    }
  }
  return false;
}

bool Screen::KeyDown(int16_t key) {
  if (keyNav) {
    if (key != KEY_TAB && focus && focus->kind == CONTROL_KIND_CAPTURE && focus->KeyDown(key)) return true;
    const bool nav = (key == KEY_TAB && tabNav) || ((key == KEY_UP || key == KEY_DOWN) && upDownNav) ||
                     ((key == KEY_LEFT || key == KEY_RIGHT) && leftRightNav);
    if (nav) {
      if (captured && !inputWhileCaptured) return false;
      MoveFocus(key);
      return true;
    }
    if (key == KEY_ENTER) {
      if (!focus) return false;
      if (focus->kind == CONTROL_KIND_TEXT_ENTRY) return focus->KeyDown(key);
      focus->Activate(key);
      return true;
    }
  }
  for (uint32_t i = 0; Control* c = ControlAt(i); ++i)
    if (c->KeyDown(key)) return true;
  if (key == KEY_F1) return CallKeyHandler(key);
  return false;
}

bool Screen::KeyUp(int16_t key) {
  for (uint32_t i = 0; Control* c = ControlAt(i); ++i)
    if (c->KeyUp(key)) return true;
  return false;
}

bool Screen::Idle() { return IdleWithin(nullptr); }

bool Screen::IdleWithin(const Screen* outer) {
  if (captured && !inputWhileCaptured) {
    if (focus) focus->Idle();
    return true;
  }
  int16_t x = 0, y = 0;
  if (outer && gIdlePass && gIdlePass->screen == outer) {
    x = gIdlePass->x;
    y = gIdlePass->y;
  } else {
    GetMousePosition(&x, &y);
  }
  // While a button is held the hover waits, and so the position is not
  // taken as seen: a pointer that came to rest during a press is tracked
  // once the button is up. Marked seen then, it would stay untracked until
  // the pointer moved again, and every click there would be lost, since a
  // button takes a release only while it is highlighted.
  if (!gMouseButtonDown && (x != gSeenMouseX || y != gSeenMouseY)) {
    TrackHover(x, y, 0);
    gSeenMouseX = x;
    gSeenMouseY = y;
  }
  const IdlePass pass{this, x, y};
  const IdlePassScope scope(&pass);
  for (uint32_t i = 0; Control* c = ControlAt(i); ++i)
    if (!c->Idle()) return false;
  return true;
}

// A pointer that jumps (a touch screen, a tablet, a remote desktop, a quick
// hand) brings its move and its press in one batch of events, and no idle
// pass comes between them to light what lies under the new place; a button
// takes a release only while it is lit, so the click would be lost. The
// move came before the press, with the button still up: the hover is taken
// at the press's own place first, as that pass would have taken it. A
// group inside this screen finds the place already seen, and the outer
// hover has reached into it.
void Screen::CatchUpHoverAtPress(int32_t x, int32_t y) {
  if (x == gSeenMouseX && y == gSeenMouseY) return;
  const int32_t held = gMouseButtonDown;
  gMouseButtonDown = 0;
  TrackHover(x, y, 0);
  gMouseButtonDown = held;
  gSeenMouseX = x;
  gSeenMouseY = y;
}

void Screen::TrackHover(int32_t x, int32_t y, uint8_t buttons) {
  if (gMouseButtonDown) return;
  if (focus && focus->IsActive() && focus->HitTest(x, y, buttons)) {
    // Still under the pointer, but it may have lost its light meanwhile
    // (hidden and shown again): a button takes a click only while lit.
    if (!focus->Highlighted()) focus->SetHighlight(1);
    return;
  }
  if (focus) focus->SetHighlight(0);
  focus = nullptr;
  for (Control* c = FirstLeafForward(); c; c = NextLeafForward()) {
    const WalkGuard guard(leafIndex);
    if (c->IsActive() && c->HitTest(x, y, buttons) && c->kind != CONTROL_KIND_TEXT_ENTRY) {
      focus = c;
      c->SetHighlight(1);
      return;
    }
  }
}

void Screen::MoveFocus(int16_t key) {
  bool forward = false;
  if (key == KEY_TAB)
    forward = !ShiftHeld();
  else if (IsForwardKey(key))
    forward = true;
  else if (!IsBackwardKey(key))
    return;
  std::vector<Control*> leaves;
  if (forward)
    for (Control* c = FirstLeafForward(); c; c = NextLeafForward()) leaves.push_back(c);
  else
    for (Control* c = FirstLeafBackward(); c; c = NextLeafBackward()) leaves.push_back(c);
  const size_t n = leaves.size();
  if (n == 0) return;
  size_t start = 0;
  bool haveFocus = false;
  for (size_t i = 0; focus && i < n; ++i)
    if (leaves[i] == focus) {
      start = i + 1;
      haveFocus = true;
      break;
    }
  auto qualifies = [key](Control* c) {
    return c->IsActive() && (c->kind != CONTROL_KIND_TEXT_ENTRY || c->AcceptsFocus() != 0) &&
           (key == KEY_TAB || !(c->flags & CONTROL_NO_ARROW_STOP));
  };
  Control* chosen = nullptr;
  for (size_t k = 0; k < n; ++k) {
    Control* c = leaves[(start + k) % n];
    if (haveFocus && c == focus) break;
    if (qualifies(c)) {
      chosen = c;
      break;
    }
  }
  if (!chosen) return;
  if (focus) focus->SetHighlight(0);
  chosen->SetHighlight(1);
  focus = chosen;
}
