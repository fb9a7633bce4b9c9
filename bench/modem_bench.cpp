// The modem link's throughput: the largest message, from the caller to the
// host over the virtual telephone line, unthrottled and throttled to the
// negotiated 28,800 bit/s. Times are wall times (the link waits on the line,
// not on the processor): "line_fraction" is the payload's rate over the
// line's (10 bits a byte), whose goal is 0.8 or more; "vs_memcpy" puts the
// processor time of the unthrottled run beside memcpy's of the same bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/util/registry.h"
#include "net/modem_transport.h"
#include "os/phone_line.h"
#include "os/settings.h"
#include "os/time.h"
#include "os/window.h"
#include "reference.h"

namespace {

class CountingModem : public ModemTransport {
 public:
  std::atomic<int> received{0};

 protected:
  void Received(uint32_t, const uint8_t*, uint32_t) override { ++received; }
};

void Pump() {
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
      Pump();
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
      Pump();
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
void BM_MemcpyReference(benchmark::State& state) {
  std::vector<uint8_t> from(kModemMaxMessage, 1), to(kModemMaxMessage);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}
BENCHMARK(BM_MemcpyReference);

}  // namespace
