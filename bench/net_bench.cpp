// A 188-byte game message from Broadcast on the host to its delivery to the
// game at two joiners, over real sockets on loopback: the framing, the
// notification thread, the comm threads and their routing. Wall time per
// message (the median of the repetitions is the figure that matters: under
// 1 ms), with memcpy of the same bytes as the reference in the same run,
// and the processor time the whole process spends while the session idles
// (the notification thread sleeps between messages, so about none).
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/util/app_globals.h"
#include "bench/reference.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/comm_block.h"
#include "net/net_transport.h"
#include "os/time.h"
#include "round/game/game.h"

namespace {

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Session {
  std::unique_ptr<NetTransport> host, a, b;
  bool ok = false;

  static bool Wait(NetTransport* t, uint32_t code) {
    os::Msg m;
    for (int i = 0; i < 3000; ++i) {
      while (t->GetEvent(&m)) {
        FreeEventParam(uint32_t(m.wp), m.lp);
        if (uint32_t(m.wp) == code) return true;
      }
      os::sleepms(1);
    }
    return false;
  }
  Session() {
    gMainWindow = os::createwindow("net bench", nullptr, 0, 0, 0, 0, 0, 0);
    gCommQueue = new MessageQueue;
    host = std::make_unique<NetTransport>();
    a = std::make_unique<NetTransport>();
    b = std::make_unique<NetTransport>();
    uint8_t address[16];
    if (!host->Open() || !a->Open() || !b->Open() || !host->HostSession(address)) return;
    if (!a->JoinSession(address) || !Wait(host.get(), SESSION_PEER_ADDED)) return;
    if (!b->JoinSession(address) || !Wait(host.get(), SESSION_PEER_ADDED)) return;
    for (int i = 0; i < 1000 && !(a->InSession() && b->InSession()); ++i) os::sleepms(1);
    host->SendAddToGroup(2);
    host->SendAddToGroup(3);
    host->SendPeerLists();
    ok = Wait(host.get(), SESSION_ALL_READY);
    gCommPhase = COMM_PHASE_IN_GAME;
  }
  ~Session() {
    host->Close();
    a->Close();
    b->Close();
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE))
      if (m.message == WM_GOLF_MESSAGE && CarriesBlock(uint32_t(m.wp))) OwnedCommBlock gone(m.lp);
  }
  // Waits for n messages from the host to reach the game.
  void Take(int n) {
    os::Msg m;
    while (n > 0) {
      if (!os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE)) {
        os::waitmessage(100);
        continue;
      }
      if (m.message != WM_GOLF_MESSAGE || !CarriesBlock(uint32_t(m.wp))) continue;
      OwnedCommBlock got(m.lp);
      --n;
    }
  }
};

Session& TheSession() {
  static Session* s = new Session;
  return *s;
}

void BM_BroadcastToTwoPeers(benchmark::State& state) {
  Session& s = TheSession();
  if (!s.ok) {
    state.SkipWithError("the session did not form");
    return;
  }
  std::vector<uint8_t> shot(188, 0x5A);
  putleint(shot.data(), GM_CHAT, 4);
  const double cpu0 = benchref::cpuseconds();
  for (auto _ : state) {
    s.host->Broadcast(0, shot.data(), uint32_t(shot.size()));
    s.Take(3);  // the local copy and one at each joiner
  }
  const double own = (benchref::cpuseconds() - cpu0) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["memcpy_188_ns"] = benchref::memcpyseconds(188) * 1e9;
  state.counters["caller_cpu_us"] = own * 1e6;
}
BENCHMARK(BM_BroadcastToTwoPeers)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The session between messages: the process's processor time over 200 ms of
// wall time, as a share of one core.
void BM_IdleSession(benchmark::State& state) {
  Session& s = TheSession();
  if (!s.ok) {
    state.SkipWithError("the session did not form");
    return;
  }
  double share = 0;
  for (auto _ : state) {
    const double p0 = ProcessSeconds();
    os::sleepms(200);
    share = (ProcessSeconds() - p0) / 0.2;
  }
  state.counters["cpu_share"] = share;
}
BENCHMARK(BM_IdleSession)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MemcpyReference(benchmark::State& state) {
  std::vector<uint8_t> from(188, 1), to(188);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyReference);

}  // namespace
