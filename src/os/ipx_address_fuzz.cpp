// Any bytes as an IPX address: the emulation either refuses it with an
// error or maps it to a loopback address that maps back to the same node
// and socket number; and any buffer size and adapter for the adapter
// query, which never writes past the buffer it is given.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>

#include "os/socket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + 14) return 0;
  const bool binding = data[0] & 1;
  uint8_t address[16] = {};
  std::memcpy(address, data + 1, 14);
  uint32_t ip = 0;
  uint16_t port = 0;
  if (os::ipxtoipv4(address, binding, &ip, &port) == 0) {
    if (port != uint16_t(address[12] << 8 | address[13])) __builtin_trap();
    if (ip != 0 && ip != 0x7FFFFFFF) {
      uint8_t node[6];
      os::ipxnode(node, ip);
      if (std::memcmp(node, address + 6, 6) != 0 || os::ipxnodeip(node) != ip) __builtin_trap();
    }
  }
  static const os::sockhandle s = os::socket(os::AF_IPX_W, os::SOCK_DGRAM_W, os::NSPROTO_IPX);
  if (size >= 1 + 14 + 5 && s != os::INVALID_SOCK) {
    const int length = int(data[15] % 40);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(length) + 1]);
    std::memset(buffer.get(), 0, size_t(length) + 1);
    std::memcpy(buffer.get(), data + 16, std::min<size_t>(4, size_t(length)));
    int got = length;
    if (os::getsockopt(s, os::NSPROTO_IPX, os::IPX_ADDRESS, buffer.get(), &got) == 0 && got > length)
      __builtin_trap();
  }
  return 0;
}
