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
// The window has lost what it showed (exposed, resized): the last frame is
// shown whole again. On the owning thread.
void showwholeframe(hwnd window);
// Whether the picture, fitted to the window (see fitpicture), fills it.
bool picturefills(int windoww, int windowh, int picturew, int pictureh);
// A picture pixel to a window pixel that code which scales window pixels to
// the picture's by the window's size takes for it: the pointer as the
// polling code reads it where bars are beside the picture.
void picturetostretched(int windoww, int windowh, int picturew, int pictureh, int* x, int* y);
// Whether SDL's video runs on a driver without a screen (dummy, offscreen);
// before it starts, whether such a driver is asked for.
bool headlessvideo();

}  // namespace os
