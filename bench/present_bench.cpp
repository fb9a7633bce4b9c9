// Presenting frames: a whole 800 x 600 page, and 20 small zones of one.
// The os forms run on the thread that owns the window, so each iteration
// includes the upload and the software renderer's scaling. The library
// forms go through the page flip and the zone flip as the game does; there
// the window thread renders while the next frame is drawn.
#include <benchmark/benchmark.h>
#include <cstdlib>

#include "lib/gfx/colour.h"
#include "lib/gfx/ddraw.h"
#include "lib/gfx/grfinit.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/memman.h"
#include "lib/sys/threads.h"
#include "os/display.h"
#include "os/window.h"

namespace {

os::lresult Proc(os::hwnd w, uint32_t m, os::wparam wp, os::lparam lp) { return os::defwindowproc(w, m, wp, lp); }

struct OsWindow {
  os::hwnd window = 0;
  os::Page* page = nullptr;
  OsWindow() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    window = os::createwindow("present bench", Proc, os::WS_VISIBLE, 0, -8192, -8192, 800, 600);
    page = os::createpage(800, 600, 16);
    uint8_t* at;
    int pitch;
    os::lockpage(page, &at, &pitch);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) reinterpret_cast<uint16_t*>(at + y * pitch)[x] = uint16_t(x ^ y);
    os::unlockpage(page);
  }
  ~OsWindow() {
    os::destroypage(page);
    os::destroywindow(window);
  }
};

// 20 zones of 32 x 24 spread over the frame.
void Zones(os::PresentRect* r) {
  for (int i = 0; i < 20; ++i) r[i] = os::PresentRect{(i % 5) * 150 + 10, (i / 5) * 140 + 20, 32, 24};
}

void BM_OsPresentFullFrame(benchmark::State& state) {
  OsWindow w;
  for (auto _ : state) benchmark::DoNotOptimize(os::presentpage(w.window, w.page));
}
BENCHMARK(BM_OsPresentFullFrame)->Unit(benchmark::kMicrosecond);

void BM_OsPresent20Zones(benchmark::State& state) {
  OsWindow w;
  os::PresentRect r[20];
  Zones(r);
  os::presentpage(w.window, w.page);
  for (auto _ : state) benchmark::DoNotOptimize(os::presentrects(w.window, w.page, r, 20));
}
BENCHMARK(BM_OsPresent20Zones)->Unit(benchmark::kMicrosecond);

struct Library {
  Window* drawn = nullptr;
  Library() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    initmainthread();
    if (!arenabase()) initmemmansize(512, 32 << 20);
    displayflags = 1;
    setgraphicsmode(800, 600, 16);
    drawn = createwindow(800, 600, 16, 0);
  }
  ~Library() {
    disposewindow(drawn);
    restoregraphics();
  }
};

void BM_LibPageFlipFullFrame(benchmark::State& state) {
  Library lib;
  if (graphicsstate != 7) {
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) pageflip();
}
BENCHMARK(BM_LibPageFlipFullFrame)->Unit(benchmark::kMicrosecond);

void BM_LibZoneFlip20Zones(benchmark::State& state) {
  Library lib;
  if (graphicsstate != 7) {
    state.SkipWithError("no display");
    return;
  }
  zoneinit([] {}, 64);
  setwindow(lib.drawn);
  zoneflip();
  zoneflip();
  os::PresentRect r[20];
  Zones(r);
  for (auto _ : state) {
    for (const auto& z : r) zonerect(z.x, z.y, z.width, z.height);
    zoneflip();
    zonereset();
  }
  releasewindow();
  zonerestore();
}
BENCHMARK(BM_LibZoneFlip20Zones)->Unit(benchmark::kMicrosecond);

}  // namespace
