#include "os/time.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace os {
namespace {
using clock = std::chrono::steady_clock;
const clock::time_point gStart = clock::now();
std::atomic<uint32_t> gOffset{0};
}  // namespace

uint64_t microseconds() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - gStart).count());
}

uint32_t ticks() {
  return static_cast<uint32_t>(microseconds() / 1000) + gOffset.load(std::memory_order_relaxed);
}

void sleepms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void yield() { std::this_thread::yield(); }

void settickoffset(uint32_t offset) { gOffset.store(offset, std::memory_order_relaxed); }

}  // namespace os
