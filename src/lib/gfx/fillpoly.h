// Flat-colour convex polygons, outline included, clipped to the current
// window's clip rectangle.
#pragma once
#include <cstdint>

struct FillPoint {
  int32_t x, y;
};

// Rows a call keeps on the stack; taller clip rectangles take a heap table.
constexpr int FILL_TABLE_ROWS = 1280;

void fillpolyalt(uint32_t colour, int n, const FillPoint* points);

// The 32-bit fraction minor / major (minor < major) that an edge steps by.
uint32_t fillslope(uint32_t minor, uint32_t major);
