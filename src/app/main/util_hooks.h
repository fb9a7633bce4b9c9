// The utility layer sits below the brushes, the animations and the screens,
// yet its game cursor draws a brush and a shell animation, and its keyboard
// modal loop hands keys to a screen and answers into a dialog. Start-up
// installs these hooks so that it can.
#pragma once
#include "app/util/cursor.h"
#include "app/util/error_box.h"

// The cursor's arrow brush ("mouseptr.fsh" of the menus folder) and wait
// animation ("animwait.fsh" of the menus folder, looping at 7 frames a
// second straight onto the display).
CursorArtHooks GameCursorArt();
// Keys go to the dialog's Screen::KeyDown; the answer goes into the in-round
// message dialog's result.
KeyModalHooks GameKeyModalHooks();
// Raises or lowers the current game's modal-dialog flag; nothing while no
// game exists.
void SetGameModalDialogFlag(int up);
// All of the above; before the cursor is first initialised.
void InstallUtilityHooks();

constexpr const char* kCursorArrowFile = "mouseptr.fsh";
constexpr const char* kWaitAnimationFile = "animwait.fsh";
constexpr int32_t kWaitAnimationFps = 7;
