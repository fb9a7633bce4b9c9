// Bytes laid out by hand for the tests that hold a record against its
// layout: a little-endian word or a name put at a byte offset.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace fmtest {

inline void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// The name's bytes without its terminator: the field's other bytes stay.
inline void PutText(std::vector<uint8_t>& b, size_t at, const char* t) {
  std::memcpy(b.data() + at, t, std::strlen(t));
}

}  // namespace fmtest
