// The target arc's work on every step of a drag: the prediction of a full
// flight (launch, counting and recorded trial flights) on the physics
// hole, and one erase and draw of a 60-segment ribbon over an 800 x 600
// RGB565 view with its z-buffer. Together they must stay under 4 ms so
// that a drag keeps up with the mouse. Each is set against a memcpy of
// the screen's pixels (vs_memcpy).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/res/brush.h"
#include "app/util/app_globals.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "bench/reference.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "round/physics/physics_testing.h"
#include "roundui/target_arc.h"

namespace {

constexpr size_t kScreenBytes = 800 * 600 * 2;

struct Scene {
  PhysicsHole* hole = nullptr;
  TargetArc* arc = nullptr;
  bool ready = false;
  Scene() {
    InitMemorySystem();
    initrow();
    gScreenWidth = 800;
    gScreenHeight = 600;
    SetAppActive(true);
    gdisplaywindow = createwindow(800, 600, 16, 0);
    const Rect screen{0, 0, 800, 600};
    if (!CreateDisplay(&screen, 16) || !CreateScratchWindow()) return;
    zonereset();
    hole = new PhysicsHole();
    hole->player.club = CLUB_5_IRON;
    hole->player.shotCaddie = 0;
    BallState* b = hole->TeeUp();
    gMainCamera = Camera{};
    gMainCamera.focus = b->position;
    Camera::SetViewport(&gMainCamera, screen, 1, 1);
    Camera::FacePoint(&gMainCamera, b->position + Vec3{0.0f, -100.0f, 0.0f}, 1);
    Camera::SetPlacement(&gMainCamera, 0.0f, -3.0f);
    Camera::PlaceBehind(&gMainCamera);
    arc = new TargetArc();
    if (!arc->Load()) return;
    arc->shown = 1;
    for (OffscreenBuffer* o : {&gOffscreens[gDrawnOffscreen], &gOffscreens[gEraseOffscreen]})
      FillBufferRect(o, 0, 0, 800, 600, 0x4A69);
    Window* z = gOffscreens[gDrawnOffscreen].zbuffer;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x)
        *reinterpret_cast<uint16_t*>(z->base + z->rowtable[y] + z->coltable[x]) = uint16_t(0x8000 + y * 50);
    ready = true;
  }
};

Scene& Shared() {
  static Scene s;
  return s;
}

void Aim(const Scene& s) { gAimPoint = s.hole->player.GetBallState()->position + Vec3{0.0f, -180.0f, 0.0f}; }

// The prediction of one aim: three trial flights at most, the ribbon
// recorded.
void BM_Predict(benchmark::State& state) {
  Scene& s = Shared();
  if (!s.ready) {
    state.SkipWithError("no scene");
    return;
  }
  benchref::CpuClock clock;
  for (auto _ : state) {
    Aim(s);
    s.arc->aimCorrection = 1;
    s.arc->Predict(0);
    benchmark::ClobberMemory();
  }
  s.arc->aimCorrection = 0;
  clock.vsmemcpy(state, double(kScreenBytes));
  state.counters["segments"] = double(gArcSegmentCount);
}
BENCHMARK(BM_Predict)->Unit(benchmark::kMicrosecond);

// One erase and draw of a ribbon of 60 segments across the view.
void BM_EraseDrawRibbon(benchmark::State& state) {
  Scene& s = Shared();
  if (!s.ready) {
    state.SkipWithError("no scene");
    return;
  }
  gArcSegmentCount = 60;
  for (int k = 0; k < 60; ++k) {
    ArcSegment& g = gArcSegments[k];
    const int32_t y0 = 560 - k * 8, y1 = y0 - 8, x0 = 400 + k * 3, x1 = x0 + 3;
    const int32_t h0 = 8 - k / 9, h1 = 8 - (k + 1) / 9;
    const int32_t c[4][2] = {{x0 - h0, y0}, {x0 + h0, y0}, {x1 + h1, y1}, {x1 - h1, y1}};
    std::memcpy(g.corner, c, sizeof c);
    g.depth = uint32_t(0x8000 + y0 * 50);
    g.falling = 1;
    g.kind = kArcKindFlight;
  }
  gArcEndPoint[0] = 583.0f;
  gArcEndPoint[1] = 80.0f;
  gArcEndDepth = 0x8000 + 80 * 50;
  gArcEndKind = kArcKindFlight;
  s.hole->player.club = CLUB_5_IRON;
  benchref::CpuClock clock;
  for (auto _ : state) {
    s.arc->Erase(0);
    s.arc->Draw(0);
    zonereset();
    benchmark::ClobberMemory();
  }
  clock.vsmemcpy(state, double(kScreenBytes));
}
BENCHMARK(BM_EraseDrawRibbon)->Unit(benchmark::kMicrosecond);

}  // namespace
