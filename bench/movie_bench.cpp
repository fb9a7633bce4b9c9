// The picture player's work per frame: decoding a frame chunk into the frame
// window, and drawing it on a 640x480 display. Frames come from the data
// set's own movies: the course tour (320x240 at scale 2, a pan, so nearly
// every block a motion copy), the winner's movie and a hole overview
// (384x288 at scale 1, nearly every block still). At 15 frames a second a
// frame may take 66 ms in all.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/res/uv_movie.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "tools/mkdata/writers/movie_writer.h"
#include "tools/mkdata/movies.h"

namespace {

struct Movie {
  std::vector<std::vector<uint8_t>> frames;
  int scale;
};

// The frame chunks of a movie of the data set, as the builder writes them.
Movie load(int index, int scale) {
  const mkdata::MovieFile m = mkdata::gamemovies()[size_t(index)];
  Movie out{{}, scale};
  std::vector<uint32_t> prev;
  for (int i = 0; i < m.frames; ++i) {
    std::vector<uint32_t> px = mkdata::gamemovieframe(m, i);
    out.frames.push_back(mkdata::movieframechunk(m.width, m.height, px, i ? &prev : nullptr));
    prev = std::move(px);
  }
  return out;
}

void decode(benchmark::State& state, int index, int scale, bool show) {
  static bool rows = (initrow(), true);
  (void)rows;
  const Movie movie = load(index, scale);
  Window* display = createwindow(640, 480, 16, 0);
  gdisplaywindow = display;
  gUvMovie = UvMovieState{};
  UvPrepareDecoder(scale);
  gUvMovie.showmode = UV_SHOW_SCALED;
  size_t bytes = 0;
  for (auto& f : movie.frames) bytes += f.size();
  size_t i = 0;
  for (auto _ : state) {
    // The first frame again after the last, as the movie would be replayed.
    const uint8_t* shape = DecodeUvFrame(movie.frames[i].data());
    if (show) ShowUvFrame(shape);
    benchmark::DoNotOptimize(shape);
    i = (i + 1) % movie.frames.size();
  }
  state.counters["bytes_per_frame"] = double(bytes) / double(movie.frames.size());
  UvFreeFrames();
  gdisplaywindow = nullptr;
  releasewindow();
  disposewindow(display);
}

void BM_DecodeTourFrame(benchmark::State& s) { decode(s, 1, 2, false); }
void BM_DecodeWinnerFrame(benchmark::State& s) { decode(s, 0, 2, false); }
void BM_DecodeHoleOverviewFrame(benchmark::State& s) { decode(s, 2, 1, false); }
void BM_DecodeAndShowTourFrame(benchmark::State& s) { decode(s, 1, 2, true); }
void BM_DecodeAndShowHoleOverviewFrame(benchmark::State& s) { decode(s, 2, 1, true); }

// Every block coded: the first frame of the tour again and again.
void BM_DecodeTourKeyFrame(benchmark::State& state) {
  static bool rows = (initrow(), true);
  (void)rows;
  const Movie movie = load(1, 2);
  gUvMovie = UvMovieState{};
  UvPrepareDecoder(2);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeUvFrame(movie.frames[0].data()));
  state.counters["bytes_per_frame"] = double(movie.frames[0].size());
  UvFreeFrames();
}

BENCHMARK(BM_DecodeTourFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeTourKeyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeWinnerFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeHoleOverviewFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeAndShowTourFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeAndShowHoleOverviewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
