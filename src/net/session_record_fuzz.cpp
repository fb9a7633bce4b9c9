// Arbitrary session records and game-data bodies as a peer connection
// hands them on, to a host and to a joiner that have no sockets open: the
// first byte picks the side, the frame type and the role of the connection
// (to the host, joined or not), the rest is the body. Events the records
// raise are taken again and their blocks freed, so the sanitizers see every
// read past a record and every block lost or freed twice.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "net/net_transport.h"

namespace {

void Drain(NetTransport& t) {
  os::Msg m;
  while (t.GetEvent(&m)) FreeEventParam(uint32_t(m.wp), m.lp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NetTransport* host = [] {
    auto* t = new NetTransport(2, CONN_TCPIP_LAN);
    t->HostSession(nullptr);
    return t;
  }();
  static NetTransport* joiner = new NetTransport(2, CONN_TCPIP_LAN);
  if (size < 1) return 0;
  const uint8_t pick = data[0];
  NetTransport& t = (pick & 1) ? *joiner : *host;
  t.isHost = (pick & 1) ? 0 : 1;
  auto peer = std::make_shared<PeerSocket>(&t, (pick >> 1) & 1);
  if (pick & 4) {
    peer->playerId = 2 + ((pick >> 4) & 3);
    t.AddPeer(peer);
  }
  const uint32_t length = uint32_t(size - 1);
  uint8_t* body = length ? new uint8_t[length] : nullptr;
  if (length) std::memcpy(body, data + 1, length);
  peer->OnMessage((pick & 8) ? FRAME_GAME_DATA : FRAME_CONTROL, body, length);
  t.RemovePeer(peer.get());
  Drain(t);
  return 0;
}
