#include "os/thread.h"

#include "os/clock_internal.h"
#include "os/window_internal.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace os {

struct Thread {
  pthread_t handle{};
  void (*fn)(void*) = nullptr;
  void* arg = nullptr;
  std::atomic<uint64_t> id{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> started{false};
  std::atomic<bool> detached{false};
  std::atomic<bool> ownerdone{false};  // joined or detached once
};

namespace {
thread_local Thread* tSelf = nullptr;

// The C library sizes a new thread's stack (ours, the standard library's
// and SDL's alike) by the stack limit the program was started with, and a
// small ulimit -s gave threads too little to open the display. Before any
// thread is made, threads get at least this much (the primary thread's
// stack is the system's to give).
constexpr size_t kLeastThreadStack = size_t(1) << 20;

struct ThreadStackFloor {
  ThreadStackFloor() {
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) != 0) return;
    size_t size = 0;
    if (pthread_attr_getstacksize(&attr, &size) == 0 && size < kLeastThreadStack &&
        pthread_attr_setstacksize(&attr, kLeastThreadStack) == 0)
      pthread_setattr_default_np(&attr);
    pthread_attr_destroy(&attr);
  }
} gThreadStackFloor;

void* trampoline(void* p) {
  Thread* t = static_cast<Thread*>(p);
  tSelf = t;
  t->id.store(currentthreadid(), std::memory_order_release);
  // On the test clock our threads take part in settling from their start:
  // the starter is busy until it sees the start, so no settle comes between.
  testclockwait::join();
  t->started.store(true, std::memory_order_release);
  t->fn(t->arg);
  // The joiner runs again before this thread stops counting: no settle
  // comes between.
  testclockwait::wake(t);
  testclockwait::leave();
  tSelf = nullptr;
  // A detached thread ending after its owner let go frees its own record;
  // a joinable one is freed by jointhread.
  if (t->detached.exchange(true)) delete t;
  return nullptr;
}
}  // namespace

uint64_t currentthreadid() {
  thread_local uint64_t id = static_cast<uint64_t>(syscall(SYS_gettid));
  return id;
}

Thread* startthread(void (*fn)(void*), void* arg, size_t stacksize) {
  if (!fn) return nullptr;
  Thread* t = new Thread;
  t->fn = fn;
  t->arg = arg;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) {
    delete t;
    return nullptr;
  }
  if (stacksize) {
    if (stacksize < static_cast<size_t>(PTHREAD_STACK_MIN)) stacksize = static_cast<size_t>(PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attr, stacksize);
  }
  int rc = pthread_create(&t->handle, &attr, trampoline, t);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete t;
    return nullptr;
  }
  // The id is filled on the new thread; callers expect it at once.
  while (!t->started.load(std::memory_order_acquire)) sched_yield();
  return t;
}

uint64_t threadid(const Thread* t) { return t ? t->id.load(std::memory_order_acquire) : 0; }

void requeststop(Thread* t) {
  if (!t) return;
  t->stop.store(true, std::memory_order_release);
  // A thread waiting on its queue with waitmessageorstop sees the request.
  windowing::wakethread(t->id.load(std::memory_order_acquire));
}

bool stoprequested() { return tSelf && tSelf->stop.load(std::memory_order_acquire); }

Thread* currentthread() { return tSelf; }

void jointhread(Thread* t) {
  if (!t) return;
  // A thread cannot wait for itself, and a detached one cannot be joined.
  if (pthread_equal(t->handle, pthread_self()) || t->ownerdone.load()) return;
  t->ownerdone.store(true);
  {
    testclockwait::External waiting(t);
    pthread_join(t->handle, nullptr);
  }
  delete t;
}

void jointhread(std::thread& t) {
  if (!t.joinable()) return;
  testclockwait::External waiting;
  t.join();
}

void detachthread(Thread* t) {
  if (!t || t->ownerdone.exchange(true)) return;
  pthread_detach(t->handle);
  // Whoever comes last, the thread or its owner, frees the record.
  if (t->detached.exchange(true)) delete t;
}

bool setthreadlevel(uint64_t tid, int level) {
  if (!tid) return false;
  if (level < -3 || level > 3) level = 0;
  if (level == 3) {
    sched_param sp{};
    sp.sched_priority = sched_get_priority_min(SCHED_FIFO);
    if (sched_setscheduler(static_cast<pid_t>(tid), SCHED_FIFO, &sp) == 0) return true;
  } else {
    sched_param sp{};
    sched_setscheduler(static_cast<pid_t>(tid), SCHED_OTHER, &sp);
  }
  // Niceness is per thread on Linux; lowering it needs rights we rarely
  // have, so higher levels simply stay at the normal value.
  static const int nice[7] = {19, 10, 5, 0, -5, -10, -15};
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice[level + 3]) == 0;
}

RecursiveMutex::RecursiveMutex() {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_, &a);
  pthread_mutexattr_destroy(&a);
}
RecursiveMutex::~RecursiveMutex() { pthread_mutex_destroy(&m_); }
void RecursiveMutex::lock() { pthread_mutex_lock(&m_); }
bool RecursiveMutex::trylock() { return pthread_mutex_trylock(&m_) == 0; }
void RecursiveMutex::unlock() { pthread_mutex_unlock(&m_); }

void ClockCondition::notifyall() {
  testclockwait::wake(this);
  cv_.notify_all();
}

void ClockCondition::waitonce(std::unique_lock<std::mutex>& lk, uint64_t deadline) {
  if (testclock()) {
    testclockwait::park(this, deadline, lk);
    return;
  }
  if (deadline == NO_DEADLINE) {
    cv_.wait(lk);
    return;
  }
  const uint64_t now = microseconds();
  if (now < deadline) cv_.wait_for(lk, std::chrono::microseconds(deadline - now));
}

void Event::set() {
  std::lock_guard<std::mutex> lk(m_);
  signalled_ = true;
  c_.notifyall();
}

void Event::wait() {
  std::unique_lock<std::mutex> lk(m_);
  c_.wait(lk, [this] { return signalled_; });
  signalled_ = false;
}

bool Event::waitfor(uint32_t ms) {
  std::unique_lock<std::mutex> lk(m_);
  const bool got = c_.waitfor(lk, ms, [this] { return signalled_; });
  signalled_ = false;
  return got;
}

}  // namespace os
