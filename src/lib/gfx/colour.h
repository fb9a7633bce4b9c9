// Colours, the library palette, and the simplest drawing into the current
// window: pixels, clipped lines and rectangles.
#pragma once
#include <cstdint>

// The library palette: A8R8G8B8 entries for palette windows and shapes.
extern uint32_t libpalette[256];
// One palette index per entry, for the remapping drawers.
extern uint8_t colourremap[256];
// The pattern the fill spans write, prepared by fillrect.
extern uint32_t fillword;

void setpalette(int first, int count, const uint8_t* rgb);
void getpalette(int first, int count, uint8_t* rgb);
void setremaptable(int first, int count, const uint8_t* rgb);

// Index of the closest palette entry; 254 and 255 are never given.
int nearestcolour(uint32_t colour);
uint32_t argbtopixel(uint32_t colour);
uint32_t getargb(uint32_t pixel);

void writepixel(int32_t x, int32_t y, uint32_t pixel);
void xorpixel(int32_t x, int32_t y, uint32_t pixel);
uint32_t readpixel(int32_t x, int32_t y);

void fillrect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t pixel);
// Corners inclusive, in either order.
void drawrect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel);
void drawline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel);
void drawlinepixel(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel);
int clipline(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
