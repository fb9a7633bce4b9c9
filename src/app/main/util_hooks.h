// The utility layer sits below the brushes and the animations, yet its game
// cursor draws a brush and a shell animation. Start-up installs these hooks
// so that it can.
#pragma once
#include "app/util/cursor.h"

// The cursor's arrow brush ("mouseptr.fsh" of the menus folder) and wait
// animation ("animwait.fsh" of the menus folder, looping at 7 frames a
// second straight onto the display).
CursorArtHooks GameCursorArt();
// All of the above; before the cursor is first initialised.
void InstallUtilityHooks();

constexpr const char* kCursorArrowFile = "mouseptr.fsh";
constexpr const char* kWaitAnimationFile = "animwait.fsh";
constexpr int32_t kWaitAnimationFps = 7;
