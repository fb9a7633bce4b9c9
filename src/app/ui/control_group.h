// A control that is also a screen: it stands in its owner's list as one
// leaf and keeps a screen of child controls of its own, to which it hands
// the presses, keys, idle ticks, drawing and erasing that reach it. The list
// box, its scroll bar and the menus' panels are groups.
//
// The screen part's children have the group (as a Screen) for their owner.
// Presses and keys reach them only while the group is enabled; a release is
// never taken.
#pragma once
#include <cstdint>

#include "app/ui/control.h"
#include "app/ui/screen.h"
#include "app/util/memory.h"

class ControlGroup : public Control, public Screen, public GameAllocated {
 public:
  // Kind 12; the rectangle is the caller's to set.
  ControlGroup(uint32_t flags, uint16_t id, int16_t hotKey, Screen* owner);
  ~ControlGroup() override;

  // These name the same operation in both parts; the group's screen part
  // is reached by qualified calls (Screen::KeyDown and the rest).
  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool MouseUp(int32_t x, int32_t y, uint8_t buttons) override;
  bool KeyDown(int16_t key) override;
  // To the children under the point, as a press goes.
  bool MouseWheel(int32_t x, int32_t y, int32_t notches) override;
  // Ticks the children while enabled (and always answers true then when
  // disabled); when the inner focus changed, the group becomes the focus
  // of the screen that holds it.
  bool Idle() override;
  void Draw(int32_t toScreen) override;
  // Also for a hidden group: its children may still be on display.
  void Erase(int32_t toScreen) override;
  // The bit only: a group has no look of its own.
  void SetHighlight(int on) override;

  virtual void TakeFocus(int on, int16_t key);
  // Moves the focus among the children for an owner that steers the group
  // from outside: Tab and Down forward, Up backward, never wrapping. False,
  // with no child left focused, when there is nowhere to go.
  virtual bool MoveChildFocus(int16_t key);

  // The group of a control's owner, or null when the owner is a plain
  // screen (or there is none).
  static ControlGroup* Of(Screen* owner);
  bool HasList() const { return controls != 0; }

 private:
  Control* seenFocus = nullptr;  // the inner focus at the last tick
};
