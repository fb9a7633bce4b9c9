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
  std::mutex lock;  // the target and the stop flag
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
  for (;;) {
    uint32_t target;
    {
      std::lock_guard<std::mutex> hold(m.lock);
      target = m.target;
    }
    for (uint32_t i = 0; i < m.settings.count; ++i) {
      if (i > 0 && WaitStop(kBurstGapMs)) break;
      if (target)
        os::icmpsendecho(m.icmp, target, reinterpret_cast<const uint8_t*>(kEchoData), 32, kEchoTtl, kEchoTimeoutMs);
    }
    if (WaitStop(m.settings.intervalMs)) return;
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
  if (m.running) return;
  const PingSettings s = ReadPingSettings(network);
  if (!s.enabled) return;
  const int icmp = os::icmpopen();
  if (icmp < 0) return;  // no ICMP echo here: no monitor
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
  if (!m.running) return;
  {
    std::lock_guard<std::mutex> hold(m.lock);
    m.stop = true;
    m.wake.notifyall();
  }
  os::jointhread(m.thread);
  os::icmpclose(m.icmp);
  m.icmp = -1;
  m.running = false;
}

int PingMonitorRunning() { return M().running ? 1 : 0; }
