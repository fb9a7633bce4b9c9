// The X input focus as the window thread sees it. Without a window manager
// nobody hands the focus back when the window that took it goes (the server
// gives it to the root window, or to none), nor gives it to a window that a
// person clicks: the game's window, told only that it lost the focus, would
// wait for it for good. Window thread only.
#pragma once

struct SDL_Window;

namespace os {

// True when the window may take the keyboard focus for a press that reached
// it: no other window holds the focus (it is with nobody, with the root
// window, with the pointer's window, or with this window), or no window
// manager runs to give the focus to a window clicked; and the pointer is on
// the window, with no other window over it there (so that a press made up
// by the program's test control for a window behind another takes nothing).
// False off X.
bool xmaytakefocus(SDL_Window* window);

}  // namespace os
