#include "lib/sys/running_sums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The sums a byte at a time, straight from their definition; s is left with
// the sums after the last byte.
Bytes reference(Bytes b, RunningSums& s) {
  for (auto& v : b) {
    s.sum1 = uint8_t(s.sum1 + v);
    s.sum2 = uint8_t(s.sum2 + s.sum1);
    v = s.passes == 2 ? s.sum2 : s.sum1;
  }
  return b;
}

// Every width the processor has, one or two passes, lengths either side of
// each vector's and of two vectors' size, sums carried in from an earlier
// stretch, and the bytes cut into stretches of random lengths: the same
// bytes and the same sums to go on from as the byte-at-a-time sums, and
// nothing written past the end.
TEST(RunningSums, EveryWidthMatchesBytes) {
  std::mt19937 rng(4242);
  const size_t lengths[] = {0, 1, 2, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 95, 127, 128, 129, 191, 255, 1000, 4099};
  EXPECT_TRUE(runningsumswidth(1));
  for (int width : {1, 16, 32, 64}) {
    if (!runningsumswidth(width)) continue;
    for (int passes : {1, 2})
      for (size_t n : lengths)
        for (int cut = 0; cut < 3; ++cut) {
          Bytes in(n + 64);
          for (auto& v : in) v = uint8_t(rng());
          const Bytes guard(in.begin() + ptrdiff_t(n), in.end());
          const uint8_t sum1 = cut == 0 ? 0 : uint8_t(rng()), sum2 = cut == 0 ? 0 : uint8_t(rng());
          RunningSums want{passes, sum1, sum2};
          const Bytes wantbytes = reference(Bytes(in.begin(), in.begin() + ptrdiff_t(n)), want);
          // One stretch, or stretches of 1 to 100 bytes.
          RunningSums s{passes, sum1, sum2};
          for (size_t at = 0; at < n;) {
            const size_t len = cut == 2 ? std::min<size_t>(n - at, 1 + rng() % 100) : n - at;
            runningsums(in.data() + at, len, s, width);
            at += len;
          }
          const std::string where = "width " + std::to_string(width) + " passes " + std::to_string(passes) +
                                    " length " + std::to_string(n) + " cut " + std::to_string(cut);
          ASSERT_EQ(Bytes(in.begin(), in.begin() + ptrdiff_t(n)), wantbytes) << where;
          ASSERT_EQ(Bytes(in.begin() + ptrdiff_t(n), in.end()), guard) << where;
          EXPECT_EQ(s.sum1, want.sum1) << where;
          if (passes == 2) {
            EXPECT_EQ(s.sum2, want.sum2) << where;
          }
        }
  }
}

}  // namespace
