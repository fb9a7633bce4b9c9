// Texture-mapped convex polygons: a shape mapped with affine 16.16 texture
// coordinates onto n screen points, through one of eight pixel modes,
// clipped to the current window's clip rectangle.
#pragma once
#include <cstdint>

struct PolyPoint {
  int32_t x, y;
};

constexpr int POLY_MAX_VERTICES = 60;
constexpr int POLY_RECIP_ENTRIES = 1024;

// Modes: 0 copy; 1 key transparent (8-bit 255, 16-bit 0); 2 as 1 with 254
// darkening through the shadow table; 3 filtered and blended; 4 remapped;
// 5 remapped and transparent; 6 as 5 with shadow; 7 translucent. On 15- and
// 16-bit windows modes 0 and 4 copy and every other mode is mode 1.
// Returns 1 when drawn, 0 when nothing was (outside, degenerate, bad
// arguments), -1 when the outline was not convex.
int drawpoly(const uint8_t* shape, int n, const PolyPoint* uv, const PolyPoint* xy, int winding, int mode);

// Clips the outline to the current clip rectangle, side by side (left,
// right, top, bottom, each only when the outline crosses it). Points on the
// left or top value are inside, on the right or bottom value outside. The
// output arrays hold POLY_CLIP_POINTS; returns the count, or -1 when an
// outline that is not convex would need more.
constexpr int POLY_CLIP_POINTS = 64;
int clippolygon(int n, const PolyPoint* xy, const PolyPoint* uv, PolyPoint* outxy, PolyPoint* outuv);

// Builds the ready-made texel row tables and the reciprocal table.
void linpoly();
// 1/i for an edge height or span width.
float polyrecip(int32_t i);
// Fills the shadow table from the library palette: each colour at half
// brightness.
void buildshadowtable();
