// The X input focus as the window thread sees it. Without a window manager
// nobody hands the focus back when the window that took it goes: the server
// gives it to the root window (or to none, or to whatever the pointer is
// over), and the game's window, told only that it lost the focus, would
// wait for it for good. Window thread only.
#pragma once

struct SDL_Window;

namespace os {

// True when no other window holds the keyboard focus: it is with nobody,
// with the root window, with the pointer's window, or with this window.
// False off X, and while another program's window has it.
bool xfocusfree(SDL_Window* window);

}  // namespace os
