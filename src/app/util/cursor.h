// The game's own cursor: the arrow drawn into the Drawn buffer every frame,
// or the wait cursor drawn straight onto the display during long work.
// The system pointer stays hidden while the game cursor is initialised.
#pragma once
#include <cstdint>

struct Brush;
class ShellAnimation;
struct OffscreenBuffer;

// Size of the save-under area at the cursor.
constexpr int32_t kCursorSize = 25;

// The arrow is a brush and the wait animation a shell animation, both of
// layers above this one: start-up installs how they are made, drawn and
// freed. Without the hooks the cursor works but shows nothing.
struct CursorArtHooks {
  // The arrow ("mouseptr.fsh" of the menus folder), loaded and locked; null
  // when there is none.
  Brush* (*loadArrow)() = nullptr;
  void (*freeArrow)(Brush* arrow) = nullptr;
  // The arrow's centre point: where the mouse is, from its top-left corner.
  void (*arrowCentre)(const Brush* arrow, int32_t* x, int32_t* y) = nullptr;
  // Draws the arrow with its centre point at (x, y).
  void (*drawArrow)(Brush* arrow, OffscreenBuffer* target, int32_t x, int32_t y) = nullptr;
  // The wait animation ("animwait.fsh", looping, straight onto the display);
  // null when it could not be made.
  ShellAnimation* (*newWaitAnimation)() = nullptr;
  void (*deleteWaitAnimation)(ShellAnimation* animation) = nullptr;
  void (*startWaitAnimation)(ShellAnimation* animation) = nullptr;
  // Stops it without erasing: the cursor puts the display back itself.
  void (*stopWaitAnimation)(ShellAnimation* animation) = nullptr;
  // Moves it to (x, y) and draws its current frame.
  void (*drawWaitAnimation)(ShellAnimation* animation, int32_t x, int32_t y) = nullptr;
};
void SetCursorArtHooks(const CursorArtHooks& hooks);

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
