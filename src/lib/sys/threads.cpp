#include "lib/sys/threads.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "lib/sys/fatal.h"
#include "lib/sys/memman.h"
#include "os/time.h"

std::atomic<int (*)()> threadsurfacelocked{nullptr};

namespace {

std::atomic<uint64_t> gPrimaryId{0};

void recordprimary() {
  uint64_t expected = 0;
  gPrimaryId.compare_exchange_strong(expected, os::currentthreadid());
}

// The process's own thread runs the static initialisers: take it as the
// primary thread before any worker could claim the record by asking first.
const bool gPrimaryRecorded = (recordprimary(), true);

// Told when a thread's function has returned, so that removethread can wait
// for it a bounded time (a join cannot be given up).
struct Finish {
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
};

struct Start {
  void (*fn)();
  std::shared_ptr<Finish> finish;
};

// The finish record of each joinable thread, by its handle.
std::mutex gFinishLock;
std::map<os::Thread*, std::shared_ptr<Finish>> gFinishes;

void trampoline(void* p) {
  Start s = std::move(*static_cast<Start*>(p));
  delete static_cast<Start*>(p);
  s.fn();
  std::lock_guard<std::mutex> lock(s.finish->lock);
  s.finish->done = true;
  s.finish->ended.notify_all();
}

}  // namespace

void initmainthread() {
  (void)gPrimaryRecorded;
  recordprimary();
  // The pool fills on demand; make the first batch now as start-up expects.
  freemutex(allocmutex());
}

int createthread(void (*fn)(), uint32_t stacksize, int priority, int, ThreadInfo* info) {
  if (auto q = threadsurfacelocked.load(); q && q()) {
    FATAL("createthread - UNLOCK DDRAW SURFACE BEFORE CALLING.\n");
    return 0;
  }
  if (!fn) return 0;
  auto finish = std::make_shared<Finish>();
  Start* s = new (std::nothrow) Start{fn, finish};
  if (!s) return 0;
  // Registered before the thread can end, under the lock removethread takes.
  std::unique_lock<std::mutex> finishes(gFinishLock);
  os::Thread* t = os::startthread(trampoline, s, stacksize);
  if (!t) {
    delete s;
    return 0;
  }
  if (info) gFinishes[t] = finish;
  finishes.unlock();
  recordprimary();
  ThreadInfo filled{t, stacksize, priority, 0, os::threadid(t)};
  if (info) {
    *info = filled;
    setthreadpriority(threadsel(info), priority);
  } else {
    setthreadpriority(threadsel(&filled), priority);
    // Nobody can join it: let it end on its own.
    os::detachthread(t);
  }
  os::yield();
  return 1;
}

int removethread(ThreadSel thread) {
  if (thread == THREAD_PRIMARY) {
    FATAL("removethread - CANNOT REMOVE THE MAIN THREAD.\n");
    return 0;
  }
  // A thread cannot wait for itself: it is only asked to stop, ends when
  // its function returns, and its owner still joins it.
  if (thread == THREAD_SELF) {
    os::requeststop(os::currentthread());
    return 1;
  }
  ThreadInfo* info = reinterpret_cast<ThreadInfo*>(thread);
  if (!info->handle) return 1;
  os::requeststop(info->handle);
  if (os::threadid(info->handle) == os::currentthreadid()) return 1;
  std::shared_ptr<Finish> finish;
  {
    std::lock_guard<std::mutex> lock(gFinishLock);
    auto it = gFinishes.find(info->handle);
    if (it != gFinishes.end()) {
      finish = it->second;
      gFinishes.erase(it);
    }
  }
  bool ended = true;
  if (finish) {
    std::unique_lock<std::mutex> lock(finish->lock);
    ended = finish->ended.wait_for(lock, std::chrono::milliseconds(REMOVETHREAD_WAIT_MS),
                                   [&] { return finish->done; });
  }
  if (ended) {
    os::jointhread(info->handle);
  } else {
    // A thread that does not stop must not hold up the shutdown: it is left
    // to end on its own (nothing can kill it safely) and named in the trace.
    debugmsg(nullptr, 1, "removethread - THREAD %llu DID NOT STOP WITHIN %d MS; LEFT RUNNING.\n",
             static_cast<unsigned long long>(info->threadid), REMOVETHREAD_WAIT_MS);
    os::detachthread(info->handle);
  }
  info->handle = nullptr;
  return ended ? 1 : 0;
}

void requestthreadstop(ThreadSel thread) {
  if (thread == THREAD_SELF) {
    os::requeststop(os::currentthread());
  } else if (thread != THREAD_PRIMARY) {
    os::requeststop(reinterpret_cast<ThreadInfo*>(thread)->handle);
  }
}

bool threadstopping() { return os::stoprequested(); }

void threadsleep(int ms) {
  if (ms <= 0) os::yield();
  else os::sleepms(static_cast<uint32_t>(ms));
}

int isthread(ThreadSel thread) {
  recordprimary();
  if (thread == THREAD_SELF) return 1;
  uint64_t me = os::currentthreadid();
  if (thread == THREAD_PRIMARY) return me == gPrimaryId.load() ? 1 : 0;
  return reinterpret_cast<ThreadInfo*>(thread)->threadid == me ? 1 : 0;
}

int threadprioritylevel(int priority) {
  static const int level[7] = {-15, -2, -1, 0, 1, 2, 15};
  if (priority < -3 || priority > 3) return 0;
  return level[priority + 3];
}

int setthreadpriority(ThreadSel thread, int priority) {
  if (priority < -3 || priority > 3) priority = 0;
  uint64_t tid;
  if (thread == THREAD_SELF) tid = os::currentthreadid();
  else if (thread == THREAD_PRIMARY) tid = (recordprimary(), gPrimaryId.load());
  else tid = reinterpret_cast<ThreadInfo*>(thread)->threadid;
  // The system may refuse a raised priority without the rights; the thread
  // then runs at normal priority, which the game tolerates.
  os::setthreadlevel(tid, priority);
  return threadprioritylevel(priority);
}

Event createevent() { return new (std::nothrow) os::Event; }

void setevent(int, Event event) {
  if (event) event->set();
}

Event waitevent(Event event) {
  if (!event) return nullptr;
  event->wait();
  return event;
}

void closeevent(Event event) { delete event; }

// A pool record. While free, next links the free list and tag holds 'FREE';
// in use, tag is 0 and the recursive mutex lives in its storage.
struct Mutex {
  Mutex* next;
  std::atomic<uint32_t> tag;
  alignas(os::RecursiveMutex) unsigned char storage[sizeof(os::RecursiveMutex)];
  os::RecursiveMutex* cs() { return std::launder(reinterpret_cast<os::RecursiveMutex*>(storage)); }
};

namespace {

// The free list is shared by every thread that makes or frees a mutex.
std::mutex gPoolLock;
Mutex* gFreeList = nullptr;
int gPoolSize = 0;

// Each batch is a guarded reservation of its own, never given back, so that
// a freed record stays readable and its tag can be checked.
bool growpool() {
  int bytes = static_cast<int>(sizeof(Mutex) * MUTEX_BATCH);
  void* area = allocarena(&bytes);
  if (!area) return false;
  Mutex* batch = static_cast<Mutex*>(area);
  for (int i = MUTEX_BATCH - 1; i >= 0; --i) {
    new (&batch[i]) Mutex;
    batch[i].tag.store(MUTEX_FREE_TAG);
    batch[i].next = gFreeList;
    gFreeList = &batch[i];
  }
  gPoolSize += MUTEX_BATCH;
  return true;
}

unsigned long addressof(const Mutex* m) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(m)); }

// The pool mutexes the calling thread holds, with their depths, so that a
// fatal error can let go of them before the exit list needs them.
struct Held {
  Mutex* mutex;
  int count;
};
constexpr int kHeldMax = 16;
thread_local Held tHeld[kHeldMax];
thread_local int tHeldCount = 0;

void noteheld(Mutex* m) {
  for (int i = 0; i < tHeldCount; ++i)
    if (tHeld[i].mutex == m) {
      ++tHeld[i].count;
      return;
    }
  // Deeper nesting than this is not met; such a lock is only not released.
  if (tHeldCount < kHeldMax) tHeld[tHeldCount++] = {m, 1};
}

void notereleased(Mutex* m) {
  for (int i = 0; i < tHeldCount; ++i)
    if (tHeld[i].mutex == m) {
      if (--tHeld[i].count == 0) tHeld[i] = tHeld[--tHeldCount];
      return;
    }
}

}  // namespace

Mutex* allocmutex() {
  std::lock_guard<std::mutex> lock(gPoolLock);
  if (!gFreeList && !growpool()) return nullptr;
  Mutex* m = gFreeList;
  gFreeList = m->next;
  m->next = nullptr;
  new (m->storage) os::RecursiveMutex;
  m->tag.store(0);
  return m;
}

int lockmutex(Mutex* mutex) {
  if (!mutex) return 0;
  if (mutex->tag.load() == MUTEX_FREE_TAG) {
    FATAL("lockmutex - ATTEMPTING TO LOCK AN UNALLOCATED MUTEX (%08lx).\n", addressof(mutex));
    return 0;
  }
  mutex->cs()->lock();
  noteheld(mutex);
  return 1;
}

void unlockmutex(Mutex* mutex) {
  if (!mutex) return;
  if (mutex->tag.load() == MUTEX_FREE_TAG) {
    FATAL("unlockmutex - ATTEMPTING TO UNLOCK AN UNALLOCATED MUTEX (%08lx).\n", addressof(mutex));
    return;
  }
  notereleased(mutex);
  mutex->cs()->unlock();
}

void freemutex(Mutex* mutex) {
  if (!mutex) return;
  std::unique_lock<std::mutex> lock(gPoolLock);
  uint32_t expected = 0;
  if (!mutex->tag.compare_exchange_strong(expected, MUTEX_FREE_TAG)) {
    // Not under the pool's lock: the exit list that the error runs frees
    // mutexes of its own.
    lock.unlock();
    FATAL("freemutex - FREEING AN UNALLOCATED MUTEX (%08lx).\n", addressof(mutex));
    return;
  }
  mutex->cs()->~RecursiveMutex();
  mutex->next = gFreeList;
  gFreeList = mutex;
}

int mutexpoolsize() {
  std::lock_guard<std::mutex> lock(gPoolLock);
  return gPoolSize;
}

int releaseheldmutexes() {
  int released = 0;
  while (tHeldCount > 0) {
    Held h = tHeld[--tHeldCount];
    for (int i = 0; i < h.count; ++i) h.mutex->cs()->unlock();
    released += h.count;
  }
  return released;
}
