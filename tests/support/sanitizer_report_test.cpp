// The harness finds the sanitizers' reports as their runtime writes them:
// each fault is made in a child of this (sanitized) test program, and what
// the child wrote is read as a started program's output is read.
#include "tests/support/sanitizer_report.h"

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

#ifdef FM_UNDER_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

#ifdef FM_UNDER_ASAN
// Kept out of the optimiser's sight, so that each fault is made as written.
volatile int gIndex = 16;
volatile int gBig = INT_MAX;
void* volatile gLost = nullptr;

void HeapOverflow() {
  char* p = static_cast<char*>(std::malloc(16));
  std::printf("%d\n", p[gIndex]);
  std::free(p);
}
void SignedOverflow() { std::printf("%d\n", gBig + gIndex); }
void Leak() {
  gLost = std::malloc(40);
  gLost = nullptr;
  __lsan_do_recoverable_leak_check();
}
void Nothing() {}
#endif

#if defined(FM_UNDER_ASAN) || defined(FM_UNDER_TSAN)
// What a child that runs the action writes on its standard output and error,
// with a line of the program's own before it.
std::string ChildOutput(void (*action)()) {
  const fmtest::TempDir dir("fm-sanreport");
  const std::string path = dir.path() + "/output";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen(path.c_str(), "w", stdout)) dup2(fileno(stdout), 2);
    std::printf("a line of the program's own\n");
    std::fflush(stdout);
    action();
    std::fflush(nullptr);
    _exit(0);
  }
  waitpid(pid, nullptr, 0);
  std::ifstream f(path);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
#endif

TEST(SanitizerReport, FindsEachSanitizersReportAsItsRuntimeWritesIt) {
#ifndef FM_UNDER_ASAN
  GTEST_SKIP() << "this tree is built without the sanitizers";
#else
  const struct {
    const char* name;
    void (*action)();
    const char* firstLineHas;  // "" for no report
  } cases[] = {
      {"heap overflow", HeapOverflow, "ERROR: AddressSanitizer: heap-buffer-overflow"},
      {"signed overflow", SignedOverflow, "runtime error: signed integer overflow"},
      {"leak", Leak, "ERROR: LeakSanitizer: detected memory leaks"},
      {"no fault", Nothing, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = ChildOutput(c.action);
    const std::string report = fmtest::SanitizerReport(output);
    if (!*c.firstLineHas) {
      EXPECT_EQ(report, "") << output;
      continue;
    }
    ASSERT_NE(report, "") << output;
    // From the report's first line on, none of the program's own before it.
    EXPECT_NE(report.substr(0, report.find('\n')).find(c.firstLineHas), std::string::npos) << report;
    EXPECT_EQ(report.find("a line of the program's own"), std::string::npos) << report;
  }
#endif
}

#ifdef FM_UNDER_TSAN
// Two threads write one plain int, with nothing between them.
int gShared = 0;
void Race() {
  std::thread other([] { gShared = 1; });
  gShared = 2;
  other.join();
}
#endif

TEST(SanitizerReport, FindsThreadSanitizersRaceReport) {
#ifndef FM_UNDER_TSAN
  GTEST_SKIP() << "this tree is built without ThreadSanitizer";
#else
  const std::string output = ChildOutput(Race);
  const std::string report = fmtest::SanitizerReport(output);
  ASSERT_NE(report, "") << output;
  EXPECT_NE(report.substr(0, report.find('\n')).find("WARNING: ThreadSanitizer: data race"), std::string::npos)
      << report;
  EXPECT_EQ(report.find("a line of the program's own"), std::string::npos) << report;
#endif
}

}  // namespace
