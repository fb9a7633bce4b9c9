#include "app/util/cursor.h"

#include "os/input.h"

namespace {
bool gCursorInitialised = false;
int gCursorVisible = 0;
}  // namespace

int InitGameCursor() {
  os::showcursor(false);
  os::setcursorvisible(false);
  gCursorVisible = 1;
  gCursorInitialised = true;
  return 0;
}

void ReleaseGameCursor() {
  if (!gCursorInitialised) return;
  gCursorInitialised = false;
  os::setcursorvisible(true);
  os::showcursor(true);
}

void HideGameCursor() { --gCursorVisible; }
void ShowGameCursor() { ++gCursorVisible; }
bool IsGameCursorVisible() { return gCursorVisible > 0; }
