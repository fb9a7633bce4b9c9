#include "lib/gfx/display.h"

#include "lib/gfx/window.h"

Window* gdisplaywindow = nullptr;
Window* ghiddenwindow = nullptr;
Window* gscratchwindow = nullptr;

int displaydepth() { return gdisplaywindow ? (gdisplaywindow->bpp == 15 ? 15 : gdisplaywindow->bpp) : 0; }

int isdisplaymodex() { return 0; }

// No display surfaces exist yet: only the null surface can be "locked".
int locksurface(DisplaySurface* surface, Window*) { return surface == nullptr ? 1 : 0; }

void unlocksurface() {}

void releasesurface(DisplaySurface*) {}

int relockdisplay() { return currentwindow.surface == nullptr ? 1 : 0; }
