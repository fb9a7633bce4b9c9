/*
 * Clips a rectangle to the window's clip area, decodes the palette once into native 16-bit
 * colours, then hands each remaining row to NoiseSpan.
 */
#include "course/render/noise_fill.h"

#include <algorithm>

#include "course/render/fill_target.h"
#include "lib/sys/byteorder.h"

void FillNoiseRect(Window* target, const int32_t rect[4], const uint8_t* texture, const uint8_t* palette) {
  FillTarget t;
  if (!rect || !texture || !palette || !OpenFillTarget(target, &t)) return;
  // Widened to 64 bits so that extreme coordinates cannot overflow the subtraction.
  int64_t left = int64_t{rect[0]} - t.clipLeft, right = int64_t{rect[2]} - t.clipLeft;
  int64_t top = int64_t{rect[1]} - t.clipTop, bottom = int64_t{rect[3]} - t.clipTop;
  // The one-row test must come before the clamping: with H = 480, rows 479 to 490 shrink to one
  // row and are still drawn.
  if (left > t.W - 1 || right <= 0 || top == bottom || bottom <= 0 || top > t.H - 1) return;
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, t.W - 1);
  bottom = std::min<int64_t>(bottom, t.H - 1);
  if (left > right || top > bottom) return;
  uint16_t colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = getle16(palette + 2 * i);
  const int32_t count = static_cast<int32_t>(right - left + 1);
  for (int64_t y = top; y <= bottom; ++y)
    NoiseSpan(t.Row(static_cast<int32_t>(y)) + left, count, texture, kNoiseTextureBytes - 1, colours);
}
