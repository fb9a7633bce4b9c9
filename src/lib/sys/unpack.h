// Packed data: a two-byte pack code and marker, the unpacked size, then the
// data of one of four decoders (copy commands 0x10; Huffman with escape 0x30,
// 0x32, 0x34; byte-pair expansion 0x46; run-length 0x4A).
//
// Every call takes the size of the packed block and of the destination: the
// blocks come from files, and a damaged one must never make a decoder read
// past its input or write past its output.
#pragma once
#include <cstddef>
#include <cstdint>

// unpack's result for a block whose data is damaged: truncated, describing
// more or fewer bytes than its size field, a copy from before the start of
// the output, an impossible Huffman code, or a size larger than dstlen.
constexpr int32_t UNPACK_DAMAGED = -1;

// Unpacks src into dst. Returns the unpacked size; 0 when src is not packed
// data (wrong marker, or an unknown pack code, which is also a fatal error
// when fatal is set); UNPACK_DAMAGED for a damaged block, a fatal error when
// fatal is set.
int32_t unpack(const uint8_t* src, size_t srclen, uint8_t* dst, size_t dstlen, int fatal);
inline int32_t unpacka(const uint8_t* src, size_t srclen, uint8_t* dst, size_t dstlen) {
  return unpack(src, srclen, dst, dstlen, 1);
}
inline int32_t unpackq(const uint8_t* src, size_t srclen, uint8_t* dst, size_t dstlen) {
  return unpack(src, srclen, dst, dstlen, 0);
}

// The unpacked size of a packed block, read where its decoder reads it; 0 for
// anything else (a unit file, a short buffer, no marker). An unknown pack
// code 0x10..0x7F with the marker 0xFB is a fatal error; unpacksizeq returns
// 0 for it without one.
uint32_t unpacksize(const uint8_t* src, size_t srclen);
uint32_t unpacksizeq(const uint8_t* src, size_t srclen);

// Whether the first two bytes carry a pack marker (0xFB or 0x32) and a known
// pack code; such a block may still be damaged.
bool ispacked(const uint8_t* src, size_t srclen);
