// Frame delivery shared by the sample sources: the integer build copies the
// source format, the floating-point build converts to floats in 16-bit
// units (8-bit samples through the conversion table).
#pragma once
#include <cstdint>
#include <cstring>

#include "snd/mix/codecs.h"

template <int BYTES, int CH, bool INT>
struct PcmIo {
  static constexpr int kFrameBytes = BYTES * CH;

  // count frames of data from frame `from` to frame `at` of out.
  static void deliver(const uint8_t* data, int32_t from, int32_t count, void* out, int32_t at) {
    if (count <= 0) return;
    const uint8_t* s = data + static_cast<size_t>(from) * kFrameBytes;
    if (INT) {
      std::memcpy(static_cast<uint8_t*>(out) + static_cast<size_t>(at) * kFrameBytes, s,
                  static_cast<size_t>(count) * kFrameBytes);
      return;
    }
    float* d = static_cast<float*>(out) + static_cast<size_t>(at) * CH;
    const int32_t samples = count * CH;
    for (int32_t i = 0; i < samples; ++i) {
      if (BYTES == 1) {
        d[i] = sndpcm8tofloat[s[i]];
      } else {
        int16_t v;
        std::memcpy(&v, s + 2 * i, 2);
        d[i] = static_cast<float>(v);
      }
    }
  }

  static void silence(void* out, int32_t at, int32_t count) {
    if (count <= 0) return;
    if (INT)
      std::memset(static_cast<uint8_t*>(out) + static_cast<size_t>(at) * kFrameBytes, 0,
                  static_cast<size_t>(count) * kFrameBytes);
    else
      std::memset(static_cast<float*>(out) + static_cast<size_t>(at) * CH, 0,
                  static_cast<size_t>(count) * CH * sizeof(float));
  }
};

// Decoded 16-bit-scale samples written in the build's output format.
template <bool INT>
inline void putdecoded(void* out, int32_t index, int32_t v) {
  if (INT) {
    const int16_t s = static_cast<int16_t>(v);
    std::memcpy(static_cast<uint8_t*>(out) + 2 * static_cast<size_t>(index), &s, 2);
  } else {
    static_cast<float*>(out)[index] = static_cast<float>(v);
  }
}
