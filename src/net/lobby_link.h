// The lobby link: the directory of hosted games of a connection (the
// Internet game server, or the broadcast lobby of a local network).
// Only the least of it is here yet: the links open and close, and carry
// nothing, until the lobby links themselves are built.
#pragma once
#include <cstdint>

class LobbyLink {
 public:
  virtual ~LobbyLink() = default;
  // Connects to the directory; 1 on success.
  virtual int Open() = 0;
  // Leaves the directory; 1.
  virtual int Close() = 0;
};

// The local networks' broadcast lobbies: nothing to reach beyond the
// machine's own socket, so opening succeeds.
class TcpLanLobbyLink : public LobbyLink {
 public:
  int Open() override { return 1; }
  int Close() override { return 1; }
};
class IpxLanLobbyLink : public LobbyLink {
 public:
  int Open() override { return 1; }
  int Close() override { return 1; }
};
// The game server's link: until it is built there is no server to reach.
class InternetLobbyLink : public LobbyLink {
 public:
  int Open() override { return 0; }
  int Close() override { return 1; }
};
