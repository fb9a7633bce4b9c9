// Test fixture of the power meter's dial: the 800 x 600 16-bit screen with
// its three off-screen buffers, the meter's bank in a throw-away
// installation's DATA/UI, a human golfer's turn on the physics hole, and a
// fixed-pitch stand-in for the main font. Only the meter's tests and its
// benchmark include it.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/res/ffn_font.h"
#include "app/res/testfiles.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "round/physics/physics_testing.h"
#include "roundui/power_meter.h"
#include "roundui/target_arc.h"
#include "tools/mkdata/power_meter_art.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace metertest {

constexpr int kW = 800, kH = 600;
constexpr uint16_t kBackground = 0x2104;

// Binary angle of a position in degrees.
inline int32_t Deg(double degrees) { return int32_t(degrees * kMeterDegree); }

class Dial : public restest::TempInstall {
 protected:
  void SetUp() override {
    restest::TempInstall::SetUp();
    initrow();
    gScreenWidth = kW;
    gScreenHeight = kH;
    SetAppActive(true);
    display_ = createwindow(kW, kH, 16, 0);
    gdisplaywindow = display_;
    const Rect screen{0, 0, kW, kH};
    ASSERT_TRUE(CreateDisplay(&screen, 16));
    zonereset();
    for (int b = 0; b < 3; ++b) Fill(gOffscreens[b].window, kBackground);
    gUiDir = data_;
    FileSpec::AppendPath(&gUiDir, "UI");
    savedFont_ = gMainFont;
    font_ = MakeFfnFont(6, 10);
    gMainFont = font_;
    hole_ = std::make_unique<PhysicsHole>();
    hole_->player.club = CLUB_7_IRON;
    hole_->player.shotType = SHOT_TYPE_AUTO;
    gPredictionResult = 4;
  }
  void TearDown() override {
    hole_.reset();
    gMainFont = savedFont_;
    FreeFfnFont(&font_);
    gPredictionResult = 4;
    DisposeDisplay();
    gdisplaywindow = nullptr;
    releasewindow();
    disposewindow(display_);
    termrow();
    gScreenWidth = 800;
    gScreenHeight = 600;
    restest::TempInstall::TearDown();
  }

  // The builder's bank, or other bytes, as the installation's meter bank.
  void PutBank(const std::vector<uint8_t>& bytes) { Put("install/DATA/UI/powrmetr.fsh", bytes); }
  void PutBuiltBank() { PutBank(mkdata::shapebankbytes(mkdata::powermeterbank())); }

  PowerMeter& meter() { return hole_->meter; }
  Player& player() { return hole_->player; }
  static Window* Drawn() { return gOffscreens[gDrawnOffscreen].window; }
  static uint16_t At(const Window* w, int x, int y) {
    return *reinterpret_cast<const uint16_t*>(w->base + w->rowtable[y] + w->coltable[x]);
  }
  static uint16_t At(int x, int y) { return At(Drawn(), x, y); }
  // The Drawn pixel on the ray of a position at radius r.
  static uint16_t OnRay(int32_t position, float r) {
    int32_t x = 0, y = 0;
    PowerMeter::DialRay(position, r, &x, &y);
    return At(x, y);
  }
  // The same pixel in a snapshot (whose origin is the meter's top-left).
  uint16_t SnapshotOnRay(const Window* w, int32_t position, float r) {
    int32_t x = 0, y = 0;
    PowerMeter::DialRay(position, r, &x, &y);
    return At(w, x - meter().rect.left, y - meter().rect.top);
  }
  static void Fill(Window* w, uint16_t v) {
    for (int y = 0; y < w->height; ++y)
      for (int x = 0; x < w->width; ++x)
        *reinterpret_cast<uint16_t*>(w->base + w->rowtable[y] + w->coltable[x]) = v;
  }

  Window* display_ = nullptr;
  FfnFont font_ = nullptr, savedFont_ = nullptr;
  std::unique_ptr<PhysicsHole> hole_;
};

}  // namespace metertest
