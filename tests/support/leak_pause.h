// Holds LeakSanitizer off for what a scope allocates. For the few tests that
// drive a real X display: SDL unloads the X libraries on quit, and what they
// keep for the process's lifetime is then reported from an unknown module.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define FM_HAVE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FM_HAVE_LSAN 1
#endif
#endif

#ifdef FM_HAVE_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace fmtest {

class LeakCheckPause {
 public:
  LeakCheckPause() {
#ifdef FM_HAVE_LSAN
    __lsan_disable();
#endif
  }
  ~LeakCheckPause() {
#ifdef FM_HAVE_LSAN
    __lsan_enable();
#endif
  }
  LeakCheckPause(const LeakCheckPause&) = delete;
  LeakCheckPause& operator=(const LeakCheckPause&) = delete;
};

}  // namespace fmtest
