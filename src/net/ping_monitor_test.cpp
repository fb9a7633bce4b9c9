#include "net/ping_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "app/util/registry.h"
#include "os/settings.h"
#include "os/socket_icmp.h"
#include "os/time.h"
#include "tests/support/address_space.h"
#include "tests/support/temp_dir.h"

namespace {

class PingMonitor : public testing::Test {
 protected:
  void SetUp() override {
    old_ = os::settingspath();
    os::setsettingspath(dir_.path() + "/settings.reg");
  }
  void TearDown() override {
    StopPingMonitor();
    os::seticmpfake(nullptr);
    os::setsettingspath(old_);
  }
  static void Set(const char* name, uint32_t value) { RegistryMgr("Network", 1).SetDword(name, value); }
  static void SetText(const char* name, const char* value) { RegistryMgr("Network", 1).SetString(name, value); }
  fmtest::TempDir dir_;
  std::string old_;
};

TEST_F(PingMonitor, TheRegistryValuesAreKeptWithinBounds) {
  struct Row {
    int64_t interval, count;  // -1: not set
    const char* address;
    int enabled;
    uint32_t wantInterval, wantCount;
    int fixed;
  } rows[] = {
      {-1, -1, nullptr, 1, 300000, 1, 0},       {500, -1, nullptr, 1, 300000, 1, 0},
      {0, -1, nullptr, 0, 300000, 1, 0},        {3600000, 10, nullptr, 1, 3600000, 10, 0},
      {3600001, 11, nullptr, 1, 300000, 1, 0},  {1000, 0, "10.1.2.3", 1, 1000, 1, 1},
      {-1, -1, "not an address", 1, 300000, 1, 0}, {-1, -1, "255.255.255.255", 1, 300000, 1, 0},
  };
  int n = 0;
  for (const Row& row : rows) {
    os::setsettingspath(dir_.path() + "/row" + std::to_string(n++) + ".reg");
    if (row.interval >= 0) Set("PingInterval", uint32_t(row.interval));
    if (row.count >= 0) Set("PingCount", uint32_t(row.count));
    if (row.address) SetText("PingAddress", row.address);
    RegistryMgr network("Network", 0);
    const PingSettings s = ReadPingSettings(network);
    EXPECT_EQ(s.enabled, row.enabled) << row.interval;
    if (!row.enabled) continue;
    EXPECT_EQ(s.intervalMs, row.wantInterval) << row.interval;
    EXPECT_EQ(s.count, row.wantCount) << row.count;
    EXPECT_EQ(s.fixed, row.fixed) << (row.address ? row.address : "");
  }
}

struct Echoes {
  std::atomic<int> count{0};
  std::atomic<uint32_t> last{0};
};

bool Record(uint32_t target, const uint8_t* data, int length, int ttl, void* context) {
  auto* e = static_cast<Echoes*>(context);
  EXPECT_EQ(length, 32);
  EXPECT_EQ(std::memcmp(data, "abcdefghijklmnopqrstuvwabcdefghi", 32), 0);
  EXPECT_EQ(ttl, 32);
  e->last = target;
  ++e->count;
  return true;
}

// The monitor's thread sends its first echo as it starts; a loaded machine
// may take its time to run it, so the wait ends on the echo, not on a
// short bound (the bound only keeps a lost thread from hanging the test).
void WaitForAnEcho(const Echoes& echoes) {
  for (int i = 0; i < 6000 && echoes.count == 0; ++i) os::sleepms(5);
}

TEST_F(PingMonitor, MissingEchoGivesNoThread) {
  os::IcmpFake missing;
  missing.available = false;
  os::seticmpfake(&missing);
  StartPingMonitor(0x0100007F);
  EXPECT_EQ(PingMonitorRunning(), 0);
  // Nor with the interval turned off.
  os::IcmpFake fake;
  os::seticmpfake(&fake);
  Set("PingInterval", 0);
  StartPingMonitor(0x0100007F);
  EXPECT_EQ(PingMonitorRunning(), 0);
}

// No thread for the monitor (the system refuses it): no monitor, and the
// game goes on as where the echo is missing.
TEST_F(PingMonitor, NoThreadForItGivesNoMonitor) {
  if (!fmtest::kAddressSpaceCanBeHeld) GTEST_SKIP() << "the sanitizer's shadow needs the address space";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        os::IcmpFake fake;
        os::seticmpfake(&fake);
        fmtest::HoldAddressSpace(1 << 20);
        StartPingMonitor(0x0100007F);
        std::fprintf(stderr, "running %d\n", PingMonitorRunning());
        StopPingMonitor();
        std::fflush(stderr);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "running 0");
}

TEST_F(PingMonitor, EchoesGoToTheTargetAndAFixedOneStays) {
  Echoes echoes;
  os::IcmpFake fake;
  fake.echo = Record;
  fake.context = &echoes;
  os::seticmpfake(&fake);
  Set("PingCount", 3);
  StartPingMonitor(0x0200007F);
  ASSERT_EQ(PingMonitorRunning(), 1);
  WaitForAnEcho(echoes);
  EXPECT_EQ(echoes.count.load(), 1);
  EXPECT_EQ(echoes.last.load(), 0x0200007Fu);
  SetPingTarget(0x0300007F);
  // Stopping in the burst's pause ends it at once.
  const uint32_t t0 = os::ticks();
  StopPingMonitor();
  EXPECT_LT(os::ticks() - t0, 500u);
  EXPECT_EQ(PingMonitorRunning(), 0);
  EXPECT_EQ(echoes.count.load(), 1);

  SetText("PingAddress", "127.0.0.9");
  echoes.count = 0;
  StartPingMonitor(0x0200007F);
  SetPingTarget(0x0300007F);
  WaitForAnEcho(echoes);
  EXPECT_EQ(echoes.last.load(), 0x0900007Fu);
}

// The target moves on the network's threads (a peer gone, the lobby's
// server reached) while the game starts and stops the monitor on its own:
// each sees the other's fields whole (ThreadSanitizer holds the proof), a
// monitor once stopped takes no target, and a new one sends to its own.
TEST_F(PingMonitor, TheTargetMovesFromAnotherThreadWhileTheMonitorStartsAndStops) {
  Echoes echoes;
  os::IcmpFake fake;
  fake.echo = Record;
  fake.context = &echoes;
  os::seticmpfake(&fake);
  std::atomic<bool> done{false};
  std::thread network([&] {
    while (!done) {
      SetPingTarget(0x0300007F);
      PingMonitorRunning();
    }
  });
  for (int i = 0; i < 20; ++i) {
    StartPingMonitor(0x0200007F);
    EXPECT_EQ(PingMonitorRunning(), 1);
    StopPingMonitor();
    EXPECT_EQ(PingMonitorRunning(), 0);
  }
  done = true;
  network.join();
  SetPingTarget(0x0400007F);  // nobody's: the monitor is stopped
  echoes.count = 0;
  StartPingMonitor(0x0500007F);
  WaitForAnEcho(echoes);
  EXPECT_EQ(echoes.last.load(), 0x0500007Fu);
}

}  // namespace
