// Sound-stream chunks of any contents, in any order: the header's patch, the
// sections, the data chunks with their frame counts, loops and the end, put
// in a stream file and played through the streamer and the mixer. Chunks
// the streamer ends the program on by design (an unknown tag, a header too
// large for its buffer, a data or loop chunk without its first word) are
// not made; everything else must play or be refused without a read past a
// chunk, a header or a sample.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/sys/byteorder.h"
#include "lib/sys/cdstream.h"
#include "lib/sys/memman.h"
#include "lib/sys/threads.h"
#include "lib/sys/timer.h"
#include "snd/core/core_test_support.h"
#include "snd/core/sndcore.h"
#include "snd/core/stream.h"
#include "snd/mix/mixer.h"
#include "tests/support/fuzz_folder.h"

namespace {

void Start() {
  fmtest::FuzzFolder::get();
  startsoundcore();
  initmemmansize(256, 0x400000);
}

struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
};

// The stream file: chunks whose kinds and contents the input gives.
std::vector<uint8_t> StreamFile(Input& in, int* datachunks) {
  static const char* const kTags[] = {"SCHl", "SCCl", "SCDl", "SCDl", "SCLl", "SCEl"};
  std::vector<uint8_t> file;
  std::vector<uint32_t> starts, loops;
  *datachunks = 0;
  for (int k = 0; k < 24 && in.n; ++k) {
    const uint8_t pick = in.byte();
    const char* tag = kTags[pick % 6];
    size_t length = in.byte();
    if (tag[2] == 'H' && length > STREAM_HEADERBYTES) length = STREAM_HEADERBYTES;
    if (tag[2] == 'D' || tag[2] == 'L') length = 4 + length * ((pick >> 4) + 1);
    if (tag[2] == 'D') ++*datachunks;
    std::vector<uint8_t> c(8 + length, 0);
    std::memcpy(c.data(), tag, 4);
    putle32(c.data() + 4, uint32_t(c.size()));
    for (size_t i = 8; i < c.size() && in.n; ++i) c[i] = in.byte();
    starts.push_back(uint32_t(file.size()));
    if (tag[2] == 'L') loops.push_back(uint32_t(file.size()));
    file.insert(file.end(), c.begin(), c.end());
  }
  // Loops go to the start of a chunk of this file, or past its end: a loop
  // into the middle of a chunk would read its bytes as a tag the streamer
  // ends the program on.
  for (const uint32_t at : loops) {
    const uint32_t pick = getle32(file.data() + at + 8);
    const size_t k = pick % (starts.size() + 1);
    putle32(file.data() + at + 8, k < starts.size() ? starts[k] : uint32_t(file.size() + pick % 64));
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = (Start(), true);
  (void)started;
  if (size < 2 || size > 8192) return 0;
  Input in{data, size};
  const uint8_t pick = in.byte();
  int datachunks = 0;
  const std::vector<uint8_t> file = StreamFile(in, &datachunks);
  const std::string path = fmtest::FuzzFolder::get().put("t.str", file.data(), file.size());

  CdStream* s = initstream(0x20000, 0x2000, MB_VMM, 0);
  playstream(s, path.c_str());
  const int32_t target = 1 + (datachunks > 0 ? (pick % datachunks) % 4 : 0);
  if (SNDstreaminit(s, target, 2, 0x40000, pick >> 7) >= 0) {
    SNDstreamstart(uint8_t(pick), -1);
    std::vector<int16_t> out(256 * 2);
    for (int t = 0; t < 12; ++t) {
      iSNDstreamservice(0, 0);
      iSNDlock();
      iSNDserver();
      iSNDmixbuf(out.data(), 256);
      iSNDunlock();
      SNDstreamstatus();
      SNDstreambufchunks();
    }
    SNDstreamrestore();
  }
  delstream(s);
  for (const SoundVoice& v : sndvoices)
    if (v.state != SNDVOICE_FREE && v.handle >= 0) SNDstop(v.handle);
  fmtest::FuzzFolder::get().clear();
  return 0;
}
