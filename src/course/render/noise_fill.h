// The noise fill of a rectangle: the ground band under the horizon is
// painted with the same noise as the terrain's far noise triangles.
#pragma once
#include <cstdint>

struct Window;
struct Rect;

// The rectangle's right and bottom are included. It is moved into the clip
// rectangle's frame and clipped; each row starts its texels at a random
// place (one draw of the shared table) and reads them as a plain run,
// wrapping at the texture's texel count, through the palette.
void FillNoiseRect(Window* window, const Rect* rect, const uint8_t* texture, const uint16_t* palette);
