#include "front/tee_off.h"

#include <cstdio>

#include "app/util/app_flags.h"

void StartDefaultGame() {
  std::fprintf(stderr,
               "Fairmoor Links: started; the menus and round play are not built yet, so the game stops here.\n");
  gQuitRequested = 1;
}
