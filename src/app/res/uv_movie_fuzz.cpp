// Movie frames of any bytes: the first input's bytes split in two frame
// chunks, decoded one after the other at both scales (the second may move
// blocks of the first). The decoder must stay inside each chunk's size and
// inside its frame windows, whatever the sizes, modes and vectors say.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/res/uv_movie.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"

namespace {

// An exact-size chunk: the tag, the size field set to the bytes given, then
// the rest of the bytes.
std::vector<uint8_t> asframe(const uint8_t* data, size_t size) {
  std::vector<uint8_t> c(8 + size);
  std::memcpy(c.data(), "MUVf", 4);
  putle32(c.data() + 4, uint32_t(c.size()));
  if (size) std::memcpy(c.data() + 8, data, size);
  // Keep the pictures small enough for the fuzzer to go fast.
  if (size >= 4) {
    putle16(c.data() + 8, getle16(c.data() + 8) % 97);
    putle16(c.data() + 10, getle16(c.data() + 10) % 97);
  }
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool rows = (initrow(), true);
  (void)rows;
  const size_t half = size / 2;
  const std::vector<uint8_t> a = asframe(data, half), b = asframe(data + half, size - half);
  for (int scale : {1, 2}) {
    gUvMovie = UvMovieState{};
    UvPrepareDecoder(scale);
    DecodeUvFrame(a.data());
    DecodeUvFrame(b.data());
    DecodeUvFrame(a.data());
    UvFreeFrames();
  }
  return 0;
}
