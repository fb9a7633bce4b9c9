// The library's own keyboard, mouse and joystick input: the scan-code
// tables, the key source (which also turns joystick 0 into keys), hot keys,
// the lock keys and the mouse state clamped to the display.
#pragma once
#include <atomic>
#include <cstdint>

// Raw key mode on and the key state cleared; restorekeytable switches it off.
void initkeytable();
void restorekeytable();

// Installs the NEC PC-9800 scan-code substitution when the keyboard is one
// (keyboard type 7, subtype 0x0D01..0x0D04); 1 when installed. This system
// never reports such a keyboard, so initjapankeyboard asks with a standard one.
int initjapankeyboard();
int initjapankeyboardtype(int type, int subtype);
extern const uint8_t japankeytable[128];

// key 0 Caps Lock, 1 Num Lock, 2 Scroll Lock: sets its toggle state; nothing
// happens when it is already so. Returns 1 when it changed.
int setlockkey(int key, int state);
void numlockoff();

// The key code of a scan code by the five tables (plain, shift, caps, ctrl,
// alt) chosen from the key state. Caps Lock toggles the caps state.
int scantokey(int scan, int extended);
void resetcapsstate();
int capsstate();

// The next key from the key queue (its code), 0 when none.
int getkey();

// The key source: pollkey() calls it (0 when none is installed). By default
// it is the joystick-and-queue source.
using KeyFunc = int (*)();
void setkeyfunc(KeyFunc fn);
int pollkey();
// getkey passed through the hot keys; what the application installs.
int getkeyfiltered();
// The default source.
int joystickkeysource();
// Forgets the joystick repeat state (tests).
void resetjoystickrepeat();

// Hot keys: 64 functions bound to key codes; a bound key runs its function
// instead of being delivered (not while a hot-key function runs).
using HotKeyFn = void (*)();
constexpr int HOTKEY_SLOTS = 64;
void sethotkey(uint16_t key, HotKeyFn fn);
uint32_t hotkey(uint32_t key);
void clearhotkeys();
// Ctrl+P: the pause box; Ctrl+X: the exit prompt.
void initdebugkeys();

// The mouse, clamped to (minx, miny) .. (maxx, maxy).
struct MouseState {
  int x, y, buttons;  // buttons: bit 0 left, bit 1 right, bit 2 middle
  int minx, miny, maxx, maxy;
};
extern MouseState mousestate;
extern std::atomic<int> mouseready;
extern std::atomic<int> mousevisibility;
// The callbacks the debug prompts use; those of initmouse by default.
struct MouseCallbacks {
  void (*hide)();
  void (*hide2)();
  void (*show)();
  int (*read)();
};
extern MouseCallbacks mousecallbacks;
struct MouseRead {
  int x, y, buttons;
};
extern MouseRead mouselastread;

int initmouse();
// The mouse handler of the window thread.
void mouseevent(int x, int y, int buttons, int pressed);
int readmouse();

// Joystick: 1 and the state on success, 0 for an unknown id or a failed read.
// Axes run from 0 to 0xFFFF, centred at 0x8000.
int readjoystick(int id, int* buttons, int* x, int* y, int* z, int* r, int* u, int* v, int* pov);
// The joystick as bits: 1 up, 2 down, 4 right, 8 left, buttons from 0x10 up.
int joystickbits(int id);
// Where joystick reads come from (tests, other devices); null: the os layer.
using JoystickReader = int (*)(int id, int* buttons, int* x, int* y);
extern std::atomic<JoystickReader> joystickreader;
