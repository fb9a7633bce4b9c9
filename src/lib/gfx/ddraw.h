// The display device and its surfaces: the device of the display window,
// its mode table and mode switch, the primary page with an optional flip
// chain or back surface, the display and hidden windows mapped on them, the
// surface lock under the display mutex with the restore of lost pages, the
// palette of 8-bit modes and the page flip. The device, the mode switch and
// the surface configuration run on the window thread.
#pragma once
#include <cstdint>

#include "lib/sys/windisplay.h"
#include "os/display.h"

// Library capability bits of the device, copied into every mode.
constexpr uint32_t DDCAP_BANKSWITCHED = 0x0008;
constexpr uint32_t DDCAP_FLIP = 0x0010;
constexpr uint32_t DDCAP_3D = 0x0020;
constexpr uint32_t DDCAP_BLT = 0x0040;
constexpr uint32_t DDCAP_BLTFILL = 0x0080;
constexpr uint32_t DDCAP_BLTSTRETCH = 0x0100;
constexpr uint32_t DDCAP_COLOURKEY = 0x0200;
constexpr uint32_t DDCAP_BLTSYSMEM = 0x0400;
constexpr uint32_t DDCAP_VBI = 0x0800;

// Surface capabilities asked of makesurface.
constexpr uint32_t SURF_PRIMARY = 0x1;
constexpr uint32_t SURF_VIDEOMEMORY = 0x2;
constexpr uint32_t SURF_SYSTEMMEMORY = 0x4;
constexpr uint32_t SURF_OFFSCREEN = 0x8;

// What a lock answers when the page is lost and cannot be had back, and
// when a full-screen display is not in front.
constexpr uint32_t DDERR_SURFACELOST = 0x1C2;
constexpr uint32_t DDERR_NOTREADY = 0xEACBAD;

// A surface: a page of the os layer. Pages of a flip chain are the whole
// mode; the client area starts at (offx, offy) in them (a smaller mode
// centred in the one the driver set).
struct DisplaySurface {
  os::Page* page = nullptr;
  int width = 0, height = 0, bpp = 0, depth = 0;
  uint32_t caps = 0;
  uint32_t colourkey = 0;
  int offx = 0, offy = 0;
  DisplaySurface* attached = nullptr;  // the back buffer of a flip chain
  bool chained = false;                // the back buffer of someone's chain
  bool touched = false;                // locked for drawing since presented
  // Rectangles marked for presentation (client coordinates, half-open).
  int markcount = 0;
  os::PresentRect marks[32];
};

// Set from the last failure of a display request; null after a success.
extern const char* displayfailure;

// ---- device and modes
int initwindisplay(WinDisplay* display);
int initdisplaymodes(WinDisplay* display);
// 1 done, 0 refused (the mode is marked failed), -1 retry later.
int setwindisplaymode(WinDisplay* display, int mode);
void disposewindisplay(WinDisplay* display);
os::hwnd getwinhandle();
Mutex* getdisplaymutex();

// ---- surfaces
int configwindisplay(WinDisplay* display);
void removesurfaces(WinDisplay* display);
DisplaySurface* makesurface(WinDisplay* display, int width, int height, int bpp, int backbuffers, int format,
                            uint32_t caps, int palette);
// The static display's forms are in lib/gfx/display.h.
int locksurface(WinDisplay* display, DisplaySurface* surface, Window* window);
void unlocksurface(WinDisplay* display);
int relocksurface(WinDisplay* display);
void setwinpalette(WinDisplay* display);
void pageflip();

int getsurfaceinfo(DisplaySurface* surface, int* width, int* height, int* depth, int* pitch, uint8_t** address);
int fillsurface(DisplaySurface* surface, int x, int y, int width, int height, uint32_t colour);
// options: 1|2 rotate 270, 2 rotate 180, 1 rotate 90, 4 mirror left-right,
// 8 mirror up-down, 0x10 leave out the source's key colour.
int blitsurface(DisplaySurface* source, int sx, int sy, int sw, int sh, DisplaySurface* dest, int dx, int dy, int dw,
                int dh, uint32_t options);
int pagelocksurface(DisplaySurface* surface);
int pageunlocksurface(DisplaySurface* surface);

// Rectangles drawn into the primary page are shown when the lock ends, or
// at once by a blit. While a batch is open they are gathered and shown
// together when the last batch closes.
void markdisplayrect(int x0, int y0, int x1, int y1);
void begindisplaybatch();
void enddisplaybatch();
