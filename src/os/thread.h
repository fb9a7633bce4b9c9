// Threads, recursive mutexes and auto-reset events of the os layer.
// No thread is ever killed: a thread is asked to stop and then joined.
#pragma once
#include <cstddef>
#include <cstdint>
#include <pthread.h>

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
// calling thread itself (it cannot wait for itself) or a detached thread.
void jointhread(Thread* t);

// Lets the thread end on its own; its record is freed when it returns.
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

// An auto-reset event: set() wakes one waiter, or the next one to wait;
// a wait that takes the signal clears it.
class Event {
 public:
  Event();
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  void set();
  void wait();
  // Returns true when signalled within ms milliseconds.
  bool waitfor(uint32_t ms);

 private:
  pthread_mutex_t m_;
  pthread_cond_t c_;
  bool signalled_ = false;
};

}  // namespace os
