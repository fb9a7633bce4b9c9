#include "net/ping_monitor.h"

#include <cstring>
#include <mutex>
#include <thread>

#include "app/util/registry.h"
#include "os/socket.h"
#include "os/socket_icmp.h"
#include "os/thread.h"

namespace {

constexpr const char kEchoData[] = "abcdefghijklmnopqrstuvwabcdefghi";
constexpr int kEchoTtl = 32;
constexpr uint32_t kEchoTimeoutMs = 2000;
constexpr uint32_t kBurstGapMs = 1000;

struct Monitor {
  std::mutex lock;  // every field but the thread's handle
  os::ClockCondition wake;  // on the game's clock
  bool running = false;
  bool stop = false;
  uint32_t target = 0;
  PingSettings settings;
  int icmp = -1;
  std::thread thread;
};

Monitor& M() {
  static Monitor m;
  return m;
}

// Waits ms or until stopped; true when stopped.
bool WaitStop(uint32_t ms) {
  Monitor& m = M();
  std::unique_lock<std::mutex> hold(m.lock);
  return m.wake.waitfor(hold, ms, [&m] { return m.stop; });
}

void PingThread() {
  Monitor& m = M();
  PingSettings settings;
  int icmp;
  {
    // Set before the thread started, and kept until it has ended.
    std::lock_guard<std::mutex> hold(m.lock);
    settings = m.settings;
    icmp = m.icmp;
  }
  for (;;) {
    uint32_t target;
    {
      std::lock_guard<std::mutex> hold(m.lock);
      target = m.target;
    }
    for (uint32_t i = 0; i < settings.count; ++i) {
      if (i > 0 && WaitStop(kBurstGapMs)) break;
      if (target)
        os::icmpsendecho(icmp, target, reinterpret_cast<const uint8_t*>(kEchoData), 32, kEchoTtl, kEchoTimeoutMs);
    }
    if (WaitStop(settings.intervalMs)) return;
  }
}

}  // namespace

PingSettings ReadPingSettings(RegistryMgr& network) {
  PingSettings s;
  uint32_t v;
  if (network.QueryDword("PingInterval", &v)) {
    if (v == 0) s.enabled = 0;
    else if (v >= 1000 && v <= 3600000) s.intervalMs = v;
  }
  if (network.QueryDword("PingCount", &v) && v >= 1 && v <= 10) s.count = v;
  char text[32] = {};
  uint32_t a;
  if (network.QueryString("PingAddress", text, sizeof text) && (text[31] = 0, os::parseipv4(text, &a)) && a != 0 &&
      a != 0xFFFFFFFFu) {
    s.fixed = 1;
    s.target = a;
  }
  return s;
}

void StartPingMonitor(uint32_t target) {
  Monitor& m = M();
  RegistryMgr network("Network", 0);
  if (PingMonitorRunning()) return;
  const PingSettings s = ReadPingSettings(network);
  if (!s.enabled) return;
  const int icmp = os::icmpopen();
  if (icmp < 0) return;  // no ICMP echo here: no monitor
  // The network's threads move the target (SetPingTarget) while this
  // runs: the fields are filled and the thread started under the lock, so
  // that a target given from now on is the thread's.
  std::lock_guard<std::mutex> hold(m.lock);
  m.settings = s;
  m.icmp = icmp;
  m.target = s.fixed ? s.target : target;
  m.stop = false;
  if (!os::trystartthread(m.thread, PingThread)) {
    // No thread for it: no monitor, as where ICMP echo is missing.
    os::icmpclose(icmp);
    m.icmp = -1;
    return;
  }
  m.running = true;
}

void SetPingTarget(uint32_t target) {
  Monitor& m = M();
  std::lock_guard<std::mutex> hold(m.lock);
  if (m.running && !m.settings.fixed) m.target = target;
}

void StopPingMonitor() {
  Monitor& m = M();
  {
    std::lock_guard<std::mutex> hold(m.lock);
    if (!m.running) return;
    m.stop = true;
    m.wake.notifyall();
  }
  os::jointhread(m.thread);
  std::lock_guard<std::mutex> hold(m.lock);
  os::icmpclose(m.icmp);
  m.icmp = -1;
  m.running = false;
}

int PingMonitorRunning() {
  Monitor& m = M();
  std::lock_guard<std::mutex> hold(m.lock);
  return m.running ? 1 : 0;
}
