// Test helpers of the picture player: frame chunks and movie files made
// byte by byte, and a movie clock that the player's own system-task calls
// drive, so that a movie plays in a few milliseconds at its exact pace.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/res/uv_movie.h"
#include "lib/sys/cdstream.h"
#include "lib/sys/timer.h"
#include "os/input.h"

namespace uvtest {

using Bytes = std::vector<uint8_t>;

inline void le(Bytes& b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A chunk: four tag bytes, the little-endian size of the whole chunk, data.
inline Bytes chunk(const char* tag, const Bytes& data) {
  Bytes c(8);
  std::memcpy(c.data(), tag, 4);
  le(c, 4, uint32_t(8 + data.size()), 4);
  c.insert(c.end(), data.begin(), data.end());
  return c;
}

// A frame chunk: the chunk header, u16 width and height, quality, three
// unused bytes, then the macroblocks as given.
inline Bytes frame(int w, int h, int quality, const Bytes& blocks, const char* tag = "MUVf") {
  Bytes d(8, 0);
  le(d, 0, uint32_t(w), 2);
  le(d, 2, uint32_t(h), 2);
  d[4] = uint8_t(quality);
  d.insert(d.end(), blocks.begin(), blocks.end());
  return chunk(tag, d);
}

inline Bytes flat(int y, int cb = 0, int cr = 0) { return {3, uint8_t(y), uint8_t(cb), uint8_t(cr)}; }
inline Bytes motion(int dx, int dy) { return {1, uint8_t((dx & 15) << 4 | (dy & 15))}; }
inline Bytes repeat(const Bytes& block, int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), block.begin(), block.end());
  return out;
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline void writefile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// The library clock, advanced one tick each time the player runs its system
// tasks, once the disc reader has caught up (it is a real thread). The timer
// thread must not run; timerhz is set to 120 while the clock is installed.
class MovieClock {
 public:
  // Runs at every tick, after it (the sound tests mix here).
  std::function<void()> ontick;
  // The tick at which each frame was shown.
  std::vector<uint32_t> shownat;
  // When the given number of frames has been shown: press the key, or jump
  // the clock ahead by the ticks.
  int keyafter = -1;
  uint32_t keyvk = 0x20;
  int jumpafter = -1;
  int jumpticks = 0;
  int ticks = 0;

  void install() {
    active() = this;
    timerhz = 120;
    addsystemtask(&MovieClock::task, 1, 0);
    // The system tasks run once per system tick: a tick of our own, so that
    // the tick of the last scan (another test's, perhaps) is not the one the
    // player starts on, or nothing would ever move the clock again.
    timertick();
    resetticks();
  }
  void remove() {
    removesystemtask(&MovieClock::task);
    if (keyafter >= 0) os::setkeyheld(keyvk, false);
    timerhz = 0;
    active() = nullptr;
  }

 private:
  static MovieClock*& active() {
    static MovieClock* c = nullptr;
    return c;
  }
  static bool readercaughtup() {
    CdStream* m = mainstream();
    return !m || streamfinished() || streamwaiting(m) || m->state == STREAM_ERROR;
  }
  static int task(int, int) {
    MovieClock* c = active();
    if (!c) return 0;
    const auto start = std::chrono::steady_clock::now();
    while (!readercaughtup() && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500))
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    while (int(c->shownat.size()) < gUvMovie.framesshown) {
      c->shownat.push_back(getticks());
      const int shown = int(c->shownat.size());
      if (shown == c->keyafter) os::setkeyheld(c->keyvk, true);
      if (shown == c->jumpafter)
        for (int i = 0; i < c->jumpticks; ++i) c->advance();
    }
    c->advance();
    return 0;
  }
  void advance() {
    timertick();
    ++ticks;
    if (ontick) ontick();
  }
};

}  // namespace uvtest
