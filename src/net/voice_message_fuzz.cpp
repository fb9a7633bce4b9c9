// Arbitrary voice messages through receiving, the queue and playback: the
// first byte picks the mode (0 to 2), the rest is cut into messages at the
// lengths its next bytes give. Each is routed as the comm thread would hand
// it on, queued, and played (decoded in modes 1 and 2) on this thread, so
// that the sanitizers see any read or write past a message or a buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/util/app_globals.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/comm_block.h"
#include "os/voice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VoiceProcessor* processors[3] = {new VoiceProcessor(0), new VoiceProcessor(1), new VoiceProcessor(2)};
  if (size < 3) return 0;
  VoiceProcessor* v = processors[data[0] % 3];
  gVoiceProcessor = v;
  gCommPhase = COMM_PHASE_IN_GAME;
  size_t at = 1;
  while (at + 2 <= size) {
    const size_t want = getle16(data + at);
    at += 2;
    const size_t n = want < size - at ? want : size - at;
    std::vector<uint8_t> payload(4 + n);
    putle32(payload.data(), GM_VOICE_MESSAGE);
    std::copy(data + at, data + at + n, payload.begin() + 4);
    // A payload cut short of its code, now and then.
    const uint32_t length = (want & 0x8000) ? uint32_t(n % 4) : uint32_t(payload.size());
    HandleCommMessage(0, MakeCommBlock(2, payload.data(), length), 0);
    at += n;
  }
  while (v->QueuedCount()) v->PlayNext();
  // The decoder straight, into a room that is cut short.
  std::vector<uint8_t> out(size % 4000);
  os::Decode_(data, uint32_t(size), out.data(), uint32_t(out.size()));
  gVoiceProcessor = nullptr;
  return 0;
}
