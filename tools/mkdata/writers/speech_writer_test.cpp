// The speech encoder against the game's decoder: hand-made code fixtures,
// and round trips of a voiced, a hissing and a silent stretch.
#include "tools/mkdata/writers/speech_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "snd/mix/speech.h"

namespace {

std::string bitstring(const mkdata::SpeechBitWriter& w) {
  std::string s;
  for (int64_t i = 0; i < w.bits; ++i) s += char('0' + ((w.bytes[size_t(i >> 3)] >> (i & 7)) & 1));
  return s;
}

// The decoder's reader over a writer's bits.
void startreader(SpeechState* s, const mkdata::SpeechBitWriter& w) {
  static std::vector<uint8_t> bytes;
  bytes = w.bytes;
  bytes.resize(bytes.size() + 16, 0);
  s->bits.ptr = bytes.data() + 1;
  s->bits.end = bytes.data() + bytes.size();
  s->bits.buffer = bytes[0];
  s->bits.count = 8;
}

TEST(SpeechCodes, VariableLengthCodesAreWrittenBitForBit) {
  // Table 0: 0, -1, +1, then +2 moves to table 1: -3, a large 9, a run of 7
  // zeros (back to table 0), then +1.
  const int32_t codes[] = {0, -1, 1, 2, -3, 9, 0, 0, 0, 0, 0, 0, 0, 1};
  mkdata::SpeechBitWriter w;
  mkdata::putvariablecodes(w, codes, 14);
  EXPECT_EQ(bitstring(w), std::string("00") + "01" + "10" + "1101" + "1100" + "1111110" + "11" + "0" + "1" +
                              "1111111" + "000000" + "10");
  SpeechState s{};
  startreader(&s, w);
  float back[14];
  iSNDspeechpulses(&s, 0, back, 1, 14);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(back[i], float(codes[i])) << i;
}

TEST(SpeechCodes, ThreeLevelCodesAndLongRunsReadBack) {
  const int32_t three[] = {0, -2, 2, 0};
  mkdata::SpeechBitWriter w;
  mkdata::putthreelevelcodes(w, three, 4);
  EXPECT_EQ(bitstring(w), "010110");

  // 108 zeros: a run of 70 and one of 38, each from table 0.
  int32_t zeros[108] = {};
  zeros[107] = -6;
  mkdata::SpeechBitWriter z;
  mkdata::putvariablecodes(z, zeros, 108);
  EXPECT_EQ(bitstring(z).substr(0, 14), std::string("11111111") + "111111");  // n = 63
  SpeechState s{};
  startreader(&s, z);
  float back[108];
  iSNDspeechpulses(&s, 0, back, 1, 108);
  for (int i = 0; i < 107; ++i) ASSERT_EQ(back[i], 0.0f) << i;
  EXPECT_EQ(back[107], -6.0f);
}

TEST(SpeechCodes, AFixtureFrameDecodesToItsExcitation) {
  // A whole frame by hand: all coefficients zero (k1 index 0: the
  // variable-length code under threshold 32), gain entry 0 of g = 0 (8.0),
  // no pitch; sub-frame 0 holds +1 at 0 and -2 at 1, the rest zero runs.
  // With zero coefficients the output is the excitation.
  mkdata::SpeechBitWriter w;
  w.put(0, 1), w.put(0, 4), w.put(0, 4), w.put(0, 6);
  for (int i = 0; i < 12; ++i) w.put(i < 4 ? 0 : 16, i < 4 ? 6 : 5);  // R[0] and R[16 + 16] are 0
  for (int sub = 0; sub < 4; ++sub) {
    w.put(0, 8), w.put(0, 4), w.put(0, 6);
    int32_t c[108] = {};
    if (sub == 0) c[0] = 1, c[1] = -2;
    mkdata::putvariablecodes(w, c, 108);
  }
  SpeechState s{};
  iSNDspeechinit(w.bytes.data(), int32_t(w.bytes.size()), &s);
  iSNDspeechframe(&s, 0);
  const float* y = speechframe(&s);
  EXPECT_EQ(y[0], 8.0f);
  EXPECT_EQ(y[1], -16.0f);
  for (int i = 2; i < SPEECH_FRAME; ++i) ASSERT_EQ(y[i], 0.0f) << i;
}

// A voiced vowel (a 120 Hz pulse train through three formants) with a
// rising pitch, then a hiss, then silence.
std::vector<int16_t> testvoice() {
  std::vector<double> vowel;
  const double rate = 22050;
  double y1[3] = {}, y2[3] = {};
  const double formant[3] = {700, 1200, 2600}, width[3] = {90, 110, 160};
  double phase = 0;
  for (int n = 0; n < 22050; ++n) {
    const double f0 = 110 + 40.0 * n / 22050;
    phase += f0 / rate;
    double x = 0;
    if (phase >= 1) phase -= 1, x = 6000;
    for (int f = 0; f < 3; ++f) {
      const double r = std::exp(-M_PI * width[f] / rate);
      const double a1 = 2 * r * std::cos(2 * M_PI * formant[f] / rate), a2 = -r * r;
      const double y = x * (1 - r) + a1 * y1[f] + a2 * y2[f];
      y2[f] = y1[f], y1[f] = y;
      x = y;
    }
    vowel.push_back(x);
  }
  // Scaled to a speaking level, peaks at 12000.
  double peak = 1e-9;
  for (double v : vowel) peak = std::max(peak, std::fabs(v));
  std::vector<int16_t> out;
  for (double v : vowel) out.push_back(int16_t(v * 12000.0 / peak));
  uint32_t seed = 7;
  double prev = 0;
  for (int n = 0; n < 8820; ++n) {
    seed = seed * 1664525u + 1013904223u;
    const double white = ((seed >> 8) / 8388608.0 - 1.0) * 3000;
    out.push_back(int16_t(white - prev * 0.9));  // a high hiss
    prev = white;
  }
  out.resize(out.size() + 4410, 0);
  return out;
}

double energy(const std::vector<int16_t>& s, size_t from, size_t n) {
  double e = 0;
  for (size_t i = from; i < from + n && i < s.size(); ++i) e += double(s[i]) * s[i];
  return e;
}

TEST(SpeechEncoder, RoundTripKeepsLengthLevelAndShape) {
  const std::vector<int16_t> in = testvoice();
  mkdata::SpeechEncodeStats st;
  const std::vector<uint8_t> bits = mkdata::encodespeech(in, &st);
  const std::vector<int16_t> out = mkdata::decodespeech(bits, int32_t(in.size()));
  ASSERT_EQ(out.size(), in.size());
  EXPECT_EQ(st.frames, int32_t((in.size() + 431) / 432));

  // Segmental SNR over the voiced frames.
  double snr = 0;
  int voiced = 0;
  for (size_t f = 2; f * 432 + 432 <= 22050; ++f) {
    double sig = 0, err = 0;
    for (size_t i = f * 432; i < f * 432 + 432; ++i) {
      sig += double(in[i]) * in[i];
      err += (double(in[i]) - out[i]) * (double(in[i]) - out[i]);
    }
    snr += 10 * std::log10(sig / std::max(err, 1.0));
    ++voiced;
  }
  snr /= voiced;
  EXPECT_GT(snr, 10.0) << "segmental SNR on voiced frames";

  // The energy envelopes in 10 ms windows move together.
  std::vector<double> a, b;
  for (size_t i = 0; i + 220 <= in.size(); i += 220) a.push_back(energy(in, i, 220)), b.push_back(energy(out, i, 220));
  double ma = 0, mb = 0;
  for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= double(a.size()), mb /= double(b.size());
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < a.size(); ++i)
    sab += (a[i] - ma) * (b[i] - mb), saa += (a[i] - ma) * (a[i] - ma), sbb += (b[i] - mb) * (b[i] - mb);
  EXPECT_GT(sab / std::sqrt(saa * sbb), 0.9);

  // The silent end decodes to silence.
  EXPECT_LT(energy(out, in.size() - 2000, 2000), 2000.0 * 4);

  // Both codes, runs, large values, pitch prediction and the first
  // sub-frame's lag limit all took part.
  EXPECT_GT(st.variableFrames, 0);
  EXPECT_GT(st.threeLevelFrames, 0);
  EXPECT_GT(st.zeroRuns, 0);
  EXPECT_GT(st.largeValues, 0);
  EXPECT_GT(st.pitchedSubframes, 0);
  EXPECT_LE(st.maxFirstLag, 216);
  EXPECT_GT(st.maxFirstLag, 0);
}

// The streams of these signals are the data set's: an encoder that picks
// another lag, gain or code anywhere (a sum taken in another order, a lag
// left out of the search) changes them, and every phrase with them. The
// digests are of the streams the builder has always written.
TEST(SpeechEncoder, StreamsAreTheOnesTheDataSetHasAlwaysHad) {
  auto digest = [](const std::vector<uint8_t>& b) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (uint8_t c : b) h = (h ^ c) * 1099511628211ull;
    return h;
  };
  // A falling hum with a rising one over it, its pitch lags across the
  // whole search, ending inside a frame.
  std::vector<int16_t> glide;
  double p1 = 0, p2 = 0;
  for (int n = 0; n < 9000; ++n) {
    p1 += 2 * M_PI * (300.0 - 220.0 * n / 9000) / 22050;
    p2 += 2 * M_PI * (90.0 + 200.0 * n / 9000) / 22050;
    glide.push_back(int16_t(6000 * std::sin(p1) + 3000 * std::sin(p2) * (std::sin(p2) > 0.6 ? 1 : 0.2)));
  }
  struct Case {
    const char* what;
    std::vector<int16_t> samples;
    uint64_t digest;
  } cases[] = {
      {"voice, hiss and silence", testvoice(), 0xefa5cd2fff960986ull},
      {"glide", glide, 0x4548f2eeb7d12454ull},
      {"less than a frame", std::vector<int16_t>(glide.begin(), glide.begin() + 300), 0xb9d1990836167551ull},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(digest(mkdata::encodespeech(c.samples)), c.digest) << c.what;
  }
}

TEST(SpeechEncoder, SilenceAndEmptyInput) {
  const std::vector<int16_t> quiet(5000, 0);
  const std::vector<uint8_t> bits = mkdata::encodespeech(quiet);
  const std::vector<int16_t> out = mkdata::decodespeech(bits, 5000);
  for (int16_t v : out) ASSERT_EQ(v, 0);
  // Runs make silence cheap: far below a bit a sample.
  EXPECT_LT(bits.size(), 5000u / 8);
  const std::vector<uint8_t> none = mkdata::encodespeech({});
  EXPECT_EQ(none.size(), 2u) << "the header alone";
  EXPECT_TRUE(mkdata::decodespeech(none, 0).empty());
}

TEST(SpeechEncoder, PatchSampleCarriesTheStream) {
  const std::vector<int16_t> in = testvoice();
  const mkdata::PatchSample s = mkdata::speechsample(in, 22050);
  EXPECT_EQ(s.compression, 8);
  EXPECT_EQ(s.frames, int32_t(in.size()));
  EXPECT_EQ(s.channels, 1);
  EXPECT_EQ(s.data, mkdata::encodespeech(in));
}

}  // namespace
