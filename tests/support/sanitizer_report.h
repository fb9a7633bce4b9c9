// A sanitizer's report in what a program started by a test wrote. In the
// sanitizer tree the game and the test servers are built with
// AddressSanitizer and UndefinedBehaviorSanitizer; a report there is a fault
// of the program even where the test's own checks pass (a recovered
// undefined-behaviour report, a leak found at its exit), so the harness that
// started it looks for one in the program's output and fails the test.
#pragma once
#include <algorithm>
#include <string>

// FM_UNDER_ASAN: this test program is built with AddressSanitizer, and so
// are the programs of its tree that it starts.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FM_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FM_UNDER_ASAN 1
#endif

// FM_UNDER_TSAN: this test program, and the programs of its tree, are built
// with ThreadSanitizer (the FM_TSAN tree).
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FM_UNDER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define FM_UNDER_TSAN 1
#endif

namespace fmtest {

// The first report, from the start of its line, at most maxBytes of it;
// "" when the output holds none.
inline std::string SanitizerReport(const std::string& output, size_t maxBytes = 8000) {
  // The lines each sanitizer begins a report with (UndefinedBehaviorSanitizer's
  // is "FILE:LINE:COL: runtime error: WHAT"; ThreadSanitizer warns and goes on).
  static const char* const kMarks[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: ",
                                       "SUMMARY: UndefinedBehaviorSanitizer", "WARNING: ThreadSanitizer"};
  size_t first = std::string::npos;
  for (const char* mark : kMarks) first = std::min(first, output.find(mark));
  if (first == std::string::npos) return "";
  const size_t line = output.rfind('\n', first);
  const size_t from = line == std::string::npos ? 0 : line + 1;
  return output.substr(from, maxBytes);
}

}  // namespace fmtest
