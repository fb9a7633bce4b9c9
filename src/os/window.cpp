#include "os/window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "os/input.h"
#include "os/thread.h"
#include "os/time.h"
#include "os/window_sdl.h"

namespace os {

// Pieces of input.cpp that only the SDL side uses.
void notepointer(int x, int y);
void applycursor();

namespace {

// How often a thread that owns the SDL window looks for SDL events while it
// waits for messages. SDL cannot wake a condition variable, so we poll.
constexpr uint64_t kPumpIntervalUs = 4000;

struct Entry {
  Msg msg;
  bool awaitingtext = false;  // a key-down that the next text event belongs to
};

struct Timer {
  hwnd window;
  uint32_t id;
  uint32_t period;
  uint64_t due;  // os::microseconds()
};

struct Queue {
  uint64_t thread = 0;
  std::deque<Entry> posted;
  std::deque<std::function<void()>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quitcode = 0;
  uint64_t arrivals = 0;  // counts every new item, so that a waiter sees it
  hwnd sdlwin = 0;
  std::condition_variable cv;
};

struct WindowRec {
  uint64_t owner = 0;
  std::string title;
  windowproc proc = nullptr;
  uint32_t style = 0;
  uint32_t exstyle = 0;
  int x = 0, y = 0, width = 0, height = 0;
  int logicalw = 0, logicalh = 0;
  void* data = nullptr;
  bool invalid = false;
  bool visible = false;
  bool destroying = false;  // WM_DESTROY is being handled
  SDL_Window* sdl = nullptr;
};

std::mutex gLock;
std::unordered_map<uint64_t, std::shared_ptr<Queue>> gQueues;
std::map<hwnd, WindowRec> gWindows;
hwnd gNextWindow = 1;
std::atomic<hwnd> gSdlWindow{0};

void destroysdl(SDL_Window* w) {
  if (!w) return;
  sdlwindowclosing(w);
  SDL_DestroyWindow(w);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // SDL keeps some state (hints, per-thread error buffers) until it is
  // quit altogether; do that when nothing else of it runs.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// Removes the calling thread's queue and windows when it ends, so that
// posts to them fail instead of piling up.
struct ThreadQueue {
  uint64_t id = 0;
  ~ThreadQueue() {
    if (!id) return;
    std::vector<SDL_Window*> sdl;
    {
      std::lock_guard<std::mutex> lk(gLock);
      for (auto it = gWindows.begin(); it != gWindows.end();) {
        if (it->second.owner == id) {
          if (it->second.sdl) {
            sdl.push_back(it->second.sdl);
            gSdlWindow.store(0);
          }
          it = gWindows.erase(it);
        } else {
          ++it;
        }
      }
      gQueues.erase(id);
    }
    for (SDL_Window* w : sdl) destroysdl(w);
  }
};
thread_local ThreadQueue tQueue;

std::shared_ptr<Queue> queueof(uint64_t thread) {
  auto it = gQueues.find(thread);
  return it == gQueues.end() ? nullptr : it->second;
}

std::shared_ptr<Queue> myqueue() {
  uint64_t id = makequeue();
  std::lock_guard<std::mutex> lk(gLock);
  return queueof(id);
}

WindowRec* findrec(hwnd w) {
  auto it = gWindows.find(w);
  return it == gWindows.end() ? nullptr : &it->second;
}

void wake(Queue& q) {
  ++q.arrivals;
  q.cv.notify_all();
}

// Appends a message; gLock held.
bool postlocked(hwnd window, uint64_t thread, uint32_t message, wparam wp, lparam lp,
                bool awaitingtext = false) {
  auto q = queueof(thread);
  if (!q) return false;
  Entry e;
  e.msg.window = window;
  e.msg.message = message;
  e.msg.wp = wp;
  e.msg.lp = lp;
  e.msg.time = ticks();
  e.awaitingtext = awaitingtext;
  q->posted.push_back(e);
  wake(*q);
  return true;
}

bool matches(const Msg& m, hwnd filter, uint32_t min, uint32_t max) {
  if (filter == HWND_THREADONLY) {
    if (m.window != 0) return false;
  } else if (filter != 0 && m.window != filter) {
    return false;
  }
  if (min == 0 && max == 0) return true;
  return m.message >= min && m.message <= max;
}

bool inrange(uint32_t message, uint32_t min, uint32_t max) {
  return (min == 0 && max == 0) || (message >= min && message <= max);
}

// ---- SDL events into messages (run on the thread that owns the SDL window)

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

// Window coordinates to the logical (display mode) coordinates.
void maptological(hwnd w, int* x, int* y) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(w);
  if (!r || !r->sdl) return;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(r->sdl, &ww, &wh);
  if (ww > 0 && wh > 0 && r->logicalw > 0 && r->logicalh > 0) {
    *x = static_cast<int>(static_cast<int64_t>(*x) * r->logicalw / ww);
    *y = static_cast<int>(static_cast<int64_t>(*y) * r->logicalh / wh);
  }
}

void post(hwnd w, uint32_t message, wparam wp, lparam lp, bool awaitingtext = false) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(w);
  if (r) postlocked(w, r->owner, message, wp, lp, awaitingtext);
}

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

bool maytypetext(uint32_t vk) {
  return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || vk == VK_SPACE ||
         (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) || (vk >= VK_OEM_1 && vk <= VK_OEM_3) ||
         (vk >= VK_OEM_4 && vk <= VK_OEM_7) || vk == 0xE2;
}

void keyevent(hwnd w, const SDL_KeyboardEvent& k) {
  const bool down = k.type == SDL_KEYDOWN;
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
  uint32_t lp = 1u | (static_cast<uint32_t>(kc.scan) << 16);
  if (kc.extended) lp |= KF_EXTENDED;
  if (alt) lp |= KF_ALTDOWN;
  if (down) {
    if (before || k.repeat) lp |= KF_REPEAT;
  } else {
    lp |= KF_REPEAT | KF_UP;
  }
  uint32_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  post(w, message, kc.vk, static_cast<lparam>(lp), down && maytypetext(kc.vk));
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

void textevent(hwnd w, const SDL_TextInputEvent& t) {
  // Alt combinations give their characters from the key-down.
  if (getasynckeystate(VK_MENU) && !getasynckeystate(VK_CONTROL)) return;
  std::vector<uint32_t> cps = utf8(t.text, sizeof t.text);
  cps.erase(std::remove_if(cps.begin(), cps.end(), [](uint32_t c) { return c > 0xFFFF || c < 0x20; }),
            cps.end());
  if (cps.empty()) return;
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(w);
  if (!r) return;
  auto q = queueof(r->owner);
  if (!q) return;
  if (cps.size() == 1) {
    // Give the character to the key-down that typed it, so that it comes
    // where the game expects it: right after that key-down.
    for (auto it = q->posted.rbegin(); it != q->posted.rend(); ++it) {
      if (it->msg.window == w && (it->msg.message == WM_KEYDOWN || it->msg.message == WM_SYSKEYDOWN)) {
        if (it->awaitingtext) {
          it->msg.text = cps[0];
          it->awaitingtext = false;
          return;
        }
        break;
      }
    }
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
  setkeyheld(vk, down);
  int x = b.x, y = b.y;
  notepointer(x, y);
  maptological(w, &x, &y);
  uint32_t message = down ? (b.clicks >= 2 && b.clicks % 2 == 0 ? downmsg + 2 : downmsg) : downmsg + 1;
  post(w, message, mouseflags(), makelparam(x, y));
}

void windowevent(hwnd w, const SDL_WindowEvent& e, PumpState& ps) {
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      post(w, WM_ACTIVATEAPP, 1, 0);
      post(w, WM_NCACTIVATE, 1, 0);
      post(w, WM_ACTIVATE, WA_ACTIVE, 0);
      post(w, WM_SETFOCUS, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      post(w, WM_NCACTIVATE, 0, 0);
      post(w, WM_ACTIVATE, WA_INACTIVE, 0);
      post(w, WM_ACTIVATEAPP, 0, 0);
      post(w, WM_KILLFOCUS, 0, 0);
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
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
      post(w, WM_SIZE, 0, makelparam(e.data1, e.data2));
      invalidatewindow(w);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      post(w, WM_SIZE, 1, 0);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      post(w, WM_SIZE, 0, 0);
      invalidatewindow(w);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      if (!ps.closeposted) post(w, WM_CLOSE, 0, 0);
      ps.closeposted = true;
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
      notepointer(x, y);
      maptological(w, &x, &y);
      postmove(w, mouseflags(), makelparam(x, y));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      buttonevent(w, ev.button);
      break;
    case SDL_WINDOWEVENT:
      windowevent(w, ev.window, ps);
      break;
    case SDL_QUIT:
      // Also comes after the window's own close event; one close is enough.
      if (!ps.closeposted) post(w, WM_CLOSE, 0, 0);
      ps.closeposted = true;
      break;
    default:
      break;
  }
}

void pumpsdl(hwnd w) {
  SDL_PumpEvents();
  PumpState ps;
  SDL_Event ev[32];
  int n;
  while ((n = SDL_PeepEvents(ev, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
    for (int i = 0; i < n; ++i) translate(w, ev[i], ps);
  }
}

// Runs the sent calls and reads SDL; lk is held on entry and on return.
void service(Queue& q, std::unique_lock<std::mutex>& lk) {
  while (!q.sent.empty()) {
    auto fn = std::move(q.sent.front());
    q.sent.pop_front();
    lk.unlock();
    fn();
    lk.lock();
  }
  if (q.sdlwin) {
    hwnd w = q.sdlwin;
    lk.unlock();
    pumpsdl(w);
    lk.lock();
  }
}

// Finds the next message for the filter; gLock held.
bool fetch(Queue& q, Msg* out, hwnd filter, uint32_t min, uint32_t max, bool remove) {
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (matches(it->msg, filter, min, max)) {
      *out = it->msg;
      if (remove) q.posted.erase(it);
      return true;
    }
  }
  // WM_QUIT comes once the posted messages are gone, whatever the window filter.
  if (q.quit && inrange(WM_QUIT, min, max)) {
    *out = Msg{};
    out->message = WM_QUIT;
    out->wp = static_cast<wparam>(q.quitcode);
    out->time = ticks();
    if (remove) q.quit = false;
    return true;
  }
  if (inrange(WM_PAINT, min, max) && filter != HWND_THREADONLY) {
    for (auto& [h, r] : gWindows) {
      if (r.owner == q.thread && r.invalid && (filter == 0 || filter == h)) {
        *out = Msg{};
        out->window = h;
        out->message = WM_PAINT;
        out->time = ticks();
        return true;  // stays until the window is validated
      }
    }
  }
  if (inrange(WM_TIMER, min, max)) {
    uint64_t now = microseconds();
    for (Timer& t : q.timers) {
      if (t.due > now) continue;
      if (filter == HWND_THREADONLY ? t.window != 0 : (filter != 0 && t.window != filter)) continue;
      *out = Msg{};
      out->window = t.window;
      out->message = WM_TIMER;
      out->wp = t.id;
      out->time = ticks();
      if (remove) t.due = now + static_cast<uint64_t>(t.period) * 1000;
      return true;
    }
  }
  return false;
}

// When the next timer is due, for the wait; gLock held.
uint64_t nextdue(const Queue& q) {
  uint64_t d = UINT64_MAX;
  for (const Timer& t : q.timers) d = std::min(d, t.due);
  return d;
}

void waitfor(Queue& q, std::unique_lock<std::mutex>& lk, uint64_t deadline) {
  uint64_t limit = nextdue(q);
  if (q.sdlwin) limit = std::min(limit, microseconds() + kPumpIntervalUs);
  limit = std::min(limit, deadline);
  uint64_t seen = q.arrivals;
  uint64_t now = microseconds();
  if (limit <= now) return;
  if (limit == UINT64_MAX) {
    q.cv.wait(lk, [&] { return q.arrivals != seen; });
  } else {
    q.cv.wait_for(lk, std::chrono::microseconds(limit - now), [&] { return q.arrivals != seen; });
  }
}

}  // namespace

uint64_t makequeue() {
  if (tQueue.id) return tQueue.id;
  std::lock_guard<std::mutex> lk(gLock);
  uint64_t id = currentthreadid();
  auto q = std::make_shared<Queue>();
  q->thread = id;
  gQueues[id] = q;
  tQueue.id = id;
  return id;
}

hwnd createwindow(const char* title, windowproc proc, uint32_t style, uint32_t exstyle, int x, int y,
                  int width, int height) {
  uint64_t me = makequeue();
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  SDL_Window* sdl = nullptr;
  if ((style & WS_VISIBLE) && gSdlWindow.load() == 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      // No display: the dummy driver keeps everything else working.
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
    }
    // The game holds the screen saver off itself while it runs full screen.
    SDL_EnableScreenSaver();
    uint32_t flags = SDL_WINDOW_SHOWN;
    if (style & WS_POPUP) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    int sx = x < -4000 ? SDL_WINDOWPOS_CENTERED : x;
    int sy = y < -4000 ? SDL_WINDOWPOS_CENTERED : y;
    sdl = SDL_CreateWindow(title ? title : "", sx, sy, std::max(width, 1), std::max(height, 1), flags);
    if (!sdl) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return 0;
    }
    SDL_StartTextInput();
  }
  hwnd h;
  {
    std::lock_guard<std::mutex> lk(gLock);
    h = gNextWindow++;
    if (gNextWindow == 0 || gNextWindow == HWND_THREADONLY) gNextWindow = 1;
    WindowRec& r = gWindows[h];
    r.owner = me;
    r.title = title ? title : "";
    r.proc = proc;
    r.style = style;
    r.exstyle = exstyle;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    r.logicalw = width;
    r.logicalh = height;
    r.visible = (style & WS_VISIBLE) != 0;
    r.invalid = r.visible;
    r.sdl = sdl;
    if (sdl) {
      queueof(me)->sdlwin = h;
      gSdlWindow.store(h);
    }
  }
  if (sdl) applycursor();
  if (proc) proc(h, WM_CREATE, 0, 0);
  return h;
}

bool destroywindow(hwnd window) {
  windowproc proc;
  {
    std::lock_guard<std::mutex> lk(gLock);
    WindowRec* r = findrec(window);
    if (!r || r->owner != tQueue.id) return false;
    // A procedure that destroys its window again from WM_DESTROY must not
    // get WM_DESTROY again.
    if (r->destroying) return true;
    r->destroying = true;
    proc = r->proc;
  }
  if (proc) proc(window, WM_DESTROY, 0, 0);
  SDL_Window* sdl = nullptr;
  {
    std::lock_guard<std::mutex> lk(gLock);
    WindowRec* r = findrec(window);
    if (!r) return true;  // the procedure destroyed it already
    sdl = r->sdl;
    auto q = queueof(r->owner);
    if (q) {
      q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(),
                                     [&](const Entry& e) { return e.msg.window == window; }),
                      q->posted.end());
      q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                     [&](const Timer& t) { return t.window == window; }),
                      q->timers.end());
      if (q->sdlwin == window) q->sdlwin = 0;
    }
    if (sdl) gSdlWindow.store(0);
    gWindows.erase(window);
  }
  destroysdl(sdl);
  return true;
}

bool iswindow(hwnd window) {
  std::lock_guard<std::mutex> lk(gLock);
  return findrec(window) != nullptr;
}

uint64_t windowthread(hwnd window) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(window);
  return r ? r->owner : 0;
}

hwnd findwindow(const char* title) {
  if (!title) return 0;
  std::lock_guard<std::mutex> lk(gLock);
  for (auto& [h, r] : gWindows)
    if (r.title == title) return h;
  return 0;
}

bool setwindowtext(hwnd window, const char* title) {
  SDL_Window* sdl = nullptr;
  std::string t = title ? title : "";
  {
    std::lock_guard<std::mutex> lk(gLock);
    WindowRec* r = findrec(window);
    if (!r) return false;
    r->title = t;
    sdl = r->sdl;
  }
  if (sdl) posttask(window, [window, t] {
      if (SDL_Window* s = sdlwindow(window)) SDL_SetWindowTitle(s, t.c_str());
    });
  return true;
}

std::string getwindowtext(hwnd window) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(window);
  return r ? r->title : std::string();
}

void setwindowdata(hwnd window, void* data) {
  std::lock_guard<std::mutex> lk(gLock);
  if (WindowRec* r = findrec(window)) r->data = data;
}

void* getwindowdata(hwnd window) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(window);
  return r ? r->data : nullptr;
}

uint32_t getwindowstyle(hwnd window) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(window);
  return r ? r->style : 0;
}

bool getclientsize(hwnd window, int* width, int* height) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(window);
  if (!r) return false;
  int w = r->width, h = r->height;
  if (r->sdl && r->owner == tQueue.id) SDL_GetWindowSize(r->sdl, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

bool getwindowpos(hwnd window, int* x, int* y) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(window);
  if (!r) return false;
  if (x) *x = r->x;
  if (y) *y = r->y;
  return true;
}

bool setwindowpos(hwnd window, int x, int y, int width, int height) {
  {
    std::lock_guard<std::mutex> lk(gLock);
    WindowRec* r = findrec(window);
    if (!r) return false;
    r->x = x;
    r->y = y;
    r->width = std::max(width, 0);
    r->height = std::max(height, 0);
    if (!r->sdl) return true;
  }
  return posttask(window, [window, x, y, width, height] {
    SDL_Window* s = sdlwindow(window);
    if (!s) return;
    SDL_SetWindowPosition(s, x, y);
    SDL_SetWindowSize(s, std::max(width, 1), std::max(height, 1));
  });
}

bool showwindow(hwnd window, int command) {
  bool hadsdl;
  {
    std::lock_guard<std::mutex> lk(gLock);
    WindowRec* r = findrec(window);
    if (!r) return false;
    r->visible = command != SW_HIDE;
    if (r->visible) r->invalid = true;
    hadsdl = r->sdl != nullptr;
  }
  if (!hadsdl) return true;
  return posttask(window, [window, command] {
    SDL_Window* s = sdlwindow(window);
    if (!s) return;
    switch (command) {
      case SW_HIDE: SDL_HideWindow(s); break;
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED: SDL_MinimizeWindow(s); break;
      case SW_MAXIMIZE: SDL_ShowWindow(s); SDL_MaximizeWindow(s); break;
      case SW_RESTORE: SDL_RestoreWindow(s); SDL_ShowWindow(s); break;
      default: SDL_ShowWindow(s); break;
    }
  });
}

bool iswindowvisible(hwnd window) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(window);
  return r && r->visible;
}

void screensize(int* width, int* height) {
  int w = 800, h = 600;
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
      w = mode.w;
      h = mode.h;
    }
  }
  if (width) *width = w;
  if (height) *height = h;
}

bool postmessage(hwnd window, uint32_t message, wparam wp, lparam lp) {
  if (window == 0) return postthreadmessage(makequeue(), message, wp, lp);
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(window);
  if (!r) return false;
  return postlocked(window, r->owner, message, wp, lp);
}

bool postthreadmessage(uint64_t thread, uint32_t message, wparam wp, lparam lp) {
  std::lock_guard<std::mutex> lk(gLock);
  return postlocked(0, thread, message, wp, lp);
}

bool sendnotifymessage(hwnd window, uint32_t message, wparam wp, lparam lp) {
  windowproc proc;
  {
    std::lock_guard<std::mutex> lk(gLock);
    WindowRec* r = findrec(window);
    if (!r) return false;
    if (r->owner != tQueue.id) {
      auto q = queueof(r->owner);
      if (!q) return false;
      q->sent.push_back([window, message, wp, lp] {
        windowproc p = nullptr;
        {
          std::lock_guard<std::mutex> l(gLock);
          if (WindowRec* rr = findrec(window)) p = rr->proc;
        }
        if (p)
          p(window, message, wp, lp);
        else
          defwindowproc(window, message, wp, lp);
      });
      wake(*q);
      return true;
    }
    proc = r->proc;
  }
  if (proc)
    proc(window, message, wp, lp);
  else
    defwindowproc(window, message, wp, lp);
  return true;
}

lresult sendmessage(hwnd window, uint32_t message, wparam wp, lparam lp) {
  windowproc proc;
  {
    std::lock_guard<std::mutex> lk(gLock);
    WindowRec* r = findrec(window);
    if (!r || r->owner != tQueue.id) return 0;
    proc = r->proc;
  }
  return proc ? proc(window, message, wp, lp) : defwindowproc(window, message, wp, lp);
}

void postquitmessage(int code) {
  auto q = myqueue();
  std::lock_guard<std::mutex> lk(gLock);
  q->quit = true;
  q->quitcode = code;
  wake(*q);
}

int getmessage(Msg* msg, hwnd window, uint32_t min, uint32_t max) {
  auto q = myqueue();
  std::unique_lock<std::mutex> lk(gLock);
  for (;;) {
    service(*q, lk);
    if (fetch(*q, msg, window, min, max, true)) return msg->message == WM_QUIT ? 0 : 1;
    waitfor(*q, lk, UINT64_MAX);
  }
}

bool peekmessage(Msg* msg, hwnd window, uint32_t min, uint32_t max, uint32_t remove) {
  auto q = myqueue();
  std::unique_lock<std::mutex> lk(gLock);
  service(*q, lk);
  return fetch(*q, msg, window, min, max, (remove & PM_REMOVE) != 0);
}

bool waitmessage(uint32_t timeout) {
  auto q = myqueue();
  uint64_t deadline = timeout == 0xFFFFFFFFu ? UINT64_MAX : microseconds() + uint64_t{timeout} * 1000;
  std::unique_lock<std::mutex> lk(gLock);
  for (;;) {
    service(*q, lk);
    Msg m;
    if (fetch(*q, &m, 0, 0, 0, false)) return true;
    if (microseconds() >= deadline) return false;
    waitfor(*q, lk, deadline);
  }
}

lresult dispatchmessage(const Msg* msg) {
  if (!msg || msg->window == 0) return 0;
  windowproc proc;
  {
    std::lock_guard<std::mutex> lk(gLock);
    WindowRec* r = findrec(msg->window);
    if (!r) return 0;
    proc = r->proc;
  }
  if (!proc) return defwindowproc(msg->window, msg->message, msg->wp, msg->lp);
  return proc(msg->window, msg->message, msg->wp, msg->lp);
}

bool translatemessage(const Msg* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return false;
  uint32_t c = msg->text;
  const bool sys = msg->message == WM_SYSKEYDOWN;
  if (c == 0) {
    c = controlchar(static_cast<uint32_t>(msg->wp), getasynckeystate(VK_SHIFT) != 0,
                    getasynckeystate(VK_CONTROL) != 0, sys);
  }
  if (c == 0) return false;
  auto q = myqueue();
  std::lock_guard<std::mutex> lk(gLock);
  Entry e;
  e.msg.window = msg->window;
  e.msg.message = sys ? WM_SYSCHAR : WM_CHAR;
  e.msg.wp = c;
  e.msg.lp = msg->lp;
  e.msg.time = ticks();
  // The character comes next, before any input that was queued after its key.
  q->posted.push_front(e);
  wake(*q);
  return true;
}

lresult defwindowproc(hwnd window, uint32_t message, wparam wp, lparam lp) {
  switch (message) {
    case WM_CLOSE:
      destroywindow(window);
      return 0;
    case WM_PAINT:
      validatewindow(window);
      return 0;
    case WM_NCACTIVATE:
      return 1;
    case WM_SYSKEYDOWN:
      if (wp == VK_F4 && (static_cast<uint32_t>(lp) & KF_ALTDOWN))
        sendmessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_CLOSE: sendmessage(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: showwindow(window, SW_MINIMIZE); break;
        case SC_MAXIMIZE: showwindow(window, SW_MAXIMIZE); break;
        case SC_RESTORE: showwindow(window, SW_RESTORE); break;
        default: break;
      }
      return 0;
    default:
      return 0;
  }
}

uint32_t settimer(hwnd window, uint32_t id, uint32_t period) {
  std::lock_guard<std::mutex> lk(gLock);
  uint64_t owner;
  if (window == 0) {
    owner = tQueue.id;
  } else {
    WindowRec* r = findrec(window);
    if (!r) return 0;
    owner = r->owner;
  }
  auto q = queueof(owner);
  if (!q) return 0;
  if (period == 0) period = 1;
  if (window == 0 && id == 0) {
    // Thread timers get an id of their own.
    id = 1;
    while (std::any_of(q->timers.begin(), q->timers.end(),
                       [&](const Timer& t) { return t.window == 0 && t.id == id; }))
      ++id;
  }
  uint64_t due = microseconds() + uint64_t{period} * 1000;
  for (Timer& t : q->timers) {
    if (t.window == window && t.id == id) {
      t.period = period;
      t.due = due;
      wake(*q);
      return id;
    }
  }
  q->timers.push_back(Timer{window, id, period, due});
  wake(*q);
  return id;
}

bool killtimer(hwnd window, uint32_t id) {
  std::lock_guard<std::mutex> lk(gLock);
  uint64_t owner = window == 0 ? tQueue.id : 0;
  if (window != 0) {
    WindowRec* r = findrec(window);
    if (!r) return false;
    owner = r->owner;
  }
  auto q = queueof(owner);
  if (!q) return false;
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const Timer& t) { return t.window == window && t.id == id; });
  if (it == q->timers.end()) return false;
  q->timers.erase(it);
  return true;
}

void invalidatewindow(hwnd window) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(window);
  if (!r) return;
  r->invalid = true;
  if (auto q = queueof(r->owner)) wake(*q);
}

void validatewindow(hwnd window) {
  std::lock_guard<std::mutex> lk(gLock);
  if (WindowRec* r = findrec(window)) r->invalid = false;
}

bool posttask(hwnd window, std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lk(gLock);
    WindowRec* r = findrec(window);
    if (!r) return false;
    if (r->owner != tQueue.id) {
      auto q = queueof(r->owner);
      if (!q) return false;
      q->sent.push_back(std::move(fn));
      wake(*q);
      return true;
    }
  }
  fn();
  return true;
}

int removeinputmessages(hwnd window) {
  uint64_t me = makequeue();
  std::lock_guard<std::mutex> lk(gLock);
  uint64_t owner = me;
  if (window != 0) {
    WindowRec* r = findrec(window);
    if (!r) return 0;
    owner = r->owner;
  }
  auto q = queueof(owner);
  if (!q) return 0;
  auto isinput = [&](const Entry& e) {
    if (e.msg.window == 0 || (window != 0 && e.msg.window != window)) return false;
    uint32_t m = e.msg.message;
    return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST);
  };
  size_t before = q->posted.size();
  q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(), isinput), q->posted.end());
  return static_cast<int>(before - q->posted.size());
}

void setlogicalsize(hwnd window, int width, int height) {
  std::lock_guard<std::mutex> lk(gLock);
  if (WindowRec* r = findrec(window)) {
    r->logicalw = width;
    r->logicalh = height;
  }
}

SDL_Window* sdlwindow(hwnd window) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(window);
  return r ? r->sdl : nullptr;
}

hwnd sdlwindowhandle() { return gSdlWindow.load(); }

bool getlogicalsize(hwnd window, int* width, int* height) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(window);
  if (!r) return false;
  if (width) *width = r->logicalw;
  if (height) *height = r->logicalh;
  return true;
}

}  // namespace os
