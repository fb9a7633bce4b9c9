// The LAN lobby links: no server, every machine keeps its own directory
// from broadcast datagrams. Players announce themselves, hosts announce
// their sessions, a newcomer asks the hosts to announce again, chat lines
// are broadcast; a machine takes only players, sessions and chat of its
// own course. TcpLanLobbyLink carries the datagrams over UDP (port 53139),
// IpxLanLobbyLink over IPX (socket 0x4F01); LanLobbyLink is what both do.
//
// Received datagrams are not trusted: one shorter than its kind, or a chat
// line whose length runs past the datagram or past 80, is dropped; every
// text is NUL-forced before it is compared or handed on; a session record's
// identity and host address are those of the datagram's source, so nobody
// can withdraw or shadow another host's row; a datagram from one of the own
// addresses is ignored by its address.
//
// Datagrams get lost: the own announce and the hosted session record are
// sent again a few times, about a second apart, after every change.
// Receivers take a repeat as an update.
//
// Locking: the link's state is guarded by its lock, which the handler
// takes on the socket notification thread (after the notification lock);
// the link never holds its lock while it closes its socket.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "net/golf_socket.h"
#include "net/lobby_link.h"
#include "os/thread.h"

class CommTransport;

constexpr uint16_t LAN_LOBBY_PORT = 53139;
constexpr uint16_t IPX_LOBBY_SOCKET = 0x4F01;
constexpr uint32_t LAN_LIST_REQUEST = 2;
constexpr uint32_t LAN_PLAYER_ANNOUNCE = 0xe;
constexpr uint32_t LAN_SESSION_ANNOUNCE = 0xf;
constexpr uint32_t LAN_CHAT = 0x1d;
constexpr uint32_t kLanAnnounceSize = 76;
constexpr uint32_t kLanSessionAnnounceSize = 12 + kSessionRecordSize;  // 204
constexpr uint32_t kLanListRequestSize = 46;
constexpr uint32_t kLanChatHeaderSize = 44;
constexpr uint32_t kLanMaxChat = 80;
// The repeats of an announce or a session record after it changed, and
// their spacing.
constexpr int kLanRepeats = 4;
constexpr uint32_t kLanRepeatMs = 1000;

// The message box of every failure to open a LAN lobby.
constexpr const char* kLanOpenFailedText = "Could not initialize LAN session manager.";

// A LAN lobby datagram is whole: long enough for its kind, and a chat
// line's length within 80 and within the datagram. False for any other
// kind too.
bool LanDatagramWhole(const uint8_t* datagram, uint32_t length);

class LanLobbyLink;

// The datagram socket of a LAN link: hands each datagram, with its length
// and source, to the link (notification thread).
class LanLobbySocket : public DatagramSocket {
 public:
  explicit LanLobbySocket(LanLobbyLink* link) : link_(link) {}
  // Closed here, while this is still the whole object: closing waits for a
  // handler running on the notification thread, which calls OnMessage.
  ~LanLobbySocket() override { Close(); }
  void OnMessage(uint8_t* block, int length, const uint8_t* from) override;

 private:
  LanLobbyLink* link_;
};

// The two links read their datagrams alike.
using UdpLobbySocket = LanLobbySocket;
using IpxLobbySocket = LanLobbySocket;

class LanLobbyLink : public LobbyLink {
 public:
  // Events go to `events`, or to gCommTransport when it is null.
  explicit LanLobbyLink(CommTransport* events);
  ~LanLobbyLink() override;

  int Close() override;
  int SendPlayerStatus(const PlayerStatus& status) override;
  int SetPlayerStatus(const PlayerStatus& status) override;
  int CreateSession(SessionRecord* record) override;
  int LeaveSession() override;
  int AddSessionPlayer(const PlayerEntry& entry) override;
  int RemoveSessionPlayer(const PlayerEntry& entry) override;
  int SendChat(const char* text) override;
  int LeaveLobby() override;

  // One LAN_PLAYER_ANNOUNCE, and one LAN_SESSION_ANNOUNCE of the hosted
  // record, to one address.
  void SendAnnounce(const uint8_t* destination, int present, int replyWanted);
  void SendSessionAnnounce(const uint8_t* destination, int active);

  // A received datagram of `length` bytes from `from` (the notification
  // thread, or a test); the block is the caller's.
  void Receive(const uint8_t* datagram, uint32_t length, const uint8_t* from);

  // What a test looks at.
  int Hosting();
  int InLobby();
  uint32_t OwnAddressId() const { return ownId1_; }

 protected:
  // The lobby member a source address stands for.
  virtual uint32_t SourceId(const uint8_t* from) const = 0;
  // Puts the source's address into a session record's host address.
  virtual void RewriteHost(uint8_t* hostAddress, const uint8_t* from) const = 0;
  // Sends to the broadcast destinations.
  virtual void BroadcastDatagram(const uint8_t* data, uint32_t length) = 0;

  // The open half common to both: the socket made and bound, the repeat
  // thread started, LOBBY_DISCONNECTED 0 raised.
  int Opened(std::unique_ptr<LanLobbySocket> socket);
  int Failed();
  // Stops the repeats and closes the socket without a word; every derived
  // destructor calls it first, so that no handler reaches a link that is
  // half gone.
  void Shutdown();
  void SendDatagram(const uint8_t* to, const uint8_t* data, uint32_t length);
  void Deliver(uint32_t code, const uint8_t* block, uint32_t length);
  bool Own(uint32_t id) const { return id && (id == ownId1_ || id == ownId2_); }

  std::recursive_mutex lock_;
  std::unique_ptr<LanLobbySocket> socket_;
  uint32_t ownId1_ = 0, ownId2_ = 0;

 private:
  void MakeAnnounce(uint8_t* out, uint32_t sequence, int present, int replyWanted, uint32_t addressId);
  void MakeSessionAnnounce(uint8_t* out, int active);
  void Broadcast(const uint8_t* data, uint32_t length);
  // Broadcasts the hosted record and has it repeated.
  void PublishSession(int active);
  void Repeat();
  static void RepeatThread(void* self);
  void StopRepeats();

  CommTransport* events_;
  uint32_t sequence_ = 0;
  PlayerStatus status_;
  int hosting_ = 0, inLobby_ = 0;
  SessionRecord hosted_;
  // Repeats still to send of the announce and of the session record, and
  // when the next is due.
  int announceRepeats_ = 0, sessionRepeats_ = 0;
  uint32_t nextRepeat_ = 0;
  os::Thread* repeater_ = nullptr;
};

class TcpLanLobbyLink : public LanLobbyLink {
 public:
  explicit TcpLanLobbyLink(CommTransport* events = nullptr);
  ~TcpLanLobbyLink() override;
  int Open() override;

  const uint8_t* Destination(int which) const { return which == 1 ? destination1_ : destination2_; }

 protected:
  uint32_t SourceId(const uint8_t* from) const override;
  void RewriteHost(uint8_t* hostAddress, const uint8_t* from) const override;
  void BroadcastDatagram(const uint8_t* data, uint32_t length) override;

 private:
  uint8_t destination1_[16] = {}, destination2_[16] = {};
  bool haveDestination2_ = false;
};

class IpxLanLobbyLink : public LanLobbyLink {
 public:
  explicit IpxLanLobbyLink(CommTransport* events = nullptr);
  ~IpxLanLobbyLink() override;
  int Open() override;

  const uint8_t* OwnAddress() const { return ownAddress_; }

 protected:
  uint32_t SourceId(const uint8_t* from) const override;
  void RewriteHost(uint8_t* hostAddress, const uint8_t* from) const override;
  void BroadcastDatagram(const uint8_t* data, uint32_t length) override;

 private:
  uint8_t destination_[16] = {};
  uint8_t ownAddress_[16] = {};
};

// The one instance of each link (the last made), for its socket's
// callbacks; null when none is.
extern TcpLanLobbyLink* gTcpLanLobbyLink;
extern IpxLanLobbyLink* gIpxLanLobbyLink;
