#include "os/x_focus.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace os {

bool xfocusfree(SDL_Window* window) {
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  const Window own = info.info.x11.window;
  if (!display || !own) return false;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == own) return true;
  // The root of the window's screen, which is where the focus of a window
  // that went with RevertToParent ends up.
  Window root = None, parent = None, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, own, &root, &parent, &children, &count)) return false;
  if (children) XFree(children);
  return focus == root;
}

}  // namespace os
