// The power meter's drawing on an 800 x 600 RGB565 screen with the
// builder's "powrmetr.fsh": one needle step (the one-degree strips a move
// of 1, 10 and 180 degrees copies from the lit snapshot, with their dirty
// marks), and DrawAll, which composes both snapshots of the dial. A 10
// degree step must stay well under 0.2 ms so that the needle keeps its pace
// at 60 frames a second. The reference is a memcpy of the dial's 150 x 150
// pixels.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "bench/reference.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "round/game/game.h"
#include "round/player/player.h"
#include "roundui/power_meter.h"
#include "tools/mkdata/power_meter_art.h"

namespace {

constexpr size_t kDialBytes = 150 * 150 * 2;

struct Scene {
  std::string dir;
  Game game;
  Player player;
  PowerMeter meter;
  bool ready = false;
  Scene() {
    InitMemorySystem();
    initrow();
    gScreenWidth = 800;
    gScreenHeight = 600;
    SetAppActive(true);
    gdisplaywindow = createwindow(800, 600, 16, 0);
    const Rect screen{0, 0, 800, 600};
    CreateDisplay(&screen, 16);
    zonereset();
    char tmpl[] = "/tmp/fm-meterbench-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    std::filesystem::create_directories(dir + "/DATA/UI");
    if (!mkdata::writepowermeterart(dir)) return;
    setenv("FAIRMOOR_HOME", dir.c_str(), 1);
    FileSpec::SetProgramFolder(&gInstallDir);
    gUiDir = gInstallDir;
    FileSpec::AppendPath(&gUiDir, "DATA|UI");
    player.flags = GOLFER_ACTIVE | GOLFER_HUMAN | GOLFER_RISK_METER;
    player.powerGuide = 1;
    gGame = &game;
    gCurPlayer = &player;
    ready = meter.Init();
  }
  ~Scene() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

Scene& Shared() {
  static Scene s;
  return s;
}

// A needle move of the given degrees, from 0 upward, repainting the strips
// it crosses; the dirty rectangles are taken after every move, as a frame's
// flush would.
void BM_NeedleStep(benchmark::State& state) {
  Scene& s = Shared();
  if (!s.ready) {
    state.SkipWithError("no dial");
    return;
  }
  const int32_t step = int32_t(state.range(0)) * kMeterDegree;
  s.meter.state = METER_BACKSWING;
  benchref::CpuClock clock;
  for (auto _ : state) {
    s.meter.needle = 0;
    s.meter.RaiseNeedle(step);
    zonereset();
    benchmark::ClobberMemory();
  }
  clock.vsmemcpy(state, double(kDialBytes));
  state.counters["degrees"] = double(state.range(0));
}
BENCHMARK(BM_NeedleStep)->Arg(1)->Arg(10)->Arg(180)->Unit(benchmark::kMicrosecond);

void BM_DrawAll(benchmark::State& state) {
  Scene& s = Shared();
  if (!s.ready) {
    state.SkipWithError("no dial");
    return;
  }
  benchref::CpuClock clock;
  for (auto _ : state) {
    s.meter.DrawAll();
    zonereset();
    benchmark::ClobberMemory();
  }
  clock.vsmemcpy(state, double(kDialBytes));
}
BENCHMARK(BM_DrawAll)->Unit(benchmark::kMicrosecond);

// The dial's pixels copied once: what a needle step is measured against.
void BM_MemcpyDial(benchmark::State& state) {
  std::vector<uint8_t> from(kDialBytes, 0x5A), to(kDialBytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kDialBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kDialBytes));
}
BENCHMARK(BM_MemcpyDial)->Unit(benchmark::kMicrosecond);

}  // namespace
