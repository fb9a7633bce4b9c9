// A menu screen's background as the front end loads it on every screen
// change: the builder's "bgmain.uv" read from the menus folder, decoded and
// drawn into the Erase and the Drawn buffers of an 800 x 600 RGB565 screen.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/ui/advmenu.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "tools/mkdata/menu_art.h"
#include "tools/mkdata/writers/uvwriter.h"

namespace {

struct Scene {
  std::string dir;
  FileSpec menus{};
  Scene() {
    InitMemorySystem();
    initrow();
    gScreenWidth = 800;
    gScreenHeight = 600;
    gdisplaywindow = createwindow(800, 600, 16, 0);
    const Rect screen{0, 0, 800, 600};
    CreateDisplay(&screen, 16);
    char tmpl[] = "/tmp/fm-menubench-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    std::filesystem::create_directories(dir + "/DATA/MENUS");
    mkdata::writeuvfile(dir + "/DATA/MENUS/bgmain.uv",
                        mkdata::encodeuv(mkdata::kMenuWidth, mkdata::kMenuHeight, mkdata::menubackground("bgmain.uv")));
    setenv("FAIRMOOR_HOME", dir.c_str(), 1);
    FileSpec::SetProgramFolder(&menus);
    FileSpec::AppendPath(&menus, "DATA|MENUS");
  }
  ~Scene() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

Scene& Shared() {
  static Scene s;
  return s;
}

void BM_LoadMenuBackground(benchmark::State& state) {
  Scene& s = Shared();
  for (auto _ : state) AdvMenu::LoadBackground(&s.menus, "bgmain.uv");
  state.SetItemsProcessed(state.iterations() * 800 * 600);
}
BENCHMARK(BM_LoadMenuBackground)->Unit(benchmark::kMillisecond);

}  // namespace
