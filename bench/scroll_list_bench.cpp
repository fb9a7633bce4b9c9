// Filling a list of a width of its own, as the highlights, saved games and
// golfers screens do, with a row for each of up to 10000 saved shots. The
// list lays itself out after every row; it measured every row's text again
// each time, and 10000 highlights took seconds to list. Beside it, in the
// same run: every row's text measured once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/res/ffn_font.h"
#include "app/ui/scroll_list.h"
#include "app/util/memory.h"
#include "lib/gfx/window.h"

namespace {

void StartMemory() {
  static const bool memory = (InitMemorySystem(), true);
  benchmark::DoNotOptimize(memory);
}

std::vector<std::string> Rows(int32_t n) {
  std::vector<std::string> rows;
  for (int32_t i = 0; i < n; ++i) {
    char text[24];
    std::snprintf(text, sizeof text, "No Comment %d", int(i));
    rows.emplace_back(text);
  }
  return rows;
}

void BM_FillAFixedWidthList(benchmark::State& state) {
  StartMemory();
  FfnFont font = MakeFfnFont(6, 12);
  const std::vector<std::string> rows = Rows(int32_t(state.range(0)));
  for (auto _ : state) {
    ScrollList list(340, 110, 7, font, nullptr, LIST_FIXED_ROWS, 0, 0, CONTROL_KIND_CAPTURE,
                    CONTROL_ENABLED | CONTROL_VISIBLE, STYLE_OWN_COPIES);
    list.SetWidth(240);
    for (size_t i = 0; i < rows.size(); ++i) list.AddItem(rows[i].c_str(), int32_t(i), nullptr);
    benchmark::DoNotOptimize(list.head);
  }
  FreeFfnFont(&font);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillAFixedWidthList)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The reference: each row's text measured once in the list's font.
void BM_MeasureEveryRowOnce(benchmark::State& state) {
  StartMemory();
  FfnFont font = MakeFfnFont(6, 12);
  const std::vector<std::string> rows = Rows(int32_t(state.range(0)));
  ScrollList list(340, 110, 7, font, nullptr, LIST_FIXED_ROWS, 0, 0, CONTROL_KIND_CAPTURE,
                  CONTROL_ENABLED | CONTROL_VISIBLE, STYLE_OWN_COPIES);  // selects the font
  for (auto _ : state) {
    int32_t widest = 0;
    for (const std::string& r : rows) widest = std::max(widest, GetTextWidth(r.c_str(), 255));
    benchmark::DoNotOptimize(widest);
  }
  FreeFfnFont(&font);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MeasureEveryRowOnce)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
