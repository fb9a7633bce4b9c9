// The water of the main view. After a full view has been rendered, the
// reflection pass replaces every water pixel (the water bit of its depth
// code) with a blend of the water texture and what a mirror at the
// waterline would show, jittered by the wind. While the view stays up the
// animation list lets the waves move about 30 times a second: every eighth
// row of the water is redrawn from the clean page with a wave distortion
// whose phase drifts with the wind, and a ripple ring spreads now and then
// (or where the ball splashes down). Primary thread only.
#pragma once
#include <cstdint>

#include "app/util/rect.h"

struct OffscreenBuffer;
struct Window;

// The box of the water pixels of the last reflection pass (right and
// bottom one past the last water column and row); kEmptyRect when the view
// had none.
extern Rect gWaterBox;
// An area of the view whose water is redrawn whole at the next update (the
// golfer's erased sprite); emptied when the animation starts.
extern Rect gWaterRefreshRect;

// Depth mode 2 (the main view) only. 1 when water was found.
int DrawWaterReflection(OffscreenBuffer* colour, Window* depthWindow, uint8_t depthMode);
// A new view: the waves start afresh and one full frame is drawn.
void InitWaterAnimation(OffscreenBuffer* drawn, Window* depthWindow, OffscreenBuffer* erase);
bool IsWaterAnimationDue(uint32_t now);
// When the waves next move (now when due, 0xFFFFFFFF when no water shows).
uint32_t NextWaterAnimationDue(uint32_t now);
void UpdateWaterAnimation(uint32_t now);
// 1 while the in-round panels are composed over the view: the waves then
// read the Aux page and leave pixels the panels cover alone.
void SetWaterOverlayMode(int mode);
int GetWaterOverlayMode();
// A ripple from the screen point where the ball went into the water.
void StartWaterRipple(int32_t x, int32_t y);

// One wave frame (the animation's step), for the tests and the benchmark.
void DrawWaterWaves(OffscreenBuffer* erase, OffscreenBuffer* drawn, Window* depthWindow);

// The state the tests look at.
struct WaterRipple {
  int32_t x, y, radius, growth;
};
WaterRipple GetWaterRipple();
// Rows redrawn per frame: 8 means one in eight.
int32_t GetWaterRowPeriod();
