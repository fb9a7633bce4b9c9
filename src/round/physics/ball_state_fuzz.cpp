// Ball images of any bytes, as a peer or a saved shot may hold them: the
// reader takes exactly 192 bytes and gives the same image back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "round/physics/ball_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kBallStateImageBytes) return 0;
  // An exact-size copy, so that a read past the end is caught.
  std::vector<uint8_t> img(data, data + kBallStateImageBytes);
  BallState b;
  ReadBallStateImage(&b, img.data());
  uint8_t out[kBallStateImageBytes];
  WriteBallStateImage(b, out);
  for (uint32_t k = 0; k < kBallStateImageBytes; ++k) {
    const bool padding = (k >= 5 && k < 8) || k == 170 || k == 171;
    if (!padding && out[k] != img[k]) __builtin_trap();
  }
  BallState copy;
  copy = b;
  return copy.IsStopped() == b.IsStopped() ? 0 : 1;
}
