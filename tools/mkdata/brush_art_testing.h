// The builder's picture tests that draw a brush as the game draws it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "app/res/brush.h"
#include "app/ui/ui_testing.h"

namespace mkdata {

class BrushArtTest : public uitest::UiTest {
 protected:
  static constexpr int kW = uitest::kW, kH = uitest::kH;
  // Drawn as the game draws it, by its own key flag, over a filled buffer:
  // the rounded corners show what lies under it, the middle is its own.
  void ExpectClearCorners(Brush* b) {
    constexpr uint16_t kUnder = 0x4208;
    Fill(Drawn(), kUnder);
    Brush::Draw(b, &Drawn(), b->hotX, b->hotY);
    // A picture larger than the test window shows its top-left corner only.
    const int right = b->width <= kW ? b->width - 1 : 0, bottom = b->height <= kH ? b->height - 1 : 0;
    for (const int x : {0, right})
      for (const int y : {0, bottom}) EXPECT_EQ(Pixel(Drawn(), x, y), kUnder) << "corner " << x << "," << y;
    EXPECT_NE(Pixel(Drawn(), std::min(b->width, kW) / 2, std::min(b->height, kH) / 2), kUnder);
  }
  // Near-white pixels of a brush drawn alone over black: its lettering.
  int Lettered(Brush* b) {
    Fill(Drawn(), 0);
    b->translucent = 1;
    Brush::Draw(b, &Drawn(), b->hotX, b->hotY);
    int n = 0;
    for (int y = 0; y < std::min(b->height, kH); ++y)
      for (int x = 0; x < std::min(b->width, kW); ++x) n += Pixel(Drawn(), x, y) >= 0xE71C;
    return n;
  }
};

}  // namespace mkdata
