// The noise fill of a rectangle: each row reads the texture as a plain byte
// run from a random start and colours it through a palette, as the noise
// triangle does. The horizon's ground band is painted with it.
#pragma once
#include <cstdint>

struct Window;

// Bytes a noise texture must hold: a 64 x 64 class texture.
constexpr uint32_t kNoiseTextureBytes = 4096;

// rect: left, top, right, bottom, right and bottom included, moved into the
// clip rectangle's frame and clipped to it; a rectangle of one row (top =
// bottom) or whose right edge is at column 0 draws nothing, as a triangle's
// row would. texture: kNoiseTextureBytes palette indices (the counter wraps
// there); palette: 256 RGB565 entries, little-endian. A 16-bit window only;
// one random draw a row.
void FillNoiseRect(Window* target, const int32_t rect[4], const uint8_t* texture, const uint8_t* palette);
