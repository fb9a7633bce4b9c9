// The patch writer, read back by the game's own bank, voice and mixer code.
#include "tools/mkdata/writers/patch_writer.h"

#include <cmath>
#include <stdexcept>

#include "snd/core/core_test_support.h"

namespace {

using mkdata::PatchSample;

std::vector<int16_t> sine(int frames, double period, double amplitude, int channels = 1) {
  std::vector<int16_t> s;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s.push_back(int16_t(std::lround(amplitude * std::sin(6.283185307179586 * (i + 7 * c) / period))));
  return s;
}

TEST(PatchEncoders, ImaFollowsTheDecodersSteps) {
  // From predictor 0 and step index 0 the byte 0x70 decodes to 11 then 13.
  EXPECT_EQ(mkdata::encodeima({11, 13}, 1), (std::vector<uint8_t>{0x70}));
  // Stereo: one frame a byte, left in the high nibble.
  EXPECT_EQ(mkdata::encodeima({11, 0, 13, 0}, 2), (std::vector<uint8_t>{0x70, 0x00}));
  // An odd count leaves the last low nibble 0.
  EXPECT_EQ(mkdata::encodeima({11}, 1), (std::vector<uint8_t>{0x70}));
}

TEST(PatchEncoders, BlockAdpcmTakesTheExactFilterAndShift) {
  // Values -8..7 are exact with filter 0 and shift 12 (a code is its value).
  std::vector<int16_t> x = {1, -2, 3, -8, 7, 0};
  x.resize(28, 0);
  const std::vector<uint8_t> b = mkdata::encodeblock(x, 1);
  ASSERT_EQ(b.size(), 15u);
  EXPECT_EQ(b[0], 0x0C);
  EXPECT_EQ(b[1], 0x1E);
  EXPECT_EQ(b[2], 0x38);
  EXPECT_EQ(b[3], 0x70);
  for (int i = 4; i < 15; ++i) EXPECT_EQ(b[i], 0) << i;
  // Silence: the first choice with no error, all zero.
  EXPECT_EQ(mkdata::encodeblock(std::vector<int16_t>(56, 0), 1), std::vector<uint8_t>(30, 0));
  // Stereo blocks are 30 bytes for 28 frames; 29 frames take two blocks.
  EXPECT_EQ(mkdata::encodeblock(std::vector<int16_t>(58, 0), 2).size(), 60u);
}

// One tagged layer, byte by byte as the format lays it out.
TEST(PatchWriter, TaggedLayoutByHand) {
  mkdata::TaggedPatch t;
  mkdata::TaggedLayer l;
  l.params = {{0x0E, 100}, {0x10, -300}};
  PatchSample s;
  s.rate = 11025;
  s.frames = 2;
  s.data = {1, 0, 2, 0};
  l.sample = s;
  t.layers.push_back(l);
  const std::vector<uint8_t> expect = {
      'P', 'T', 0, 0,
      0x0E, 1, 100,          // volume
      0x10, 2, 0xFE, 0xD4,   // pitch -300, two bytes big-endian
      0xFD,
      0x81, 1, 16, 0x82, 1, 1, 0x83, 1, 0, 0x84, 2, 0x2B, 0x11, 0x85, 1, 2,
      0x88, 4, 0, 0, 0, 41,  // data at 41
      0x8A, 4, 0, 0, 0, 0,
      0xFF,
      1, 0, 2, 0};
  EXPECT_EQ(mkdata::writetaggedpatch(t), expect);
}

TEST(PatchWriter, RefusesWhatTheGameCouldNotPlay) {
  mkdata::PlainPatch p;
  mkdata::PlainTimbre tm;
  tm.sample = mkdata::pcmsample(std::vector<int16_t>(10), 1, 22050);
  tm.sample.loopstart = 2;
  tm.sample.loopend = 10;  // the last frame is 9
  p.timbres.push_back(tm);
  EXPECT_THROW(mkdata::writeplainpatch(p), std::invalid_argument);
  p.timbres[0].sample.loopend = 9;
  p.timbres[0].envelope.clear();
  EXPECT_THROW(mkdata::writeplainpatch(p), std::invalid_argument);
  mkdata::TaggedPatch t;
  EXPECT_THROW(mkdata::writetaggedpatch(t), std::invalid_argument);
  t.layers.emplace_back();
  EXPECT_THROW(mkdata::writetaggedpatch(t), std::invalid_argument);  // no sample
}

class PatchReadBack : public SoundCoreTest {
 protected:
  // Plays the patch at full level and returns the left channel of what the
  // mixer makes of it.
  std::vector<int16_t> render(std::vector<uint8_t>& patch, int frames) {
    const int32_t bank = makebank(4);
    EXPECT_GE(add(bank, patch), 0);
    const SoundHandle h = play(bank, 0);
    EXPECT_GE(h, 0);
    std::vector<int16_t> out(size_t(frames) * 2);
    iSNDlock();
    iSNDmixbuf(out.data(), frames);
    iSNDunlock();
    std::vector<int16_t> left;
    for (int i = 0; i < frames; ++i) left.push_back(out[2 * i]);
    return left;
  }
  // Largest and root-mean-square difference to the input over [from, n).
  static int maxerror(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t from, size_t n) {
    int worst = 0;
    for (size_t i = from; i < n; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
  }
  static double rmserror(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t from, size_t n) {
    double sum = 0;
    for (size_t i = from; i < n; ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return std::sqrt(sum / double(n - from));
  }
};

TEST_F(PatchReadBack, PlainPatchesOfEachEncodingPlayBackTheirWaveform) {
  const std::vector<int16_t> wave = sine(1024, 50.0, 12000.0);
  // IMA ADPCM starts from its smallest step and needs a dozen samples to
  // reach the wave's size; after that every encoding follows closely.
  struct Case {
    const char* what;
    PatchSample (*make)(const std::vector<int16_t>&, int, int);
    size_t from;
    int worst;
    double rms;
  } cases[] = {{"pcm", mkdata::pcmsample, 0, 0, 0.0},
               {"ima", mkdata::imasample, 16, 600, 200.0},
               {"block", mkdata::blocksample, 0, 600, 200.0}};
  for (const Case& c : cases) {
    mkdata::PlainPatch p;
    mkdata::PlainTimbre tm;
    tm.sample = c.make(wave, 1, 22050);
    p.timbres.push_back(tm);
    std::vector<uint8_t>& bytes = own(mkdata::writeplainpatch(p));
    const std::vector<int16_t> got = render(bytes, 1024);
    EXPECT_LE(maxerror(got, wave, c.from, 1024), c.worst) << c.what;
    EXPECT_LE(rmserror(got, wave, c.from, 1024), c.rms) << c.what;
    TearDown();
    SetUp();
  }
}

TEST_F(PatchReadBack, TaggedStereoBlockAdpcmPlaysBothChannels) {
  const std::vector<int16_t> wave = sine(560, 40.0, 9000.0, 2);
  mkdata::TaggedPatch t;
  mkdata::TaggedLayer l;
  l.sample = mkdata::blocksample(wave, 2, 22050);
  t.layers.push_back(l);
  std::vector<uint8_t>& bytes = own(mkdata::writetaggedpatch(t));
  const int32_t bank = makebank(2);
  ASSERT_EQ(add(bank, bytes), 0);
  ASSERT_GE(play(bank, 0), 0);
  std::vector<int16_t> out(512 * 2);
  iSNDlock();
  iSNDmixbuf(out.data(), 512);
  iSNDunlock();
  std::vector<int16_t> want(wave.begin(), wave.begin() + 1024);
  EXPECT_LE(maxerror(out, want, 0, 1024), 1000);
  EXPECT_LE(rmserror(out, want, 0, 1024), 200.0);
}

TEST_F(PatchReadBack, LayersRangesAndLoopsReachTheVoices) {
  mkdata::TaggedPatch t;
  mkdata::TaggedLayer soft, loud;
  soft.params = {{0x01, 0}, {0x02, 63}, {0x0C, 20}};
  soft.sample = mkdata::pcmsample(sine(400, 20, 3000), 1, 11025);
  soft.sample->loopstart = 100;
  soft.sample->loopend = 399;
  loud.params = {{0x01, 64}, {0x02, 127}, {0x0C, 100}};  // plays the sample before it
  t.layers = {soft, loud};
  t.headersize = true;
  std::vector<uint8_t>& bytes = own(mkdata::writetaggedpatch(t));
  EXPECT_EQ(bytes[3], 2);
  const int32_t bank = makebank(2);
  ASSERT_EQ(add(bank, bytes), 0);
  const SoundHandle a = play(bank, 0, 30);
  ASSERT_GE(a, 0);
  EXPECT_EQ(sndvoices[a & 31].pan, 20);
  EXPECT_EQ(sndplatformvoices[a & 31].rate, 11025);
  EXPECT_EQ(sndplatformvoices[a & 31].frames, 400u);
  EXPECT_LT(SNDtimeremaining(a), 0);  // looped: no end to report
  const SoundHandle b = play(bank, 0, 100);
  ASSERT_GE(b, 0);
  EXPECT_EQ(sndvoices[b & 31].pan, 100);
  EXPECT_EQ(sounding(), 2);
}

TEST_F(PatchReadBack, TablesAndLongTagsArePlacedWhereTheGameLooks) {
  mkdata::TaggedPatch t;
  mkdata::TaggedLayer l;
  l.envelope = std::vector<mkdata::EnvSegment>{{10, 127}, {20, 0}};
  mkdata::Curve half;
  for (int i = 0; i < 128; ++i) half[size_t(i)] = uint8_t(i / 2);
  l.volcurve = half;
  l.vibrato = std::vector<int8_t>{64, 96, 64, 32};
  l.params = {{0x22, 64}};
  l.extra = {{0x50, std::vector<uint8_t>(600, 0xFF)}};  // skipped: 4-byte length
  l.sample = mkdata::pcmsample(std::vector<int16_t>(2000, 100), 1, 22050);
  t.layers.push_back(l);
  std::vector<uint8_t>& bytes = own(mkdata::writetaggedpatch(t));
  const int32_t bank = makebank(2);
  ASSERT_EQ(add(bank, bytes), 0);
  const SoundHandle h = play(bank, 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(SNDgetvol(h), 63);  // 127 through the curve
  serverticks(1);
  EXPECT_EQ(sndvoices[h & 31].pitch, 32);  // vibrato step 1 of 64, 96, 64, 32
  serverticks(29);
  EXPECT_EQ(SNDdone(h), 0);
  serverticks(1);  // the envelope's end: the 31st tick
  EXPECT_EQ(SNDdone(h), 1);
}

TEST_F(PatchReadBack, PlainTimbresByKeyWithTheirCurvesAndPitch) {
  mkdata::PlainPatch p;
  mkdata::PlainTimbre low, high;
  low.highkey = 59;
  low.priority = 7;
  mkdata::Curve pans;
  for (int i = 0; i < 128; ++i) pans[size_t(i)] = uint8_t(127 - i);  // mirrored
  low.pancurve = pans;
  low.sample = mkdata::pcmsample(std::vector<int16_t>(22050), 1, 22050);
  high.lowkey = 60;
  high.pitch = 1200;
  high.envelope = {{5, 90}, {-1, 90}};
  high.sample = mkdata::imasample(std::vector<int16_t>(22050), 1, 22050);
  p.timbres = {low, high};
  std::vector<uint8_t>& bytes = own(mkdata::writeplainpatch(p));
  const int32_t bank = makebank(2);
  ASSERT_EQ(add(bank, bytes), 0);
  const SoundHandle a = play(bank, 0, -1, 40);
  ASSERT_GE(a, 0);
  EXPECT_EQ(sndvoices[a & 31].priority, 7);
  EXPECT_EQ(sndvoices[a & 31].pan, 63);  // pan 64 through the mirror
  EXPECT_EQ(sndvoices[a & 31].pitch, -2000);  // 20 keys under the root
  const SoundHandle b = play(bank, 0, -1, 60);
  ASSERT_GE(b, 0);
  EXPECT_EQ(sndplatformvoices[b & 31].compression, 2);
  EXPECT_EQ(SNDgetvol(b), 90);
  EXPECT_EQ(SNDtimeremaining(b), 50);  // one second an octave up
}

}  // namespace
