// The game's own cursor: the arrow drawn into the Drawn buffer every frame,
// or the animated wait cursor drawn onto the display during long work.
#pragma once

int InitGameCursor();
// Marks the cursor uninitialised and shows the system cursor again.
void ReleaseGameCursor();
void HideGameCursor();
void ShowGameCursor();
bool IsGameCursorVisible();
