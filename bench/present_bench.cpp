// Presenting frames: a whole 800 x 600 page, and 20 small zones of one.
// The os forms run on the thread that owns the window. "Present" is what
// the presenting thread pays: the copy of the changed pixels into the frame
// (the window's drawing waits for the next refresh, and here never comes);
// "Unchanged" the same pixels again, which give the window nothing to do;
// "Show" one changed presentation a refresh, the window's drawing (into its
// surface, under SDL's dummy driver) included. Beside each, vs_memcpy: the
// speed over the bytes presented as a fraction of memcpy's; the time is the
// processor time of the presentation. The library
// forms go through the page flip and the zone flip as the game does.
#include <benchmark/benchmark.h>
#include <cstdlib>

#include "bench/reference.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/ddraw.h"
#include "lib/gfx/grfinit.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/memman.h"
#include "lib/sys/threads.h"
#include "os/display.h"
#include "os/time.h"
#include "os/window.h"

namespace {

os::lresult Proc(os::hwnd w, uint32_t m, os::wparam wp, os::lparam lp) { return os::defwindowproc(w, m, wp, lp); }

const os::PresentRect kWhole{0, 0, 800, 600};

struct OsWindow {
  os::hwnd window = 0;
  os::Page* page = nullptr;
  uint16_t round = 0;
  OsWindow() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    window = os::createwindow("present bench", Proc, os::WS_VISIBLE, 0, -8192, -8192, 800, 600);
    page = os::createpage(800, 600, 16);
    Paint(&kWhole, 1);
  }
  ~OsWindow() {
    os::destroypage(page);
    os::destroywindow(window);
  }
  // Every pixel of the rectangles changes from one call to the next, as
  // the game draws them just before it presents them.
  void Paint(const os::PresentRect* r, int count) {
    uint8_t* at;
    int pitch;
    os::lockpage(page, &at, &pitch);
    ++round;
    for (int i = 0; i < count; ++i)
      for (int y = r[i].y; y < r[i].y + r[i].height; ++y)
        for (int x = r[i].x; x < r[i].x + r[i].width; ++x)
          reinterpret_cast<uint16_t*>(at + y * pitch)[x] = uint16_t((x ^ y) + round);
    os::unlockpage(page);
  }
};

// 20 zones of 32 x 24 spread over the frame.
void Zones(os::PresentRect* r) {
  for (int i = 0; i < 20; ++i) r[i] = os::PresentRect{(i % 5) * 150 + 10, (i / 5) * 140 + 20, 32, 24};
}
constexpr double kFrameBytes = 800 * 600 * 2, kZoneBytes = 20 * 32 * 24 * 2;

// Presents a changed page (all of it, or the zones) each iteration; with
// refresh, waits a refresh first, so that the window draws each one. The
// iteration's time is the processor time of the presentation alone, not of
// the painting or the wait.
void Present(benchmark::State& state, bool zones, bool changed, bool refresh) {
  OsWindow w;
  os::PresentRect r[20];
  Zones(r);
  os::presentpage(w.window, w.page);
  double own = 0;
  for (auto _ : state) {
    if (changed) zones ? w.Paint(r, 20) : w.Paint(&kWhole, 1);
    if (refresh) os::sleepms(17);
    const double t0 = benchref::cpuseconds();
    benchmark::DoNotOptimize(zones ? os::presentrects(w.window, w.page, r, 20) : os::presentpage(w.window, w.page));
    const double spent = benchref::cpuseconds() - t0;
    own += spent;
    state.SetIterationTime(spent);
  }
  const double bytes = zones ? kZoneBytes : kFrameBytes;
  const double each = own / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["vs_memcpy"] = each > 0 ? benchref::memcpyseconds(size_t(bytes)) / each : 0;
}

void BM_OsPresentFullFrame(benchmark::State& state) { Present(state, false, true, false); }
BENCHMARK(BM_OsPresentFullFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
void BM_OsPresentUnchangedFullFrame(benchmark::State& state) { Present(state, false, false, false); }
BENCHMARK(BM_OsPresentUnchangedFullFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
void BM_OsShowFullFrame(benchmark::State& state) { Present(state, false, true, true); }
BENCHMARK(BM_OsShowFullFrame)->Iterations(60)->UseManualTime()->Unit(benchmark::kMicrosecond);
void BM_OsPresent20Zones(benchmark::State& state) { Present(state, true, true, false); }
BENCHMARK(BM_OsPresent20Zones)->UseManualTime()->Unit(benchmark::kMicrosecond);
void BM_OsShow20Zones(benchmark::State& state) { Present(state, true, true, true); }
BENCHMARK(BM_OsShow20Zones)->Iterations(60)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
