// Video windows: windows whose pixels are a display surface's memory. The
// surface lock fills in their address and pitch each time they are
// selected, since a surface's memory may move between locks.
#pragma once
#include <cstdint>

struct Window;
struct DisplaySurface;

// The two static records: the display window and the hidden window.
extern Window videodisplaywindow;
extern Window videohiddenwindow;

// where: -1 the static display record, -2 the static hidden record, else the
// memory type of a new "VIDWIND" block. bpp 0: the display's depth, else 8.
Window* makevideowindow(int32_t width, int32_t height, int32_t pitch, int32_t bpp, int32_t where, uint8_t* base,
                        DisplaySurface* surface);
// window 0: the current window.
void updatevideowindow(Window* window, int32_t pitch, uint8_t* base);
void disposevideowindow(Window* window);
// Copies the whole source to (x, y) of the destination by a surface blit,
// clipped to the destination's clip; keyed leaves out the key colour.
void movevideowindow(Window* source, Window* dest, int32_t x, int32_t y, int keyed);
