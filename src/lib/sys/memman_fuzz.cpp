// Any sequence of reservations, releases, resizes and compactions keeps the
// class lists sound and every block's bytes intact.
#include <cstdio>
#include <cstdlib>

#include "lib/sys/memman.h"
#include "tests/support/memory_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  initmemmansize(64, 0x10000);
  memexercise::Exercise ex(data, size, 40);
  const std::string err = ex.run();
  if (!err.empty()) {
    std::fprintf(stderr, "%s\n", err.c_str());
    std::abort();
  }
  restorememman();
  return 0;
}
