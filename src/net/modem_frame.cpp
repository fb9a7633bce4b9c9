/*
 * Builds and parses the modem link's frames, reassembles received packets into messages and
 * accounts for sent copies still awaiting an answer. On the receiving side a header goes through
 * ReadModemHeader and Head, the collected packet through Judge, and a finished message must be
 * released with Delivered before the next serial is accepted. On the sending side BuildModemPacket
 * cuts a message into packets, and the ledger tells from send times and answers when the line has
 * gone quiet.
 */
#include "net/modem_frame.h"

#include <cstring>
#include <new>

#include "lib/sys/byteorder.h"

namespace {

// Entry i is the byte i after eight shift-and-xor steps. For i = 128 seven shifts bring the bit
// down to 1 and the eighth step leaves 0xEDB88320.
struct CrcTable {
  uint32_t v[256];
  CrcTable() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      v[i] = c;
    }
  }
};
// Filled during static initialisation, so a Crc32 call from another file's static initialiser
// could find it still zero.
const CrcTable kCrc;

}  // namespace

uint32_t Crc32(int32_t length, const uint8_t* data) {
  uint32_t c = 0xFFFFFFFFu;
  if (length <= 0 || !data) return c;
  for (int32_t i = 0; i < length; ++i) c = kCrc.v[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c;
}

// An unknown magic leaves kind at bad while the other fields are still filled, so a caller must
// look at kind before using them. The reserved bytes 22 and 23 are skipped.
ModemPacketHeader ReadModemHeader(const uint8_t* frame) {
  ModemPacketHeader h;
  if (std::memcmp(frame, "QVPK", 4) == 0)
    h.kind = ModemFrameKind::data;
  else if (std::memcmp(frame, "QVAK", 4) == 0)
    h.kind = ModemFrameKind::ack;
  else if (std::memcmp(frame, "QVNK", 4) == 0)
    h.kind = ModemFrameKind::nak;
  h.crc = getle32(frame + 4);
  h.serial = getle32(frame + 8);
  h.total = getle32(frame + 12);
  h.payloadLength = getle16(frame + 16);
  h.packetLength = getle16(frame + 18);
  h.index = getle16(frame + 20);
  h.sender = getle32(frame + 24);
  return h;
}

// A total of 5000 makes two packets of 4065 and 935 bytes; 8130 makes three, the last one empty.
// The index test keeps before at or below total, so the subtraction cannot wrap. Any other index
// gives 0.
uint32_t ModemPayloadOf(uint32_t total, uint32_t index) {
  if (index == 0 || index > ModemPacketCount(total)) return 0;
  const uint64_t before = uint64_t(index - 1) * MODEM_MAX_PAYLOAD;
  const uint64_t rest = total - before;
  return uint32_t(rest < MODEM_MAX_PAYLOAD ? rest : MODEM_MAX_PAYLOAD);
}

// The index must lie between 1 and ModemPacketCount(total), as the source offset is (index - 1) *
// 4065. For a total of 5000, index 2 copies 935 bytes from offset 4065 and returns 966.
uint32_t BuildModemPacket(uint8_t* out, const uint8_t* message, uint32_t total, uint32_t serial, uint16_t index,
                          uint32_t sender) {
  const uint32_t payload = ModemPayloadOf(total, index);
  const uint32_t length = payload + MODEM_FRAME_OVERHEAD;
  // Keeps the reserved bytes 22 and 23 zero, which none of the writes below touches.
  std::memset(out, 0, MODEM_HEADER_SIZE);
  const uint8_t* from = message + size_t(index - 1) * MODEM_MAX_PAYLOAD;
  if (payload) std::memcpy(out + MODEM_HEADER_SIZE, from, payload);
  std::memcpy(out, "QVPK", 4);
  // The CRC is taken over the copy in out, so the payload has to be in place by now.
  putleint(out + 4, Crc32(int32_t(payload), out + MODEM_HEADER_SIZE), 4);
  putleint(out + 8, serial, 4);
  putleint(out + 12, total, 4);
  putleint(out + 16, payload, 2);
  putleint(out + 18, length, 2);
  putleint(out + 20, index, 2);
  putleint(out + 24, sender, 4);
  std::memset(out + MODEM_HEADER_SIZE + payload, 0, 3);
  return length;
}

void BuildModemAnswer(uint8_t* out, bool nak, uint32_t sender) {
  std::memset(out, 0, MODEM_FRAME_OVERHEAD);
  std::memcpy(out, nak ? "QVNK" : "QVAK", 4);
  putleint(out + 12, MODEM_FRAME_OVERHEAD, 4);
  putleint(out + 18, MODEM_FRAME_OVERHEAD, 2);
  putleint(out + 20, 1, 2);
  putleint(out + 24, sender, 4);
}

// For data each field is checked against the others: index 2 of a 5000-byte message must have
// payload 935 and packet length 966. Serial 0 is refused because lastDelivered_ starts at 0, which
// makes 1 the first serial.
bool ModemHeaderSound(const ModemPacketHeader& h) {
  switch (h.kind) {
    case ModemFrameKind::ack:
    case ModemFrameKind::nak:
      return h.packetLength == MODEM_FRAME_OVERHEAD && h.payloadLength == 0;
    case ModemFrameKind::data:
      return h.packetLength >= MODEM_FRAME_OVERHEAD && h.packetLength <= MODEM_MAX_PACKET &&
             h.payloadLength == h.packetLength - MODEM_FRAME_OVERHEAD && h.total >= 1 &&
             h.total <= kModemMaxMessage && h.index >= 1 && h.index <= ModemPacketCount(h.total) &&
             h.payloadLength == ModemPayloadOf(h.total, h.index) && h.serial != 0;
    case ModemFrameKind::bad:
      break;
  }
  return false;
}

namespace {
ModemAnswer Answer(ModemAnswer::Kind kind, bool purge) {
  ModemAnswer a;
  a.kind = kind;
  a.purge = purge;
  return a;
}
}  // namespace

bool ModemReassembly::Head(const ModemPacketHeader& h, ModemAnswer* answer) {
  *answer = ModemAnswer{};
  if (h.kind != ModemFrameKind::data || !ModemHeaderSound(h)) {
    *answer = Answer(ModemAnswer::nak, true);
    return false;
  }
  // A message already delivered comes again when our acknowledgement was
  // lost: it is collected and acknowledged, never stored.
  if (h.serial <= lastDelivered_) {
    if (KnownRepeat(h)) return true;
    *answer = Answer(ModemAnswer::nak, true);
    return false;
  }
  // A gap passes here: with lastIndex_ 2, index 4 is collected and then refused by Judge, which
  // wants exactly 3.
  const bool fits = open_ ? (h.serial == serial_ && h.total == total_ && (h.index > lastIndex_ || KnownRepeat(h)))
                          : (h.serial == lastDelivered_ + 1 && h.index == 1);
  if (!fits) {
    *answer = Answer(ModemAnswer::nak, true);
    return false;
  }
  return true;
}

ModemAnswer ModemReassembly::Judge(const uint8_t* frame, bool* complete) {
  *complete = false;
  lastAllocationFailed = false;
  const ModemPacketHeader h = ReadModemHeader(frame);
  // Head has vouched for the header; these checks keep the buffers safe
  // whatever the caller passes.
  if (h.kind != ModemFrameKind::data || !ModemHeaderSound(h)) return Answer(ModemAnswer::nak, true);
  // Repeats are settled before the body's CRC is computed. The packet is already stored, so a
  // matching header is enough for an ACK even if this copy's payload was damaged.
  if (h.serial <= lastDelivered_ || (open_ && h.serial == serial_ && h.total == total_ && h.index <= lastIndex_))
    return KnownRepeat(h) ? Answer(ModemAnswer::ack, false) : Answer(ModemAnswer::nak, true);
  if (open_ && (h.serial != serial_ || h.total != total_)) return Answer(ModemAnswer::nak, true);
  if (Crc32(int32_t(h.payloadLength), frame + MODEM_HEADER_SIZE) != h.crc)
    return Answer(ModemAnswer::nak, true);
  if (open_ ? h.index != lastIndex_ + 1 : (h.index != 1 || h.serial != lastDelivered_ + 1))
    return Answer(ModemAnswer::nak, true);
  if (!open_) {
    message_.reset(new (std::nothrow) uint8_t[h.total]);
    // No answer is given and open_ stays false, so a later copy of packet 1 tries the allocation
    // again.
    if (!message_) {
      lastAllocationFailed = true;
      return ModemAnswer{};
    }
    open_ = true;
    serial_ = h.serial;
    total_ = h.total;
    expected_ = ModemPacketCount(h.total);
    received_ = 0;
    lastIndex_ = 0;
    offset_ = 0;
  }
  // offset_ never passes total_, so the subtraction cannot wrap, and the copy stays within the
  // buffer.
  if (h.payloadLength > total_ - offset_) return Answer(ModemAnswer::nak, true);
  if (h.payloadLength) std::memcpy(message_.get() + offset_, frame + MODEM_HEADER_SIZE, h.payloadLength);
  offset_ += h.payloadLength;
  crcs_[h.index - 1] = h.crc;
  lastIndex_ = h.index;
  ++received_;
  // Packets are counted as well as bytes: a message of 8130 bytes has all its bytes after two
  // packets but is complete only with the empty third.
  if (received_ == expected_) *complete = offset_ == total_;
  return Answer(ModemAnswer::ack, false);
}

// Index 0 is turned away first because the CRC arrays are read at index - 1. The largest message,
// 98304 bytes, has 25 packets, which is also the arrays' size.
bool ModemReassembly::KnownRepeat(const ModemPacketHeader& h) const {
  if (h.index < 1) return false;
  if (open_ && h.serial == serial_)
    return h.total == total_ && h.index <= lastIndex_ && crcs_[h.index - 1] == h.crc;
  // Copies of older messages all came before the last one's first packet:
  // the writer sends a message only once every copy of the one before is
  // answered, and the line keeps order.
  return lastDelivered_ != 0 && h.serial == lastDelivered_ && h.total == deliveredTotal_ &&
         h.index <= deliveredPackets_ && deliveredCrcs_[h.index - 1] == h.crc;
}

// Frees the buffer behind Message(), so the caller must be done with it. The CRCs are kept so that
// late copies of this message can still be recognised and acknowledged.
void ModemReassembly::Delivered() {
  if (open_) {
    lastDelivered_ = serial_;
    deliveredTotal_ = total_;
    deliveredPackets_ = lastIndex_;
    deliveredCrcs_ = crcs_;
  }
  open_ = false;
  message_.reset();
}

void ModemAnswerLedger::Sent(uint32_t now, uint32_t answerTimeoutMs, uint32_t nakReachMs) {
  Forget(now);
  copies_.push_back(Copy{now, answerTimeoutMs, nakReachMs});
}

// The unsigned difference survives the wrap of the millisecond counter: sent at 0xFFFFFFF0 and
// looked at when now is 0x10, a copy is 32 ms old.
void ModemAnswerLedger::Forget(uint32_t now) {
  for (auto it = copies_.begin(); it != copies_.end();)
    it = now - it->sentAt >= it->timeoutMs ? copies_.erase(it) : it + 1;
}

void ModemAnswerLedger::Ack(uint32_t now) {
  Forget(now);
  if (!copies_.empty()) copies_.pop_front();
  stored_ = true;
}

// May settle several copies at once. With copies sent at 0 and 900, a reach of 500 and a NAK at
// 1000, the first goes and the second stays.
void ModemAnswerLedger::Nak(uint32_t now) {
  Forget(now);
  for (auto it = copies_.begin(); it != copies_.end();)
    it = now - it->sentAt >= it->reachMs ? copies_.erase(it) : it + 1;
}

bool ModemAnswerLedger::Quiet(uint32_t now) {
  Forget(now);
  return copies_.empty();
}

// Gives 0 when nothing is pending, and does not drop expired copies as Quiet does. The signed
// difference keeps the comparison right across a wrap of the counter.
uint32_t ModemAnswerLedger::QuietBy() const {
  // The copies go in the order sent; a later one may have a shorter time-out.
  uint32_t by = 0;
  bool any = false;
  for (const Copy& c : copies_) {
    const uint32_t end = c.sentAt + c.timeoutMs;
    if (!any || int32_t(end - by) > 0) by = end;
    any = true;
  }
  return by;
}

// A full packet takes a fifth of the time-out, so the bytes are scaled by answerTimeoutMs / (5 *
// 4096). For copyLength 4096 and a time-out of 5000 that is 12412 bytes, 3030 ms, and with the
// margin 3280. The product needs 64 bits.
uint32_t ModemNakReach(uint32_t copyLength, uint32_t answerTimeoutMs) {
  const uint64_t bytes = 2ull * copyLength + MODEM_MAX_PACKET + 4ull * MODEM_FRAME_OVERHEAD;
  return uint32_t(uint64_t(answerTimeoutMs) * bytes / (5ull * MODEM_MAX_PACKET)) + 250;
}
