// The library's window thread: it makes the visible display window and
// handles every message of it, so that the primary thread never waits in
// window processing. Messages are routed through a sorted table of handlers
// that any module may add to, replace or remove from. Also here: the key
// queue, the special-key translation, the keyboard filter and placement.
#pragma once
#include <atomic>
#include <cstdint>

#include "lib/sys/threads.h"
#include "lib/sys/windisplay.h"
#include "os/window.h"

// Private messages of the library. The graphics start-up registers the first
// two; the sound driver uses 0x8200.
constexpr uint32_t WM_LIB_INITGRAPHICS = os::WM_USER + 100;    // 0x464
constexpr uint32_t WM_LIB_SETDISPLAYMODE = os::WM_USER + 101;  // 0x465
constexpr uint32_t WM_LIB_STOPTHREAD = os::WM_USER + 102;      // 0x466

// A handler returns non-zero when it handled the message; *result is then
// what the window procedure returns (initially 0).
using MsgHandler = int (*)(WinDisplay* display, os::hwnd window, uint32_t message, os::wparam wp,
                           os::lparam lp, os::lresult* result);

constexpr int MSGHANDLER_MAX = 128;

// Adds or replaces the entry for message; a null handler removes it.
// 1, or 0 when the table is full or there was nothing to remove. Any thread.
int setmsghandler(uint32_t message, MsgHandler handler);
// The handler for a message, null when none (tests, forwarding).
MsgHandler getmsghandler(uint32_t message);
int msghandlercount();
// The message number of the index-th entry (in table order), 0 past the end.
uint32_t msghandlermessage(int index);

// Note the order: lParam before wParam. With the display window: mode 0
// posts, any other mode sends without waiting. Without a window: a thread
// message to the window thread. 1 on success, 0 on failure. Any thread.
int sendwinmessage(uint32_t message, os::lparam lp, os::wparam wp, int mode);

// Starts the window thread and its window; returns the window or 0.
// closemainwindow stops the thread and waits until the window is gone.
// Primary thread only.
os::hwnd openmainwindow(int width, int height, int fullscreen);
void closemainwindow();

// The window mutex, made on first use; existingwindowmutex gives null until then.
Mutex* makewindowmutex();
Mutex* existingwindowmutex();

// The window thread's record while it runs.
extern ThreadInfo winthreadinfo;

// Called with 1 on gaining the focus and 0 on losing it (the sound driver).
void setactivatehook(void (*hook)(int active));
// Called after paint, move or size and after the display was restored;
// by default it counts the calls.
extern std::atomic<void (*)()> redrawhook;
uint32_t redrawcount();

// Key queue: a ring of 32 words (bits 16-31 key code, 0 = translate later
// from the scan code; bits 8-15 the scan code; bits 0-7 the extended flag),
// which keeps at most 31 keys; a full ring drops its oldest key.
constexpr int KEYQUEUE_SIZE = 32;
void putkeyqueue(uint16_t code, uint8_t scan, uint8_t extended);
// (scan << 16) | code of the next usable key; code 0 when none.
uint32_t getkeyqueue();
void clearkeyqueue();
// Makes the queue's mutex (openmainwindow does it on its first call).
void initkeyqueue();

// The special key code of a key-down (WM_KEYDOWN, WM_SYSKEYDOWN), or 0.
uint32_t translatevkey(uint32_t message, uint32_t vk);

// Moves the pointer to client coordinates and hides the cursor image.
void setcursorxy(WinDisplay* display, int x, int y);

// Key state by scan code, 1 while held (written on the window thread).
extern std::atomic<uint8_t> keystate[128];
// While set, keys are queued untranslated and no character messages are made.
extern std::atomic<int> rawkeymode;
// Scan-code substitution (128 bytes) or null.
extern std::atomic<const uint8_t*> scansubstitution;
// The user-break key: Alt + scan 0x45, and Ctrl+Esc in the key tables.
extern std::atomic<int> breakkeyenabled;
constexpr int BREAKKEY_SCAN = 0x45;

// The keyboard filter. There is no system-wide hook here; the window thread
// runs the filter on each key message before it is handled, and a
// swallowed key goes no further. callback(scan1, scan2) != 0 swallows.
void setkeyhook(int altcombos, int (*callback)(int, int));
void removekeyhook();
// The filter itself: 1 swallows the key message (vk, lParam), 0 passes it.
int keyhookfilter(uint32_t vk, uint32_t lp);

void centrewindow(int width, int height);
void setwindowrect(int x, int y, int width, int height);

// The window's title (and class name): the program's name from argv[0].
void setprogramname(const char* argv0);
