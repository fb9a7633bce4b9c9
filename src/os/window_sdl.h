// For the rest of the os layer only (the display): the SDL side of windows.
#pragma once
#include "os/window.h"

struct SDL_Window;

namespace os {

// The SDL window of a window made with WS_VISIBLE, null otherwise. Use it
// only on the thread that owns the window.
SDL_Window* sdlwindow(hwnd window);
// The window that has the SDL window, 0 when none exists.
hwnd sdlwindowhandle();
// The size mouse coordinates are scaled to (see setlogicalsize).
bool getlogicalsize(hwnd window, int* width, int* height);
// The display's part of an SDL window (its renderer) goes before the window
// does; called on the owning thread (os/display.cpp).
void sdlwindowclosing(SDL_Window* window);
// Whether SDL's video runs on a driver without a screen (dummy, offscreen);
// before it starts, whether such a driver is asked for.
bool headlessvideo();

}  // namespace os
