// Xlib, and SDL's window-manager record that carries Xlib's types, for the
// few files of the layer that speak to the X server. Include this in place
// of <X11/...> and <SDL_syswm.h>.
//
// Xlib names an unnamed struct "Screen" through a typedef, and in C++ that
// gives the struct the linkage name Screen: the same name as the game's
// screen class. Two classes of one name and different members in one program
// break the one-definition rule (the link-time optimiser may take one for the
// other). Here Xlib's is read as XlibScreen; Xlib's functions are C, so
// their symbols are the same either way.
#pragma once

#define Screen XlibScreen
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
// SDL_syswm.h includes Xlib.h itself: it must come after the rename.
#include <SDL_syswm.h>
#undef Screen
