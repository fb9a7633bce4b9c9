// State that the utility layer shares with the application's start-up, main
// loop and window procedure.
#pragma once
#include <cstdint>

#include "app/util/rect.h"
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
// The whole screen, (0, 0) to (800, 600).
extern Rect gScreenRect;
// Set when the queue window has received WM_DESTROY: the main loop and the
// modal loops end on it.
extern int32_t gMainWindowDestroyed;
// Set once the main loop's idle step has run the exit clean-up.
extern int32_t gExitCleanupDone;
// Non-zero while the game audio layer has the sound system running.
extern int gAudioStarted;

// Whether the application is active; drawing and sound happen only then.
// It is active from the start until it is deactivated.
bool IsAppActive();
// Marks the application active again (the reactivation path).
void SetAppActive(bool active);
// Once per deactivation: the game's share (DeactivateGameParts), then the
// game cursor is released and the application marked inactive.
void DeactivateApplication();
