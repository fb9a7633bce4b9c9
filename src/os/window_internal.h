// Shared state of the window system's three parts: the message queues and
// timers (message_queue.cpp), the window records (window.cpp) and the
// translation of SDL events into messages (sdl_events.cpp). Nothing outside
// those files includes this.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "os/thread.h"
#include "os/window.h"

struct SDL_Window;

namespace os {

// Pieces of input.cpp that only the SDL side uses.
void notepointer(int x, int y);
void applycursor();

namespace windowing {

struct Entry {
  Msg msg;
  bool awaitingtext = false;  // a key-down that the next text event belongs to
  uint32_t keychar = 0;       // what that key types by itself (SDL's key code), 0 if unknown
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
  bool insdl = false;  // asleep in SDL's own wait: a wake sends it an event
  ClockCondition cv;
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
  // The window system last took the keyboard focus away (another program's
  // window came in front), and has not given it back.
  bool focuslost = false;
  SDL_Window* sdl = nullptr;
};

// One lock guards every queue and every window record, because posting,
// fetching and destroying look at both at once.
extern std::mutex gLock;

// ---- message_queue.cpp

// The thread's queue, null when it has none; gLock held.
std::shared_ptr<Queue> queueof(uint64_t thread);
// The calling thread's queue, made when missing; gLock not held.
std::shared_ptr<Queue> myqueue();
// The calling thread's id when it has a queue, else 0.
uint64_t myqueueid();
// Tells the waiters of a queue that something arrived; gLock held.
void wake(Queue& q);
// Wakes the waits of a thread's queue, if it has one; gLock not held.
void wakethread(uint64_t thread);
// Appends a message to a thread's queue; gLock held.
bool postlocked(hwnd window, uint64_t thread, uint32_t message, wparam wp, lparam lp,
                bool awaitingtext = false);
// Drops a window's pending messages and timers from its owner's queue; gLock held.
void forgetwindow(uint64_t owner, hwnd window);

// ---- window.cpp

// The window's record, null when there is none; gLock held.
WindowRec* findrec(hwnd w);
// The first invalid window of a thread that the filter lets through, 0 when
// none; gLock held.
hwnd invalidwindow(uint64_t owner, hwnd filter);
// Removes every window of a thread and returns their SDL windows, which the
// caller destroys with destroysdl once gLock is released; gLock held.
std::vector<SDL_Window*> takewindows(uint64_t owner);
// Closes an SDL window and the video subsystem it held; gLock not held.
void destroysdl(SDL_Window* w);

// ---- sdl_events.cpp

// Reads the SDL events waiting and posts their messages for window w; run on
// the thread that owns it, gLock not held.
void pumpsdl(hwnd w);
// Whether the owner of the SDL window can sleep in SDL's own wait, which
// the window system's events and sdlwake end: on X, unless a joystick is
// open (SDL then polls it every millisecond, where our own poll is slower).
bool sdlcanwait();
// Sleeps in SDL until an event comes or the clock reaches until
// (microseconds); gLock not held.
void sdlwait(uint64_t until);
// Ends a sleep in sdlwait from any thread.
void sdlwake();
// The window is in front again: the activation messages that the focus
// coming back gives. On the owning thread, gLock not held.
void cameforward(hwnd w);

}  // namespace windowing
}  // namespace os
