/*
 * Plays small hand-made chunk files through real streams and checks what comes out: order,
 * contents, end and failure answers, reuse of ring space, queued files and looping. The fixture
 * gives each test its own disc folder and memory manager, and deletes a main stream left open
 * before that manager goes. A typical test writes a file, opens a stream, requests the file, then
 * polls for chunks and frees them. The reader works on its own thread, so tests poll with a time
 * limit, and several use a ring too small for the whole file to hold the reader at a known place.
 */
#include "lib/sys/cdstream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/sys/blockio.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/fatal.h"
#include "lib/sys/memman.h"
#include "os/time.h"
#include "tests/support/temp_dir.h"

namespace {

// The header keeps the size asked for even below 8, while the bytes never fall short of a full
// header: size 7 gives 8 bytes whose size field says 7, an illegal chunk that can still be read
// whole. Data bytes count up from the fill, so a shifted or misplaced copy shows up in a
// comparison.
std::vector<uint8_t> chunk(const char* tag, size_t size, uint8_t fill = 0) {
  std::vector<uint8_t> c(size < 8 ? 8 : size, fill);
  for (int i = 0; i < 4; ++i) c[i] = uint8_t(tag[i]);
  putleint(c.data() + 4, uint32_t(size), 4);
  for (size_t i = 8; i < c.size(); ++i) c[i] = uint8_t(fill + i);
  return c;
}

class Streams : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reader and timer threads of earlier tests may be running: a forked
    // death test must start afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    initmainthread();
    initmemmansize(256, 0x400000);
    ASSERT_FALSE(tmp.path().empty());
    root = tmp.path();
    setenv("FAIRMOOR_HOME", root.c_str(), 1);
    setenv("FAIRMOOR_DISC", (root + "/disc").c_str(), 1);
    ASSERT_EQ(::mkdir((root + "/disc").c_str(), 0755), 0);
  }
  void TearDown() override {
    // Many tests finish with the main stream open. It must be deleted while the memory manager it
    // was made under still exists.
    if (mainstream()) delstream(mainstream());
    restorememman();
    unsetenv("FAIRMOOR_HOME");
    unsetenv("FAIRMOOR_DISC");
  }
  // Chunks are laid end to end without padding, so a list entry may also be a cut-off piece. An
  // existing file of that name is replaced.
  std::string write(const std::string& name, const std::vector<std::vector<uint8_t>>& chunks) {
    const std::string path = root + "/disc/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    for (const auto& c : chunks) std::fwrite(c.data(), 1, c.size(), f);
    std::fclose(f);
    return path;
  }
  // The next answer other than "nothing yet", waiting up to 5 s.
  static intptr_t next(CdStream* s) {
    // The signed difference keeps the limit right when the tick counter wraps: from 0xFFFFFFF0 the
    // limit becomes 0x1378, and the difference starts at -5000. On timeout the caller gets
    // STREAM_NOCHUNK, so its check fails instead of hanging. A chunk returned here is still held,
    // and the caller has to free it if the ring needs the room.
    const uint32_t until = os::ticks() + 5000;
    for (;;) {
      const intptr_t r = getstreamchunk(s);
      if (r != STREAM_NOCHUNK || int32_t(os::ticks() - until) > 0) return r;
      os::sleepms(1);
    }
  }
  static std::string tagof(intptr_t r) {
    // These answers are not addresses and must not be read through; as "0", "-1" or "-2" they show
    // up in the failure message.
    if (r == STREAM_NOCHUNK || r == STREAM_ENDED || r == STREAM_FAILED) return std::to_string(r);
    return std::string(reinterpret_cast<const char*>(r), 4);
  }
  static void waitfor(bool (*ok)(CdStream*), CdStream* s) {
    // Gives up silently after 5 s, so a test that depends on the condition has to check it again.
    const uint32_t until = os::ticks() + 5000;
    while (!ok(s) && int32_t(os::ticks() - until) < 0) os::sleepms(1);
  }
  fmtest::TempDir tmp{"fm_cdstream"};
  std::string root;
};

TEST_F(Streams, DeliversChunksInPlaceThenOneEndMarker) {
  // The sizes cover a chunk without data and one of odd length: MORE begins at file offset 29,
  // though chunks sit at 4-byte boundaries in the ring.
  const auto a = chunk("HDR0", 8), b = chunk("DATA", 21, 3), c = chunk("MORE", 600, 9);
  const std::string f = write("one.str", {a, b, c});
  CdStream* s = initstream(0x8000, 0x2000, MB_VMM, 0);
  EXPECT_EQ(streambuffered(s), 0);
  ASSERT_EQ(playstream(s, f.c_str()), 1);
  for (const auto* want : {&a, &b, &c}) {
    const intptr_t r = next(s);
    ASSERT_GT(r, 0) << tagof(r);
    const auto* p = reinterpret_cast<const uint8_t*>(r);
    EXPECT_EQ(std::vector<uint8_t>(p, p + want->size()), *want);
    freestreamchunk(s, reinterpret_cast<void*>(r));
  }
  EXPECT_EQ(next(s), STREAM_ENDED);
  // Reported once; afterwards there is simply nothing.
  EXPECT_EQ(getstreamchunk(s), STREAM_NOCHUNK);
  EXPECT_EQ(streamended(s, STREAM_NOCHUNK), 1);
  EXPECT_EQ(streamfinished(), 1);
}

TEST_F(Streams, ChunkSizeLimits) {
  struct Case {
    uint32_t size;
    bool legal;
  };
  // The target ring is 0x2000 bytes: half of it is the largest chunk.
  const Case cases[] = {{7, false}, {8, true}, {0x1000, true}, {0x1001, false}, {0xFFFFFFF0u, false}};
  for (const Case& c : cases) {
    auto bad = chunk("BIG0", 8);
    putleint(bad.data() + 4, c.size, 4);
    // Gives the file all the bytes the header promises, so 0x1001 is refused for its size and not
    // because the file is short. Sizes 7 and 0xFFFFFFF0 keep the bare header.
    if (c.size >= 8 && c.size <= 0x2000) bad.resize(c.size, 1);
    const std::string f = write("size.str", {chunk("OKAY", 16), bad});
    CdStream* s = initstream(0x2000, 0x800, MB_VMM, 0);
    playstream(s, f.c_str());
    EXPECT_EQ(tagof(next(s)), "OKAY");
    const intptr_t r = next(s);
    if (c.legal) {
      EXPECT_EQ(tagof(r), "BIG0") << c.size;
      EXPECT_EQ(next(s), STREAM_ENDED) << c.size;
    } else {
      EXPECT_EQ(r, STREAM_FAILED) << c.size;
      // Unlike the end marker, a failure is reported again on the next call.
      EXPECT_EQ(getstreamchunk(s), STREAM_FAILED);
      // A new request gets the stream going again.
      const std::string g = write("good.str", {chunk("NEXT", 12)});
      playstream(s, g.c_str());
      EXPECT_EQ(tagof(next(s)), "NEXT") << c.size;
      EXPECT_EQ(next(s), STREAM_ENDED) << c.size;
    }
    delstream(s);
  }
}

TEST_F(Streams, IllegalChunkIsFatalWhenAsked) {
  const std::string f = write("bad.str", {chunk("BAD0", 7)});
  // Polling gives the reader thread time to meet the chunk. If the stream did not stop the
  // program, the child would exit with 0 and fail the test.
  EXPECT_EXIT(
      {
        CdStream* s = initstream(0x2000, 0x800, MB_VMM, 1);
        playstream(s, f.c_str());
        next(s);
        std::exit(0);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "ILLEGAL CHUNK SIZE 7 BUFFERSIZE 8192(.|\n)*FILE cmn.cdstream LINE");
}

TEST_F(Streams, FileEndingInsideAChunkEndsLikeAFileThatEndsCleanly) {
  // The piece of a chunk at the end is dropped; a queued file follows, else
  // the stream ends with its marker.
  auto body = chunk("CUT0", 400);
  // The header still says 400 bytes, but only 300 are there.
  body.resize(300);
  const std::vector<uint8_t> header{'S', 'C', 'D'};
  struct Case {
    const char* what;
    std::vector<uint8_t> tail;
    bool queued;
  };
  const Case cases[] = {
      {"inside the data, nothing queued", body, false},
      {"inside the header, nothing queued", header, false},
      {"inside the data, a file queued", body, true},
      {"inside the header, a file queued", header, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two chunks take 3000 of the 4096 bytes and leave 1096, too few for the third, so the reader
    // is held before it reaches the cut tail.
    const std::string f =
        write("cut.str", {chunk("A001", 1500), chunk("A002", 1500), chunk("A003", 1500), c.tail});
    const std::string g = write("next.str", {chunk("NEXT", 12)});
    CdStream* s = initstream(4096, 0x800, MB_VMM, 0);
    playstream(s, f.c_str());
    // The third chunk waits for room, so the queued file is there in time.
    waitfor([](CdStream* x) { return streamwaiting(x) == 1; }, s);
    if (c.queued) ASSERT_EQ(queueplaystream(s, g.c_str()), 1);
    std::vector<std::string> want{"A001", "A002", "A003"};
    if (c.queued) want.push_back("NEXT");
    for (const std::string& tag : want) {
      const intptr_t r = next(s);
      ASSERT_EQ(tagof(r), tag);
      // Without these frees A003 would never find room and the loop would time out.
      freestreamchunk(s, reinterpret_cast<void*>(r));
    }
    EXPECT_EQ(next(s), STREAM_ENDED);
    EXPECT_EQ(streamended(s, getstreamchunk(s)), 1);
    delstream(s);
  }
}

TEST_F(Streams, FreesOutOfOrderComeBackInRingOrder) {
  // Two 1500-byte chunks fill most of a 4096-byte ring; the third waits.
  const std::string f = write("ring.str", {chunk("AAAA", 1500), chunk("BBBB", 1500), chunk("CCCC", 1500)});
  CdStream* s = initstream(4096, 0x800, MB_VMM, 0);
  playstream(s, f.c_str());
  // Both chunks stay held, which keeps the ring full.
  const intptr_t a = next(s), b = next(s);
  ASSERT_EQ(tagof(a), "AAAA");
  ASSERT_EQ(tagof(b), "BBBB");
  waitfor([](CdStream* x) { return streamwaiting(x) == 1; }, s);
  ASSERT_EQ(streamwaiting(s), 1);
  // B is the newer chunk. Space is reclaimed in ring order, so its room stays blocked while A is
  // held; the pause gives the reader a chance to place CCCC too early.
  freestreamchunk(s, reinterpret_cast<void*>(b));
  os::sleepms(50);
  EXPECT_EQ(getstreamchunk(s), STREAM_NOCHUNK);
  EXPECT_EQ(streamwaiting(s), 1);
  freestreamchunk(s, reinterpret_cast<void*>(a));
  const intptr_t c = next(s);
  ASSERT_EQ(tagof(c), "CCCC");
  // It went to the ring's start, where A was.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(c), s->bufstart);
  EXPECT_EQ(next(s), STREAM_ENDED);
}

TEST_F(Streams, SecondaryStreamTakesItsTags) {
  const std::string f =
      write("mix.str", {chunk("MVhd", 30), chunk("SCHl", 50), chunk("pFRM", 300), chunk("SCDl", 700), chunk("SCEl", 8)});
  CdStream* m = initstream(0x8000, 0x2000, MB_VMM, 0);
  // The mask keeps the first two tag bytes, and 0x5343 is "SC": SCHl, SCDl and SCEl go to this
  // stream, MVhd and pFRM stay with the main one.
  CdStream* sound = initsecstream(0x53430000, 0xFFFF0000, 0x4000, MB_VMM);
  playstream(m, f.c_str());
  EXPECT_EQ(tagof(next(m)), "MVhd");
  EXPECT_EQ(tagof(next(m)), "pFRM");
  EXPECT_EQ(next(m), STREAM_ENDED);
  EXPECT_EQ(tagof(next(sound)), "SCHl");
  // Only data counts, not headers: 692 bytes for SCDl and none for SCEl, while SCHl has left the
  // count by being taken. The main stream's end came first, so the whole file has been read by
  // now.
  EXPECT_EQ(streambuffered(sound), 700 - 8 + 0);
  EXPECT_EQ(tagof(next(sound)), "SCDl");
  EXPECT_EQ(tagof(next(sound)), "SCEl");
  EXPECT_EQ(next(sound), STREAM_ENDED);
  EXPECT_EQ(getstreamchunk(sound), STREAM_NOCHUNK);
  delstream(sound);
}

TEST_F(Streams, EndChunkWithAQueuedFileGoesOnWithIt) {
  const std::string one = write("one.str", {chunk("A001", 1500), chunk("A002", 1500), chunk("A003", 1500),
                                            chunk("SCEl", 8), chunk("LOST", 20)});
  const std::string two = write("two.str", {chunk("B001", 40)});
  CdStream* s = initstream(4096, 0x800, MB_VMM, 0);
  playstream(s, one.c_str());
  waitfor([](CdStream* x) { return streamwaiting(x) == 1; }, s);
  ASSERT_EQ(queueplaystream(s, two.c_str()), 1);
  // With a file queued, neither SCEl nor the LOST chunk behind it is handed out.
  for (const char* want : {"A001", "A002", "A003", "B001"}) {
    const intptr_t r = next(s);
    ASSERT_EQ(tagof(r), want);
    freestreamchunk(s, reinterpret_cast<void*>(r));
  }
  EXPECT_EQ(next(s), STREAM_ENDED);
}

TEST_F(Streams, LoopReadsFromTheBlockAndSkipsToTheOffset) {
  const std::string f = write("loop.str", {chunk("FILL", 5000), chunk("LOOP", 100, 7), chunk("SCEl", 8)});
  int h = 0, pos = 0, size = 0, bs = 0;
  ASSERT_EQ(openblockhandleq(f.c_str(), &h, &pos, &size, &bs), 1);
  closeblockhandle(h);
  CdStream* s = initstream(0x4000, 0x2000, MB_VMM, 0);
  playstream(s, f.c_str());
  for (const char* want : {"FILL", "LOOP", "SCEl"}) {
    const intptr_t r = next(s);
    ASSERT_EQ(tagof(r), want);
    freestreamchunk(s, reinterpret_cast<void*>(r));
  }
  waitfor([](CdStream*) { return streamfinished() == 1; }, s);
  // FILL takes the first 5000 bytes, so LOOP's header starts at this offset. With 2048-byte
  // blocks, for example, reading would begin at 4096 and skip 904 bytes.
  loopstream(s, 5000);
  const intptr_t r = next(s);
  ASSERT_EQ(tagof(r), "LOOP");
  const auto want = chunk("LOOP", 100, 7);
  EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(r), reinterpret_cast<uint8_t*>(r) + 100), want);
  // Zero means the skip was used up.
  EXPECT_EQ(s->skip, 0);
}

TEST_F(Streams, RequestPoolAndMissingStream) {
  EXPECT_EQ(startstream(nullptr, "x", REQ_PLAY, 0, 1, 0), 0);
  EXPECT_EXIT(startstream(nullptr, "x", REQ_PLAY, 0, 1, 1), ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
              "startstream - STREAM HAS NOT BEEN INITIALIZED");
  initstream(0x2000, 0x800, MB_VMM, 0);
  // Asking takes nothing from the pool, so all eight requests are still there for the second
  // question.
  EXPECT_EQ(hasstreamblocks(8), 1);
  EXPECT_EQ(hasstreamblocks(9), 0);
  EXPECT_EXIT(
      {
        for (int i = 0; i < 9; ++i) getstreamblock(1);
        std::exit(0);
      },
      ::testing::ExitedWithCode(FATAL_EXIT_STATUS), "getstreamblock - NO STREAM BLOCKS LEFT");
}

}  // namespace
