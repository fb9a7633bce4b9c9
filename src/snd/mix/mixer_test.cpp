/*
 * Runs the mixer through its public entry points, once with the floating-point set and once with
 * the MMX set, and compares device samples with values worked out by hand. The fixture sets cpummx
 * before iSNDmixinit, since that choice picks the set, and a second init idles the voices at the
 * end. Where the requests made to a source matter, a recording source takes a codec table slot and
 * logs frame counts in a global. Bad arguments are checked by their fatal exit message. The last
 * test hashes the output of sixteen voices for both sets and four formats.
 */
#include "snd/mix/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "lib/sys/cpu.h"
#include "lib/sys/fatal.h"
#include "snd/mix/codecs.h"
#include "snd/mix/reverb.h"
#include "snd/mix/speech.h"

namespace {

// Holds one format bit and one rate bit (0x800), because iSNDmixinit refuses flags that lack
// either.
constexpr uint32_t k16Stereo22k = MIXFMT_16STEREO | 0x800;

// The done callback is a plain function pointer without a context argument, so finished voices are
// collected in a global that SetUp empties.
std::vector<int32_t> gDone;
void ondone(int32_t voice) { gDone.push_back(voice); }

// A test source: records every request and delivers a constant frame value
// (16-bit mono) in the build's format, for `frames` frames.
struct Recorder {
  // Holds one entry per decode call, including calls answered with -1.
  std::vector<int32_t> requests;
  int16_t value = 1000;
  // Large enough that the source never ends unless a test lowers it.
  int32_t frames = 1 << 30;
  int32_t given = 0;
};
// The stage signatures leave no room for a test object, so the source functions share this one;
// SetUp resets it.
Recorder gRec;
// Tells recdecode which sample type to write: 16-bit integers for the MMX set, floats otherwise.
bool gIntegerBuild;

// Keeps the source contract that -1 means the sample had ended before this call. A call that
// crosses the end is padded with zeros and still answers 0: with frames 10, given 8 and n 4 it
// writes two values and two zeros, and the next call answers -1.
int32_t recdecode(void*, int32_t n, void** out) {
  gRec.requests.push_back(n);
  if (gRec.given >= gRec.frames) return -1;
  for (int32_t i = 0; i < n; ++i) {
    const int16_t v = gRec.given + i < gRec.frames ? gRec.value : 0;
    if (gIntegerBuild) {
      std::memcpy(static_cast<unsigned char*>(*out) + 2 * i, &v, 2);
    } else {
      static_cast<float*>(*out)[i] = v;
    }
  }
  // Counts the padding too, so given can pass frames; the end test therefore compares with >=.
  gRec.given += n;
  return 0;
}
int32_t recposition(void*) { return gRec.given; }
int32_t recstart(void*, const void*, int32_t, int32_t, int32_t, SrcDecodeFn* d, SrcPositionFn* p) {
  *d = recdecode;
  *p = recposition;
  // The recorder keeps nothing in the voice's codec state, so the state size is 0.
  return 0;
}

class Mixer : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    saved_ = cpummx;
    cpummx = GetParam() ? 1 : 0;
    gIntegerBuild = GetParam();
    gDone.clear();
    gRec = Recorder{};
    // Must come after cpummx is set, as the function set is chosen during this call.
    ASSERT_EQ(iSNDmixinit(k16Stereo22k, ondone), 0);
    ASSERT_EQ(iSNDmixusesmmx(), GetParam());
  }
  void TearDown() override {
    // Idle every voice without a fade: the tests' sample data is gone by now.
    iSNDmixinit(k16Stereo22k, nullptr);
    // Restored only after the init above, which still runs with the set under test.
    cpummx = saved_;
  }
  bool mmx() const { return GetParam(); }
  // Contribution of a 16-bit sample at a level on 16-bit output.
  int32_t at(int32_t s, int32_t level) const {
    // The level word is level * 256 and only the high 16 bits of the product are kept; output
    // doubles them. For 1000 at 127: 32512000 >> 16 is 496, giving 992, so full level falls
    // slightly short of the input.
    if (mmx()) return 2 * ((s * level * 256) >> 16);
    // 127 and 0 give exactly the sample and silence. Other levels, -127 included, are scaled by
    // about 1/127 and rounded: 1000 at 64 is 503.9, so 504.
    if (level == 127 || level == 0) return level ? s : 0;
    return static_cast<int32_t>(std::nearbyint(static_cast<float>(s) * (static_cast<float>(level) * 0.00787401479f)));
  }
  int32_t full(int32_t s) const { return at(s, 127); }
  // A 16-bit mono PCM voice playing data once at (l, r).
  int32_t play(int voice, const std::vector<int16_t>& data, int32_t l = 127, int32_t r = 127, uint32_t rate = 0x10000,
               int32_t priority = 0, int32_t send = 0) {
    // Loop points of -1 mean play once. The source may point into the vector during mixing, so it
    // has to outlive the last block mixed from the voice.
    return iSNDmixstart(voice, MIXFMT_16MONO, MIXCOMP_NONE, MIXPLAY_MEMORY, data.data(),
                        static_cast<int32_t>(data.size()), -1, -1, l, r, rate, priority, send);
  }
  // Later 16-bit mono PCM starts get the recorder, which ignores the data and frame count; that is
  // why tests can then play an empty vector.
  void userecorder() { sndcodectable[CODEC_PCM16MONO] = recstart; }
  std::vector<int16_t> mix(int32_t frames) {
    // Eight extra samples filled with 0x5555 act as a guard behind the requested frames. The size
    // assumes 16-bit stereo output, and frames must be a multiple of 16.
    std::vector<int16_t> out(2 * frames + 8, 0x5555);
    iSNDmixbuf(out.data(), frames);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[2 * frames + i], 0x5555) << "written past the end";
    out.resize(2 * frames);
    return out;
  }
  int saved_ = 0;
};

// Block bytes are 256 frames times the frame size. The first case expects 1024, the 16-bit stereo
// size, although the 8-bit mono bit is set too. In the second, both formats take two bytes per
// frame, so 512 fits either.
TEST_P(Mixer, InitChoosesTheOutputFormatAndNeedsARate) {
  struct Case {
    uint32_t flags;
    int32_t result, blockbytes;
  } cases[] = {{MIXFMT_16STEREO | MIXFMT_8MONO | 0x100, 0, 1024},
               {MIXFMT_8STEREO | MIXFMT_16MONO | 0x2000, 0, 512},
               {MIXFMT_16MONO | 0x200, 0, 512},
               {MIXFMT_8MONO | 0x1000, 0, 256},
               {0x800, MIXERR_ARG, -1},
               {MIXFMT_16STEREO, MIXERR_ARG, -1},
               {MIXFMT_16STEREO | 0x10000, MIXERR_ARG, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(iSNDmixinit(c.flags, ondone), c.result) << std::hex << c.flags;
    if (c.blockbytes > 0) {
      EXPECT_EQ(mixblockbytes, c.blockbytes) << std::hex << c.flags;
    }
  }
  EXPECT_EQ(mixshift, mmx() ? 0 : 1);
  // Set-up starts at the count where the reverb tail is over, so a fresh mixer does not run the
  // reverb.
  EXPECT_EQ(mixidleblocks, 500);
}

TEST_P(Mixer, OneCallOf1008FramesRunsFourBlocks) {
  userecorder();
  ASSERT_EQ(play(3, {}), 0);
  const std::vector<int16_t> out = mix(1008);
  // 1008 is 3 * 256 + 240, and at a step of 1.0 the source is asked for as many frames as are
  // output.
  EXPECT_EQ(gRec.requests, (std::vector<int32_t>{256, 256, 256, 240}));
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], full(1000)) << i;

  // 8-bit mono output: the blocks follow each other 256 bytes apart.
  ASSERT_EQ(iSNDmixinit(MIXFMT_8MONO | 0x800, ondone), 0);
  userecorder();
  gRec = Recorder{};
  gRec.value = 16384;
  ASSERT_EQ(play(0, {}), 0);
  std::vector<uint8_t> bytes(1008 + 16, 0x11);
  iSNDmixbuf(bytes.data(), 1008);
  // Left plus right, scaled back to one channel.
  const int32_t s = mmx() ? 2 * ((16384 * 127 * 256) >> 16) : 16384;
  // 8-bit output is unsigned with silence at 128. In floating point 16384 >> 8 is 64, giving 192;
  // with MMX the sample becomes 16256, whose high byte 63 gives 191.
  for (int i = 0; i < 1008; ++i) ASSERT_EQ(bytes[i], (s >> 8) + 128) << i;
  for (int i = 1008; i < 1024; ++i) ASSERT_EQ(bytes[i], 0x11);
}

TEST_P(Mixer, LevelsRampOneUnitPerFrame) {
  userecorder();
  ASSERT_EQ(play(0, {}), 0);
  ASSERT_EQ(iSNDmixsetlevels(0, 0, 127), 0);
  const std::vector<int16_t> out = mix(256);
  for (int i = 0; i < 256; ++i) {
    // The level moves before the frame is mixed, so frame 0 is already at 126 and frame 126 is the
    // first at 0.
    const int level = i < 127 ? 126 - i : 0;
    EXPECT_EQ(out[2 * i], at(1000, level)) << i;
    EXPECT_EQ(out[2 * i + 1], full(1000)) << i;
  }
  // The ramp asks for one source frame per output frame, then the rest at once.
  ASSERT_EQ(gRec.requests.size(), 128u);
  EXPECT_EQ(gRec.requests[0], 1);
  EXPECT_EQ(gRec.requests[126], 1);
  EXPECT_EQ(gRec.requests[127], 129);
  EXPECT_EQ(mixvoices[0].left, 0);

  // Up again and inverted: -127 is reached after 127 more frames.
  ASSERT_EQ(iSNDmixsetlevels(0, -127, 127), 0);
  mix(128);
  EXPECT_EQ(mixvoices[0].left, -127);
  // The step keeps its last direction after the target is reached.
  EXPECT_EQ(mixvoices[0].stepleft, -1);
}

TEST_P(Mixer, ARampThatTakesTheWholeBlockStillMixesLaterVoices) {
  const std::vector<int16_t> a(64, 2000), b(64, 300);
  ASSERT_EQ(play(0, a), 0);
  ASSERT_EQ(play(1, b), 0);
  ASSERT_EQ(iSNDmixsetlevels(0, 0, 127), 0);
  // Sixteen frames end well inside the 127-frame ramp of voice 0, so that voice has no steady part
  // in this block.
  const std::vector<int16_t> out = mix(16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(out[2 * i + 1], full(2000) + full(300)) << i;
    // One unit of slack, because the floating-point set adds both voices before rounding once,
    // while at() rounds each share.
    EXPECT_NEAR(out[2 * i], at(2000, 126 - i) + full(300), 1) << i;
  }
}

TEST_P(Mixer, FullLevelSamplesAndSaturation) {
  const std::vector<int16_t> loud(32, 32767);
  ASSERT_EQ(play(0, loud), 0);
  std::vector<int16_t> out = mix(16);
  // 32767 * 127 * 256 >> 16 is 16255, doubled to 32510.
  EXPECT_EQ(out[0], mmx() ? 32510 : 32767);
  ASSERT_EQ(play(1, loud), 0);
  out = mix(16);
  EXPECT_EQ(out[0], 32767);  // two voices saturate, never wrap
  EXPECT_EQ(out[1], 32767);
}

TEST_P(Mixer, StepIsLimitedAndPriorityChoosesTheResampler) {
  userecorder();
  ASSERT_EQ(play(0, {}, 127, 127, 0x100000), 0);
  // The requested 16.0 source frames per output frame is cut to 8.0.
  EXPECT_EQ(mixvoices[0].resampler.step, MIX_MAXSTEP);
  mix(256);
  // Point sampling takes 256 * 8 = 2048 frames. With interpolation the last output frame sits at
  // 255 * 8 = 2040 and also needs frame 2041, so 2042 frames are enough.
  EXPECT_EQ(gRec.requests[0], mmx() ? 2042 : 2048);  // interpolation reads one frame more
  ASSERT_EQ(iSNDmixsetrate(0, 0x7FFFFFFF), 0);
  EXPECT_EQ(mixvoices[0].resampler.step, MIX_MAXSTEP);
  iSNDmixstop(0);
  mix(256);  // the fade-out of the stop
  // Puts the real 16-bit PCM sources back in the table, since the ramp below must be read from its
  // data.
  iSNDpcm16install(mmx());

  std::vector<int16_t> ramp(64);
  for (int i = 0; i < 64; ++i) ramp[i] = static_cast<int16_t>(256 * i);
  // 25 is the last priority of the low family and 26 the first of the high one.
  for (int priority : {25, 26}) {
    ASSERT_EQ(play(0, ramp, 127, 127, 0x8000, priority), 0);
    const std::vector<int16_t> out = mix(16);
    const bool point = !mmx() && priority <= 25;
    for (int j = 0; j < 16; ++j) {
      // At a step of 0.5 point sampling repeats each source frame (0, 0, 256, 256), while
      // interpolation fills in the halves (0, 128, 256). The MMX set interpolates in both
      // families.
      const double want = point ? 256.0 * (j / 2) : 128.0 * j;
      EXPECT_NEAR(out[2 * j], mmx() ? want * 254 / 256 : want, mmx() ? 4.0 : 0.6) << priority << " " << j;
    }
    iSNDmixstop(0);
    // Plays out the fade left by the stop, which would otherwise be added to the next run's
    // samples.
    mix(256);
  }
}

TEST_P(Mixer, ASourceThatEndsStopsItsVoiceAndReportsIt) {
  std::vector<int16_t> data(300, 100);
  ASSERT_EQ(play(5, data), 0);
  EXPECT_EQ(iSNDmixposition(5), 0);
  mix(256);
  EXPECT_EQ(iSNDmixposition(5), 256);
  std::vector<int16_t> out = mix(256);
  // The first block used 256 of the 300 frames, so 44 remain and index 43 is the last with sound.
  EXPECT_EQ(out[2 * 43], full(100));
  EXPECT_EQ(out[2 * 44], 0);  // the rest of the block is silence
  // The source padded this block and still answered 0; the voice is freed only when the next
  // request gets -1.
  EXPECT_TRUE(gDone.empty());
  mix(256);
  EXPECT_EQ(gDone, std::vector<int32_t>{5});
  EXPECT_EQ(mixvoices[5].active, 0);
  EXPECT_EQ(iSNDmixposition(5), -1);
  EXPECT_EQ(iSNDmixstop(5), -1);
  EXPECT_EQ(iSNDmixsetlevels(5, 1, 1), -1);
  EXPECT_EQ(iSNDmixsetrate(5, 0x10000), -1);

  // A looped sample never ends and has no position.
  ASSERT_EQ(iSNDmixstart(6, MIXFMT_16MONO, MIXCOMP_NONE, MIXPLAY_MEMORY, data.data(), 300, 0, 299, 127, 127, 0x10000, 0, 0), 0);
  // 1024 frames go round the 300-frame loop more than three times.
  for (int i = 0; i < 4; ++i) mix(256);
  EXPECT_EQ(mixvoices[6].active, 1);
  EXPECT_EQ(iSNDmixposition(6), -1);
  EXPECT_EQ(iSNDmixstop(6), 0);
  // The callback for voice 6 comes from iSNDmixstop itself, with no further block mixed.
  EXPECT_EQ(gDone, (std::vector<int32_t>{5, 6}));
}

TEST_P(Mixer, StopFadesOutFromFrameZero) {
  const std::vector<int16_t> data(1000, 1270);
  ASSERT_EQ(play(2, data), 0);
  mix(16);
  ASSERT_EQ(iSNDmixstop(2), 0);
  const std::vector<int16_t> out = mix(256);
  // 1270 at level 127 makes one level unit worth 10, so the fade reads 1260 at frame 0, 630 at
  // frame 63 and 0 at frame 126. The slack covers the MMX set, which gives 1250 at frame 0.
  EXPECT_NEAR(out[0], 1260, 12);
  EXPECT_NEAR(out[2 * 63], 630, 12);
  EXPECT_EQ(out[2 * 126], 0);
  EXPECT_EQ(out[2 * 200], 0);
}

TEST_P(Mixer, CompressedSourcesPlayThroughTheMixer) {
  // IMA: 0x70 0x70 decodes to 11, 13, 38, 41.
  const uint8_t ima[] = {0x70, 0x70};
  ASSERT_EQ(iSNDmixstart(0, MIXFMT_16MONO, MIXCOMP_IMA, MIXPLAY_MEMORY, ima, 4, -1, -1, 127, 0, 0x10000, 0, 0), 0);
  std::vector<int16_t> out = mix(16);
  const std::vector<int16_t> want = {static_cast<int16_t>(full(11)), 0, static_cast<int16_t>(full(13)), 0,
                                     static_cast<int16_t>(full(38)), 0, static_cast<int16_t>(full(41)), 0};
  EXPECT_EQ((std::vector<int16_t>(out.begin(), out.begin() + 8)), want);
  EXPECT_EQ(out[8], 0);
}

TEST_P(Mixer, SpeechVoicesShareTwoCodecInstances) {
  // The recorder replaces the speech decoder, as only the handing out of instances is tested here.
  sndcodectable[CODEC_SPEECH] = recstart;
  const int16_t dummy[4] = {};
  auto speech = [&](int voice) {
    return iSNDmixstart(voice, MIXFMT_16MONO, MIXCOMP_SPEECH, MIXPLAY_MEMORY, dummy, 4, -1, -1, 127, 127, 0x10000, 0, 0);
  };
  ASSERT_EQ(speech(0), 0);
  ASSERT_EQ(speech(1), 0);
  // Instance 1 is handed out before instance 0.
  EXPECT_EQ(mixvoices[0].codecinstance, 1);
  EXPECT_EQ(mixvoices[1].codecinstance, 0);
  EXPECT_EQ(mixvoices[0].codecstateptr, iSNDspeechstate(1));
  EXPECT_EQ(mixvoices[1].codecstateptr, iSNDspeechstate(0));
  // The fatal start runs in a child process, so the claims held by voices 0 and 1 here stay as
  // they are.
  EXPECT_EXIT(speech(2), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "iSNDmixstart - MORE THAN 2 INSTANCES OF VOXEL-TONE CODEC NOT SUPPORTED AT THIS TIME");
  iSNDmixstop(0);
  EXPECT_EQ(codecinstances[1], 0);
  ASSERT_EQ(speech(2), 0);
  EXPECT_EQ(mixvoices[2].codecinstance, 1);
  // A voice restarted with another sound gives its instance back.
  ASSERT_EQ(play(2, {1, 2, 3}), 0);
  EXPECT_EQ(codecinstances[1], 0);
  EXPECT_EQ(mixvoices[2].codecstateptr, mixvoices[2].codecstate);
}

TEST_P(Mixer, ReverbTailRuns499BlocksAfterTheLastFeed) {
  ASSERT_EQ(iSNDfxinitreverb(22050), 0);
  const std::vector<int16_t> data(100000, 3000);
  // Mixes one short block and sees whether the reverb ran by its first stage's write index moving.
  // Every call counts as one block of the tail, however few frames it has.
  auto runs = [] {
    const int32_t before = reverbstate.stage[0].write;
    std::vector<int16_t> out(32);
    iSNDmixbuf(out.data(), 16);
    return reverbstate.stage[0].write != before;
  };
  EXPECT_FALSE(runs());  // idle from set-up
  ASSERT_EQ(play(0, data, 127, 127, 0x10000, 0, 127), 0);
  EXPECT_EQ(mixvoices[0].sendgain, (127 * 127) >> 7);
  EXPECT_TRUE(runs());
  EXPECT_EQ(mixidleblocks, 0);
  ASSERT_EQ(iSNDmixsetlevels(0, 0, 127), 0);
  // The mean of the targets 0 and 127, rounded down, is 63; 127 * 63 >> 7 is 62. No block has to
  // be mixed for the change to show.
  EXPECT_EQ(mixvoices[0].sendgain, (127 * 63) >> 7);  // follows the targets at once
  iSNDmixstop(0);
  EXPECT_EQ(mixvoices[0].sendgain, 0);
  int ran = 0;
  for (int i = 0; i < 600; ++i) ran += runs() ? 1 : 0;
  EXPECT_EQ(ran, 499);
  EXPECT_FALSE(runs());
}

TEST_P(Mixer, ReverbOutputReachesBothChannels) {
  std::vector<int16_t> data(1000);
  for (int i = 0; i < 1000; ++i) data[i] = static_cast<int16_t>((i * 7919) % 16000 - 8000);
  ASSERT_EQ(play(0, data, 127, 40), 0);
  // Without a send level this is the voice alone, the reference to subtract from the wet run.
  const std::vector<int16_t> dry = mix(256);
  iSNDmixstop(0);
  ASSERT_EQ(iSNDmixinit(k16Stereo22k, ondone), 0);
  // Clears the filter memory so that sound from an earlier test cannot colour the wet run.
  reverbstate.lowpass[0] = reverbstate.lowpass[1] = 0;
  ASSERT_EQ(iSNDfxinitreverb(22050), 0);
  ASSERT_EQ(play(0, data, 127, 40, 0x10000, 0, 100), 0);
  const std::vector<int16_t> wet = mix(256);
  int differ = 0;
  for (int i = 0; i < 256; ++i) {
    const int dl = wet[2 * i] - dry[2 * i], dr = wet[2 * i + 1] - dry[2 * i + 1];
    // The voice plays at 127 and 40, yet what the reverb adds must match on both sides; one unit
    // is left for rounding.
    EXPECT_NEAR(dl, dr, 1) << i;  // the same mono tail on both sides
    differ += dl != 0 ? 1 : 0;
  }
  // Equal differences would also pass if no reverb were heard, so most frames have to change.
  EXPECT_GT(differ, 200);
}

using MixerDeath = Mixer;

TEST_P(MixerDeath, BadStartsAreFatal) {
  const int16_t d[4] = {};
  sndcodectable[CODEC_SPEECH] = nullptr;  // a codec whose installer filled nothing
  struct Case {
    uint32_t format;
    int32_t compression, playtype;
    const char* message;
  } cases[] = {
      {MIXFMT_8MONO, MIXCOMP_BLOCKADPCM, 1, "iSNDmixstart - MALFORMED SAMPLE"},
      {MIXFMT_8STEREO, MIXCOMP_IMA, 1, "iSNDmixstart - MALFORMED SAMPLE"},
      {MIXFMT_16STEREO, MIXCOMP_SPEECH, 1, "iSNDmixstart - MALFORMED SAMPLE"},
      {0x10, MIXCOMP_NONE, 1, "iSNDmixstart - UNSUPPORTED SAMPLE FORMAT"},
      {MIXFMT_16MONO, 5, 1, "iSNDmixstart - UNSUPPORTED COMPRESSION TYPE"},
      {MIXFMT_16MONO, MIXCOMP_NONE, 3, "iSNDmixstart - UNSUPPORTED PLAY TYPE"},
      {MIXFMT_16MONO, MIXCOMP_SPEECH2, 1, "iSNDmixstart - CODEC NOT INITED"},
      {MIXFMT_16MONO | MIXFMT_16STEREO, MIXCOMP_SPEECH, 1, "iSNDmixstart - CODEC NOT INITED"},  // lowest bit wins
  };
  // Each start exits in a child process, leaving voice 0 of this process untouched. The last row
  // gets past the speech codec's format check only if the combined flags count as 16-bit mono; as
  // stereo it would end in MALFORMED SAMPLE like the third.
  for (const Case& c : cases)
    EXPECT_EXIT(iSNDmixstart(0, c.format, c.compression, c.playtype, d, 4, -1, -1, 1, 1, 0x10000, 0, 0),
                ::testing::ExitedWithCode(FATAL_EXIT_STATUS), c.message);
  // A looped speech sample has no table entry.
  sndcodectable[CODEC_SPEECH] = recstart;
  EXPECT_EXIT(iSNDmixstart(0, MIXFMT_16MONO, MIXCOMP_SPEECH, 1, d, 4, 0, 3, 1, 1, 0x10000, 0, 0),
              ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "iSNDmixstart - CODEC NOT INITED");
  std::vector<int16_t> out(400);
  EXPECT_EXIT(iSNDmixbuf(out.data(), 100), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "iSNDmixbuf - FRAMES NOT A MULTIPLE OF 16");
}

INSTANTIATE_TEST_SUITE_P(Sets, Mixer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Mmx" : "Float"; });
// The alias shares the fixture but names a separate suite, which needs its own instantiation to
// run.
INSTANTIATE_TEST_SUITE_P(Sets, MixerDeath, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Mmx" : "Float"; });


// ---- The whole mixer against its output as it was ------------------------

// Sixteen voices of every kind the mixer plays (8-bit and 16-bit, mono and
// stereo PCM, block ADPCM, IMA; once and looped; at the output rate, above
// and below it, point sampled and interpolated; levels inverted, ramped,
// loud enough to saturate; with and without a reverb send), with level
// and rate changes and a stop on the way, mixed to each output format:
// every output byte, as a 64-bit FNV-1a hash.
uint64_t GoldenMix(bool mmx, uint32_t format) {
  const int saved = cpummx;
  cpummx = mmx ? 1 : 0;
  const uint32_t flags = format | 0x800;
  iSNDmixinit(flags, nullptr);
  reverbstate.lowpass[0] = reverbstate.lowpass[1] = 0;
  iSNDfxinitreverb(22050);
  uint32_t seed = 20230;
  // Advances the shared seed and returns it without its low 8 bits, which repeat after short
  // periods in a generator modulo 2^32.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
  constexpr int32_t kFrames = 40000;
  // Sized once, so the sample buffers stay in place while voices read them, and kept until the
  // closing init has idled every voice.
  std::vector<std::vector<uint8_t>> data(16);
  struct Voice {
    uint32_t format;
    int32_t compression, loopstart, loopend, left, right, priority, send;
    uint32_t rate;
  };
  // The sample bytes come from one running generator, so adding, moving or resizing a row changes
  // the data of later voices and with it the expected hashes.
  const Voice voices[16] = {
      {MIXFMT_16MONO, MIXCOMP_NONE, -1, -1, 127, 127, 0, 0, 0x10000},
      {MIXFMT_16MONO, MIXCOMP_NONE, 1000, kFrames - 1, 100, 40, 50, 0, 0x10800},
      {MIXFMT_16MONO, MIXCOMP_NONE, -1, -1, -80, 127, 50, 0, 0xF000},
      {MIXFMT_16MONO, MIXCOMP_NONE, -1, -1, 60, 60, 10, 0, 0x10800},
      {MIXFMT_16STEREO, MIXCOMP_NONE, 500, kFrames - 1, 127, 90, 0, 0, 0x10000},
      {MIXFMT_16STEREO, MIXCOMP_NONE, -1, -1, 70, -70, 50, 40, 0x14000},
      {MIXFMT_8MONO, MIXCOMP_NONE, 0, kFrames - 1, 127, 20, 50, 0, 0x8000},
      {MIXFMT_8STEREO, MIXCOMP_NONE, -1, -1, 90, 127, 0, 0, 0x10000},
      {MIXFMT_16MONO, MIXCOMP_BLOCKADPCM, 280, kFrames - 1, 127, 127, 0, 64, 0x10000},
      {MIXFMT_16STEREO, MIXCOMP_BLOCKADPCM, -1, -1, 50, 110, 50, 0, 0x10200},
      {MIXFMT_16MONO, MIXCOMP_IMA, 3000, kFrames - 1, 127, 80, 50, 100, 0x10400},
      {MIXFMT_16STEREO, MIXCOMP_IMA, -1, -1, 40, 127, 0, 0, 0x10000},
      {MIXFMT_16MONO, MIXCOMP_NONE, 0, kFrames - 1, 127, 127, 0, 0, 0x10000},
      {MIXFMT_16MONO, MIXCOMP_NONE, -1, -1, 127, 0, 30, 0, 0xC000},
      {MIXFMT_8STEREO, MIXCOMP_NONE, -1, -1, 30, 50, 30, 20, 0xC000},
      {MIXFMT_16MONO, MIXCOMP_NONE, 0, kFrames - 1, 64, 64, 0, 127, 0x10000},
  };
  for (int v = 0; v < 16; ++v) {
    const Voice& x = voices[v];
    const int channels = x.format == MIXFMT_16STEREO || x.format == MIXFMT_8STEREO ? 2 : 1;
    size_t bytes;
    if (x.compression == MIXCOMP_BLOCKADPCM) {
      // 28 frames take 15 bytes per channel, with a partial block rounded up: 40000 frames need
      // 1429 blocks, 21435 bytes in mono.
      bytes = static_cast<size_t>((kFrames + 27) / 28 * 15 * channels);
    } else if (x.compression == MIXCOMP_IMA) {
      // Four bits per sample: 20000 bytes in mono, 40000 in stereo.
      bytes = static_cast<size_t>(channels == 1 ? (kFrames + 1) / 2 : kFrames);
    } else {
      bytes = static_cast<size_t>(kFrames * channels * (x.format == MIXFMT_8MONO || x.format == MIXFMT_8STEREO ? 1 : 2));
    }
    std::vector<uint8_t>& d = data[static_cast<size_t>(v)];
    d.resize(bytes);
    for (size_t i = 0; i < bytes; ++i) {
      if (v == 12) {
        // Read as little-endian 16-bit samples this alternates between -32528 and 32752, which
        // drives the mix into saturation.
        d[i] = static_cast<uint8_t>(i & 1 ? (i & 2 ? 0x7F : 0x80) : 0xF0);  // near full scale
      } else {
        d[i] = static_cast<uint8_t>(next());
      }
    }
    // Random bytes would put arbitrary values in the block headers, so these are rewritten with
    // nibbles limited to 0..3 and 0..12. Stereo has two header bytes, one for each range.
    if (x.compression == MIXCOMP_BLOCKADPCM) {
      const size_t block = static_cast<size_t>(15 * channels);
      for (size_t b = 0; b < bytes; b += block) {
        d[b] = static_cast<uint8_t>((next() % 4) << 4 | (channels == 1 ? next() % 13 : next() % 4));
        if (channels == 2) d[b + 1] = static_cast<uint8_t>((next() % 13) << 4 | next() % 13);
      }
    }
    iSNDmixstart(v, x.format, x.compression, MIXPLAY_MEMORY, d.data(), kFrames, x.loopstart, x.loopend, x.left,
                 x.right, x.rate, x.priority, x.send);
  }
  const int32_t bytesperframe = format == MIXFMT_16STEREO ? 4 : format == MIXFMT_8MONO ? 1 : 2;
  std::vector<uint8_t> out(static_cast<size_t>(1008 * bytesperframe));
  uint64_t hash = 14695981039346656037ull;
  // 60 * 1008 is 60480 output frames, more than the 40000 in a sample, so unlooped voices at a
  // step of 1.0 run out and looped ones wrap within the hashed output.
  for (int request = 0; request < 60; ++request) {
    if (request == 10) iSNDmixsetlevels(13, 0, 127);
    // Left goes from 100 through zero to -127, a ramp of 227 frames that covers the change of
    // sign.
    if (request == 15) iSNDmixsetlevels(1, -127, 127);
    if (request == 20) iSNDmixsetrate(2, 0x12000);  // up to down: the history starts again
    if (request == 25) iSNDmixsetrate(1, 0x11000);
    if (request == 30) iSNDmixstop(4);
    if (request == 35) iSNDmixsetlevels(10, 20, 0);
    iSNDmixbuf(out.data(), 1008);
    for (uint8_t b : out) hash = (hash ^ b) * 1099511628211ull;
  }
  // Idles the voices before their sample data is destroyed on return.
  iSNDmixinit(flags, nullptr);
  cpummx = saved;
  return hash;
}

// The hashes the mixer gave for this scenario before its stages worked on
// several frames at once: the same bytes, in both sets and every format.
// Each mix starts the mixer afresh, so no case depends on the one before
// it (or on an earlier run of the same case): a voice's first sound after
// a start plays as on a voice never used.
TEST(MixerGolden, EveryStageMixesAsItDidBefore) {
  struct Case {
    bool mmx;
    uint32_t format;
    uint64_t hash;
  } cases[] = {
      {false, MIXFMT_16STEREO, 0x21053c6f7ec71b77ull}, {false, MIXFMT_16MONO, 0x775db022e459379aull},
      {false, MIXFMT_8STEREO, 0x65ebada8ac1e5bbfull},  {false, MIXFMT_8MONO, 0xb33c8414f1b9bd69ull},
      {true, MIXFMT_16STEREO, 0x3a75f87cc08a5acfull},  {true, MIXFMT_16MONO, 0x9e0a219fe0d810b4ull},
      {true, MIXFMT_8STEREO, 0xee92b94e5a38b8c1ull},   {true, MIXFMT_8MONO, 0xc404897241c39d40ull},
  };
  // A mismatch names the set and the output format but not the voice or stage, as one hash covers
  // the whole run.
  for (const Case& c : cases) EXPECT_EQ(GoldenMix(c.mmx, c.format), c.hash) << "mmx " << c.mmx << " format " << c.format;
}

}  // namespace
