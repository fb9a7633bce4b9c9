#include "snd/mix/speech.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "snd/mix/codecs.h"

namespace {

// Writes bits least significant first, as the decoder reads them.
struct BitWriter {
  std::vector<uint8_t> bytes;
  int32_t bits = 0;
  void put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
      if (bits % 8 == 0) bytes.push_back(0);
      if ((v >> i) & 1) bytes.back() |= uint8_t(1u << (bits % 8));
      ++bits;
    }
  }
  // A code written in reading order, e.g. "1100".
  void code(const std::string& s) {
    for (char c : s) put(c == '1', 1);
  }
};

void header(BitWriter& w, int mode, int t, int g, int r) {
  w.put(mode, 1);
  w.put(t, 4);
  w.put(g, 4);
  w.put(r, 6);
}

// Coefficient fields that give every k = 0.
void zerocoefficients(BitWriter& w, int k1index = 32) {
  w.put(k1index, 6);
  for (int i = 0; i < 3; ++i) w.put(32, 6);
  for (int i = 0; i < 8; ++i) w.put(16, 5);
}

struct Fixture : ::testing::Test {
  SpeechState s{};
  void start(const BitWriter& w) { iSNDspeechinit(w.bytes.data(), int32_t(w.bytes.size()), &s); }
};

TEST_F(Fixture, HeaderSetsThresholdAndGainTable) {
  BitWriter w;
  header(w, 0, 0, 0, 0);
  start(w);
  EXPECT_EQ(s.mode, 0);
  EXPECT_EQ(s.threshold, 32);
  EXPECT_FLOAT_EQ(s.gain[0], 8.0f);
  EXPECT_FLOAT_EQ(s.gain[1], 8.0f * 1.04f);
  BitWriter w2;
  header(w2, 1, 5, 3, 10);
  start(w2);
  EXPECT_EQ(s.mode, 1);
  EXPECT_EQ(s.threshold, 27);
  EXPECT_FLOAT_EQ(s.gain[0], 32.0f);
  EXPECT_NEAR(s.gain[63], 32.0 * std::pow(1.05, 63), 0.01 * s.gain[63]);
}

TEST_F(Fixture, ThreeLevelCode) {
  BitWriter w;
  header(w, 0, 0, 0, 0);
  w.code("01011");
  start(w);
  float d[3];
  iSNDspeechpulses(&s, 1, d, 1, 3);
  EXPECT_EQ(d[0], 0.0f);
  EXPECT_EQ(d[1], -2.0f);
  EXPECT_EQ(d[2], 2.0f);
}

TEST_F(Fixture, VariableLengthCodeTables) {
  struct Case {
    const char* bits;
    std::vector<float> values;
  };
  // Each sequence starts in state 0; values of +-2 and beyond switch to
  // state 1, whose codes are one bit shorter.
  const Case cases[] = {
      {"00" "01" "10", {0, -1, 1}},
      {"1100" "00", {-2, 0}},
      {"1101" "010" "10", {2, -1, 1}},
      {"11100" "011" "00", {-3, 1, 0}},
      {"11101" "100" "101", {3, -2, 2}},
      {"111100" "1100" "1101", {-4, -3, 3}},
      {"111101" "11100" "11101", {4, -4, 4}},
      {"1111100" "111100", {-5, -5}},
      {"1111101" "111101", {5, 5}},
      {"11111100" "1111100", {-6, -6}},
      {"11111101" "1111101", {6, 6}},
      // Large values: 7 plus the ones before the 0, then the sign.
      {"11111110" "0" "1" "1111110" "110" "0", {7, -9}},
  };
  for (const Case& c : cases) {
    BitWriter w;
    header(w, 0, 0, 0, 0);
    w.code(c.bits);
    w.put(0, 16);
    start(w);
    std::vector<float> d(c.values.size(), 99.0f);
    iSNDspeechpulses(&s, 0, d.data(), 1, int32_t(d.size()));
    EXPECT_EQ(d, c.values) << c.bits;
  }
}

TEST_F(Fixture, RunOfZerosStopsAtTheSubframeEnd) {
  BitWriter w;
  header(w, 0, 0, 0, 0);
  // 100 values of +1 (state 0 code 10), then a run of 63 + 7 zeros, which
  // only 8 positions are left for, then the next sub-frame's first code.
  for (int i = 0; i < 100; ++i) w.code("10");
  w.code("11111111");
  w.put(63, 6);
  w.code("01");
  w.put(0, 16);
  start(w);
  float d[130];
  for (float& v : d) v = 5.0f;
  iSNDspeechpulses(&s, 0, d, 1, 108);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(d[i], 1.0f);
  for (int i = 100; i < 108; ++i) EXPECT_EQ(d[i], 0.0f) << i;
  for (int i = 108; i < 130; ++i) EXPECT_EQ(d[i], 5.0f) << i;
  // The reader is left exactly after the run's count.
  float next = 9.0f;
  iSNDspeechpulses(&s, 0, &next, 1, 1);
  EXPECT_EQ(next, -1.0f);
}

TEST_F(Fixture, ZeroInputGivesExactSilence) {
  std::vector<uint8_t> zeros(2000, 0);
  iSNDspeechinit(zeros.data(), int32_t(zeros.size()), &s);
  for (int f = 0; f < 2; ++f) {
    iSNDspeechframe(&s, 1);
    for (int i = 0; i < SPEECH_FRAME; ++i) ASSERT_EQ(iSNDspeechint(speechframe(&s)[i]), 0);
  }
}

TEST(SpeechInt, BiasedExtraction) {
  EXPECT_EQ(iSNDspeechint(40000.0f + SPEECH_BIAS), 32767);
  EXPECT_EQ(iSNDspeechint(-40000.0f + SPEECH_BIAS), -32768);
  EXPECT_EQ(iSNDspeechint(1234.5f + SPEECH_BIAS), 1234);
  EXPECT_EQ(iSNDspeechint(1235.5f + SPEECH_BIAS), 1236);
  EXPECT_EQ(iSNDspeechint(-1.0f + SPEECH_BIAS), -1);
  EXPECT_EQ(iSNDspeechint(32767.0f + SPEECH_BIAS), 32767);
  EXPECT_EQ(iSNDspeechint(-32768.0f + SPEECH_BIAS), -32768);
}

TEST_F(Fixture, SynthesisFilterAndClipping) {
  // k1 = 0.5 alone: y[n] = e[n] - 0.5 y[n-1].
  float k[SPEECH_ORDER] = {0.5f}, a[SPEECH_ORDER];
  iSNDspeechlpc(k, a);
  EXPECT_EQ(a[0], 0.5f);
  for (int i = 1; i < SPEECH_ORDER; ++i) EXPECT_EQ(a[i], 0.0f);
  float* e = speechframe(&s);
  e[0] = 1000.0f;
  iSNDspeechsynth(&s, 0, 1, 0, a);
  for (int n = 0; n < 12; ++n) EXPECT_FLOAT_EQ(e[n], 1000.0f * std::pow(-0.5f, n)) << n;
  // Far beyond the 16-bit range, the integer build saturates instead of
  // wrapping in the 17-bit window.
  SpeechState t{};
  float zero[SPEECH_ORDER] = {};
  speechframe(&t)[0] = 70000.0f;
  speechframe(&t)[1] = -140000.0f;
  iSNDspeechsynth(&t, 0, 1, 1, zero);
  EXPECT_EQ(iSNDspeechint(speechframe(&t)[0]), 32767);
  EXPECT_EQ(iSNDspeechint(speechframe(&t)[1]), -32768);
}

TEST(SpeechLpc, StepUpRecursionOfTwo) {
  float k[SPEECH_ORDER] = {0.5f, 0.25f}, a[SPEECH_ORDER];
  iSNDspeechlpc(k, a);
  EXPECT_FLOAT_EQ(a[0], 0.5f + 0.25f * 0.5f);
  EXPECT_FLOAT_EQ(a[1], 0.25f);
}

TEST_F(Fixture, FullRateFrameWithPitchPrediction) {
  BitWriter w;
  header(w, 0, 0, 0, 0);
  zerocoefficients(w);  // k1 index 32: the three-level code
  auto sub = [&](int v, int p, int g, int pos, const char* c) {
    w.put(v, 8), w.put(p, 4), w.put(g, 6);
    for (int i = 0; i < 108; ++i) w.code(i == pos ? c : "0");
  };
  sub(0, 0, 0, 0, "11");     // e[0] = 8 * 2
  sub(0, 15, 0, -1, "");     // a copy of sub-frame 0
  sub(10, 15, 1, 5, "10");   // e[221] = -2 * 8.32, e[226] = e[108]
  sub(0, 0, 0, -1, "");
  start(w);
  iSNDspeechframe(&s, 0);
  const float* y = speechframe(&s);
  std::vector<float> want(SPEECH_FRAME, 0.0f);
  want[0] = 16.0f;
  want[108] = 16.0f;
  want[221] = -2.0f * 8.0f * 1.04f;
  want[226] = 16.0f;
  for (int i = 0; i < SPEECH_FRAME; ++i) ASSERT_FLOAT_EQ(y[i], want[i]) << i;
  // The history now holds the frame's excitation from 108 on.
  EXPECT_EQ(s.x[0], 16.0f);
  EXPECT_FLOAT_EQ(s.x[221 - 108], want[221]);
}

TEST_F(Fixture, HalfRateFrameInterpolates) {
  BitWriter w;
  header(w, 1, 0, 0, 0);
  zerocoefficients(w);
  for (int sf = 0; sf < 4; ++sf) {
    w.put(0, 8), w.put(0, 4), w.put(0, 6);
    w.put(1, 1);             // odd positions coded
    w.put(sf == 1 ? 1 : 0, 1);  // sub-frame 1: no interpolation
    for (int i = 0; i < 54; ++i) w.code(i == 0 && sf < 2 ? "11" : "0");
  }
  start(w);
  iSNDspeechframe(&s, 0);
  const float* y = speechframe(&s);
  // Sub-frame 0: c[1] = 2 at half gain 4, its neighbours from the taps.
  EXPECT_FLOAT_EQ(y[1], 8.0f);
  EXPECT_FLOAT_EQ(y[0], 4.0f * 0.59738597f * 2.0f);
  EXPECT_FLOAT_EQ(y[2], 4.0f * 0.59738597f * 2.0f);
  EXPECT_FLOAT_EQ(y[4], 4.0f * -0.11459156f * 2.0f);
  EXPECT_FLOAT_EQ(y[6], 4.0f * 0.01803268f * 2.0f);
  EXPECT_EQ(y[8], 0.0f);
  // Sub-frame 1: full gain, other positions 0.
  EXPECT_FLOAT_EQ(y[109], 16.0f);
  EXPECT_EQ(y[108], 0.0f);
  EXPECT_EQ(y[110], 0.0f);
}

TEST_F(Fixture, LagBeyondTheHistoryStaysInside) {
  BitWriter w;
  header(w, 0, 0, 0, 0);
  zerocoefficients(w);
  for (int sf = 0; sf < 4; ++sf) {
    w.put(255, 8), w.put(15, 4), w.put(0, 6);
    for (int i = 0; i < 108; ++i) w.code("0");
  }
  start(w);
  for (float& v : s.x) v = 0.0f;
  iSNDspeechframe(&s, 0);
  for (int i = 0; i < SPEECH_FRAME; ++i) ASSERT_EQ(speechframe(&s)[i], 0.0f);
}

// Sources through the codec table.
int32_t runsource(SrcStartFn start, void* state, const void* data, int32_t frames, std::vector<float>& out,
                  int32_t n) {
  SrcDecodeFn decode = nullptr;
  SrcPositionFn position = nullptr;
  start(state, data, frames, -1, -1, &decode, &position);
  out.assign(n, 123.0f);
  void* p = out.data();
  return decode(state, n, &p);
}

// Frame 0 (three-level code) padded to end on a byte boundary, then
// frame 1 (variable-length code).
void frame0(BitWriter& w, int extra) {
  w.put(40, 6);
  w.put(36, 6), w.put(28, 6), w.put(33, 6);
  for (int i = 0; i < 8; ++i) w.put(12 + i, 5);
  for (int sf = 0; sf < 4; ++sf) {
    w.put(20 + sf, 8), w.put(7, 4), w.put(10 + sf, 6);
    for (int i = 0; i < 108; ++i) {
      const bool pad = sf == 3 && i >= 108 - extra;
      w.code(i % 5 == 0 || pad ? (i % 2 ? "11" : "10") : "0");
    }
  }
}

void frame1(BitWriter& w) {
  w.put(20, 6);
  w.put(30, 6), w.put(35, 6), w.put(31, 6);
  for (int i = 0; i < 8; ++i) w.put(20 - i, 5);
  for (int sf = 0; sf < 4; ++sf) {
    w.put(3 * sf, 8), w.put(9, 4), w.put(20 - sf, 6);
    for (int i = 0; i < 108; ++i) w.code(i % 7 == 0 ? "1101" : (i % 3 ? "00" : "10"));
  }
}

BitWriter twoframes(size_t* firstbytes) {
  BitWriter probe;
  header(probe, 0, 2, 5, 7);
  frame0(probe, 0);
  BitWriter w;
  header(w, 0, 2, 5, 7);
  frame0(w, (8 - probe.bits % 8) % 8);
  EXPECT_EQ(w.bits % 8, 0);
  *firstbytes = w.bytes.size();
  frame1(w);
  return w;
}

struct Chunk {
  std::vector<uint8_t> bytes;
  int32_t frames;
};
std::vector<Chunk> gChunks;
size_t gNext;

int32_t testfill(void* state, int32_t* frames) {
  auto* head = static_cast<SndStreamHead*>(state);
  if (gNext >= gChunks.size()) {
    head->buffer = nullptr;
    return -1;
  }
  Chunk& c = gChunks[gNext++];
  head->buffer = c.bytes.data();
  *frames = c.frames;
  sndstreambytes = int32_t(c.bytes.size());
  return 0;
}

TEST(SpeechSource, StreamSplitAtFrameBoundariesMatchesTheWholeSample) {
  iSNDspeechinstall(false);
  size_t first = 0;
  const BitWriter w = twoframes(&first);
  // The whole sample, played once (heap copy of the exact size, so that a
  // read past it is caught by the address sanitizer).
  std::vector<uint8_t> whole(w.bytes);
  iSNDspeechsetlength(whole.data(), int32_t(whole.size()));
  std::vector<float> once;
  ASSERT_EQ(runsource(sndcodectable[CODEC_SPEECH], iSNDspeechstate(0), whole.data(), 864, once, 864), 0);
  float peak = 0;
  for (float v : once) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 100.0f);

  gChunks.clear();
  gNext = 0;
  Chunk a{{1}, 432}, b{{0}, 432};
  a.bytes.insert(a.bytes.end(), w.bytes.begin(), w.bytes.begin() + first);
  b.bytes.insert(b.bytes.end(), w.bytes.begin() + first, w.bytes.end());
  gChunks = {a, b};
  auto saved = sndstreamfill;
  sndstreamfill = testfill;
  void* st = iSNDspeechstate(1);
  SrcDecodeFn decode = nullptr;
  SrcPositionFn position = nullptr;
  sndcodectable[CODEC_SPEECH + 2](st, nullptr, 0, -1, -1, &decode, &position);
  EXPECT_EQ(position, nullptr);
  std::vector<float> streamed(900, 7.0f);
  // Requests that cut across chunks and frames.
  for (int at = 0; at < 900; at += 100) {
    void* p = streamed.data() + at;
    ASSERT_EQ(decode(st, 100, &p), 0);
  }
  for (int i = 0; i < 864; ++i) ASSERT_EQ(streamed[i], once[i]) << i;
  for (int i = 864; i < 900; ++i) ASSERT_EQ(streamed[i], 0.0f) << i;
  void* p = streamed.data();
  EXPECT_EQ(decode(st, 100, &p), -1);
  sndstreamfill = saved;
}

TEST(SpeechSource, OnceSourceStaysInsideItsSample) {
  iSNDspeechinstall(true);
  size_t first = 0;
  const BitWriter w = twoframes(&first);
  // Only the header and a little of the first frame: the rest reads as 0.
  std::vector<uint8_t> cut(w.bytes.begin(), w.bytes.begin() + 9);
  iSNDspeechsetlength(cut.data(), int32_t(cut.size()));
  std::vector<int16_t> out(3000, 5);
  SrcDecodeFn decode = nullptr;
  SrcPositionFn position = nullptr;
  void* st = iSNDspeechstate(0);
  sndcodectable[CODEC_SPEECH](st, cut.data(), 2000, -1, -1, &decode, &position);
  void* p = out.data();
  ASSERT_EQ(decode(st, 3000, &p), 0);
  EXPECT_EQ(position(st), 3000);
  for (int i = 2000; i < 3000; ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_EQ(decode(st, 10, &p), -1);

  // Started without a length, a sample is played as silence.
  std::vector<uint8_t> full(w.bytes);
  sndcodectable[CODEC_SPEECH](st, full.data(), 864, -1, -1, &decode, &position);
  out.assign(864, 5);
  p = out.data();
  ASSERT_EQ(decode(st, 864, &p), 0);
  for (int16_t v : out) ASSERT_EQ(v, 0);
  EXPECT_EQ(sndcodectable[CODEC_SPEECH + 1], nullptr);
}

}  // namespace
