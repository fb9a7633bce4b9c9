#include "lib/gfx/display.h"

#include "lib/gfx/ddraw.h"
#include "lib/gfx/window.h"
#include "lib/sys/windisplay.h"

Window* gdisplaywindow = nullptr;
Window* ghiddenwindow = nullptr;
Window* gscratchwindow = nullptr;

// 0 while no display is configured.
int displaydepth() { return windisplay.displaywin ? windisplay.depth : 0; }

int isdisplaymodex() { return windisplay.modex; }

int locksurface(DisplaySurface* surface, Window* window) { return locksurface(&windisplay, surface, window); }

void unlocksurface() { unlocksurface(&windisplay); }

// The display's own surfaces go with the display; only an unlock is due.
void releasesurface(DisplaySurface* surface) {
  if (surface && windisplay.locked == surface) unlocksurface(&windisplay);
}

int relockdisplay() { return currentwindow.surface == nullptr ? 1 : relocksurface(&windisplay); }
