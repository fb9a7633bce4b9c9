#include "os/thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "os/time.h"

namespace {

TEST(OsThread, RunsAndStopsWhenAsked) {
  static std::atomic<int> laps{0};
  static std::atomic<uint64_t> id{0};
  laps = 0;
  os::Thread* t = os::startthread(
      [](void*) {
        id = os::currentthreadid();
        EXPECT_NE(os::currentthread(), nullptr);
        while (!os::stoprequested()) {
          ++laps;
          os::sleepms(1);
        }
      },
      nullptr, 64 * 1024);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(os::threadid(t), os::currentthreadid());
  while (laps < 2) os::sleepms(1);
  EXPECT_FALSE(os::stoprequested());  // the asking is per thread
  EXPECT_EQ(os::currentthread(), nullptr);
  uint64_t tid = os::threadid(t);
  os::requeststop(t);
  os::jointhread(t);
  EXPECT_EQ(id.load(), tid);
  EXPECT_EQ(os::startthread(nullptr, nullptr, 0), nullptr);
}

// A detached thread frees its own record whichever ends first (the leak
// checker of the sanitizer build watches this).
TEST(OsThread, DetachedThreadsCleanUp) {
  static std::atomic<int> done{0};
  done = 0;
  os::Thread* quick = os::startthread([](void*) { ++done; }, nullptr, 0);
  while (done < 1) os::sleepms(1);
  os::sleepms(5);
  os::detachthread(quick);  // after it ended
  os::Thread* slow = os::startthread(
      [](void*) {
        os::sleepms(20);
        ++done;
      },
      nullptr, 0);
  os::detachthread(slow);  // before it ends
  os::detachthread(slow);  // a second let-go is ignored
  while (done < 2) os::sleepms(1);
  os::sleepms(5);
}

TEST(OsThread, RecursiveMutexHoldsUntilTheLastUnlock) {
  static os::RecursiveMutex m;
  static std::atomic<int> got{-1};
  m.lock();
  m.lock();
  auto probe = [] {
    got = -1;
    os::Thread* t = os::startthread([](void*) { got = m.trylock() ? 1 : 0; if (got) m.unlock(); }, nullptr, 0);
    os::jointhread(t);
    return got.load();
  };
  EXPECT_EQ(probe(), 0);
  m.unlock();
  EXPECT_EQ(probe(), 0);
  m.unlock();
  EXPECT_EQ(probe(), 1);
}

TEST(OsEvent, AutoResetAndTimeout) {
  os::Event e;
  EXPECT_FALSE(e.waitfor(5));
  e.set();
  e.set();  // a signal is one bit, not a count
  EXPECT_TRUE(e.waitfor(0));
  EXPECT_FALSE(e.waitfor(5));
  static os::Event* shared;
  static std::atomic<bool> signalled{false};
  shared = &e;
  signalled = false;
  os::Thread* t = os::startthread(
      [](void*) {
        os::sleepms(10);
        signalled = true;
        shared->set();
      },
      nullptr, 0);
  e.wait();  // blocks until the other thread has set it
  EXPECT_TRUE(signalled.load());
  os::jointhread(t);
}

TEST(OsThread, LevelOutsideTheScaleIsNormal) {
  // Normal priority is always allowed.
  EXPECT_TRUE(os::setthreadlevel(os::currentthreadid(), 0));
  EXPECT_TRUE(os::setthreadlevel(os::currentthreadid(), 9));
  EXPECT_FALSE(os::setthreadlevel(0, 0));
}

}  // namespace
