// Integers of one to four bytes in either byte order, for file, shape and
// wire data: every on-disk field goes through these, never a struct copy.
#pragma once
#include <cstdint>

#include "lib/sys/shape_types.h"

// n bytes at p (1..4; more are taken as 4, fewer read nothing) as an
// unsigned big-endian number, first byte most significant.
inline uint32_t getbeint(const uint8_t* p, int n) {
  if (n > 4) n = 4;
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// n bytes at p as an unsigned little-endian number, first byte least significant.
inline uint32_t getleint(const uint8_t* p, int n) {
  if (n > 4) n = 4;
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Writes the low n bytes of value, most significant first; n below 1 writes nothing.
inline void putbeint(uint8_t* p, uint32_t value, int n) {
  if (n > 4) n = 4;
  for (int i = n - 1; i >= 0; --i) {
    p[i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

// Writes the low n bytes of value, least significant first.
inline void putleint(uint8_t* p, uint32_t value, int n) {
  if (n > 4) n = 4;
  for (int i = 0; i < n; ++i) {
    p[i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

inline uint16_t getle16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t getle32(const uint8_t* p) { return getleint(p, 4); }
inline uint16_t getbe16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t getbe32(const uint8_t* p) { return getbeint(p, 4); }
inline int16_t getle16s(const uint8_t* p) { return static_cast<int16_t>(getle16(p)); }
inline int32_t getle32s(const uint8_t* p) { return static_cast<int32_t>(getle32(p)); }
inline int16_t getbe16s(const uint8_t* p) { return static_cast<int16_t>(getbe16(p)); }
inline int32_t getbe32s(const uint8_t* p) { return static_cast<int32_t>(getbe32(p)); }
inline void putle16(uint8_t* p, uint32_t v) { putleint(p, v, 2); }
inline void putle32(uint8_t* p, uint32_t v) { putleint(p, v, 4); }
inline void putbe16(uint8_t* p, uint32_t v) { putbeint(p, v, 2); }
inline void putbe32(uint8_t* p, uint32_t v) { putbeint(p, v, 4); }

// The shape type code of a window or shape with that many bits per pixel
// (0 for a depth without one).
inline uint8_t bpptotype(int bpp) {
  switch (bpp) {
    case 1: return SHAPE_1BIT;
    case 4: return SHAPE_4BIT;
    case 8: return SHAPE_8BIT;
    case 15: return SHAPE_15BIT;
    case 16: return SHAPE_16BIT;
    case 24: return SHAPE_24BIT;
    case 32: return SHAPE_32BIT;
    default: return 0;
  }
}
