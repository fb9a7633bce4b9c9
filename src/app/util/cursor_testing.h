// Stand-in art for the utility layer's cursor tests: the brush and the
// animation layers sit above this one, so these tests draw a plain shape
// as the arrow and a filled square as the wait frame. The real brush and
// animation are tested with the cursor where those layers link.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/util/cursor.h"
#include "app/util/offscreen.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"

namespace cursortest {

struct FakeArt {
  std::vector<uint8_t> arrow;  // one 16-bit shape record, empty for none
  int loads = 0, frees = 0;
  int animations = 0, deletes = 0, starts = 0, stops = 0, draws = 0;
  bool makeAnimation = true;
  uint16_t waitColour = 0xF800;
  int32_t waitSize = 5;
  int32_t lastWaitX = -1, lastWaitY = -1;
};

inline FakeArt& Art() {
  static FakeArt art;
  return art;
}

// A 16-bit shape record: w x h pixels given row by row, centre (cx, cy).
inline std::vector<uint8_t> Shape16(uint16_t w, uint16_t h, int16_t cx, int16_t cy,
                                    const std::vector<uint16_t>& pixels) {
  std::vector<uint8_t> r(16 + size_t(w) * h * 2, 0);
  r[0] = SHAPE_16BIT;
  putle16(&r[4], w);
  putle16(&r[6], h);
  putle16(&r[8], uint16_t(cx));
  putle16(&r[10], uint16_t(cy));
  for (size_t i = 0; i < pixels.size() && i < size_t(w) * h; ++i) putle16(&r[16 + 2 * i], pixels[i]);
  return r;
}

// The art tokens are only ever handed back to these functions.
inline Brush* ArrowToken() { return reinterpret_cast<Brush*>(&Art().arrow); }
inline ShellAnimation* WaitToken() { return reinterpret_cast<ShellAnimation*>(&Art().waitColour); }

inline CursorArtHooks Hooks() {
  CursorArtHooks h;
  h.loadArrow = []() -> Brush* {
    ++Art().loads;
    return Art().arrow.empty() ? nullptr : ArrowToken();
  };
  h.freeArrow = [](Brush* b) {
    EXPECT_EQ(b, ArrowToken());
    ++Art().frees;
  };
  h.arrowCentre = [](const Brush*, int32_t* x, int32_t* y) {
    *x = getle16s(&Art().arrow[8]);
    *y = getle16s(&Art().arrow[10]);
  };
  h.drawArrow = [](Brush* b, OffscreenBuffer* target, int32_t x, int32_t y) {
    EXPECT_EQ(b, ArrowToken());
    setwindow(target->window);
    drawshapehot(Art().arrow.data(), x, y);
    releasewindow();
  };
  h.newWaitAnimation = []() -> ShellAnimation* {
    if (!Art().makeAnimation) return nullptr;
    ++Art().animations;
    return WaitToken();
  };
  h.deleteWaitAnimation = [](ShellAnimation*) { ++Art().deletes; };
  h.startWaitAnimation = [](ShellAnimation*) { ++Art().starts; };
  h.stopWaitAnimation = [](ShellAnimation*) { ++Art().stops; };
  h.drawWaitAnimation = [](ShellAnimation* a, int32_t x, int32_t y) {
    EXPECT_EQ(a, WaitToken());
    ++Art().draws;
    Art().lastWaitX = x;
    Art().lastWaitY = y;
    setwindow(gDisplay.window);
    fillrect(x, y, Art().waitSize, Art().waitSize, Art().waitColour);
    releasewindow();
  };
  return h;
}

// Installs the stand-in art with the given arrow record (empty: none).
inline void InstallFakeArt(std::vector<uint8_t> arrow) {
  SetCursorArtHooks(CursorArtHooks{});
  Art() = FakeArt{};
  Art().arrow = std::move(arrow);
  SetCursorArtHooks(Hooks());
}

inline void RemoveFakeArt() {
  ReleaseGameCursor();
  SetCursorArtHooks(CursorArtHooks{});
}

}  // namespace cursortest
