// A block received from another machine, as the communication pump hands
// it to the round: u32 sender's network id, u32 payload length, then the
// payload. The pump makes each block with MakeCommBlock and passes its
// address as a message parameter; whoever handles the message takes it
// into an OwnedCommBlock, which frees it once, whatever path the handler
// takes.
#pragma once
#include <cstdint>

// A new block (its address as a message parameter), 0 when there is no
// memory.
intptr_t MakeCommBlock(uint32_t sender, const void* payload, uint32_t length);

class OwnedCommBlock {
 public:
  explicit OwnedCommBlock(intptr_t block) : block_(reinterpret_cast<uint8_t*>(block)) {}
  ~OwnedCommBlock();
  OwnedCommBlock(const OwnedCommBlock&) = delete;
  OwnedCommBlock& operator=(const OwnedCommBlock&) = delete;

  bool valid() const { return block_ != nullptr; }
  uint32_t sender() const;
  uint32_t length() const;
  const uint8_t* payload() const { return block_ ? block_ + 8 : nullptr; }
  // The little-endian u32 of the payload at offset, 0 beyond its end.
  uint32_t Word(uint32_t offset) const;
  // Gives the block up to a new owner (its address), without freeing it.
  intptr_t Release() {
    uint8_t* b = block_;
    block_ = nullptr;
    return reinterpret_cast<intptr_t>(b);
  }

 private:
  uint8_t* block_;
};
