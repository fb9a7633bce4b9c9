// Any bytes as a stream file (the first bytes choose the ring sizes and the
// tag a secondary stream takes): every chunk handed out has a header, a
// size the ring can hold, lies inside its ring and carries its tag; bad
// sizes end the stream in its error state, never past the file or a ring.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lib/sys/byteorder.h"
#include "lib/sys/cdstream.h"
#include "lib/sys/memman.h"
#include "lib/sys/threads.h"
#include "os/time.h"
#include "tests/support/fuzz_folder.h"

namespace {

// One answer of a stream, checked; true while the stream goes on.
bool Take(CdStream* s, std::vector<void*>& held, bool secondary) {
  const intptr_t r = getstreamchunk(s);
  if (r == STREAM_ENDED || r == STREAM_FAILED) return false;
  if (r == STREAM_NOCHUNK) return true;
  auto* c = reinterpret_cast<uint8_t*>(r);
  const uint32_t size = getle32(c + 4);
  if (c < s->bufstart || size < 8 || size > uint32_t(s->bufend - c)) std::abort();
  if (secondary && (getbe32(c) & s->tagmask) != s->tagvalue) std::abort();
  held.push_back(c);
  // Chunks go back in any order: now the oldest, now the newest.
  if (held.size() > 1) {
    const size_t i = (size & 1) ? 0 : held.size() - 1;
    freestreamchunk(s, held[i]);
    held.erase(held.begin() + long(i));
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    fmtest::FuzzFolder::get();
    initmainthread();
    initmemmansize(256, 0x400000);
    return true;
  }();
  (void)ready;
  if (size < 3 || size > (1u << 16)) return 0;
  const int ring = 0x1000 << (data[0] & 3), readsize = 0x200 << ((data[0] >> 2) & 3);
  const uint32_t tag = uint32_t(data[1]) << 24 | uint32_t(data[2]) << 16;
  const std::string path = fmtest::FuzzFolder::get().put("t.str", data + 3, size - 3);

  CdStream* m = initstream(ring, readsize, MB_VMM, 0);
  CdStream* sec = (data[0] & 0x10) ? initsecstream(tag, 0xFFFF0000, 0x2000, MB_VMM) : nullptr;
  playstream(m, path.c_str());
  std::vector<void*> mainheld, secheld;
  bool mainon = true, secon = sec != nullptr;
  for (const uint32_t start = os::ticks(); (mainon || secon) && os::ticks() - start < 3000;) {
    if (mainon) mainon = Take(m, mainheld, false);
    if (secon) secon = Take(sec, secheld, true);
    os::sleepms(0);
  }
  for (void* c : secheld) freestreamchunk(sec, c);
  for (void* c : mainheld) freestreamchunk(m, c);
  if (sec) delstream(sec);
  delstream(m);
  fmtest::FuzzFolder::get().clear();
  return 0;
}
