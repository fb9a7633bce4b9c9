#include "lib/sys/timer.h"

#include <mutex>

#include "lib/sys/fatal.h"
#include "lib/sys/threads.h"
#include "os/thread.h"
#include "os/time.h"
#include "os/timer.h"

std::atomic<int> timerhz{0};
FrameRateStats framerate{};

namespace {

std::atomic<uint32_t> gTicks{0};
std::atomic<uint32_t> gSystemTicks{0};
std::atomic<uint32_t> gLastDelta{0};
std::atomic<void (*)()> gTickHook{nullptr};
os::PeriodicTimer gTimer;
os::Event gTickSeen;  // set at every tick, so that waits need not spin
std::once_flag gExitRegistered;

struct Slot {
  SystemTaskFn fn;
  int period;
  uint32_t due;
  bool busy;
  uint32_t version;  // bumped by every add, so a run in flight keeps a newer due time
};

// Tasks may be added from any thread while the primary thread runs them.
std::mutex gTaskLock;
Slot gSlots[SYSTEM_TASK_SLOTS];
uint32_t gLastScan = 0;
bool gScanned = false;

void ontick(void*) { timertick(); }

}  // namespace

void timertick() {
  gTicks.fetch_add(1);
  gSystemTicks.fetch_add(1);
  if (auto hook = gTickHook.load()) hook();
  gTickSeen.set();
}

// The thread goes first: a tick in flight still sees the rate it runs at
// (the sound server treats a rate of 0 as fatal).
void shutdowntimer() {
  gTimer.stop();
  timerhz.store(0);
}

void inittimer(int hz) {
  shutdowntimer();
  if (hz < 1 || hz > 10000) {
    FATAL("inittimer - BAD TIMER FREQUENCY SPECIFIED %d\n", hz);
    hz = 100;
  }
  gTicks.store(0);
  if (hz > 1000) {
    FATAL("inittimer - MULTIMEDIA TIMER CANNOT SUPPORT THIS FREQUENCY.\n");
    return;
  }
  // The rate is set before the first tick, which the tick hook may read.
  timerhz.store(hz);
  if (!gTimer.start(hz, ontick, nullptr, 3)) {
    timerhz.store(0);
    FATAL("inittimer - FAILED TO CREATE TIMER THREAD.\n");
    return;
  }
  // Once is enough: a restart must not fill the exit list.
  std::call_once(gExitRegistered, [] { onexit(shutdowntimer); });
  // A timer that never ticks within ten periods is no timer.
  uint32_t start = os::ticks();
  uint32_t limit = static_cast<uint32_t>(10000 / hz);
  while (gTicks.load() == 0 && os::ticks() - start < limit) os::sleepms(1);
  if (gTicks.load() == 0) shutdowntimer();
}

void settickhook(void (*fn)()) { gTickHook.store(fn); }

uint32_t getticks() { return gTicks.load(); }
uint32_t getsystemticks() { return gSystemTicks.load(); }
int32_t ticksince(uint32_t t) { return static_cast<int32_t>(getticks() - t); }

uint32_t deltaticks() {
  uint32_t now = getticks();
  return now - gLastDelta.exchange(now);
}

void resetticks() { gTicks.store(0); }

void waitticks(int n) {
  uint32_t target = getticks() + static_cast<uint32_t>(n);
  for (;;) {
    if (static_cast<int32_t>(getticks() - target) >= 0) return;
    systemtask(0);
    int hz = timerhz.load();
    if (hz == 0) return;
    // Sleep until the next tick; the timeout keeps a lost wake-up harmless.
    gTickSeen.waitfor(static_cast<uint32_t>(2000 / hz) + 1);
  }
}

void addsystemtask(SystemTaskFn fn, int period, int delay) {
  if (!fn) return;
  std::unique_lock<std::mutex> lock(gTaskLock);
  Slot* slot = nullptr;
  for (Slot& s : gSlots)
    if (s.fn == fn) slot = &s;
  if (!slot)
    for (Slot& s : gSlots)
      if (!s.fn) {
        slot = &s;
        break;
      }
  if (!slot) {
    lock.unlock();
    FATAL("addsystemtask - LIST FULL\n");
    return;
  }
  slot->fn = fn;
  slot->period = period;
  slot->due = gSystemTicks.load() + static_cast<uint32_t>(delay);
  slot->busy = false;
  ++slot->version;
}

void removesystemtask(SystemTaskFn fn) {
  if (!fn) return;
  std::lock_guard<std::mutex> lock(gTaskLock);
  for (Slot& s : gSlots)
    if (s.fn == fn) {
      s.fn = nullptr;
      ++s.version;
      return;
    }
}

int systemtask(int arg) {
  if (!isthread(THREAD_PRIMARY)) {
    FATAL("systemtask - DO NOT, REPEAT NOT, CALL THIS FROM THREADS OTHER THAN THE MAIN ONE!\n");
    return 0;
  }
  std::unique_lock<std::mutex> lock(gTaskLock);
  uint32_t now = gSystemTicks.load();
  if (gScanned && now == gLastScan) return 0;
  gScanned = true;
  gLastScan = now;
  int result = 0;
  for (Slot& s : gSlots) {
    if (!s.fn || s.busy || static_cast<int32_t>(now - s.due) < 0) continue;
    SystemTaskFn fn = s.fn;
    uint32_t version = s.version;
    int late = static_cast<int>(now - s.due);
    s.busy = true;
    // The task runs unlocked: it may wait (and so scan again), add tasks or
    // remove itself.
    lock.unlock();
    result |= fn(arg, late);
    lock.lock();
    if (s.version == version) {
      s.due = now + static_cast<uint32_t>(s.period);
      s.busy = false;
    }
  }
  return result;
}

void resetframerate() {
  framerate = FrameRateStats{0, 0, 0, gSystemTicks.load()};
}
