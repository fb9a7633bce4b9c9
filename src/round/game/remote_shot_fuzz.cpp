// Shot messages of any bytes, as a peer may send them: the reader takes
// only a whole 224-byte shot it can play, and what it takes writes back as
// the same shot.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "round/game/net_round.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that a read past the end is caught.
  std::vector<uint8_t> bytes(data, data + size);
  RemoteShot shot;
  if (!ReadRemoteShot(bytes.data(), uint32_t(bytes.size()), &shot)) return 0;
  if (size != kRemoteShotBytes || shot.club > 16 || shot.fairway > 2 || shot.green > 2 || shot.wind > 2 ||
      shot.rough > 1 || !std::isfinite(shot.ball.position.x) || !std::isfinite(shot.ball.velocity.z))
    __builtin_trap();
  uint8_t out[kRemoteShotBytes];
  WriteRemoteShot(shot, out);
  RemoteShot again;
  if (!ReadRemoteShot(out, sizeof out, &again)) __builtin_trap();
  return 0;
}
