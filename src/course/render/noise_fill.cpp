#include "course/render/noise_fill.h"

#include <algorithm>

#include "app/util/rect.h"
#include "course/render/fill_target.h"
#include "course/render/triangle_fill.h"

void FillNoiseRect(Window* window, const Rect* rect, const uint8_t* texture, const uint16_t* palette) {
  FillTarget t;
  if (!rect || !texture || !palette || !OpenFillTarget(window, &t)) return;
  int64_t left = int64_t{rect->left} - t.clipLeft, right = int64_t{rect->right} - t.clipLeft;
  int64_t top = int64_t{rect->top} - t.clipTop, bottom = int64_t{rect->bottom} - t.clipTop;
  // The same refusals as a triangle's rows: a rectangle of one row (top =
  // bottom) draws nothing, and neither does a right edge at column 0.
  if (left > t.W - 1 || right <= 0 || top == bottom || bottom <= 0 || top > t.H - 1) return;
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, t.W - 1);
  bottom = std::min<int64_t>(bottom, t.H - 1);
  if (left > right || top > bottom) return;
  const uint32_t mask = TexelCountMask(texture);
  const int32_t count = static_cast<int32_t>(right - left + 1);
  for (int64_t y = top; y <= bottom; ++y)
    NoiseSpan(t.Row(static_cast<int32_t>(y)) + left, count, texture + 16, mask, palette);
}
