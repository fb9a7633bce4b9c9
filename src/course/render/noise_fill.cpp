#include "course/render/noise_fill.h"

#include "app/util/rand_table.h"
#include "lib/gfx/window.h"

void FillNoiseRect(Window* w, const int32_t rect[4], const uint8_t* texture, const uint8_t* palette) {
  if (!w || !w->base || !w->rowtable || !w->coltable || !texture || !palette || w->bpp != 16) return;
  int32_t left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
  if (left > w->width - 1 || right <= 0 || top == bottom || bottom <= 0 || top > w->height - 1) return;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > w->width - 1) right = w->width - 1;
  if (bottom > w->height - 1) bottom = w->height - 1;
  for (int32_t y = top; y <= bottom; ++y) {
    uint16_t k = static_cast<uint16_t>(gRandTable[gRandIndex++] * 8);
    for (int32_t x = left; x <= right; ++x, ++k) {
      uint8_t* pixel = w->base + w->rowtable[y] + w->coltable[x];
      const uint8_t* entry = palette + 2 * texture[k % kNoiseTextureBytes];
      pixel[0] = entry[0];
      pixel[1] = entry[1];
    }
  }
}
