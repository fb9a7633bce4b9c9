// The base of every screen: an ordered list of controls that it owns, the
// single focus control (which is also the highlighted control, the hover
// target and the keyboard target), and the dispatch of mouse, key, idle and
// drawing work to the controls.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/handle_list.h"
#include "app/util/memory.h"
#include "app/util/rect.h"

class Control;
class Screen;

// The F1 handler: (screen, focus control, key) -> handled.
using ScreenKeyHandler = bool (*)(Screen* screen, Control* focus, int16_t key);

// Dispose function of the control list: deletes the control an item holds.
void ControlListDispose(void* item);

class Screen {
 public:
  // Items are native Control pointers.
  MemHandle controls = 0;
  HandleListHeader* lockedList = nullptr;
  Control* focus = nullptr;
  int32_t leafIndex = 0;
  int32_t defaultIndex = -1;
  int32_t mouseDownX = 0, mouseDownY = 0;
  uint32_t captured = 0;
  uint32_t inputWhileCaptured = 0;
  uint32_t keyNav = 1;
  uint32_t reverseOrder = 0;
  uint32_t tabNav = 1;
  uint32_t upDownNav = 1;
  uint32_t leftRightNav = 0;
  ScreenKeyHandler keyHandler = nullptr;
  // Unique to this screen among all made in the run (from 1): a screen made
  // where a deleted one stood has another, though it may have its address.
  const uint32_t serial;

  Screen();
  virtual ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // 0, or ERR_MEMORY_FULL when the list cannot be made.
  virtual ErrorCode Open(uint32_t capacity);
  virtual bool KeyDown(int16_t key);
  virtual bool KeyUp(int16_t key);
  virtual bool CallKeyHandler(int16_t key);
  virtual bool MouseDown(int32_t x, int32_t y, uint8_t buttons);
  virtual bool MouseUp(int32_t x, int32_t y, uint8_t buttons);
  // The wheel goes to the first control that takes it at the point (a list
  // of no action, a chat, is no active control but scrolls).
  virtual bool MouseWheel(int32_t x, int32_t y, int32_t notches);
  // false: a control ended the pass.
  virtual bool Idle();
  virtual void DrawControl(uint16_t id, uint16_t kind, int32_t update);
  virtual void Draw(int32_t update);
  virtual void EraseControl(uint16_t id, uint16_t kind, int32_t update);
  virtual void Erase(int32_t update);
  virtual void SetKeyHandler(ScreenKeyHandler handler);

  // The screen owns the control once it is in the list; on an error the
  // caller still does.
  ErrorCode AddControl(Control* control);
  // Takes the control out without deleting it; 0 when it was not there.
  Control* RemoveControl(Control* control);
  HandleListHeader* LockList();
  void UnlockList();
  Control* FindControl(uint16_t id, uint16_t kind);
  void ShowAll(int on);
  void EnableAll(int on);
  void ForEachControlArg(void (*fn)(Control* control, intptr_t arg), intptr_t arg);
  void SetFocus(Control* control);
  void SetCapture(int on);
  void ReleaseCapture();
  void TrackHover(int32_t x, int32_t y, uint8_t buttons);
  // The hover at a press's own place, when no idle pass has seen the pointer there.
  void CatchUpHoverAtPress(int32_t x, int32_t y);
  void MoveFocus(int16_t key);

  // Number of top-level entries, and the index-th of them (0 past the end).
  uint32_t ControlCount();
  Control* ControlAt(uint32_t index);

 protected:
  // Screen::Idle for a screen that ticks inside the idle pass of outer (a
  // control group's, inside its owner's): during that pass it takes the
  // pointer position the pass read instead of reading it again, so that one
  // pass sees one position and the outer screen tracks the hover for a move
  // first. With no outer, or outside its pass, it reads the pointer itself.
  bool IdleWithin(const Screen* outer);

 private:
  // The forward and backward leaf walks; leafIndex is the entry they are in.
  Control* FirstLeafForward();
  Control* NextLeafForward();
  Control* FirstLeafBackward();
  Control* NextLeafBackward();
};

// The per-control steps of Screen::ShowAll (Show with redraw) and
// Screen::EnableAll (Enable without redraw), for ForEachControlArg.
void ShowControlRedraw(Control* control, intptr_t on);
void EnableControlNoRedraw(Control* control, intptr_t on);

// Forgets the last seen mouse position, as Screen::Open does.
void ResetScreenMousePosition();
// The last seen mouse position, kept by a screen that another (a dialog)
// stands over, so that it takes the pointer up again where the other left
// it: what the other saw is a move for it.
Point SeenMousePosition();
void SetSeenMousePosition(Point p);
