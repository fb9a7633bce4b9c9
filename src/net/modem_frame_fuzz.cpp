// A byte stream into the modem receiver, frame by frame as the reader takes
// it: 31 bytes, the header's verdict, the rest of the packet to its length,
// the judgement. Before each frame one control byte says whether to mend its
// CRC (so that the fuzzer reaches whole messages). The frame buffer and the
// message buffer are exactly sized allocations, so the sanitizers see a
// write past either; and every packet of a delivered message must be one
// whose CRC was seen to match.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "lib/sys/byteorder.h"
#include "net/modem_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModemReassembly r;
  // The CRCs of the sound packets seen, by serial and index.
  std::map<std::pair<uint32_t, uint32_t>, std::set<uint32_t>> good;
  size_t pos = 0;
  std::vector<uint8_t> frame(kModemReceiveBuffer);
  while (pos + 1 + MODEM_FRAME_OVERHEAD <= size) {
    const bool mend = data[pos++] & 1;
    std::memcpy(frame.data(), data + pos, MODEM_FRAME_OVERHEAD);
    pos += MODEM_FRAME_OVERHEAD;
    const ModemPacketHeader h = ReadModemHeader(frame.data());
    if (h.kind != ModemFrameKind::data) continue;
    ModemAnswer a;
    if (!r.Head(h, &a)) {
      if (a.kind != ModemAnswer::nak || !a.purge) std::abort();
      continue;
    }
    if (h.packetLength > kModemReceiveBuffer || h.packetLength < MODEM_FRAME_OVERHEAD) std::abort();
    const size_t rest = h.packetLength - MODEM_FRAME_OVERHEAD;
    if (pos + rest > size) break;
    std::memcpy(frame.data() + MODEM_FRAME_OVERHEAD, data + pos, rest);
    pos += rest;
    if (mend) putleint(frame.data() + 4, Crc32(h.payloadLength, frame.data() + MODEM_HEADER_SIZE), 4);
    const uint32_t crc = Crc32(h.payloadLength, frame.data() + MODEM_HEADER_SIZE);
    if (crc == getle32(frame.data() + 4)) good[{h.serial, h.index}].insert(crc);
    bool complete = false;
    a = r.Judge(frame.data(), &complete);
    if (!complete) continue;
    const uint32_t total = r.MessageLength();
    if (total != h.total) std::abort();
    for (uint32_t i = 1; i <= ModemPacketCount(total); ++i) {
      const uint32_t n = ModemPayloadOf(total, i);
      const uint32_t c = Crc32(int32_t(n), r.Message() + size_t(i - 1) * MODEM_MAX_PAYLOAD);
      if (!good[{h.serial, i}].count(c)) std::abort();
    }
    r.Delivered();
    if (r.LastDelivered() != h.serial) std::abort();
  }
  return 0;
}
