// The display record and the display state that the window thread, the
// input code and the graphics layer share. The window thread keeps the
// window's part of it; the graphics layer adds and keeps the rest.
#pragma once
#include <atomic>
#include <cstdint>

#include "os/window.h"

struct Mutex;

// The window thread and the primary thread both read and write the window's
// fields, hence atomics.
struct WinDisplay {
  std::atomic<int> width{0};   // requested, then actual client width
  std::atomic<int> height{0};  // and height
  std::atomic<os::hwnd> window{0};  // the display window, 0 while none exists
  std::atomic<uint8_t> fullscreen{0};
  // Windowed: the screen position of the client area (-8192 before the
  // first placement). Full screen: the offset that centres a smaller mode.
  std::atomic<int> x{-8192};
  std::atomic<int> y{-8192};
  // Screen position of the client area's top-left corner.
  std::atomic<int> clientx{0};
  std::atomic<int> clienty{0};
};

// The one static record; a null display argument means this one.
extern WinDisplay windisplay;
inline WinDisplay* displayof(WinDisplay* d) { return d ? d : &windisplay; }

// Whether the display window is the active one (set by WM_ACTIVATEAPP).
extern std::atomic<int> displayactive;

// Display state kept for everyone that reads it: the mode in use and the
// display options (bit 0 full screen, bit 5 resizable window frame, ...).
extern std::atomic<int> displaywidth;
extern std::atomic<int> displayheight;
extern std::atomic<int> displayflags;
// Style bits added to the display window's style (default WS_VISIBLE).
extern std::atomic<uint32_t> windowstyle;

// The display mutex: made by the graphics layer; null until then (locking a
// null mutex does nothing), so that painting never overlaps a locked surface.
extern std::atomic<Mutex*> displaymutex;
// Run on the window thread when it is stopped with a display still up:
// disposes of it. Null while no display exists.
extern std::atomic<void (*)(WinDisplay*)> disposedisplayhook;
// Ends drawing on the primary thread (before a forced exit). Null: nothing.
extern std::atomic<void (*)()> enddrawinghook;
