/*
 * Checks fatal errors, the exit list, traces and the text console. Code that ends the process runs
 * in a child through EXPECT_EXIT, and the parent judges it by its exit status and a pattern on
 * standard error. Where a child sets a message box capture, that function checks or answers the
 * box in code. Trace and console tests run in the test process itself, where the console is shared
 * state, so its fixture resets it around each test.
 */
#include "lib/sys/fatal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "os/msgbox.h"
#include "tests/support/address_space.h"

namespace {

// Death tests re-run the binary for each case, so every child starts with a
// fresh library state (re-entry flag, exit list).
class FatalDeath : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Child-side checks end the child with a code that names the outcome.
constexpr int kBoxAsExpected = 20;
constexpr int kBoxDiffers = 21;

// Makes the box itself the end of the child: the capture compares text, title and style and leaves
// with _exit, so abortmessage gets no further. The string is static because the lambda captures
// nothing and runs after this call has returned.
void expectbox(const char* want) {
  static std::string expected;
  expected = want;
  os::setmessageboxcapture([](const char* text, const char* title, unsigned style) {
    bool ok = expected == text && std::strcmp(title, "Abort message:") == 0 &&
              style == (os::MB_OKCANCEL | os::MB_ICONEXCLAMATION | os::MB_SYSTEMMODAL | os::MB_SETFOREGROUND);
    if (!ok) std::fprintf(stderr, "box text was [%s] title [%s] style %x\n", text, title, style);
    std::fflush(stderr);
    _exit(ok ? kBoxAsExpected : kBoxDiffers);
    return os::IDOK;
  });
}

// A null file leaves out the FILE line, and a null format leaves the message empty, so the third
// case shows the FILE line alone. In the first, %08x pads 0x1234 to 00001234.
TEST_F(FatalDeath, BoxTextWithAndWithoutFileLine) {
  struct Case {
    const char* file;
    int line;
    const char* fmt;
    int arg;
    const char* want;
  } cases[] = {
      {nullptr, 0, "lockmutex - ATTEMPTING TO LOCK (%08x).\n", 0x1234,
       "lockmutex - ATTEMPTING TO LOCK (00001234).\n"},
      {"win\\threads", 77, "freemutex - FREEING (%d).\n", 5, "freemutex - FREEING (5).\nFILE win\\threads LINE 77\n"},
      {"lib/sys/x.cpp", 3, nullptr, 0, "FILE lib/sys/x.cpp LINE 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EXIT(
        {
          expectbox(c.want);
          fatalfile = c.file;
          fatalline = c.line;
          abortmessage(c.fmt, c.arg);
        },
        ::testing::ExitedWithCode(kBoxAsExpected), "");
  }
}

// FATAL stands two lines below this one, so nothing may be put between them without changing the
// 2.
const int kBoomLine = __LINE__ + 2;
void boom() {
  FATAL("test - BOOM %d.\n", 7);
}

TEST_F(FatalDeath, FatalMacroNamesThisFileAndLine) {
  std::string want = "test - BOOM 7.\nFILE lib/sys/fatal_test.cpp LINE " + std::to_string(kBoomLine) + "\n";
  EXPECT_EXIT(
      {
        expectbox(want.c_str());
        boom();
      },
      ::testing::ExitedWithCode(kBoxAsExpected), "");
}

// The message buffer holds 512 bytes, so 511 of the 700 letters remain. The FILE line is added to
// a string afterwards and is not cut with them.
TEST_F(FatalDeath, LongMessageIsCutBeforeTheFileLine) {
  std::string longtext(700, 'A');
  std::string want = std::string(511, 'A') + "FILE f LINE 1\n";
  EXPECT_EXIT(
      {
        expectbox(want.c_str());
        fatalfile = "f";
        fatalline = 1;
        abortmessage("%s", longtext.c_str());
      },
      ::testing::ExitedWithCode(kBoxAsExpected), "");
}

// The mend: a fatal error never ends with the status of success, and the
// box also goes to standard error for whoever runs us without a display.
TEST_F(FatalDeath, EndsWithFailureStatusAndWritesStderr) {
  EXPECT_EXIT(
      {
        fatalfile = nullptr;
        abortmessage("inittimer - BAD TIMER FREQUENCY SPECIFIED %d\n", 0);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "Abort message:\ninittimer - BAD TIMER FREQUENCY SPECIFIED 0");
}

TEST_F(FatalDeath, SecondAbortWhileBoxIsUpReturnsAtOnce) {
  EXPECT_EXIT(
      {
        os::setmessageboxcapture([](const char*, const char*, unsigned) {
          // A second box would end the child with kBoxDiffers; the line printed after the inner
          // call shows that it came back while the first box was open.
          static int boxes = 0;
          if (++boxes > 1) _exit(kBoxDiffers);
          abortmessage("second - FROM INSIDE THE BOX.\n");
          std::fprintf(stderr, "second call returned\n");
          return os::IDCANCEL;
        });
        abortmessage("first - ERROR.\n");
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "second call returned");
}

// Primary thread: orderly exit through the exit list. Other threads: the
// process ends at once and the exit list does not run.
TEST_F(FatalDeath, ExitListRunsOnlyForThePrimaryThread) {
  EXPECT_EXIT(
      {
        os::setmessageboxcapture([](const char*, const char*, unsigned) { return os::IDOK; });
        onexit([] { std::fprintf(stderr, "exit list ran\n"); });
        abortmessage("primary - ERROR.\n");
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "exit list ran");
  EXPECT_EXIT(
      {
        os::setmessageboxcapture([](const char*, const char*, unsigned) { return os::IDOK; });
        onexit([] { _exit(kBoxDiffers); });
        std::thread([] { abortmessage("worker - ERROR.\n"); }).join();
        _exit(kBoxDiffers);  // not reached: the worker ended the process
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "worker - ERROR");
}

// A machine that can give no more threads (the failure the box may report)
// still ends the program with the fatal status, not by an uncaught error.
TEST_F(FatalDeath, EndsWithTheFatalStatusWhenNoThreadCanBeStarted) {
  if (!fmtest::kAddressSpaceCanBeHeld) GTEST_SKIP() << "the sanitizer's shadow needs the address space";
  // With the address space held, the watchdog thread cannot start, so abortmessage skips std::exit
  // and the exit list and ends through _Exit with the same status.
  EXPECT_EXIT(
      {
        os::setmessageboxcapture([](const char*, const char*, unsigned) { return os::IDOK; });
        fmtest::HoldAddressSpace();
        abortmessage("inittimer - FAILED TO CREATE TIMER THREAD.\n");
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "FAILED TO CREATE TIMER THREAD");
}

// The error is raised on a second thread because abortrelease runs only off the primary thread;
// for the same reason prepare receives 0.
TEST_F(FatalDeath, AbortHooksRunAroundTheBox) {
  EXPECT_EXIT(
      {
        os::setmessageboxcapture([](const char*, const char*, unsigned) {
          std::fprintf(stderr, "box;");
          return os::IDOK;
        });
        abortprepare = [](int primary) { std::fprintf(stderr, "prepare %d;", primary); };
        abortrelease = [] { std::fprintf(stderr, "release;"); };
        std::thread([] { abortmessage("x"); }).join();
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "prepare 0;.*box;release;");
}

TEST_F(FatalDeath, ExitProgramRunsExitListLastFirstWithStatusZero) {
  EXPECT_EXIT(
      {
        onexit([] { std::fprintf(stderr, "first registered\n"); });
        onexit([] { std::fprintf(stderr, "second registered\n"); });
        exitprogram();
      },
      ::testing::ExitedWithCode(0), "second registered\nfirst registered");
}

// A fatal error raised by an exit function, and exitprogram called from one,
// end the process at once instead of entering exit() a second time.
TEST_F(FatalDeath, ErrorsWhileExitingDoNotExitTwice) {
  // The cleanup was registered last and so runs first. exitprogram has already set gExiting, so
  // abortmessage passes over std::exit and ends with _Exit(FATAL_EXIT_STATUS).
  EXPECT_EXIT(
      {
        os::setmessageboxcapture([](const char*, const char*, unsigned) { return os::IDOK; });
        onexit([] { std::fprintf(stderr, "earlier function skipped\n"); });
        onexit([] { abortmessage("cleanup - FAILED.\n"); });
        exitprogram();
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "cleanup - FAILED");
  // The inner exitprogram finds gExiting set, flushes the streams and ends with its own status, 0.
  EXPECT_EXIT(
      {
        onexit([] { std::fprintf(stderr, "still ran\n"); });
        onexit([] { exitprogram(); });
        exitprogram();
      },
      ::testing::ExitedWithCode(0), "");
}

// A 33rd entry, if kept, would be taken off the list first and end the child with kBoxDiffers;
// status 0 shows that it was dropped.
TEST_F(FatalDeath, ExitListHoldsThirtyTwoFunctions) {
  EXPECT_EXIT(
      {
        static int ran = 0;
        for (int i = 0; i < 32; ++i) onexit([] { ++ran; });
        onexit([] { _exit(kBoxDiffers); });  // the 33rd is dropped
        // Registered before the others, so it runs after all 32 of them.
        exitprogram();
      },
      ::testing::ExitedWithCode(0), "");
}

// A null channel prints whatever the level, and a level equal to the threshold still prints: 5
// passes a threshold of 5, 6 does not.
TEST(DebugMsg, PrintsOnlyUpToTheChannelThreshold) {
  struct Case {
    const int* channel;
    int level;
    bool printed;
  };
  static const int zero = 0, five = 5;
  std::vector<Case> cases = {{nullptr, 1, true}, {nullptr, 16, true}, {&five, 5, true}, {&five, 6, false}};
  for (int level = 1; level <= 16; ++level) cases.push_back({&zero, level, false});
  cases.push_back({&debuggfxchannel, 1, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    ::testing::internal::CaptureStdout();
    debugmsg(c.channel, c.level, "[FILE] trace %d\n", c.level);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, c.printed ? "[FILE] trace " + std::to_string(c.level) + "\n" : "");
  }
}

TEST(DebugMsg, CutsLongTraces) {
  std::string big(2000, 'x');
  ::testing::internal::CaptureStdout();
  debugmsg(nullptr, 1, "%s", big.c_str());
  EXPECT_EQ(::testing::internal::GetCapturedStdout().size(), 1023u);
}

// The order in SetUp matters: debugprintf does nothing below level 2, and the form feed puts the
// cursor on the top row, which must be 0 by then. TearDown restores top and attribute because the
// console outlives the test.
class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    debuglevel = 2;
    consolesettop(0);
    consolesetattribute(7);
    debugprintf("\f");
  }
  void TearDown() override {
    consolesettop(0);
    consolesetattribute(7);
  }
  static std::vector<unsigned char> cells() {
    std::vector<unsigned char> v(CONSOLE_BYTES);
    consolecopy(v.data());
    return v;
  }
  static int at(int row, int column) { return row * 160 + column * 2; }
  // Writes one marker character at the start of every row.
  static void markrows() {
    for (int r = 0; r < 25; ++r) {
      consolesetcursor(at(r, 0));
      debugprintf("%c", 'A' + r);
    }
  }
};

TEST_F(Console, WritesCharacterAndAttributeCells) {
  consolesetcursor(at(3, 0));
  debugprintf("Hi");
  auto c = cells();
  EXPECT_EQ(c[at(3, 0)], 'H');
  EXPECT_EQ(c[at(3, 0) + 1], 7);
  EXPECT_EQ(c[at(3, 1)], 'i');
  EXPECT_EQ(consolecursor(), at(3, 2));
}

// The target is (column / 8 + 1) * 8, so a tab moves even from a multiple of 8: column 8 goes to
// 16.
TEST_F(Console, TabMovesToTheNextMultipleOfEight) {
  struct Case {
    int from, to;
  } cases[] = {{0, 8}, {3, 8}, {7, 8}, {8, 16}, {15, 16}, {70, 72}};
  for (const Case& c : cases) {
    consolesetcursor(at(4, c.from));
    debugprintf("\t");
    EXPECT_EQ(consolecursor(), at(4, c.to)) << "from column " << c.from;
  }
}

TEST_F(Console, AttributeByteIsTakenNotPrinted) {
  consolesetcursor(at(0, 0));
  // The literal is split because a hex escape takes all the hex digits that follow it: joined, b
  // and c would become part of the attribute's escape.
  debugprintf("a\x0e\x1f" "bc");
  auto c = cells();
  EXPECT_EQ(c[at(0, 0)], 'a');
  EXPECT_EQ(c[at(0, 0) + 1], 7);
  EXPECT_EQ(c[at(0, 1)], 'b');
  EXPECT_EQ(c[at(0, 1) + 1], 0x1f);
  EXPECT_EQ(c[at(0, 2)], 'c');
  EXPECT_EQ(c[at(0, 2) + 1], 0x1f);
  EXPECT_EQ(consolecursor(), at(0, 3));
  // A trailing 14 has no attribute to take and reads nothing past the text.
  debugprintf("d\x0e");
  EXPECT_EQ(consoleattribute(), 0x1f);
  EXPECT_EQ(consolecursor(), at(0, 4));
}

TEST_F(Console, ControlCharacters) {
  consolesetcursor(at(2, 5));
  debugprintf("\b");
  EXPECT_EQ(consolecursor(), at(2, 4));
  consolesetcursor(0);
  debugprintf("\b");
  EXPECT_EQ(consolecursor(), 0);  // not before the first cell
  consolesetcursor(at(2, 5));
  debugprintf("\n");
  EXPECT_EQ(consolecursor(), at(3, 0));
  // With the top at 6, both the vertical tab and the form feed send the cursor to row 6; the form
  // feed also clears the cells.
  consolesettop(6);
  consolesetcursor(at(20, 9));
  debugprintf("\v");
  EXPECT_EQ(consolecursor(), at(6, 0));
  debugprintf("\x01\x07\x1f");  // other control characters are ignored
  EXPECT_EQ(consolecursor(), at(6, 0));
  EXPECT_EQ(cells(), std::vector<unsigned char>(CONSOLE_BYTES, 0));
  debugprintf("xyz\f");
  EXPECT_EQ(cells(), std::vector<unsigned char>(CONSOLE_BYTES, 0));
  EXPECT_EQ(consolecursor(), at(6, 0));
}

// z goes to byte 3998 and moves the cursor to 4000, one past the end, without a scroll. Y then
// moves rows 6 to 24 up to 5 to 23, so z ends in row 23 and F, the marker of row 5, is lost.
TEST_F(Console, ScrollMovesOnlyRowsBelowTheTop) {
  markrows();
  consolesettop(5);
  consolesetcursor(at(24, 79));
  debugprintf("zY");  // z fills the last cell, Y needs a scroll
  auto c = cells();
  for (int r = 0; r < 5; ++r) EXPECT_EQ(c[at(r, 0)], 'A' + r) << "row " << r;
  for (int r = 5; r < 24; ++r) EXPECT_EQ(c[at(r, 0)], 'A' + r + 1) << "row " << r;
  EXPECT_EQ(c[at(23, 79)], 'z');
  EXPECT_EQ(c[at(24, 0)], 'Y');
  for (int col = 1; col < 80; ++col) EXPECT_EQ(c[at(24, col)], 0);
  EXPECT_EQ(consolecursor(), at(24, 1));
}

// A line feed scrolls at once, unlike a character in the last cell, and leaves the cursor at 3840.
// The q therefore needs no second scroll, and Y, the marker of row 24, stays in row 23.
TEST_F(Console, LineFeedOnTheLastRowScrollsOnce) {
  markrows();
  consolesetcursor(at(24, 3));
  debugprintf("\n");
  auto c = cells();
  for (int r = 0; r < 24; ++r) EXPECT_EQ(c[at(r, 0)], 'A' + r + 1) << "row " << r;
  EXPECT_EQ(c[at(24, 0)], 0);
  EXPECT_EQ(consolecursor(), at(24, 0));
  debugprintf("q");
  EXPECT_EQ(cells()[at(23, 0)], 'Y');  // printing did not scroll again
}

// From column 75 the tab goes to column 80, which on the last row is offset 4000. The tab itself
// does not scroll; the k does, and lands in column 0.
TEST_F(Console, TabPastTheLastColumnWrapsOnTheNextCharacter) {
  consolesetcursor(at(24, 75));
  debugprintf("\tk");
  EXPECT_EQ(cells()[at(24, 0)], 'k');
  EXPECT_EQ(consolecursor(), at(24, 1));
}

TEST_F(Console, SilentBelowLevelTwoAndClear) {
  consolesetcursor(at(1, 0));
  debugprintf("abc");
  debuglevel = 1;
  consoleclear();  // ignored while the console is off
  debugprintf("zzz");
  debuglevel = 2;
  auto c = cells();
  EXPECT_EQ(c[at(1, 0)], 'a');
  EXPECT_EQ(c[at(1, 3)], 0);
  consoleclear();
  EXPECT_EQ(cells(), std::vector<unsigned char>(CONSOLE_BYTES, 0));
  EXPECT_EQ(consolecursor(), at(1, 3));  // clearing keeps the cursor
}

// The 256-byte buffer leaves 255 characters, which end at offset 510: row 3, column 15.
TEST_F(Console, LinesAreCutAt255Characters) {
  consolesetcursor(0);
  std::string big(400, 'w');
  debugprintf("%s", big.c_str());
  EXPECT_EQ(consolecursor(), 255 * 2);
}

}  // namespace
