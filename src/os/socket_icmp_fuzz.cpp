// Any bytes as what the ICMP socket received: taken for the reply only when
// they are an echo reply of the identifier and sequence asked for, with the
// data sent, and never read past their length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "os/socket_icmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint16_t id = uint16_t(data[0] << 8 | data[1]), seq = uint16_t(data[2] << 8 | data[3]);
  const int length = data[4] % 40;
  const uint8_t* body = data + 5;
  const size_t n = size - 5;
  // Exact allocations, so that the sanitizers see any read past either.
  auto reply = std::make_unique<uint8_t[]>(n ? n : 1);
  if (n) std::memcpy(reply.get(), body, n);
  auto sent = std::make_unique<uint8_t[]>(size_t(length) + 1);
  for (int i = 0; i < length; ++i) sent[size_t(i)] = uint8_t(i * 7);
  if (!os::icmpechoreply(reply.get(), int(n), id, seq, sent.get(), length)) return 0;
  if (n < 8 + size_t(length) || reply[0] != 0 || reply[1] != 0) __builtin_trap();
  if (uint16_t(reply[4] << 8 | reply[5]) != id || uint16_t(reply[6] << 8 | reply[7]) != seq) __builtin_trap();
  if (length && std::memcmp(reply.get() + 8, sent.get(), size_t(length)) != 0) __builtin_trap();
  return 0;
}
