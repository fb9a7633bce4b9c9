/*
 * Exercises the mutexes, threads and events of the library on real threads, and its fatal paths in
 * child processes. Thread functions are plain pointers without captures, so a test shares statics
 * with its worker, resets those that a repeated run would find stale, and reads the results after
 * a join or an event. The fatal cases run inside EXPECT_EXIT and are judged by exit status and
 * stderr, or by the text of the message box, which expectbox turns into an exit status.
 */
#include "lib/sys/threads.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lib/sys/fatal.h"
#include "os/msgbox.h"
#include "os/time.h"

namespace {

constexpr int kAsExpected = 20;
constexpr int kDiffers = 21;

// In a death-test child: end with kAsExpected when the next box reads want.
void expectbox(std::string want) {
  // The capture function takes no state of its own, so the wanted text is kept in a static that
  // outlives this call and is still there when the box comes up.
  static std::string expected;
  expected = std::move(want);
  os::setmessageboxcapture([](const char* text, const char*, unsigned) {
    // Compares the beginning only: a wanted text ending in "LINE" matches whatever line number
    // follows it.
    bool ok = std::strncmp(text, expected.c_str(), expected.size()) == 0;
    if (!ok) std::fprintf(stderr, "box text was [%s], wanted [%s]\n", text, expected.c_str());
    // Leaves at once, without exit handlers, so the status tells the parent how the comparison
    // went.
    _exit(ok ? kAsExpected : kDiffers);
    return os::IDOK;
  });
}

std::string addressmessage(const char* fmt, const void* p) {
  char buf[200];
  // The cast fits the %08lx of the messages, which pads to eight hex digits: 0x1234 reads
  // 00001234.
  std::snprintf(buf, sizeof buf, fmt, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  return buf;
}

class ThreadsDeath : public ::testing::Test {
 protected:
  // In this style the child starts the test program afresh and runs up to the death statement,
  // instead of carrying on from a fork of a process that may have other threads.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST(Mutex, PoolGrowsPastItsBlock) {
  initmainthread();
  int before = mutexpoolsize();
  ASSERT_GE(before, MUTEX_BATCH);
  std::vector<Mutex*> got;
  // Runs before + 1 times, so a pool of 32 is asked for 33 records and must grow even if all of
  // them were free at the start.
  for (int i = 0; i <= before; ++i) {
    Mutex* m = allocmutex();
    ASSERT_NE(m, nullptr) << "allocation " << i;
    got.push_back(m);
  }
  // The set drops duplicates, so equal sizes mean that no record was handed out twice.
  EXPECT_EQ(std::set<Mutex*>(got.begin(), got.end()).size(), got.size());
  EXPECT_GT(mutexpoolsize(), before);
  EXPECT_EQ(mutexpoolsize() % MUTEX_BATCH, 0);
  for (Mutex* m : got) {
    EXPECT_EQ(lockmutex(m), 1);
    unlockmutex(m);
    freemutex(m);
  }
}

TEST(Mutex, FreedRecordIsReusedFirst) {
  Mutex* a = allocmutex();
  freemutex(a);
  Mutex* b = allocmutex();
  EXPECT_EQ(a, b);
  freemutex(b);
}

TEST(Mutex, NullIsIgnored) {
  EXPECT_EQ(lockmutex(nullptr), 0);
  unlockmutex(nullptr);
  freemutex(nullptr);
}

// Held twice by one thread, the mutex stays held until both unlocks.
TEST(Mutex, IsRecursive) {
  Mutex* m = allocmutex();
  ASSERT_EQ(lockmutex(m), 1);
  ASSERT_EQ(lockmutex(m), 1);
  static std::atomic<bool> taken{false};
  static Mutex* shared;
  taken = false;
  shared = m;
  ThreadInfo info{};
  // The worker blocks in lockmutex while the test holds the mutex, so taken can turn true only
  // after the second unlock.
  ASSERT_EQ(createthread([] {
              lockmutex(shared);
              taken = true;
              unlockmutex(shared);
            },
                         0, 0, -1, &info),
            1);
  unlockmutex(m);
  os::sleepms(50);
  EXPECT_FALSE(taken.load()) << "the other thread got in while the lock was still held once";
  unlockmutex(m);
  // Waits for the worker to end, so that taken is final and the mutex is no longer in use when it
  // is freed.
  removethread(threadsel(&info));
  EXPECT_TRUE(taken.load());
  freemutex(m);
}

TEST_F(ThreadsDeath, UseOfAFreedMutexIsFatal) {
  struct Case {
    const char* fmt;
    void (*use)(Mutex*);
  } cases[] = {
      {"lockmutex - ATTEMPTING TO LOCK AN UNALLOCATED MUTEX (%08lx).\nFILE lib/sys/threads.cpp LINE",
       [](Mutex* m) { lockmutex(m); }},
      {"unlockmutex - ATTEMPTING TO UNLOCK AN UNALLOCATED MUTEX (%08lx).\nFILE lib/sys/threads.cpp LINE",
       [](Mutex* m) { unlockmutex(m); }},
      {"freemutex - FREEING AN UNALLOCATED MUTEX (%08lx).\nFILE lib/sys/threads.cpp LINE",
       [](Mutex* m) { freemutex(m); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fmt);
    // The record is allocated in the child because the expected message contains its address in
    // that process. The box ends the child before the fatal error can set its own status.
    EXPECT_EXIT(
        {
          Mutex* m = allocmutex();
          freemutex(m);
          expectbox(addressmessage(c.fmt, m));
          c.use(m);
        },
        ::testing::ExitedWithCode(kAsExpected), "");
  }
}

// No box capture here: the error runs its full course to FATAL_EXIT_STATUS, and the message is
// looked for on stderr.
TEST_F(ThreadsDeath, LockingAFreedMutexEndsTheProgram) {
  EXPECT_EXIT(
      {
        Mutex* m = allocmutex();
        freemutex(m);
        lockmutex(m);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "lockmutex - ATTEMPTING TO LOCK AN UNALLOCATED MUTEX");
}

TEST(Threads, IsThreadTellsPrimaryFromWorkers) {
  initmainthread();
  EXPECT_EQ(isthread(THREAD_PRIMARY), 1);
  EXPECT_EQ(isthread(THREAD_SELF), 1);
  // The start value -1 is neither answer of isthread, so a worker that never got to its checks
  // would show.
  static std::atomic<int> primary{-1}, self{-1}, own{-1};
  static ThreadInfo info{};
  ASSERT_EQ(createthread([] {
              // Wait until the creator has filled the record.
              while (info.threadid != os::currentthreadid()) os::yield();
              primary = isthread(THREAD_PRIMARY);
              self = isthread(THREAD_SELF);
              own = isthread(threadsel(&info));
            },
                         0, 1, -1, &info),
            1);
  EXPECT_NE(info.handle, nullptr);
  EXPECT_EQ(info.priority, 1);
  EXPECT_EQ(info.reserved, 0);
  EXPECT_NE(info.threadid, 0u);
  EXPECT_EQ(isthread(threadsel(&info)), 0);
  // The join comes before the three results are read; it also clears the handle, as checked below.
  removethread(threadsel(&info));
  EXPECT_EQ(primary.load(), 0);
  EXPECT_EQ(self.load(), 1);
  EXPECT_EQ(own.load(), 1);
  EXPECT_EQ(info.handle, nullptr);
}

// removethread asks and joins: when it returns the thread has run to its end.
TEST(Threads, RemoveThreadStopsAndJoins) {
  static std::atomic<int> laps{0};
  static std::atomic<bool> finished{false};
  laps = 0;
  finished = false;
  ThreadInfo info{};
  ASSERT_EQ(createthread([] {
              while (!threadstopping()) {
                ++laps;
                threadsleep(1);
              }
              // The delay makes a removethread that returned without joining fail the check of
              // finished.
              threadsleep(20);  // clean-up work after the stop request
              finished = true;
            },
                         0, 0, -1, &info),
            1);
  while (laps.load() < 3) os::sleepms(1);
  removethread(threadsel(&info));
  EXPECT_TRUE(finished.load());
  removethread(threadsel(&info));  // already gone: nothing happens
}

// A thread that never looks at its stop request holds up no shutdown: it is
// given up after the bounded wait, named in the trace, and left to end.
TEST(Threads, RemoveThreadGivesUpOnAThreadThatDoesNotStop) {
  static std::atomic<bool> release{false};
  static std::atomic<bool> finished{false};
  release = false;
  finished = false;
  ThreadInfo info{};
  ASSERT_EQ(createthread([] {
              while (!release.load()) threadsleep(1);
              finished = true;
            },
                         0, 0, -1, &info),
            1);
  // The trace goes to stdout, so it is captured around the call, which lasts the whole
  // REMOVETHREAD_WAIT_MS here.
  testing::internal::CaptureStdout();
  EXPECT_EQ(removethread(threadsel(&info)), 0);
  const std::string trace = testing::internal::GetCapturedStdout();
  // The handle is given up although the thread still runs; threadid stays and serves to find the
  // thread in the trace.
  EXPECT_EQ(info.handle, nullptr);
  EXPECT_FALSE(finished.load());
  EXPECT_NE(trace.find("removethread - THREAD " + std::to_string(info.threadid) + " DID NOT STOP"), std::string::npos)
      << trace;
  // Lets the abandoned thread end and waits for it, so that it does not run on into later tests.
  release = true;
  while (!finished.load()) threadsleep(1);
}

TEST(Threads, WaitingThreadIsAskedThenWokenThenJoined) {
  static Event ev;
  static std::atomic<bool> finished{false};
  ev = createevent();
  ASSERT_NE(ev, nullptr);
  ThreadInfo info{};
  ASSERT_EQ(createthread([] {
              while (!threadstopping()) waitevent(ev);
              finished = true;
            },
                         0, 2, -1, &info),
            1);
  // The request must precede the wake-up. The other way round, the thread could use up the signal,
  // find no stop request and wait again with nobody left to wake it.
  requestthreadstop(threadsel(&info));
  setevent(0, ev);
  removethread(threadsel(&info));
  EXPECT_TRUE(finished.load());
  closeevent(ev);
}

TEST(Threads, ThreadRemovingItselfEndsWhenItReturns) {
  static std::atomic<bool> after{false};
  static Event done;
  done = createevent();
  // Without a record the creator cannot name this thread, so the event tells when its result is
  // ready.
  ASSERT_EQ(createthread([] {
              // Must return rather than wait for the caller's own end, or the event below would
              // never be set.
              removethread(THREAD_SELF);
              after = threadstopping();
              setevent(0, done);
            },
                         0, 0, -1, nullptr),
            1);
  EXPECT_EQ(waitevent(done), done);
  EXPECT_TRUE(after.load());
  closeevent(done);
}

TEST(Threads, PriorityScale) {
  // The outer library priorities jump to the ends of the scale, 3 to 15 and -3 to -15, while
  // values outside the range, such as 7 or -4, count as normal.
  struct Case {
    int library, system;
  } cases[] = {{-3, -15}, {-2, -2}, {-1, -1}, {0, 0}, {1, 1}, {2, 2}, {3, 15}, {7, 0}, {-4, 0}, {100, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(threadprioritylevel(c.library), c.system) << c.library;
  }
  EXPECT_EQ(setthreadpriority(THREAD_SELF, 7), 0);
}

TEST(Events, AutoResetAcrossThreads) {
  static Event ping, pong;
  ping = createevent();
  pong = createevent();
  static std::atomic<int> rounds{0};
  rounds = 0;
  ThreadInfo info{};
  // Each wait uses up one signal, so the two sides alternate strictly. With an event that stayed
  // set the worker would run ahead and rounds would not equal i + 1.
  ASSERT_EQ(createthread([] {
              for (int i = 0; i < 100; ++i) {
                waitevent(ping);
                ++rounds;
                setevent(0, pong);
              }
            },
                         0, 0, -1, &info),
            1);
  for (int i = 0; i < 100; ++i) {
    setevent(0, ping);
    waitevent(pong);
    EXPECT_EQ(rounds.load(), i + 1);
  }
  removethread(threadsel(&info));
  closeevent(ping);
  closeevent(pong);
  EXPECT_EQ(waitevent(nullptr), nullptr);
}

// A fatal error lets go of what it holds before its exit list runs: the
// list frees mutexes (the pool's lock) and waits for a thread that needs a
// lock the failing code held. Each ends the process with its message
// within the shutdown's limit (past it the status is FATAL_HUNG_STATUS).
Mutex* gHeldByTheFailure = nullptr;

void exitlistneedsthelocks() {
  freemutex(allocmutex());
  // A second thread is needed because the mutex is recursive: the failing thread could lock it
  // again even if it had never been released.
  std::thread([] {
    lockmutex(gHeldByTheFailure);
    unlockmutex(gHeldByTheFailure);
  }).join();
  // Printed after the join, so the text on stderr proves that neither lock blocked the list.
  std::fprintf(stderr, "exit list ran\n");
}

TEST_F(ThreadsDeath, FatalErrorsEndThoughTheExitListNeedsTheirLocks) {
  struct Case {
    const char* what;
    void (*fail)();
    const char* message;
  } cases[] = {
      {"freeing a freed mutex",
       [] {
         Mutex* m = allocmutex();
         freemutex(m);
         freemutex(m);
       },
       "freemutex - FREEING AN UNALLOCATED MUTEX"},
      {"an error under a held lock, nested",
       [] {
         // Locked twice, so letting go once would leave the other thread of the exit list blocked.
         lockmutex(gHeldByTheFailure);
         lockmutex(gHeldByTheFailure);
         FATAL("test - FAILED UNDER A LOCK.\n");
       },
       "test - FAILED UNDER A LOCK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The pattern spans lines and fixes the order: first the error message, then the mark of the
    // exit list.
    EXPECT_EXIT(
        {
          gHeldByTheFailure = allocmutex();
          onexit(exitlistneedsthelocks);
          c.fail();
        },
        ::testing::ExitedWithCode(FATAL_EXIT_STATUS), std::string(c.message) + "(.|\n)*exit list ran");
  }
}

TEST_F(ThreadsDeath, RefusedOperations) {
  EXPECT_EXIT(removethread(THREAD_PRIMARY), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "removethread - CANNOT REMOVE THE MAIN THREAD.");
  // The surface query is replaced in the child, so the parent's threads can still be created
  // afterwards.
  EXPECT_EXIT(
      {
        threadsurfacelocked = [] { return 1; };
        createthread([] {}, 0, 0, -1, nullptr);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "createthread - UNLOCK DDRAW SURFACE BEFORE CALLING.");
}

}  // namespace
