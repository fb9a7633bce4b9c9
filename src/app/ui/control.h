// The base of every interface object in a screen's control list. It keeps
// what the screen's dispatch needs (rectangle, state bits, identity, kind,
// hot keys, owner); input and drawing are left to the derived classes.
#pragma once
#include <cstdint>

#include "app/util/rect.h"

class Screen;

// State bits of Control::flags.
constexpr uint32_t CONTROL_HIGHLIGHTED = 0x01;
constexpr uint32_t CONTROL_ENABLED = 0x02;
constexpr uint32_t CONTROL_VISIBLE = 0x04;
constexpr uint32_t CONTROL_ZONES_ONLY = 0x08;      // image controls draw through the dirty zones only
constexpr uint32_t CONTROL_NO_ARROW_STOP = 0x20;  // arrow keys skip it, Tab does not
constexpr uint32_t CONTROL_FLAG_40 = 0x40;         // spare

// Kinds that the screen's dispatch gives a meaning to.
constexpr uint16_t CONTROL_KIND_BUTTON = 3;
constexpr uint16_t CONTROL_KIND_TEXT_ENTRY = 10;
constexpr uint16_t CONTROL_KIND_CAPTURE = 12;

// Key codes given to screens and controls.
constexpr int16_t KEY_BACKSPACE = 8;
constexpr int16_t KEY_TAB = 9;
constexpr int16_t KEY_ENTER = 13;
constexpr int16_t KEY_ESCAPE = 27;
constexpr int16_t KEY_PGUP = 0x121;
constexpr int16_t KEY_PGDN = 0x122;
constexpr int16_t KEY_END = 0x123;
constexpr int16_t KEY_HOME = 0x124;
constexpr int16_t KEY_LEFT = 0x125;
constexpr int16_t KEY_UP = 0x126;
constexpr int16_t KEY_RIGHT = 0x127;
constexpr int16_t KEY_DOWN = 0x128;
constexpr int16_t KEY_DELETE = 0x12E;
constexpr int16_t KEY_F1 = 0x170;
constexpr int16_t KEY_ALT = 0x2000;  // added to a letter or digit pressed with Alt

// Mouse buttons bytes.
constexpr uint8_t MOUSE_PRESS = 0x08;
// The same bit as the window procedure sets it: the press is a double click.
constexpr uint8_t MOUSE_DOUBLE_CLICK = 0x08;
constexpr uint8_t MOUSE_RIGHT = 0x01;
constexpr uint8_t MOUSE_CONTROL = 0x02;
constexpr uint8_t MOUSE_SHIFT = 0x04;
constexpr uint8_t MOUSE_NO_BUTTONS = 0xFF;  // no button information given

constexpr int kHotKeyCount = 8;

class Control {
 public:
  Rect rect;  // left by the base constructor; GenericControl starts it unset
  uint32_t flags;
  uint16_t id;
  uint16_t kind;
  int16_t hotKeys[kHotKeyCount];  // the list ends at the first 0
  int16_t matchedHotKey;          // 1-based index of the last match, 0 for none
  Screen* owner;

  Control(uint32_t flags, uint16_t id, uint16_t kind, int16_t hotKey, Screen* owner);
  // For classes that fill every field themselves.
  struct ControlInit {};
  explicit Control(ControlInit);
  virtual ~Control();

  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  virtual bool MouseDown(int32_t x, int32_t y, uint8_t buttons);
  virtual bool MouseUp(int32_t x, int32_t y, uint8_t buttons);
  virtual bool KeyDown(int16_t key);
  virtual bool KeyUp(int16_t key);
  // The mouse wheel turned with the pointer at (x, y): notches away from the
  // person (up) count positive. True when the control took the turn; a
  // control takes it only for a point on itself.
  virtual bool MouseWheel(int32_t x, int32_t y, int32_t notches);
  virtual bool HitTest(int32_t x, int32_t y, uint8_t buttons);
  virtual bool MatchKey(int16_t key);
  // false ends the screen's idle pass.
  virtual bool Idle();
  virtual void Activate(int16_t key);
  // A plain control is a sequence of one leaf, itself; a composite returns
  // its children so that the screen's walks reach them.
  virtual Control* FirstLeaf();
  virtual Control* NextLeaf();
  virtual Control* LastLeaf();
  virtual Control* PrevLeaf();
  virtual void Draw(int32_t update);
  virtual void Erase(int32_t update);
  virtual void HighlightChanged();
  virtual void Redraw();
  virtual void Enable(int on, int redraw);
  virtual void SetHighlight(int on);
  virtual void Show(int on, int redraw);
  virtual void ShowEnable(int on, int redraw);
  virtual void SetNoArrowStop(int on);
  virtual void SetFlag40(int on);
  virtual Rect GetRect();
  // The area the owner repaints behind the control.
  virtual Rect* GetRectPtr();
  virtual bool IsActive();
  // The accepts-focus word of a text-entry field (kind 10): the focus walk
  // stops on such a field only while it is non-zero. 0 for other controls.
  virtual uint32_t AcceptsFocus();

  void SetRect(const Rect& r);
  void SetFlags(uint32_t mask, int on);

  bool Highlighted() const { return (flags & CONTROL_HIGHLIGHTED) != 0; }
  bool Enabled() const { return (flags & CONTROL_ENABLED) != 0; }
  bool Visible() const { return (flags & CONTROL_VISIBLE) != 0; }
};
