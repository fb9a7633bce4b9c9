// Zones: the dirty rectangles of a frame, and the presentation that copies
// the union of this frame's and the previous frame's zones, split into
// rectangles that do not overlap, from the off-screen window to the display;
// a restore routine then repairs this frame's zones in the off-screen window.
#pragma once
#include <cstdint>

// Inclusive corners; a new zone is empty (min 0x7FFFFFFF, max INT32_MIN).
struct Zone {
  int32_t minx, miny, maxx, maxy;
};

using ZoneRestore = void (*)();

// n zones per list; a null restore routine selects clearwindow(0). The first
// two presentations copy everything and restore the whole window once each.
void zoneinit(ZoneRestore restore, int32_t n);
// Frees the zone block; the manager is uninitialised afterwards.
void zonerestore();
// Empties every list and cancels the pending full-window restores.
void zonereset();
void zonenew();
void zoneadd(int32_t x, int32_t y);
void zonerect(int32_t x, int32_t y, int32_t w, int32_t h);
// Presents the frame from the current window (the off-screen one) to the
// display window.
void zoneflip();

// Inspection (tests, debug views).
bool zoneready();
int32_t zonecount();          // zones of this frame
const Zone* zonelist();       // this frame's zones
int32_t zoneprevcount();      // zones of the previous frame
// Merges the previous and this frame's zones as zoneflip does; returns the
// count of disjoint rectangles in the merge list.
int32_t zonemerge();
const Zone* zonemergelist();
