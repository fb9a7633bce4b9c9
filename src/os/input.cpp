#include "os/input.h"

#include <SDL.h>

#include <atomic>

#include "os/display.h"
#include "os/window_sdl.h"

namespace os {

namespace {
// Per virtual key: bit 0x80 held, bit 0x40 held but set up in the keyboard
// state (getkeystate), bit 0x01 toggled. Written by the window thread, read
// by anyone (the game's polling loops).
std::atomic<uint8_t> gKeys[256];
std::atomic<int> gShowCount{0};
std::atomic<bool> gCursorSet{true};
std::atomic<int> gPointerX{0}, gPointerY{0};
std::atomic<bool> gScreenSaver{true};
}  // namespace

// Called by window.cpp on the thread that owns the SDL window.
void notepointer(int x, int y) {
  gPointerX.store(x);
  gPointerY.store(y);
}

void applycursor() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(cursorshown() ? SDL_ENABLE : SDL_DISABLE);
}

namespace {
void applycursorlater() {
  hwnd w = sdlwindowhandle();
  if (w) posttask(w, [] { applycursor(); });
}

// The keys of the main block that US layouts give to punctuation.
bool punctuationplace(uint32_t vk) {
  return (vk >= VK_OEM_1 && vk <= VK_OEM_3) || (vk >= VK_OEM_4 && vk <= VK_OEM_7) || vk == 0xE2;
}
}  // namespace

int16_t getasynckeystate(uint32_t vk) {
  if (vk > 255) return 0;
  return (gKeys[vk].load() & 0x80) ? static_cast<int16_t>(0x8000) : 0;
}

int16_t getkeystate(uint32_t vk) {
  if (vk > 255) return 0;
  uint8_t k = gKeys[vk].load();
  return static_cast<int16_t>(((k & 0xC0) == 0x80 ? 0x8000 : 0) | (k & 1));
}

void setkeytoggle(uint32_t vk, bool on) {
  if (vk > 255) return;
  if (on)
    gKeys[vk].fetch_or(1);
  else
    gKeys[vk].fetch_and(static_cast<uint8_t>(~1));
  if (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL) {
    SDL_Keymod want = vk == VK_CAPITAL ? KMOD_CAPS : vk == VK_NUMLOCK ? KMOD_NUM : KMOD_SCROLL;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
      int mod = SDL_GetModState();
      int next = on ? (mod | want) : (mod & ~want);
      if (next != mod) SDL_SetModState(static_cast<SDL_Keymod>(next));
    }
  }
}

void clearkeystate() {
  for (auto& k : gKeys) k.fetch_and(1);
}

void setkeyboardstateup() {
  for (auto& k : gKeys) {
    uint8_t v = k.load();
    while ((v & 0x80) && !k.compare_exchange_weak(v, uint8_t(v | 0x40))) {
    }
  }
}

void setkeyheld(uint32_t vk, bool held) {
  if (vk > 255) return;
  // A press or release is news to the keyboard state too.
  if (held) {
    gKeys[vk].fetch_or(0x80);
    gKeys[vk].fetch_and(static_cast<uint8_t>(~0x40));
  } else {
    gKeys[vk].fetch_and(1);
  }
}

int showcursor(bool show) {
  int n = show ? gShowCount.fetch_add(1) + 1 : gShowCount.fetch_sub(1) - 1;
  applycursorlater();
  return n;
}

void setcursorvisible(bool arrow) {
  gCursorSet.store(arrow);
  applycursorlater();
}

bool cursorshown() { return gShowCount.load() >= 0 && gCursorSet.load(); }

bool warppointer(hwnd window, int x, int y) {
  if (!sdlwindow(window)) return false;
  // Client coordinates are in the display mode; the window may be scaled.
  return posttask(window, [window, x, y] {
    SDL_Window* s = sdlwindow(window);
    if (!s) return;
    int lw = 0, lh = 0, ww = 0, wh = 0;
    getlogicalsize(window, &lw, &lh);
    SDL_GetWindowSize(s, &ww, &wh);
    int sx = x, sy = y;
    int nx = x, ny = y;  // as the polling code reads it back (see maptological)
    if (lw > 0 && lh > 0 && ww > 0 && wh > 0) {
      picturetowindow(ww, wh, lw, lh, &sx, &sy);
      picturetostretched(ww, wh, lw, lh, &nx, &ny);
    }
    SDL_WarpMouseInWindow(s, sx, sy);
    notepointer(nx, ny);
  });
}

void getpointer(int* x, int* y) {
  if (x) *x = gPointerX.load();
  if (y) *y = gPointerY.load();
}

void setscreensaver(bool enabled) {
  gScreenSaver.store(enabled);
  auto apply = [] {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (gScreenSaver.load())
      SDL_EnableScreenSaver();
    else
      SDL_DisableScreenSaver();
  };
  hwnd w = sdlwindowhandle();
  if (w)
    posttask(w, apply);
  else
    apply();
}

bool screensaverenabled() { return gScreenSaver.load(); }

KeyCode keyfromsdl(int sc, int sym, bool numlock) {
  auto k = [](uint32_t vk, uint8_t scan, bool ext = false) {
    return KeyCode{static_cast<uint8_t>(vk), scan, ext};
  };
  // Set-1 scan codes of the letters A..Z and of the digit row 1..0.
  static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  // The virtual key of a typing key follows the layout, the scan code the
  // position: a key that types a letter is that letter's key wherever it
  // lies (AZERTY's M sits where US has the semicolon), and a key at a letter's
  // place that types punctuation is that punctuation's key (AZERTY's comma
  // sits where US has the M). A key typing a letter of another script keeps
  // the virtual key of its place, so that Alt+letter still reaches it.
  auto punctuationvk = [&]() -> uint32_t {
    switch (sym) {
      case ',': return VK_OEM_COMMA;
      case '.': return VK_OEM_PERIOD;
      case '-': return VK_OEM_MINUS;
      case '=': return VK_OEM_PLUS;
      case ';': return VK_OEM_1;
      case '/': return VK_OEM_2;
      case '`': return VK_OEM_3;
      case '[': return VK_OEM_4;
      case '\\': return VK_OEM_5;
      case ']': return VK_OEM_6;
      case '\'': return VK_OEM_7;
      default: return 0;
    }
  };
  auto layoutvk = [&](uint32_t fallback) -> uint32_t {
    if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<uint32_t>(sym);
    if (const uint32_t p = punctuationvk()) return p;
    return fallback;
  };
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return k(layoutvk('A' + (sc - SDL_SCANCODE_A)), letters[sc - SDL_SCANCODE_A]);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
    uint32_t digit = sc == SDL_SCANCODE_0 ? '0' : '1' + (sc - SDL_SCANCODE_1);
    return k(layoutvk(digit), static_cast<uint8_t>(0x02 + (sc - SDL_SCANCODE_1)));
  }
  // A letter on a punctuation key (AZERTY's M, a Baltic layout's letters).
  if (sym >= SDLK_a && sym <= SDLK_z) {
    const KeyCode place = keyfromsdl(sc, 0, numlock);
    if (punctuationplace(place.vk)) return k('A' + (sym - SDLK_a), place.scan);
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10)
    return k(VK_F1 + (sc - SDL_SCANCODE_F1), static_cast<uint8_t>(0x3B + (sc - SDL_SCANCODE_F1)));
  // Keypad digits: with Num Lock off they are the cursor keys (not extended).
  static const uint8_t padscan[10] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52};
  static const uint8_t padnav[10] = {VK_END, VK_DOWN, VK_NEXT, VK_LEFT, 0x0C /* clear */,
                                     VK_RIGHT, VK_HOME, VK_UP, VK_PRIOR, VK_INSERT};
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0) {
    int i = sc - SDL_SCANCODE_KP_1;
    uint32_t digit = i == 9 ? 0 : static_cast<uint32_t>(i + 1);
    return k(numlock ? VK_NUMPAD0 + digit : padnav[i], padscan[i]);
  }
  switch (sc) {
    case SDL_SCANCODE_RETURN: return k(VK_RETURN, 0x1C);
    case SDL_SCANCODE_ESCAPE: return k(VK_ESCAPE, 0x01);
    case SDL_SCANCODE_BACKSPACE: return k(VK_BACK, 0x0E);
    case SDL_SCANCODE_TAB: return k(VK_TAB, 0x0F);
    case SDL_SCANCODE_SPACE: return k(VK_SPACE, 0x39);
    case SDL_SCANCODE_MINUS: return k(VK_OEM_MINUS, 0x0C);
    case SDL_SCANCODE_EQUALS: return k(VK_OEM_PLUS, 0x0D);
    case SDL_SCANCODE_LEFTBRACKET: return k(VK_OEM_4, 0x1A);
    case SDL_SCANCODE_RIGHTBRACKET: return k(VK_OEM_6, 0x1B);
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return k(VK_OEM_5, 0x2B);
    case SDL_SCANCODE_SEMICOLON: return k(VK_OEM_1, 0x27);
    case SDL_SCANCODE_APOSTROPHE: return k(VK_OEM_7, 0x28);
    case SDL_SCANCODE_GRAVE: return k(VK_OEM_3, 0x29);
    case SDL_SCANCODE_COMMA: return k(VK_OEM_COMMA, 0x33);
    case SDL_SCANCODE_PERIOD: return k(VK_OEM_PERIOD, 0x34);
    case SDL_SCANCODE_SLASH: return k(VK_OEM_2, 0x35);
    case SDL_SCANCODE_CAPSLOCK: return k(VK_CAPITAL, 0x3A);
    case SDL_SCANCODE_F11: return k(VK_F11, 0x57);
    case SDL_SCANCODE_F12: return k(VK_F12, 0x58);
    case SDL_SCANCODE_PRINTSCREEN: return k(VK_SNAPSHOT, 0x37, true);
    case SDL_SCANCODE_SCROLLLOCK: return k(VK_SCROLL, 0x46);
    case SDL_SCANCODE_PAUSE: return k(VK_PAUSE, 0x45);
    case SDL_SCANCODE_INSERT: return k(VK_INSERT, 0x52, true);
    case SDL_SCANCODE_HOME: return k(VK_HOME, 0x47, true);
    case SDL_SCANCODE_PAGEUP: return k(VK_PRIOR, 0x49, true);
    case SDL_SCANCODE_DELETE: return k(VK_DELETE, 0x53, true);
    case SDL_SCANCODE_END: return k(VK_END, 0x4F, true);
    case SDL_SCANCODE_PAGEDOWN: return k(VK_NEXT, 0x51, true);
    case SDL_SCANCODE_RIGHT: return k(VK_RIGHT, 0x4D, true);
    case SDL_SCANCODE_LEFT: return k(VK_LEFT, 0x4B, true);
    case SDL_SCANCODE_DOWN: return k(VK_DOWN, 0x50, true);
    case SDL_SCANCODE_UP: return k(VK_UP, 0x48, true);
    case SDL_SCANCODE_NUMLOCKCLEAR: return k(VK_NUMLOCK, 0x45, true);
    case SDL_SCANCODE_KP_DIVIDE: return k(VK_DIVIDE, 0x35, true);
    case SDL_SCANCODE_KP_MULTIPLY: return k(VK_MULTIPLY, 0x37);
    case SDL_SCANCODE_KP_MINUS: return k(VK_SUBTRACT, 0x4A);
    case SDL_SCANCODE_KP_PLUS: return k(VK_ADD, 0x4E);
    case SDL_SCANCODE_KP_ENTER: return k(VK_RETURN, 0x1C, true);
    case SDL_SCANCODE_KP_PERIOD: return k(numlock ? VK_DECIMAL : VK_DELETE, 0x53);
    case SDL_SCANCODE_NONUSBACKSLASH: return k(0xE2, 0x56);
    case SDL_SCANCODE_APPLICATION: return k(VK_APPS, 0x5D, true);
    case SDL_SCANCODE_LCTRL: return k(VK_CONTROL, 0x1D);
    case SDL_SCANCODE_RCTRL: return k(VK_CONTROL, 0x1D, true);
    case SDL_SCANCODE_LSHIFT: return k(VK_SHIFT, 0x2A);
    case SDL_SCANCODE_RSHIFT: return k(VK_SHIFT, 0x36);
    case SDL_SCANCODE_LALT: return k(VK_MENU, 0x38);
    case SDL_SCANCODE_RALT: return k(VK_MENU, 0x38, true);
    case SDL_SCANCODE_LGUI: return k(VK_LWIN, 0x5B, true);
    case SDL_SCANCODE_RGUI: return k(VK_RWIN, 0x5C, true);
    default: return KeyCode{};
  }
}

uint32_t controlchar(uint32_t vk, bool shift, bool ctrl, bool alt) {
  (void)shift;
  if (alt && !ctrl) {
    if (vk >= 'A' && vk <= 'Z') return vk + 0x20;
    if (vk >= '0' && vk <= '9') return vk;
    return 0;
  }
  switch (vk) {
    case VK_RETURN: return ctrl ? 0x0A : 0x0D;
    case VK_TAB: return ctrl ? 0 : 0x09;
    case VK_BACK: return ctrl ? 0x7F : 0x08;
    case VK_ESCAPE: return 0x1B;
    default: break;
  }
  // A keypad digit (Num Lock on) is its digit on every layout. The game
  // posts its key-downs on to its own window without the typed text and
  // translates them there, so the digit is known from the key alone.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9 && !ctrl) return '0' + (vk - VK_NUMPAD0);
  if (ctrl) {
    if (vk >= 'A' && vk <= 'Z') return vk - 0x40;
    if (vk == VK_OEM_4) return 0x1B;
    if (vk == VK_OEM_5) return 0x1C;
    if (vk == VK_OEM_6) return 0x1D;
  }
  return 0;
}

}  // namespace os
