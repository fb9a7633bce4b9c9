// Arbitrary stream bytes through the frame reassembler of the peer
// connections, cut into pieces at the points the first bytes choose: every
// frame it hands on must lie within what was fed and within its type's
// largest body, and a refused header must stop it for good.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/msg_socket.h"
#include "net/net_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t step = size_t(data[0]) + 1;
  const bool varied = data[1] & 1;
  data += 2;
  size -= 2;
  FrameReader reader(PeerFrameMaxBody);
  size_t at = 0, i = 0, total = 0;
  bool refused = false;
  while (at < size) {
    size_t n = varied ? (size_t(data[at]) % step) + 1 : step;
    if (n > size - at) n = size - at;
    const bool ok = reader.Feed(data + at, n, [&](uint32_t type, const uint8_t* body, uint32_t length) {
      if (length > PeerFrameMaxBody(type)) abort();
      volatile uint8_t sink = 0;
      for (uint32_t k = 0; k < length; ++k) sink = sink ^ body[k];
      total += length + kFrameHeaderSize;
    });
    if (refused && ok) abort();
    refused = refused || !ok;
    at += n;
    ++i;
  }
  if (total > size) abort();
  return 0;
}
