// The bytes of a file or a stream held in memory while records are read from
// them or written into them: a cursor that reads and writes little-endian
// fields one by one. Reading never goes past the end: a read that would is
// filled with zeros and marks the buffer short, so that a reader can refuse
// a cut file instead of taking what lies beyond it. Writing at the cursor
// replaces bytes or grows the buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class RecordBuffer {
 public:
  RecordBuffer() = default;
  explicit RecordBuffer(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  RecordBuffer(const uint8_t* data, size_t size) : bytes_(data, data + size) {}

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  size_t Size() const { return bytes_.size(); }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return pos_ < bytes_.size() ? bytes_.size() - pos_ : 0; }
  // Moves the cursor; writing there fills any gap with zeros.
  void Seek(size_t position) { pos_ = position; }
  void Skip(size_t count) { pos_ += count; }
  // Set once any read wanted bytes past the end.
  bool Short() const { return short_; }

  void Read(void* dst, size_t count);
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32();
  // A fixed-size string field of `count` bytes: all of them are read, and
  // the copy is terminated within them whatever the field holds.
  void Text(char* dst, size_t count);

  void Write(const void* src, size_t count);
  void Zeros(size_t count);
  void PutU8(uint32_t v);
  void PutU16(uint32_t v);
  void PutU32(uint32_t v);
  void PutI32(int32_t v) { PutU32(static_cast<uint32_t>(v)); }
  void PutF32(float v);
  // The string into a field of `count` bytes: at most count - 1 characters,
  // then zeros to the field's end.
  void PutText(const char* src, size_t count);

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  bool short_ = false;
};
