// The water's reflection and waves over the 3-D view. Only the least of it
// is here yet: after a full view it finds the box of the screen that the
// view's water covers (the pixels whose depth code has the water bit); the
// reflection and the waves drawn into it come later, so the water is never
// due to move.
#pragma once
#include <cstdint>

#include "app/util/rect.h"

struct OffscreenBuffer;
struct Window;

// The water of the last full view; empty (kEmptyRect) when it had none.
extern Rect gWaterBox;

void DrawWaterReflection(OffscreenBuffer* colour, Window* depthWindow, uint8_t depthMode);
bool IsWaterAnimationDue(uint32_t now);
void UpdateWaterAnimation(uint32_t now);
// 1 while the in-round panels are composed over the view.
void SetWaterOverlayMode(int mode);
int GetWaterOverlayMode();
// A ripple from the screen point where the ball went into the water.
void StartWaterRipple(int32_t x, int32_t y);
