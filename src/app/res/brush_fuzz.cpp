// Any bytes as a shape bank loaded as a brush (the first byte picks the
// options and where and how large it is drawn): the load refuses it or makes
// a brush whose every draw, plain, cached, clipped, with depth and scaled,
// stays inside the image, its colour table and the windows drawn into.
#include <cstdint>
#include <cstdlib>

#include "app/res/brush.h"
#include "app/res/fuzz_testing.h"
#include "app/util/offscreen.h"
#include "lib/gfx/window.h"

namespace {

struct Scene {
  FileSpec spec{};
  OffscreenBuffer buffer{};
  Window* depth = nullptr;
};

Scene& Setup() {
  static Scene* s = [] {
    auto* scene = new Scene;
    scene->spec = *FuzzDataFolder();
    initrow();
    scene->buffer.window = createwindow(48, 40, 16, 0);
    scene->depth = createwindow(48, 40, 16, 0);
    CreateScratchWindow();
    return scene;
  }();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scene& s = Setup();
  if (size < 2) return 0;
  const uint8_t pick = data[0];
  fmtest::FuzzFolder::get().put("t.fsh", data + 1, size - 1);
  Brush brush{};
  const uint8_t options = (pick & 1) ? BRUSH_UNPACK_ON_LOAD : 0;
  if (Brush::Load(&brush, &s.spec, "t.fsh", options, 0, 0, 0) == ERR_NONE && brush.loaded) {
    const int32_t x = (pick >> 1) % 8 * 7 - 10, y = (pick >> 4) % 4 * 11 - 5;
    const int32_t w = 1 + pick % 70, h = 1 + (pick >> 2) % 50;
    Rect out{};
    const Rect clip{2, 3, 40, 30};
    Brush::Draw(&brush, &s.buffer, x, y);
    Brush::DrawClipped(&brush, &s.buffer, x, y, &out, &clip);
    Brush::DrawWithDepth(&brush, &s.buffer, x, y, &out, &clip, 0x1234, s.depth);
    Brush::DrawScaled(&brush, &s.buffer, &out, w, h, x, y, &clip);
    Brush::DrawScaledOccluded(&brush, &s.buffer, &out, w, h, x, y, s.depth, 0x2000, nullptr);
    if (Brush::Lock(&brush) == ERR_NONE) {
      Brush::DrawLocked(&brush, &s.buffer, x, y);
      Brush::DrawCached(&brush, &s.buffer, x, y);
      Brush::Unlock(&brush);
    }
    if (Brush::UnpackImage(&brush, 0) == ERR_NONE) Brush::FreeUnpacked(&brush);
  }
  Brush::Free(&brush);
  fmtest::FuzzFolder::get().clear();
  return 0;
}
