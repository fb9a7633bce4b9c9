// Message traffic the game depends on: posts and peeks on one thread, and
// posts from another thread to a waiting one (the comm thread to the
// primary one, the game to the window thread).
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "os/window.h"

namespace {

void BM_PostPeekSameThread(benchmark::State& state) {
  os::hwnd w = os::createwindow("bench", nullptr, 0, 0, 0, 0, 1, 1);
  os::Msg m;
  for (auto _ : state) {
    os::postmessage(w, 0x700, 1, 2);
    benchmark::DoNotOptimize(os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE));
  }
  os::destroywindow(w);
}
BENCHMARK(BM_PostPeekSameThread);

// A range peek that has to pass over queued messages of other numbers.
void BM_RangePeekPastQueued(benchmark::State& state) {
  os::hwnd w = os::createwindow("bench", nullptr, 0, 0, 0, 0, 1, 1);
  for (int i = 0; i < state.range(0); ++i) os::postmessage(w, 0x700, 0, 0);
  os::Msg m;
  for (auto _ : state) {
    os::postmessage(w, os::WM_LBUTTONDOWN, 0, 0);
    benchmark::DoNotOptimize(os::peekmessage(&m, w, os::WM_MOUSEFIRST, os::WM_MOUSELAST, os::PM_REMOVE));
  }
  os::destroywindow(w);
}
BENCHMARK(BM_RangePeekPastQueued)->Arg(8)->Arg(256);

// Round trip: post to a thread blocked in getmessage, which answers.
void BM_CrossThreadRoundTrip(benchmark::State& state) {
  std::atomic<uint64_t> worker{0};
  uint64_t me = os::makequeue();
  std::thread t([&] {
    worker = os::makequeue();
    os::Msg m;
    while (os::getmessage(&m, 0, 0, 0)) os::postthreadmessage(me, 0x1401, m.wp, 0);
  });
  while (!worker) std::this_thread::yield();
  os::Msg m;
  for (auto _ : state) {
    os::postthreadmessage(worker, 0x1400, 1, 0);
    os::getmessage(&m, 0, 0, 0);
  }
  os::postthreadmessage(worker, os::WM_QUIT, 0, 0);  // getmessage returns 0 for it
  t.join();
}
BENCHMARK(BM_CrossThreadRoundTrip);

}  // namespace
