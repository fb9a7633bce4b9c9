/*
 * Moves numbers and strings between memory and a byte vector at one shared cursor. Numbers pass
 * through Read or Write as little-endian byte arrays, whatever the host's order. The short flag
 * stays set, so one check after many reads is enough.
 */
#include "round/files/record_buffer.h"

#include <cstring>

#include "lib/sys/byteorder.h"

void RecordBuffer::Read(void* dst, size_t count) {
  auto* out = static_cast<uint8_t*>(dst);
  const size_t have = Remaining() < count ? Remaining() : count;
  if (have) std::memcpy(out, bytes_.data() + pos_, have);
  if (have < count) {
    std::memset(out + have, 0, count - have);
    short_ = true;
  }
  // Moves by the full count even when short: at 8 of 10 bytes, U32 gets two bytes and two zeros
  // and leaves the cursor at 12.
  pos_ += count;
}

uint8_t RecordBuffer::U8() {
  uint8_t b = 0;
  Read(&b, 1);
  return b;
}

uint16_t RecordBuffer::U16() {
  uint8_t b[2];
  Read(b, sizeof b);
  return getle16(b);
}

uint32_t RecordBuffer::U32() {
  uint8_t b[4];
  Read(b, sizeof b);
  return getle32(b);
}

float RecordBuffer::F32() {
  const uint32_t bits = U32();
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void RecordBuffer::Text(char* dst, size_t count) {
  // With no bytes, count - 1 below would wrap around.
  if (count == 0) return;
  Read(dst, count);
  dst[count - 1] = 0;
}

void RecordBuffer::Write(const void* src, size_t count) {
  if (count == 0) return;
  if (bytes_.size() < pos_ + count) bytes_.resize(pos_ + count);
  std::memcpy(bytes_.data() + pos_, src, count);
  pos_ += count;
}

void RecordBuffer::Zeros(size_t count) {
  if (count == 0) return;
  if (bytes_.size() < pos_ + count) bytes_.resize(pos_ + count);
  // Needed when the cursor lies over old bytes, which resize leaves unchanged.
  std::memset(bytes_.data() + pos_, 0, count);
  pos_ += count;
}

void RecordBuffer::PutU8(uint32_t v) {
  const uint8_t b = static_cast<uint8_t>(v);
  Write(&b, 1);
}

void RecordBuffer::PutU16(uint32_t v) {
  uint8_t b[2];
  putle16(b, v);
  Write(b, sizeof b);
}

void RecordBuffer::PutU32(uint32_t v) {
  uint8_t b[4];
  putle32(b, v);
  Write(b, sizeof b);
}

void RecordBuffer::PutF32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutU32(bits);
}

void RecordBuffer::PutText(const char* src, size_t count) {
  if (count == 0) return;
  // A null src gives an all-zero field; "abcdef" in 4 bytes becomes "abc" and one zero.
  size_t n = src ? strnlen(src, count - 1) : 0;
  Write(src, n);
  Zeros(count - n);
}
