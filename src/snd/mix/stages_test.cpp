/*
 * Checks the mixer's per-sample functions against exact or tightly bounded results, in
 * floating-point and MMX builds. A test passes empty function slots to a start function, sets a
 * level or rate through the pointer it gets back, and only then runs the loop. The resampler tests
 * carry one ResamplerState from block to block, because the fraction, held frame and history left
 * by a block decide what the next one reads. The output converters and the clear function keep no
 * such state and are called directly on small buffers.
 */
#include "snd/mix/stages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// ---- Gain stages ---------------------------------------------------------------

struct FloatPath {
  // Serves both builds despite its name. The floating-point mix-start is only documented to fill
  // setgain, so mix may still be null until setgain has run; the tests keep that order.
  GainState g{};
  MixFn mix = nullptr;
  SetGainFn setgain = nullptr;
};

// Level 127 has to add the sample itself. Multiplying by 127 * MIX_GAINUNIT gives slightly less
// than 1, so 12345 would arrive as about 12344.9985 and the exact comparison would fail. With the
// right level at 0, the odd slots of acc keep their 2, 4 and 6.
TEST(FloatGain, FullLevelAddsTheSampleExactly) {
  FloatPath p;
  iSNDfloatmixstartmono(&p.g, &p.mix, &p.setgain);
  p.setgain(&p.g, 127, 0);
  const float src[3] = {12345.0f, -32768.0f, 1.0f};
  float acc[6] = {1, 2, 3, 4, 5, 6};
  p.mix(&p.g, 3, src, acc);
  const float want[6] = {12346, 2, -32765, 4, 6, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(acc[i], want[i]) << i;
}

TEST(FloatGain, LevelsScaleByOne127thAndSilenceTouchesNothing) {
  const float k = MIX_GAINUNIT;
  struct Case {
    int32_t l, r;
  } cases[] = {{0, 0}, {0, 127}, {0, 50}, {50, 0}, {127, 127}, {127, 30}, {30, 127}, {64, 100}, {-127, 127}, {-60, -5}};
  for (int ch = 1; ch <= 2; ++ch)
    for (const Case& c : cases) {
      FloatPath p;
      (ch == 1 ? iSNDfloatmixstartmono : iSNDfloatmixstartstereo)(&p.g, &p.mix, &p.setgain);
      p.setgain(&p.g, c.l, c.r);
      const float src[10] = {1000, -2000, 3000, 7, -9, 11, 13, -15, 17, 19};
      float acc[10] = {};
      p.mix(&p.g, 5, src, acc);
      for (int i = 0; i < 5; ++i) {
        const float xl = ch == 1 ? src[i] : src[2 * i], xr = ch == 1 ? src[i] : src[2 * i + 1];
        // The level is multiplied by k first and the sample second, since another grouping can
        // round differently and the comparison is exact. Only +127 takes the unscaled path; -127
        // is scaled like other levels.
        const float wl = c.l == 127 ? xl : (c.l == 0 ? 0.0f : xl * (static_cast<float>(c.l) * k));
        const float wr = c.r == 127 ? xr : (c.r == 0 ? 0.0f : xr * (static_cast<float>(c.r) * k));
        EXPECT_EQ(acc[2 * i], wl) << ch << " " << c.l << "," << c.r << " frame " << i;
        EXPECT_EQ(acc[2 * i + 1], wr) << ch << " " << c.l << "," << c.r << " frame " << i;
      }
    }
}

// Each half goes through uint16_t so that a negative left sample is not sign-extended over the
// right half: word(-1, 0) is 0x0000FFFF.
uint32_t word(int16_t l, int16_t r) { return static_cast<uint16_t>(l) | (static_cast<uint32_t>(static_cast<uint16_t>(r)) << 16); }
int16_t left(uint32_t w) { return static_cast<int16_t>(w & 0xFFFF); }
int16_t right(uint32_t w) { return static_cast<int16_t>(w >> 16); }

TEST(MmxGain, SamplesTimesLevelOver256WithSaturation) {
  FloatPath p;
  iSNDmmxmixstart16mono(&p.g, &p.mix, &p.setgain);
  p.setgain(&p.g, 127, 127);
  const int16_t src[2] = {32767, -32768};
  uint32_t acc[3] = {0, 0, word(7, 7)};
  p.mix(&p.g, 2, src, acc);
  // 32767 * 127 / 256 is 16255.5, which drops to 16255, while -32768 * 127 / 256 is exactly
  // -16256. Full level therefore leaves the mix buffer at about half scale.
  EXPECT_EQ(left(acc[0]), 16255);
  EXPECT_EQ(right(acc[0]), 16255);
  EXPECT_EQ(left(acc[1]), -16256);
  EXPECT_EQ(acc[2], word(7, 7));  // only the frames given are touched

  // Adding to a channel already near full saturates instead of wrapping.
  iSNDmmxmixstart16stereo(&p.g, &p.mix, &p.setgain);
  p.setgain(&p.g, 127, 127);
  const int16_t loud[2] = {32767, -32768};
  // The products are 16255 and -16256, so the plain sums 36255 and -36256 both leave the 16-bit
  // range and must stop at its ends.
  uint32_t sum[1] = {word(20000, -20000)};
  p.mix(&p.g, 1, loud, sum);
  EXPECT_EQ(left(sum[0]), 32767);
  EXPECT_EQ(right(sum[0]), -32768);

  // 8-bit samples enter in the high byte: sample * level.
  iSNDmmxmixstart8stereo(&p.g, &p.mix, &p.setgain);
  p.setgain(&p.g, 127, -64);
  const int8_t b[2] = {100, -100};
  uint32_t acc8[1] = {0};
  p.mix(&p.g, 1, b, acc8);
  EXPECT_EQ(left(acc8[0]), 12700);
  EXPECT_EQ(right(acc8[0]), 6400);

  // The same sample in both halves for mono; a negative level inverts.
  iSNDmmxmixstart8mono(&p.g, &p.mix, &p.setgain);
  p.setgain(&p.g, -127, 1);
  const int8_t m[1] = {-3};
  uint32_t accm[1] = {0};
  p.mix(&p.g, 1, m, accm);
  EXPECT_EQ(left(accm[0]), 381);
  EXPECT_EQ(right(accm[0]), -3);
}

// ---- Resamplers ------------------------------------------------------------------

struct Rs {
  // The rate is a 16.16 step through the source: 0x10000 advances one source frame for each output
  // frame, 0x8000 half a frame.
  ResamplerState st{};
  SetRateFn setrate = nullptr;
  NeededFn needed = nullptr;
  ResampleFn resample = nullptr;
};

TEST(PointResampler, HalfStepHoldsAFrameAcrossBlocks) {
  Rs r;
  iSNDpointstartmono(&r.st, &r.setrate, &r.needed, &r.resample);
  r.setrate(&r.st, 0x8000);
  const float src[4] = {10, 20, 30, 40};
  float buf[8] = {};
  // Outputs at positions 0, 0.5 and 1 read frames 0, 0 and 1, so two frames are consumed. The next
  // position, 1.5, still lies in frame 1, which is why hold is set afterwards.
  EXPECT_EQ(r.needed(&r.st, 3), 2);
  void* out = buf;
  r.resample(&r.st, 3, src, &out);
  EXPECT_EQ(out, buf);
  EXPECT_EQ(buf[0], 10);
  EXPECT_EQ(buf[1], 10);
  EXPECT_EQ(buf[2], 20);
  EXPECT_EQ(r.st.hold, 1);
  // The second block repeats the held frame, then plays the next one twice.
  EXPECT_EQ(r.needed(&r.st, 3), 1);
  // The source pointer moves on by the two frames already consumed; the held 20 comes from the
  // state and not from src.
  r.resample(&r.st, 3, src + 2, &out);
  EXPECT_EQ(buf[0], 20);
  EXPECT_EQ(buf[1], 30);
  EXPECT_EQ(buf[2], 30);
}

TEST(PointResampler, UnitStepPassesTheSourceAndFasterStepsSkip) {
  Rs r;
  iSNDpointstartstereo(&r.st, &r.setrate, &r.needed, &r.resample);
  r.setrate(&r.st, 0x10000);
  const float src[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  float buf[12] = {};
  EXPECT_EQ(r.needed(&r.st, 5), 5);
  void* out = buf;
  r.resample(&r.st, 5, src, &out);
  // At unit step nothing is copied: the out pointer is redirected to the source.
  EXPECT_EQ(out, static_cast<const void*>(src));

  r.setrate(&r.st, 0x18000);
  // Four steps of 1.5 end at position 6. Frame 5 is never played but still counts as consumed, and
  // landing on a whole frame leaves fraction and hold at zero.
  EXPECT_EQ(r.needed(&r.st, 4), 6);
  // The unit-step call left out pointing at src, so it must be aimed at buf again before a call
  // that writes.
  out = buf;
  r.resample(&r.st, 4, src, &out);
  const float want[8] = {0, 1, 2, 3, 6, 7, 8, 9};  // frames 0, 1, 3, 4
  for (int i = 0; i < 8; ++i) EXPECT_EQ(buf[i], want[i]) << i;
  EXPECT_EQ(r.st.fraction, 0u);
  EXPECT_EQ(r.st.hold, 0);
}

// Feeds a resampler from one long source in blocks, as the mixer does.
template <class T, int CH>
std::vector<T> run(Rs& r, const std::vector<T>& source, const std::vector<int>& blocks) {
  std::vector<T> result;
  size_t at = 0;
  for (int n : blocks) {
    // Ask before resampling, because resample changes the state this answer depends on.
    const int need = r.needed(&r.st, n);
    EXPECT_GE(need, 0);
    EXPECT_LE(at + static_cast<size_t>(need) * CH, source.size());
    std::vector<T> buf(static_cast<size_t>(n) * CH + 8);
    void* out = buf.data();
    r.resample(&r.st, n, source.data() + at, &out);
    // Read through out and not buf, as the resampler may have pointed it at the source.
    const T* o = static_cast<const T*>(out);
    result.insert(result.end(), o, o + static_cast<size_t>(n) * CH);
    at += static_cast<size_t>(need) * CH;
  }
  return result;
}

TEST(LinearResampler, FloatUpsamplingIsContinuousAcrossBlocks) {
  Rs r;
  iSNDlinearstartmono(&r.st, &r.setrate, &r.needed, &r.resample);
  r.setrate(&r.st, 0x8000);
  std::vector<float> src;
  for (int i = 0; i < 64; ++i) src.push_back(100.0f * i);
  const std::vector<float> out = run<float, 1>(r, src, {3, 3, 1, 5, 2, 4});
  // The tolerance covers MIX_FRACUNIT being slightly under 1/65536: half a frame weighs about
  // 0.49997, so a step of 100 yields 49.997 instead of 50.
  for (size_t j = 0; j < out.size(); ++j) EXPECT_NEAR(out[j], 50.0f * j, 0.02f) << j;
}

TEST(LinearResampler, FloatDownsamplingStereoAcrossBlocks) {
  Rs r;
  iSNDlinearstartstereo(&r.st, &r.setrate, &r.needed, &r.resample);
  r.setrate(&r.st, 0x28000);  // 2.5
  std::vector<float> src;
  for (int i = 0; i < 200; ++i) {
    src.push_back(10.0f * i);
    src.push_back(-10.0f * i);
  }
  const std::vector<float> out = run<float, 2>(r, src, {3, 4, 1, 7, 5});
  for (size_t j = 0; j < out.size() / 2; ++j) {
    EXPECT_NEAR(out[2 * j], 25.0f * j, 0.05f) << j;
    EXPECT_NEAR(out[2 * j + 1], -25.0f * j, 0.05f) << j;
  }
}

TEST(LinearResampler, MmxMembersInterpolateInIntegers) {
  // 16-bit: weights (65535 - t) >> 1 and t >> 1, shift 15.
  Rs r;
  iSNDmmxresamplestart16mono(&r.st, &r.setrate, &r.needed, &r.resample);
  r.setrate(&r.st, 0x18000);
  std::vector<int16_t> src;
  for (int i = 0; i < 100; ++i) src.push_back(static_cast<int16_t>(200 * i));
  const std::vector<int16_t> out = run<int16_t, 1>(r, src, {5, 7, 3, 1, 6});
  for (size_t j = 0; j < out.size(); ++j) EXPECT_NEAR(out[j], 300.0 * j, 1.0) << j;
  // Exact values of the first two: t = 0 gives s0 * 32767 >> 15.
  EXPECT_EQ(out[0], 0);
  // With t = 0x8000 the weights are 16383 and 16384, which total 32767 and not 32768. The result
  // is 299 instead of 300, hence the tolerance of 1 above.
  EXPECT_EQ(out[1], (200 * 16383 + 400 * 16384) >> 15);

  // 8-bit: widened by 256, shift 23.
  Rs b;
  iSNDmmxresamplestart8stereo(&b.st, &b.setrate, &b.needed, &b.resample);
  b.setrate(&b.st, 0x4000);  // a quarter
  std::vector<int8_t> s8;
  for (int i = 0; i < 40; ++i) {
    s8.push_back(static_cast<int8_t>(4 * i - 80));
    s8.push_back(static_cast<int8_t>(80 - 4 * i));
  }
  const std::vector<int8_t> o8 = run<int8_t, 2>(b, s8, {3, 5, 2, 9});
  for (size_t j = 0; j < o8.size() / 2; ++j) {
    EXPECT_NEAR(o8[2 * j], -80.0 + 1.0 * j, 1.0) << j;
    EXPECT_NEAR(o8[2 * j + 1], 80.0 - 1.0 * j, 1.0) << j;
  }
  // The quotient is about -79.998 and the shift rounds down, giving -80; the matching +80 in the
  // other channel comes out as 79.
  EXPECT_EQ(o8[0], (-80 * 256 * 32767) >> 23);
}

TEST(LinearResampler, UnitStepPassesThroughAndModeChangesResetHistory) {
  Rs r;
  iSNDmmxresamplestart16stereo(&r.st, &r.setrate, &r.needed, &r.resample);
  r.setrate(&r.st, 0x10000);
  const int16_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(r.needed(&r.st, 4), 4);
  int16_t buf[8];
  void* out = buf;
  r.resample(&r.st, 4, src, &out);
  EXPECT_EQ(out, static_cast<const void*>(src));

  r.setrate(&r.st, 0x18000);
  std::vector<int16_t> s(64, 100);
  // The output is ignored; the block is run only to leave history in the state.
  run<int16_t, 2>(r, s, {4});
  EXPECT_EQ(r.st.hasb, 1);
  r.setrate(&r.st, 0x20000);  // still downwards: history kept
  EXPECT_EQ(r.st.hasb, 1);
  r.setrate(&r.st, 0x8000);  // upwards: history dropped
  EXPECT_EQ(r.st.hasb, 0);
  EXPECT_EQ(r.st.hasa, 0);
  EXPECT_EQ(r.st.fraction, 0u);
}

// ---- Output converters ---------------------------------------------------------------

struct FloatOut {
  float l, r;
  int32_t a, b;  // expected device values (b unused for mono)
};

TEST(OutputConverters, FloatSetSaturates) {
  // Mono averages the two channels and 256 is one 8-bit step, so 512 + 0 gives 128 + 1. The sum of
  // two -3e38 exceeds the float range and must still end at 0.
  const FloatOut mono8[] = {{65535, 0, 255, 0},  {32767, 32767, 255, 0}, {-65536, 0, 0, 0}, {-65537, 0, 0, 0},
                            {0, 0, 128, 0},      {512, 0, 129, 0},       {1e9f, 1e9f, 255, 0}, {-3e38f, -3e38f, 0, 0}};
  for (const FloatOut& c : mono8) {
    float m[2] = {c.l, c.r};
    uint8_t d[1];
    iSNDfloatout8mono(1, m, d);
    EXPECT_EQ(d[0], c.a) << c.l << "+" << c.r;
  }
  const FloatOut stereo8[] = {{32768, -32769, 255, 0}, {32767, -32768, 255, 0}, {256, -256, 129, 127}, {0, 1e30f, 128, 255}};
  for (const FloatOut& c : stereo8) {
    float m[2] = {c.l, c.r};
    uint8_t d[2];
    iSNDfloatout8stereo(1, m, d);
    EXPECT_EQ(d[0], c.a) << c.l;
    EXPECT_EQ(d[1], c.b) << c.r;
  }
  const FloatOut mono16[] = {{65535, 0, 32767, 0}, {-65537, 0, -32768, 0}, {600, 400, 500, 0}, {-3, 0, -2, 0}, {2e9f, 2e9f, 32767, 0}};
  for (const FloatOut& c : mono16) {
    float m[2] = {c.l, c.r};
    int16_t d[1];
    iSNDfloatout16mono(1, m, d);
    EXPECT_EQ(d[0], c.a) << c.l << "+" << c.r;
  }
  // Ties go to the even value: 1.5 and 2.5 both become 2.
  const FloatOut stereo16[] = {{1.5f, 2.5f, 2, 2}, {-1.5f, -0.4f, -2, 0}, {40000, -40000, 32767, -32768}, {1e30f, -1e30f, 32767, -32768}};
  for (const FloatOut& c : stereo16) {
    float m[2] = {c.l, c.r};
    int16_t d[2];
    iSNDfloatout16stereo(1, m, d);
    EXPECT_EQ(d[0], c.a) << c.l;
    EXPECT_EQ(d[1], c.b) << c.r;
  }
}

struct MmxOut {
  // As in FloatOut, a and b are the expected device values, and b is unused for mono.
  int16_t l, r;
  int32_t a, b;
};

TEST(OutputConverters, MmxSetSaturates) {
  // The packed mix is at half scale, so adding left and right already gives the full-scale
  // average. The shift down to 8 bits rounds downward, so a sum of -1 gives 127 and not 128.
  const MmxOut mono8[] = {{20000, 20000, 255, 0}, {-20000, -20000, 0, 0}, {0, 0, 128, 0}, {256, 0, 129, 0}, {-1, 0, 127, 0}};
  for (const MmxOut& c : mono8) {
    uint32_t m[1] = {word(c.l, c.r)};
    uint8_t d[1];
    iSNDmmxout8mono(1, m, d);
    EXPECT_EQ(d[0], c.a) << c.l << "+" << c.r;
  }
  // Each channel is doubled first: 128 becomes 256, one step above the midpoint, while 16384
  // becomes 32768 and saturates.
  const MmxOut stereo8[] = {{16384, -16385, 255, 0}, {100, -100, 128, 127}, {128, 0, 129, 128}};
  for (const MmxOut& c : stereo8) {
    uint32_t m[1] = {word(c.l, c.r)};
    uint8_t d[2];
    iSNDmmxout8stereo(1, m, d);
    EXPECT_EQ(d[0], c.a) << c.l;
    EXPECT_EQ(d[1], c.b) << c.r;
  }
  const MmxOut mono16[] = {{30000, 30000, 32767, 0}, {-30000, -30000, -32768, 0}, {100, -50, 50, 0}};
  for (const MmxOut& c : mono16) {
    uint32_t m[1] = {word(c.l, c.r)};
    int16_t d[1];
    iSNDmmxout16mono(1, m, d);
    EXPECT_EQ(d[0], c.a) << c.l << "+" << c.r;
  }
  // 16255 is what a full-level 32767 leaves in the mix buffer; doubling returns 32510, slightly
  // under the original sample.
  const MmxOut stereo16[] = {{16255, -16256, 32510, -32512}, {20000, -20000, 32767, -32768}};
  for (const MmxOut& c : stereo16) {
    uint32_t m[1] = {word(c.l, c.r)};
    int16_t d[2];
    iSNDmmxout16stereo(1, m, d);
    EXPECT_EQ(d[0], c.a) << c.l;
    EXPECT_EQ(d[1], c.b) << c.r;
  }
}

TEST(OutputConverters, WholeBlocksConvertEveryFrame) {
  // 16 frames of the packed buffer: the last-to-first order still writes each frame once.
  uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = word(static_cast<int16_t>(i * 100), static_cast<int16_t>(-i * 100));
  int16_t d[32];
  iSNDmmxout16stereo(16, m, d);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(d[2 * i], i * 200);
    EXPECT_EQ(d[2 * i + 1], -i * 200);
  }
  uint32_t z[20];
  std::memset(z, 0xAB, sizeof z);
  // An odd count of 17 shows that the clear handles a remainder after whole groups of words and
  // stops there, leaving z[17] with its fill pattern.
  iSNDmmxclear(z, 17);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(z[i], 0u);
  EXPECT_EQ(z[17], 0xABABABABu);
}

}  // namespace
