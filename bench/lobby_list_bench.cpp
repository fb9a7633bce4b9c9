// Filling the lobby's player list from one players record: every row is
// looked up by id, added in order and scrolled to, as the lobby does for
// each entry. The largest record lists 2398 players.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/res/ffn_font.h"
#include "app/ui/scroll_list.h"
#include "app/util/memory.h"
#include "lib/gfx/window.h"

namespace {

void BM_FillPlayerList(benchmark::State& state) {
  static const bool memory = (InitMemorySystem(), true);
  benchmark::DoNotOptimize(memory);
  FfnFont font = MakeFfnFont(6, 12);
  const int32_t players = int32_t(state.range(0));
  char names[2398][16];
  for (int32_t i = 0; i < players; ++i) std::snprintf(names[i], sizeof names[i], "Guest%04d", int(i));
  for (auto _ : state) {
    ScrollList list(20, 175, 18, font, nullptr, LIST_FIXED_ROWS, 0, 0, CONTROL_KIND_CAPTURE,
                    CONTROL_ENABLED | CONTROL_VISIBLE, STYLE_OWN_COPIES);
    list.SetWidth(180);
    for (int32_t i = 0; i < players; ++i) {
      if (list.FindByData(i + 1)) continue;
      ScrollListItem::Select(list.AddItem(names[i], i + 1, nullptr));
      list.selected = nullptr;
    }
    benchmark::DoNotOptimize(list.head);
  }
  FreeFfnFont(&font);
}
BENCHMARK(BM_FillPlayerList)->Arg(64)->Arg(600)->Arg(2398)->Unit(benchmark::kMillisecond);

}  // namespace
