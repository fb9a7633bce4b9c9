// A flat fairway hole of 256 x 256 cells published for the terrain view,
// with its render scratch, textures, palettes and a 200 x 150 colour and
// depth target, for the terrain view's tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/util/offscreen.h"
#include "course/load/hole_description.h"
#include "course/render/raster_context.h"
#include "course/render/render_scratch.h"
#include "course/render/render_testing.h"
#include "course/render/terrain_view.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"

namespace rendertest {

// A test places camera_, calls Draw and compares the Pixels of colour_ or depth_. SetUp saves the
// render globals it changes, and TearDown puts them back so that the next test starts from the
// same state.
class FlatHole : public RenderTest {
 protected:
  static constexpr int32_t W = 256, H = 256, VW = 200, VH = 150;
  void SetUp() override {
    rendertest::RenderTest::SetUp();
    saved_ = gRasterInputs;
    savedMode_ = gHorizonMode;
    savedHorizon_ = gHorizon;
    gHorizonMode = 0;
    gHorizon = HorizonTotals{};
    for (int c = 0; c < kRasterClasses; ++c) {
      gRasterInputs.classTextures[c] = tex_.data();
      gRasterInputs.classDetail[c] = c == 1 || c == 16;
    }
    for (int l = 0; l <= 16; ++l) gRasterInputs.shadePalettes[l] = pal_.table[l];
    heights_.assign(W * H, 0);
    // Four grids, each with half the side of the one before: 256, 128, 64 and 32 cells, so 65536
    // cells in the first and 1024 in the last.
    for (int k = 0; k < 4; ++k) {
      const int32_t s = 1 << k;
      cells_[k].assign(static_cast<size_t>((W / s) * (H / s)), TerrainCell{});
      // The lie goes into the high four bits, 8 into the low four.
      for (auto& c : cells_[k]) c.lie = static_cast<uint8_t>(LIE_FAIRWAY << 4 | 8);
    }
    info_.flags = HOLE_MOWING_STRIPES;
    info_.width = W;
    info_.height = H;
    // A failed ASSERT leaves SetUp at once and skips the test body, but TearDown still runs; the
    // globals must therefore be saved before this point.
    ASSERT_EQ(InitHoleGrid(W, H), ERR_NONE);
    HoleGridArrays a;
    a.info = &info_;
    a.heights = heights_.data();
    a.heightBytes = W * H * 4;
    for (int k = 0; k < 4; ++k) {
      a.cells[k] = cells_[k].data();
      a.cellBytes[k] = static_cast<uint32_t>(cells_[k].size() * 4);
    }
    a.masks = masks_.data();
    a.maskBytes = 1;
    ASSERT_TRUE(PublishHoleGrids(a));
    ASSERT_EQ(AllocRenderScratch(), ERR_NONE);
    colour_ = Target(VW, VH, 0x1234);
    depth_ = Target(VW, VH, 0);
    buffer_.window = colour_;
    buffer_.zbuffer = depth_;
    Camera::SetViewport(&camera_, Rect{0, 0, VW, VH}, 1, 1);
    camera_.focus = {0.0f, 0.0f, 0.0f};
    Camera::SetHeadingAndUpdate(&camera_, 0);
  }
  void TearDown() override {
    // SetUp sets no list limits; this puts them at 0 whatever a test chose.
    SetRenderListLimits(0, 0);
    FreeRenderScratch();
    ReleaseHoleGrid();
    gRasterInputs = saved_;
    gHorizonMode = savedMode_;
    gHorizon = savedHorizon_;
    rendertest::RenderTest::TearDown();
  }
  void Draw() {
    const Rect r{0, 0, VW, VH};
    RenderTerrainView(&camera_, &buffer_, &buffer_, &r, 0, 0, 0, 2);
  }
  // Row by row, so pixel (x, y) is element y * 200 + x: (5, 2) is element 405. The window must be
  // at least VW x VH.
  std::vector<uint16_t> Pixels(const Window* w) {
    std::vector<uint16_t> v;
    for (int y = 0; y < VH; ++y)
      for (int x = 0; x < VW; ++x) v.push_back(Px(w, x, y));
    return v;
  }

  RasterInputs saved_{};
  int32_t savedMode_ = 0;
  HorizonTotals savedHorizon_{};
  HoleInfo info_{};
  std::vector<int32_t> heights_;
  std::vector<TerrainCell> cells_[4];
  std::vector<uint8_t> masks_ = {0};
  // As 7 is odd, 256 consecutive values of i give 256 different bytes.
  std::vector<uint8_t> tex_ = rendertest::Texture(64, [](int i) { return (i * 7) & 0xff; });
  rendertest::Palettes pal_;
  Window* colour_ = nullptr;
  Window* depth_ = nullptr;
  OffscreenBuffer buffer_{};
  Camera camera_{};
};

}  // namespace rendertest
