// The wind indicator over the view. Only the least of it is here yet: the
// view's widget redraw asks it to draw, which it does not yet.
#pragma once
#include <cstdint>

void UpdateWindIndicator(int32_t toScreen);
