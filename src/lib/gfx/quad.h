// Shapes mapped onto any four-cornered area of the current window by affine
// texture mapping. Corners go in order around the area; source corners are
// 16.16 shape pixel positions.
#pragma once
#include <cstdint>

struct QuadPoint {
  int32_t x, y;
};

// The edge tables hold window rows 0..767 only.
constexpr int QUAD_TABLE_ROWS = 768;

void quadshape(const uint8_t* shape, const QuadPoint src[4], const QuadPoint dst[4]);
// Skips the key: 8-bit index 255, 16-bit value 0.
void quadshapetrans(const uint8_t* shape, const QuadPoint src[4], const QuadPoint dst[4]);
// 8-bit texels through the colour remap table; a remapped 255 is skipped.
void quadshaperemap(const uint8_t* shape, const QuadPoint src[4], const QuadPoint dst[4]);
// 2 x 2 filtered and alpha-blended, the shape taken as 32-bit pixels.
void quadshapesmooth(const uint8_t* shape, const QuadPoint src[4], const QuadPoint dst[4]);

// Edge-table builders: fill table[y .. y + height - 1] (clipped to the clip
// rows and the table) and return the per-row step (16.16).
int32_t buildtablemin(int32_t* table, int32_t y, int32_t height, int32_t x0, int32_t x1);
int32_t buildtablemax(int32_t* table, int32_t y, int32_t height, int32_t x0, int32_t x1);
int32_t buildfixedtablemin(int32_t* table, int32_t y, int32_t height, int32_t from, int32_t to, int32_t slope);
int32_t buildfixedtablemax(int32_t* table, int32_t y, int32_t height, int32_t from, int32_t to, int32_t slope);
