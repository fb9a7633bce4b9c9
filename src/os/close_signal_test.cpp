#include "os/close_signal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/address_space.h"

namespace os {
namespace {

// Where no thread can be started to watch for it, a close signal keeps its
// own action and ends the program; it is neither swallowed nor does the
// start itself end the program.
TEST(CloseSignals, WithoutAWatcherThreadTheSignalStillEndsTheProgram) {
  if (!fmtest::kAddressSpaceCanBeHeld) GTEST_SKIP() << "the sanitizer's shadow needs the address space";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        fmtest::HoldAddressSpace();
        const bool installed = installclosesignals();
        std::fprintf(stderr, "installed %d\n", int(installed));
        std::fflush(stderr);
        raise(SIGTERM);
        std::_Exit(0);  // the signal was swallowed
      },
      testing::KilledBySignal(SIGTERM), "installed 0");
}

}  // namespace
}  // namespace os
