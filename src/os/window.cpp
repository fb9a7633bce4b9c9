// Window records: what each window is, who owns it, and its SDL window when
// it has one.
#include "os/window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "os/window_internal.h"
#include "os/window_sdl.h"
#include "os/x_errors.h"

namespace os {
namespace windowing {

namespace {

// Maps window handles to records that hold the owning thread, procedure, geometry and paint state,
// plus the SDL window where there is one. createwindow makes the SDL window first, then files the
// record, then sends WM_CREATE; destroywindow runs the other way, from WM_DESTROY to the SDL
// window. Records are read and changed under gLock, a mutex that cannot be taken twice by one
// thread, so procedures and posttask are called after it is released: both can come straight back
// into functions here that lock it. Changes to a live SDL window travel as tasks to the owning
// thread, which looks the handle up again when they run.
std::map<hwnd, WindowRec> gWindows;
hwnd gNextWindow = 1;
// Atomic because createwindow and sdlwindowhandle read it without gLock.
std::atomic<hwnd> gSdlWindow{0};

}  // namespace

// Undoes what createwindow set up, in reverse. The display's renderer belongs to the window and
// has to go first; the SDL_QuitSubSystem then balances the SDL_InitSubSystem that came before the
// window was made.
void destroysdl(SDL_Window* w) {
  if (!w) return;
  sdlwindowclosing(w);
  SDL_DestroyWindow(w);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // SDL keeps some state (hints, per-thread error buffers) until it is
  // quit altogether; do that when nothing else of it runs.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// The pointer is good only while gLock stays held, since another thread may erase the record
// afterwards. Callers that let go of the lock search again.
WindowRec* findrec(hwnd w) {
  auto it = gWindows.find(w);
  return it == gWindows.end() ? nullptr : &it->second;
}

// The map is ordered by handle, so with windows 3 and 5 both invalid and a filter of 0, 3 is
// returned until it is validated, and then 5.
hwnd invalidwindow(uint64_t owner, hwnd filter) {
  for (auto& [h, r] : gWindows)
    if (r.owner == owner && r.invalid && (filter == 0 || filter == h)) return h;
  return 0;
}

// Sends no WM_DESTROY. The SDL windows are handed back instead of destroyed here because
// destroysdl must run without gLock.
std::vector<SDL_Window*> takewindows(uint64_t owner) {
  std::vector<SDL_Window*> sdl;
  for (auto it = gWindows.begin(); it != gWindows.end();) {
    if (it->second.owner == owner) {
      if (it->second.sdl) {
        sdl.push_back(it->second.sdl);
        gSdlWindow.store(0);
      }
      // erase gives the next iterator; advancing the erased one would be undefined.
      it = gWindows.erase(it);
    } else {
      ++it;
    }
  }
  return sdl;
}

}  // namespace windowing

using namespace windowing;

// While video is not running the answer comes from the hint, so createwindow can also ask after a
// failed start whether a screenless driver was wanted in the first place.
bool headlessvideo() {
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  if (!driver) driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);  // the hint, or the environment's choice
  return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

hwnd createwindow(const char* title, windowproc proc, uint32_t style, uint32_t exstyle, int x, int y,
                  int width, int height) {
  // The queue must exist before the record is filed: queueof(me) is dereferenced below.
  uint64_t me = makequeue();
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  SDL_Window* sdl = nullptr;
  // A visible window made while another holds the SDL window still succeeds, but gets a record and
  // no SDL window.
  if ((style & WS_VISIBLE) && gSdlWindow.load() == 0) {
    uint32_t flags = SDL_WINDOW_SHOWN;
    if (style & WS_POPUP) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    // Shared by both attempts below, the normal driver and then the dummy one.
    auto open = [&] {
      // Coordinates below -4000 mean "anywhere": -4001 centres the window on that axis, -4000 is
      // used as it stands.
      int sx = x < -4000 ? SDL_WINDOWPOS_CENTERED : x;
      int sy = y < -4000 ? SDL_WINDOWPOS_CENTERED : y;
      int sw = std::max(width, 1), sh = std::max(height, 1);
      SDL_Rect screen;
      if ((style & WS_POPUP) && SDL_GetDisplayBounds(0, &screen) == 0 && screen.w > 0 && screen.h > 0) {
        // Made over the whole screen: without a window manager nobody
        // resizes a full-screen window, and SDL would draw for the screen's
        // size into a window of the size asked.
        sx = screen.x;
        sy = screen.y;
        sw = screen.w;
        sh = screen.h;
      }
      return SDL_CreateWindow(title ? title : "", sx, sy, sw, sh, flags);
    };
    watchxerrors();
    // A window that fails to open after video has started is handled like a failed start.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) sdl = open();
    if (!sdl && !headlessvideo()) {
      // No display: the dummy driver keeps everything else working, and
      // whoever started the game is told why nothing shows.
      std::fprintf(stderr, "Fairmoor Links: no window could be opened (%s); running without a display.\n",
                   SDL_GetError());
      // If video did start, it has to stop here: a second SDL_InitSubSystem would otherwise just
      // raise the count and keep the old driver, without looking at the hint.
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      // Over a driver named in the environment too; only for this start.
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) sdl = open();
      SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    if (!sdl) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return 0;
    }
    // The game holds the screen saver off itself while it runs full screen.
    SDL_EnableScreenSaver();
    // SDL delivers typed characters as text events only while text input is on.
    SDL_StartTextInput();
  }
  // What SDL made: a full-screen window has the desktop's size, not the one
  // asked for. Kept in the record, so that other threads see it too.
  int madew = width, madeh = height;
  if (sdl) SDL_GetWindowSize(sdl, &madew, &madeh);
  hwnd h;
  {
    std::lock_guard<std::mutex> lk(gLock);
    h = gNextWindow++;
    // Skips the two values with a meaning of their own. After 0xFFFFFFFE the counter would reach
    // HWND_THREADONLY, so it goes back to 1.
    if (gNextWindow == 0 || gNextWindow == HWND_THREADONLY) gNextWindow = 1;
    WindowRec& r = gWindows[h];
    r.owner = me;
    r.title = title ? title : "";
    r.proc = proc;
    r.style = style;
    r.exstyle = exstyle;
    // The position is kept as asked: x = -5000 stays -5000 here although SDL centred the window.
    r.x = x;
    r.y = y;
    r.width = madew;
    r.height = madeh;
    // The logical size stays the one asked for. An 800 x 600 full-screen window on a 1920 x 1080
    // desktop has width 1920 and logicalw 800, and mouse coordinates are scaled from the first to
    // the second.
    r.logicalw = width;
    r.logicalh = height;
    r.visible = (style & WS_VISIBLE) != 0;
    // A window that starts visible is due a first WM_PAINT.
    r.invalid = r.visible;
    r.sdl = sdl;
    if (sdl) {
      queueof(me)->sdlwin = h;
      gSdlWindow.store(h);
    }
  }
  if (sdl) applycursor();
  // The handle already works inside WM_CREATE. The procedure's result is ignored, so it cannot
  // refuse the window.
  if (proc) proc(h, WM_CREATE, 0, 0);
  return h;
}

// Works in two locked steps with WM_DESTROY between them, so the procedure can still use the
// handle, its data and its title. False means no such window or a caller that is not its owner.
bool destroywindow(hwnd window) {
  windowproc proc;
  {
    std::lock_guard<std::mutex> lk(gLock);
    WindowRec* r = findrec(window);
    if (!r || r->owner != myqueueid()) return false;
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
    // Done under the same lock as the erase, so no other thread can post to the window between the
    // two.
    forgetwindow(r->owner, window);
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

// With duplicate titles the lowest handle wins. A null title finds nothing, but "" finds a window
// made with a null title, which is stored as empty.
hwnd findwindow(const char* title) {
  if (!title) return 0;
  std::lock_guard<std::mutex> lk(gLock);
  for (auto& [h, r] : gWindows)
    if (r.title == title) return h;
  return 0;
}

// The record changes at once, so getwindowtext sees the new title even before the owner's thread
// has passed it to SDL.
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
  // The text is captured by value because the task may run after this call has returned.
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

// Stores the bare pointer; destroying the window does not free what it points to.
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

// Only the owner asks SDL; other threads get the size in the record. Either pointer may be null,
// and both targets are left alone when the window does not exist.
bool getclientsize(hwnd window, int* width, int* height) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(window);
  if (!r) return false;
  int w = r->width, h = r->height;
  if (r->sdl && r->owner == myqueueid()) SDL_GetWindowSize(r->sdl, &w, &h);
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
    // A negative size becomes 0 in the record but 1 in SDL: a width of -5 is recorded as 0 and the
    // SDL window made 1 wide. The logical size does not change.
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
    // Every command but SW_HIDE counts as visible, so a minimized window is still visible here and
    // is marked for painting.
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

// True means the request was handed to the owner's thread, not that the focus has arrived.
bool setforegroundwindow(hwnd window) {
  {
    std::lock_guard<std::mutex> lk(gLock);
    WindowRec* r = findrec(window);
    if (!r || !r->sdl) return false;
  }
  return posttask(window, [window] {
    SDL_Window* s = sdlwindow(window);
    if (!s) return;
    if (headlessvideo()) {
      bool lost;
      {
        // The flag is copied out under the lock because cameforward must be called without it.
        std::lock_guard<std::mutex> lk(gLock);
        WindowRec* r = findrec(window);
        lost = r && r->focuslost;
      }
      if (lost) cameforward(window);
      return;
    }
    SDL_RaiseWindow(s);
    // Raising alone asks a window manager, and without one nothing answers:
    // the focus is set directly too.
    SDL_SetWindowInputFocus(s);
  });
}

bool iswindowvisible(hwnd window) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(window);
  return r && r->visible;
}

// Does not start video itself: before the first SDL window exists, or when the mode cannot be
// read, the answer is 800 x 600.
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

// Alt+F4 goes in steps, WM_SYSKEYDOWN to WM_SYSCOMMAND to WM_CLOSE to destroywindow. The middle
// two are sent through the window's own procedure, which can therefore stop the close by not
// passing one on.
lresult defwindowproc(hwnd window, uint32_t message, wparam wp, lparam lp) {
  switch (message) {
    case WM_CLOSE:
      destroywindow(window);
      return 0;
    case WM_PAINT:
      // Without this the window would stay invalid and WM_PAINT would be made again and again.
      validatewindow(window);
      return 0;
    case WM_NCACTIVATE:
      return 1;
    case WM_SYSKEYDOWN:
      if (wp == VK_F4 && (static_cast<uint32_t>(lp) & KF_ALTDOWN))
        sendmessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are not part of the command: 0xF063 is handled as 0xF060.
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

void invalidatewindow(hwnd window) {
  std::lock_guard<std::mutex> lk(gLock);
  WindowRec* r = findrec(window);
  if (!r) return;
  r->invalid = true;
  // WM_PAINT is not posted but made when the owner looks at its queue, so a sleeping owner has to
  // be woken to look.
  if (auto q = queueof(r->owner)) wake(*q);
}

void validatewindow(hwnd window) {
  std::lock_guard<std::mutex> lk(gLock);
  if (WindowRec* r = findrec(window)) r->invalid = false;
}

void setlogicalsize(hwnd window, int width, int height) {
  std::lock_guard<std::mutex> lk(gLock);
  if (WindowRec* r = findrec(window)) {
    r->logicalw = width;
    r->logicalh = height;
  }
}

// The lock is gone when the pointer is returned. It stays usable on the owning thread because that
// is the thread that destroys the window.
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
