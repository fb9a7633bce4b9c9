#include "snd/core/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/sys/cdstream.h"
#include "lib/sys/fatal.h"
#include "lib/sys/memman.h"
#include "snd/core/core_test_support.h"
#include "snd/mix/mixer.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<uint8_t> chunk(const char* tag, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> c(8 + payload.size());
  std::memcpy(c.data(), tag, 4);
  if (!payload.empty()) std::memcpy(c.data() + 8, payload.data(), payload.size());
  putle32(c.data() + 4, uint32_t(c.size()));
  return c;
}

// A data chunk of frames 16-bit mono samples, all of value v.
std::vector<uint8_t> data(int32_t frames, int16_t v) {
  std::vector<uint8_t> p(4);
  putle32(p.data(), uint32_t(frames));
  for (int32_t i = 0; i < frames; ++i) p.push_back(uint8_t(v)), p.push_back(uint8_t(uint16_t(v) >> 8));
  return p;
}

std::vector<uint8_t> header() {
  std::vector<uint8_t> p = plainpatch(PlainSpec{.frames = 0});
  p[6] = 2;  // streamed
  EXPECT_LE(p.size(), size_t(STREAM_HEADERBYTES));
  return p;
}

class Streamer : public SoundCoreTest {
 protected:
  void SetUp() override {
    SoundCoreTest::SetUp();
    initmemmansize(256, 0x400000);
    ASSERT_FALSE(tmp.path().empty());
    root = tmp.path();
    setenv("FAIRMOOR_HOME", root.c_str(), 1);
    setenv("FAIRMOOR_DISC", root.c_str(), 1);
  }
  void TearDown() override {
    if (sndstate.streamshutdown) SNDstreamrestore();
    if (mainstream()) delstream(mainstream());
    restorememman();
    SoundCoreTest::TearDown();
  }
  CdStream* open(const std::vector<std::vector<uint8_t>>& chunks) {
    const std::string path = root + "/track.str";
    FILE* f = std::fopen(path.c_str(), "wb");
    for (const auto& c : chunks) std::fwrite(c.data(), 1, c.size(), f);
    std::fclose(f);
    CdStream* s = initstream(0x20000, 0x2000, MB_VMM, 0);
    playstream(s, path.c_str());
    return s;
  }
  // n output frames; the left channel.
  static std::vector<int16_t> mix(int n) {
    std::vector<int16_t> out(size_t(n) * 2);
    iSNDlock();
    iSNDmixbuf(out.data(), n);
    iSNDunlock();
    std::vector<int16_t> left(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) left[size_t(i)] = out[size_t(2 * i)];
    return left;
  }
  fmtest::TempDir tmp{"fm_sndstream"};
  std::string root;
};

TEST_F(Streamer, PlaysWhatItWasGivenAndTheEndMarkIsNeverHeard) {
  std::vector<std::vector<uint8_t>> c{chunk("SCHl", header()), chunk("SCCl", {10, 0, 0, 0})};
  for (int k = 0; k < 10; ++k) c.push_back(chunk("SCDl", data(256, int16_t(1000 * (k + 1)))));
  c.push_back(chunk("SCEl", {}));
  CdStream* s = open(c);
  ASSERT_EQ(SNDstreaminit(s, 10, 200, 0x40000, 0), 10);
  const SoundHandle h = SNDstreamstart(15, -1);
  ASSERT_GE(h, 0);
  EXPECT_EQ(SNDstreamstart(15, -1), SNDERR_START);
  iSNDstreamservice(0, 0);  // the system task takes the end chunk
  const std::vector<int16_t> out = mix(256 * 12);
  // Each chunk's level follows the one before at the same gain, in order.
  const double gain = out[128] / 1000.0;
  ASSERT_GT(gain, 0.1);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(out[size_t(256 * k + 128)], gain * 1000 * (k + 1), 2 + k) << k;
  // The tenth chunk carries the end mark: silence, and the voice has ended.
  for (size_t i = 256 * 9 + 8; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_EQ(SNDstreamstatus(), 9);
  EXPECT_NE(SNDdone(h), 0);
}

TEST_F(Streamer, StarvedStreamPlaysItsLastChunkOnceThenSilence) {
  // End flag 1: the end chunk does not end the stream.
  CdStream* s = open({chunk("SCHl", header()), chunk("SCDl", data(256, 3000)), chunk("SCDl", data(256, 5000)),
                      chunk("SCEl", {})});
  ASSERT_EQ(SNDstreaminit(s, 2, 200, 0x40000, 1), 2);
  const SoundHandle h = SNDstreamstart(15, -1);
  ASSERT_GE(h, 0);
  EXPECT_EQ(SNDstreambufchunks(), 2);
  iSNDstreamservice(0, 0);  // takes the end chunk: nothing changes
  const std::vector<int16_t> out = mix(256 * 5);
  EXPECT_GT(out[128], 0);
  EXPECT_GT(out[256 + 128], out[128]);
  for (size_t i = 512 + 8; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_EQ(SNDdone(h), 0);  // still playing, on silence
  EXPECT_EQ(SNDstreambufchunks(), 0);
  EXPECT_EQ(SNDstreamstatus(), 1);
  EXPECT_EQ(SNDstreamrestore(), 0);
  EXPECT_EQ(SNDstreamstatus(), SNDERR_NOSTREAM);
  EXPECT_EQ(SNDstreamrestore(), SNDERR_NOSTREAM);
}

TEST_F(Streamer, ResumesWithTheNextChunkAfterStarving) {
  CdStream* s = open({chunk("SCHl", header()), chunk("SCDl", data(256, 3000))});
  ASSERT_EQ(SNDstreaminit(s, 1, 200, 0x40000, 1), 1);
  ASSERT_GE(SNDstreamstart(15, -1), 0);
  mix(256 * 3);
  EXPECT_EQ(SNDstreambufchunks(), 0);
  // New data arrives by hand: it is played next, the silent chunk dropped.
  // Static, as the stream holds it past the test; filled again on every
  // run, as the stream marks a chunk consumed in place.
  static std::vector<uint8_t> more;
  more = chunk("SCDl", data(512, -4000));
  ASSERT_EQ(iSNDstreamchunk(more.data()), 3);
  EXPECT_EQ(SNDstreambufchunks(), 1);
  const std::vector<int16_t> out = mix(256);
  EXPECT_LT(out[128], 0);
}

TEST_F(Streamer, DataChunkClaimingMoreFramesThanItHoldsIsCut) {
  auto bad = data(64, 2000);
  putle32(bad.data(), 100000);  // far more than the 64 frames it holds
  CdStream* s = open({chunk("SCHl", header()), chunk("SCDl", bad), chunk("SCDl", data(256, 100))});
  ASSERT_EQ(SNDstreaminit(s, 2, 200, 0x40000, 0), 2);
  ASSERT_GE(SNDstreamstart(15, -1), 0);
  const std::vector<int16_t> out = mix(512);
  EXPECT_GT(out[32], out[64 + 64]);  // 64 frames of 2000, then the next chunk
  EXPECT_GT(out[64 + 64], 0);
}

// A header chunk longer than the header buffer: its first bytes are the
// patch that plays; one that is no patch there starts nothing, and the
// program goes on.
TEST_F(Streamer, ALongHeaderIsReadInItsFirstBytes) {
  std::vector<uint8_t> padded = header();
  padded.resize(STREAM_HEADERBYTES + 40, 0x5A);
  const struct Case {
    const char* what;
    std::vector<uint8_t> payload;
    bool plays;
  } cases[] = {
      {"a patch with bytes past the buffer", padded, true},
      {"no patch in the buffer's bytes", std::vector<uint8_t>(STREAM_HEADERBYTES + 1, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CdStream* s = open({chunk("SCHl", c.payload), chunk("SCDl", data(256, 3000)), chunk("SCDl", data(256, 3000))});
    ASSERT_EQ(SNDstreaminit(s, 2, 200, 0x40000, 1), 2);
    const SoundHandle h = SNDstreamstart(15, -1);
    EXPECT_EQ(h >= 0, c.plays) << h;
    const std::vector<int16_t> out = mix(256);
    EXPECT_EQ(out[128] > 0, c.plays);
    EXPECT_EQ(SNDstreamrestore(), 0);
    delstream(s);
  }
}

TEST_F(Streamer, ChunkErrors) {
  // Each death test runs in a fresh run of this program, which starts its
  // own reader thread: a forked child would have none, and the leak check
  // at its exit would count the thread's records as lost.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CdStream* s = open({chunk("SCHl", header()), chunk("SCXl", {1, 2, 3, 4})});
  for (int i = 0; i < 5000 && streambuffered(s) == 0; ++i) threadsleep(1);
  EXPECT_EXIT(SNDstreaminit(s, 1, 20, 0x40000, 0), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "iSNDstreamservice - ERROR PARSING CHUNK");
  EXPECT_EXIT(SNDstreaminit(s, 0, 20, 0x40000, 0), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "0 IS AN INVALID NUMBER OF CHUNKS");
  EXPECT_EXIT(SNDstreaminit(s, 1, 20, 1024, 0), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "STREAMBUFSIZE 1024 IS TOO SMALL");
  std::vector<uint8_t> odd = chunk("XXXX", {1, 2, 3, 4});
  EXPECT_EQ(iSNDstreamchunk(odd.data()), SNDERR_CHUNK);
  std::vector<uint8_t> shortdata = chunk("SCDl", {});
  EXPECT_EQ(iSNDstreamchunk(shortdata.data()), SNDERR_CHUNK);
  sndstate.initialised = 0;
  EXPECT_EQ(SNDstreaminit(s, 1, 20, 0x40000, 0), SNDERR_NOTINIT);
  sndstate.initialised = 1;
}

TEST_F(Streamer, ShortPreloadReturnsWhatCame) {
  CdStream* s = open({chunk("SCHl", header()), chunk("SCDl", data(16, 1)), chunk("SCDl", data(16, 1))});
  EXPECT_EQ(SNDstreaminit(s, 5, 20, 0x40000, 0), 2);
}

}  // namespace
