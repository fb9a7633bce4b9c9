#include "os/x_errors.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "os/msgbox.h"
#include "os/xlib.h"

namespace os {
namespace {

std::atomic<bool> gWindowLost{false};
std::atomic<bool> gGone{false};  // for good, once seen
std::atomic<bool> gTold{false};
XErrorHandler gPrevious = nullptr;

// A request on a window or picture that no longer exists: every draw and
// every call SDL makes on the window after it was destroyed. The close that
// follows goes on without it, and what SDL then frees of the window's
// (its graphics context, its pictures) may be refused as well.
int onxerror(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    gGone.store(true);
    gWindowLost.store(true);
    return 0;
  }
  if (gGone.load()) return 0;
  return gPrevious ? gPrevious(display, error) : 0;
}

// Xlib may not go on after this, nor may anything be drawn again; what the
// game has written stands (every file is replaced whole), and the lock goes
// with the process.
int onxioerror(Display*) {
  std::fprintf(stderr, "Fairmoor Links: the connection to the display was lost; the game ends.\n");
  endmessageboxes();
  _exit(1);
}

}  // namespace

void watchxerrors() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Before SDL's video starts: SDL keeps the handler it finds, passes it
    // what its own does not take, and puts it back as it lets go of the
    // display, which is when the last refusals of a lost window come in.
    gPrevious = XSetErrorHandler(onxerror);
    XSetIOErrorHandler(onxioerror);
  });
}

bool takexwindowlost() {
  if (!gWindowLost.exchange(false)) return false;
  if (!gTold.exchange(true))
    std::fprintf(stderr, "Fairmoor Links: the window was destroyed from outside; the game closes.\n");
  return true;
}

}  // namespace os
