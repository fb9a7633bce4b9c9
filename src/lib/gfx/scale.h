// Shapes drawn stretched to any size (a negative size mirrors), nearest
// pixel or smoothly (2 x 2 filtered, alpha-blended as 32-bit pixels), and
// the pieces of that which the quadrilateral and polygon drawers share.
#pragma once
#include <cstdint>

void scaleshapeat(const uint8_t* shape, int32_t x, int32_t y, int32_t w, int32_t h);
void scaleshape(int32_t w, int32_t h, const uint8_t* shape, int32_t x, int32_t y);
void scaleshapetransat(const uint8_t* shape, int32_t x, int32_t y, int32_t w, int32_t h);
void scaleshapetrans(int32_t w, int32_t h, const uint8_t* shape, int32_t x, int32_t y);
// Places the shape by its centre point, which is scaled with it.
void scaleshapetranshot(int32_t w, int32_t h, const uint8_t* shape, int32_t x, int32_t y);
void scaleshapesmooth(const uint8_t* shape, int32_t x, int32_t y, int32_t w, int32_t h);

// Row offsets of the shape (entry y = y x row bytes), for the filter.
constexpr int SHAPE_ROW_TABLE_ROWS = 756;
void initshaperowtbl(const uint8_t* shape);
extern int32_t shaperowtbl[SHAPE_ROW_TABLE_ROWS];

// One A8R8G8B8 colour, blended by its alpha, into the current window.
void writepixelalpha(int32_t x, int32_t y, uint32_t colour);

// The 2 x 2 filter over a 32-bit shape at 16.16 position (u, v); positions
// on the last column or row take that column or row again as neighbour.
uint32_t filtersample(const uint8_t* shape32, int32_t u, int32_t v);
// The filtered span: count pixels from (x, y) of the current window, the
// source position stepping by (du, dv) per pixel. The row must lie inside
// the clip rectangle; initshaperowtbl must have run for the shape.
void filterspan(const uint8_t* shape32, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t x, int32_t y,
                int32_t count);

// The darker palette index that a shadow texel (254) turns each index into.
extern uint8_t shadowtable[256];
// 256 rows of 256 bytes (destination index -> blend) chosen by texel; none
// is installed unless the game sets one.
extern const uint8_t* const* translucencytable;
