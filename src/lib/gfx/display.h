// The display as the window code sees it: the display and hidden window
// records, the scratch window that takes drawing when a surface cannot be
// locked, and the surface lock. The display configuration fills these in;
// until a display is made there are no surfaces, so only memory windows
// are ever selected.
#pragma once
#include <cstdint>

struct Window;
struct DisplaySurface;

// Set by the display configuration; 0 when absent.
extern Window* gdisplaywindow;
extern Window* ghiddenwindow;
extern Window* gscratchwindow;

// Depth of the display mode, 0 before graphics start-up.
int displaydepth();
int isdisplaymodex();

// Makes surface the locked one and writes its address and pitch into the
// window. A null surface just unlocks. 1 on success, 0 when it cannot lock.
int locksurface(DisplaySurface* surface, Window* window);
void unlocksurface();
void releasesurface(DisplaySurface* surface);
// Gives the display up for a moment during long drawing; 0 when the
// surface could not be taken again.
int relockdisplay();
