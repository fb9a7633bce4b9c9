#include "os/time.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "os/clock_internal.h"

namespace os {
namespace {
using clock = std::chrono::steady_clock;
const clock::time_point gStart = clock::now();
std::atomic<uint32_t> gOffset{0};

uint64_t wallmicroseconds() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - gStart).count());
}

// ---- the game's time: the raw clock less the time the process stood still

std::mutex gRunLock;  // guards gRun; taken under gClockLock, never the other way
RunningClock gRun;

// ---- the test clock

// A thread's record while it waits on the test clock.
struct Sleeper {
  std::condition_variable cv;  // waited on with gClockLock
  const void* channel = nullptr;
  uint64_t deadline = NO_DEADLINE;
  bool parked = false;
  bool participant = false;  // the clock waits for it when it is not parked
  bool first = false;  // goes on before the others due at its moment
  int tid = 0;
  int fds[2] = {-1, -1};  // parked until one has something to read (nfds of them)
  int nfds = 0;
};

std::atomic<bool> gOn{false};
int64_t gCalendarBase = 1780272000;  // 2026-06-01 00:00:00 UTC
std::atomic<uint64_t> gNow{0};  // the test clock's time; written under gClockLock
std::mutex gClockLock;          // guards what follows and every Sleeper's fields
std::condition_variable gSettled;
std::vector<Sleeper*> gParked;
std::vector<Sleeper*> gSleepers;  // every thread's record
int gBusy = 0;  // participants not parked
int gStill = 0;  // looks at the program's data under way (TestClockStill)
std::vector<const void*> gDeferredWakes;  // wakes made during a look, for its end

// How long a settle waits for a thread that never parks before it says so
// and lets time go on: a safety net, not a part of the design.
constexpr auto kSettleLimit = std::chrono::seconds(120);

// A thread of ours that reads the test clock over and over without waiting
// waits for a time that cannot come while it runs: said once, so that the
// loop can be found and given a wait.
thread_local uint64_t tReadsSinceWait = 0;
constexpr uint64_t kSpinReads = 50'000'000;

struct SleeperSlot {
  std::unique_ptr<Sleeper> s;
  ~SleeperSlot() {
    if (!s) return;
    std::lock_guard<std::mutex> g(gClockLock);
    if (s->participant && !s->parked && --gBusy == 0) gSettled.notify_all();
    gSleepers.erase(std::remove(gSleepers.begin(), gSleepers.end(), s.get()), gSleepers.end());
  }
};
thread_local SleeperSlot tSleeper;

// gClockLock held.
Sleeper& self() {
  if (!tSleeper.s) {
    tSleeper.s = std::make_unique<Sleeper>();
    tSleeper.s->tid = int(gettid());
    gSleepers.push_back(tSleeper.s.get());
  }
  return *tSleeper.s;
}

// gClockLock held.
void unpark(Sleeper* s) {
  if (!s->parked) return;
  s->parked = false;
  s->nfds = 0;
  gParked.erase(std::remove(gParked.begin(), gParked.end(), s), gParked.end());
  if (s->participant) ++gBusy;
  s->cv.notify_all();
}

void joinlocked(Sleeper& s) {
  if (s.participant) return;
  s.participant = true;
  if (!s.parked) ++gBusy;
}

// Whether one of the files s waits on has something to read.
bool readable(const Sleeper& s) {
  if (s.nfds == 0) return false;
  pollfd p[2];
  for (int k = 0; k < s.nfds; ++k) p[k] = {s.fds[k], POLLIN, 0};
  return ::poll(p, nfds_t(s.nfds), 0) > 0;
}

// gClockLock held. Runs again the parked threads whose files have something
// to read (bytes, an end, an error): what another process wrote before this
// settle is read within it. True when any.
bool wakereadable() {
  bool any = false;
  for (size_t i = gParked.size(); i-- > 0;) {
    Sleeper* s = gParked[i];
    if (readable(*s)) {
      unpark(s);
      any = true;
    }
  }
  return any;
}

// gClockLock held. Of the threads due at now, one goes on: the one that
// goes first at its moment, else the one that began waiting on the clock
// first of all (the threads' order, not their waits'). The others follow
// at the next turns of the advance's loop, each once the one before has
// settled: threads due together that ran at once met each other's work at
// the machine's pace (a peer's message handed on by one, the main loop's
// step by another), and what the program did differed from run to run.
void unparkonedue(uint64_t now) {
  Sleeper* pick = nullptr;
  for (Sleeper* s : gSleepers) {
    if (!s->parked || s->deadline > now) continue;
    if (s->first) {
      pick = s;
      break;
    }
    if (!pick) pick = s;
  }
  if (pick) unpark(pick);
}

void settle(std::unique_lock<std::mutex>& g) {
  for (;;) {
    if (!gSettled.wait_for(g, kSettleLimit, [] { return gBusy == 0; })) break;
    if (!wakereadable()) return;
  }
  std::string who;
  for (const Sleeper* s : gSleepers)
    if (s->participant && !s->parked) who += " " + std::to_string(s->tid);
  std::fprintf(stderr, "Fairmoor Links: test clock: thread(s)%s still busy, time goes on\n", who.c_str());
}

// The process's first thread takes part from the start when the program
// runs on the test clock; the control is its precondition, since only the
// control's advances move time.
struct StartClock {
  StartClock() {
    const char* clockvar = std::getenv(TEST_CLOCK_VARIABLE);
    const char* control = std::getenv("FAIRMOOR_TEST_CONTROL");
    if (!clockvar || !*clockvar) return;
    if (!control || !*control) {
      std::fprintf(stderr, "Fairmoor Links: %s needs FAIRMOOR_TEST_CONTROL; the wall clock runs\n",
                   TEST_CLOCK_VARIABLE);
      return;
    }
    char* end = nullptr;
    const long long base = std::strtoll(clockvar, &end, 10);
    if (end && *end == 0 && base > 100000000) gCalendarBase = base;
    std::lock_guard<std::mutex> g(gClockLock);
    gNow.store(0);
    gOn.store(true);
    joinlocked(self());
  }
} gStartClock;

// The raw clock: the test's time, else the wall clock's.
uint64_t rawmicroseconds() {
  return gOn.load(std::memory_order_acquire) ? gNow.load(std::memory_order_acquire) : wallmicroseconds();
}

// The test clock's time as the game reads it (gClockLock held).
uint64_t gamenowlocked() {
  std::lock_guard<std::mutex> r(gRunLock);
  return gRun.read(gNow.load());
}

// Moves the test clock on to the game's time t, never back (gClockLock held).
void setgamenowlocked(uint64_t t) {
  std::lock_guard<std::mutex> r(gRunLock);
  const uint64_t raw = t + gRun.stood;
  if (raw > gNow.load()) gNow.store(raw, std::memory_order_release);
  gRun.read(gNow.load());
}

}  // namespace

ClockWatch::ClockWatch() {
  std::lock_guard<std::mutex> r(gRunLock);
  gRun.watch(true, rawmicroseconds());
}

ClockWatch::~ClockWatch() {
  std::lock_guard<std::mutex> r(gRunLock);
  gRun.watch(false, rawmicroseconds());
}

namespace testclockwait {

void park(const void* channel, uint64_t deadline, std::unique_lock<std::mutex>& lk) {
  parkreadable(channel, nullptr, 0, deadline, lk);
}

void parkreadable(const void* channel, const int* fds, int nfds, uint64_t deadline,
                  std::unique_lock<std::mutex>& lk) {
  std::unique_lock<std::mutex> g(gClockLock);
  Sleeper& s = self();
  if (deadline <= gamenowlocked()) return;
  s.nfds = std::min(std::max(nfds, 0), 2);
  for (int k = 0; k < s.nfds; ++k) s.fds[k] = fds[k];
  // Something to read already: a waker that wrote to the file before its
  // wake came while this thread was on its way here, and that wake found
  // nobody parked.
  if (readable(s)) {
    s.nfds = 0;
    return;
  }
  s.channel = channel;
  s.deadline = deadline;
  s.parked = true;
  gParked.push_back(&s);
  if (s.participant && --gBusy == 0) gSettled.notify_all();
  // The caller's lock comes before the clock's: it goes while the clock's
  // is held, so that a wake made under it cannot come between.
  lk.unlock();
  tReadsSinceWait = 0;
  s.cv.wait(g, [&] { return !s.parked; });
  g.unlock();
  lk.lock();
}

void wake(const void* channel) {
  if (!gOn.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> g(gClockLock);
  if (gStill > 0) {
    if (std::find(gDeferredWakes.begin(), gDeferredWakes.end(), channel) == gDeferredWakes.end())
      gDeferredWakes.push_back(channel);
    return;
  }
  for (size_t i = gParked.size(); i-- > 0;)
    if (gParked[i]->channel == channel) unpark(gParked[i]);
}

void gofirstwhendue() {
  std::lock_guard<std::mutex> g(gClockLock);
  self().first = true;
}

void join() {
  if (!gOn.load()) return;
  std::lock_guard<std::mutex> g(gClockLock);
  joinlocked(self());
}

void leave() {
  if (!tSleeper.s) return;
  std::lock_guard<std::mutex> g(gClockLock);
  Sleeper& s = *tSleeper.s;
  if (s.participant && !s.parked && --gBusy == 0) gSettled.notify_all();
  s.participant = false;
}

External::External(const void* channel) {
  if (!gOn.load() || !tSleeper.s) return;
  std::lock_guard<std::mutex> g(gClockLock);
  Sleeper& s = *tSleeper.s;
  if (!s.participant || s.parked) return;
  counted_ = true;
  s.channel = channel;
  s.deadline = NO_DEADLINE;
  s.parked = true;
  gParked.push_back(&s);
  if (--gBusy == 0) gSettled.notify_all();
}

External::~External() {
  if (!counted_) return;
  std::lock_guard<std::mutex> g(gClockLock);
  unpark(tSleeper.s.get());  // unless a wake did already
}

}  // namespace testclockwait

uint64_t microseconds() {
  if (gOn.load(std::memory_order_acquire)) {
    if (++tReadsSinceWait == kSpinReads)
      std::fprintf(stderr, "Fairmoor Links: test clock: thread %d reads the time in a loop without waiting\n",
                   int(gettid()));
  }
  std::lock_guard<std::mutex> r(gRunLock);
  return gRun.read(rawmicroseconds());
}

uint32_t ticks() {
  return static_cast<uint32_t>(microseconds() / 1000) + gOffset.load(std::memory_order_relaxed);
}

uint32_t machineticks() {
  if (gOn.load(std::memory_order_acquire)) return ticks();
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return ticks();
  return static_cast<uint32_t>(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
}

void sleepms(uint32_t ms) {
  if (!gOn.load(std::memory_order_acquire)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  if (ms == 0) return;
  std::mutex m;  // nobody else wakes this wait: only the clock ends it
  std::unique_lock<std::mutex> lk(m);
  const uint64_t until = microseconds() + uint64_t{ms} * 1000;
  while (microseconds() < until) testclockwait::park(&m, until, lk);
}

int64_t calendarseconds() {
  if (gOn.load(std::memory_order_acquire)) return gCalendarBase + int64_t(gNow.load() / 1000000);
  return int64_t(std::time(nullptr));
}

void yield() { std::this_thread::yield(); }

void settickoffset(uint32_t offset) { gOffset.store(offset, std::memory_order_relaxed); }

bool testclock() { return gOn.load(std::memory_order_acquire); }

uint32_t advancetestclock(uint32_t ms) {
  if (!testclock()) return ticks();
  std::unique_lock<std::mutex> g(gClockLock);
  // The clock may go off between the look above and the lock, or while the
  // settle waits (it lets the lock go): then the wall clock runs again, and
  // a game time set here would hold the clock until the wall caught up.
  if (!gOn.load()) {
    g.unlock();
    return ticks();
  }
  const uint64_t target = gamenowlocked() + uint64_t{ms} * 1000;
  for (;;) {
    settle(g);
    if (!gOn.load()) {
      g.unlock();
      return ticks();
    }
    uint64_t next = NO_DEADLINE;
    for (const Sleeper* s : gParked) next = std::min(next, s->deadline);
    if (next > target) break;
    setgamenowlocked(next);
    unparkonedue(gamenowlocked());
  }
  setgamenowlocked(target);
  g.unlock();
  return ticks();
}

uint32_t standtestclock(uint32_t ms) {
  if (!testclock()) return ticks();
  std::unique_lock<std::mutex> g(gClockLock);
  settle(g);
  if (!gOn.load()) {  // switched off meanwhile: the wall clock runs
    g.unlock();
    return ticks();
  }
  // Nobody runs while the time goes on; then every timed wait is over, as
  // on waking from a stop, and each thread finds what time it is.
  gNow.store(gNow.load() + uint64_t{ms} * 1000, std::memory_order_release);
  for (size_t i = gParked.size(); i-- > 0;)
    if (gParked[i]->deadline != NO_DEADLINE) unpark(gParked[i]);
  settle(g);
  g.unlock();
  return ticks();
}

void settletestclock() {
  if (!testclock()) return;
  std::unique_lock<std::mutex> g(gClockLock);
  settle(g);
}

TestClockStill::TestClockStill() {
  if (!testclock()) return;
  std::unique_lock<std::mutex> g(gClockLock);
  settle(g);
  ++gStill;
  counted_ = true;
}

TestClockStill::~TestClockStill() {
  if (!counted_) return;
  std::lock_guard<std::mutex> g(gClockLock);
  if (--gStill > 0) return;
  for (const void* channel : gDeferredWakes)
    for (size_t i = gParked.size(); i-- > 0;)
      if (gParked[i]->channel == channel) unpark(gParked[i]);
  gDeferredWakes.clear();
}

void settestclock(bool on) {
  std::lock_guard<std::mutex> g(gClockLock);
  if (on == gOn.load()) return;
  if (on) {
    gNow.store(wallmicroseconds());
    gOn.store(true);
    std::lock_guard<std::mutex> r(gRunLock);
    gRun.restart(gNow.load());
    return;
  }
  // Whoever is still parked goes back to the wall clock, and nobody takes
  // part any more.
  while (!gParked.empty()) unpark(gParked.back());
  for (Sleeper* s : gSleepers) s->participant = false;
  gBusy = 0;
  gOn.store(false);
  {
    std::lock_guard<std::mutex> r(gRunLock);
    gRun.restart(wallmicroseconds());
  }
  gSettled.notify_all();  // an advance waiting for settling ends
}

void jointestclock() { testclockwait::join(); }

}  // namespace os
