// Any bytes as a ".pat" file: adding it to a bank either refuses it or
// checks every offset, so that playing, serving and mixing it afterwards
// never reads outside the patch, and removing it leaves no voice behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/sys/threads.h"
#include "lib/sys/timer.h"
#include "snd/core/core_test_support.h"
#include "snd/core/patch_format.h"
#include "snd/core/sndcore.h"
#include "snd/mix/mixer.h"

namespace {

int32_t bank = -1;
std::vector<uint8_t> bankmemory;

void start() {
  startsoundcore();
  bankmemory.resize(size_t(SNDbanksize(2)));
  bank = SNDbankcreate(2, bankmemory.data());
}

// Speech-codec data carries no length of its own, so its decoder cannot be
// bounded by the patch; those samples are left out here.
bool hasspeech(const uint8_t* p, uint32_t size) {
  if (size >= PATL_HEADER && std::memcmp(p, "PATl", 4) == 0) {
    // A "TMpl" header is the last 28 bytes of a timbre, and the last timbre
    // may end with the patch.
    for (uint32_t at = 0; at + (PATL_TIMBRE - PATL_SAMPLE) <= size; ++at)
      if (std::memcmp(p + at, "TMpl", 4) == 0 && (p[at + 7] == 8 || p[at + 7] == 9)) return true;
    return false;
  }
  if (size < 4 || p[0] != 'P' || p[1] != 'T') return false;
  PtReader r(p, size);
  PtElement e;
  while (r.next(e))
    if (!e.marker && e.tag == 0x83 && e.length >= 1 && e.length <= 4) {
      const int32_t v = iSNDreadbe(e.data, int32_t(e.length));
      if (v == 8 || v == 9) return true;
    }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (bank < 0) start();
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> patch(data, data + size);
  uint8_t info[8];
  iSNDpatchinfo(patch.data(), info, uint32_t(patch.size()));
  if (hasspeech(patch.data(), uint32_t(patch.size()))) return 0;
  int32_t slot = -1;
  if (SNDbankaddpatch(bank, &slot, patch.data(), uint32_t(patch.size())) < 0) return 0;
  PlayDef def;
  SNDplaysetdef(&def);
  def.bank = int8_t(bank);
  def.slot = slot;
  SoundHandle handles[3];
  const int8_t keys[3] = {0, 60, 127};
  for (int i = 0; i < 3; ++i) {
    def.key = keys[i];
    def.velocity = int8_t(i * 63);
    def.pan = int8_t(i * 60);
    handles[i] = SNDplay(&def);
  }
  SNDpitchbend(handles[1], 127);
  SNDfade(handles[2], 5, -1);
  std::vector<int16_t> out(512 * 2);
  for (int t = 0; t < 12; ++t) {
    iSNDlock();
    for (int s = 0; s < 3; ++s) iSNDserver();
    iSNDmixbuf(out.data(), 256);
    iSNDunlock();
    for (SoundHandle h : handles) SNDtimeremaining(h);
  }
  if (SNDbankremovepatch(bank, slot) != 0) std::abort();
  for (const SoundVoice& v : sndvoices)
    if (v.state != SNDVOICE_FREE && v.patch == patch.data()) std::abort();
  return 0;
}
