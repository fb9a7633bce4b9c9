// Two ModemTransports in one call on the virtual telephone exchange: the
// caller dials, the host's line answers, and the primary thread (the one
// that calls this) pumps the line events until both links are READY. The
// exchange's folder and the host's number come from the test's own
// environment ($FAIRMOOR_EXCHANGE, $FAIRMOOR_PHONE).
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "app/util/registry.h"
#include "net/modem_transport.h"
#include "net/tapi_mgr.h"
#include "os/message.h"
#include "os/phone_line.h"
#include "os/settings.h"
#include "os/time.h"
#include "os/window.h"

namespace fmtest {

// A test's own virtual telephone exchange in the folder, the host's line
// on the number, the settings in the folder (line device 0), a clean line
// and no modem pauses; undone when it goes.
struct ExchangeEnvironment {
  ExchangeEnvironment(const std::string& folder, const char* number) {
    setenv("FAIRMOOR_EXCHANGE", folder.c_str(), 1);
    setenv("FAIRMOOR_PHONE", number, 1);
    os::setsettingspath(folder + "/settings.reg");
    RegistryMgr("Modem", 1).SetDword("LineDevice", 0);
    os::setlinefault(os::LineFault{});
    SetModemPauseScale(0);
  }
  ~ExchangeEnvironment() {
    os::setlinefault(os::LineFault{});
    SetModemPauseScale(1);
    os::setsettingspath("");
    unsetenv("FAIRMOOR_EXCHANGE");
    unsetenv("FAIRMOOR_PHONE");
  }
  ExchangeEnvironment(const ExchangeEnvironment&) = delete;
  ExchangeEnvironment& operator=(const ExchangeEnvironment&) = delete;
};

// Both transports opened (in their roles, with the test's time-outs), in
// the call, or a test failure; true when both are READY.
inline bool ConnectModemPair(ModemTransport& host, ModemTransport& caller, const char* number,
                             uint32_t limitMs = 30000) {
  host.SetHostRole(1);
  caller.SetHostRole(0);
  // Time-outs of a test, long enough for a loaded machine.
  host.SetTimeoutsForTest(1000, 50);
  caller.SetTimeoutsForTest(1000, 50);
  EXPECT_EQ(host.Open(), 1);
  EXPECT_EQ(caller.Open(), 1);
  EXPECT_EQ(caller.Dial(number), 1);
  std::atomic<int32_t> hostResult{0}, callerResult{0};
  std::thread hostWait([&] { hostResult = host.WaitForConnection(); });
  std::thread callerWait([&] { callerResult = caller.WaitForConnection(); });
  // The line events come through this thread's messages.
  const uint32_t end = os::ticks() + limitMs;
  os::Msg m;
  while ((!hostResult || !callerResult) && int32_t(end - os::ticks()) > 0) {
    while (os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) os::dispatchmessage(&m);
    os::waitmessage(2);
  }
  if (!hostResult || !callerResult) {
    // Stops the waits.
    host.Close();
    caller.Close();
  }
  hostWait.join();
  callerWait.join();
  EXPECT_EQ(hostResult.load(), MODEM_RESULT_READY);
  EXPECT_EQ(callerResult.load(), MODEM_RESULT_READY);
  EXPECT_EQ(host.GetPlayerId(), 1u);
  EXPECT_EQ(caller.GetPlayerId(), 2u);
  return hostResult.load() == MODEM_RESULT_READY && callerResult.load() == MODEM_RESULT_READY;
}

}  // namespace fmtest
