// Shape banks for the animation and button tests, made byte by byte: frame
// n of a bank is a w x h 16-bit image filled with FrameColour(first + n - 1).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/res/sprite_bank.h"
#include "app/util/memory.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"

namespace uitest {

inline uint16_t FrameColour(int n) { return uint16_t(0x0800 * n + 0x1F); }

inline std::vector<uint8_t> FrameBankBytes(int frames, int w, int h, int first = 1) {
  const size_t rec = 16 + size_t(w) * h * 2;
  std::vector<uint8_t> b(16 + 8 * size_t(frames), 0);
  std::memcpy(b.data(), "SHPI", 4);
  putle32(&b[8], uint32_t(frames));
  for (int i = 0; i < frames; ++i) {
    std::memcpy(&b[16 + 8 * size_t(i)], "frm ", 4);
    putle32(&b[16 + 8 * size_t(i) + 4], uint32_t(b.size()));
    std::vector<uint8_t> r(rec, 0);
    r[0] = SHAPE_16BIT;
    putle16(&r[4], uint32_t(w));
    putle16(&r[6], uint32_t(h));
    for (size_t p = 16; p < rec; p += 2) putle16(&r[p], FrameColour(first + i));
    b.insert(b.end(), r.begin(), r.end());
  }
  putle32(&b[4], uint32_t(b.size()));
  return b;
}

// A bank in memory; the caller frees it with SpriteBank::Free.
inline SpriteBank MakeFrameBank(int frames, int w = 4, int h = 3, int first = 1) {
  const auto bytes = FrameBankBytes(frames, w, h, first);
  const MemHandle handle = AllocHandle(uint32_t(bytes.size()), 0);
  EXPECT_NE(handle, 0);
  std::memcpy(LockHandle(handle), bytes.data(), bytes.size());
  UnlockHandle(handle);
  SpriteBank bank{};
  EXPECT_EQ(SpriteBank::Adopt(&bank, handle), ERR_NONE);
  return bank;
}

}  // namespace uitest
