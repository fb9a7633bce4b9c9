// Graphics start-up: the display window on the window thread, the device
// there, and the search of the driver's mode list for the closest usable
// mode. Every display operation is a request to the window thread that the
// caller waits for; a request made while the display is not in front waits
// until it is.
#pragma once
#include <atomic>
#include <cstdint>

#include "lib/sys/windisplay.h"
#include "os/window.h"

// Pages wanted; after a mode is set, the number of display windows (0-2).
extern int displaypages;
// 7 while the graphics system is initialised.
extern int graphicsstate;
// The display request in flight: 1 sent, 0 done, -1 postponed.
extern std::atomic<int> grfop_pending;

void setgraphicsmode(int width, int height, int bpp);
// 1 when the full-screen setting changed since the last call.
int initgraphics();
int initddrawgraphics(int changed);
// Returns the failure text, null on success.
const char* grfrequest(uint32_t message, os::lparam lp);
int selectddrawmode(WinDisplay* display);
int resetgraphicsmode(int mode);
void reinitdisplay();
void restoregraphics();

int lib_initgraphics(WinDisplay* display, os::hwnd window, uint32_t message, os::wparam wp, os::lparam lp,
                     os::lresult* result);
int lib_setdisplaymode(WinDisplay* display, os::hwnd window, uint32_t message, os::wparam wp, os::lparam lp,
                       os::lresult* result);

int displayready();
int surfacelocked();
