// What the fillers need of a target window: the clip rectangle's origin and
// size, and the address of each of its rows as 16-bit pixels.
#pragma once
#include <cstdint>

#include "lib/gfx/window.h"

struct FillTarget {
  int32_t clipLeft, clipTop;
  int32_t W, H;
  uint16_t* row0;  // pixel (clip left, clip top)
  int32_t stride;  // pixels from one row to the next
  uint16_t* Row(int32_t y) const { return row0 + static_cast<intptr_t>(y) * stride; }
};

// False (nothing to draw) for a window that is not 16 bits deep or whose
// clip rectangle is empty.
inline bool OpenFillTarget(const Window* w, FillTarget* t) {
  if (!w || !w->base || !w->rowtable || !w->coltable || (w->bpp != 16 && w->bpp != 15)) return false;
  t->clipLeft = w->minx;
  t->clipTop = w->miny;
  t->W = w->maxx - w->minx;
  t->H = w->maxy - w->miny;
  if (t->W <= 0 || t->H <= 0) return false;
  t->row0 = reinterpret_cast<uint16_t*>(w->base + w->rowtable[w->miny] + w->coltable[w->minx]);
  t->stride = w->pitch / 2;
  return true;
}

// One row of noise: count pixels of palette[texel], the texels read as a
// plain run from a random start (one draw of the shared table). The counter
// wraps at mask + 1, the texture's texel count.
void NoiseSpan(uint16_t* p, int32_t count, const uint8_t* texels, uint32_t mask, const uint16_t* palette);
