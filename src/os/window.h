// Windows, message queues and window timers of the os layer.
//
// The game was written against a message-driven window system: every window
// has a procedure and belongs to the thread that made it, every thread has a
// queue, and work moves between threads as posted messages. This layer gives
// those semantics. A window made with WS_VISIBLE is also an SDL window; its
// SDL events are read, and turned into the messages the game expects, by the
// thread that owns it, whenever that thread looks at its queue.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "os/message.h"

namespace os {

using hwnd = uint32_t;  // 0 = no window
using wparam = uintptr_t;
using lparam = intptr_t;
using lresult = intptr_t;
using windowproc = lresult (*)(hwnd window, uint32_t message, wparam wp, lparam lp);

// Filter value for get and peek: thread messages only (no window).
constexpr hwnd HWND_THREADONLY = 0xFFFFFFFFu;

struct Msg {
  hwnd window = 0;
  uint32_t message = 0;
  wparam wp = 0;
  lparam lp = 0;
  uint32_t time = 0;  // os::ticks() when it was posted
  // The character that the key-down typed, when the input source told us;
  // translatemessage turns it into the character message.
  uint32_t text = 0;
};

// Makes the calling thread's queue (every call below that reads a queue
// makes it too) and returns the thread's id, os::currentthreadid(). Thread
// messages to a thread fail until it has its queue.
uint64_t makequeue();

// Makes a window owned by the calling thread. With WS_VISIBLE in style the
// window is shown as an SDL window (there can be one of those at a time);
// otherwise it only receives messages. Returns 0 on failure.
hwnd createwindow(const char* title, windowproc proc, uint32_t style, uint32_t exstyle, int x, int y,
                  int width, int height);
// Sends WM_DESTROY to the procedure and removes the window, its timers and
// its pending messages. Only the owning thread may destroy a window.
bool destroywindow(hwnd window);
bool iswindow(hwnd window);
uint64_t windowthread(hwnd window);  // 0 when no such window
hwnd findwindow(const char* title);  // first window with exactly this title
bool setwindowtext(hwnd window, const char* title);
std::string getwindowtext(hwnd window);
void setwindowdata(hwnd window, void* data);
void* getwindowdata(hwnd window);
uint32_t getwindowstyle(hwnd window);

// Position and client size. For an SDL window the size is what SDL reports.
bool getclientsize(hwnd window, int* width, int* height);
bool getwindowpos(hwnd window, int* x, int* y);
bool setwindowpos(hwnd window, int x, int y, int width, int height);
bool showwindow(hwnd window, int command);
// Brings the SDL window in front of the others and gives it the keyboard
// focus; the activation messages come when the window system has done it.
// With no screen (the dummy driver) nothing else can be in front, so a
// window whose focus was taken gets them at once. The caller never waits.
bool setforegroundwindow(hwnd window);
bool iswindowvisible(hwnd window);
// The size of the screen: the desktop mode when a display exists, else 800 x 600.
void screensize(int* width, int* height);

// Never block; any thread. A window of 0 posts a thread message to the caller.
bool postmessage(hwnd window, uint32_t message, wparam wp, lparam lp);
bool postthreadmessage(uint64_t thread, uint32_t message, wparam wp, lparam lp);
// Calls the procedure at once on the owning thread; from another thread the
// call is queued ahead of posted messages and the caller does not wait.
bool sendnotifymessage(hwnd window, uint32_t message, wparam wp, lparam lp);
// Calls the procedure directly; only on the owning thread (else returns 0).
lresult sendmessage(hwnd window, uint32_t message, wparam wp, lparam lp);
void postquitmessage(int code);

// Message retrieval. window: 0 = any window or thread message of the calling
// thread, HWND_THREADONLY = thread messages, else that window. min and max:
// the message-number range, both 0 for all. WM_PAINT and WM_TIMER are made
// when nothing else waits, as the game expects.
// getmessage blocks; returns 0 for WM_QUIT, else 1.
int getmessage(Msg* msg, hwnd window, uint32_t min, uint32_t max);
bool peekmessage(Msg* msg, hwnd window, uint32_t min, uint32_t max, uint32_t remove);
// Blocks until something new arrives in the calling thread's queue, or the
// time-out (ms; 0xFFFFFFFF = none) ends. Returns true when there is something.
bool waitmessage(uint32_t timeout = 0xFFFFFFFFu);
// The same for a message in [min, max] only: messages outside it that wait
// in the queue do not end the wait (a modal loop that leaves the game's
// messages for its caller would otherwise never wait).
bool waitmessagein(uint32_t min, uint32_t max, uint32_t timeout);
// What waitmessageorstop saw.
enum class WaitResult { timeout, message, stop };
// Blocks until a thread message numbered min to max (both 0: any) waits in
// the calling thread's queue, the calling thread (one made by startthread)
// is asked to stop (requeststop wakes the wait), or timeout ms pass. A stop
// request wins over waiting messages.
WaitResult waitmessageorstop(uint32_t min, uint32_t max, uint32_t timeout);
lresult dispatchmessage(const Msg* msg);
// Turns a key-down into its character message (put at the head of the queue).
// Returns true when a character was made.
bool translatemessage(const Msg* msg);
lresult defwindowproc(hwnd window, uint32_t message, wparam wp, lparam lp);

// Window timers: WM_TIMER with wp = id every period ms while nothing else
// waits. settimer on an existing id restarts it. Returns the id, 0 on failure.
uint32_t settimer(hwnd window, uint32_t id, uint32_t period);
bool killtimer(hwnd window, uint32_t id);

// Paint state: an invalid window gets WM_PAINT until it is validated (the
// default procedure validates).
void invalidatewindow(hwnd window);
void validatewindow(hwnd window);

// Runs fn on the thread that owns the window, ahead of its posted messages.
// Runs at once when called on that thread. The caller never waits.
bool posttask(hwnd window, std::function<void()> fn);

// Removes the pending keyboard and mouse messages of a window (0: of every
// window of the calling thread); returns how many went.
int removeinputmessages(hwnd window);

// The size that mouse coordinates of the SDL window are scaled to (the
// display mode); by default the size the window was made with.
void setlogicalsize(hwnd window, int width, int height);

}  // namespace os
