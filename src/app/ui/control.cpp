/*
 * Gives the base control its neutral behaviour: input is refused, drawing does nothing, and the
 * state lives in the bits of flags. Enable, SetHighlight and Show change those bits and reach the
 * derived class through the virtual Draw, Erase and HighlightChanged.
 */
#include "app/ui/control.h"

// The remaining hot key entries become 0, so the list ends after the given key; a hotKey of 0
// makes it empty.
Control::Control(uint32_t flags_, uint16_t id_, uint16_t kind_, int16_t hotKey, Screen* owner_)
    : rect(kEmptyRect), flags(flags_), id(id_), kind(kind_), hotKeys{hotKey}, matchedHotKey(0), owner(owner_) {}

// Sets nothing, so the derived constructor must fill flags, owner and the rest before any method
// reads them.
Control::Control(ControlInit) {}

Control::~Control() = default;

bool Control::MouseDown(int32_t, int32_t, uint8_t) { return false; }
bool Control::MouseUp(int32_t, int32_t, uint8_t) { return false; }
bool Control::KeyDown(int16_t) { return false; }
bool Control::KeyUp(int16_t) { return false; }
bool Control::MouseWheel(int32_t, int32_t, int32_t) { return false; }
bool Control::HitTest(int32_t, int32_t, uint8_t) { return false; }
bool Control::MatchKey(int16_t) { return false; }
bool Control::Idle() { return true; }
void Control::Activate(int16_t) {}
Control* Control::FirstLeaf() { return this; }
Control* Control::NextLeaf() { return nullptr; }
Control* Control::LastLeaf() { return this; }
Control* Control::PrevLeaf() { return nullptr; }
void Control::Draw(int32_t) {}
void Control::Erase(int32_t) {}
void Control::HighlightChanged() {}

void Control::Redraw() {
  Erase(0);
  Draw(0);
}

// Switching off also drops the highlight, quietly: the control is drawn
// over its own area right after, so no highlight repaint is needed.
void Control::Enable(int on, int redraw) {
  if (on)
    flags |= CONTROL_ENABLED;
  else
    flags &= ~(CONTROL_ENABLED | CONTROL_HIGHLIGHTED);
  if (redraw) Draw(0);
}

void Control::SetHighlight(int on) {
  const uint32_t bit = flags & CONTROL_HIGHLIGHTED;
  // The highlight bit is 0x01, so it compares directly with an on of 0 or 1; no change means no
  // HighlightChanged call.
  if (bit == static_cast<uint32_t>(on)) return;
  if (on)
    flags |= CONTROL_HIGHLIGHTED;
  else
    flags &= ~CONTROL_HIGHLIGHTED;
  HighlightChanged();
}

void Control::Show(int on, int redraw) {
  if (redraw && on) {
    flags |= CONTROL_VISIBLE;
    Draw(0);
  } else if (redraw) {
    // Erased while it still counts as visible, so that an Erase that only
    // works on visible controls does its work.
    Erase(0);
    flags &= ~(CONTROL_VISIBLE | CONTROL_HIGHLIGHTED);
  } else if (on) {
    flags |= CONTROL_VISIBLE;
  } else {
    flags &= ~CONTROL_VISIBLE;
  }
}

// When hiding with redraw, Enable calls Draw after Show has cleared the visible bit, so a derived
// Draw must test Visible or it paints the control again.
void Control::ShowEnable(int on, int redraw) {
  Show(on, redraw);
  Enable(on, redraw);
}

void Control::SetNoArrowStop(int on) { SetFlags(CONTROL_NO_ARROW_STOP, on); }
void Control::SetFlag40(int on) { SetFlags(CONTROL_FLAG_40, on); }
Rect Control::GetRect() { return rect; }
Rect* Control::GetRectPtr() { return &rect; }
bool Control::IsActive() { return Enabled() && Visible(); }
uint32_t Control::AcceptsFocus() { return 0; }

void Control::SetRect(const Rect& r) { rect = r; }

void Control::SetFlags(uint32_t mask, int on) {
  if (on)
    flags |= mask;
  else
    flags &= ~mask;
}
