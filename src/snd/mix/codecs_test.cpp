/*
 * Checks the PCM, IMA and block ADPCM sources through sndcodectable, so that the same tests serve
 * the integer and the floating-point build. A typical test installs a build, starts a Source on
 * hand-made or random data, pulls requests of uneven sizes and compares the frames with worked
 * values or with slowima and slowblocks, which decode one code at a time. Streamed sources draw
 * their buffers from gBuffers through testfill. The table, the hook and the queue are globals, so
 * a build must be installed before a Source is started; a started Source keeps the decode function
 * it was given.
 */
#include "snd/mix/codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <deque>
#include <vector>

namespace {

// A source started from the table, and its frames pulled as the mixer does.
struct Source {
  // The start function builds its state in place here, so the array needs the size and alignment
  // that the codecs count on.
  alignas(16) unsigned char state[MIX_CODECSTATE];
  SrcDecodeFn decode = nullptr;
  SrcPositionFn position = nullptr;
  // Room for 4096 floats, or 2048 stereo frames. pull does not check n against it, so larger
  // requests need a larger array.
  alignas(16) unsigned char scratch[16384];
  const void* last = nullptr;  // where the last request's frames were

  Source(int index, const void* data, int32_t frames, int32_t ls = -1, int32_t le = -1) {
    // A field that a start function left unset would hold 0xEE bytes here, not a zero that happens
    // to work.
    std::memset(state, 0xEE, sizeof state);
    EXPECT_NE(sndcodectable[index], nullptr);
    sndcodectable[index](state, data, frames, ls, le, &decode, &position);
  }
  // Samples of n frames (CH samples each), as 16-bit values whatever the build.
  int32_t pull(int32_t n, int ch, bool integer, bool eightbit, std::vector<int32_t>* out) {
    // The pointer goes both ways: a source either writes its frames at p or moves p to frames it
    // already has, so the samples are read through p afterwards and not from scratch.
    void* p = scratch;
    const int32_t r = decode(state, n, &p);
    last = p;
    // A negative answer means the source had ended before this request. Nothing is appended, so
    // the caller's count of samples stays right.
    if (r < 0) return r;
    // All n frames are taken, the silence that pads a request past the end of the data included.
    for (int32_t i = 0; i < n * ch; ++i) {
      if (!integer) {
        // The cast drops the fraction toward zero, so 4.578125 is compared as 4 and 937.5 as 937.
        out->push_back(static_cast<int32_t>(static_cast<const float*>(p)[i]));
      } else if (eightbit) {
        out->push_back(static_cast<const int8_t*>(p)[i]);
      } else {
        int16_t v;
        std::memcpy(&v, static_cast<const unsigned char*>(p) + 2 * i, 2);
        out->push_back(v);
      }
    }
    return r;
  }
};

void installall(bool integer) {
  iSNDpcm8install(integer);
  iSNDpcm16install(integer);
  iSNDblockadpcminstall(integer);
  iSNDimainstall(integer);
}

// ---- The stream hook used by the streamed sources' tests -----------------------

std::deque<std::pair<std::vector<uint8_t>, int32_t>> gBuffers;
// Owns the bytes that the stream head points to. It must stay unchanged until the next hook call,
// since the source goes on reading from it over several requests.
std::vector<uint8_t> gCurrent;
int gHookCalls;

// Hands out the queued buffers in order. With the queue empty it answers -1 and leaves the head
// alone; the source itself then marks its stream as ended.
int32_t testfill(void* state, int32_t* frames) {
  ++gHookCalls;
  auto* head = static_cast<SndStreamHead*>(state);
  if (gBuffers.empty()) return -1;
  // Copied before the pop below, which destroys the queued vector.
  gCurrent = gBuffers.front().first;
  *frames = gBuffers.front().second;
  head->buffer = gCurrent.data();
  gBuffers.pop_front();
  return 0;
}

// The parameter is true for the integer build and false for the floating-point one.
class Codecs : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // Installed afresh for each test, because the table is global and the tests outside this
    // fixture install builds of their own.
    installall(GetParam());
    gBuffers.clear();
    gHookCalls = 0;
    sndstreamfill = testfill;
  }
  void TearDown() override { sndstreamfill = nullptr; }
  bool integer() const { return GetParam(); }
};

TEST_P(Codecs, OncePcmHandsOutTheDataThenSilenceThenEnds) {
  std::vector<int8_t> data(100);
  for (int i = 0; i < 100; ++i) data[i] = static_cast<int8_t>(i - 50);
  Source s(CODEC_PCM8MONO, data.data(), 100);
  std::vector<int32_t> got;
  EXPECT_EQ(s.pull(64, 1, integer(), true, &got), 0);
  if (integer()) {
    EXPECT_EQ(s.last, data.data());  // played in place
  } else {
    EXPECT_EQ(s.last, s.scratch);
  }
  EXPECT_EQ(s.position(s.state), 64);
  EXPECT_EQ(s.pull(64, 1, integer(), true, &got), 0);
  // The position counts the frames requested, silence too: 128 after two requests, though the data
  // ends at 100.
  EXPECT_EQ(s.position(s.state), 128);
  EXPECT_EQ(s.pull(64, 1, integer(), true, &got), -1);
  ASSERT_EQ(got.size(), 128u);
  for (int i = 0; i < 128; ++i) {
    // The floating-point build scales 8-bit data to 16-bit units, so the first sample, -50, comes
    // out as -12800.
    const int32_t want = i < 100 ? (i - 50) * (integer() ? 1 : 256) : 0;
    EXPECT_EQ(got[i], want) << i;
  }
}

TEST_P(Codecs, LoopedPcmPlaysThroughLoopEndThenFromLoopStart) {
  std::vector<int16_t> data(30);
  for (int i = 0; i < 30; ++i) data[i] = static_cast<int16_t>(i * 100);
  Source s(CODEC_PCM16MONO + 1, data.data(), 30, 10, 19);
  EXPECT_EQ(s.position, nullptr);
  std::vector<int32_t> got;
  // The first two requests add up to 20 and stop exactly at the loop end. The request for 20
  // starts at frame 16 and crosses the loop end twice, with a full pass between.
  for (int n : {7, 13, 5, 1, 20, 9}) EXPECT_EQ(s.pull(n, 1, integer(), false, &got), 0);
  std::vector<int32_t> want;
  for (int i = 0; i <= 19; ++i) want.push_back(i * 100);
  // Whole passes of 10 frames are added, which can overshoot; the resize trims the surplus.
  while (want.size() < got.size())
    for (int i = 10; i <= 19; ++i) want.push_back(i * 100);
  want.resize(got.size());
  EXPECT_EQ(got, want);

  // Loop points outside the sample are kept inside it.
  Source bad(CODEC_PCM16STEREO + 1, data.data(), 15, -4, 400);
  // The points -4 and 400 become 0 and 14, the whole sample. Its 15 stereo frames are 30 values,
  // hence the index modulo 30 below.
  std::vector<int32_t> b;
  bad.pull(40, 2, integer(), false, &b);
  for (size_t i = 0; i < b.size(); ++i) EXPECT_EQ(b[i], data[i % 30]) << i;
}

TEST_P(Codecs, StreamedPcmFollowsTheHookAndEndsAfterIt) {
  // Four bytes make a 16-bit stereo frame. Only the even, low bytes are set, so each sample equals
  // its low byte.
  std::vector<uint8_t> a(6 * 4), c(3 * 4);
  for (size_t i = 0; i < a.size(); i += 2) a[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < c.size(); i += 2) c[i] = static_cast<uint8_t>(100 + i);
  gBuffers.push_back({a, 6});
  gBuffers.push_back({c, 3});
  int tag = 0;
  Source s(CODEC_PCM16STEREO + 2, &tag, 0);
  EXPECT_EQ(reinterpret_cast<SndStreamHead*>(s.state)->stream, &tag);
  std::vector<int32_t> got;
  EXPECT_EQ(s.pull(4, 2, integer(), false, &got), 0);
  // This request spans the buffers: two frames are left of the first, and two come from the
  // second.
  EXPECT_EQ(s.pull(4, 2, integer(), false, &got), 0);
  EXPECT_EQ(s.pull(4, 2, integer(), false, &got), 0);  // 1 frame left, then the hook fails
  EXPECT_EQ(s.pull(4, 2, integer(), false, &got), -1);
  ASSERT_EQ(got.size(), 24u);
  for (int i = 0; i < 24; ++i) {
    int32_t want = 0;
    if (i < 12) {
      want = 2 * i;  // sample k holds the byte 2k
    } else if (i < 18) {
      want = 100 + 2 * (i - 12);
    }
    EXPECT_EQ(got[i], want) << i;
  }
  // Two buffers and one failure. The request that answered -1 did not ask the hook again.
  EXPECT_EQ(gHookCalls, 3);
}

TEST_P(Codecs, StreamWithoutAFirstBufferPlaysOneSilentRequest) {
  for (int base : {CODEC_PCM8MONO, CODEC_PCM8STEREO, CODEC_PCM16MONO, CODEC_PCM16STEREO, CODEC_BLOCKMONO,
                   CODEC_BLOCKSTEREO, CODEC_IMAMONO, CODEC_IMASTEREO}) {
    SCOPED_TRACE(base);
    Source s(base + 2, nullptr, 0);
    // With the scratch filled beforehand, the zeros checked below must have been written by the
    // source.
    std::memset(s.scratch, 0x5A, sizeof s.scratch);
    std::vector<int32_t> got;
    const bool eight = base < CODEC_PCM16MONO;
    const int ch = (base == CODEC_PCM8STEREO || base == CODEC_PCM16STEREO || base == CODEC_BLOCKSTEREO ||
                    base == CODEC_IMASTEREO) ? 2 : 1;
    // A started stream counts as running before it has a buffer, so the first request asks the
    // hook, fails and is filled with silence. Only the next one reports the end.
    EXPECT_EQ(s.pull(50, ch, integer(), eight, &got), 0);
    for (int32_t v : got) ASSERT_EQ(v, 0);
    EXPECT_EQ(s.pull(50, ch, integer(), eight, &got), -1);
  }
}

// ---- IMA ADPCM ---------------------------------------------------------------------

TEST_P(Codecs, ImaDecodesHandMadeCodes) {
  // 0x70: code 7 at index 0 gives 11 (index 8), code 0 at step 16 gives 13
  // (index 7); then code 7 at step 14 adds 25 (index 15), code 0 at step 31 adds 3.
  const uint8_t mono[] = {0x70, 0x70, 0xF8};
  Source s(CODEC_IMAMONO, mono, 6);
  std::vector<int32_t> got;
  s.pull(6, 1, integer(), false, &got);
  // Then 0xF at step 28 takes 52 (index 22), and 0x8 at step 60 takes 7.
  EXPECT_EQ(got, (std::vector<int32_t>{11, 13, 38, 41, -11, -18}));
  // The six frames were used up exactly, so the end is reported at once, with no silent request
  // between.
  EXPECT_EQ(s.pull(2, 1, integer(), false, &got), -1);

  // Each byte is one frame, left code in the high half. The right channel takes 11 for code 0xF,
  // then at step 16 code 7 adds 2 + 16 + 8 + 4 = 30, giving 19.
  const uint8_t stereo[] = {0x7F, 0x07};
  Source t(CODEC_IMASTEREO, stereo, 2);
  std::vector<int32_t> st;
  t.pull(3, 2, integer(), false, &st);
  EXPECT_EQ(st, (std::vector<int32_t>{11, -11, 13, 19, 0, 0}));
}

TEST_P(Codecs, ImaPredictorSaturates) {
  // Code 7 makes the largest rise and 0xF the largest fall, and both push the step index up by 8
  // each time, so the predictor soon meets its limit. A wrap there would break the ordering
  // checked below.
  std::vector<uint8_t> up(100, 0x77), down(100, 0xFF);
  Source u(CODEC_IMAMONO, up.data(), 200), d(CODEC_IMAMONO, down.data(), 200);
  std::vector<int32_t> a, b;
  u.pull(200, 1, integer(), false, &a);
  d.pull(200, 1, integer(), false, &b);
  for (int i = 1; i < 200; ++i) {
    EXPECT_GE(a[i], a[i - 1]);
    EXPECT_LE(b[i], b[i - 1]);
  }
  EXPECT_EQ(a.back(), 32767);
  EXPECT_EQ(b.back(), -32768);
}

TEST_P(Codecs, LoopedImaStopsBeforeLoopEnd) {
  std::vector<uint8_t> codes(20);
  for (int i = 0; i < 20; ++i) codes[i] = static_cast<uint8_t>(i * 37 + 11);
  Source once(CODEC_IMAMONO, codes.data(), 40);
  std::vector<int32_t> ref;
  once.pull(40, 1, integer(), false, &ref);
  // For IMA the loop end is exclusive: 10 and 19 repeat the nine frames 10 to 18, where the PCM
  // and block sources would play frame 19 as well.
  Source s(CODEC_IMAMONO + 1, codes.data(), 40, 10, 19);
  std::vector<int32_t> got;
  for (int n : {5, 17, 3, 30}) s.pull(n, 1, integer(), false, &got);
  std::vector<int32_t> want(ref.begin(), ref.begin() + 19);  // frames 0..18
  while (want.size() < got.size()) want.insert(want.end(), ref.begin() + 10, ref.begin() + 19);
  want.resize(got.size());
  EXPECT_EQ(got, want);
}

// IMA ADPCM straight from the format, one code at a time (the floating-
// point build's predictor as a float, its differences worked out per code):
// the reference for the decoders.
std::vector<int32_t> slowima(const std::vector<uint8_t>& codes, int32_t frames, int ch, bool integer) {
  // Indexed by the low three bits of the code, since the sign bit does not affect the step index.
  static const int kSteps[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
  float fp[2] = {0, 0};
  int32_t ip[2] = {0, 0}, index[2] = {0, 0};
  std::vector<int32_t> out;
  for (int32_t i = 0; i < frames; ++i)
    for (int c = 0; c < ch; ++c) {
      const uint8_t b = ch == 1 ? codes[i / 2] : codes[i];
      // The high half of a byte comes first: it is the even frame in mono and the left channel in
      // stereo.
      const int code = (ch == 1 ? (i & 1) : c) ? b & 15 : b >> 4;
      const int32_t step = sndimasteps[index[c]];
      // This eighth of the step is added for every code, so code 0 still moves the predictor: by 2
      // at step 16.
      int32_t d = step >> 3;
      if (code & 4) d += step;
      if (code & 2) d += step >> 1;
      if (code & 1) d += step >> 2;
      if (code & 8) d = -d;
      if (integer) {
        ip[c] = std::clamp(ip[c] + d, -32768, 32767);
        out.push_back(ip[c]);
      } else {
        fp[c] = std::clamp(fp[c] + static_cast<float>(d), -32768.0f, 32767.0f);
        out.push_back(static_cast<int32_t>(fp[c]));
      }
      // The index moves after the difference is made, so a code sets the step of the next code and
      // not its own.
      index[c] = std::clamp(index[c] + kSteps[code & 7], 0, 88);
    }
  return out;
}

// Random codes, mono and stereo, pulled in requests of random sizes (odd
// frames and odd starts of the two-codes-a-byte mono stream among them),
// played once and looped over random points: what the reference decodes.
TEST_P(Codecs, ImaMatchesTheFormulaForRandomCodes) {
  // The fixed seed gives the same codes and request sizes on every run, so a failure can be
  // repeated.
  std::mt19937 rng(2002);
  for (int ch : {1, 2}) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(testing::Message() << ch << " channels, round " << round);
      const int32_t frames = 1 + static_cast<int32_t>(rng() % 700);
      // An odd mono length leaves half of the last byte unused, so the size is rounded up: 7
      // frames need 4 bytes.
      std::vector<uint8_t> codes(ch == 1 ? (frames + 1) / 2 : frames);
      for (auto& c : codes) c = static_cast<uint8_t>(rng());
      const std::vector<int32_t> ref = slowima(codes, frames, ch, integer());
      const int base = ch == 1 ? CODEC_IMAMONO : CODEC_IMASTEREO;
      Source once(base, codes.data(), frames);
      std::vector<int32_t> got;
      // Ends on the first negative answer. The last request that delivers may run past the data,
      // which is why the rest of got must be zero.
      while (once.pull(1 + static_cast<int32_t>(rng() % 60), ch, integer(), false, &got) == 0) {
      }
      ASSERT_GE(got.size(), ref.size());
      EXPECT_TRUE(std::equal(ref.begin(), ref.end(), got.begin()));
      for (size_t i = ref.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0);

      // The start lies in 0 to frames - 1 and the end in start + 1 to frames, so the loop holds at
      // least one frame and may reach the very end of the data.
      const int32_t ls = static_cast<int32_t>(rng() % frames), le = ls + 1 + static_cast<int32_t>(rng() % (frames - ls));
      Source looped(base + 1, codes.data(), frames, ls, le);
      std::vector<int32_t> lgot;
      for (int k = 0; k < 12; ++k) looped.pull(1 + static_cast<int32_t>(rng() % 90), ch, integer(), false, &lgot);
      // Frames up to the loop end, then loopstart .. loopend - 1 again and
      // again, each time from the state saved at loopstart.
      std::vector<int32_t> want(ref.begin(), ref.begin() + static_cast<ptrdiff_t>(le) * ch);
      while (want.size() < lgot.size())
        want.insert(want.end(), ref.begin() + static_cast<ptrdiff_t>(ls) * ch, ref.begin() + static_cast<ptrdiff_t>(le) * ch);
      want.resize(lgot.size());
      EXPECT_EQ(lgot, want);
    }
  }
}

TEST_P(Codecs, StreamedImaTakesItsStateFromEachBuffer) {
  // Predictor 1000, step index 10 (step 19): code 7 adds 2 + 19 + 9 + 4.
  std::vector<uint8_t> a = {0xE8, 0x03, 10, 0, 0, 0, 0, 0, 0x70};
  // A damaged step index is kept inside the table.
  std::vector<uint8_t> b = {0x00, 0x00, 0xFF, 0x7F, 0, 0, 0, 0, 0x10};
  gBuffers.push_back({a, 2});
  gBuffers.push_back({b, 1});
  Source s(CODEC_IMAMONO + 2, nullptr, 0);
  std::vector<int32_t> got;
  // One request takes both frames of the first buffer and the single frame of the second, so the
  // state must be reloaded in the middle of a request.
  s.pull(3, 1, integer(), false, &got);
  EXPECT_EQ(got[0], 1034);
  // Code 7 raised the index from 10 to 18, and code 0 then adds only an eighth of that step.
  EXPECT_EQ(got[1], 1034 + (sndimasteps[18] >> 3));
  // The stored index, 32767, is held to 88, whose step is 32767. Code 1 adds an eighth and a
  // quarter of it to the predictor of 0: 4095 + 8191 = 12286.
  EXPECT_EQ(got[2], (32767 >> 3) + (32767 >> 2));
  EXPECT_EQ(s.pull(3, 1, integer(), false, &got), 0);
  EXPECT_EQ(s.pull(3, 1, integer(), false, &got), -1);
}

// ---- Block ADPCM -------------------------------------------------------------------

TEST(BlockAdpcm, DeltaTableScalesTheCodeByTheShift) {
  // One install is enough for both tables: the argument selects the decoders, while the deltas are
  // filled in either case.
  iSNDblockadpcminstall(false);
  EXPECT_EQ(sndblockdeltafloat[12][7], 7.0f);
  EXPECT_EQ(sndblockdeltafloat[12][8], -8.0f);
  EXPECT_EQ(sndblockdeltafloat[0][7], 28672.0f);
  // Codes 8 to 15 stand for -8 to -1, so code 8 at shift 0 gives -8 * 4096.
  EXPECT_EQ(sndblockdeltafloat[0][8], -32768.0f);
  EXPECT_EQ(sndblockdeltafloat[13][7], 0.0f);
  EXPECT_EQ(sndblockdeltafloat[15][8], 0.0f);
  EXPECT_EQ(sndblockdeltaint[12][15], -256);
  EXPECT_EQ(sndblockdeltaint[3][1], 512 * 256);
  // The shift keeps the sign: -4096 >> 4 is -256, and times 256 that is -65536.
  EXPECT_EQ(sndblockdeltaint[4][15], (-4096 >> 4) * 256);
}

// Builds one mono block: the header holds the filter in its high half and the shift in its low
// half. At most 14 code bytes fit; those not given stay zero and add no delta.
std::vector<uint8_t> monoblock(uint8_t header, std::initializer_list<uint8_t> codes) {
  std::vector<uint8_t> b(15, 0);
  b[0] = header;
  size_t i = 1;
  for (uint8_t c : codes) b[i++] = c;
  return b;
}

TEST_P(Codecs, BlockAdpcmDecodesHandMadeMonoBlocks) {
  // Filter 2, shift 12: codes 7 and 8 are deltas 7 and -8.
  std::vector<uint8_t> blk = monoblock(0x2C, {0x78});
  Source s(CODEC_BLOCKMONO, blk.data(), 28);
  std::vector<int32_t> got;
  s.pull(28, 1, integer(), false, &got);
  // The integer build reaches the same second sample: 460 * 7 - 8 * 256 = 1172, and 1172 >> 8 is
  // 4.
  EXPECT_EQ(got[0], 7);
  EXPECT_EQ(got[1], 4);  // 1.796875 * 7 - 8 = 4.578125
  // Filter 1, shift 0: 4096, then 0.9375 of the sample before.
  std::vector<uint8_t> f1 = monoblock(0x10, {0x10});
  Source t(CODEC_BLOCKMONO, f1.data(), 28);
  std::vector<int32_t> g1;
  t.pull(4, 1, integer(), false, &g1);
  EXPECT_EQ(g1, (std::vector<int32_t>{4096, 3840, 3600, 3375}));
}

TEST(BlockAdpcm, MonoWrapsInIntegersStereoClampsFloatsRunFree) {
  // Filter 1, shift 0, code 7 twice: 28672, then 0.9375 * 28672 + 28672 = 55552.
  std::vector<uint8_t> mono = monoblock(0x10, {0x77});
  std::vector<uint8_t> stereo(30, 0);
  // Stereo blocks keep both filters in the first byte and both shifts in the second, left channel
  // in the high half: filter 1 and shift 0 for each here.
  stereo[0] = 0x11;
  stereo[1] = 0x00;
  stereo[2] = 0x7F;
  stereo[3] = 0x7F;
  struct Case {
    bool integer;
    int32_t mono1, left1;
  } cases[] = {{true, 55552 - 65536, 32767}, {false, 55552, 55552}};
  for (const Case& c : cases) {
    // Installed for each case, as the call replaces the table entries that the Sources below start
    // from.
    iSNDblockadpcminstall(c.integer);
    Source m(CODEC_BLOCKMONO, mono.data(), 28);
    std::vector<int32_t> g;
    m.pull(2, 1, c.integer, false, &g);
    EXPECT_EQ(g[0], 28672);
    EXPECT_EQ(g[1], c.mono1) << c.integer;
    Source s(CODEC_BLOCKSTEREO, stereo.data(), 28);
    std::vector<int32_t> st;
    s.pull(2, 2, c.integer, false, &st);
    EXPECT_EQ(st[0], 28672);
    EXPECT_EQ(st[1], -4096);  // right code 0xF: -1 << 12
    EXPECT_EQ(st[2], c.left1) << c.integer;
    // 0.9375 * -4096 - 4096 = -7936 stays within 16 bits, so both builds agree on the right
    // channel while the left one overflows.
    EXPECT_EQ(st[3], -7936);
  }
}

// Block ADPCM straight from the format, for every filter (those above 3
// predicting nothing) and shift (those above 12 adding nothing), mono and
// stereo, in each build's arithmetic: the reference for the decoders.
std::vector<int32_t> slowblocks(const std::vector<uint8_t>& data, int blocks, int ch, bool integer) {
  // Kept apart from the decoder's own coefficients, so that a change to those shows up as a
  // mismatch.
  static const int32_t kInt[4][2] = {{0, 0}, {240, 0}, {460, -208}, {392, -220}};
  static const float kFloat[4][2] = {{0, 0}, {0.9375f, 0}, {1.796875f, -0.8125f}, {1.53125f, -0.859375f}};
  int32_t iy[2][2] = {}, out1 = 0;
  float fy[2][2] = {};
  std::vector<int32_t> out;
  const int bb = ch == 1 ? 15 : 30;
  for (int blk = 0; blk < blocks; ++blk) {
    const uint8_t* b = data.data() + blk * bb;
    for (int i = 0; i < 28; ++i)
      for (int c = 0; c < ch; ++c) {
        int filter = ch == 1 ? b[0] >> 4 : (c ? b[0] & 15 : b[0] >> 4);
        const int shift = ch == 1 ? b[0] & 15 : (c ? b[1] & 15 : b[1] >> 4);
        // Codes follow a header of one byte in mono and two in stereo. Mono frame 5 is the low
        // half of b[3]; stereo frame 5 is the whole of b[7].
        const uint8_t cb = ch == 1 ? b[1 + i / 2] : b[2 + i];
        const int code = (ch == 1 ? (i & 1) : c) ? cb & 15 : cb >> 4;
        if (filter > 3) filter = 0;
        const int32_t delta = shift <= 12 ? ((code >= 8 ? code - 16 : code) * 4096) >> shift : 0;
        if (integer) {
          const int32_t y = kInt[filter][0] * iy[c][0] + kInt[filter][1] * iy[c][1] + delta * 256;
          // The wrapped or clamped result also becomes the history, so the rounding of one sample
          // carries into those after it.
          out1 = ch == 1 ? static_cast<int16_t>(y >> 8) : std::clamp((y + 128) >> 8, -32768, 32767);
          iy[c][1] = iy[c][0];
          iy[c][0] = out1;
          out.push_back(out1);
        } else {
          const float y = kFloat[filter][0] * fy[c][0] + kFloat[filter][1] * fy[c][1] + static_cast<float>(delta);
          fy[c][1] = fy[c][0];
          // The history keeps the fraction; only the value pushed for comparison is truncated.
          fy[c][0] = y;
          out.push_back(static_cast<int32_t>(y));
        }
      }
  }
  return out;
}

// Random blocks of every header, pulled in random requests: what the
// reference decodes. (The filters are stable: the floating-point history,
// which runs free, stays far inside the range of the 32-bit samples read.)
TEST_P(Codecs, BlockAdpcmMatchesTheFormulaForRandomBlocks) {
  std::mt19937 rng(1995);
  for (int ch : {1, 2}) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(testing::Message() << ch << " channels, round " << round);
      const int blocks = 1 + static_cast<int>(rng() % 30);
      std::vector<uint8_t> data(static_cast<size_t>(blocks) * (ch == 1 ? 15 : 30));
      for (auto& b : data) b = static_cast<uint8_t>(rng());
      const std::vector<int32_t> ref = slowblocks(data, blocks, ch, integer());
      // The length is a whole number of blocks, so the source plays exactly the frames that the
      // reference holds.
      Source s(ch == 1 ? CODEC_BLOCKMONO : CODEC_BLOCKSTEREO, data.data(), blocks * 28);
      std::vector<int32_t> got;
      while (got.size() < ref.size()) s.pull(1 + static_cast<int32_t>(rng() % 80), ch, integer(), false, &got);
      for (size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(got[i], ref[i]) << "sample " << i;
    }
  }
}

TEST_P(Codecs, OnceBlockAdpcmDeliversWholeBlocksThenSilence) {
  std::vector<uint8_t> data;
  for (int b = 0; b < 2; ++b) {
    auto blk = monoblock(0x1C, {0x12, 0x34, 0x56, 0x70, 0x9A, 0xBC, 0xDE, 0xF1, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    data.insert(data.end(), blk.begin(), blk.end());
  }
  Source all(CODEC_BLOCKMONO, data.data(), 56);
  std::vector<int32_t> ref;
  all.pull(56, 1, integer(), false, &ref);
  // 30 frames reach into a second block, and a source played once decodes blocks whole, so 56
  // frames are heard.
  Source s(CODEC_BLOCKMONO, data.data(), 30);
  std::vector<int32_t> got;
  EXPECT_EQ(s.pull(32, 1, integer(), false, &got), 0);
  // The position counts decoded frames, not delivered ones: the request for 32 needed both blocks,
  // and 24 frames wait for the next request, which pads them with 8 of silence.
  EXPECT_EQ(s.position(s.state), 56);
  EXPECT_EQ(s.pull(32, 1, integer(), false, &got), 0);
  EXPECT_EQ(s.pull(32, 1, integer(), false, &got), -1);
  ASSERT_EQ(got.size(), 64u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(got[i], i < 56 ? ref[i] : 0) << i;
}

TEST_P(Codecs, LoopedBlockAdpcmReplaysFromTheSavedState) {
  std::vector<uint8_t> data;
  for (int b = 0; b < 4; ++b) {
    // The four blocks use filters 0 to 3, all with shift 9, so a loop that resumed with the wrong
    // history would give other samples.
    auto blk = monoblock(static_cast<uint8_t>(0x10 * (b % 4) + 9), {0x12, 0x34, 0x56, 0x70, 0x9A, 0xBC, 0xDE, 0xF1,
                                                                     0x11, 0x22, 0x33, 0x44, 0x55, static_cast<uint8_t>(b)});
    data.insert(data.end(), blk.begin(), blk.end());
  }
  Source all(CODEC_BLOCKMONO, data.data(), 112);
  std::vector<int32_t> ref;
  all.pull(112, 1, integer(), false, &ref);
  struct Loop {
    int32_t start, end;
  } loops[] = {{30, 60}, {5, 20}, {0, 111}, {27, 28}};
  // The loops cover a start and end inside different blocks, both inside one block, the whole
  // sample, and two frames across a block boundary. A start at 30 lies in block 1: the state is
  // saved at frame 28, and each later pass decodes that block again and drops its first two
  // frames.
  for (const Loop& l : loops) {
    SCOPED_TRACE(l.start);
    Source s(CODEC_BLOCKMONO + 1, data.data(), 112, l.start, l.end);
    std::vector<int32_t> got;
    for (int n : {9, 31, 2, 50, 77, 13}) s.pull(n, 1, integer(), false, &got);
    std::vector<int32_t> want(ref.begin(), ref.begin() + l.end + 1);
    while (want.size() < got.size()) want.insert(want.end(), ref.begin() + l.start, ref.begin() + l.end + 1);
    want.resize(got.size());
    EXPECT_EQ(got, want);
  }
}

TEST_P(Codecs, StreamedBlockAdpcmStartsEachBufferFromItsHeader) {
  // Header: previous sample 1000, the one before 0; filter 1, shift 12, code 0.
  std::vector<uint8_t> a = {0xE8, 0x03, 0, 0, 0, 0, 0, 0};
  auto blk = monoblock(0x1C, {});
  a.insert(a.end(), blk.begin(), blk.end());
  a.insert(a.end(), blk.begin(), blk.end());
  gBuffers.push_back({a, 30});  // the second block is partial: two frames used
  std::vector<uint8_t> b = {0x10, 0x27, 0, 0, 0, 0, 0, 0};
  b.insert(b.end(), blk.begin(), blk.end());
  gBuffers.push_back({b, 1});
  Source s(CODEC_BLOCKMONO + 2, nullptr, 0);
  std::vector<int32_t> got;
  // Takes 30 frames of the first buffer, one of the second and nine of silence. The 26 frames
  // decoded beyond the partial block's end must not be heard.
  EXPECT_EQ(s.pull(40, 1, integer(), false, &got), 0);
  EXPECT_EQ(got[0], 937);      // 0.9375 * 1000, truncated
  EXPECT_EQ(got[30], 9375);    // the next buffer's header
  for (int i = 31; i < 40; ++i) EXPECT_EQ(got[i], 0);
  EXPECT_EQ(s.pull(4, 1, integer(), false, &got), -1);
}

INSTANTIATE_TEST_SUITE_P(Builds, Codecs, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Integer" : "Float"; });

}  // namespace
