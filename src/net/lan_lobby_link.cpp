/*
 * Tells other machines on the local network about the local player, a hosted session and chat
 * lines, and turns their datagrams into events for a transport. The base link keeps the shared
 * state under lock_ and builds and parses the datagrams; the TCP/IP and IPX links open the socket,
 * broadcast and read source addresses. Input runs from OnMessage through Receive to Deliver.
 * Announcements go out at once and again from a polling thread that a successful Open starts.
 * Close says goodbye before it drops the socket, while Shutdown drops it silently.
 */
#include "net/lan_lobby_link.h"

#include <cstring>
#include <new>

#include "front/message_box.h"
#include "lib/sys/byteorder.h"
#include "net/comm_transport.h"
#include "net/net_golfer.h"
#include "os/socket.h"
#include "os/time.h"

TcpLanLobbyLink* gTcpLanLobbyLink = nullptr;
IpxLanLobbyLink* gIpxLanLobbyLink = nullptr;

namespace {

// How often the repeat thread looks whether a repeat is due.
constexpr uint32_t kRepeatPollMs = 50;

}  // namespace

// Receive reads at fixed offsets without further length checks, so this gate must cover every
// offset it uses. Longer datagrams pass, and the surplus is ignored.
bool LanDatagramWhole(const uint8_t* d, uint32_t length) {
  if (!d || length < 4) return false;
  switch (getle32(d)) {
    case LAN_PLAYER_ANNOUNCE: return length >= kLanAnnounceSize;
    case LAN_SESSION_ANNOUNCE: return length >= kLanSessionAnnounceSize;
    case LAN_LIST_REQUEST: return length >= kLanListRequestSize;
    case LAN_CHAT: {
      if (length < kLanChatHeaderSize) return false;
      const uint32_t n = getle32(d + 40);
      // The header test above keeps the subtraction from wrapping. Adding n to the header size
      // instead could wrap for a huge count and let it through.
      return n <= kLanMaxChat && n <= length - kLanChatHeaderSize;
    }
    default: return false;
  }
}

// The block is owned here and freed even when the length is zero or negative. Receive must not
// keep a pointer into it; what it hands on is copied by Deliver.
void LanLobbySocket::OnMessage(uint8_t* block, int length, const uint8_t* from) {
  if (length > 0) link_->Receive(block, uint32_t(length), from);
  delete[] block;
}

LanLobbyLink::LanLobbyLink(CommTransport* events) : events_(events) {}

LanLobbyLink::~LanLobbyLink() { Shutdown(); }

// A second call does nothing, which matters because the derived destructors call this before the
// base destructor does. The socket is swapped out under the lock but destroyed after it is
// released.
void LanLobbyLink::Shutdown() {
  StopRepeats();
  // Closed, not announced: a link deleted without Close says nothing more.
  std::unique_ptr<LanLobbySocket> gone;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    gone.swap(socket_);
  }
}

int LanLobbyLink::Hosting() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return hosting_;
}

int LanLobbyLink::InLobby() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return inLobby_;
}

// The event carries its own heap copy, so callers may pass stack buffers. Whoever takes the event
// frees the block. Without bytes the parameter is 0; without a transport or memory the event is
// dropped.
void LanLobbyLink::Deliver(uint32_t code, const uint8_t* bytes, uint32_t length) {
  CommTransport* to = events_ ? events_ : gCommTransport;
  if (!to) return;
  os::lparam param = 0;
  if (bytes) {
    auto* block = new (std::nothrow) uint8_t[length];
    if (!block) return;
    std::memcpy(block, bytes, length);
    param = reinterpret_cast<os::lparam>(block);
  }
  to->DeliverEvent(code, param);
}

// Returns 0 so that Open can return it directly. A socket from an earlier Open is dropped too, so
// a failed reopening leaves the link closed.
int LanLobbyLink::Failed() {
  ShowMessageBox(kLanOpenFailedText, kBoxOk);
  std::unique_ptr<LanLobbySocket> gone;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    gone.swap(socket_);
  }
  return 0;
}

int LanLobbyLink::Opened(std::unique_ptr<LanLobbySocket> socket) {
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    socket_ = std::move(socket);
  }
  // A thread left from an earlier Open is kept, so reopening does not start a second one.
  if (!repeater_) repeater_ = os::startthread(&LanLobbyLink::RepeatThread, this, 0);
  CommTransport* to = events_ ? events_ : gCommTransport;
  if (to) to->DeliverEvent(LOBBY_DISCONNECTED, 0);
  return 1;
}

// Must be called without lock_ held: the thread takes that lock in Repeat, and the join would then
// never end. The join may have to wait out one poll sleep.
void LanLobbyLink::StopRepeats() {
  if (!repeater_) return;
  os::requeststop(repeater_);
  os::jointhread(repeater_);
  repeater_ = nullptr;
}

void LanLobbyLink::SendDatagram(const uint8_t* to, const uint8_t* data, uint32_t length) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (socket_) socket_->SendTo(data, int(length), to);
}

// The socket test and the lock here are what let the BroadcastDatagram overrides use socket_
// unchecked.
void LanLobbyLink::Broadcast(const uint8_t* data, uint32_t length) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (socket_) BroadcastDatagram(data, length);
}

// Layout: kind at 0, sequence at 4, present at 8, reply wanted at 12, address id at 16, name at
// 24, status at 40. Clearing first keeps stray stack bytes out of the gaps.
void LanLobbyLink::MakeAnnounce(uint8_t* out, uint32_t sequence, int present, int replyWanted, uint32_t addressId) {
  std::memset(out, 0, kLanAnnounceSize);
  putle32(out, LAN_PLAYER_ANNOUNCE);
  putle32(out + 4, sequence);
  putle32(out + 8, present ? 1 : 0);
  putle32(out + 12, replyWanted ? 1 : 0);
  putle32(out + 16, addressId);
  char name[kEntryNameSize];
  CopyField(name, sizeof name, gNetPlayerName);
  std::memcpy(out + 24, name, kEntryNameSize);
  WritePlayerStatus(status_, out + 40);
}

void LanLobbyLink::MakeSessionAnnounce(uint8_t* out, int active) {
  putle32(out, LAN_SESSION_ANNOUNCE);
  putle32(out + 4, sequence_);
  putle32(out + 8, active ? 1 : 0);
  WriteSessionRecord(hosted_, out + 12);
}

void LanLobbyLink::SendAnnounce(const uint8_t* destination, int present, int replyWanted) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  uint8_t d[kLanAnnounceSize];
  // The address id goes out as 0, since Receive overwrites it with the id taken from the source
  // address.
  MakeAnnounce(d, sequence_++, present, replyWanted, 0);
  if (destination) SendDatagram(destination, d, sizeof d);
  else Broadcast(d, sizeof d);
}

void LanLobbyLink::SendSessionAnnounce(const uint8_t* destination, int active) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  uint8_t d[kLanSessionAnnounceSize];
  MakeSessionAnnounce(d, active);
  if (destination) SendDatagram(destination, d, sizeof d);
  else Broadcast(d, sizeof d);
}

// Sends once now and arms kLanRepeats more. The deadline is shared with the player announcements,
// so this also postpones any of those still pending.
void LanLobbyLink::PublishSession(int active) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  SendSessionAnnounce(nullptr, active);
  sessionRepeats_ = kLanRepeats;
  nextRepeat_ = os::ticks() + kLanRepeatMs;
}

// The status is stored before announcing because the datagram is built from status_. Receive drops
// the link's own announcements, so the local row is raised here, with ownId1_ as its address id.
int LanLobbyLink::SendPlayerStatus(const PlayerStatus& status) {
  uint8_t local[kLanAnnounceSize];
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    inLobby_ = 1;
    status_ = status;
    SendAnnounce(nullptr, 1, 1);
    // The local player in its own list.
    MakeAnnounce(local, sequence_, 1, 0, ownId1_);
    announceRepeats_ = kLanRepeats;
    nextRepeat_ = os::ticks() + kLanRepeatMs;
  }
  Deliver(LOBBY_PLAYER_INFO, local, sizeof local);
  return 1;
}

int LanLobbyLink::SetPlayerStatus(const PlayerStatus& status) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // The listed sessions belong to the old course; the request below asks hosts on the new one to
  // fill the list again.
  sessions.Clear();
  status_ = status;
  uint8_t d[kLanListRequestSize] = {};
  putle32(d, LAN_LIST_REQUEST);
  putle32(d + 4, ++sequence_);
  // The status sits at offset 10 here, and the list request branch of Receive reads it from the
  // same place.
  WritePlayerStatus(status_, d + 10);
  Broadcast(d, sizeof d);
  return 1;
}

int LanLobbyLink::CreateSession(SessionRecord* record) {
  if (!record) return 0;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // The caller's record is changed too, so it learns the session id. Receivers replace this id
    // with the one they derive from the sender.
    record->sessionId = ownId1_;
    record->eventId = 0;
    hosting_ = 1;
    hosted_ = *record;
    PublishSession(1);
  }
  LeaveLobby();
  return 1;
}

int LanLobbyLink::LeaveSession() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Cleared before publishing so that the repeats also report the session as ended. hosted_ stays
  // intact because receivers compare its course before they remove the row.
  hosting_ = 0;
  PublishSession(0);
  return 1;
}

int LanLobbyLink::AddSessionPlayer(const PlayerEntry& entry) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!hosting_) return 0;
  // The first slot without the used flag is taken. With no free slot the record stays as it is,
  // but it is still announced and the result is still 1.
  for (PlayerEntry& slot : hosted_.players)
    if (!(slot.flags & PLAYER_ENTRY_USED)) {
      slot.flags |= PLAYER_ENTRY_USED;
      slot.playerId = entry.playerId;
      CopyField(slot.name, sizeof slot.name, entry.name);
      break;
    }
  PublishSession(1);
  return 1;
}

int LanLobbyLink::RemoveSessionPlayer(const PlayerEntry& entry) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!hosting_) return 0;
  for (PlayerEntry& slot : hosted_.players)
    if ((slot.flags & PLAYER_ENTRY_USED) && slot.playerId == entry.playerId) {
      // Only the flag is cleared; the old id and name stay in the slot, which is why the flag has
      // to be tested before the id.
      slot.flags &= ~PLAYER_ENTRY_USED;
      break;
    }
  PublishSession(1);
  return 1;
}

// Text beyond kLanMaxChat is cut off, and null counts as empty. The terminator is not sent: "hi"
// travels as the header with count 2 plus two bytes, while the local echo is three bytes long.
int LanLobbyLink::SendChat(const char* text) {
  if (!text) text = "";
  uint32_t n = 0;
  while (n < kLanMaxChat && text[n]) ++n;
  uint8_t d[kLanChatHeaderSize + kLanMaxChat] = {};
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    putle32(d, LAN_CHAT);
    WritePlayerStatus(status_, d + 4);
    putle32(d + 40, n);
    std::memcpy(d + kLanChatHeaderSize, text, n);
    Broadcast(d, kLanChatHeaderSize + n);
  }
  char echo[kLanMaxChat + 1];
  std::memcpy(echo, text, n);
  echo[n] = 0;
  // The sender's own chat is ignored by Receive, so the local line has to be raised here.
  Deliver(LOBBY_CHAT, reinterpret_cast<const uint8_t*>(echo), n + 1);
  return 1;
}

int LanLobbyLink::LeaveLobby() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Cleared before the announcement so that the repeats, which read inLobby_, also say the player
  // has left.
  inLobby_ = 0;
  SendAnnounce(nullptr, 0, 0);
  announceRepeats_ = kLanRepeats;
  nextRepeat_ = os::ticks() + kLanRepeatMs;
  return 1;
}

int LanLobbyLink::Close() {
  // Stopped first and outside the lock, so no repeat runs between the goodbyes below and the loss
  // of the socket.
  StopRepeats();
  bool open;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    open = socket_ != nullptr;
  }
  if (open) {
    if (Hosting()) LeaveSession();
    if (InLobby()) LeaveLobby();
  }
  std::unique_ptr<LanLobbySocket> gone;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    gone.swap(socket_);
    // The goodbyes above armed repeats that can no longer be sent. Left standing, they would go
    // out after a later Open.
    announceRepeats_ = sessionRepeats_ = 0;
  }
  // Deleted outside the link's lock: closing takes the notification lock,
  // which a handler holds while it waits for the link's.
  gone.reset();
  return 1;
}

void LanLobbyLink::Repeat() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!socket_ || (announceRepeats_ <= 0 && sessionRepeats_ <= 0)) return;
  // The signed difference survives the wrap of the tick counter. With a deadline of 0x10 and ticks
  // at 0xFFFFFFF0 it is -32, so not yet due, where a plain comparison would fire early.
  if (int32_t(os::ticks() - nextRepeat_) < 0) return;
  nextRepeat_ = os::ticks() + kLanRepeatMs;
  if (announceRepeats_ > 0) {
    --announceRepeats_;
    // A repeat asks for answers as the first did: a lost first one must
    // not leave the newcomer's list empty or its old course unaware.
    SendAnnounce(nullptr, inLobby_, inLobby_);
  }
  if (sessionRepeats_ > 0) {
    --sessionRepeats_;
    // Repeats carry the state of this moment, not that of the call which armed them, so a late
    // repeat cannot bring back a session that has ended.
    SendSessionAnnounce(nullptr, hosting_);
  }
}

void LanLobbyLink::RepeatThread(void* self) {
  auto* link = static_cast<LanLobbyLink*>(self);
  while (!os::stoprequested()) {
    os::sleepms(kRepeatPollMs);
    link->Repeat();
  }
}

// State is read under lock_, which is released before Deliver so that the transport is not entered
// with it held.
void LanLobbyLink::Receive(const uint8_t* d, uint32_t length, const uint8_t* from) {
  if (!from || !LanDatagramWhole(d, length)) return;
  const uint32_t sender = SourceId(from);
  const uint32_t kind = getle32(d);
  std::unique_lock<std::recursive_mutex> hold(lock_);
  switch (kind) {
    case LAN_PLAYER_ANNOUNCE: {
      if (!inLobby_ || Own(sender)) return;
      PlayerStatus theirs;
      ReadPlayerStatus(d + 40, &theirs);
      const bool sameCourse = std::strcmp(theirs.course, status_.course) == 0;
      const bool replyWanted = getle32(d + 12) == 1;
      // A player on this course is passed on in any case. One on another course matters only when
      // asking for replies, as it may have just moved away and its old row must go.
      if (!sameCourse && !replyWanted) return;
      // Handed on as a fresh copy of its own size, texts terminated.
      uint8_t out[kLanAnnounceSize];
      std::memcpy(out, d, kLanAnnounceSize);
      putle32(out + 16, sender);
      putle32(out + 20, 0);
      out[24 + kEntryNameSize - 1] = 0;
      WritePlayerStatus(theirs, out + 40);
      if (!sameCourse) putle32(out + 8, 0);  // gone from this course
      // The answer does not ask for a reply in turn; otherwise two links would answer each other
      // without end.
      if (sameCourse && replyWanted) SendAnnounce(from, 1, 0);
      hold.unlock();
      Deliver(LOBBY_PLAYER_INFO, out, sizeof out);
      return;
    }
    case LAN_LIST_REQUEST: {
      if (!hosting_) return;
      PlayerStatus theirs;
      ReadPlayerStatus(d + 10, &theirs);
      // Answered to the asker alone, and only for the same course as the hosted session.
      if (std::strcmp(theirs.course, hosted_.course) == 0) SendSessionAnnounce(from, 1);
      return;
    }
    case LAN_SESSION_ANNOUNCE: {
      if (Own(sender)) return;
      SessionRecord record;
      ReadSessionRecord(d + 12, &record);
      if (std::strcmp(record.course, status_.course) != 0) return;
      // The row is the source's own: its identity and address are the
      // sender's, whatever the record says.
      record.sessionId = sender;
      record.eventId = 0;
      RewriteHost(record.hostAddress, from);
      const bool active = getle32(d + 8) != 0;
      hold.unlock();
      if (active) {
        if (!sessions.Add(record)) return;  // a full list: never shown
      } else {
        // The update is raised below whether or not the session was listed.
        sessions.Remove(record.sessionId, 0);
      }
      // Rebuilt from the record rather than copied from the datagram, so that the event carries
      // the replaced id and host address.
      uint8_t out[kLanSessionAnnounceSize];
      putle32(out, LAN_SESSION_ANNOUNCE);
      putle32(out + 4, getle32(d + 4));
      putle32(out + 8, active ? 1 : 0);
      WriteSessionRecord(record, out + 12);
      Deliver(LOBBY_SESSION_UPDATE, out, sizeof out);
      return;
    }
    case LAN_CHAT: {
      if (Own(sender)) return;
      PlayerStatus theirs;
      ReadPlayerStatus(d + 4, &theirs);
      if (std::strcmp(theirs.course, status_.course) != 0) return;
      hold.unlock();
      const uint32_t n = getle32(d + 40);
      char text[kLanMaxChat + 1];
      // LanDatagramWhole has already held n to kLanMaxChat and to the bytes received, so the copy
      // and its terminator fit.
      std::memcpy(text, d + kLanChatHeaderSize, n);
      text[n] = 0;
      Deliver(LOBBY_CHAT, reinterpret_cast<const uint8_t*>(text), n + 1);
      return;
    }
    default: return;
  }
}

// TCP/IP: UDP broadcasts to the broadcast address of each interface.

TcpLanLobbyLink::TcpLanLobbyLink(CommTransport* events) : LanLobbyLink(events) { gTcpLanLobbyLink = this; }

TcpLanLobbyLink::~TcpLanLobbyLink() {
  // Has to run here and not just in the base destructor: the repeat thread and the socket reach
  // overrides of this class, which are gone once this destructor ends.
  Shutdown();
  // A newer link may have taken the global over, and then it must stay.
  if (gTcpLanLobbyLink == this) gTcpLanLobbyLink = nullptr;
}

int TcpLanLobbyLink::Open() {
  os::BroadcastRoute routes[2];
  const int n = os::getbroadcastroutes(routes, 2);
  if (n <= 0) return Failed();
  ownId1_ = routes[0].address;
  os::makesockaddr(destination1_, routes[0].broadcast, os::lobbyport(LAN_LOBBY_PORT, 0));
  ownId2_ = 0;
  haveDestination2_ = false;
  if (n > 1) {
    ownId2_ = routes[1].address;
    // Two interfaces on one subnet share a broadcast address. A second send would deliver each
    // datagram twice, yet the second own address is still kept.
    if (routes[1].broadcast != routes[0].broadcast) {
      os::makesockaddr(destination2_, routes[1].broadcast, os::lobbyport(LAN_LOBBY_PORT, 0));
      haveDestination2_ = true;
    }
  }
  // Owned locally until all the steps succeed, so an early return closes it and the link never
  // holds a half-prepared socket.
  auto socket = std::make_unique<LanLobbySocket>(this);
  if (!socket->CreateDatagram(os::AF_INET_W, 17)) return Failed();
  // The options come before the bind because address reuse has no effect on a socket that is
  // already bound.
  const int one = 1;
  // Every instance on the machine shares the lobby port.
  if (!socket->SetOption(os::SOL_SOCKET_W, os::SO_BROADCAST_W, &one, sizeof one) ||
      !socket->SetOption(os::SOL_SOCKET_W, os::SO_REUSEADDR_W, &one, sizeof one))
    return Failed();
  uint8_t any[16];
  os::makesockaddr(any, 0, os::lobbyport(LAN_LOBBY_PORT, 0));
  if (!socket->BindDatagram(any)) return Failed();
  return Opened(std::move(socket));
}

uint32_t TcpLanLobbyLink::SourceId(const uint8_t* from) const {
  return getle16(from) == os::AF_INET_W ? os::sockaddrip(from) : 0;
}

void TcpLanLobbyLink::RewriteHost(uint8_t* hostAddress, const uint8_t* from) const {
  // Replaces the four address bytes and leaves the family and port of the record as they were.
  std::memcpy(hostAddress + 4, from + 4, 4);
}

void TcpLanLobbyLink::BroadcastDatagram(const uint8_t* data, uint32_t length) {
  socket_->SendTo(data, int(length), destination1_);
  if (haveDestination2_) socket_->SendTo(data, int(length), destination2_);
}

// IPX/SPX: the same datagrams as IPX broadcasts on the local network.

IpxLanLobbyLink::IpxLanLobbyLink(CommTransport* events) : LanLobbyLink(events) { gIpxLanLobbyLink = this; }

IpxLanLobbyLink::~IpxLanLobbyLink() {
  Shutdown();
  if (gIpxLanLobbyLink == this) gIpxLanLobbyLink = nullptr;
}

int IpxLanLobbyLink::Open() {
  const uint8_t everyone[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  os::makeipxaddr(destination_, 0, everyone, os::lobbyport(IPX_LOBBY_SOCKET, 1));
  auto socket = std::make_unique<LanLobbySocket>(this);
  if (!socket->CreateDatagram(os::AF_IPX_W, os::NSPROTO_IPX)) return Failed();
  const int one = 1;
  if (!socket->SetOption(os::SOL_SOCKET_W, os::SO_BROADCAST_W, &one, sizeof one) ||
      !socket->SetOption(os::NSPROTO_IPX, os::IPX_RECEIVE_BROADCAST, &one, sizeof one))
    return Failed();
  uint8_t any[16];
  os::makeipxaddr(any, 0, nullptr, os::lobbyport(IPX_LOBBY_SOCKET, 1));
  if (!socket->BindDatagram(any)) return Failed();
  uint8_t adapter[os::kIpxAddressDataSize] = {};
  int size = int(sizeof adapter);
  if (os::getsockopt(socket->handle, os::NSPROTO_IPX, os::IPX_ADDRESS, adapter, &size) != 0) return Failed();
  // The bound address supplies family and socket number; the adapter data then fills in the
  // network at offset 2 and the node at offset 6.
  std::memcpy(ownAddress_, any, 16);
  std::memcpy(ownAddress_ + 2, adapter + 4, 4);
  std::memcpy(ownAddress_ + 6, adapter + 8, 6);
  // The id is the last four of the six node bytes, high byte first: node bytes 1 2 3 4 5 6 give
  // 0x03040506. SourceId must use the same four, or own datagrams would not be recognised.
  ownId1_ = getbe32(adapter + 8 + 2);
  ownId2_ = 0;
  return Opened(std::move(socket));
}

uint32_t IpxLanLobbyLink::SourceId(const uint8_t* from) const {
  return getle16(from) == os::AF_IPX_W ? getbe32(from + 6 + 2) : 0;
}

void IpxLanLobbyLink::RewriteHost(uint8_t* hostAddress, const uint8_t* from) const {
  // Ten bytes cover the network number and the node; the socket number after them stays as the
  // record has it.
  std::memcpy(hostAddress + 2, from + 2, 10);
}

void IpxLanLobbyLink::BroadcastDatagram(const uint8_t* data, uint32_t length) {
  socket_->SendTo(data, int(length), destination_);
}
