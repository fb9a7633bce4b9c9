// Message queues, posted and sent messages, and timers: every thread that
// looks at its queue has one, and the windows it owns post into it.
#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "os/input.h"
#include "os/thread.h"
#include "os/time.h"
#include "os/window_internal.h"

namespace os {
namespace windowing {

std::mutex gLock;

namespace {

// How often a thread that owns the SDL window looks for SDL events while it
// waits for messages, where it cannot sleep in SDL's own wait: SDL cannot
// wake a condition variable, so we poll. On the test clock the input comes
// through the control, which wakes the thread itself: what else the window
// system says can wait a frame.
constexpr uint64_t kPumpIntervalUs = 4000;
constexpr uint64_t kTestClockPumpIntervalUs = 16000;
// Asleep in SDL's wait, the thread still looks round this often, for what
// SDL keeps on timers of its own.
constexpr uint64_t kLongestSdlWaitUs = 100000;

std::unordered_map<uint64_t, std::shared_ptr<Queue>> gQueues;

// Removes the calling thread's queue and windows when it ends, so that
// posts to them fail instead of piling up.
struct ThreadQueue {
  uint64_t id = 0;
  ~ThreadQueue() {
    if (!id) return;
    std::vector<SDL_Window*> sdl;
    {
      std::lock_guard<std::mutex> lk(gLock);
      sdl = takewindows(id);
      gQueues.erase(id);
    }
    for (SDL_Window* w : sdl) destroysdl(w);
  }
};
thread_local ThreadQueue tQueue;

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

// Runs the sent calls and reads SDL; lk is held on entry and on return.
void service(Queue& q, std::unique_lock<std::mutex>& lk) {
  // Only the calls that were waiting on entry: a sender that posts again
  // while one runs (a present for every frame) must not hold off SDL's
  // events, or the window stops taking input.
  for (size_t waiting = q.sent.size(); waiting > 0 && !q.sent.empty(); --waiting) {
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
    if (hwnd h = invalidwindow(q.thread, filter)) {
      *out = Msg{};
      out->window = h;
      out->message = WM_PAINT;
      out->time = ticks();
      return true;  // stays until the window is validated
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

// pumps: the caller reads SDL's events after the wait (service), so that
// the wait can end on them.
void waitfor(Queue& q, std::unique_lock<std::mutex>& lk, uint64_t deadline, bool pumps) {
  uint64_t limit = nextdue(q);
  if (pumps && q.sdlwin && !testclock() && sdlcanwait()) {
    // Idle, the window's thread sleeps until the window system or a post
    // (wake) has something, instead of waking every few milliseconds.
    const uint64_t now = microseconds();
    limit = std::min({limit, deadline, now + kLongestSdlWaitUs});
    if (limit <= now) return;
    q.insdl = true;
    lk.unlock();
    sdlwait(limit);
    lk.lock();
    q.insdl = false;
    return;
  }
  if (q.sdlwin) limit = std::min(limit, microseconds() + (testclock() ? kTestClockPumpIntervalUs : kPumpIntervalUs));
  limit = std::min(limit, deadline);
  uint64_t seen = q.arrivals;
  if (limit <= microseconds()) return;
  q.cv.waituntil(lk, limit, [&] { return q.arrivals != seen; });
}

}  // namespace

std::shared_ptr<Queue> queueof(uint64_t thread) {
  auto it = gQueues.find(thread);
  return it == gQueues.end() ? nullptr : it->second;
}

std::shared_ptr<Queue> myqueue() {
  uint64_t id = makequeue();
  std::lock_guard<std::mutex> lk(gLock);
  return queueof(id);
}

uint64_t myqueueid() { return tQueue.id; }

void wake(Queue& q) {
  ++q.arrivals;
  q.cv.notifyall();
  if (q.insdl) {
    q.insdl = false;  // one event ends the sleep
    sdlwake();
  }
}

void wakethread(uint64_t thread) {
  std::lock_guard<std::mutex> lk(gLock);
  if (auto q = queueof(thread)) wake(*q);
}

bool postlocked(hwnd window, uint64_t thread, uint32_t message, wparam wp, lparam lp, bool awaitingtext) {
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

void forgetwindow(uint64_t owner, hwnd window) {
  auto q = queueof(owner);
  if (!q) return;
  q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(),
                                 [&](const Entry& e) { return e.msg.window == window; }),
                  q->posted.end());
  q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                 [&](const Timer& t) { return t.window == window; }),
                  q->timers.end());
  if (q->sdlwin == window) q->sdlwin = 0;
}

}  // namespace windowing

using namespace windowing;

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
  // The procedure is looked up when the call runs: from another thread it
  // runs later, and the window may have gone or changed by then.
  return posttask(window, [window, message, wp, lp] {
    windowproc proc = nullptr;
    {
      std::lock_guard<std::mutex> lk(gLock);
      if (WindowRec* r = findrec(window)) proc = r->proc;
    }
    if (proc)
      proc(window, message, wp, lp);
    else
      defwindowproc(window, message, wp, lp);
  });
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
    waitfor(*q, lk, UINT64_MAX, true);
  }
}

bool peekmessage(Msg* msg, hwnd window, uint32_t min, uint32_t max, uint32_t remove) {
  auto q = myqueue();
  std::unique_lock<std::mutex> lk(gLock);
  service(*q, lk);
  return fetch(*q, msg, window, min, max, (remove & PM_REMOVE) != 0);
}

// A range of 0 to 0 is every message, as in peekmessage.
bool waitmessage(uint32_t timeout) { return waitmessagein(0, 0, timeout); }

bool waitmessagein(uint32_t min, uint32_t max, uint32_t timeout) {
  auto q = myqueue();
  uint64_t deadline = timeout == 0xFFFFFFFFu ? UINT64_MAX : microseconds() + uint64_t{timeout} * 1000;
  std::unique_lock<std::mutex> lk(gLock);
  for (;;) {
    service(*q, lk);
    Msg m;
    if (fetch(*q, &m, 0, min, max, false)) return true;
    if (microseconds() >= deadline) return false;
    waitfor(*q, lk, deadline, true);
  }
}

WaitResult waitmessageorstop(uint32_t min, uint32_t max, uint32_t timeout) {
  auto q = myqueue();
  uint64_t deadline = timeout == 0xFFFFFFFFu ? UINT64_MAX : microseconds() + uint64_t{timeout} * 1000;
  std::unique_lock<std::mutex> lk(gLock);
  for (;;) {
    // requeststop sets the flag before it wakes us under gLock, so a
    // request made after this test still ends the wait below.
    if (stoprequested()) return WaitResult::stop;
    Msg m;
    if (fetch(*q, &m, HWND_THREADONLY, min, max, false)) return WaitResult::message;
    if (microseconds() >= deadline) return WaitResult::timeout;
    waitfor(*q, lk, deadline, false);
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

}  // namespace os
