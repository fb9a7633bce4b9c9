#include "os/thread.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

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
  while (done < 2) os::sleepms(1);
  os::sleepms(5);
}

// Half a megabyte of the calling thread's stack, every page of it touched.
void UseDeepStack(void* reached) {
  volatile char frame[512 * 1024];
  for (size_t i = 0; i < sizeof frame; i += 4096) frame[i] = char(i);
  frame[sizeof frame - 1] = 1;
  static_cast<std::atomic<int>*>(reached)->fetch_add(frame[0] + 1);
}

// Started under a small ulimit -s (which the C library makes every new
// thread's stack size), threads of every kind still get a stack of a
// size the display and sound libraries need.
TEST(OsThread, ASmallStackLimitStillGivesThreadsRoomToWork) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &before), 0);
  rlimit small = before;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_STACK, &small), 0);
  // The child is started afresh, and so under the small limit.
  EXPECT_EXIT(
      {
        std::atomic<int> reached{0};
        os::Thread* ours = os::startthread(UseDeepStack, &reached, 0);
        os::jointhread(ours);
        std::thread theirs(UseDeepStack, &reached);
        theirs.join();
        std::fprintf(stderr, "reached %d\n", reached.load());
        std::fflush(stderr);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "reached 2");
  setrlimit(RLIMIT_STACK, &before);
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
