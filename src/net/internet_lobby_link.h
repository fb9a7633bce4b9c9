// The lobby link of the Internet connection: one TCP connection to the
// game server (port 7653, or the ":port" of the "/GS" host) carrying the
// INET_* records as FRAME_SERVER frames. It introduces the player, logs in
// with the player's status, sends the sessions it creates and its chat,
// and turns the server's records into lobby events on the transport.
//
// Every record from the server is checked before it is read
// (CheckInetServerRecord); the names it hands on are terminated. An
// accepted login is reported once per connection, so a server that
// answers every LOGIN cannot set the lobby publishing its status again
// and again.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "net/comm_transport.h"
#include "net/lobby_link.h"
#include "net/msg_socket.h"

class InternetLobbyLink;

class LobbyServerSocket : public MsgSocket {
 public:
  explicit LobbyServerSocket(InternetLobbyLink* owner);
  ~LobbyServerSocket() override;
  void OnConnect(int error) override;
  void OnClose(int error) override;
  void OnMessage(uint32_t type, uint8_t* body, uint32_t length) override;

  InternetLobbyLink* link;
};

constexpr uint8_t INET_STATE_NEW = 0, INET_STATE_LOGIN_PENDING = 1, INET_STATE_LOGIN_SENT = 2,
                  INET_STATE_CREATE_SENT = 3, INET_STATE_CONNECTED = 4, INET_STATE_LISTED = 5,
                  INET_STATE_CLOSED = 6, INET_STATE_FAILED = 7;

class InternetLobbyLink : public LobbyLink {
 public:
  // Events go to the transport (null: gCommTransport at the time).
  explicit InternetLobbyLink(CommTransport* transport = nullptr);
  ~InternetLobbyLink() override;

  int Open() override;
  int Close() override;
  int SendPlayerStatus(const PlayerStatus& status) override;
  int SetPlayerStatus(const PlayerStatus& status) override;
  int CreateSession(SessionRecord* record) override;
  int LeaveSession() override;
  int AddSessionPlayer(const PlayerEntry& entry) override;
  int RemoveSessionPlayer(const PlayerEntry& entry) override;
  int SendChat(const char* text) override;
  int LeaveLobby() override;

  void Login();
  // The socket's callbacks, on the socket notification thread.
  void Connected(int error);
  void Closed();
  void Received(uint32_t type, uint8_t* body, uint32_t length);

  uint8_t State() const { return state.load(); }
  uint32_t OwnId() const { return ownId; }
  // True while the welcome of the session this machine created last (and
  // has not left) is still to come: the session has no id from the server.
  bool AwaitsWelcome();
  // The server's socket address, kept for the ping monitor.
  const uint8_t* ServerAddress() const { return serverAddress; }

 private:
  void Deliver(uint32_t code, os::lparam param);
  // A copy of the record as an event's block.
  void DeliverRecord(uint32_t code, const uint8_t* body, uint32_t length);
  int SendSessionPlayer(uint32_t kind, const PlayerEntry& entry);
  // 1 when the record went out whole.
  int SendRecord(const uint8_t* record, uint32_t length);

  CommTransport* transport_;
  uint32_t ownId = 0;
  std::atomic<uint32_t> sequence{0};
  LobbyServerSocket* socket = nullptr;
  // Guards the status and the hello flag with the state they decide: set
  // on the primary thread, read by the login the connect may send on the
  // notification thread.
  std::mutex statusLock_;
  PlayerStatus status = {};
  std::atomic<uint8_t> state{INET_STATE_NEW};
  std::atomic<uint8_t> helloSent{0};
  std::atomic<uint8_t> loginAnswered{0};
  // The server answers each creation this machine sent with one welcome,
  // in the order they were sent: welcomesOwed counts those not yet come,
  // and only the last one's, while its session is not left, is taken
  // (any other would put another game's ids on this machine's session and
  // event). Both under welcomeLock_: written on the primary thread, read
  // by the notification thread's handler.
  std::mutex welcomeLock_;
  uint32_t welcomesOwed = 0;
  bool welcomeWanted = false;
  uint8_t serverAddress[16] = {};
};

// The one instance, which the socket's callbacks reach.
extern InternetLobbyLink* gInternetLobbyLink;

// The text of the box when no socket can be made.
extern const char* const kInetSocketFailedText;
