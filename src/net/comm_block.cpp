/*
 * Writes a block as two little-endian words followed by the payload, and reads those words back,
 * giving 0 for a null block.
 */
#include "net/comm_block.h"

#include <cstring>
#include <new>

#include "lib/sys/byteorder.h"

intptr_t MakeCommBlock(uint32_t sender, const void* payload, uint32_t length) {
  uint8_t* b = new (std::nothrow) uint8_t[8 + size_t(length)];
  if (!b) return 0;
  putleint(b, sender, 4);
  putleint(b + 4, length, 4);
  if (length && payload) std::memcpy(b + 8, payload, length);
  return reinterpret_cast<intptr_t>(b);
}

OwnedCommBlock::~OwnedCommBlock() { delete[] block_; }

uint32_t OwnedCommBlock::sender() const { return block_ ? getle32(block_) : 0; }
uint32_t OwnedCommBlock::length() const { return block_ ? getle32(block_ + 4) : 0; }

uint32_t OwnedCommBlock::Word(uint32_t offset) const {
  // Subtracting after the first test cannot wrap: length 10 admits offset 6 and refuses 7.
  if (!block_ || offset > length() || length() - offset < 4) return 0;
  return getle32(block_ + 8 + offset);
}
