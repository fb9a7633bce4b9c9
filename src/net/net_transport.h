// The transport of the network connection types: one machine hosts a
// session and the others join it; every player ends with a framed stream
// connection to the host and, when three or four play, to each other, so
// game messages travel directly between any two machines. Session control
// records (FRAME_CONTROL) run the club-house and the meshing of the group;
// game messages (FRAME_GAME_DATA) run the round.
//
// Every record from the network is checked before it is read: its exact
// size for its kind, and that it came from the role and direction that may
// send it (a join accept only from the host we joined, a peer list only
// from the host, a hello only from a player the host announced, a join
// request once per connection). Anything else is dropped with a trace.
//
// Locks: the slots are guarded by the transport's lock; the socket
// notification lock (golf_socket.h) comes before it where both are held.
// Sends never wait (golf_socket.h): a peer that stops reading delays no
// other peer and no sender, and after its send time-out it is closed and
// removed like a peer that left (SESSION_PEER_REMOVED, COMM_SYS_PLAYER_LEFT).
// Connections are shared: a sender keeps the one it sends on alive, and a
// connection that closed is freed only once no handler runs on it.
//
// What arrives is bounded: a connection accepted here must say who it is
// (a join request to the host, a hello to a joiner) within the join
// time-out or it is closed, and at most kMaxUnnamedConnections such
// connections are held at a time (the next is refused, and the log says
// so once for each run of refusals), so idle connections never take the
// socket registrations.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "net/comm.h"
#include "net/msg_socket.h"

constexpr uint32_t SC_JOIN_REQUEST = 0x11;
constexpr uint32_t SC_JOIN_ACCEPT = 0x12;
constexpr uint32_t SC_PEER_LIST = 0x13;
constexpr uint32_t SC_READY = 0x14;
constexpr uint32_t SC_PEER_HELLO = 0x15;
constexpr uint32_t SC_PEER_HELLO_REPLY = 0x16;
constexpr uint32_t SC_ROOM_LIST = 0x17;
constexpr uint32_t SC_PLAYER_ENTERED = 0x18;
constexpr uint32_t SC_PLAYER_LEFT = 0x19;
constexpr uint32_t SC_PLAYER_GROUPED = 0x1a;
constexpr uint32_t SC_PLAYER_UNGROUPED = 0x1b;
constexpr uint32_t SC_CHAT = 0x1c;

constexpr int kPeerSlots = 32;
constexpr uint32_t kRoomEntrySize = 24;
constexpr uint32_t kMaxChat = 80;
constexpr uint32_t kNetNameSize = 16;
constexpr uint32_t kGameSendBuffer = 98304;
constexpr uint32_t kMaxGamePayload = kGameSendBuffer - 12;  // 98292
// A room list names everybody in the club-house: the host and a player of
// every peer slot. It is the longest control record.
constexpr uint32_t kMaxRoomEntries = kPeerSlots + 1;
constexpr uint32_t kMaxControlRecord = 8 + kRoomEntrySize * kMaxRoomEntries;
// How long a peer may take none of our bytes before it is taken for lost,
// and how long an accepted connection may take to say who it is.
constexpr uint32_t kPeerSendTimeoutMs = 5000;
constexpr uint32_t kJoinTimeoutMs = 10000;
constexpr int kMaxUnnamedConnections = 8;

// The largest body a peer connection takes for a frame type.
uint32_t PeerFrameMaxBody(uint32_t type);
// The exact length a control record of that kind must have, given its
// bytes; 0 for a record that no length fits (an unknown kind, a count out
// of range).
uint32_t ControlRecordLength(const uint8_t* record, uint32_t length);

class NetTransport;

class ListenSocket : public GolfStreamSocket {
 public:
  explicit ListenSocket(NetTransport* t) : transport(t) {}
  void OnAccept(int error) override;
  NetTransport* transport;
};

class PeerSocket : public MsgSocket {
 public:
  PeerSocket(NetTransport* t, int host) : MsgSocket(PeerFrameMaxBody), toHost(host), transport(t) {}
  // Closed while this is still the whole object, so that no handler on the
  // notification thread reaches a half-destroyed one.
  ~PeerSocket() override { Close(); }
  void OnRead(int error) override;
  void OnConnect(int error) override;
  void OnClose(int error) override;
  void OnMessage(uint32_t type, uint8_t* body, uint32_t length) override;
  // Closes an accepted connection that has not said who it is in time, and
  // one that stopped taking what it is sent.
  bool OnTick(uint32_t now) override;

  int connectDone = 0;
  int toHost = 0;
  uint32_t playerId = 0;
  char name[kNetNameSize] = {};
  uint8_t listenAddress[16] = {};
  bool joinRequestTaken = false;  // host side: one join request per connection
  bool helloTaken = false;        // a hello or its reply came
  int pendingIndex = -1;          // a joiner's connection to another joiner
  // Accepted and not yet named by a join request or a hello: closed at
  // nameBy (os::ticks()).
  std::atomic<bool> unnamed{false};
  uint32_t nameBy = 0;
  NetTransport* transport;
};

class NetTransport : public CommTransport {
 public:
  struct PeerSlot {
    int inUse = 0, grouped = 0, ready = 0;
    std::shared_ptr<PeerSocket> peer;
  };
  struct Pending {
    int inUse = 0, connected = 0;
    std::shared_ptr<PeerSocket> peer;
  };

  explicit NetTransport(int family = 2, uint8_t connType = CONN_TCPIP_LAN);
  ~NetTransport() override;

  int Open() override;
  int Close() override;
  void SendTo(uint32_t destination, const void* data, uint32_t length) override;
  void Broadcast(uint32_t origin, const void* data, uint32_t length) override;
  void SendCodeTo(uint32_t destination, uint32_t code, uint32_t param) override;
  void BroadcastCode(uint32_t origin, uint32_t code, uint32_t param) override;
  int SetPlayerName(const char* name) override;
  uint32_t GetPlayerId() override { return ownId_.load(); }
  void BuildPlayerList(int includeSelf) override;
  int32_t GetPlayerCount() override;
  const PlayerInfo* GetPlayerInfo(int32_t index) override;
  void DropPlayer(uint32_t id) override;
  void CloseLobby() override;

  int HostSession(uint8_t* address);
  int JoinSession(const uint8_t* hostAddress);
  int LeaveSession();
  void SendControl(uint32_t destination, const void* record, uint32_t length);
  void SendRoomList(uint32_t destination, const uint8_t* record);
  void SendPlayerEntered(const uint8_t* entry);
  void SendPlayerLeft(const uint8_t* entry);
  void SendAddToGroup(uint32_t id);
  void SendRemoveFromGroup(uint32_t id);
  void SendChat(const char* text);
  void SendPeerLists();
  uint32_t GetPingAddress();
  std::shared_ptr<PeerSocket> FindPeer(uint32_t id);
  int AddPeer(const std::shared_ptr<PeerSocket>& peer);
  int RemovePeer(PeerSocket* peer);
  void CloseAllPeers();
  void StopListening();

  uint32_t ActivityCount() const { return activity_.load(); }
  // Tests: shorter time-outs for sends and for naming (0: the defaults),
  // for the connections made from now on.
  void SetTimeoutsForTest(uint32_t sendMs, uint32_t joinMs) {
    sendTimeoutMs_ = sendMs ? sendMs : kPeerSendTimeoutMs;
    joinTimeoutMs_ = joinMs ? joinMs : kJoinTimeoutMs;
  }
  int InSession() const { return inSession_.load(); }
  const uint8_t* ListenAddress() const { return listenAddress_; }

  // The handlers of PeerSocket and ListenSocket (notification thread).
  void Accept(ListenSocket* listener, int error);
  void Connected(PeerSocket* peer, int error);
  void Closed(PeerSocket* peer);
  void Control(PeerSocket* peer, uint8_t* record, uint32_t length);
  void GameData(PeerSocket* peer, const uint8_t* body, uint32_t length);
  void CountRead() { ++activity_; }

 private:
  int Listen();
  std::shared_ptr<PeerSocket> NewConnection(int toHost);
  std::shared_ptr<PeerSocket> Shared(PeerSocket* peer);
  void Retire(PeerSocket* peer);
  void Sweep();
  void SendFrameTo(const std::vector<std::shared_ptr<PeerSocket>>& to, uint32_t type, const void* body,
                   uint32_t length);
  std::vector<std::shared_ptr<PeerSocket>> Recipients(bool groupedOnly);
  void Drop(const char* why);
  void SendHello(PeerSocket* peer, uint32_t kind);
  void SendRoomEntry(uint32_t kind, const uint8_t* entry);
  void SendGroupChange(uint32_t kind, uint32_t id);
  void CheckAllReady();
  bool Announced(uint32_t id);

  int family_;
  uint8_t connType_;
  std::recursive_mutex lock_;
  std::unique_ptr<ListenSocket> listener_;
  uint8_t listenAddress_[16] = {};
  std::shared_ptr<PeerSocket> hostConnection_;
  std::atomic<uint32_t> ownId_{0};
  char ownName_[kNetNameSize] = {};
  std::atomic<uint32_t> activity_{0};
  PeerSlot slots_[kPeerSlots];
  Pending pending_[2];
  std::atomic<int> inSession_{0};
  uint32_t nextPlayerId_ = 1;
  std::set<uint32_t> announced_;  // players the host named in the room
  std::vector<std::shared_ptr<PeerSocket>> connections_;  // every live one
  std::vector<std::shared_ptr<PeerSocket>> graveyard_;    // closed, freed later
  PlayerInfo list_[4] = {};
  int listCount_ = 0;
  bool allReadySent_ = false;
  bool opened_ = false;
  std::atomic<uint32_t> sendTimeoutMs_{kPeerSendTimeoutMs};
  std::atomic<uint32_t> joinTimeoutMs_{kJoinTimeoutMs};
  // Connections are being refused at the bound, and the log has said so.
  std::atomic<bool> refusing_{false};
};

// The one network transport (the last made), or null.
extern NetTransport* gNetTransport;
