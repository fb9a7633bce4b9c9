// Input state of the os layer: the asynchronous key and button state kept by
// the thread that services the SDL window, the pointer, the lock keys, the
// screen saver, and the mapping of SDL keys to virtual keys and scan codes.
#pragma once
#include <cstdint>

#include "os/window.h"

namespace os {

// 0x8000 while the virtual key or mouse button is held, else 0.
int16_t getasynckeystate(uint32_t vk);
// As above, plus bit 0 for the toggle state of Caps, Num and Scroll Lock;
// a key held since setkeyboardstateup reads as up here.
int16_t getkeystate(uint32_t vk);
// Sets the toggle state of a lock key (VK_CAPITAL, VK_NUMLOCK, VK_SCROLL).
void setkeytoggle(uint32_t vk, bool on);
// Forgets every held key and button (focus loss).
void clearkeystate();
// The keyboard state the game set to all up: getkeystate reads every key
// held now as up until that key next goes down or up, while
// getasynckeystate still reads the keys as they are (a Ctrl or Shift held
// through an input flush stays held for a polling loop, as it physically is).
void setkeyboardstateup();
// Records a key or button as held or released (the window thread does this
// for SDL events; tests may too).
void setkeyheld(uint32_t vk, bool held);

// The pointer: shown while the show counter is >= 0 and a cursor is set.
// showcursor adds 1 or -1 and returns the new counter.
int showcursor(bool show);
void setcursorvisible(bool arrow);  // false = no cursor image
bool cursorshown();
// Moves the pointer to client coordinates of the window.
bool warppointer(hwnd window, int x, int y);
// Last pointer position in client coordinates of the SDL window.
void getpointer(int* x, int* y);

// Screen saver: off while the game runs full screen.
void setscreensaver(bool enabled);
bool screensaverenabled();

// One key as the game knows it.
struct KeyCode {
  uint8_t vk = 0;        // virtual key, 0 = unknown key
  uint8_t scan = 0;      // set-1 scan code
  bool extended = false; // the extended-key flag
};
// Maps an SDL scan code and key code (the values of SDL_Scancode and
// SDL_Keycode) to the virtual key and scan code. Letters, digits and the
// punctuation of letter keys take their virtual key from the layout's key
// code, wherever the key lies; the keypad depends on Num Lock.
KeyCode keyfromsdl(int sdlscancode, int sdlkeycode, bool numlock);

// The character a key-down gives when the input source sent no text: the
// control characters (Enter, Tab, Backspace, Esc, Ctrl+letter), a keypad
// digit, and for an Alt combination the letter or digit itself. 0 when none.
uint32_t controlchar(uint32_t vk, bool shift, bool ctrl, bool alt);

}  // namespace os
