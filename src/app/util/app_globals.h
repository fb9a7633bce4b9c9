// State and services that the utility layer shares with the application's
// start-up, main loop and window procedure.
//
// The utility layer sits below the modules that own the main loop, the game
// audio and the screens, so it cannot call them directly: the globals live
// here, and the services of the layers above are function hooks that those
// layers install at start-up. Until a hook is installed its service does the
// part that belongs to this layer only.
#pragma once
#include <cstdint>

#include "os/window.h"

class Screen;

// The hidden queue window of the primary thread.
extern os::hwnd gMainWindow;
// The screen on top.
extern Screen* gCurrentScreen;
// The main loop's millisecond time, taken at each pass (os::ticks()).
extern uint32_t gTickNow;
// Milliseconds of the last mouse or key input.
extern uint32_t gLastInputTime;
// The display mode the game runs in.
extern int32_t gScreenWidth, gScreenHeight, gScreenDepth;
// Non-zero while the game audio layer has the sound system running.
extern int gAudioStarted;

// Hooks of the layers above.
struct AppServices {
  // One idle pass of the main loop; non-zero when the caller should wait.
  int (*idleStep)() = nullptr;
  // The higher layers' share of a deactivation: voice chat, game audio, and
  // telling the game that the display is lost.
  void (*deactivate)() = nullptr;
  // Updates every live sound object of the game audio layer.
  void (*updateAllSounds)(int flag) = nullptr;
};
void SetAppServices(const AppServices& services);

int IdleStep();
// Whether the application is active; drawing and sound happen only then.
// It is active from the start until it is deactivated.
bool IsAppActive();
// Marks the application active again (the reactivation path).
void SetAppActive(bool active);
// Once per deactivation: the higher layers' hook, then the game cursor is
// released and the application marked inactive.
void DeactivateApplication();
void UpdateAllSounds(int flag);
