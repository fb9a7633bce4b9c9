// The water's reflection and waves over the 3-D view. Only the least of it
// is here yet: what the animation list asks each pass. No water box is kept,
// so the water is never due and an update draws nothing.
#pragma once
#include <cstdint>

bool IsWaterAnimationDue(uint32_t now);
void UpdateWaterAnimation(uint32_t now);
