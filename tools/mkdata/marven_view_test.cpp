// The terrain view of built Marven Bay holes: what it shows where, checked
// against the hole's own ground by casting rays back through the depth
// window.
#include <gtest/gtest.h>

#include <cstdint>

#include "course/render/raster_context.h"
#include "course/render/terrain_view.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "tools/viewshot/view_shots.h"

namespace {

constexpr int32_t kW = 320, kH = 240;

class MarvenView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { targets_ = new viewshots::Targets(kW, kH); }
  static void TearDownTestSuite() {
    delete targets_;
    targets_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(targets_->ok());
    ASSERT_TRUE(viewshots::LoadBuiltHole(&game_, FM_DATA_DIR, 9)) << "the data set is built by the data target";
  }
  void TearDown() override { gGame = nullptr; }
  // The world point seen at pixel (x, y), from its depth code.
  Vec3 Seen(const Camera& c, int32_t x, int32_t y) {
    const Window* z = targets_->buffer.zbuffer;
    const Vec3 k = Camera::PixelToCamera(&c, x, y, reinterpret_cast<const uint16_t*>(z->base), z->pitch);
    return Camera::CameraToWorld(&c, Camera::Unperspective(&c, k));
  }
  static viewshots::Targets* targets_;
  Game game_;
};
viewshots::Targets* MarvenView::targets_ = nullptr;

TEST_F(MarvenView, TheGreenLiesUnderThePin) {
  Camera c;
  viewshots::PlaceCamera(&c, viewshots::Spot::green, kW, kH);
  targets_->Draw(&c);
  Vec3 pin{};
  game_.GetPinPosition(&pin);
  int32_t px = 0, py = 0;
  Camera::ProjectToScreen(&c, pin, &px, &py);
  ASSERT_GE(px, 0);
  ASSERT_LT(px, kW);
  ASSERT_GE(py, 0);
  ASSERT_LT(py, kH);
  const Vec3 seen = Seen(c, px, py + 2);
  EXPECT_EQ(GetLieAt(seen.x, seen.y) >> 4, LIE_GREEN) << seen.x << "," << seen.y;
  EXPECT_LT(HorizontalLength(Vec3{seen.x - pin.x, seen.y - pin.y, 0.0f}), 3.0f);
  // The ground in front of the camera is the green too.
  const Vec3 near = Seen(c, kW / 2, kH - 5);
  EXPECT_EQ(GetLieAt(near.x, near.y) >> 4, LIE_GREEN);
}

// Along every sampled ray the ground stays below the ray until the point
// the depth window says was seen: nothing drawn lies behind a hill that
// should hide it.
TEST_F(MarvenView, NoGroundShowsThroughAHill) {
  Camera c;
  viewshots::PlaceCamera(&c, viewshots::Spot::tee, kW, kH);
  targets_->Draw(&c);
  const Window* z = targets_->buffer.zbuffer;
  int checked = 0;
  for (int32_t y = c.screenCentreY + 4; y < kH; y += 7) {
    for (int32_t x = 3; x < kW; x += 11) {
      const uint16_t code = viewshots::Targets::At(z, x, y);
      if ((code & 0x7ffe) == 0x7ffe) continue;
      const float hit = static_cast<float>((code & 0x7ffe) * 700) / 65536.0f;
      if (hit > 60.0f) continue;  // the coarse levels round the ground
      const Vec3 dir = Camera::Unperspective(&c, Vec3{static_cast<float>(x - c.screenCentreX),
                                                      static_cast<float>(c.screenCentreY - y), 1.0f});
      for (float d = 1.0f; d < hit - 4.0f; d += 0.5f) {
        const Vec3 w = Camera::CameraToWorld(&c, Vec3{dir.x * d, dir.y * d, d});
        ASSERT_GT(w.z, GetTerrainHeight(w.x, w.y) - 0.3f) << "pixel " << x << "," << y << " depth " << d << " of " << hit;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

TEST_F(MarvenView, TheRasterizerDrawsWithTheHolesOwnTexturesAndHorizon) {
  for (int c = 0; c < kColourClasses; ++c) {
    EXPECT_EQ(gRasterInputs.classTextures[c], gLieTextures.classes[c].texture) << c;
    EXPECT_EQ(gRasterInputs.classDetail[c], gLieTextures.classes[c].detail) << c;
  }
  EXPECT_EQ(gRasterInputs.pinFlagBrush, &gPinFlagBrush);
  EXPECT_NE(gRasterInputs.classTextures[LIE_GREEN], nullptr);
  // Whatever the hole's horizon mode, the sky is drawn above the ground.
  for (int32_t mode : {0, 1, 2}) {
    const int32_t saved = gHorizonMode;
    gHorizonMode = mode;
    setwindow(targets_->buffer.window);
    clearwindow(0);
    releasewindow();
    Camera c;
    viewshots::PlaceCamera(&c, viewshots::Spot::tee, kW, kH);
    targets_->Draw(&c);
    gHorizonMode = saved;
    EXPECT_EQ(targets_->Colour(kW / 2, 1), gHorizon.sky) << "mode " << mode;
    EXPECT_NE(targets_->Colour(kW / 2, kH - 2), 0) << "mode " << mode;
  }
}

TEST_F(MarvenView, TheTeeViewRepeatsBitForBit) {
  Camera c;
  viewshots::PlaceCamera(&c, viewshots::Spot::tee, kW, kH);
  const auto hash = [&] {
    uint64_t h = 1469598103934665603ull;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        h = (h ^ targets_->Colour(x, y)) * 1099511628211ull;
        h = (h ^ targets_->Depth(x, y)) * 1099511628211ull;
      }
    return h;
  };
  targets_->Draw(&c);
  const uint64_t first = hash();
  targets_->Draw(&c);
  EXPECT_EQ(hash(), first);
  // For comparing builds (plain, sanitizer) by hand.
  RecordProperty("tee_view_hash", std::to_string(first));
  std::printf("hole 9 tee view hash %016llx\n", static_cast<unsigned long long>(first));
}

}  // namespace
