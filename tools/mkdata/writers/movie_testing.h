// A test scene for movies: a soft gradient with a square that moves.
#pragma once
#include <cstdint>
#include <vector>

namespace mkdata {

constexpr uint32_t kSky = 0x4080C0, kSquare = 0xE02020;

// A soft gradient with a square that moves 2 pixels right each frame (its
// edges stay on even columns, where the colour samples of 4:2:0 change).
inline std::vector<uint32_t> scene(int w, int h, int frame) {
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = kSky + uint32_t(y / 4);
  const int sx = 8 + 2 * frame, sy = h / 2 - 8;
  for (int y = sy; y < sy + 16; ++y)
    for (int x = sx; x < sx + 16 && x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = kSquare;
  return px;
}

}  // namespace mkdata
