// The packer of the data-set builder: code 0x10 blocks (copy commands), the
// form the game unpacks fastest. It finds earlier copies of the data with
// hash chains over the decoder's whole reach (131,072 bytes) and writes each
// with the shortest command that holds it, so that the game's copy paths all
// run on real data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mkdata {

// How a block was written: the literal bytes and the copy commands of each size.
struct PackStats {
  size_t literals = 0;
  size_t copies2 = 0;  // 2-byte commands: 3..10 bytes from up to 1,024 back
  size_t copies3 = 0;  // 3-byte: 4..67 from up to 16,384 back
  size_t copies4 = 0;  // 4-byte: 5..1,028 from up to 131,072 back
};

// The largest input a block can describe (a 24-bit size).
constexpr size_t PACK_MAX = (1u << 24) - 1;

// Packs n bytes into one block: 0x10 0xFB, the size (24 bits, big-endian),
// the commands and the end command. Empty when n > PACK_MAX.
std::vector<uint8_t> pack(const uint8_t* data, size_t n, PackStats* stats = nullptr);
inline std::vector<uint8_t> pack(const std::vector<uint8_t>& data, PackStats* stats = nullptr) {
  return pack(data.data(), data.size(), stats);
}

// The other pack codes, which the game reads but the data set does not use;
// tests and benchmarks take their blocks from here. All refuse more than
// PACK_MAX bytes with an empty result.
//
// Huffman with escape: code 0x30, or 0x32 / 0x34, whose decoder adds one or
// two running sums, so the packer first takes the differences. Repeated
// bytes go as runs, and a byte equal to the escape symbol as a literal.
std::vector<uint8_t> packhuffman(const uint8_t* data, size_t n, uint8_t code = 0x30);
// Byte pairs (0x46): up to 255 of the commonest pairs get byte values that
// the data does not use; nested pairs are pairs of codes.
std::vector<uint8_t> packpairs(const uint8_t* data, size_t n);
// Run-length (0x4A): fills, nibble runs that share a high nibble, copies.
std::vector<uint8_t> packruns(const uint8_t* data, size_t n);

}  // namespace mkdata
