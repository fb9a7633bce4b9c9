// The library clock: a tick at timerhz a second counted on a time-critical
// timer thread, which also calls one tick hook; and the system tasks, small
// periodic jobs that the primary thread runs whenever it waits.
#pragma once
#include <atomic>
#include <cstdint>

// Ticks per second while the timer runs, 0 while it is stopped.
extern std::atomic<int> timerhz;

// (Re)starts the timer at hz ticks a second (1..1000).
void inittimer(int hz);
// Stops the timer (registered with onexit by inittimer).
void shutdowntimer();

// The function the timer thread calls at every tick (null for none). It
// must be short and must not wait for the primary thread.
void settickhook(void (*fn)());

// The tick counter (resettable) and the free-running system tick.
uint32_t getticks();
uint32_t getsystemticks();
// getticks() - t.
int32_t ticksince(uint32_t t);
// Ticks since the previous call.
uint32_t deltaticks();
// Tick counter = 0; the system tick is not affected.
void resetticks();
// Returns after n ticks, running the system tasks meanwhile (primary thread).
// Returns at once when the timer is stopped, as no tick would ever come.
void waitticks(int n);

// One tick of the timer thread: both counters advance and the hook runs.
// Tests drive the clock with it while the timer is stopped.
void timertick();

// A system task: fn(arg, late) where arg is systemtask's argument and late
// the system ticks by which the run is overdue; returns a flag.
using SystemTaskFn = int (*)(int arg, int late);
constexpr int SYSTEM_TASK_SLOTS = 16;

// Runs fn first after delay system ticks, then every period. Adding a
// function already present updates its slot. Any thread. A full list is fatal.
void addsystemtask(SystemTaskFn fn, int period, int delay);
// Frees the slot holding fn; nothing when it is not there.
void removesystemtask(SystemTaskFn fn);
// Runs the due tasks, at most once per system tick; returns the OR of their
// results. Primary thread only.
int systemtask(int arg);

// Frame-rate statistics of the display (frames counted this second, current
// and average rate, system tick of the last report).
struct FrameRateStats {
  int frames;
  int current;
  int average;
  uint32_t lastreport;
};
extern FrameRateStats framerate;
// Clears them and starts a new measuring second at the current system tick.
void resetframerate();
