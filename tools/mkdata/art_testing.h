// What the builder's picture tests read from a drawn 32-bit picture.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

// The opaque pixels of the picture lighter than 200 in every channel: the
// lettering on a button's face.
inline int LightPixelCount(const ShapeImage& image) {
  int light = 0;
  const uint32_t* px = reinterpret_cast<const uint32_t*>(image.pixels.data());
  for (size_t i = 0; i < size_t(image.width) * image.height; ++i) {
    const uint32_t p = px[i];
    light += (p >> 24) == 0xFF && ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
  }
  return light;
}

}  // namespace mkdata
