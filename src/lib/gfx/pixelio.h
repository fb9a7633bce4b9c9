// Unaligned loads and stores of pixels in the machine's own byte order.
// Pixel rows and shape bytes have no alignment promise, so every wide access
// goes through memcpy, which the compiler turns into one move.
#pragma once
#include <cstdint>
#include <cstring>

namespace pixelio {

inline uint16_t ld16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void st16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline uint32_t ld32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void st32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint64_t ld64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void st64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

}  // namespace pixelio
