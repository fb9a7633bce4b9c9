#include "app/util/app_globals.h"

#include "app/util/cursor.h"

os::hwnd gMainWindow = 0;
Screen* gCurrentScreen = nullptr;
uint32_t gTickNow = 0;
uint32_t gLastInputTime = 0;
int32_t gScreenWidth = 800, gScreenHeight = 600, gScreenDepth = 16;
int gAudioStarted = 0;

namespace {
AppServices gServices;
bool gActive = true;
}  // namespace

void SetAppServices(const AppServices& services) { gServices = services; }

int IdleStep() { return gServices.idleStep ? gServices.idleStep() : 1; }

bool IsAppActive() { return gActive; }

void SetAppActive(bool active) { gActive = active; }

void DeactivateApplication() {
  if (!gActive) return;
  if (gServices.deactivate) gServices.deactivate();
  ReleaseGameCursor();
  gActive = false;
}

void UpdateAllSounds(int flag) {
  if (gServices.updateAllSounds) gServices.updateAllSounds(flag);
}
