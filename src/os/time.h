// Time of the os layer: a millisecond clock that wraps like the one the game
// was written against, sleeps and yields.
//
// The test clock: with $FAIRMOOR_TEST_CLOCK set (beside the test control,
// $FAIRMOOR_TEST_CONTROL) the program's time stands still until the test
// advances it. Every wait of the os layer (sleeps, events, message queues,
// timers, ClockCondition) then waits on that time, and an advance steps from
// one due wait to the next, letting the program settle at each step: every
// thread of ours has gone back to a wait with nothing left to do at that
// time. What the program does is then a function of its inputs and of the
// times the test gives, however slow the machine. Without the variables
// nothing of it exists and time is the wall clock's.
#pragma once
#include <cstdint>

namespace os {

constexpr const char* TEST_CLOCK_VARIABLE = "FAIRMOOR_TEST_CLOCK";

// Milliseconds since the process started, as an unsigned 32-bit count that
// wraps after about 49.7 days. Compare times by unsigned difference. Time
// the whole process stood still (stopped by a signal, or not run for over a
// second) is left out while the periodic timer runs, so the game goes on
// from where it stood.
uint32_t ticks();

// Milliseconds since the machine started, as an unsigned 32-bit count that
// wraps: the clock the game's random numbers are seeded from. ticks() begins
// near 0 on every start of the program, so seeds taken from it would be the
// same every time; this one differs from start to start. On the test clock
// it is ticks(), so that a run's random numbers stay the same on every run.
uint32_t machineticks();

// The same clock in microseconds, 64 bits, for deadlines that must not wrap.
uint64_t microseconds();

// A deadline that never comes.
constexpr uint64_t NO_DEADLINE = UINT64_MAX;

// Seconds since 1970 (UTC), as time() gives them. On the test clock the
// calendar starts at a fixed moment (the variable's value when it is a
// count of seconds since 1970, else the first of June 2026) and goes on
// with the test's time, so that what the program dates is the same on
// every run.
int64_t calendarseconds();

void sleepms(uint32_t ms);
void yield();

// Test hook: shift the millisecond clock so that wrap-around can be exercised.
void settickoffset(uint32_t offset);

// Whether the test clock runs.
bool testclock();

// Advances the test clock by ms milliseconds, stepping through every wait
// that falls due on the way and letting the program settle after each step
// and at the end. Returns the new time, as ticks(). Does nothing without
// the test clock.
uint32_t advancetestclock(uint32_t ms);

// The program stands still for ms milliseconds of the raw clock, as when
// it is stopped (SIGSTOP) and continued: the time moves on while no thread
// runs, then every timed wait is over at once, as on waking, and the
// program settles. The game's time leaves out that stand while the
// periodic timer runs (it reads the clock every tick). Returns ticks().
// Does nothing without the test clock.
uint32_t standtestclock(uint32_t ms);

// Waits until the program has settled at the current time (see above).
void settletestclock();

// For the test control's looks at the program's data from its own thread:
// while one lives, the program stands still at the current time. It waits
// until the program has settled, and a wake made meanwhile (a message
// posted by a thread outside the clock, as the network's are) comes when
// it ends, so that no thread of the clock changes what is being read.
// Nothing without the test clock.
class TestClockStill {
 public:
  TestClockStill();
  ~TestClockStill();
  TestClockStill(const TestClockStill&) = delete;
  TestClockStill& operator=(const TestClockStill&) = delete;

 private:
  bool counted_ = false;
};

// For the os layer's own tests, and for the control's end (nobody is left
// to move time on): switches the test clock on or off. Threads
// started by startthread while it is on take part in settling (the calling
// thread does not: it is the test's, which advances the clock); switch it
// only while none of those runs.
void settestclock(bool on);

// For in-process tests that run the game's own code on the test clock: the
// calling thread takes part in settling, as the program's main thread does
// when the clock is on from the start (another thread then advances it).
void jointestclock();

}  // namespace os
