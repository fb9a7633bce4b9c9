// Windows, textures and palettes for the rasterizer's tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/util/rand_table.h"
#include "lib/gfx/testshapes.h"
#include "lib/gfx/window.h"

namespace rendertest {

// An 8-bit texture shape of size x size whose texel i is texel(i).
template <class F>
std::vector<uint8_t> Texture(int size, F texel) {
  std::vector<uint8_t> t(16 + static_cast<size_t>(size) * size, 0);
  t[0] = 0x7B;
  t[4] = static_cast<uint8_t>(size);
  t[6] = static_cast<uint8_t>(size);
  for (int i = 0; i < size * size; ++i) t[16 + i] = static_cast<uint8_t>(texel(i));
  return t;
}

// A palette whose pixel is the texel itself, and a table of 17 palettes
// whose pixels are (level << 8) | texel.
struct Palettes {
  std::vector<uint16_t> identity = std::vector<uint16_t>(256);
  std::vector<uint16_t> levels = std::vector<uint16_t>(16 * 256);
  const uint16_t* table[17];
  Palettes() {
    for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint16_t>(i);
    for (int l = 0; l < 16; ++l) {
      for (int i = 0; i < 256; ++i) levels[l * 256 + i] = static_cast<uint16_t>(l << 8 | i);
      table[l] = &levels[l * 256];
    }
    table[16] = table[15];
  }
};

class RenderTest : public gfxtest::GfxTest {
 protected:
  void SetUp() override {
    gfxtest::GfxTest::SetUp();
    savedIndex_ = gRandIndex;
  }
  void TearDown() override {
    gRandIndex = savedIndex_;
    gfxtest::GfxTest::TearDown();
  }
  // A 16-bit window filled with a pixel value, not selected.
  Window* Target(int w, int h, uint16_t fill = 0) {
    Window* win = make(w, h, 16);
    setwindow(win);
    fillrect(0, 0, w, h, fill);
    releasewindow();
    return win;
  }
  uint16_t Px(const Window* w, int x, int y) { return static_cast<uint16_t>(gfxtest::pixelof(w, x, y)); }
  // The window as rows of '#' (pixel differs from the background) and '.'.
  std::vector<std::string> Picture(const Window* w, uint16_t background = 0) {
    std::vector<std::string> rows;
    for (int y = 0; y < w->height; ++y) {
      std::string r;
      for (int x = 0; x < w->width; ++x) r += Px(w, x, y) == background ? '.' : '#';
      rows.push_back(r);
    }
    return rows;
  }
  uint8_t savedIndex_ = 0;
};

}  // namespace rendertest
