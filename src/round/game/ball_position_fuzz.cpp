// Ball positions of any bytes, as a peer may send them: only 20 bytes with
// a finite position and a holed word of 0 or 1 are taken.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "round/game/net_round.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  BallPosition p;
  if (!ReadBallPosition(bytes.data(), uint32_t(bytes.size()), &p)) return 0;
  if (size != kBallPositionBytes || p.holed > 1 || !std::isfinite(p.position.x) || !std::isfinite(p.position.y) ||
      !std::isfinite(p.position.z))
    __builtin_trap();
  return 0;
}
