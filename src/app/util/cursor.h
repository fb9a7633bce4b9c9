// The game's own cursor: the arrow drawn into the Drawn buffer every frame,
// or the wait cursor drawn straight onto the display during long work.
// The system pointer stays hidden while the game cursor is initialised.
#pragma once
#include <cstdint>

// Size of the save-under area at the cursor.
constexpr int32_t kCursorSize = 25;

// The cursor's art in the menus folder: the arrow brush, drawn with its
// centre point at the mouse, and the wait animation, looping straight onto
// the display.
constexpr const char* kCursorArrowFile = "mouseptr.fsh";
constexpr const char* kWaitAnimationFile = "animwait.fsh";
constexpr int32_t kWaitAnimationFps = 7;

// Hides the system pointer, loads the arrow and the wait animation, makes
// the save-under windows; visible count 1. A missing arrow or animation
// leaves the cursor invisible but working. 0.
int InitGameCursor();
// Marks the cursor uninitialised, frees its art and save-unders (the next
// InitGameCursor makes them again) and shows the system pointer again.
void ReleaseGameCursor();
void SetWaitCursor(int on);
inline void BeginWaitCursor() { SetWaitCursor(1); }
// In wait mode: reads the mouse and redraws the wait cursor there.
void StepWaitCursor();
// Draws the cursor for this frame (from FlushScreen).
void DrawGameCursor();
// Puts back the pixels under the cursor where it was last drawn.
void RestoreCursorBackground();
void HideGameCursor();
void ShowGameCursor();
bool IsGameCursorVisible();

// Empty operations that older code still calls.
void WaitCursorStub();
void CursorStub();
void StubReturn();
int StubReturnZero();
int StubReturnZero1(int32_t);
int StubReturnZero3(int32_t, int32_t, int32_t);
void ResetCursorFlag();
