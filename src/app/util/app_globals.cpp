#include "app/util/app_globals.h"

#include "main/app_main.h"
#include "app/util/cursor.h"

os::hwnd gMainWindow = 0;
Screen* gCurrentScreen = nullptr;
uint32_t gTickNow = 0;
uint32_t gLastInputTime = 0;
int32_t gScreenWidth = 800, gScreenHeight = 600, gScreenDepth = 16;
Rect gScreenRect{0, 0, 800, 600};
int32_t gMainWindowDestroyed = 0;
int32_t gExitCleanupDone = 0;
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

