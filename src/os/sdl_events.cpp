// SDL events into the messages the game expects, read by the thread that
// owns the SDL window whenever it looks at its queue.
#include <SDL.h>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <mutex>
#include <vector>

#include "os/display.h"
#include "os/input.h"
#include "os/msgbox.h"
#include "os/time.h"
#include "os/window_internal.h"
#include "os/window_sdl.h"
#include "os/x_errors.h"
#include "os/x_focus.h"

namespace os::windowing {

namespace {

struct PumpState {
  bool closeposted = false;
};

uint32_t mouseflags() {
  uint32_t f = 0;
  if (getasynckeystate(VK_LBUTTON)) f |= MK_LBUTTON;
  if (getasynckeystate(VK_RBUTTON)) f |= MK_RBUTTON;
  if (getasynckeystate(VK_MBUTTON)) f |= MK_MBUTTON;
  if (getasynckeystate(VK_SHIFT)) f |= MK_SHIFT;
  if (getasynckeystate(VK_CONTROL)) f |= MK_CONTROL;
  return f;
}

// A window point to the picture's pixel it shows (in the display mode's
// pixels), where the picture is scaled to fit the window. The pointer is
// noted for the polling code in window pixels of the picture stretched over
// the whole window, which is what that code scales back to the mode.
// A point on a bar beside the picture is kept on the picture's edge, as the
// pointer was kept on a full-screen game's screen: the game's pointer stops
// there, and a press on the bar is one at the edge, where that pointer is
// drawn (never a point beyond the game's screen).
void maptological(hwnd w, int* x, int* y) {
  int ww = 0, wh = 0, lw = 0, lh = 0;
  {
    std::lock_guard<std::mutex> lk(gLock);
    WindowRec* r = findrec(w);
    if (r && r->sdl) {
      SDL_GetWindowSize(r->sdl, &ww, &wh);
      lw = r->logicalw;
      lh = r->logicalh;
    }
  }
  if (ww <= 0 || wh <= 0 || lw <= 0 || lh <= 0) {
    notepointer(*x, *y);
    return;
  }
  if (picturefills(ww, wh, lw, lh)) {
    notepointer(*x, *y);
    windowtopicture(ww, wh, lw, lh, x, y);
    return;
  }
  windowtopicture(ww, wh, lw, lh, x, y);
  *x = std::clamp(*x, 0, lw - 1);
  *y = std::clamp(*y, 0, lh - 1);
  int px = *x, py = *y;
  picturetostretched(ww, wh, lw, lh, &px, &py);
  notepointer(px, py);
}

void post(hwnd w, uint32_t message, wparam wp, lparam lp, bool awaitingtext = false, uint32_t keychar = 0) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(w);
  if (!r || !postlocked(w, r->owner, message, wp, lp, awaitingtext)) return;
  if (auto q = queueof(r->owner)) q->posted.back().keychar = keychar;
}

// The keys now held that typed a character with AltGr: their key-down went
// as a plain key-down, and so does their release. Guarded by gLock.
std::bitset<256> gAltGrTyped;

// Mouse moves replace a move that still waits, as the game's platform did.
void postmove(hwnd w, wparam wp, lparam lp) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(w);
  if (!r) return;
  auto q = queueof(r->owner);
  if (!q) return;
  if (!q->posted.empty()) {
    Entry& last = q->posted.back();
    if (last.msg.window == w && last.msg.message == WM_MOUSEMOVE) {
      last.msg.wp = wp;
      last.msg.lp = lp;
      last.msg.time = ticks();
      return;
    }
  }
  postlocked(w, r->owner, WM_MOUSEMOVE, wp, lp);
}

// One WM_CLOSE a pump, however many of SDL's close events it reads.
void postclose(hwnd w, PumpState& ps) {
  if (!ps.closeposted) post(w, WM_CLOSE, 0, 0);
  ps.closeposted = true;
}

// A press that reaches the window while it has lost the focus, where no
// window manager will give it back: the window that took the focus has gone
// and X left it with the root or with nobody, or there is no manager at all
// to give the focus to a window clicked. A person clicks the game or presses
// a key to go on: the window comes to the front and takes the focus, and
// SDL's report of it activates the game. The press only wakes the window,
// as a click that activates a window does; it is not passed on.
bool tookfocusback(hwnd w) {
  SDL_Window* s = nullptr;
  {
    std::lock_guard<std::mutex> lk(gLock);
    WindowRec* r = findrec(w);
    if (!r || !r->focuslost) return false;
    s = r->sdl;
  }
  if (!s || messageboxesonscreen() > 0 || !xmaytakefocus(s)) return false;
  SDL_RaiseWindow(s);
  SDL_SetWindowInputFocus(s);
  return true;
}

bool maytypetext(uint32_t vk) {
  return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || vk == VK_SPACE ||
         (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) || (vk >= VK_OEM_1 && vk <= VK_OEM_3) ||
         (vk >= VK_OEM_4 && vk <= VK_OEM_7) || vk == 0xE2;
}

void keyevent(hwnd w, const SDL_KeyboardEvent& k) {
  const bool down = k.type == SDL_KEYDOWN;
  if (down && tookfocusback(w)) return;
  const uint16_t mod = k.keysym.mod;
  setkeytoggle(VK_CAPITAL, (mod & KMOD_CAPS) != 0);
  setkeytoggle(VK_NUMLOCK, (mod & KMOD_NUM) != 0);
  setkeytoggle(VK_SCROLL, (mod & KMOD_SCROLL) != 0);
  KeyCode kc = keyfromsdl(k.keysym.scancode, k.keysym.sym, (mod & KMOD_NUM) != 0);
  if (kc.vk == 0) return;
  const bool before = getasynckeystate(kc.vk) != 0;
  setkeyheld(kc.vk, down);
  switch (k.keysym.scancode) {
    case SDL_SCANCODE_LSHIFT: setkeyheld(VK_LSHIFT, down); break;
    case SDL_SCANCODE_RSHIFT: setkeyheld(VK_RSHIFT, down); break;
    case SDL_SCANCODE_LCTRL: setkeyheld(VK_LCONTROL, down); break;
    case SDL_SCANCODE_RCTRL: setkeyheld(VK_RCONTROL, down); break;
    case SDL_SCANCODE_LALT: setkeyheld(VK_LMENU, down); break;
    case SDL_SCANCODE_RALT: setkeyheld(VK_RMENU, down); break;
    default: break;
  }
  // The generic modifier keys stay held while either side is.
  setkeyheld(VK_SHIFT, getasynckeystate(VK_LSHIFT) || getasynckeystate(VK_RSHIFT));
  setkeyheld(VK_CONTROL, getasynckeystate(VK_LCONTROL) || getasynckeystate(VK_RCONTROL));
  setkeyheld(VK_MENU, getasynckeystate(VK_LMENU) || getasynckeystate(VK_RMENU));
  const bool alt = getasynckeystate(VK_MENU) != 0;
  const bool ctrl = getasynckeystate(VK_CONTROL) != 0;
  // Alt combinations, the Alt key itself and F10 are system keys.
  const bool sys = (alt && !ctrl) || kc.vk == VK_MENU || kc.vk == VK_F10;
  bool altgrtyped = false;
  {
    // A press starts afresh: its text says again whether AltGr typed with it.
    std::lock_guard<std::mutex> lk(gLock);
    altgrtyped = !down && gAltGrTyped.test(kc.vk);
    gAltGrTyped.reset(kc.vk);
  }
  uint32_t lp = 1u | (static_cast<uint32_t>(kc.scan) << 16);
  if (kc.extended) lp |= KF_EXTENDED;
  if (alt && !altgrtyped) lp |= KF_ALTDOWN;
  if (down) {
    if (before || k.repeat) lp |= KF_REPEAT;
  } else {
    lp |= KF_REPEAT | KF_UP;
  }
  const bool system = sys && !altgrtyped;
  uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  const uint32_t keychar = (k.keysym.sym & SDLK_SCANCODE_MASK) ? 0 : static_cast<uint32_t>(k.keysym.sym);
  post(w, message, kc.vk, static_cast<lparam>(lp), down && maytypetext(kc.vk), keychar);
}

// Decodes UTF-8 into code points; bad bytes are skipped.
std::vector<uint32_t> utf8(const char* s, size_t n) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < n && s[i]) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) {
      ++i;
      continue;
    }
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int j = 1; j < len; ++j) {
      unsigned char d = static_cast<unsigned char>(s[i + j]);
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    i += ok ? len : 1;
    if (ok) out.push_back(cp);
  }
  return out;
}

// Characters reach the program as those of its one code page, ISO 8859-1,
// as they reached a window of the ANSI code page: a Latin letter outside it
// comes as its letter without the mark (Polish s-acute as s, Hungarian
// u-double-acute as u), as the system's best fit gave it; any other
// character outside it is not typed (as a number above 0xFF it would read
// as a key code, 0x125 being the Left arrow's), nor is a control character.
uint32_t codepagechar(uint32_t c) {
  if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return c;
  // U+0100 to U+017F; '?' for the ligatures, which have no one letter.
  static const char latinextendeda[] =
      "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlLlLlNnNnNnnNnOoOoOo??RrRrRrSsSsSsSsTtTtTtUuUuUuUuUu"
      "UuWwYyYZzZzZzs";
  static_assert(sizeof latinextendeda == 0x80 + 1);
  if (c >= 0x100 && c < 0x180) return latinextendeda[c - 0x100] == '?' ? 0 : uint32_t(latinextendeda[c - 0x100]);
  switch (c) {  // Romanian's letters with the comma below
    case 0x218: return 'S';
    case 0x219: return 's';
    case 0x21A: return 'T';
    case 0x21B: return 't';
    default: return 0;
  }
}

// The same letter in either case, for the letters of ISO 8859-1.
bool sameletter(uint32_t a, uint32_t b) {
  auto lower = [](uint32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    return c;
  };
  return lower(a) == lower(b);
}

void textevent(hwnd w, const SDL_TextInputEvent& t) {
  // Alt combinations give their characters from the key-down. The right Alt
  // key is AltGr on most layouts but US ones: with it a key that types
  // another character than its own typed through AltGr, and it is a typed
  // character, not an Alt combination (the key-down goes as a plain one, as
  // AltGr's Ctrl+Alt made it), even where the code page lacks the character.
  const bool alt = getasynckeystate(VK_MENU) && !getasynckeystate(VK_CONTROL);
  const bool altgr = alt && getasynckeystate(VK_RMENU) && !getasynckeystate(VK_LMENU);
  if (alt && !altgr) return;
  std::vector<uint32_t> cps = utf8(t.text, sizeof t.text);
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(w);
  if (!r) return;
  auto q = queueof(r->owner);
  if (!q) return;
  // The key-down that typed the text, if it waits for it.
  Entry* typing = nullptr;
  for (auto it = q->posted.rbegin(); it != q->posted.rend(); ++it) {
    if (it->msg.window == w && (it->msg.message == WM_KEYDOWN || it->msg.message == WM_SYSKEYDOWN)) {
      if (it->awaitingtext) typing = &*it;
      break;
    }
  }
  if (alt) {
    if (cps.size() != 1 || !typing || typing->msg.message != WM_SYSKEYDOWN) return;
    if (typing->keychar != 0 && sameletter(cps[0], typing->keychar)) return;
    typing->msg.message = WM_KEYDOWN;
    typing->msg.lp &= ~static_cast<lparam>(KF_ALTDOWN);
    typing->awaitingtext = false;
    typing->msg.text = codepagechar(cps[0]);
    gAltGrTyped.set(static_cast<uint8_t>(typing->msg.wp));
    return;
  }
  for (uint32_t& c : cps) c = codepagechar(c);
  cps.erase(std::remove(cps.begin(), cps.end(), 0u), cps.end());
  if (cps.empty()) return;
  if (cps.size() == 1 && typing) {
    // Give the character to the key-down that typed it, so that it comes
    // where the game expects it: right after that key-down.
    typing->msg.text = cps[0];
    typing->awaitingtext = false;
    return;
  }
  for (uint32_t c : cps) postlocked(w, r->owner, WM_CHAR, c, 1);
}

void buttonevent(hwnd w, const SDL_MouseButtonEvent& b) {
  uint32_t vk = 0, downmsg = 0;
  switch (b.button) {
    case SDL_BUTTON_LEFT: vk = VK_LBUTTON; downmsg = WM_LBUTTONDOWN; break;
    case SDL_BUTTON_RIGHT: vk = VK_RBUTTON; downmsg = WM_RBUTTONDOWN; break;
    case SDL_BUTTON_MIDDLE: vk = VK_MBUTTON; downmsg = WM_MBUTTONDOWN; break;
    default: return;
  }
  const bool down = b.type == SDL_MOUSEBUTTONDOWN;
  if (down && tookfocusback(w)) return;
  setkeyheld(vk, down);
  int x = b.x, y = b.y;
  maptological(w, &x, &y);
  uint32_t message = down ? (b.clicks >= 2 && b.clicks % 2 == 0 ? downmsg + 2 : downmsg) : downmsg + 1;
  post(w, message, mouseflags(), makelparam(x, y));
}

// A notch of SDL's is a notch of the wheel; a "natural" scrolling setting
// that flips SDL's sign is undone, so that a turn away from the person is
// always up. A sideways turn has no message.
void wheelevent(hwnd w, const SDL_MouseWheelEvent& e) {
  if (e.which == SDL_TOUCH_MOUSEID) return;
  const int notches = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.y : e.y;
  if (notches == 0) return;
  const int delta = std::clamp(notches, -(INT16_MAX / WHEEL_DELTA), INT16_MAX / WHEEL_DELTA) * WHEEL_DELTA;
  int x = e.mouseX, y = e.mouseY;
  maptological(w, &x, &y);
  const wparam wp = (static_cast<wparam>(static_cast<uint16_t>(delta)) << 16) | mouseflags();
  post(w, WM_MOUSEWHEEL, wp, makelparam(x, y));
}

void setfocuslost(hwnd w, bool lost) {
  std::lock_guard<std::mutex> lk(gLock);
  if (WindowRec* r = findrec(w)) r->focuslost = lost;
}

void windowevent(hwnd w, const SDL_WindowEvent& e, PumpState& ps) {
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (messageboxesonscreen() > 0) {
        // Brought back (a click on it, a task bar, Alt+Tab) while the game
        // waits on a box: the full-screen window would cover the box and
        // look frozen. It goes down again; the box's caller brings it back.
        if (SDL_Window* s = sdlwindow(w)) SDL_MinimizeWindow(s);
        break;
      }
      cameforward(w);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // The releases of what is held now go to another window: a loop that
      // polls the held state must not wait for them.
      clearkeystate();
      setfocuslost(w, true);
      post(w, WM_NCACTIVATE, 0, 0);
      post(w, WM_ACTIVATE, WA_INACTIVE, 0);
      post(w, WM_ACTIVATEAPP, 0, 0);
      post(w, WM_KILLFOCUS, 0, 0);
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
      // What the window showed may be gone; the display has it all still.
      showwholeframe(w);
      invalidatewindow(w);
      break;
    case SDL_WINDOWEVENT_MOVED: {
      {
        std::lock_guard<std::mutex> lk(gLock);
        if (WindowRec* r = findrec(w)) {
          r->x = e.data1;
          r->y = e.data2;
        }
      }
      post(w, WM_MOVE, 0, makelparam(e.data1, e.data2));
      break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      {
        // For getclientsize on the threads that do not own the window.
        std::lock_guard<std::mutex> lk(gLock);
        if (WindowRec* r = findrec(w)) {
          r->width = e.data1;
          r->height = e.data2;
        }
      }
      post(w, WM_SIZE, 0, makelparam(e.data1, e.data2));
      showwholeframe(w);
      invalidatewindow(w);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      post(w, WM_SIZE, 1, 0);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      post(w, WM_SIZE, 0, 0);
      showwholeframe(w);
      invalidatewindow(w);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      postclose(w, ps);
      break;
    default:
      break;
  }
}

void translate(hwnd w, const SDL_Event& ev, PumpState& ps) {
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      keyevent(w, ev.key);
      break;
    case SDL_TEXTINPUT:
      textevent(w, ev.text);
      break;
    case SDL_MOUSEMOTION: {
      int x = ev.motion.x, y = ev.motion.y;
      maptological(w, &x, &y);
      postmove(w, mouseflags(), makelparam(x, y));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      buttonevent(w, ev.button);
      break;
    case SDL_MOUSEWHEEL:
      wheelevent(w, ev.wheel);
      break;
    case SDL_WINDOWEVENT:
      windowevent(w, ev.window, ps);
      break;
    case SDL_QUIT:
      // Also comes after the window's own close event.
      postclose(w, ps);
      break;
    default:
      break;
  }
}

}  // namespace

void cameforward(hwnd w) {
  setfocuslost(w, false);
  post(w, WM_ACTIVATEAPP, 1, 0);
  post(w, WM_NCACTIVATE, 1, 0);
  post(w, WM_ACTIVATE, WA_ACTIVE, 0);
  post(w, WM_SETFOCUS, 0, 0);
  // A window back in front is painted: a deactivated game restores its
  // sounds, cursor and screen on that paint, and an X server that drew
  // nothing over the window (a compositor, no window manager) would
  // never expose it.
  invalidatewindow(w);
}

bool sdlcanwait() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return false;
  return !(SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_NumJoysticks() > 0);
}

void sdlwait(uint64_t until) {
  const uint64_t now = microseconds();
  if (until <= now) return;
  const uint64_t ms = std::min<uint64_t>((until - now + 999) / 1000, INT32_MAX);
  // The event stays queued: pumpsdl reads it with the rest.
  SDL_WaitEventTimeout(nullptr, int(ms));
}

void sdlwake() {
  // An event of no meaning to the window (pumpsdl passes it by): pushed
  // while the owner sleeps in SDL's wait, SDL wakes it.
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
}

void pumpsdl(hwnd w) {
  SDL_PumpEvents();
  PumpState ps;
  // Destroyed under us, the window closes as by its close box.
  if (takexwindowlost()) postclose(w, ps);
  SDL_Event ev[32];
  int n;
  while ((n = SDL_PeepEvents(ev, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
    for (int i = 0; i < n; ++i) translate(w, ev[i], ps);
  }
}

}  // namespace os::windowing
