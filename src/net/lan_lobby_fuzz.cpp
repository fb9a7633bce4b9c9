// Any bytes as a LAN lobby datagram, to a link in the lobby and to one that
// hosts a session, over UDP and over IPX: the first byte picks the link and
// the framing, the next 16 are the source address, the rest the datagram
// (an exact heap copy, so that a read past it shows). Every event raised is
// taken and its block freed, so the sanitizers see every block lost or
// freed twice.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "lib/sys/byteorder.h"
#include "net/lan_lobby_link.h"
#include "net/net_transport.h"

namespace {

// The empty course key is the one zero bytes spell, so that the fuzzer
// reaches the paths of the own course easily.
PlayerStatus EmptyCourse() { return PlayerStatus{}; }

template <typename L>
L* Make(NetTransport* events, bool hosting) {
  auto* link = new L(events);
  link->SetPlayerStatus(EmptyCourse());
  link->SendPlayerStatus(EmptyCourse());
  if (hosting) {
    SessionRecord r;
    link->CreateSession(&r);
  }
  return link;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NetTransport* events = new NetTransport(2, CONN_TCPIP_LAN);
  static LanLobbyLink* links[4] = {Make<TcpLanLobbyLink>(events, false), Make<TcpLanLobbyLink>(events, true),
                                   Make<IpxLanLobbyLink>(events, false), Make<IpxLanLobbyLink>(events, true)};
  if (size < 17) return 0;
  const uint8_t pick = data[0];
  const bool ipx = pick & 2;
  LanLobbyLink* link = links[(ipx ? 2 : 0) + (pick & 1)];
  uint8_t from[16];
  std::memcpy(from, data + 1, 16);
  if (!(pick & 4)) putle16(from, ipx ? 6 : 2);  // mostly the link's own framing
  const size_t length = size - 17;
  std::unique_ptr<uint8_t[]> datagram(new uint8_t[length ? length : 1]);
  if (length) std::memcpy(datagram.get(), data + 17, length);
  link->Receive(datagram.get(), uint32_t(length), from);
  os::Msg m;
  while (events->GetEvent(&m)) FreeEventParam(uint32_t(m.wp), m.lp);
  if (pick & 8) link->sessions.Clear();
  return 0;
}
