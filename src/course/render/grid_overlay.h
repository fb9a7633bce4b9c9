// The grid draped over the view's ground (square, circular or the putting
// lines). Only the least of it is here yet: the request of the last view,
// which the overlay draws once it comes.
#pragma once
#include <cstdint>

#include "app/util/rect.h"

struct Camera;

// The green grid option's values.
constexpr uint32_t GRID_OFF = 0;
constexpr uint32_t GRID_SQUARE = 0x100;
constexpr uint32_t GRID_CIRCULAR = 0x200;
constexpr uint32_t GRID_PUTTING_LINES = 0x400;

struct GridOverlayRequest {
  int32_t made;  // 1 once a view asked for a grid
  uint32_t kind;
  int32_t inset;
  Rect rect;
};
extern GridOverlayRequest gLastGridOverlay;

void DrawGridOverlay(Camera* camera, uint32_t kind, int inset, const Rect* rect);
