// The X server's errors about the game's own window. Xlib's own answer to
// any of them is to end the process from whatever thread made the call,
// which leaves the game's threads and boxes behind: a window destroyed from
// outside (xdotool windowclose, a misbehaving window manager) is taken as
// its close, and a connection the server cut (xkill, the server gone) ends
// the game at once, its files as they stand.
#pragma once

namespace os {

// Installs the handlers, before SDL's video starts (later calls do
// nothing). Without an X display they are never called.
void watchxerrors();

// True once since the server last said the window is gone.
bool takexwindowlost();

}  // namespace os
