// Two ModemTransports in one call on the virtual telephone exchange: the
// caller dials, the host's line answers, and the primary thread (the one
// that calls this) pumps the line events until both links are READY. The
// exchange's folder and the host's number come from the test's own
// environment ($FAIRMOOR_EXCHANGE, $FAIRMOOR_PHONE).
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "net/modem_transport.h"
#include "net/tapi_mgr.h"
#include "os/message.h"
#include "os/time.h"
#include "os/window.h"

namespace fmtest {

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
