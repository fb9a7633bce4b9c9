// The network's two figures, each beside a reference in the same run.
//
// Sockets: a 188-byte game message from Broadcast on the host to its
// delivery to the game at two joiners, over real sockets on loopback: the
// framing, the notification thread, the comm threads and their routing.
// Wall time per message (the median of the repetitions is the figure that
// matters: under 1 ms), with memcpy of the same bytes as the reference, and
// the processor time the whole process spends while the session idles (the
// notification thread sleeps between messages, so about none).
//
// Modem: the largest message, from the caller to the host over the virtual
// telephone line, unthrottled and throttled to the negotiated 28,800 bit/s.
// Times are wall times (the link waits on the line, not on the processor):
// "line_fraction" is the payload's rate over the line's (10 bits a byte),
// whose goal is 0.8 or more; "vs_memcpy" puts the processor time of the
// unthrottled run beside memcpy's of the same bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/util/app_globals.h"
#include "app/util/registry.h"
#include "bench/reference.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/comm_block.h"
#include "net/modem_transport.h"
#include "net/net_transport.h"
#include "os/phone_line.h"
#include "os/settings.h"
#include "os/time.h"
#include "os/window.h"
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

namespace {

class CountingModem : public ModemTransport {
 public:
  std::atomic<int> received{0};

 protected:
  void Received(uint32_t, const uint8_t*, uint32_t) override { ++received; }
};

void PumpMessages() {
  os::Msg m;
  while (os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) os::dispatchmessage(&m);
}

struct Link {
  std::unique_ptr<CountingModem> host, caller;
  std::string dir;
  bool ready = false;

  explicit Link(bool throttle) {
    char tmpl[] = "/tmp/fm-modem-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    setenv("FAIRMOOR_EXCHANGE", dir.c_str(), 1);
    setenv("FAIRMOOR_PHONE", "5550102", 1);
    os::setsettingspath(dir + "/settings.reg");
    RegistryMgr("Modem", 1).SetDword("LineDevice", 0);
    os::LineFault f;
    f.throttle = throttle;
    f.rate = os::kDefaultLineRate;
    os::setlinefault(f);
    SetModemPauseScale(0);
    host = std::make_unique<CountingModem>();
    host->SetHostRole(1);
    caller = std::make_unique<CountingModem>();
    caller->SetHostRole(0);
    if (!host->Open() || !caller->Open() || !caller->Dial("5550102")) return;
    std::atomic<int32_t> hostResult{0}, callerResult{0};
    std::thread a([&] { hostResult = host->WaitForConnection(); });
    std::thread b([&] { callerResult = caller->WaitForConnection(); });
    while (!hostResult || !callerResult) {
      PumpMessages();
      os::waitmessage(2);
    }
    a.join();
    b.join();
    ready = hostResult == MODEM_RESULT_READY && callerResult == MODEM_RESULT_READY;
  }
  ~Link() {
    if (caller) caller->Close();
    if (host) host->Close();
    caller.reset();
    host.reset();
    os::setlinefault(os::LineFault{});
    os::setsettingspath("");
    std::string rm = "rm -rf '" + dir + "'";
    if (!dir.empty() && std::system(rm.c_str()) != 0) {
    }
  }
};

void BM_ModemMessage(benchmark::State& state) {
  const bool throttle = state.range(0) != 0;
  Link link(throttle);
  if (!link.ready) {
    state.SkipWithError("the virtual line did not connect");
    return;
  }
  std::vector<uint8_t> message(kModemMaxMessage);
  for (size_t i = 0; i < message.size(); ++i) message[i] = uint8_t(i * 31 + 7);
  benchref::CpuClock cpu;
  double seconds = 0;
  for (auto _ : state) {
    const int before = link.host->received;
    const auto start = std::chrono::steady_clock::now();
    link.caller->SendTo(1, message.data(), uint32_t(message.size()));
    while (link.host->received == before) {
      PumpMessages();
      os::sleepms(1);
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    seconds += took;
    state.SetIterationTime(took);
  }
  const double perMessage = seconds / double(state.iterations());
  state.counters["bytes_per_second"] = double(message.size()) / perMessage;
  state.counters["line_fraction"] = double(message.size()) * 10.0 / perMessage / double(os::kDefaultLineRate);
  if (!throttle) cpu.vsmemcpy(state, double(message.size()));
}
BENCHMARK(BM_ModemMessage)->ArgName("throttled")->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModemMessage)
    ->ArgName("throttled")
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The reference in the same run: memcpy of the same bytes.
void BM_MemcpyModemMessage(benchmark::State& state) {
  std::vector<uint8_t> from(kModemMaxMessage, 1), to(kModemMaxMessage);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}
BENCHMARK(BM_MemcpyModemMessage);

}  // namespace
