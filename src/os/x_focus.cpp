#include "os/x_focus.h"

#include <SDL.h>

#include <string>

#include "os/xlib.h"

namespace os {
namespace {

// A window manager owns the screen's WM_Sn selection, or names its window
// on the root (the older managers do only that).
bool windowmanagerruns(Display* display, Window root, int screen) {
  const std::string selection = "WM_S" + std::to_string(screen);
  const Atom owned = XInternAtom(display, selection.c_str(), False);
  if (owned != None && XGetSelectionOwner(display, owned) != None) return true;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window named = None;
  if (XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data)
    named = Window(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  if (named == None) return false;
  // A manager that ended leaves its name behind. Its window is looked for
  // among the root's, not asked about: a request on a window that is gone
  // is an error, which this program takes as its own window gone.
  Window top = None, parent = None, *children = nullptr;
  unsigned n = 0;
  bool alive = false;
  if (XQueryTree(display, root, &top, &parent, &children, &n))
    for (unsigned i = 0; i < n && !alive; ++i) alive = children[i] == named;
  if (children) XFree(children);
  return alive;
}

// Whether the pointer is over the window and no other window lies on top of
// it there: the top-level window at the pointer is this one or the frame a
// manager put round it.
bool pointeron(Display* display, Window root, Window own) {
  Window pointerroot = None, child = None;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(display, root, &pointerroot, &child, &rx, &ry, &wx, &wy, &mask) || child == None) return false;
  for (Window w = own; w != None && w != root;) {
    if (w == child) return true;
    Window top = None, parent = None, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display, w, &top, &parent, &children, &n)) return false;
    if (children) XFree(children);
    w = parent;
  }
  return false;
}

}  // namespace

bool xmaytakefocus(SDL_Window* window) {
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  const Window own = info.info.x11.window;
  if (!display || !own) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, own, &attributes) || !attributes.screen) return false;
  const Window root = attributes.root;
  // Only for a press the server gave the window: one at the pointer, on
  // top there (a window covered by another gets no click there).
  if (!pointeron(display, root, own)) return false;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  // The root is where the focus of a window that went with RevertToParent
  // ends up.
  if (focus == None || focus == PointerRoot || focus == own || focus == root) return true;
  return !windowmanagerruns(display, root, XScreenNumberOfScreen(attributes.screen));
}

}  // namespace os
