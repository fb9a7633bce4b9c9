// The framed view windows over the full view: the inset, the shot
// camera's window and the target view each get a black outline and a
// shaded shadow below and to the right.
#pragma once
#include <cstdint>

#include "app/util/rect.h"

struct OffscreenBuffer;

// The window with its one-pixel outline and its 10-pixel shadow.
void GetViewFrameRect(const Rect* rect, Rect* out);
// The outline into the colour buffer, the shadow beside it, both cleared to
// depth 0 in the depth buffer's depth window when there is one, marked
// dirty; out (when given) gets what was drawn. 0.
int32_t DrawViewFrame(const Rect* rect, OffscreenBuffer* colour, OffscreenBuffer* depth, Rect* out);
