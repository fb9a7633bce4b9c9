/*
 * Runs the display window on a thread of its own and turns its messages into shared state and a
 * key queue. openmainwindow starts the thread and shakes hands with it through gStartEvent; the
 * thread's loop then passes each message through the keyboard filter and the sorted handler table,
 * and what no handler consumes goes to the default window procedure. Handlers record activity,
 * position and held keys, queue key codes and pass on mouse events. closemainwindow posts a stop
 * message, waits for the window field to become 0 and joins the thread. The window mutex guards
 * dispatch and table; a separate mutex guards the key queue.
 */
#include "lib/sys/winthread.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "lib/sys/fatal.h"
#include "lib/sys/input.h"
#include "lib/sys/timer.h"
#include "os/input.h"

WinDisplay windisplay;
std::atomic<int> displayactive{0};
std::atomic<int> displaywidth{0};
std::atomic<int> displayheight{0};
// 5 sets bits 0 and 2; bit 5 (0x20) is clear, so by default a windowed display gets no resizable
// frame.
std::atomic<int> displayflags{5};
std::atomic<uint32_t> windowstyle{os::WS_VISIBLE};
std::atomic<Mutex*> displaymutex{nullptr};
std::atomic<void (*)(WinDisplay*)> disposedisplayhook{nullptr};
std::atomic<void (*)()> enddrawinghook{nullptr};

// All zero while there is no window thread; closemainwindow tests the handle to tell whether one
// is left to join.
ThreadInfo winthreadinfo{};
// 1 while a key is held, indexed by the scan code after substitution.
std::atomic<uint8_t> keystate[128];
// Nonzero makes lib_keydown queue bare scan codes, which getkeyqueue turns into keys only when
// they are read.
std::atomic<int> rawkeymode{0};
// Null, or a table of at least 128 entries, since it is indexed with the low seven bits of the
// scan code. It is read at each key message, so it must stay alive while installed.
std::atomic<const uint8_t*> scansubstitution{nullptr};
std::atomic<int> breakkeyenabled{1};

namespace {

std::atomic<uint32_t> gRedraws{0};
void countredraw() { gRedraws.fetch_add(1); }
}  // namespace

// Called after a paint, move or size message, on the thread that handles it. Storing another hook
// stops redrawcount from advancing; null is allowed and means no call.
std::atomic<void (*)()> redrawhook{countredraw};
uint32_t redrawcount() { return gRedraws.load(); }

namespace {

// The window mutex: around every dispatch on the window thread and every
// change of the handler table. Recursive, so handlers may change the table.
std::atomic<Mutex*> gWindowMutex{nullptr};

Mutex* windowmutex() {
  Mutex* m = gWindowMutex.load();
  if (!m) {
    Mutex* made = allocmutex();
    // Two threads may both find no mutex and make one. Only the first exchange succeeds; the loser
    // frees its own, and the failed exchange has left the winner's in m.
    if (gWindowMutex.compare_exchange_strong(m, made)) return made;
    freemutex(made);
  }
  return m;
}

struct HandlerEntry {
  uint32_t message;
  MsgHandler handler;
};
// Kept sorted by message with one entry per message, because findhandler searches by halves. Read
// and changed only under the window mutex.
HandlerEntry gHandlers[MSGHANDLER_MAX];
int gHandlerCount = 0;

// Returns the index, or -1 when the message has no entry. The caller must hold the window mutex,
// and the index is good only until the table next changes.
int findhandler(uint32_t message) {
  int lo = 0, hi = gHandlerCount - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (gHandlers[mid].message == message) return mid;
    if (gHandlers[mid].message < message)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

// Called with 1 when the display window gains the focus and with 0 when it loses it.
std::atomic<void (*)(int)> gActivateHook{nullptr};

// Window-thread handshake with openmainwindow.
std::atomic<Event> gStartEvent{nullptr};
// Set by lib_stopthread and acted on by the loop once the message has been dispatched, so the
// window is not torn down inside its own handler.
std::atomic<int> gStopFlag{0};
bool gInitialised = false;
// 1 only if openmainwindow found the screen saver on and turned it off, so that closing does not
// switch on what the user had off.
int gSavedScreenSaver = 0;
int gSavedPowerOff = 0;

// Keyboard filter state.
std::atomic<int> gHookInstalled{0};
std::atomic<int> gHookEnabled{0};
std::atomic<int> gHookAltCombos{0};
std::atomic<int (*)(int, int)> gHookCallback{nullptr};

std::string gProgramName = "fairmoor";

// Key queue.
Mutex* gKeyMutex = nullptr;
// Each entry holds the key code in the high 16 bits, the scan code in bits 8 to 14 and the
// extended flag in the low byte. Code 0 marks a raw key still to be translated.
uint32_t gKeyRing[KEYQUEUE_SIZE];
// Head is the next entry to read, tail the next to write. Equal means empty, so the ring holds at
// most KEYQUEUE_SIZE - 1 keys.
int gKeyHead = 0, gKeyTail = 0;

uint8_t substitute(uint8_t scan) {
  const uint8_t* t = scansubstitution.load();
  return t ? t[scan & 0x7F] : scan;
}

}  // namespace

Mutex* makewindowmutex() { return windowmutex(); }
// Unlike makewindowmutex this creates nothing and gives null if no one has needed the mutex yet.
Mutex* existingwindowmutex() { return gWindowMutex.load(); }

// Replaces, removes or adds: a null handler removes the entry. Returns 0 when the table is full or
// when there was nothing to remove.
int setmsghandler(uint32_t message, MsgHandler handler) {
  MutexLock lock(windowmutex());
  int i = findhandler(message);
  if (i >= 0 && handler) {
    gHandlers[i].handler = handler;
    return 1;
  }
  if (i >= 0) {
    std::memmove(&gHandlers[i], &gHandlers[i + 1], sizeof(HandlerEntry) * (gHandlerCount - i - 1));
    --gHandlerCount;
    return 1;
  }
  if (handler && gHandlerCount < MSGHANDLER_MAX) {
    gHandlers[gHandlerCount++] = HandlerEntry{message, handler};
    // Sorting after each append restores the order findhandler relies on.
    std::sort(gHandlers, gHandlers + gHandlerCount,
              [](const HandlerEntry& a, const HandlerEntry& b) { return a.message < b.message; });
    return 1;
  }
  return 0;
}

MsgHandler getmsghandler(uint32_t message) {
  MutexLock lock(windowmutex());
  int i = findhandler(message);
  return i >= 0 ? gHandlers[i].handler : nullptr;
}

int msghandlercount() {
  MutexLock lock(windowmutex());
  return gHandlerCount;
}

// Gives 0 for an index out of range. Indexes shift when handlers are added or removed, so a walk
// over the table is consistent only if the caller holds the window mutex throughout.
uint32_t msghandlermessage(int index) {
  MutexLock lock(windowmutex());
  return index >= 0 && index < gHandlerCount ? gHandlers[index].message : 0;
}

namespace {

os::lresult libwindowproc(os::hwnd window, uint32_t message, os::wparam wp, os::lparam lp) {
  // The loop already holds the mutex around dispatch; calls sent from other
  // threads arrive outside it, so take it here too (it is recursive).
  MutexLock lock(windowmutex());
  int i = findhandler(message);
  debugmsg(&debugwindchannel, i >= 0 ? 3 : 4, "MSG=%08x [%1x %08x %08x] ", message,
           static_cast<unsigned>(window & 0xF), static_cast<unsigned>(wp), static_cast<unsigned>(lp));
  if (i >= 0) {
    os::lresult result = 0;
    // A nonzero return means the message is consumed and result is the answer, 0 unless the
    // handler set it. The handler may change the table, so i must not be used after this call.
    if (gHandlers[i].handler(&windisplay, window, message, wp, lp, &result)) return result;
  }
  return os::defwindowproc(window, message, wp, lp);
}

}  // namespace

// Note that lp comes before wp. Mode 0 posts the message, any other mode uses sendnotifymessage.
// With no window it goes to the thread's queue, and the loop feeds it to libwindowproc with window
// 0. Returns 1 if it was accepted, not when it has been handled.
int sendwinmessage(uint32_t message, os::lparam lp, os::wparam wp, int mode) {
  os::hwnd w = windisplay.window.load();
  bool ok;
  int error;
  if (w) {
    ok = mode == 0 ? os::postmessage(w, message, wp, lp) : os::sendnotifymessage(w, message, wp, lp);
    error = 1400;  // invalid window handle
  } else {
    ok = os::postthreadmessage(winthreadinfo.threadid, message, wp, lp);
    error = 1444;  // invalid thread id
  }
  if (ok) return 1;
  debugmsg(&debugwindchannel, 3, "sendwinmessage = %d\n", error & 0xFFFF);
  return 0;
}

void setactivatehook(void (*hook)(int)) { gActivateHook.store(hook); }

// ---- key queue

void putkeyqueue(uint16_t code, uint8_t scan, uint8_t extended) {
  // Until initkeyqueue has run there is no queue and keys are dropped.
  if (!gKeyMutex) return;
  MutexLock lock(gKeyMutex);
  gKeyRing[gKeyTail] = (static_cast<uint32_t>(code) << 16) | (static_cast<uint32_t>(scan & 0x7F) << 8) | extended;
  gKeyTail = (gKeyTail + 1) % KEYQUEUE_SIZE;
  // When the tail catches up with the head the ring is full; the oldest key is given up so the
  // newest is kept.
  if (gKeyTail == gKeyHead) gKeyHead = (gKeyHead + 1) % KEYQUEUE_SIZE;
}

uint32_t getkeyqueue() {
  if (!gKeyMutex) return 0;
  MutexLock lock(gKeyMutex);
  // Entries that translate to nothing are consumed and skipped. Left arrow queued as 0x4B004B01
  // has code 0x4B00 and scan 0x4B, and is returned as 0x004B4B00: scan in the high half, code in
  // the low.
  while (gKeyHead != gKeyTail) {
    uint32_t e = gKeyRing[gKeyHead];
    gKeyHead = (gKeyHead + 1) % KEYQUEUE_SIZE;
    uint32_t code = e >> 16;
    uint32_t scan = (e >> 8) & 0x7F;
    if (code == 0) code = static_cast<uint16_t>(scantokey(static_cast<int>(scan), static_cast<int>(e & 0xFF)));
    if (code) return (scan << 16) | code;
  }
  // A queue that held only keys that give nothing (Shift alone, before the
  // key it shifts has come) reads as empty.
  return 0;
}

void clearkeyqueue() {
  if (!gKeyMutex) return;
  MutexLock lock(gKeyMutex);
  gKeyHead = gKeyTail = 0;
}

// The test is not locked, so this must run before other threads use the queue; openmainwindow
// calls it before it first starts the window thread.
void initkeyqueue() {
  if (!gKeyMutex) gKeyMutex = allocmutex();
}

// Gives the code for keys that produce no usable character, or 0 for everything else, including
// every message that is not a key press. The window loop and lib_keydown both ask it, and must
// agree, or a key would be queued twice or not at all.
uint32_t translatevkey(uint32_t message, uint32_t vk) {
  if (message != os::WM_KEYDOWN && message != os::WM_SYSKEYDOWN) return 0;
  switch (vk) {
    case os::VK_PRIOR: return 0x4900;
    case os::VK_NEXT: return 0x5100;
    case os::VK_END: return 0x4F00;
    case os::VK_HOME: return 0x4700;
    case os::VK_LEFT: return 0x4B00;
    case os::VK_UP: return 0x4800;
    case os::VK_RIGHT: return 0x4D00;
    case os::VK_DOWN: return 0x5000;
    case os::VK_INSERT: return 0x5200;
    case os::VK_DELETE: return 0x5300;
    case os::VK_F11: return 0x8700;
    case os::VK_F12: return 0x8800;
    default: break;
  }
  // F1 gives 0x3B00 and F10 gives 0x3B00 + 9 * 0x100 = 0x4400. F11 and F12 do not continue that
  // run, so the switch has them.
  if (vk >= os::VK_F1 && vk <= os::VK_F10) return 0x3B00 + (vk - os::VK_F1) * 0x100;
  // The keypad gives the letters the game reads as directions.
  static const uint32_t pad[10] = {0x5200, 'Z', 'X', 'G', 'A', 0x4C00, 'D', 'Q', 'W', 'E'};
  if (vk >= os::VK_NUMPAD0 && vk <= os::VK_NUMPAD0 + 9) return pad[vk - os::VK_NUMPAD0];
  return 0;
}

void setcursorxy(WinDisplay* display, int x, int y) {
  display = displayof(display);
  os::warppointer(display->window.load(), x, y);
  os::setcursorvisible(false);
}

// ---- keyboard filter

void setkeyhook(int altcombos, int (*callback)(int, int)) {
  // The enabling flags are stored last, so the filter does not act before the new callback and
  // option are in place.
  gHookAltCombos.store(altcombos);
  gHookCallback.store(callback);
  gHookInstalled.store(1);
  gHookEnabled.store(1);
}

void removekeyhook() {
  gHookEnabled.store(0);
  if (windisplay.fullscreen) gHookInstalled.store(0);
}

// Nonzero means the loop drops the message. The callback decides for each filtered key; without
// one the key is dropped. Nothing is filtered while the display is inactive.
int keyhookfilter(uint32_t vk, uint32_t lp) {
  if (!gHookInstalled.load() || !gHookEnabled.load() || !displayactive.load()) return 0;
  int (*cb)(int, int) = gHookCallback.load();
  auto ask = [&](int a, int b) { return cb ? cb(a, b) : 1; };
  const bool altcombo = (lp & os::KF_ALTDOWN) != 0;
  // Alt+Tab and Alt+Escape are filtered only if the hook was set with altcombos. Otherwise Alt
  // makes no difference here and only the Windows and application keys and Ctrl+Escape are caught.
  if (!gHookAltCombos.load() || !altcombo) {
    if (vk == os::VK_LWIN || vk == os::VK_RWIN || vk == os::VK_APPS) return ask(0, static_cast<int>(vk)) != 0;
    if (vk == os::VK_ESCAPE && os::getasynckeystate(os::VK_CONTROL)) return ask(0x1D, 1) != 0;
    return 0;
  }
  if (vk == os::VK_TAB) return ask(0x38, 0x0F) != 0;
  if (vk == os::VK_ESCAPE) return ask(0x38, 1) != 0;
  return 0;
}

// ---- placement

void setwindowrect(int x, int y, int width, int height) {
  os::hwnd w = windisplay.window.load();
  // The SDL window's position is its client area's, so nothing to grow.
  os::setwindowpos(w, x, y, width, height);
  windisplay.clientx = x;
  windisplay.clienty = y;
  windisplay.x = x;
  windisplay.y = y;
  windisplay.width = width;
  windisplay.height = height;
}

void centrewindow(int width, int height) {
  int sw = 0, sh = 0;
  os::screensize(&sw, &sh);
  // A 640x480 window on a 1920x1080 screen lands at 640,300. A window larger than the screen gets
  // a negative position, which keeps it centred.
  setwindowrect((sw - width) / 2, (sh - height) / 2, width, height);
}

// Keeps what follows the last slash. The name is read when a window is created, so a later call
// does not change an open window.
void setprogramname(const char* argv0) {
  if (!argv0 || !*argv0) return;
  const char* base = std::strrchr(argv0, '/');
  gProgramName = base ? base + 1 : argv0;
}

// ---- the library's handlers

namespace {

// The test against 0 matters: thread messages arrive with window 0, which would otherwise match a
// display that has no window.
bool isdisplay(WinDisplay* d, os::hwnd w) { return w != 0 && w == d->window.load(); }

int lib_activeapp(WinDisplay*, os::hwnd, uint32_t, os::wparam wp, os::lparam, os::lresult*) {
  displayactive.store(wp ? 1 : 0);
  debugmsg(&debugwindchannel, 3, "lib_activeapp (%s)", wp ? "active" : "inactive");
  return 0;
}

int lib_setfocus(WinDisplay* d, os::hwnd w, uint32_t, os::wparam, os::lparam, os::lresult*) {
  if (isdisplay(d, w)) {
    if (auto hook = gActivateHook.load()) hook(1);
    if (d->fullscreen) os::showcursor(false);
  }
  return 0;
}

int lib_killfocus(WinDisplay* d, os::hwnd w, uint32_t, os::wparam, os::lparam, os::lresult*) {
  if (isdisplay(d, w)) {
    if (auto hook = gActivateHook.load()) hook(0);
    os::showcursor(true);
    // Releases that happen while another window has the focus do not arrive here, so keys still
    // marked as held would stay so.
    for (auto& k : keystate) k.store(0);
  }
  return 0;
}

int lib_winchange(WinDisplay* d, os::hwnd w, uint32_t, os::wparam, os::lparam, os::lresult*) {
  // In full screen x and y hold the offset that centres a smaller mode and must not be overwritten
  // with a window position.
  if (!d->fullscreen) {
    int x = 0, y = 0;
    if (os::getwindowpos(w, &x, &y)) {
      d->x = x;
      d->y = y;
      d->clientx = x;
      d->clienty = y;
    }
  }
  if (auto hook = redrawhook.load()) hook();
  return 0;
}

int lib_close(WinDisplay*, os::hwnd, uint32_t, os::wparam, os::lparam, os::lresult*) {
  // The quit message makes getmessage return 0, upon which the loop queues forceexittask.
  // Returning 1 keeps the default procedure from destroying the window.
  os::postquitmessage(0);  // the window is not destroyed here
  return 1;
}

int lib_windestroyed(WinDisplay* d, os::hwnd w, uint32_t, os::wparam, os::lparam, os::lresult*) {
  // Clearing the field ends the window thread's loop and the wait in closemainwindow.
  if (isdisplay(d, w)) d->window.store(0);
  return 0;
}

int lib_paint(WinDisplay*, os::hwnd w, uint32_t, os::wparam, os::lparam, os::lresult* result) {
  {
    // Waits until no one holds the display mutex. The lock ends with this block, so the redraw
    // hook runs without it.
    MutexLock lock(displaymutex.load());
    os::validatewindow(w);
  }
  if (auto hook = redrawhook.load()) hook();
  *result = 1;
  return 1;
}

int lib_ncpaint(WinDisplay* d, os::hwnd, uint32_t, os::wparam, os::lparam, os::lresult*) {
  if (d->fullscreen) return 1;
  MutexLock lock(displaymutex.load());
  return 0;
}

int lib_setchange(WinDisplay* d, os::hwnd, uint32_t, os::wparam, os::lparam, os::lresult* result) {
  if (d->fullscreen) {
    os::setscreensaver(false);
    debugmsg(&debugwindchannel, 3, " disable screensaver");
  }
  *result = 0;
  return 0;
}

int lib_syscommand(WinDisplay* d, os::hwnd, uint32_t, os::wparam wp, os::lparam, os::lresult*) {
  // The low four bits of a system command are used by Windows itself, so they are masked off
  // before comparing. In full screen the commands not listed, such as moving or sizing, are
  // swallowed.
  switch (wp & 0xFFF0) {
    case os::SC_CLOSE:
    case os::SC_MINIMIZE:
    case os::SC_MAXIMIZE:
    case os::SC_RESTORE:
      return 0;
    default:
      return d->fullscreen ? 1 : 0;
  }
}

int lib_stopthread(WinDisplay*, os::hwnd, uint32_t, os::wparam, os::lparam, os::lresult*) {
  gStopFlag.store(1);
  return 1;
}

// The low 16 bits of lp are the repeat count. More than a ring's worth would only overwrite
// itself, hence the cap.
int repeatcount(os::lparam lp) { return std::min<int>(static_cast<int>(lp & 0xFFFF), KEYQUEUE_SIZE); }
// With lp 0x014B0001 the repeat count is 1, the scan code 0x4B and the extended flag, bit 24, is
// 1.
uint8_t lpscan(os::lparam lp) { return static_cast<uint8_t>((lp >> 16) & 0x7F); }
uint8_t lpextended(os::lparam lp) { return static_cast<uint8_t>((lp >> 24) & 1); }

int lib_char(WinDisplay*, os::hwnd, uint32_t, os::wparam wp, os::lparam lp, os::lresult*) {
  int n = repeatcount(lp);
  for (int i = 0; i < n; ++i) putkeyqueue(static_cast<uint16_t>(wp), lpscan(lp), lpextended(lp));
  return 1;
}

// True when a debugger is attached; the user-break key only stops there.
bool debuggerattached() {
  // On Linux TracerPid is the process tracing this one, 0 if none. If the file cannot be opened
  // the answer is no.
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return false;
  char line[256];
  bool traced = false;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      traced = std::atoi(line + 10) != 0;
      break;
    }
  }
  std::fclose(f);
  return traced;
}

int lib_keydown(WinDisplay*, os::hwnd, uint32_t message, os::wparam wp, os::lparam lp, os::lresult*) {
  if (!displayactive.load()) return 1;  // swallowed while inactive
  int count = repeatcount(lp);
  uint8_t scan = substitute(lpscan(lp));
  uint8_t ext = lpextended(lp);
  keystate[scan & 0x7F].store(1);
  // 0x38 is the slot of the Alt key, so the break key counts only while Alt is held.
  if (breakkeyenabled.load() && scan == BREAKKEY_SCAN && keystate[0x38].load()) {
    std::fputs("User break key\n", stderr);
    // Without a debugger the key does nothing more: it must not end the game.
    if (debuggerattached()) __builtin_trap();
  }
  if (rawkeymode.load()) {
    debugmsg(&debugwindchannel, 4, "lib_keydown xlate");
    for (int i = 0; i < count; ++i) putkeyqueue(0, scan, ext);
    return 1;
  }
  uint32_t code = translatevkey(message, static_cast<uint32_t>(wp));
  if (code == 0) {
    debugmsg(&debugwindchannel, 4, "lib_keydown default");
    // An ordinary key is not queued here; its character follows as WM_CHAR, because the loop has
    // had the message translated.
    return 0;
  }
  debugmsg(&debugwindchannel, 4, "lib_keydown substitution");
  for (int i = 0; i < count; ++i) putkeyqueue(static_cast<uint16_t>(code), scan, ext);
  return 1;
}

int lib_keyup(WinDisplay*, os::hwnd, uint32_t, os::wparam, os::lparam lp, os::lresult*) {
  // Must use the same substitution as lib_keydown, or the slot set by the press would not be
  // cleared.
  keystate[substitute(lpscan(lp)) & 0x7F].store(0);
  return 0;
}

int mousebuttons(os::wparam wp) {
  return ((wp & os::MK_LBUTTON) ? 1 : 0) | ((wp & os::MK_RBUTTON) ? 2 : 0) | ((wp & os::MK_MBUTTON) ? 4 : 0);
}

int lib_mbutton(WinDisplay*, os::hwnd, uint32_t, os::wparam wp, os::lparam lp, os::lresult*) {
  // The last argument is 1 for a press, double clicks included. Moves and releases go through
  // lib_mouse with 0, and there wp tells which buttons are still down.
  mouseevent(os::lparamx(lp), os::lparamy(lp), mousebuttons(wp), 1);
  return 0;
}

int lib_mouse(WinDisplay*, os::hwnd, uint32_t, os::wparam wp, os::lparam lp, os::lresult*) {
  mouseevent(os::lparamx(lp), os::lparamy(lp), mousebuttons(wp), 0);
  return 0;
}

void registerlibraryhandlers() {
  const struct {
    uint32_t message;
    MsgHandler handler;
  } table[] = {
      {os::WM_ACTIVATEAPP, lib_activeapp},   {os::WM_SETFOCUS, lib_setfocus},
      {os::WM_KILLFOCUS, lib_killfocus},     {os::WM_MOVE, lib_winchange},
      {os::WM_SIZE, lib_winchange},          {os::WM_CLOSE, lib_close},
      {os::WM_DESTROY, lib_windestroyed},    {os::WM_PAINT, lib_paint},
      {os::WM_NCPAINT, lib_ncpaint},         {os::WM_SETTINGCHANGE, lib_setchange},
      {os::WM_SYSCOMMAND, lib_syscommand},   {WM_LIB_STOPTHREAD, lib_stopthread},
      {os::WM_CHAR, lib_char},               {os::WM_KEYDOWN, lib_keydown},
      {os::WM_SYSKEYDOWN, lib_keydown},      {os::WM_KEYUP, lib_keyup},
      {os::WM_SYSKEYUP, lib_keyup},          {os::WM_LBUTTONDOWN, lib_mbutton},
      {os::WM_LBUTTONDBLCLK, lib_mbutton},   {os::WM_RBUTTONDOWN, lib_mbutton},
      {os::WM_RBUTTONDBLCLK, lib_mbutton},   {os::WM_MBUTTONDOWN, lib_mbutton},
      {os::WM_MBUTTONDBLCLK, lib_mbutton},   {os::WM_MOUSEMOVE, lib_mouse},
      {os::WM_LBUTTONUP, lib_mouse},         {os::WM_RBUTTONUP, lib_mouse},
      {os::WM_MBUTTONUP, lib_mouse},
  };
  // Goes through setmsghandler, so a handler someone set earlier for one of these messages is
  // replaced.
  for (const auto& e : table) setmsghandler(e.message, e.handler);
}

// ---- the window thread

int forceexittask(int, int) {
  debugmsg(&debugwindchannel, 1, "System task forcing exit.\n");
  // Drawing must end before exitprogram starts taking things down.
  if (auto end = enddrawinghook.load()) end();
  removesystemtask(forceexittask);
  exitprogram();
}

os::hwnd createmainwindow(WinDisplay* d) {
  uint32_t style, exstyle;
  int x, y, w, h;
  if (!d->fullscreen) {
    style = windowstyle.load() | os::WS_CAPTION | os::WS_SYSMENU | os::WS_MINIMIZEBOX;
    if (displayflags.load() & 0x20) style |= os::WS_THICKFRAME | os::WS_MAXIMIZEBOX;
    exstyle = os::WS_EX_APPWINDOW;
    x = d->x;  // the previous window's place, or off-screen before the first
    y = d->y;
    w = d->width;
    h = d->height;
  } else {
    style = windowstyle.load() | os::WS_POPUP;
    exstyle = os::WS_EX_TOPMOST;
    x = y = 0;
    // The window covers the whole screen whatever mode was asked for; the logical size set below
    // maps it to the requested width and height.
    os::screensize(&w, &h);
  }
  debugmsg(&debuggfxchannel, 4, "[WIND] creating new window @ %d,%d size=%dx%d\n", x, y, w, h);
  os::hwnd win = os::createwindow(gProgramName.c_str(), libwindowproc, style, exstyle, x, y, w, h);
  if (!win) return 0;
  debugmsg(&debuggfxchannel, 4, "[WIND] created new window\n");
  // The game draws its own pointer.
  os::setcursorvisible(false);
  if (d->fullscreen) os::showcursor(false);
  // Mouse coordinates are those of the requested mode, however big the window.
  os::setlogicalsize(win, d->width, d->height);
  // The lock keys are switched off only while no substitution table is installed.
  if (!scansubstitution.load()) {
    setlockkey(0, 0);
    setlockkey(1, 0);
    setlockkey(2, 0);
  }
  resetcapsstate();
  return win;
}

void winthread() {
  WinDisplay* d = &windisplay;
  // The queue must exist before openmainwindow can post to this thread.
  os::makequeue();
  // Wait for the go-ahead first: openmainwindow closes an older window
  // before that, and there can be one SDL window only.
  Event start = createevent();
  // Publishing the event is the first half of the handshake: openmainwindow waits for it to
  // appear, then sets it.
  gStartEvent.store(start);
  waitevent(start);
  closeevent(start);
  os::hwnd win = createmainwindow(d);
  // The window must be stored before gStartEvent goes back to null, since openmainwindow reads it
  // as soon as it sees null. A failed creation leaves 0 there.
  d->window.store(win);
  gStopFlag.store(0);
  gStartEvent.store(nullptr);
  if (!win) return;
  if (d->fullscreen) {
    d->clientx = d->clienty = 0;
  } else {
    int cx = 0, cy = 0;
    os::getwindowpos(win, &cx, &cy);
    d->clientx = cx;
    d->clienty = cy;
  }
  debugmsg(&debuggfxchannel, 4, "[WIND] starting message loop\n");
  while (d->window.load() != 0) {
    os::Msg msg;
    if (os::getmessage(&msg, 0, 0, 0) == 0) {
      debugmsg(&debugwindchannel, 3, "quit message recieved\n");
      // The loop goes on after a quit message, with the window still up; the exit itself is left
      // to whichever thread runs the system tasks.
      addsystemtask(forceexittask, 1, 10);
    } else {
      MutexLock lock(windowmutex());
      // The filter sees key presses and releases with their virtual keys;
      // the character messages carry characters, and '[', '\\' and ']' share
      // their numbers with the Windows and application keys.
      const bool iskey = msg.message == os::WM_KEYDOWN || msg.message == os::WM_KEYUP ||
                         msg.message == os::WM_SYSKEYDOWN || msg.message == os::WM_SYSKEYUP;
      if (!(iskey && keyhookfilter(static_cast<uint32_t>(msg.wp), static_cast<uint32_t>(msg.lp)))) {
        // Keys that translatevkey knows are queued by lib_keydown, so translating them too would
        // give a second entry: keypad 4 would yield both 'A' and its own character. In raw mode no
        // characters are wanted at all.
        if (!rawkeymode.load() && !translatevkey(msg.message, static_cast<uint32_t>(msg.wp)))
          os::translatemessage(&msg);
        if (msg.window == 0) {
          // Thread messages (posted before the window existed) go through
          // the table as if sent to the window.
          libwindowproc(d->window.load(), msg.message, msg.wp, msg.lp);
        } else {
          os::dispatchmessage(&msg);
        }
      }
    }
    // The window mutex has been released by now, so the hook runs without it. The display is
    // disposed of while its window still exists; destroying the window then leads to WM_DESTROY,
    // which ends the loop.
    if (gStopFlag.load()) {
      gStopFlag.store(0);
      if (auto dispose = disposedisplayhook.load()) dispose(d);
      os::destroywindow(d->window.load());
    }
  }
  debugmsg(&debuggfxchannel, 4, "message loop terminated\n");
}

// Before a fatal error's box: the box must not sit under the display window,
// and no drawing may go on while it is up.
void winabortprepare(int primary) {
  if (os::hwnd w = windisplay.window.load()) os::showwindow(w, os::SW_HIDE);
  os::setcursorvisible(true);
  os::showcursor(true);
  if (primary) {
    if (auto end = enddrawinghook.load()) end();
  } else {
    // The mutex stays locked on return, holding off whoever needs it to draw, until
    // winabortrelease.
    lockmutex(displaymutex.load());
  }
}

void winabortrelease() { unlockmutex(displaymutex.load()); }

void closemainwindowatexit() {
  // closemainwindow waits for the window thread to finish, so that thread must not run it on
  // itself.
  if (isthread(THREAD_PRIMARY)) closemainwindow();
}

}  // namespace

// Returns the window, or 0 if the thread or the window could not be made. An open window is closed
// first.
os::hwnd openmainwindow(int width, int height, int fullscreen) {
  windowmutex();
  debugmsg(&debuggfxchannel, 4, "[WIND] openmainwindow(%d,%d,%d)\n", width, height, fullscreen);
  if (!gInitialised) {
    gInitialised = true;
    initkeyqueue();
    registerlibraryhandlers();
    // A window left open at exit would have its thread running while the
    // program is torn down under it.
    onexit(closemainwindowatexit);
    void (*none)(int) = nullptr;
    // Installed only if no abort hook is set yet; the release hook goes in together with it or not
    // at all.
    if (abortprepare.compare_exchange_strong(none, winabortprepare)) abortrelease.store(winabortrelease);
  }
  // Must come before the fields below are written, as the old window's thread still reads them and
  // winthreadinfo still names it.
  if (windisplay.window.load()) closemainwindow();
  windisplay.fullscreen = fullscreen ? 1 : 0;
  windisplay.width = width;
  windisplay.height = height;
  // Without this lib_keydown would swallow keys until the first WM_ACTIVATEAPP.
  displayactive.store(1);
  ThreadInfo info{};
  if (!createthread(winthread, 0, 1, -1, &info)) return 0;
  // Known at once, so that thread messages can reach it before its window.
  winthreadinfo = info;
  // System tasks keep running during both waits, so they do not stall while the thread starts up.
  while (!gStartEvent.load()) {
    systemtask(0);
    threadsleep(0);
  }
  setevent(0, gStartEvent.load());
  while (gStartEvent.load()) {
    systemtask(0);
    threadsleep(0);
  }
  os::hwnd win = windisplay.window.load();
  if (!win) {
    // The thread has returned by itself after the failure; it is joined and its record cleared so
    // that closemainwindow finds nothing left to remove.
    removethread(threadsel(&winthreadinfo));
    winthreadinfo = ThreadInfo{};
    return 0;
  }
  if (windisplay.fullscreen) {
    gSavedScreenSaver = os::screensaverenabled() ? 1 : 0;
    gSavedPowerOff = gSavedScreenSaver;  // one switch holds both off here
    if (gSavedScreenSaver) os::setscreensaver(false);
  } else {
    centrewindow(width, height);
    gSavedScreenSaver = gSavedPowerOff = 0;
  }
  return win;
}

void closemainwindow() {
  if (!windisplay.window.load()) {
    // The window can be gone while its thread has not been joined, for instance when it was
    // destroyed without a call to this function.
    if (winthreadinfo.handle) {
      removethread(threadsel(&winthreadinfo));
      winthreadinfo = ThreadInfo{};
    }
    return;
  }
  debugmsg(&debuggfxchannel, 4, "[WIND] closemainwindow\n");
  if (gSavedScreenSaver || gSavedPowerOff) os::setscreensaver(true);
  gSavedScreenSaver = gSavedPowerOff = 0;
  debugmsg(&debuggfxchannel, 4, "[WIND] stopping main window thread\n");
  sendwinmessage(WM_LIB_STOPTHREAD, 0, 0, 0);
  // A window thread that no longer answers must not hold up the shutdown:
  // removethread then gives up on it too.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(REMOVETHREAD_WAIT_MS);
  // lib_windestroyed clears the field on the window thread. System tasks run meanwhile, and the
  // time limit bounds the wait.
  while (windisplay.window.load() && std::chrono::steady_clock::now() < limit) {
    threadsleep(0);
    systemtask(0);
  }
  // Every thread is joined; it ends right after its window.
  removethread(threadsel(&winthreadinfo));
  winthreadinfo = ThreadInfo{};
  debugmsg(&debuggfxchannel, 4, "[WIND] main window has closed\n");
}
