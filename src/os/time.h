// Time of the os layer: a millisecond clock that wraps like the one the game
// was written against, sleeps and yields.
#pragma once
#include <cstdint>

namespace os {

// Milliseconds since the process started, as an unsigned 32-bit count that
// wraps after about 49.7 days. Compare times by unsigned difference.
uint32_t ticks();

// The same clock in microseconds, 64 bits, for deadlines that must not wrap.
uint64_t microseconds();

void sleepms(uint32_t ms);
void yield();

// Test hook: shift the millisecond clock so that wrap-around can be exercised.
void settickoffset(uint32_t offset);

}  // namespace os
