#include "app/util/input_poll.h"

#include <algorithm>

#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "lib/sys/windisplay.h"
#include "os/input.h"
#include "os/message.h"
#include "os/time.h"
#include "os/window.h"

int32_t gMouseX = 0, gMouseY = 0;
int32_t gMouseButtonDown = 0;
int32_t gKeyDown = 0;
uint32_t gLastButtonTime = 0;
int32_t gInputPollFlag = 1;

namespace {

// How often a wait for input looks again while other messages wait.
constexpr uint32_t kInputLookMs = 5;

// Drains while alive; the keyboard hook reads the flag.
struct PollScope {
  PollScope() { gInputPollFlag = 0; }
  ~PollScope() { gInputPollFlag = 1; }
};

int16_t LowWord(os::lparam lp) { return int16_t(uint16_t(uint32_t(lp) & 0xFFFF)); }
int16_t HighWord(os::lparam lp) { return int16_t(uint16_t((uint32_t(lp) >> 16) & 0xFFFF)); }

int32_t WaitToggle(bool anyKey, uint32_t vk) {
  PollScope scope;
  os::Msg m;
  while (os::peekmessage(&m, gMainWindow, os::WM_KEYDOWN, os::WM_KEYUP, os::PM_REMOVE)) {
    if (!anyKey && m.wp != vk) continue;
    int32_t now = m.message == os::WM_KEYDOWN ? 1 : 0;
    if (now != gKeyDown) {
      gKeyDown = now;
      break;
    }
  }
  return gKeyDown;
}

}  // namespace

void GetMousePosition(int16_t* x, int16_t* y) {
  PollScope scope;
  int px = 0, py = 0;
  os::getpointer(&px, &py);
  // The pointer comes in pixels of the window, which may be scaled; the game
  // counts in pixels of its display mode, as the mouse messages do.
  int cw = 0, ch = 0;
  const os::hwnd display = windisplay.window.load();
  if (display && os::getclientsize(display, &cw, &ch) && cw > 0 && ch > 0 &&
      (cw != gScreenWidth || ch != gScreenHeight)) {
    px = int(int64_t(px) * gScreenWidth / cw);
    py = int(int64_t(py) * gScreenHeight / ch);
  }
  if (px != gMouseX || py != gMouseY) {
    gMouseX = px;
    gMouseY = py;
    gLastInputTime = gTickNow;
  }
  os::Msg m;
  os::peekmessage(&m, gMainWindow, os::WM_MOUSEMOVE, os::WM_MOUSEMOVE, os::PM_REMOVE);
  if (x) *x = int16_t(gMouseX);
  if (y) *y = int16_t(gMouseY);
}

bool SetMousePosition(int16_t x, int16_t y) {
  if (gTickNow - gLastButtonTime <= 250) return false;
  const bool moved = os::warppointer(windisplay.window.load(), x, y);
  gMouseX = x;
  gMouseY = y;
  return moved;
}

int32_t PollMouseButtons(int32_t* releases) {
  PollScope scope;
  bool down = (os::getasynckeystate(os::VK_LBUTTON) & 0x8000) || (os::getasynckeystate(os::VK_RBUTTON) & 0x8000);
  gMouseButtonDown = down ? 1 : 0;
  os::Msg m;
  while (os::peekmessage(&m, gMainWindow, os::WM_LBUTTONDOWN, os::WM_RBUTTONDBLCLK, os::PM_REMOVE)) {
    gMouseX = LowWord(m.lp);
    gMouseY = HighWord(m.lp);
    if (releases && (m.message == os::WM_LBUTTONUP || m.message == os::WM_RBUTTONUP)) ++*releases;
  }
  return gMouseButtonDown;
}

bool TakePressEvent(uint16_t vk, uint32_t* time, int32_t* releases) {
  PollScope scope;
  for (;;) {
    os::Msg mouse, key;
    const bool hasMouse = os::peekmessage(&mouse, gMainWindow, os::WM_LBUTTONDOWN, os::WM_RBUTTONDBLCLK, os::PM_NOREMOVE);
    const bool hasKey = os::peekmessage(&key, gMainWindow, os::WM_KEYDOWN, os::WM_KEYUP, os::PM_NOREMOVE);
    if (!hasMouse && !hasKey) return false;
    // The earlier of the two first; the queue keeps each range in order.
    if (hasMouse && (!hasKey || int32_t(mouse.time - key.time) <= 0)) {
      os::Msg m;
      os::peekmessage(&m, gMainWindow, os::WM_LBUTTONDOWN, os::WM_RBUTTONDBLCLK, os::PM_REMOVE);
      gMouseX = LowWord(m.lp);
      gMouseY = HighWord(m.lp);
      const bool down = m.message == os::WM_LBUTTONDOWN || m.message == os::WM_RBUTTONDOWN ||
                        m.message == os::WM_LBUTTONDBLCLK || m.message == os::WM_RBUTTONDBLCLK;
      const bool up = m.message == os::WM_LBUTTONUP || m.message == os::WM_RBUTTONUP;
      if (up && releases) ++*releases;
      if (down || up) gMouseButtonDown = down ? 1 : 0;
      if (down) {
        if (time) *time = m.time;
        return true;
      }
    } else {
      os::Msg m;
      os::peekmessage(&m, gMainWindow, os::WM_KEYDOWN, os::WM_KEYUP, os::PM_REMOVE);
      if (m.wp != vk) continue;
      gKeyDown = m.message == os::WM_KEYDOWN ? 1 : 0;
      if (m.message == os::WM_KEYDOWN && !(uint32_t(m.lp) & os::KF_REPEAT)) {
        if (time) *time = m.time;
        return true;
      }
    }
  }
}

void TakeRelease(int32_t seen) {
  if (seen > 0) return;
  constexpr uint32_t kWaitMs = 50;
  const uint32_t start = os::ticks();
  int32_t taken = 0;
  while (PollMouseButtons(&taken) == 0 && taken == 0 && os::ticks() - start < kWaitMs) os::sleepms(1);
}

void FlushInput() {
  PollScope scope;
  os::sleepms(125);
  os::Msg m;
  while (os::peekmessage(&m, gMainWindow, os::WM_MOUSEFIRST, os::WM_MOUSELAST, os::PM_REMOVE)) {
  }
  while (os::peekmessage(&m, gMainWindow, os::WM_KEYFIRST, os::WM_KEYLAST, os::PM_REMOVE)) {
  }
  gMouseButtonDown = 0;
  gKeyDown = 0;
  os::setkeyboardstateup();
}

int32_t WaitKeyToggle(uint16_t vk) { return WaitToggle(false, vk); }

int32_t WaitAnyKeyToggle() { return WaitToggle(true, 0); }

bool WaitForInput(uint32_t ms) {
  const uint32_t start = os::ticks();
  for (;;) {
    os::Msg m;
    if (os::peekmessage(&m, gMainWindow, os::WM_KEYFIRST, os::WM_KEYLAST, os::PM_NOREMOVE) ||
        os::peekmessage(&m, gMainWindow, os::WM_MOUSEFIRST, os::WM_MOUSELAST, os::PM_NOREMOVE))
      return true;
    const uint32_t spent = os::ticks() - start;
    if (spent >= ms) return false;
    // Only input ends the wait. A message of another kind already waiting
    // would end a wait on the queue at once, and the loop would spin a core
    // for the whole time: then look again a little later.
    if (os::peekmessage(&m, 0, 0, 0, os::PM_NOREMOVE)) os::sleepms(std::min(kInputLookMs, ms - spent));
    else os::waitmessage(ms - spent);
  }
}

bool QuitPending() {
  if (gQuitRequested) return true;
  // WM_CLOSE (0x10) to WM_QUIT (0x12): the display window's close, forwarded
  // to the queue window, and the thread's quit.
  os::Msg m;
  return os::peekmessage(&m, 0, os::WM_CLOSE, os::WM_QUIT, os::PM_NOREMOVE);
}
