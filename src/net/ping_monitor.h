// The ping monitor of Internet games: ICMP echo requests at a steady
// interval to another player's machine (or to the registry's address), so
// that the path between the machines stays in use while the players are
// idle. Replies are not examined. Where the system gives no ICMP echo there
// is no monitor, and the game runs as before.
#pragma once
#include <cstdint>

class RegistryMgr;

struct PingSettings {
  int enabled = 1;  // 0: PingInterval 0 turned the monitor off
  uint32_t intervalMs = 300000;
  uint32_t count = 1;
  int fixed = 0;        // the registry named the target
  uint32_t target = 0;  // network order, when fixed
};
// The registry's PingInterval, PingCount and PingAddress, each kept within
// its bounds (a value outside them keeps the default).
PingSettings ReadPingSettings(RegistryMgr& network);

void StartPingMonitor(uint32_t target);
void SetPingTarget(uint32_t target);
void StopPingMonitor();
int PingMonitorRunning();
