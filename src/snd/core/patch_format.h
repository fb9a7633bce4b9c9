// Bounded readers of the two patch layouts ("PATl" plain, "PT" tagged).
//
// Patches come from files, so every walk here is bounded by the patch's
// size and reports a malformed patch instead of reading past its end.
#pragma once
#include <cstdint>

#include "lib/sys/byteorder.h"

// Plain patch ("PATl") layout.
constexpr uint32_t PATL_HEADER = 16;       // fixed header
constexpr uint32_t PATL_TIMBRE = 68;       // timbre record, with its sample header
constexpr uint32_t PATL_SAMPLE = 40;       // offset of the "TMpl" header in a timbre
constexpr uint32_t SND_CURVE_BYTES = 128;  // volume, pan and bend curves

// Tagged patch ("PT") markers.
constexpr uint8_t PT_END = 0xFF;
constexpr uint8_t PT_LAYER_END = 0xFE;
constexpr uint8_t PT_SAMPLE = 0xFD;
constexpr uint8_t PT_NOP = 0xFC;
constexpr int PT_PARAMS = 0x25;  // layer parameter tags 0x00..0x24

// One element of a tag stream.
struct PtElement {
  uint8_t tag;          // a marker (0xFC..0xFF) or a tag number
  bool marker;
  const uint8_t* data;  // first data byte (tagged elements)
  uint32_t length;
};

// Walks a tag stream from its first element to the end of the patch.
class PtReader {
 public:
  PtReader(const uint8_t* patch, uint32_t size) : patch_(patch), size_(size) {
    pos_ = (size >= 4 && (patch[3] & 2)) ? 8 : 4;
  }
  // Reads the next element; false when the stream runs past the patch's end.
  bool next(PtElement& e) {
    if (pos_ >= size_) return false;
    const uint8_t b = patch_[pos_];
    if (b >= PT_NOP) {
      e = {b, true, nullptr, 0};
      pos_ += 1;
      return true;
    }
    uint64_t p = pos_ + 1;
    if (p >= size_) return false;
    uint64_t length = patch_[p];
    p += 1;
    if (length == 0xFF) {
      if (p + 4 > size_) return false;
      length = getbe32(patch_ + p);
      p += 4;
    }
    if (p + length > size_) return false;
    e = {b, false, patch_ + p, uint32_t(length)};
    pos_ = uint32_t(p + length);
    return true;
  }
  uint32_t position() const { return pos_; }
  void seek(uint32_t pos) { pos_ = pos; }

 private:
  const uint8_t* patch_;
  uint32_t size_;
  uint32_t pos_;
};

// A tagged sample description, as read from the tags after 0xFD.
struct PtSample {
  int32_t bits = 16;
  int32_t channels = 1;
  int32_t compression = 0;
  int32_t rate = 22050;
  int32_t frames = 0;
  int32_t loopstart = -1;
  int32_t loopend = -1;
  bool looped = false;
  int32_t dataoffset = 0;
  uint8_t* field = nullptr;  // the 4 bytes of tag 0x8A
  int32_t priority = 0;
  int32_t method = 0;
};

// Reads the sample description that starts at pos (just after 0xFD), up to
// the next layer end or patch end. False when it runs past the patch.
bool ptreadsample(const uint8_t* patch, uint32_t size, uint32_t pos, PtSample& s);

// Bytes of sample data that the mixer's sources read for frames frames of
// the given format; -1 when the format or compression cannot be played,
// -2 when the length cannot be known in advance (the speech codec).
int64_t sndsamplebytes(int32_t bits, int32_t channels, int32_t compression, int64_t frames);

// Checks that a sample of the given layout, with its data at dataoffset
// from the patch start, can be played from memory without leaving the patch.
bool sndchecksample(int32_t bits, int32_t channels, int32_t compression, int32_t rate, int32_t frames,
                    int32_t loopstart, int32_t loopend, int32_t playtype, int64_t dataoffset,
                    uint32_t size);

// True when [p, p + bytes) lies inside the patch.
inline bool sndinside(const uint8_t* patch, uint32_t size, const uint8_t* p, uint64_t bytes) {
  return p >= patch && uint64_t(p - patch) <= size && bytes <= size - uint64_t(p - patch);
}
