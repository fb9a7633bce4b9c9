// Game-server records of any bytes, as a server may send them, through the
// Internet lobby link with no socket open: the first byte picks the frame
// type, the rest is the body. Whatever is accepted must hand on only texts
// that end within their blocks and sessions the list can hold; the events
// are taken and their blocks freed, so the sanitizers see every read past
// a record and every block lost or freed twice.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "net/comm_transport.h"
#include "net/inet_records.h"
#include "net/internet_lobby_link.h"
#include "tests/support/loopback_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static LoopbackTransport* transport = new LoopbackTransport;
  static InternetLobbyLink* link = new InternetLobbyLink(transport);
  if (size < 1) return 0;
  const uint32_t type = data[0] & 3;
  const uint32_t length = uint32_t(size - 1);
  uint8_t* body = length ? new uint8_t[length] : nullptr;
  if (length) std::memcpy(body, data + 1, length);
  link->Received(type, body, length);
  if (link->sessions.GetCount() > kMaxSessions) __builtin_trap();
  os::Msg m;
  while (transport->GetEvent(&m)) {
    const uint32_t code = uint32_t(m.wp);
    if ((code == LOBBY_CHAT || code == LOBBY_OPERATOR_MESSAGE || code == LOBBY_SERVER_MESSAGE) && m.lp &&
        std::strlen(reinterpret_cast<const char*>(m.lp)) > kInetTextCap)
      __builtin_trap();
    FreeEventParam(code, m.lp);
  }
  return 0;
}
