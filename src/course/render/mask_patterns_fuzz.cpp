// Masks of any bytes, as a damaged ".QMD" may hold them: every pattern and
// decal maker stays inside the mask's bytes and its scratch image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "course/render/mask_patterns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The split between the first and second mask; an exact-size copy of
  // each, so that a read past either is caught.
  const size_t split = (size - 1) * data[0] / 256;
  std::vector<uint8_t> first(data + 1, data + 1 + split), second(data + 1 + split, data + size);
  static uint8_t t1[4096], t2[4096], t3[4096];
  for (int i = 0; i < 4096; ++i) t1[i] = 1, t2[i] = 2, t3[i] = 3;
  ResetPatternImages();
  PatternInputs in{};
  in.mask1 = first.data();
  in.mask1Bytes = static_cast<uint32_t>(first.size());
  if (!second.empty()) {
    in.mask2 = second.data();
    in.mask2Bytes = static_cast<uint32_t>(second.size());
  }
  in.texels[0] = t1, in.texels[1] = t2, in.texels[2] = in.mask2 ? t3 : nullptr;
  in.detail[0] = data[0] & 1, in.detail[1] = data[0] & 2, in.detail[2] = data[0] & 4;
  in.orientation = data[0] >> 7;
  for (int kind = 0; kind < 8; ++kind) {
    const int32_t* coords = nullptr;
    TerrainPatternMakers[kind](in, &coords);
  }
  for (int kind = 0; kind < 3; ++kind) DecalMakers[kind](first.data(), static_cast<uint32_t>(first.size()), 0, nullptr);
  return 0;
}
