// A tree's end-to-end tests drive that tree's own program: in the sanitizer
// tree the program they start is the sanitized one (not the game tree's,
// whose data set it reads), and a report of its sanitizers fails the test
// that started it.
#include <signal.h>

#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/e2e_game.h"
#include "tests/support/sanitizer_report.h"

namespace {

// A crash of the running program, as a fault of its own would make it, is
// reported by its sanitizer, and the report fails the test that started it
// (once, when the game goes), though every check of the test passed.
TEST(SanitizedProgram, ACrashOfTheStartedProgramIsReportedAndFailsTheTest) {
#ifndef FM_UNDER_ASAN
  GTEST_SKIP() << "this tree's program is built without the sanitizers";
#else
  EXPECT_NONFATAL_FAILURE(
      {
        fmtest::E2eOptions o;
        o.xserver = false;
        fmtest::E2eGame game(o);
        ASSERT_TRUE(game.Start()) << game.Why();
        ASSERT_TRUE(game.AwaitState("screen=InRoundScreen")) << game.Output();
        ASSERT_EQ(kill(game.Process().Pid(), SIGSEGV), 0);
        // The sanitizer writes its report and ends the program, on the
        // wall clock: the test clock's threads take no part in it.
        EXPECT_NE(game.Process().Wait(60000), -1) << game.Output();
      },
      "ERROR: AddressSanitizer: SEGV");
#endif
}

}  // namespace
