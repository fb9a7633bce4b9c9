// State that the utility layer shares with the application's start-up, main
// loop and window procedure.
#pragma once
#include <cstdint>

#include "os/window.h"

class Screen;

// What one machine's application holds for the whole run of the program.
// Several machines of one process (the network round tests) each keep one
// and swap it in whole, with the game's records of the machine.
struct AppMachine {
  os::hwnd mainWindow = 0;
  Screen* currentScreen = nullptr;
};
extern AppMachine gAppMachine;
// The hidden queue window of the primary thread.
inline os::hwnd& gMainWindow = gAppMachine.mainWindow;
// The screen on top.
inline Screen*& gCurrentScreen = gAppMachine.currentScreen;
// The main loop's millisecond time, taken at each pass (os::ticks()).
extern uint32_t gTickNow;
// Milliseconds of the last mouse or key input.
extern uint32_t gLastInputTime;
// The display mode the game runs in.
extern int32_t gScreenWidth, gScreenHeight, gScreenDepth;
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
