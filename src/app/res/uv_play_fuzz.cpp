// Any bytes as a whole ".uv" movie file, played by the player (the first
// byte picks the scale, the place, the processor's speed and picture mode):
// the disc stream's chunks of any tags and sizes, frames of any sizes and
// contents, dropped or shown, and the end of the file wherever it falls.
// The movie must end, and its frames stay inside their chunks, windows and
// the display.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/res/fuzz_testing.h"
#include "app/res/uv_movie.h"
#include "app/res/uv_movie_testing.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/cpu.h"
#include "lib/sys/threads.h"
#include "app/util/prefs_record.h"

namespace {

void Start() {
  FuzzDataFolder();
  initmainthread();
  initrow();
  gdisplaywindow = createwindow(640, 480, 16, 0);
  gScreenWidth = 640;
  gScreenHeight = 480;
  const Rect screen{0, 0, 640, 480};
  CreateDisplay(&screen, 16);
  gAudioStarted = 0;
  // No sound library is started here: the movie plays silent, as it does
  // with the sound effects turned off.
  gPrefs.options &= ~PREF_SOUND_EFFECTS;
}

// Frames kept small, so that a run stays fast: every frame chunk that the
// bytes lay out has its picture size cut down.
void ShrinkFrames(std::vector<uint8_t>& f) {
  for (size_t at = 0; at + 12 <= f.size();) {
    const uint32_t size = getle32(f.data() + at + 4);
    if (std::memcmp(f.data() + at, "MUVf", 4) == 0 || std::memcmp(f.data() + at, "pQGT", 4) == 0) {
      putle16(f.data() + at + 8, uint16_t(getle16(f.data() + at + 8) % 161));
      putle16(f.data() + at + 10, uint16_t(getle16(f.data() + at + 10) % 129));
    }
    if (size < 8) break;
    at += size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = (Start(), true);
  (void)started;
  if (size < 1 || size > (1u << 16)) return 0;
  const uint8_t pick = data[0];
  std::vector<uint8_t> movie(data + 1, data + size);
  ShrinkFrames(movie);
  const std::string path = fmtest::FuzzFolder::get().put("t.uv", movie.data(), movie.size());
  gMovieInDialog = (pick & 0x40) ? 1 : 0;
  cpuspeed = (pick & 0x20) ? 100000000 : 200000000;
  const int scale = (pick & 1) + 1;
  const int x = (pick & 2) ? -1 : (pick >> 2) % 8 * 40, y = (pick & 2) ? -1 : (pick >> 3) % 4 * 50;
  uvtest::MovieClock clock;
  clock.install();
  PlayUvMovie(x, y, scale, 640, 480, 0, 0, path.c_str());
  clock.remove();
  gMovieInDialog = 0;
  fmtest::FuzzFolder::get().clear();
  return 0;
}
