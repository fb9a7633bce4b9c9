/*
 * Carries a game session over IPv4 or IPX stream sockets: joiners connect to the host, and the
 * host later has grouped joiners connect to one another. A joiner sends its name and listening
 * address, the host answers with an id, and peer lists, hellos and ready records then build the
 * remaining links until the host raises SESSION_ALL_READY. Socket notifications arrive through
 * ListenSocket and PeerSocket and end in Accept, Connected, Closed, GameData and Control. Slots
 * hold the joined players, connections_ owns the live sockets, and retired ones wait in graveyard_
 * for Sweep. Methods that take both locks take the socket window's before lock_, and frames go out
 * with lock_ released.
 */
#include "net/net_transport.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/util/log.h"
#include "front/message_box.h"
#include "lib/sys/byteorder.h"
#include "net/lobby_link.h"
#include "net/ping_monitor.h"
#include "os/time.h"

// Set by the constructor and cleared by the destructor only if it still points at that object, so
// a transport created later is not forgotten when an earlier one dies.
NetTransport* gNetTransport = nullptr;

namespace {

#define NET_TRACE(text) CommTrace(text, __FILE__, __LINE__)

// The zero fill and the size - 1 limit together guarantee a terminator and leave no old bytes
// behind the name, which matters because name fields are sent whole. A null source gives an empty
// name.
void CopyName(char* to, size_t size, const char* from) {
  std::memset(to, 0, size);
  if (from) std::strncpy(to, from, size - 1);
}

// A name field of the wire, forced to end inside its field.
void TakeName(char* to, const uint8_t* field) {
  std::memcpy(to, field, kNetNameSize);
  to[kNetNameSize - 1] = 0;
}

// The port (IPv4) or socket number (IPX) of a listening address, put into
// the address the host sees for that player.
void ReplacePort(uint8_t* address, const uint8_t* listening) {
  // The two bytes sit at offset 12 in an IPX address and at offset 2 in an IPv4 one, and are
  // copied raw, so their byte order does not change.
  if (getle16(address) == os::AF_IPX_W) std::memcpy(address + 12, listening + 12, 2);
  else std::memcpy(address + 2, listening + 2, 2);
}

// The bytes that tell two addresses apart: family, port and IPv4; family,
// network, node and socket.
size_t AddressBytes(const uint8_t* a) { return getle16(a) == os::AF_IPX_W ? os::kIpxAddressSize : 8; }

// An address a peer list may name: the transport's family with a port and
// a unicast IPv4, or a socket number and a node that is neither zero nor
// the broadcast.
bool UsableAddress(const uint8_t* a, int family) {
  if (getle16(a) != family) return false;
  if (family == os::AF_IPX_W) {
    if (getbe16(a + 12) == 0) return false;
    bool zero = true, all = true;
    // Bytes 6 to 11 are the IPX node.
    for (int i = 6; i < 12; ++i) zero = zero && a[i] == 0, all = all && a[i] == 0xFF;
    return !zero && !all;
  }
  if (os::sockaddrport(a) == 0) return false;
  const uint32_t ip = os::sockaddrip(a);
  return ip != 0 && ip != 0xFFFFFFFFu && (ip >> 28) != 0xE;
}

}  // namespace

// Game data gets 12 bytes more than its payload limit, for the fields that SendTo and Broadcast
// put around the payload.
uint32_t PeerFrameMaxBody(uint32_t type) {
  if (type == FRAME_GAME_DATA) return kMaxGamePayload + 12;
  return kMaxControlRecord;
}

// Returns the exact size a record must have, judged by its kind and, where it has one, its count.
// Zero means unknown kind, too few bytes to read the count, or a count out of range. Control drops
// a record whose size differs, so its handlers can read fixed offsets without checking again.
uint32_t ControlRecordLength(const uint8_t* r, uint32_t length) {
  if (length < 4) return 0;
  const uint32_t kind = getle32(r);
  switch (kind) {
    case SC_JOIN_REQUEST: return 44;
    case SC_JOIN_ACCEPT: return 56;
    case SC_PEER_LIST: {
      if (length < 8) return 0;
      const uint32_t count = getle32(r + 4);
      // Two addresses give 8 + 16 * 2 = 40 bytes. The count is limited before the multiplication,
      // so a huge value cannot wrap round to a plausible size.
      return count >= 1 && count <= 2 ? 8 + 16 * count : 0;
    }
    case SC_READY: return 8;
    case SC_PEER_HELLO:
    case SC_PEER_HELLO_REPLY: return 28;
    case SC_ROOM_LIST: {
      if (length < 8) return 0;
      const uint32_t count = getle32(r + 4);
      return count <= kMaxRoomEntries ? 8 + kRoomEntrySize * count : 0;
    }
    case SC_PLAYER_ENTERED:
    case SC_PLAYER_LEFT: return 28;
    case SC_PLAYER_GROUPED:
    case SC_PLAYER_UNGROUPED: return 8;
    case SC_CHAT: {
      if (length < 8) return 0;
      const uint32_t n = getle32(r + 4);
      return n <= kMaxChat ? 8 + n : 0;
    }
    default: return 0;
  }
}

// ---- sockets ----

void ListenSocket::OnAccept(int error) { transport->Accept(this, error); }

void PeerSocket::OnRead(int error) {
  transport->CountRead();
  MsgSocket::OnRead(error);
}

void PeerSocket::OnConnect(int error) {
  MsgSocket::OnConnect(error);
  connectDone = 1;
  transport->Connected(this, error);
}

void PeerSocket::OnClose(int) {
  Close();
  transport->Closed(this);
}

// Enforces the time a connection accepted from outside has to name itself, on top of the base
// class's own tick work. The result stays true while the socket is open and either the base still
// has work or the name is still owed.
bool PeerSocket::OnTick(uint32_t now) {
  // The signed difference survives the tick counter wrapping: with nameBy at 0x10 and now at
  // 0xFFFFFFF0 it is -32, so the deadline has not come yet.
  if (unnamed && int32_t(now - nameBy) >= 0) {
    CommTrace("a connection that never said who it is was closed", __FILE__, __LINE__);
    // Cleared first, so the closed connection no longer counts against the limit in Accept and its
    // deadline cannot fire again.
    unnamed = false;
    OnClose(os::WSAETIMEDOUT);
    return false;
  }
  const bool sending = GolfStreamSocket::OnTick(now);
  return handle != os::INVALID_SOCK && (sending || unnamed);
}

// Body ownership depends on the type: Control takes it over and may pass it on to an event, while
// GameData only borrows it and it is freed here, as is the body of an unknown type.
void PeerSocket::OnMessage(uint32_t type, uint8_t* body, uint32_t length) {
  if (type == FRAME_CONTROL) {
    transport->Control(this, body, length);  // takes the body
    return;
  }
  if (type == FRAME_GAME_DATA) transport->GameData(this, body, length);
  delete[] body;
}

// ---- the transport ----

NetTransport::NetTransport(int family, uint8_t connType) : family_(family), connType_(connType) {
  gNetTransport = this;
}

NetTransport::~NetTransport() {
  Close();
  if (gNetTransport == this) gNetTransport = nullptr;
}

int NetTransport::Open() {
  if (!opened_) {
    if (!StartSocketWindow()) {
      ShowMessageBox("Unable to initialize WINSOCK", kBoxOk);
      return 0;
    }
    // Remembered so that a second Open does not start the socket window again and Close stops it
    // exactly once for that start.
    opened_ = true;
    // The round's timings of a network link: a modem link before this one
    // left its own slower acknowledgement period.
    gCommAckInterval = kCommAckIntervalMs;
    gCommAckRetries = kCommAckRetries;
    gCommKeepAliveInterval = kCommKeepAliveIntervalMs;
    gCommKeepAliveLimit = kCommKeepAliveLimit;
  }
  return CommTransport::Open();
}

// Tears down in dependency order: peers and listener first, then the remaining connections, then
// the base transport and the ping monitor. The sockets are destroyed by Sweep before the socket
// window they work with is stopped.
int NetTransport::Close() {
  {
    std::lock_guard<std::recursive_mutex> r(SocketWindowLock());
    CloseAllPeers();
    StopListening();
    std::lock_guard<std::recursive_mutex> t(lock_);
    hostConnection_.reset();
    for (Pending& p : pending_) p = Pending{};
    for (auto& c : connections_) c->Close();
    graveyard_.insert(graveyard_.end(), connections_.begin(), connections_.end());
    connections_.clear();
  }
  CommTransport::Close();
  if (connType_ == CONN_INTERNET) StopPingMonitor();
  {
    std::lock_guard<std::recursive_mutex> r(SocketWindowLock());
    Sweep();
  }
  if (opened_) {
    StopSocketWindow();
    opened_ = false;
  }
  return 1;
}

// Every connection starts here, outgoing or incoming. The entry in connections_ keeps it alive
// until Retire, even while it has no player slot.
std::shared_ptr<PeerSocket> NetTransport::NewConnection(int toHost) {
  auto peer = std::make_shared<PeerSocket>(this, toHost);
  peer->sendTimeoutMs = sendTimeoutMs_;
  std::lock_guard<std::recursive_mutex> t(lock_);
  connections_.push_back(peer);
  return peer;
}

// Turns the raw pointer a notification carries back into an owning one. Null means the connection
// has already been retired.
std::shared_ptr<PeerSocket> NetTransport::Shared(PeerSocket* peer) {
  std::lock_guard<std::recursive_mutex> t(lock_);
  for (auto& c : connections_)
    if (c.get() == peer) return c;
  return nullptr;
}

// Moves ownership to the graveyard instead of destroying the socket, because the caller is often
// running inside one of that socket's own methods, as when OnClose leads to Closed. A second call
// for the same socket finds nothing to move.
void NetTransport::Retire(PeerSocket* peer) {
  std::lock_guard<std::recursive_mutex> t(lock_);
  for (size_t i = 0; i < connections_.size(); ++i)
    if (connections_[i].get() == peer) {
      graveyard_.push_back(connections_[i]);
      connections_.erase(connections_.begin() + long(i));
      break;
    }
  if (hostConnection_.get() == peer) hostConnection_.reset();
  // A connection to another joiner that failed or closed before its answer
  // stays owed: this joiner reaches not everyone, and is never ready.
  for (Pending& p : pending_)
    if (p.peer.get() == peer) p.peer.reset();
}

// Destroys the retired sockets. It runs at the start of Accept and Connected and at the end of
// Close, not in Retire, so that a socket is not deleted under its own callback.
void NetTransport::Sweep() {
  std::vector<std::shared_ptr<PeerSocket>> gone;
  {
    std::lock_guard<std::recursive_mutex> t(lock_);
    gone.swap(graveyard_);
  }
  // Freed outside the transport's lock: a destructor closes its socket.
}

int NetTransport::Listen() {
  listener_ = std::make_unique<ListenSocket>(this);
  // Port 0 lets the system choose a free one, which is why the address has to be read back after
  // binding: that port is what others are told to connect to.
  if (!listener_->Create(family_, 0)) return 0;
  uint8_t any[16];
  if (family_ == os::AF_IPX_W) os::makeipxaddr(any, 0, nullptr, 0);
  else os::makesockaddr(any, 0, 0);
  if (!listener_->Bind(any) || !listener_->Listen(5) || !listener_->GetLocalAddress(listener_->localAddress)) return 0;
  std::memcpy(listenAddress_, listener_->localAddress, 16);
  return 1;
}

int NetTransport::HostSession(uint8_t* address) {
  std::lock_guard<std::recursive_mutex> r(SocketWindowLock());
  isHost = 1;
  inSession_ = 1;
  // Ids are handed out by incrementing first, so the first joiner of a hosted session gets 2.
  nextPlayerId_ = 1;
  ownId_ = kHostPlayerId;
  SetHostId(kHostPlayerId);
  allReadySent_ = false;
  if (!Listen()) return 0;
  if (address) std::memcpy(address, listenAddress_, 16);
  return 1;
}

// A result of 1 only means that connecting has begun. The session starts when the host's join
// accept sets inSession_, and a later failure arrives as SESSION_HOST_LOST. The joiner listens
// too, since its listening address goes into the join request for other joiners to use.
int NetTransport::JoinSession(const uint8_t* hostAddress) {
  std::lock_guard<std::recursive_mutex> r(SocketWindowLock());
  isHost = 0;
  // A connection that cannot even start is lost as one refused later is:
  // the joiner's club-house hears of it and does not wait for nobody.
  if (!hostAddress || !Listen()) {
    DeliverEvent(SESSION_HOST_LOST, 0);
    return 0;
  }
  auto host = NewConnection(1);
  {
    std::lock_guard<std::recursive_mutex> t(lock_);
    // Stored before connecting, because Control accepts host records only from the socket held
    // here.
    hostConnection_ = host;
  }
  if (!host->Create(family_, 0) || !host->Connect(hostAddress)) {
    Retire(host.get());
    DeliverEvent(SESSION_HOST_LOST, 0);
    return 0;
  }
  return 1;
}

// Leaves the session but keeps the transport open, so another one can be hosted or joined
// afterwards. The socket window and the base transport are left running.
int NetTransport::LeaveSession() {
  std::lock_guard<std::recursive_mutex> r(SocketWindowLock());
  StopListening();
  CloseAllPeers();
  {
    std::lock_guard<std::recursive_mutex> t(lock_);
    if (hostConnection_) hostConnection_->Close();
    for (Pending& p : pending_)
      if (p.peer) p.peer->Close();
  }
  std::vector<std::shared_ptr<PeerSocket>> all;
  {
    std::lock_guard<std::recursive_mutex> t(lock_);
    // Looped over as a copy, because Retire erases from connections_ on every pass.
    all = connections_;
  }
  for (auto& c : all) {
    c->Close();
    Retire(c.get());
  }
  {
    std::lock_guard<std::recursive_mutex> t(lock_);
    for (Pending& p : pending_) p = Pending{};
  }
  isHost = 0;
  inSession_ = 0;
  {
    std::lock_guard<std::recursive_mutex> t(lock_);
    // Ids named by the old host must not admit a hello in the next session.
    announced_.clear();
  }
  return 1;
}

void NetTransport::StopListening() {
  std::lock_guard<std::recursive_mutex> r(SocketWindowLock());
  listener_.reset();
}

// Empties the slots under the lock, then closes the sockets outside it. Unlike RemovePeer it
// raises no removal event and posts no player-left message.
void NetTransport::CloseAllPeers() {
  std::lock_guard<std::recursive_mutex> r(SocketWindowLock());
  std::vector<std::shared_ptr<PeerSocket>> gone;
  {
    std::lock_guard<std::recursive_mutex> t(lock_);
    for (PeerSlot& s : slots_)
      if (s.inUse) {
        gone.push_back(s.peer);
        s = PeerSlot{};
      }
  }
  for (auto& p : gone) {
    p->Close();
    Retire(p.get());
  }
}

// ---- players ----

std::shared_ptr<PeerSocket> NetTransport::FindPeer(uint32_t id) {
  std::lock_guard<std::recursive_mutex> t(lock_);
  for (PeerSlot& s : slots_)
    if (s.inUse && s.peer->playerId == id) return s.peer;
  return nullptr;
}

// Takes the first free slot and returns 0 when none is left, on which the host closes the
// newcomer. The id and name must be set beforehand: FindPeer sees the player at once, and the
// host's event reports both. Slot order later decides who connects to whom in SendPeerLists.
int NetTransport::AddPeer(const std::shared_ptr<PeerSocket>& peer) {
  {
    std::lock_guard<std::recursive_mutex> t(lock_);
    PeerSlot* slot = nullptr;
    for (PeerSlot& s : slots_)
      if (!s.inUse) {
        slot = &s;
        break;
      }
    if (!slot) return 0;
    *slot = PeerSlot{1, 0, 0, peer};
  }
  if (isHost) DeliverPeerEvent(SESSION_PEER_ADDED, peer->playerId, peer->name);
  return 1;
}

// Does nothing for a connection that holds no slot, so one that closes before joining causes no
// player-left message. The socket is still held by connections_ after its slot is cleared, because
// Closed retires it afterwards.
int NetTransport::RemovePeer(PeerSocket* peer) {
  {
    std::lock_guard<std::recursive_mutex> t(lock_);
    PeerSlot* slot = nullptr;
    for (PeerSlot& s : slots_)
      if (s.inUse && s.peer.get() == peer) slot = &s;
    if (!slot) return 0;
    *slot = PeerSlot{};
  }
  if (isHost) DeliverPeerEvent(SESSION_PEER_REMOVED, peer->playerId, peer->name);
  uint8_t m[8];
  putleint(m, COMM_SYS_PLAYER_LEFT, 4);
  putleint(m + 4, peer->playerId, 4);
  PostSystemMessage(m, sizeof m);
  // The monitor may have been pinging the player who left, so it is pointed at the first remaining
  // one, or at 0 if nobody remains.
  if (connType_ == CONN_INTERNET && lobbyClosed) SetPingTarget(GetPingAddress());
  return 1;
}

// Removes a player by local decision. In contrast to RemovePeer, neither the removal event nor the
// player-left message is issued here.
void NetTransport::DropPlayer(uint32_t id) {
  std::lock_guard<std::recursive_mutex> r(SocketWindowLock());
  std::shared_ptr<PeerSocket> gone;
  {
    std::lock_guard<std::recursive_mutex> t(lock_);
    for (PeerSlot& s : slots_)
      if (s.inUse && s.peer->playerId == id) {
        gone = s.peer;
        s = PeerSlot{};
        break;
      }
  }
  if (!gone) return;
  gone->Close();
  Retire(gone.get());
  if (connType_ == CONN_INTERNET && lobbyClosed) SetPingTarget(GetPingAddress());
}

void NetTransport::CloseLobby() {
  StopListening();
  // From now on a departing player also moves the ping target, which RemovePeer and DropPlayer do
  // only when this is set.
  lobbyClosed = 1;
  if (connType_ == CONN_INTERNET) StartPingMonitor(GetPingAddress());
  // The game leaves the directory: a hosted game is withdrawn, and the
  // lobby's events stop coming for the round.
  CloseLobbyLink();
}

// Takes the four IPv4 bytes at offset 4 of the first occupied slot's address, unchanged in network
// order. Callers use it only for internet connections, as an IPX address has other fields there.
uint32_t NetTransport::GetPingAddress() {
  std::lock_guard<std::recursive_mutex> t(lock_);
  for (PeerSlot& s : slots_)
    if (s.inUse) {
      uint32_t a;
      std::memcpy(&a, s.peer->peerAddress + 4, 4);
      return a;
    }
  return 0;
}

int NetTransport::SetPlayerName(const char* name) {
  std::lock_guard<std::recursive_mutex> t(lock_);
  CopyName(ownName_, sizeof ownName_, name);
  return 1;
}

// Takes a snapshot that GetPlayerCount and GetPlayerInfo then read; later joins and departures do
// not show until it is built again. The host lists only grouped players, a joiner everyone it is
// linked to, and the local player comes last. Entries beyond four are left out.
void NetTransport::BuildPlayerList(int includeSelf) {
  std::lock_guard<std::recursive_mutex> t(lock_);
  listCount_ = 0;
  auto add = [this](uint32_t id, const char* name) {
    if (listCount_ >= 4) return;
    PlayerInfo& p = list_[listCount_++];
    p = PlayerInfo{};
    p.id = id;
    CopyName(p.name, sizeof p.name, name);
  };
  for (PeerSlot& s : slots_)
    if (s.inUse && (!isHost || s.grouped)) add(s.peer->playerId, s.peer->name);
  if (includeSelf && inSession_) add(ownId_, ownName_);
}

int32_t NetTransport::GetPlayerCount() {
  std::lock_guard<std::recursive_mutex> t(lock_);
  return listCount_;
}

// The pointer leads into the snapshot itself, so the next BuildPlayerList overwrites what it
// shows.
const PlayerInfo* NetTransport::GetPlayerInfo(int32_t index) {
  std::lock_guard<std::recursive_mutex> t(lock_);
  return index >= 0 && index < listCount_ ? &list_[index] : nullptr;
}

// ---- sending ----

std::vector<std::shared_ptr<PeerSocket>> NetTransport::Recipients(bool groupedOnly) {
  std::lock_guard<std::recursive_mutex> t(lock_);
  std::vector<std::shared_ptr<PeerSocket>> to;
  for (PeerSlot& s : slots_)
    if (s.inUse && (!groupedOnly || s.grouped)) to.push_back(s.peer);
  return to;
}

void NetTransport::SendFrameTo(const std::vector<std::shared_ptr<PeerSocket>>& to, uint32_t type, const void* body,
                               uint32_t length) {
  for (const auto& p : to) p->SendFrame(type, length, body);
}

// Destination 0 means everyone, including the local player. A message to oneself, an oversized one
// or one for an unknown id is dropped silently.
void NetTransport::SendTo(uint32_t destination, const void* data, uint32_t length) {
  if (length == 0 || !data) return;
  if (destination == 0) {
    Broadcast(0, data, length);
    return;
  }
  if (destination == ownId_ || length > kMaxGamePayload) return;
  std::shared_ptr<PeerSocket> peer = FindPeer(destination);
  if (!peer) return;
  // Four zero bytes, the length, the payload, then four more zero bytes. An 8-byte message makes a
  // 20-byte body, from which GameData takes 20 - 12 = 8 bytes at offset 8.
  std::vector<uint8_t> body(length + 12, 0);
  putleint(body.data() + 4, length, 4);
  std::memcpy(body.data() + 8, data, length);
  // No lock of the transport's is held while the frame goes out.
  peer->SendFrame(FRAME_GAME_DATA, uint32_t(body.size()), body.data());
}

void NetTransport::Broadcast(uint32_t origin, const void* data, uint32_t length) {
  if (origin == ownId_ || length == 0 || !data || length > kMaxGamePayload) return;
  // The local player gets its own copy through the receive queue, under its own id, as if it had
  // come in from the network.
  PostReceived(ownId_, data, length);
  std::vector<uint8_t> body(length + 12, 0);
  putleint(body.data() + 4, length, 4);
  std::memcpy(body.data() + 8, data, length);
  // A host reaches only the grouped players, so game traffic stays away from those merely in the
  // room. A joiner's slots are not filtered.
  SendFrameTo(Recipients(isHost != 0), FRAME_GAME_DATA, body.data(), uint32_t(body.size()));
}

void NetTransport::SendCodeTo(uint32_t destination, uint32_t code, uint32_t param) {
  if (destination == ownId_) return;
  if (destination == 0) {
    BroadcastCode(0, code, param);
    return;
  }
  uint8_t m[8];
  putleint(m, code, 4);
  putleint(m + 4, param, 4);
  SendTo(destination, m, sizeof m);
}

void NetTransport::BroadcastCode(uint32_t origin, uint32_t code, uint32_t param) {
  if (origin == ownId_) return;
  uint8_t m[8];
  putleint(m, code, 4);
  putleint(m + 4, param, 4);
  Broadcast(origin, m, sizeof m);
}

// On the host, 0xFFFFFFFF addresses every player, grouped or not, and other values one id. A
// joiner sends to the host whatever the destination says, so its callers can pass 0.
void NetTransport::SendControl(uint32_t destination, const void* record, uint32_t length) {
  if (!record || length > kMaxControlRecord) return;
  std::vector<std::shared_ptr<PeerSocket>> to;
  if (isHost) {
    if (destination == 0xFFFFFFFFu) to = Recipients(false);
    else if (auto p = FindPeer(destination)) to.push_back(p);
  } else {
    std::lock_guard<std::recursive_mutex> t(lock_);
    if (hostConnection_) to.push_back(hostConnection_);
  }
  SendFrameTo(to, FRAME_CONTROL, record, length);
}

// The record must already hold its kind and count. Its length is worked out from the count, the
// same way ControlRecordLength does at the other end.
void NetTransport::SendRoomList(uint32_t destination, const uint8_t* record) {
  if (!record) return;
  const uint32_t count = getle32(record + 4);
  if (count > kMaxRoomEntries) return;
  SendControl(destination, record, 8 + kRoomEntrySize * count);
}

void NetTransport::SendRoomEntry(uint32_t kind, const uint8_t* entry) {
  if (!entry) return;
  // Four bytes of kind and 24 for the entry, the 28 bytes the receiver demands for both kinds.
  uint8_t r[28] = {};
  putleint(r, kind, 4);
  std::memcpy(r + 4, entry, kRoomEntrySize);
  SendControl(0xFFFFFFFFu, r, sizeof r);
}

void NetTransport::SendPlayerEntered(const uint8_t* entry) { SendRoomEntry(SC_PLAYER_ENTERED, entry); }
void NetTransport::SendPlayerLeft(const uint8_t* entry) { SendRoomEntry(SC_PLAYER_LEFT, entry); }

void NetTransport::SendGroupChange(uint32_t kind, uint32_t id) {
  {
    std::lock_guard<std::recursive_mutex> t(lock_);
    // The flag changes before the record goes out. It decides who gets the host's game broadcasts,
    // who appears in its player list and who takes part in SendPeerLists.
    for (PeerSlot& s : slots_)
      if (s.inUse && s.peer->playerId == id) s.grouped = kind == SC_PLAYER_GROUPED;
  }
  uint8_t r[8];
  putleint(r, kind, 4);
  putleint(r + 4, id, 4);
  SendControl(0xFFFFFFFFu, r, sizeof r);
}

void NetTransport::SendAddToGroup(uint32_t id) { SendGroupChange(SC_PLAYER_GROUPED, id); }
void NetTransport::SendRemoveFromGroup(uint32_t id) { SendGroupChange(SC_PLAYER_UNGROUPED, id); }

void NetTransport::SendChat(const char* text) {
  if (!text) return;
  // Longer text is cut at kMaxChat. The record carries no terminator: "hi" travels as 8 + 2 = 10
  // bytes, while the local copy takes 3.
  const uint32_t n = uint32_t(strnlen(text, kMaxChat));
  // The buffer goes with the event. If it cannot be allocated only the local echo is lost, and the
  // text is still sent.
  if (auto* copy = new (std::nothrow) uint8_t[n + 1]) {
    std::memcpy(copy, text, n);
    copy[n] = 0;
    DeliverEvent(SESSION_CHAT, reinterpret_cast<os::lparam>(copy));
  }
  uint8_t r[8 + kMaxChat] = {};
  putleint(r, SC_CHAT, 4);
  putleint(r + 4, n, 4);
  std::memcpy(r + 8, text, n);
  SendControl(0xFFFFFFFFu, r, 8 + n);
}

// Tells each grouped joiner to connect to the grouped ones in lower slots, so each pair gets one
// link and not two. With players in slots 0, 1 and 2, slot 2 gets two addresses (40 bytes), slot 1
// gets one (24 bytes) and slot 0 gets no list, as it only waits for the others to connect.
void NetTransport::SendPeerLists() {
  struct Out {
    std::shared_ptr<PeerSocket> to;
    uint8_t record[8 + 16 * 2];
    uint32_t length;
  };
  std::vector<Out> outs;
  {
    std::lock_guard<std::recursive_mutex> t(lock_);
    // Rearms CheckAllReady, which otherwise stays silent after its first event.
    allReadySent_ = false;
    for (int i = kPeerSlots - 1; i >= 0; --i) {
      PeerSlot& s = slots_[i];
      if (!s.inUse || !s.grouped) continue;
      Out o{s.peer, {}, 0};
      uint32_t count = 0;
      for (int j = i - 1; j >= 0 && count < 2; --j) {
        PeerSlot& l = slots_[j];
        if (!l.inUse || !l.grouped) continue;
        uint8_t* a = o.record + 8 + 16 * count;
        std::memcpy(a, l.peer->peerAddress, 16);
        // The address the host sees carries the port of the joiner's outgoing connection, where
        // nobody listens, so the port from the join request takes its place.
        ReplacePort(a, l.peer->listenAddress);
        ++count;
      }
      if (count == 0) {
        // With nobody to connect to, this player would never send a ready record of its own.
        s.ready = 1;
        continue;
      }
      putleint(o.record, SC_PEER_LIST, 4);
      putleint(o.record + 4, count, 4);
      o.length = 8 + 16 * count;
      outs.push_back(o);
    }
  }
  for (Out& o : outs) o.to->SendFrame(FRAME_CONTROL, o.length, o.record);
  // With a single grouped player no list goes out and no ready record will follow, so the check
  // has to run here as well.
  CheckAllReady();
}

// Raises SESSION_ALL_READY once per SendPeerLists, when there is at least one grouped player and
// all of them are ready. The flag is set under the lock, so two callers cannot both raise it.
void NetTransport::CheckAllReady() {
  {
    std::lock_guard<std::recursive_mutex> t(lock_);
    if (allReadySent_) return;
    bool any = false;
    for (PeerSlot& s : slots_)
      if (s.inUse && s.grouped) {
        any = true;
        if (!s.ready) return;
      }
    if (!any) return;
    allReadySent_ = true;
  }
  DeliverEvent(SESSION_ALL_READY, 0);
}

// ---- receiving (notification thread) ----

void NetTransport::Drop(const char* why) { NET_TRACE(why); }

// Tells whether the host has named this id in a room list, an entry or a grouping. Control uses it
// to turn away hellos from strangers.
bool NetTransport::Announced(uint32_t id) {
  std::lock_guard<std::recursive_mutex> t(lock_);
  return announced_.count(id) != 0;
}

void NetTransport::Accept(ListenSocket* listener, int error) {
  Sweep();
  if (error) {
    DeliverEvent(COMM_NETWORK_ERROR, reinterpret_cast<os::lparam>(WinsockErrorName(error)));
    return;
  }
  int unnamed = 0;
  {
    std::lock_guard<std::recursive_mutex> t(lock_);
    // Counted before the new connection is added, so it does not count itself.
    for (const auto& c : connections_) unnamed += c->unnamed ? 1 : 0;
  }
  auto peer = NewConnection(0);
  if (!listener->Accept(peer.get(), nullptr)) {
    Retire(peer.get());
    return;
  }
  if (unnamed >= kMaxUnnamedConnections) {
    // Once for each run of refusals: a peer that keeps knocking must not
    // grow the log without end.
    if (!refusing_.exchange(true))
      LogError("Too many connections have not said who they are: more are refused until one goes");
    // The connection is accepted first even when it is to be refused, because only an accepted
    // socket can be closed here.
    peer->Close();
    Retire(peer.get());
    return;
  }
  refusing_ = false;
  // The deadline is set before unnamed, since OnTick reads it as soon as that flag is true. A
  // valid join request clears the flag on the host, a valid hello on a joiner.
  peer->nameBy = os::ticks() + joinTimeoutMs_;
  peer->unnamed = true;
  peer->WatchTicks();
}

void NetTransport::Connected(PeerSocket* peer, int error) {
  Sweep();
  if (peer->toHost) {
    if (error) {
      // The 0 marks a host that was not reached, as in JoinSession; Closed passes 1 for a
      // connection that closed later.
      DeliverEvent(SESSION_HOST_LOST, 0);
      peer->Close();
      Retire(peer);
      return;
    }
    uint8_t r[44] = {};
    putleint(r, SC_JOIN_REQUEST, 4);
    {
      std::lock_guard<std::recursive_mutex> t(lock_);
      std::memcpy(r + 12, ownName_, kNetNameSize);
    }
    // Other joiners cannot learn the listening port from this connection, so the host has to be
    // told it.
    std::memcpy(r + 28, listenAddress_, 16);
    peer->SendFrame(FRAME_CONTROL, sizeof r, r);
    return;
  }
  if (error) {
    DeliverEvent(COMM_NETWORK_ERROR, reinterpret_cast<os::lparam>(WinsockErrorName(error)));
    peer->Close();
    Retire(peer);
    return;
  }
  SendHello(peer, SC_PEER_HELLO);
}

void NetTransport::SendHello(PeerSocket* peer, uint32_t kind) {
  uint8_t r[28] = {};
  putleint(r, kind, 4);
  putleint(r + 4, ownId_, 4);
  {
    std::lock_guard<std::recursive_mutex> t(lock_);
    std::memcpy(r + 12, ownName_, kNetNameSize);
  }
  peer->SendFrame(FRAME_CONTROL, sizeof r, r);
}

void NetTransport::Closed(PeerSocket* peer) {
  // Comes first, while the connection is still in connections_. For one that never got a slot it
  // does nothing, and only the retiring remains.
  RemovePeer(peer);
  if (peer->toHost) DeliverEvent(SESSION_HOST_LOST, 1);
  Retire(peer);
}

void NetTransport::GameData(PeerSocket* peer, const uint8_t* body, uint32_t length) {
  if (length < 12) return Drop("game data shorter than its header");
  // The id alone is not enough: the slot with that id must hold this very connection, so data is
  // credited only to a joined player.
  if (!FindPeer(peer->playerId) || FindPeer(peer->playerId).get() != peer)
    return Drop("game data from a connection that is no player's");
  // The payload size comes from the frame's length, not from the length field inside the body.
  PostReceived(peer->playerId, body + 8, length - 12);
}

void NetTransport::Control(PeerSocket* peer, uint8_t* record, uint32_t length) {
  // Frees the record on every way out, early drops included. Only the room records release it, to
  // the event that carries them.
  std::unique_ptr<uint8_t[]> own(record);
  const uint32_t want = record ? ControlRecordLength(record, length) : 0;
  if (!want || want != length) return Drop("control record of a wrong size");
  const uint32_t kind = getle32(record);
  const bool fromHost = !isHost && peer->toHost && peer == hostConnection_.get();
  const bool joinedPeer = peer->playerId != 0 && FindPeer(peer->playerId).get() == peer;
  switch (kind) {
    case SC_JOIN_REQUEST: {
      if (!isHost || peer->toHost || peer->joinRequestTaken) return Drop("join request out of place");
      // One request per connection: a repeat would take a second id and a second slot.
      peer->joinRequestTaken = true;
      peer->unnamed = false;
      TakeName(peer->name, record + 12);
      std::memcpy(peer->listenAddress, record + 28, 16);
      {
        std::lock_guard<std::recursive_mutex> t(lock_);
        // Counts up without reuse during a session, so a late message about a departed player
        // cannot mean a newer one.
        peer->playerId = ++nextPlayerId_;
      }
      auto shared = Shared(peer);
      if (!shared || !AddPeer(shared)) {
        // Closed without an accept when the slots are full; the joiner learns of it by losing the
        // host.
        peer->Close();
        Retire(peer);
        return;
      }
      uint8_t r[56] = {};
      putleint(r, SC_JOIN_ACCEPT, 4);
      putleint(r + 8, ownId_, 4);
      {
        std::lock_guard<std::recursive_mutex> t(lock_);
        std::memcpy(r + 16, ownName_, kNetNameSize);
      }
      putleint(r + 32, peer->playerId, 4);
      peer->SendFrame(FRAME_CONTROL, sizeof r, r);
      return;
    }
    case SC_JOIN_ACCEPT: {
      // Once inSession_ is set a further accept is dropped, so the own id cannot change in
      // mid-session.
      if (!fromHost || inSession_) return Drop("join accept not from the host we joined");
      const uint32_t hostId = getle32(record + 8), newId = getle32(record + 32);
      if (hostId == 0 || newId == 0 || newId == hostId) return Drop("join accept with unusable ids");
      ownId_ = newId;
      SetHostId(hostId);
      peer->playerId = hostId;
      TakeName(peer->name, record + 16);
      if (auto shared = Shared(peer)) AddPeer(shared);
      // Opens the way for peer lists and hellos, which are dropped until the own and host ids are
      // known.
      inSession_ = 1;
      return;
    }
    case SC_PEER_LIST: {
      if (!fromHost || !inSession_) return Drop("peer list not from the host");
      const uint32_t count = getle32(record + 4);
      // All addresses are checked before anything changes, so one bad entry leaves the links of an
      // earlier list as they were.
      for (uint32_t i = 0; i < count; ++i)
        if (!UsableAddress(record + 8 + 16 * i, family_) ||
            std::memcmp(record + 8 + 16 * i, listenAddress_, AddressBytes(listenAddress_)) == 0)
          return Drop("peer list naming an address nobody listens on");
      {
        std::lock_guard<std::recursive_mutex> t(lock_);
        // A new list replaces the old one. Links still waiting for a reply are closed, while those
        // already answered remain as players.
        for (Pending& p : pending_)
          if (p.peer && !p.connected) p.peer->Close();
        for (Pending& p : pending_) p = Pending{};
      }
      for (uint32_t i = 0; i < count; ++i) {
        auto c = NewConnection(0);
        // An index of 0 or more marks a connection opened from a peer list, on which only a hello
        // reply is accepted. Incoming connections take only the first hello.
        c->pendingIndex = int(i);
        {
          std::lock_guard<std::recursive_mutex> t(lock_);
          // Recorded before connecting: if the attempt fails, Retire clears the pointer but the
          // entry stays in use and unconnected, which keeps the ready record from being sent.
          pending_[i] = Pending{1, 0, c};
        }
        if (!c->Create(family_, 0) || !c->Connect(record + 8 + 16 * i)) {
          DeliverEvent(COMM_NETWORK_ERROR, reinterpret_cast<os::lparam>(WinsockErrorName(c->lastError)));
          c->Close();
          Retire(c.get());
        }
      }
      return;
    }
    case SC_READY: {
      if (!isHost || !joinedPeer) return Drop("ready from no joined player");
      {
        std::lock_guard<std::recursive_mutex> t(lock_);
        for (PeerSlot& s : slots_)
          if (s.inUse && s.peer.get() == peer) s.ready = 1;
      }
      CheckAllReady();
      return;
    }
    case SC_PEER_HELLO:
    case SC_PEER_HELLO_REPLY: {
      const bool reply = kind == SC_PEER_HELLO_REPLY;
      const uint32_t id = getle32(record + 4);
      const bool placeOk = !isHost && inSession_ && !peer->toHost && !peer->helloTaken &&
                           (reply ? peer->pendingIndex >= 0 : peer->pendingIndex < 0);
      if (!placeOk) return Drop("hello out of place");
      // Also refuses an id that already has a slot, so two connections cannot stand for the same
      // player. The host's room or group record for the id has to arrive before the hello.
      if (id == 0 || id == ownId_ || id == HostId() || !Announced(id) || FindPeer(id))
        return Drop("hello from a player the host did not name");
      peer->helloTaken = true;
      peer->unnamed = false;
      peer->playerId = id;
      TakeName(peer->name, record + 12);
      if (auto shared = Shared(peer)) AddPeer(shared);
      if (!reply) {
        SendHello(peer, SC_PEER_HELLO_REPLY);
        return;
      }
      // With two addresses pending, the first reply leaves one entry unconnected and sends
      // nothing; the second completes the list and sends the ready record.
      bool all = true;
      {
        std::lock_guard<std::recursive_mutex> t(lock_);
        for (Pending& p : pending_) {
          if (p.peer.get() == peer) p.connected = 1;
          if (p.inUse && !p.connected) all = false;
        }
      }
      if (all) {
        uint8_t r[8] = {};
        putleint(r, SC_READY, 4);
        SendControl(0, r, sizeof r);
      }
      return;
    }
    case SC_ROOM_LIST:
    case SC_PLAYER_ENTERED:
    case SC_PLAYER_LEFT: {
      if (!fromHost) return Drop("room record not from the host");
      // A room list has its count between the kind and the entries, the single-entry records do
      // not.
      const uint32_t first = kind == SC_ROOM_LIST ? 8 : 4;
      const uint32_t count = kind == SC_ROOM_LIST ? getle32(record + 4) : 1;
      {
        std::lock_guard<std::recursive_mutex> t(lock_);
        for (uint32_t i = 0; i < count; ++i) {
          uint8_t* e = record + first + kRoomEntrySize * i;
          // Terminated in the record itself, because that same buffer goes on with the event.
          e[8 + kNetNameSize - 1] = 0;
          if (kind == SC_PLAYER_LEFT) announced_.erase(getle32(e));
          else announced_.insert(getle32(e));
        }
      }
      const uint32_t event = kind == SC_ROOM_LIST       ? SESSION_ROOM_LIST
                             : kind == SC_PLAYER_ENTERED ? SESSION_PLAYER_ENTERED
                                                         : SESSION_PLAYER_LEFT;
      // Ownership passes to the event here, so the record is not freed on return.
      DeliverEvent(event, reinterpret_cast<os::lparam>(own.release()));
      return;
    }
    case SC_PLAYER_GROUPED:
    case SC_PLAYER_UNGROUPED: {
      if (!fromHost) return Drop("group record not from the host");
      const uint32_t id = getle32(record + 4);
      // Grouping also announces the id, so its hello is accepted. Ungrouping leaves it announced,
      // as the player is still in the room; only SC_PLAYER_LEFT takes it out.
      if (kind == SC_PLAYER_GROUPED) {
        std::lock_guard<std::recursive_mutex> t(lock_);
        announced_.insert(id);
      }
      DeliverEvent(kind == SC_PLAYER_GROUPED ? SESSION_PLAYER_GROUPED : SESSION_PLAYER_UNGROUPED, os::lparam(id));
      return;
    }
    case SC_CHAT: {
      if (isHost ? !joinedPeer : !fromHost) return Drop("chat from no player");
      const uint32_t n = getle32(record + 4);
      // The text is not terminated on the wire, so the copy gets one byte more.
      // ControlRecordLength has already limited n to kMaxChat and matched it to the record's size.
      if (auto* copy = new (std::nothrow) uint8_t[n + 1]) {
        std::memcpy(copy, record + 8, n);
        copy[n] = 0;
        DeliverEvent(SESSION_CHAT, reinterpret_cast<os::lparam>(copy));
      }
      if (isHost) {
        auto to = Recipients(false);
        // The sender is left out because SendChat already showed it its own text. Joiners do not
        // relay, so a line reaches each player once, by way of the host.
        to.erase(std::remove_if(to.begin(), to.end(), [peer](const auto& p) { return p.get() == peer; }), to.end());
        SendFrameTo(to, FRAME_CONTROL, record, length);
      }
      return;
    }
    default: return Drop("control record of no known kind");
  }
}
