// Threads, recursive mutexes and auto-reset events of the os layer.
// No thread is ever killed: a thread is asked to stop and then joined.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <pthread.h>

#include "os/time.h"

namespace os {

// The system's id of the calling thread (never 0).
uint64_t currentthreadid();

struct Thread;

// Starts fn(arg) on a new thread; stacksize 0 takes the default. Returns
// null when the system refuses the thread.
Thread* startthread(void (*fn)(void*), void* arg, size_t stacksize);

// The started thread's system id (as currentthreadid() returns on it).
uint64_t threadid(const Thread* t);

// Asks the thread to stop; its function sees it through stoprequested(),
// and a waitmessageorstop on its queue returns.
void requeststop(Thread* t);

// Whether the calling thread (one made by startthread) has been asked to stop.
bool stoprequested();

// The record of the calling thread when startthread made it, else null.
Thread* currentthread();

// Waits for the thread to end and frees the record. Does nothing for the
// calling thread itself (it cannot wait for itself).
void jointhread(Thread* t);

// Joins a thread of the standard library's making (when joinable): a
// helper that waits on the game's clock may need the clock to move to end,
// so the joiner waits outside the test clock.
void jointhread(std::thread& t);

// Starts a standard thread into t, as std::thread(args...) does; false,
// and t left as it was, when the system refuses the thread (no threads or
// no memory left for its stack), which std::thread reports by throwing.
template <class... Args>
bool trystartthread(std::thread& t, Args&&... args) {
  try {
    t = std::thread(std::forward<Args>(args)...);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// As trystartthread, for a helper whose waits are on the game's clock: on
// the test clock it takes part in settling from its start, as startthread's
// threads do (the starter waits until it does), so that an advance returns
// only once it has done what that time asked of it.
template <class F>
bool trystartclockthread(std::thread& t, F&& f) {
  std::atomic<bool> joined{false};
  if (!trystartthread(t, [&joined, f = std::forward<F>(f)]() mutable {
        jointestclock();
        joined.store(true, std::memory_order_release);
        f();
      }))
    return false;
  while (!joined.load(std::memory_order_acquire)) std::this_thread::yield();
  return true;
}

// Lets the thread end on its own; its record is freed when it returns, so
// from this call on t is the thread's own and is not to be used again (not
// even for a second detach or a join).
void detachthread(Thread* t);

// Best-effort scheduling level: -3 (idle) .. 3 (time-critical). Without the
// rights for real-time scheduling the thread keeps a normal priority.
// Returns true when the system took the level as asked.
// tid is a system id as currentthreadid() returns.
bool setthreadlevel(uint64_t tid, int level);

// A recursive mutex: a thread may lock it again while holding it.
class RecursiveMutex {
 public:
  RecursiveMutex();
  ~RecursiveMutex();
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;
  void lock();
  bool trylock();
  void unlock();

 private:
  pthread_mutex_t m_;
};

// A condition variable whose waits follow the game's clock (os/time.h): on
// the test clock a timed wait ends when the test's time reaches its
// deadline, and a thread parked in it counts as settled. Change what a
// waiter tests under the waiter's mutex, then call notifyall.
class ClockCondition {
 public:
  void notifyall();
  // Waits with lk held until pred() holds or the clock reaches deadline
  // (os::microseconds; NO_DEADLINE for none). Returns pred().
  template <class Pred>
  bool waituntil(std::unique_lock<std::mutex>& lk, uint64_t deadline, Pred pred) {
    while (!pred()) {
      if (deadline != NO_DEADLINE && microseconds() >= deadline) return pred();
      waitonce(lk, deadline);
    }
    return true;
  }
  template <class Pred>
  void wait(std::unique_lock<std::mutex>& lk, Pred pred) {
    waituntil(lk, NO_DEADLINE, pred);
  }
  template <class Pred>
  bool waitfor(std::unique_lock<std::mutex>& lk, uint32_t ms, Pred pred) {
    return waituntil(lk, microseconds() + uint64_t{ms} * 1000, pred);
  }
  // One wait, which may end early.
  void waitonce(std::unique_lock<std::mutex>& lk, uint64_t deadline);

 private:
  std::condition_variable cv_;
};

// An auto-reset event: set() wakes one waiter, or the next one to wait;
// a wait that takes the signal clears it.
class Event {
 public:
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  void set();
  void wait();
  // Returns true when signalled within ms milliseconds.
  bool waitfor(uint32_t ms);

 private:
  std::mutex m_;
  ClockCondition c_;
  bool signalled_ = false;
};

}  // namespace os
