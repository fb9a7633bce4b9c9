// State that the utility layer shares with the application's start-up, main
// loop and window procedure.
#pragma once
#include <cstdint>

#include "app/util/rect.h"
#include "os/window.h"

class Screen;

// What one machine's application holds for the whole run of the program.
// Several machines of one process (the network round tests) each keep one
// and swap it in whole, with the game's records of the machine.
struct AppMachine {
  os::hwnd mainWindow = 0;
  Screen* currentScreen = nullptr;
  int32_t inputBlocked = 0;  // mouse and keys reach no screen while set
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
// It is active from the start until it is deactivated (the queue window's
// procedure does that on WM_ACTIVATE, which a non-fatal error box sends).
bool IsAppActive();
// Marks the application active again (the reactivation path).
void SetAppActive(bool active);

// Messages of the queue window by which the framework's modal loops reach
// the program's top (the queue window's procedure, src/main), which owns the
// idle step and the game's share of a modal dialog. Sent, so they run at
// once, on the primary thread.
//   WM_IDLE_STEP: the loop's queue is empty: one idle step. wParam 1 asks
//   for the main loop's own step, which also runs the exit clean-up once an
//   exit was asked for; the result is the step's (1 while inactive).
//   WM_MODAL_LOOP: wParam 1: a dialog's modal loop begins; the result is the
//   game's modal-dialog flag as it was. wParam 0: the loop has ended, and
//   lParam is the flag to put back.
constexpr uint32_t WM_IDLE_STEP = 0x0A00;
constexpr uint32_t WM_MODAL_LOOP = 0x0A01;
// One idle step, asked of the queue window; 0 when there is none.
int RequestIdleStep(int withExit);
// The main loop's frame: an idle pass shorter than this waits out the rest.
constexpr uint32_t kFramePeriodMs = 16;
// One idle pass (RequestIdleStep) of a loop that waits for input, paced as
// the main loop's frames: a pass that ends early waits out the rest of its
// frame for a message, so that a loop with nothing to do neither draws
// again at once nor holds a core; while the application is inactive, a
// bounded wait for one. Input ends either wait at once. A loop that takes
// only the messages up to lastMessage (a dialog's, leaving the game's in the
// queue for its caller) gives it, so that those left do not end its waits.
void PacedIdleStep(int withExit, uint32_t lastMessage = 0xFFFFFFFFu);
