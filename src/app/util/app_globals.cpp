#include "app/util/app_globals.h"

#include "app/main/app_main.h"
#include "app/util/cursor.h"

AppMachine gAppMachine;
uint32_t gTickNow = 0;
uint32_t gLastInputTime = 0;
int32_t gScreenWidth = 800, gScreenHeight = 600, gScreenDepth = 16;
int gAudioStarted = 0;

namespace {
bool gActive = true;
}  // namespace

bool IsAppActive() { return gActive; }

void SetAppActive(bool active) { gActive = active; }

void DeactivateApplication() {
  if (!gActive) return;
  DeactivateGameParts();
  ReleaseGameCursor();
  gActive = false;
}

