#include "app/main/startup.h"

#include "app/util/app_globals.h"
#include "app/util/random.h"
#include "os/time.h"

int StartUpGame() {
  const uint32_t first = os::ticks();
  SeedRandom(first, os::ticks());
  return 0;
}

void ShutdownGame() {}

void ClearAppActive() { SetAppActive(false); }
