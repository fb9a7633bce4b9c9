/*
 * Joins a control and a screen: each event that arrives through the control side is checked
 * against the enabled or visible state and the child list, then passed to the Screen method of the
 * same name. Focus travels the other way, as Idle notices a changed inner focus and makes the
 * group its owner's focus. MoveChildFocus lets an owner step through the children.
 */
#include "app/ui/control_group.h"

#include <vector>

namespace {

// The children as the screen's walks see them (a child that is itself a
// group is one leaf).
std::vector<Control*> Leaves(Screen* screen) {
  std::vector<Control*> leaves;
  // The outer loop ends when ControlAt returns null past the last entry.
  for (uint32_t i = 0; Control* entry = screen->ControlAt(i); ++i)
    for (Control* leaf = entry->FirstLeaf(); leaf; leaf = entry->NextLeaf()) leaves.push_back(leaf);
  return leaves;
}

}  // namespace

ControlGroup::ControlGroup(uint32_t flags_, uint16_t id_, int16_t hotKey, Screen* owner_)
    : Control(flags_, id_, CONTROL_KIND_CAPTURE, hotKey, owner_) {
  rect = Rect{0, 0, 0, 0};
}

ControlGroup::~ControlGroup() = default;

ControlGroup* ControlGroup::Of(Screen* owner) { return dynamic_cast<ControlGroup*>(owner); }

bool ControlGroup::MouseDown(int32_t x, int32_t y, uint8_t buttons) {
  if (!Enabled() || !HasList()) return false;
  return Screen::MouseDown(x, y, buttons);
}

bool ControlGroup::MouseUp(int32_t, int32_t, uint8_t) { return false; }

bool ControlGroup::KeyDown(int16_t key) {
  if (!Enabled() || !HasList()) return false;
  return Screen::KeyDown(key);
}

bool ControlGroup::MouseWheel(int32_t x, int32_t y, int32_t notches) {
  if (!Enabled() || !HasList()) return false;
  return Screen::MouseWheel(x, y, notches);
}

bool ControlGroup::Idle() {
  if (!Enabled() || !HasList()) return true;
  const bool result = Screen::IdleWithin(owner);
  // Against the focus seen at the last tick, so that a focus given between
  // ticks (by a press on a child) counts as well as one the hover gave.
  if (focus != seenFocus && owner) owner->focus = this;
  seenFocus = focus;
  return result;
}

void ControlGroup::Draw(int32_t toScreen) {
  if (Visible() && HasList()) Screen::Draw(toScreen);
}

void ControlGroup::Erase(int32_t toScreen) {
  if (HasList()) Screen::Erase(toScreen);
}

void ControlGroup::SetHighlight(int on) { SetFlags(CONTROL_HIGHLIGHTED, on); }

void ControlGroup::TakeFocus(int on, int16_t) { SetFlags(CONTROL_HIGHLIGHTED, on); }

bool ControlGroup::MoveChildFocus(int16_t key) {
  if (!Highlighted() || !HasList()) return false;
  const std::vector<Control*> leaves = Leaves(this);
  if (leaves.empty()) return false;
  const int n = static_cast<int>(leaves.size());
  // -1 stands for no focused leaf, so a forward walk starts at leaf 0.
  int at = -1;
  for (int i = 0; focus && i < n; ++i)
    if (leaves[size_t(i)] == focus) at = i;
  Control* found = nullptr;
  if (key == KEY_TAB || key == KEY_DOWN) {
    // A focused inner group moves its own focus first; this level steps on only when the inner one
    // has nowhere left to go.
    if (focus && focus->kind == CONTROL_KIND_CAPTURE)
      if (ControlGroup* inner = dynamic_cast<ControlGroup*>(focus); inner && inner->MoveChildFocus(key)) return true;
    for (int i = at + 1; i < n && !found; ++i) {
      Control* c = leaves[size_t(i)];
      if (c->IsActive() && c->kind != CONTROL_KIND_TEXT_ENTRY && (key == KEY_TAB || !(c->flags & CONTROL_NO_ARROW_STOP)))
        found = c;
    }
  } else if (key == KEY_UP) {
    // Without a focus the walk starts at the last leaf, n - 1; from leaf 0 it starts at -1 and
    // ends at once.
    for (int i = (at < 0 ? n : at) - 1; i >= 0 && !found; --i) {
      Control* c = leaves[size_t(i)];
      if (c->IsActive() && c->kind != CONTROL_KIND_TEXT_ENTRY && !(c->flags & CONTROL_NO_ARROW_STOP)) found = c;
    }
  }
  // Also reached for keys other than Tab, Down and Up, which therefore drop the focus.
  if (!found) {
    if (focus) focus->SetHighlight(0);
    focus = nullptr;
    return false;
  }
  if (focus) focus->SetHighlight(0);
  found->SetHighlight(1);
  focus = found;
  // The qualified call goes straight to the screen part, so that the key also acts among the inner
  // group's children; IsActive has already shown the group to be enabled.
  if (ControlGroup* inner = dynamic_cast<ControlGroup*>(found)) inner->Screen::KeyDown(key);
  return true;
}
