/*
 * Checks the reverb's stage lengths, its refusal of high rates, exact silence, and its output
 * against a model computed in doubles. The tests share the one global reverbstate, so those that
 * process samples first clear the two low-pass values and set the reverb up for their rate. The
 * model reads its line lengths from that same state, so set-up has to come before it too.
 */
#include "snd/mix/reverb.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "lib/sys/fatal.h"

namespace {

TEST(Reverb, StageLengthsArePrimesOfTheDelayTimes) {
  struct Row {
    int32_t rate, l[4];
  } rows[] = {{8000, {809, 563, 397, 277}},
              {11025, {1103, 773, 541, 379}},
              {16000, {1601, 1123, 787, 557}},
              {22050, {2207, 1543, 1087, 757}}};
  for (const Row& row : rows) {
    reverbstate.lowpass[0] = reverbstate.lowpass[1] = 0;
    ASSERT_EQ(iSNDfxinitreverb(row.rate), 0);
    int32_t start = 0;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(reverbstate.stage[i].length, row.l[i]) << row.rate << " stage " << i;
      EXPECT_EQ(reverbstate.stage[i].start, start);
      EXPECT_EQ(reverbstate.stage[i].read, 0);
      EXPECT_EQ(reverbstate.stage[i].write, row.l[i] - 1);
      start += row.l[i];
    }
    EXPECT_LE(start, REVERB_MEMORY);
  }
  // A delay of zero still gets a stage: 2 is the smallest prime.
  EXPECT_EQ(iSNDfxdelaylength(22050, 0.0f), 2);
  EXPECT_EQ(iSNDfxdelaylength(100, 0.09f), 11);  // 9 -> 11
  EXPECT_EQ(iSNDfxdelaylength(100, 0.07f), 7);
}

TEST(ReverbDeath, RatesAbove22050AreRefused) {
  for (int32_t rate : {32000, 44100})
    EXPECT_EXIT(iSNDfxinitreverb(rate), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
                "iSNDfxinitreverb - RATES HIGHER THAN 22050 NOT SUPPORTED YET");
}

TEST(Reverb, SilenceGivesExactSilence) {
  reverbstate.lowpass[0] = reverbstate.lowpass[1] = 0;
  ASSERT_EQ(iSNDfxinitreverb(22050), 0);
  // At this rate the stages take 2207 + 1543 + 1087 + 757 = 5594 floats, so 6000 samples are
  // enough for anything left in the delay memory to reach the output.
  std::vector<float> block(6000, 0.0f);
  iSNDfxreverb(static_cast<int32_t>(block.size()), block.data());
  for (float v : block) ASSERT_EQ(v, 0.0f);
}

// The chain written out as delay lines: each stage delays by L - 2 samples
// and feeds back with its gain; the low-pass filters follow stages 1 and 3.
std::vector<double> reference(int32_t rate, const std::vector<float>& in) {
  const double gains[4] = {0.5, 0.5, 0.6, 0.6};
  std::deque<double> line[4];
  double z[4] = {}, m[2] = {};
  for (int i = 0; i < 4; ++i) line[i].assign(reverbstate.stage[i].length - 2, 0.0);
  (void)rate;
  std::vector<double> out;
  for (float s : in) {
    double v = s;
    for (int i = 0; i < 4; ++i) {
      // z comes from the previous sample, so one trip round the loop takes L - 1 samples although
      // the line holds L - 2. With an empty line, 1000 into stage 0 gives 0 - 0.5 * 1000 = -500 at
      // once.
      const double x = v + z[i];
      const double d = line[i].front();
      line[i].pop_front();
      line[i].push_back(x);
      z[i] = gains[i] * d;
      v = d - gains[i] * x;
      if (i == 1 || i == 3) {
        m[i >> 1] = 0.75 * m[i >> 1] + 0.25 * v;
        v = m[i >> 1];
      }
    }
    out.push_back(v);
  }
  return out;
}

TEST(Reverb, ImpulseFollowsTheDelayChain) {
  reverbstate.lowpass[0] = reverbstate.lowpass[1] = 0;
  ASSERT_EQ(iSNDfxinitreverb(8000), 0);
  std::vector<float> in(9000, 0.0f);
  in[0] = 10000.0f;
  // The second pulse arrives while the tail of the first is still circulating, so the two must add
  // up.
  in[3000] = -5000.0f;
  const std::vector<double> want = reference(8000, in);
  std::vector<float> got = in;
  // In blocks, as the mixer runs it.
  for (size_t at = 0; at < got.size(); at += 256)
    iSNDfxreverb(static_cast<int32_t>(std::min<size_t>(256, got.size() - at)), got.data() + at);
  double peak = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_NEAR(got[i], want[i], 0.01 + 1e-4 * std::abs(want[i])) << "sample " << i;
    peak = std::max(peak, std::abs(want[i]));
  }
  // Without this, two nearly silent outputs would also pass the comparison.
  EXPECT_GT(peak, 10.0);
  // Stage 0 alone: -0.5 times the sample at once, its delayed copy L - 2 later.
  reverbstate.lowpass[0] = reverbstate.lowpass[1] = 0;
  ASSERT_EQ(iSNDfxinitreverb(8000), 0);
  float one[1] = {1000.0f};
  iSNDfxreverb(1, one);
  const ReverbStage& s0 = reverbstate.stage[0];
  EXPECT_EQ(reverbstate.memory[s0.start + s0.write], 1000.0f);
  EXPECT_EQ(s0.write, 0);
  EXPECT_EQ(s0.read, 1);
  EXPECT_EQ(reverbstate.stage[0].z, 0.0f);
  // With the one sample already run, this makes L - 2 samples, numbers 0 to L - 3.
  std::vector<float> rest(s0.length - 3, 0.0f);
  iSNDfxreverb(static_cast<int32_t>(rest.size()), rest.data());
  EXPECT_EQ(reverbstate.stage[0].z, 0.0f);  // nothing read back yet
  float next[1] = {0.0f};
  iSNDfxreverb(1, next);  // sample L - 2 reads the copy back
  EXPECT_EQ(reverbstate.stage[0].z, 500.0f);
}

}  // namespace
