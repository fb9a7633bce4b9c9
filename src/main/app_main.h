// The program's spine: the hidden queue window of the primary thread and
// its procedure, the initialisation, the main loop with its idle step, the
// forwarding of the display window's messages from the library's window
// thread, and the activation and shutdown paths.
#pragma once
#include <cstdint>
#include <string>

#include "app/util/rect.h"
#include "lib/sys/windisplay.h"
#include "os/window.h"

extern os::hwnd gLibWindow;

constexpr uint32_t WM_APP_PRIVATE = 0x0800;

// ---- window procedure (primary thread)
os::lresult MainWindowProc(os::hwnd window, uint32_t message, os::wparam wp, os::lparam lp);
// Once per deactivation (WM_ACTIVATE inactive, which a non-fatal error box
// sends too): voice recording blocked, the game audio stopped, the restore
// made pending, a network game's dialog flag raised, then the game cursor
// released and the application marked inactive.
void DeactivateApplication();
// Whether the display window exists and has the focus.
int libwindowactive();
void ShowDebugMessage(const char* text);
// Whether the restore after a reactivation is still to run.
bool RestorePending();

// ---- forwarding (library window thread)
int ForwardWindowMessage(WinDisplay* display, os::hwnd window, uint32_t message, os::wparam wp, os::lparam lp,
                         os::lresult* result);
// The messages registered for forwarding, in registration order.
extern const uint32_t kForwardedMessages[];
extern const int kForwardedMessageCount;

// ---- start, loop, end
// The exit status of a start refused because the installation's game runs.
constexpr int kSecondInstanceExitStatus = 1;
void SetSystemKeyHook(int remove);
bool InitApplication();
// One idle pass of the main loop (and of the modal loops): one frame while
// active. Returns 1 while the application is inactive (the caller may wait
// for a message), else 0; inactive, a network game's screen is still
// ticked, with nothing shown.
int IdleStep();
// The same pass without the way out that IdleStep takes on an exit
// request: for the modal loops, whose dialog that clean-up would free under
// them. The exit waits for the main loop.
int ModalIdleStep();
// The clean-up of every way out; runs once.
void ExitCleanup();
// The message loop of the main thread; returns the code of the WM_QUIT that
// ended it, else 0.
int RunMainLoop();
int FairmoorMain(int argc, char** argv);
// The game cursor and the display are released by the shutdown or by the
// end of FairmoorMain, whichever comes first; never twice.
void NoteGameCursorReady();
void ReleaseGameCursorOnce();
void DisposeDisplayOnce();
// The test-only control, when the environment asks for it, with the game's
// answer to "state".
void StartTestControl();
std::string TestControlState();
