#include "lib/sys/cpu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "lib/sys/fatal.h"
#include "lib/sys/threads.h"
#include "lib/sys/timer.h"
#include "os/cpu.h"
#include "os/time.h"

namespace {

TEST(CpuSpeed, SnapsToUsualClockRates) {
  struct Case {
    int64_t measured, reported;
  } cases[] = {
      {199000000, 200000000}, {165000000, 166000000}, {149000000, 150000000}, {91000000, 90000000},
      {120000000, 120000000}, {60000000, 60000000},   {233400000, 233000000}, {299999999, 300000000},
      {3000000000, 3000000000}, {3490000000, 3500000000}, {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(snapcpuspeed(c.measured), c.reported) << c.measured;
}

os::CpuInfo fake(const char* vendor, uint32_t family, uint32_t edx, uint32_t maxfunction = 1) {
  os::CpuInfo i{};
  i.hascpuid = true;
  std::memcpy(i.vendor, vendor, 12);
  i.maxfunction = maxfunction;
  i.eax1 = family << 8 | 0x3;
  i.edx1 = edx;
  return i;
}

class Cpu : public ::testing::Test {
 protected:
  void TearDown() override {
    os::setcpuinfo(nullptr);
    detectcpu();
  }
};

TEST_F(Cpu, FlagsFromCpuid) {
  struct Case {
    os::CpuInfo info;
    int pentium, pro, mmx, tsc, cmov, intel, amd, cyrix;
  } cases[] = {
      {fake("GenuineIntel", 6, 1u << 23 | 1u << 4 | 1u << 15), 1, 1, 1, 1, 1, 1, 0, 0},
      {fake("GenuineIntel", 5, 1u << 4), 1, 0, 0, 1, 0, 1, 0, 0},
      {fake("AuthenticAMD", 15, 1u << 23), 1, 1, 1, 0, 0, 0, 1, 0},
      {fake("CyrixInstead", 4, 1u << 15), 0, 0, 0, 0, 1, 0, 0, 1},
      {fake("SomethingNew", 6, 0), 1, 1, 0, 0, 0, 0, 0, 0},
      // Highest function 0: the vendor only.
      {fake("GenuineIntel", 6, 0xFFFFFFFF, 0), 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info.vendor);
    os::setcpuinfo(&c.info);
    detectcpu();
    EXPECT_STREQ(cpuvendor, c.info.vendor);
    EXPECT_EQ(cpupentium.load(), c.pentium);
    EXPECT_EQ(cpupentiumpro.load(), c.pro);
    EXPECT_EQ(cpummx.load(), c.mmx);
    EXPECT_EQ(cputsc.load(), c.tsc);
    EXPECT_EQ(cpucmov.load(), c.cmov);
    EXPECT_EQ(cpuintel.load(), c.intel);
    EXPECT_EQ(cpuamd.load(), c.amd);
    EXPECT_EQ(cpucyrix.load(), c.cyrix);
  }
}

TEST_F(Cpu, WithoutCpuidOnlyTheCyrixTest) {
  for (bool cyrix : {false, true}) {
    os::CpuInfo i{};
    i.hascpuid = false;
    i.cyrixtest = cyrix;
    os::setcpuinfo(&i);
    detectcpu();
    EXPECT_EQ(cpucyrix.load(), cyrix ? 1 : 0);
    EXPECT_EQ(cpupentium.load(), 0);
    EXPECT_EQ(cputsc.load(), 0);
    EXPECT_EQ(cpummx.load(), 0);
  }
}

// The machine we run on passes the game's processor check.
TEST_F(Cpu, ThisMachineIsPentiumClass) {
  detectcpu();
  EXPECT_EQ(cpupentium.load(), 1);
  EXPECT_EQ(cpupentiumpro.load(), 1);
  EXPECT_EQ(cputsc.load(), 1);
}

// A reported clock is already one of the usual rates.
bool usualrate(int64_t hz) { return hz % 1000000 == 0 && snapcpuspeed(hz) == hz; }

TEST_F(Cpu, MeasuresWithTheCounterAndWithTheBusyLoop) {
  initmainthread();
  inittimer(120);
  ASSERT_EQ(timerhz.load(), 120);
  detectcpu();
  int64_t tsc = getcpuspeed();
  EXPECT_EQ(cpuspeed.load(), tsc);
  EXPECT_GT(tsc, 100000000);  // the counter runs at hundreds of MHz at least
  EXPECT_TRUE(usualrate(tsc));
  EXPECT_EQ(tsc % 1000000, 0);

  os::CpuInfo old{};
  old.hascpuid = false;
  os::setcpuinfo(&old);
  detectcpu();
  int64_t loop = getcpuspeed();
  EXPECT_EQ(cpupentium.load(), 0);
  // The loop's scales fit the processors of its day; a machine of today
  // comes out far faster, but the result is still a snapped clock.
  EXPECT_GT(loop, 0);
  EXPECT_TRUE(usualrate(loop)) << loop;
  shutdowntimer();
}

// On the test clock the measurement is of game time, the clock the program
// runs on there: the same clock however quickly or slowly the driver moves
// it on, so that a scripted run gives the same clock rate (and what follows
// from it, the movies' display mode) on every machine. The counter then
// runs at 1 GHz of game time.
TEST_F(Cpu, OnTheTestClockTheSpeedIsOfGameTimeHoweverTheClockIsDriven) {
  struct Case {
    uint32_t stepMs;
    int pauseUs;  // real time between the driver's steps
  } cases[] = {{1, 0}, {10, 0}, {10, 3000}, {50, 20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stepMs << " ms steps, " << c.pauseUs << " us apart");
    os::settestclock(true);
    os::jointestclock();
    std::atomic<bool> stop{false};
    std::thread driver([&] {
      while (!stop.load()) {
        os::advancetestclock(c.stepMs);
        if (c.pauseUs) std::this_thread::sleep_for(std::chrono::microseconds(c.pauseUs));
      }
    });
    initmainthread();
    inittimer(120);
    detectcpu();
    const int64_t speed = getcpuspeed();
    shutdowntimer();
    stop.store(true);
    os::settestclock(false);
    driver.join();
    EXPECT_EQ(speed, 1000000000);
  }
}

TEST(CpuDeath, SpeedNeedsTheTimer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        shutdowntimer();
        getcpuspeed();
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "getcpuspeed - INITTIMER REQUIRED TO DETERMINE CLOCK RATE");
}

}  // namespace
