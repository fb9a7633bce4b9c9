// The rasterizer's triangle fillers: every terrain pixel of a view is
// written by one of these. Each takes a 16-bit window (drawing is clipped to
// its clip rectangle) and three {int16 x, int16 y} vertices in window pixels.
//
// Two ways of stepping an edge. The flat family (flat, darken, noise) takes
// dx / dy in single-precision float, rounded to 1/2048 pixel by the 6144.0
// bias and turned into 16.16 by the float's bit pattern, so every machine
// gets the same step without a float-to-integer conversion. The integer
// family (shaded noise, textured, shaded textured) takes a truncated
// reciprocal of dy. Both hold only for short edges; an edge longer than
// that (a vertex far off the window) is stepped exactly in 64 bits instead,
// so that it still draws the right span where it crosses the window.
#pragma once
#include <cstdint>

struct Window;
struct Rect;

// Shade levels are 16.16 with integer part 0 to 15; palettes come as a table
// of 17 pointers (the 17th equal to the 16th, for a dithered 15.99), each to
// 256 RGB565 pixels indexed by texel.
using ShadePaletteTable = const uint16_t* const*;
// The same 17 palettes side by side, level l at px + 256 l: the shaded
// fillers then find a pixel with one look-up instead of two.
struct ShadeBlock {
  uint16_t px[17 * 256];
};

void FillFlatTriangle(Window* window, const int16_t* vertices, uint16_t colour);
// Each pixel p becomes p - ((p AND 0xe79c) >> 2): three quarters, without
// borrow between the colour fields.
void DarkenTriangle(Window* window, const int16_t* vertices);
// The texture's texels as a plain byte run from a random start on each row,
// through one palette.
void FillNoiseTriangle(Window* window, const int16_t* vertices, const uint8_t* texture,
                       const uint16_t* palette);
// Shades are three 16.16 levels; the noise repeats every 256 pixels.
void FillShadedNoiseTriangle(Window* window, const int16_t* vertices, const int32_t* shades,
                             const uint8_t* texture, ShadePaletteTable palettes, int dither);
void FillShadedNoiseTriangle(Window* window, const int16_t* vertices, const int32_t* shades,
                             const uint8_t* texture, const ShadeBlock& palettes, int dither);
// Affine mapping; coords are three {u, v} pairs in 16.16 texels. Mode 0:
// palette[texel]. Mode 1, a shadow mask (no palette): texel 0xfe darkens to
// three quarters, 0xfd to seven eighths, any other leaves the pixel.
void FillTexturedTriangle(Window* window, const int16_t* vertices, const uint8_t* texture,
                          const int32_t* coords, const uint16_t* palette, int mode);
void FillShadedTexturedTriangle(Window* window, const int16_t* vertices, const int32_t* shades,
                                const uint8_t* texture, const int32_t* coords, ShadePaletteTable palettes,
                                int dither);
void FillShadedTexturedTriangle(Window* window, const int16_t* vertices, const int32_t* shades,
                                const uint8_t* texture, const int32_t* coords, const ShadeBlock& palettes,
                                int dither);

// The mask of a texel counter over a texture: the texel count less one
// (every texture here is 16, 32 or 64 texels square).
uint32_t TexelCountMask(const uint8_t* texture);
