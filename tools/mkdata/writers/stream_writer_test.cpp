/*
 * Checks sound streams made by writesoundstream, first byte by byte and then by ear of the mixer.
 * The layout test walks the chunks in file order. The playback tests share a fixture that writes
 * the bytes to a temporary folder, streams them through the sound core and returns the mixed left
 * channel for comparison with the source frames.
 */
#include "tools/mkdata/writers/stream_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/sys/cdstream.h"
#include "lib/sys/memman.h"
#include "snd/core/core_test_support.h"
#include "snd/core/stream.h"
#include "snd/mix/mixer.h"

namespace {

using namespace mkdata;

TEST(StreamWriter, ChunkLayout) {
  SoundStreamSpec spec;
  spec.chunkframes = 3;
  spec.loopto = 1234;
  // Four samples at three frames a chunk make data chunks of 3 and 1 frames; the empty end chunk
  // brings the SCCl count to 3.
  const std::vector<uint8_t> s = writesoundstream({1, -2, 3, 0x1234}, spec);
  const std::vector<uint8_t> hdr = streamheader(16, 1, PATCH_PCM, 22050);
  ASSERT_LE(hdr.size(), 92u);
  size_t at = 0;
  // Checks the chunk at the running offset and steps past it, so calls must follow file order. The
  // size field counts its own 8-byte head. A failed bounds check leaves only the lambda, with the
  // offset unmoved.
  auto expectchunk = [&](const char* tag, const std::vector<uint8_t>& payload) {
    ASSERT_LE(at + 8 + payload.size(), s.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data() + at), 4), tag);
    EXPECT_EQ(getle32(s.data() + at + 4), 8 + payload.size()) << tag;
    EXPECT_EQ(std::vector<uint8_t>(s.begin() + long(at) + 8, s.begin() + long(at + 8 + payload.size())), payload)
        << tag;
    at += 8 + payload.size();
  };
  expectchunk("SCHl", hdr);
  EXPECT_EQ(hdr[6], 2);  // streamed play type
  expectchunk("SCCl", {3, 0, 0, 0});
  EXPECT_EQ(soundstreamdataoffset(s), int32_t(at));
  expectchunk("SCDl", {3, 0, 0, 0, 1, 0, 0xFE, 0xFF, 3, 0});
  expectchunk("SCDl", {1, 0, 0, 0, 0x34, 0x12});
  expectchunk("SCDl", {0, 0, 0, 0});  // carries the end mark
  expectchunk("SCLl", {0xD2, 0x04, 0, 0});
  expectchunk("SCEl", {});
  EXPECT_EQ(at, s.size());
}

class StreamPlayback : public SoundCoreTest {
 protected:
  void SetUp() override {
    SoundCoreTest::SetUp();
    // Another suite of this program may have left the memory system running.
    started = arenabase() == nullptr;
    if (started) initmemmansize(256, 0x400000);
    char tmpl[] = "/tmp/fm_mkstream_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    setenv("FAIRMOOR_HOME", root.c_str(), 1);
    setenv("FAIRMOOR_DISC", root.c_str(), 1);
  }
  void TearDown() override {
    // Takes down in reverse what play and SetUp built: the sound stream, the stream it reads from,
    // then the memory system if this fixture started it.
    if (sndstate.streamshutdown) SNDstreamrestore();
    if (mainstream()) delstream(mainstream());
    if (started) restorememman();
    SoundCoreTest::TearDown();
    ASSERT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
  }
  std::vector<int16_t> play(const std::vector<uint8_t>& bytes, int chunks, int frames) {
    const std::string path = root + "/TRACK.STR";
    EXPECT_TRUE(writestreamfile(path, bytes));
    CdStream* s = initstream(0x40000, 0x2000, MB_VMM, 0);
    playstream(s, path.c_str());
    EXPECT_EQ(SNDstreaminit(s, chunks, 200, 0x40000, 0), chunks);
    EXPECT_GE(SNDstreamstart(15, -1), 0);
    std::vector<int16_t> left;
    // Services the stream before each mix of 256 stereo frames, so the result's length is frames
    // rounded up to a multiple of 256.
    for (int done = 0; done < frames; done += 256) {
      iSNDstreamservice(0, 0);
      std::vector<int16_t> out(512);
      iSNDlock();
      iSNDmixbuf(out.data(), 256);
      iSNDunlock();
      for (int i = 0; i < 256; ++i) left.push_back(out[size_t(2 * i)]);
    }
    return left;
  }
  std::string root;
  bool started = false;
};

TEST_F(StreamPlayback, PcmStreamPlaysItsLevelsInOrder) {
  std::vector<int16_t> frames;
  for (int k = 0; k < 4; ++k) frames.insert(frames.end(), 512, int16_t(2000 * (k + 1)));
  SoundStreamSpec spec;
  spec.chunkframes = 512;
  const std::vector<int16_t> out = play(writesoundstream(frames, spec), 5, 512 * 5);
  // Measures the mixer's gain mid-way through the first level; the others are sampled at 768, 1280
  // and 1792, away from the steps.
  const double gain = out[256] / 2000.0;
  // With zero gain, silent output would match every expected level.
  ASSERT_GT(gain, 0.1);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[size_t(512 * k + 256)], gain * 2000 * (k + 1), 4) << k;
  // Then the end: silence, and the voice is gone.
  for (size_t i = 512 * 4 + 8; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_EQ(SNDstreamstatus(), 4);
}

TEST_F(StreamPlayback, ImaStreamFollowsItsWave) {
  std::vector<int16_t> frames;
  for (int i = 0; i < 4096; ++i) frames.push_back(int16_t((i / 64) % 2 ? 8000 : -8000));
  SoundStreamSpec spec;
  spec.compression = PATCH_IMA;
  spec.chunkframes = 1024;
  const std::vector<int16_t> out = play(writesoundstream(frames, spec), 5, 4096);
  // The square wave's halves keep their signs once the decoder has caught up.
  int agree = 0, total = 0;
  for (size_t i = 0; i < 4096; ++i) {
    // Judges only the last 24 frames of each 64-frame half: 1536 in all, of which more than 1382
    // must agree.
    if (i % 64 < 40) continue;
    ++total;
    if ((out[i] > 0) == (frames[i] > 0)) ++agree;
  }
  EXPECT_GT(agree, total * 9 / 10);
}

}  // namespace
