// Shapes, windows and palettes made by hand for the drawing tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "lib/gfx/colour.h"
#include "lib/gfx/window.h"

namespace gfxtest {

// A shape record: header, then the rows exactly as given (row padding
// included), then optional attached blocks.
struct TestShape {
  std::vector<uint8_t> bytes;
  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
};

inline void putle(uint8_t* p, uint32_t v, int n) {
  for (int i = 0; i < n; ++i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

inline TestShape makeshape(uint8_t type, int w, int h, const std::vector<uint8_t>& rows, int cx = 0, int cy = 0,
                           int px = 0, int py = 0) {
  TestShape s;
  s.bytes.assign(16, 0);
  s.bytes[0] = type;
  putle(&s.bytes[4], static_cast<uint32_t>(w), 2);
  putle(&s.bytes[6], static_cast<uint32_t>(h), 2);
  putle(&s.bytes[8], static_cast<uint32_t>(cx), 2);
  putle(&s.bytes[10], static_cast<uint32_t>(cy), 2);
  putle(&s.bytes[12], static_cast<uint32_t>(px), 2);
  putle(&s.bytes[14], static_cast<uint32_t>(py), 2);
  s.bytes.insert(s.bytes.end(), rows.begin(), rows.end());
  return s;
}

// Rows of 16-bit pixels, little-endian.
inline std::vector<uint8_t> px16(std::initializer_list<uint16_t> v) {
  std::vector<uint8_t> out;
  for (uint16_t p : v) {
    out.push_back(static_cast<uint8_t>(p));
    out.push_back(static_cast<uint8_t>(p >> 8));
  }
  return out;
}
inline std::vector<uint8_t> px32(std::initializer_list<uint32_t> v) {
  std::vector<uint8_t> out;
  for (uint32_t p : v)
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(p >> (8 * k)));
  return out;
}

// Appends a colour-table block and links it from the shape's header.
inline void attachclut(TestShape& s, uint8_t type, int entries, const std::vector<uint8_t>& data) {
  const size_t at = s.bytes.size();
  putle(&s.bytes[1], static_cast<uint32_t>(at), 3);
  std::vector<uint8_t> h(16, 0);
  h[0] = type;
  putle(&h[4], static_cast<uint32_t>(entries), 2);
  s.bytes.insert(s.bytes.end(), h.begin(), h.end());
  s.bytes.insert(s.bytes.end(), data.begin(), data.end());
}

// Reads a pixel of any window, whatever is selected.
inline uint32_t pixelof(const Window* w, int x, int y) {
  const uint8_t* p = w->base + w->rowtable[y] + w->coltable[x];
  switch (w->bpp) {
    case 4:
      return (x & 1) ? *p >> 4 : *p & 0x0F;
    case 8:
      return *p;
    case 15:
    case 16:
      return static_cast<uint32_t>(p[0] | p[1] << 8);
    case 24:
      return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    default:
      return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
  }
}

// Every pixel of a window, row by row.
inline std::vector<uint32_t> pixelsof(const Window* w) {
  std::vector<uint32_t> out;
  for (int y = 0; y < w->height; ++y)
    for (int x = 0; x < w->width; ++x) out.push_back(pixelof(w, x, y));
  return out;
}

// A grey-ramp library palette: entry i is (i, i, i) with alpha 255.
inline void greypalette() {
  uint8_t rgb[768];
  for (int i = 0; i < 256; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<uint8_t>(i);
  setpalette(0, 256, rgb);
}

// Starts the row pool for a test and takes everything down after it.
class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    initrow();
    greypalette();
  }
  void TearDown() override {
    releasewindow();
    for (Window* w : windows_) disposewindow(w);
    termrow();
  }
  Window* make(int w, int h, int bpp) {
    Window* win = createwindow(w, h, bpp, 0);
    windows_.push_back(win);
    return win;
  }
  // Makes a window, fills it with one pixel value and selects it.
  Window* select(int w, int h, int bpp, uint32_t fill = 0) {
    Window* win = make(w, h, bpp);
    setwindow(win);
    fillrect(0, 0, w, h, fill);
    return win;
  }
  std::vector<Window*> windows_;
};

}  // namespace gfxtest
