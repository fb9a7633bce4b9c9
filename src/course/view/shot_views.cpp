/*
 * Paints a view's outline and shadow into the colour buffer, zeroes the same area's depth and
 * marks it dirty; the area can also be computed without drawing.
 */
#include "course/view/shot_views.h"

#include <algorithm>

#include "app/ui/generic_control.h"
#include "app/util/offscreen.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/window.h"

// A view of 100, 100, 200, 150 gives 99, 99, 211, 161.
void GetViewFrameRect(const Rect* rect, Rect* out) {
  const Rect& r = *rect;
  *out = Rect{r.left - 1, r.top - 1, r.right + 11, r.bottom + 11};
}

int32_t DrawViewFrame(const Rect* rect, OffscreenBuffer* colour, OffscreenBuffer* depth, Rect* out) {
  // This early exit leaves out unwritten, yet returns 0 just as a finished draw does.
  if (!rect || !colour || !colour->window) return 0;
  const Rect& r = *rect;
  setwindow(colour->window);
  drawrect(r.left - 1, r.top - 1, r.right, r.bottom, 0);
  releasewindow();
  // Rect ends one past its last pixel, while drawrect above takes the last column and row
  // themselves, hence the extra 1.
  const Rect frame{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
  // The panel with its 10 rings reaches 10 pixels past the frame.
  Rect shadow = frame;
  DrawShadedPanelTwice(&frame, 10, &shadow, colour);
  if (depth && depth->zbuffer) {
    setwindow(depth->zbuffer);
    for (const Rect& f : {frame, shadow}) fillrect(f.left, f.top, f.right - f.left, f.bottom - f.top, 0);
    releasewindow();
  }
  InvalidateScreenRect(&frame);
  InvalidateScreenRect(&shadow);
  if (out)
    *out = Rect{std::min(frame.left, shadow.left), std::min(frame.top, shadow.top),
                std::max(frame.right, shadow.right), std::max(frame.bottom, shadow.bottom)};
  return 0;
}
