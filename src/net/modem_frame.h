// The frames of the modem link and the receiver's reassembly of messages.
//
// Every frame starts with a 28-byte little-endian header: magic "QVPK" (a
// data packet), "QVAK" (acknowledge) or "QVNK" (negative acknowledge), u32
// CRC of the payload, u32 message serial, u32 total message length, u16
// payload length, u16 packet length (payload + 31), u16 packet index (from
// 1), u16 reserved, u32 sender. A data packet is the header, its payload and
// 3 zero bytes; an answer is the header and 3 zero bytes, 31 bytes in all:
// CRC 0, serial 0, total 31, payload 0, packet length 31, index 1. An answer
// names no packet: it answers the oldest copy of a packet that the other
// side has read and not answered yet (the line keeps order).
#pragma once
#include <cstddef>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>

constexpr uint32_t MODEM_FRAME_OVERHEAD = 31;
constexpr uint32_t MODEM_HEADER_SIZE = 28;
constexpr uint32_t MODEM_MAX_PACKET = 4096;
constexpr uint32_t MODEM_MAX_PAYLOAD = MODEM_MAX_PACKET - MODEM_FRAME_OVERHEAD;  // 4065
// Thread messages from the reader to the writer (both parameters 0).
constexpr uint32_t WM_MODEM_ACK = 0x500;
constexpr uint32_t WM_MODEM_NAK = 0x501;
// The largest message the link carries: the biggest game message and its
// block header. The receiver allocates no more than this for a message.
constexpr uint32_t kModemMaxMessage = 98292 + 12;
// The receiver's buffer for one frame.
constexpr size_t kModemReceiveBuffer = 6144;

// CRC-32 with the reflected polynomial 0xEDB88320, preset 0xFFFFFFFF and no
// final inversion; 0xFFFFFFFF for no bytes.
uint32_t Crc32(int32_t length, const uint8_t* data);

enum class ModemFrameKind { data, ack, nak, bad };

struct ModemPacketHeader {
  ModemFrameKind kind = ModemFrameKind::bad;
  uint32_t crc = 0;
  uint32_t serial = 0;
  uint32_t total = 0;
  uint16_t payloadLength = 0;
  uint16_t packetLength = 0;
  uint16_t index = 0;
  uint32_t sender = 0;
};

// Reads the header of the 31 bytes at frame.
ModemPacketHeader ReadModemHeader(const uint8_t* frame);

// Packets of a message of total bytes (at least 1): total / 4065 + 1, the
// last one carrying the rest (0 bytes when total is a multiple of 4065).
inline uint32_t ModemPacketCount(uint32_t total) { return total / MODEM_MAX_PAYLOAD + 1; }
// The payload of packet index (from 1) of such a message.
uint32_t ModemPayloadOf(uint32_t total, uint32_t index);

// Writes packet index of the message into out (MODEM_MAX_PACKET bytes);
// returns the packet length.
uint32_t BuildModemPacket(uint8_t* out, const uint8_t* message, uint32_t total, uint32_t serial, uint16_t index,
                          uint32_t sender);
// Writes a 31-byte answer.
void BuildModemAnswer(uint8_t* out, bool nak, uint32_t sender);

// Whether a header can be trusted for what the reader does with it: an
// answer is 31 bytes long; a data packet's lengths agree with each other and
// with its place in a message of at most kModemMaxMessage bytes.
bool ModemHeaderSound(const ModemPacketHeader& h);

// What the reader does after a frame.
struct ModemAnswer {
  enum Kind { none, ack, nak } kind = none;
  bool purge = false;  // discard the input first
};

// The receiver's reassembly, one message at a time, exactly: a packet is
// stored only when it is the next index of the message being reassembled,
// and a message is delivered once, in serial order.
//
// The CRC covers the payload only, so a header spoilt on the line can pass
// for a repeat (a serial or index read lower than it was): acknowledged and
// never stored, the packet would be lost for good. A repeat is therefore
// taken only when its header agrees with the copy stored (the same serial,
// total and CRC for that index); any other is refused like a damaged packet
// and comes again.
class ModemReassembly {
 public:
  // A data packet's 31 bytes have arrived. True: collect the packet to its
  // length and Judge it. False: answer as given (the packet is not collected).
  bool Head(const ModemPacketHeader& h, ModemAnswer* answer);
  // The whole packet (packet length bytes, after Head said to collect).
  // complete is set when the message is whole; take it with Message and
  // then call Delivered.
  ModemAnswer Judge(const uint8_t* frame, bool* complete);
  const uint8_t* Message() const { return message_.get(); }
  uint32_t MessageLength() const { return total_; }
  void Delivered();
  // False once a message buffer could not be allocated (the packet was not
  // answered, so that the sender brings it again).
  bool lastAllocationFailed = false;
  uint32_t LastDelivered() const { return lastDelivered_; }
  bool Open() const { return open_; }

 private:
  static constexpr size_t kMaxPackets = kModemMaxMessage / MODEM_MAX_PAYLOAD + 1;
  // Whether h is a copy of a packet already stored: of the message being
  // reassembled, or of the one delivered last.
  bool KnownRepeat(const ModemPacketHeader& h) const;
  bool open_ = false;
  uint32_t serial_ = 0;
  uint32_t total_ = 0;
  uint32_t expected_ = 0;
  uint32_t received_ = 0;
  uint32_t lastIndex_ = 0;
  uint32_t offset_ = 0;
  uint32_t lastDelivered_ = 0;
  std::unique_ptr<uint8_t[]> message_;
  // The CRCs of the packets stored, by index - 1; and the total and CRCs
  // of the message delivered last.
  std::array<uint32_t, kMaxPackets> crcs_{};
  uint32_t deliveredTotal_ = 0;
  uint32_t deliveredPackets_ = 0;
  std::array<uint32_t, kMaxPackets> deliveredCrcs_{};
};

// The writer's account of the copies it sent of the packet in hand: when
// the packet is stored and when the next may leave. An answer names no
// packet and the line loses some, so no answer can be matched to its copy;
// but answers come in the order of the copies they answer (the other side
// reads the copies in the order sent and answers each: an intact one with
// an ACK at once; a damaged one, and every one its purge throws away, with
// the NAK it sends when the purge ends), each copy draws one answer at
// most, and none after its answer time-out. So the next packet leaves only
// once no copy of this one can still draw an answer, and then every answer
// is for a copy of the packet in hand: an ACK means it is stored. A copy
// can draw no more once
//  - an ACK came for it or a later copy (an ACK settles the oldest copy),
//  - a NAK came at least ModemNakReach after it was sent (the copy reached
//    the other side before that NAK's purge ended, so its answer came first
//    or was that NAK), or
//  - its answer time-out has passed.
// Matching each answer to one copy would not do: a single lost answer
// would shift every match after it.
class ModemAnswerLedger {
 public:
  // A new packet: its first copy comes next.
  void Begin() { stored_ = false; }
  // A copy was sent at now (ms): its answer time-out and NAK reach.
  void Sent(uint32_t now, uint32_t answerTimeoutMs, uint32_t nakReachMs);
  void Ack(uint32_t now);
  void Nak(uint32_t now);
  // An ACK came for the packet in hand.
  bool Stored() const { return stored_; }
  // No copy can still draw an answer.
  bool Quiet(uint32_t now);
  // When the last copy that may still draw an answer passes its time-out.
  uint32_t QuietBy() const;
  size_t Pending() const { return copies_.size(); }

 private:
  struct Copy {
    uint32_t sentAt, timeoutMs, reachMs;
  };
  void Forget(uint32_t now);
  std::deque<Copy> copies_;
  bool stored_ = false;
};

// How long after a copy of copyLength bytes was sent a NAK may still come
// before that copy's own answer, for a link whose answer time-out is
// answerTimeoutMs (five times a full packet's time on the line): the
// copy's time on the line and the other side's output, which its NAK waits
// behind (a full packet at most, and both sides' answers), again the copy's
// length for this side's answer writing waiting behind it, and a margin for
// both sides' polling.
uint32_t ModemNakReach(uint32_t copyLength, uint32_t answerTimeoutMs);
