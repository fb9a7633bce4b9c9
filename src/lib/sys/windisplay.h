// The display record and the display state that the window thread, the
// input code and the graphics layer share. The window thread keeps the
// window's part of it; the graphics layer adds and keeps the rest.
#pragma once
#include <atomic>
#include <cstdint>

#include "os/window.h"

struct Mutex;
struct Window;
struct DisplaySurface;
namespace os {
struct DisplayDevice;
}

// One display mode of the driver's list.
struct ModeEntry {
  uint32_t width;
  uint32_t height;
  uint32_t refresh;  // 0 when the driver gives none
  uint32_t flags;    // capability bits (low 16), alpha 0x1, z 0x2, ModeX 0x4, failed 0x80000000
  uint16_t pages;    // 1 + back buffers
  uint8_t bpp;       // bits per pixel of the format
  uint8_t depth;     // red + green + blue mask bits for 16-bit formats, else bpp
};
constexpr uint32_t MODE_FAILED = 0x80000000u;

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

  // The graphics part, kept by the display code (lib/gfx) on the window
  // thread and under the display mutex.
  os::DisplayDevice* ddraw = nullptr;  // null while the device is not open
  int modecount = 0;                   // capacity while filling, then the count
  int modeindex = -1;                  // -1: the default mode
  ModeEntry* modes = nullptr;          // block "DDRAWMODES"
  int bpp = 0;                         // requested, then actual bits per pixel
  uint32_t memtype = 0;                // of windows kept in library memory
  int palette = 0;                     // a palette exists (8-bit modes)
  int palbytes = 0, palcount = 0;      // 768 and 256 once the modes are known
  uint8_t palentries[256][4] = {};
  uint16_t palfirst = 256, pallast = 0xFFFF;  // changed range; empty as given
  uint8_t blit = 0, sysmem = 0, libmem = 0, pageswanted = 2;
  Window* scratch = nullptr;
  DisplaySurface* locked = nullptr;
  uint8_t* lockedaddress = nullptr;
  DisplaySurface* primary = nullptr;
  DisplaySurface* back = nullptr;
  Window* displaywin = nullptr;
  Window* hiddenwin = nullptr;
  uint8_t depth = 0, modexwanted = 0, modex = 0, canflip = 0, bankswitched = 0, pages = 1;
  uint32_t caps = 0;  // the library's capability bits of the device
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
// Ends drawing on the primary thread (before a fatal error's box, the exit
// prompt and a forced exit); the graphics start-up installs it. Null: nothing.
extern std::atomic<void (*)()> enddrawinghook;
