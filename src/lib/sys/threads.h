// Threads, mutexes and events of the library, over the os layer.
#pragma once
#include <atomic>
#include <cstdint>

#include "os/thread.h"

// Filled by createthread; owned by its creator.
struct ThreadInfo {
  os::Thread* handle;
  uint32_t stacksize;  // as requested, 0 = default
  int priority;        // library priority -3..3
  int reserved;        // always 0
  uint64_t threadid;
};

// Names a thread: 0 the primary thread, -1 the calling thread, otherwise a
// ThreadInfo.
using ThreadSel = intptr_t;
constexpr ThreadSel THREAD_PRIMARY = 0;
constexpr ThreadSel THREAD_SELF = -1;
inline ThreadSel threadsel(ThreadInfo* info) { return reinterpret_cast<ThreadSel>(info); }

// Records the calling thread as the primary one and creates the mutex pool;
// later calls do nothing.
void initmainthread();

// Starts fn() on a new thread at the library priority. 1 on success, 0 when
// the system refuses the thread. The unused argument is kept for callers.
int createthread(void (*fn)(), uint32_t stacksize, int priority, int unused, ThreadInfo* info);

// Asks the thread to stop (threadstopping() turns true on it) and waits
// until it has ended, at most REMOVETHREAD_WAIT_MS: a thread still running
// then is named in the trace output and left to end on its own (it is never
// killed), so that a shutdown goes on. Returns 1 when the thread has ended
// (or is the caller), 0 when it was left running. A thread naming itself
// (-1 or its own record) is only asked: it ends when its function returns
// and its owner still removes it. The primary thread cannot be removed (fatal).
int removethread(ThreadSel thread);
constexpr int REMOVETHREAD_WAIT_MS = 2000;

// Only asks the thread to stop. An owner whose thread waits on an event asks
// first, then wakes it, then calls removethread.
void requestthreadstop(ThreadSel thread);

// True on a thread made by createthread once removethread has asked it to stop.
bool threadstopping();

// Sleeps ms milliseconds; 0 yields the rest of the time slice.
void threadsleep(int ms);

// 1 when the caller runs on the named thread (always for -1), else 0.
int isthread(ThreadSel thread);

// Library priority -3..3 (anything else is normal) mapped to the scale below.
int setthreadpriority(ThreadSel thread, int priority);

// The scheduling level that setthreadpriority asks for: -15 idle, -2, -1,
// 0 normal, 1, 2, 15 time-critical.
int threadprioritylevel(int priority);

// Surface-lock query of the display (set by the graphics layer): a thread
// may not be made while a display surface is locked.
extern std::atomic<int (*)()> threadsurfacelocked;

// Auto-reset events, initially not signalled.
using Event = os::Event*;
Event createevent();
void setevent(int unused, Event event);
// Waits without time-out; returns the event, or 0 when it cannot wait.
Event waitevent(Event event);
void closeevent(Event event);

// Recursive mutexes from a pool that grows by 32 records at a time and
// never gives records back, so that a use after free is caught.
struct Mutex;
constexpr uint32_t MUTEX_FREE_TAG = 0x46524545;  // 'FREE'
constexpr int MUTEX_BATCH = 32;

Mutex* allocmutex();
int lockmutex(Mutex* mutex);
void unlockmutex(Mutex* mutex);
void freemutex(Mutex* mutex);

// Unlocks every pool mutex the calling thread holds, as often as it holds
// it; returns how many locks it let go. A fatal error does this before its
// exit list runs, so that nothing the list needs stays locked.
int releaseheldmutexes();

// How many records the pool holds (tests).
int mutexpoolsize();

// Locks a mutex for a scope; null does nothing.
class MutexLock {
 public:
  explicit MutexLock(Mutex* m) : m_(m) { lockmutex(m_); }
  ~MutexLock() { unlockmutex(m_); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* m_;
};
