#include "net/internet_lobby_link.h"

#include <cstring>
#include <new>
#include <string>

#include "app/util/log.h"
#include "front/message_box.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/windisplay.h"
#include "net/comm.h"
#include "net/inet_records.h"
#include "net/net_golfer.h"
#include "net/ping_monitor.h"
#include "os/window.h"

InternetLobbyLink* gInternetLobbyLink = nullptr;
const char* const kInetSocketFailedText = "Could not create socket to connect to the RA Zori Vevero.";

namespace {

uint32_t MaxServerBody(uint32_t type) { return type == FRAME_SERVER ? kInetMaxServerRecord : 0; }

void PutName(uint8_t* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  if (text) std::memcpy(field, text, strnlen(text, size - 1));
}

}  // namespace

// ---------------------------------------------------------------- socket

LobbyServerSocket::LobbyServerSocket(InternetLobbyLink* owner) : MsgSocket(MaxServerBody), link(owner) {}

LobbyServerSocket::~LobbyServerSocket() { Close(); }

void LobbyServerSocket::OnConnect(int error) {
  if (!error) state = SOCK_CONNECTED;
  if (link) link->Connected(error);
}

void LobbyServerSocket::OnClose(int) {
  Close();
  if (link) link->Closed();
}

void LobbyServerSocket::OnMessage(uint32_t type, uint8_t* body, uint32_t length) {
  if (link) link->Received(type, body, length);
  else delete[] body;
}

// ---------------------------------------------------------------- link

InternetLobbyLink::InternetLobbyLink(CommTransport* transport) : transport_(transport) { gInternetLobbyLink = this; }

InternetLobbyLink::~InternetLobbyLink() {
  Close();
  if (gInternetLobbyLink == this) gInternetLobbyLink = nullptr;
}

void InternetLobbyLink::Deliver(uint32_t code, os::lparam param) {
  CommTransport* t = transport_ ? transport_ : gCommTransport;
  if (t) t->DeliverEvent(code, param);
  else FreeEventParam(code, param);
}

void InternetLobbyLink::DeliverRecord(uint32_t code, const uint8_t* body, uint32_t length) {
  uint8_t* copy = new (std::nothrow) uint8_t[length];
  if (!copy) return;
  std::memcpy(copy, body, length);
  Deliver(code, os::lparam(reinterpret_cast<intptr_t>(copy)));
}

int InternetLobbyLink::SendRecord(const uint8_t* record, uint32_t length) {
  // Lost while the connection is not up, as on the wire of old.
  if (socket && socket->state == SOCK_CONNECTED) return socket->SendFrame(FRAME_SERVER, length, record);
  return 0;
}

int InternetLobbyLink::Open() {
  Close();
  helloSent = 0;
  loginAnswered = 0;
  {
    // A new connection: nothing asked on it yet.
    std::lock_guard<std::mutex> hold(welcomeLock_);
    welcomesOwed = 0;
    welcomeWanted = false;
  }
  socket = new (std::nothrow) LobbyServerSocket(this);
  if (!socket || !socket->Create(os::AF_INET_W, 0)) {
    delete socket;
    socket = nullptr;
    ShowMessageBox(kInetSocketFailedText, 1);
    return 0;
  }
  std::string host;
  uint16_t port = kInetServerPort;
  if (!SplitServerHost(GameServerHost(), kInetServerPort, &host, &port)) {
    state = INET_STATE_FAILED;
    Deliver(LOBBY_DISCONNECTED, 1);
    return 1;
  }
  return socket->ConnectByName(host.c_str(), port);
}

int InternetLobbyLink::Close() {
  // Not under a callback: the notification thread's lock keeps a handler
  // from running on the socket while it goes, its lookup's answer included
  // (the lookup is cancelled only as the socket is deleted).
  std::lock_guard<std::recursive_mutex> hold(SocketWindowLock());
  LobbyServerSocket* s = socket;
  socket = nullptr;
  if (s) s->link = nullptr;
  delete s;
  return 1;
}

int InternetLobbyLink::SendPlayerStatus(const PlayerStatus& given) {
  uint8_t r[kInetPlayerStatusBytes] = {};
  putleint(r, INET_PLAYER_STATUS, 4);
  WritePlayerStatus(given, r + 32);
  return SendRecord(r, sizeof r);
}

int InternetLobbyLink::SetPlayerStatus(const PlayerStatus& given) {
  bool now = false;
  {
    // Decided under the lock the connect's callback takes too, so that a
    // status given as the connection completes is neither lost nor sent
    // ahead of the hello.
    std::lock_guard<std::mutex> hold(statusLock_);
    status = given;
    now = helloSent != 0;
    if (!now) state = INET_STATE_LOGIN_PENDING;
  }
  if (now) Login();
  return 1;
}

void InternetLobbyLink::Login() {
  state = INET_STATE_LOGIN_SENT;
  const uint32_t seq = ++sequence;
  uint8_t r[kInetLoginBytes] = {};
  putleint(r, INET_LOGIN, 4);
  putleint(r + 4, seq, 4);
  {
    std::lock_guard<std::mutex> hold(statusLock_);
    WritePlayerStatus(status, r + 10);
  }
  SendRecord(r, sizeof r);
}

int InternetLobbyLink::CreateSession(SessionRecord* record) {
  if (!record) return 0;
  state = INET_STATE_CREATE_SENT;
  uint8_t r[kInetCreateSessionBytes] = {};
  putleint(r, INET_CREATE_SESSION, 4);
  WriteSessionRecord(*record, r + 4);
  {
    // Owed before it goes: the answer may come before SendRecord returns.
    std::lock_guard<std::mutex> hold(welcomeLock_);
    ++welcomesOwed;
    welcomeWanted = true;
  }
  const int sent = SendRecord(r, sizeof r);
  LeaveLobby();
  return sent;
}

bool InternetLobbyLink::AwaitsWelcome() {
  std::lock_guard<std::mutex> hold(welcomeLock_);
  return welcomeWanted && welcomesOwed;
}

int InternetLobbyLink::LeaveSession() {
  state = INET_STATE_LISTED;
  {
    // A welcome still owed for the session left is consumed when it comes.
    std::lock_guard<std::mutex> hold(welcomeLock_);
    welcomeWanted = false;
  }
  uint8_t r[kInetLeaveSessionBytes] = {};
  putleint(r, INET_LEAVE_SESSION, 4);
  putleint(r + 4, 0xFFFFFFFF, 4);
  return SendRecord(r, sizeof r);
}

int InternetLobbyLink::SendSessionPlayer(uint32_t kind, const PlayerEntry& entry) {
  uint8_t r[kInetSessionPlayerBytes] = {};
  putleint(r, kind, 4);
  putleint(r + 4, 0xFFFFFFFF, 4);
  WritePlayerEntry(entry, r + 8);
  return SendRecord(r, sizeof r);
}

int InternetLobbyLink::AddSessionPlayer(const PlayerEntry& entry) {
  return SendSessionPlayer(INET_ADD_SESSION_PLAYER, entry);
}

int InternetLobbyLink::RemoveSessionPlayer(const PlayerEntry& entry) {
  return SendSessionPlayer(INET_REMOVE_SESSION_PLAYER, entry);
}

int InternetLobbyLink::SendChat(const char* text) {
  // Longer lines are cut to their first 80 characters.
  const uint32_t n = text ? uint32_t(strnlen(text, kInetChatMax)) : 0;
  uint8_t r[8 + kInetChatMax] = {};
  putleint(r, INET_CHAT, 4);
  putleint(r + 4, n, 4);
  if (n) std::memcpy(r + 8, text, n);
  return SendRecord(r, 8 + n);
}

int InternetLobbyLink::LeaveLobby() {
  uint8_t r[kInetPresenceBytes] = {};
  putleint(r, INET_PLAYER_PRESENCE, 4);
  putleint(r + 4, sequence++, 4);
  putleint(r + 8, 0, 4);
  return SendRecord(r, sizeof r);
}

void InternetLobbyLink::Connected(int error) {
  if (error) {
    state = INET_STATE_FAILED;
    Deliver(LOBBY_DISCONNECTED, 1);
    return;
  }
  if (const os::hwnd display = windisplay.window.load()) os::showwindow(display, os::SW_RESTORE);
  if (socket && socket->GetPeerAddress(serverAddress)) SetPingTarget(getleint(serverAddress + 4, 4));
  uint8_t hello[kInetHelloBytes] = {};
  putleint(hello + 4, 2, 4);
  PutName(hello + 16, 16, gNetPlayerName);
  SendRecord(hello, sizeof hello);
  bool pending = false;
  {
    std::lock_guard<std::mutex> hold(statusLock_);
    helloSent = 1;
    pending = state == INET_STATE_LOGIN_PENDING;
    if (!pending) state = INET_STATE_CONNECTED;
  }
  if (pending) Login();
}

void InternetLobbyLink::Closed() {
  state = INET_STATE_CLOSED;
  Deliver(LOBBY_DISCONNECTED, 3);
}

void InternetLobbyLink::Received(uint32_t type, uint8_t* body, uint32_t length) {
  // Checked whole before a field is read; refused records are dropped.
  if (type != FRAME_SERVER || !CheckInetServerRecord(body, length)) {
    delete[] body;
    return;
  }
  TerminateInetNames(body, length);
  switch (getleint(body, 4)) {
    case INET_LOGIN_REPLY: {
      const bool accepted = getleint(body + 4, 4) != 0;
      const bool hasText = getleint(body + 32, 4) > 0;
      if (accepted) {
        // Once per connection: a later answer would have the lobby publish
        // its status again, and the server answer that, for ever.
        if (loginAnswered.exchange(1)) break;
        Deliver(LOBBY_DISCONNECTED, 0);
        if (hasText) Deliver(LOBBY_SERVER_MESSAGE, os::lparam(reinterpret_cast<intptr_t>(CopyInetText(body, length))));
      } else {
        Deliver(LOBBY_DISCONNECTED, 5);
        if (hasText) Deliver(LOBBY_SERVER_MESSAGE, os::lparam(reinterpret_cast<intptr_t>(CopyInetText(body, length))));
        Deliver(LOBBY_DISCONNECTED, 5);
      }
      break;
    }
    case INET_LOBBY_PLAYERS:
      DeliverRecord(LOBBY_SERVER_RECORD, body, length);
      break;
    case INET_SESSION_LIST: {
      const uint32_t flags = getleint(body + 8, 4);
      const uint32_t count = getleint(body + 14, 2);
      if (flags & 1) sessions.Clear();
      for (uint32_t i = 0; i < count; ++i) {
        SessionRecord r;
        ReadSessionRecord(body + kInetSessionListRecords + i * kInetSessionRecordBytes, &r);
        sessions.Add(r);
      }
      if (flags & 2) {
        state = INET_STATE_LISTED;
        Deliver(LOBBY_SESSION_LIST, 0);
      }
      break;
    }
    case INET_WELCOME: {
      bool mine = false;
      {
        std::lock_guard<std::mutex> hold(welcomeLock_);
        if (!welcomesOwed) {
          LogRefused("A game server's welcome to no session this machine created: dropped");
          break;
        }
        // The answer to the oldest creation owed: the current session's
        // only when no later creation is owed one and it was not left.
        mine = --welcomesOwed == 0 && welcomeWanted;
        if (mine) welcomeWanted = false;
      }
      if (!mine) {
        LogRefused("A game server's welcome to a session this machine has left: dropped");
        break;
      }
      const uint32_t sessionId = getleint(body + 8, 4);
      const uint32_t eventId = getleint(body + 12, 4);
      ownId = sessionId;
      gCurrentSession.sessionId = sessionId;
      if (eventId) {
        // The creator's group, made with no event of its own, is the
        // event's from now on (its club-house names the tournament).
        gCurrentSession.eventId = eventId;
        CopyField(gCurrentSession.name, sizeof gCurrentSession.name, reinterpret_cast<const char*>(body + 16));
        if (body[48])
          CopyField(gCurrentEvent.name, sizeof gCurrentEvent.name, reinterpret_cast<const char*>(body + 48));
      }
      gCurrentEvent.eventId = eventId;
      Deliver(LOBBY_LOGGED_IN, os::lparam(sessionId));
      break;
    }
    case INET_CHAT:
      Deliver(LOBBY_CHAT, os::lparam(reinterpret_cast<intptr_t>(CopyInetText(body, length))));
      break;
    case INET_PLAYER_PRESENCE:
      DeliverRecord(LOBBY_PLAYER_INFO, body, length);
      break;
    case INET_SESSION_UPDATE: {
      // The list keeps the current copy of each row, and drops a row the
      // server withdraws.
      SessionRecord r;
      ReadSessionRecord(body + 12, &r);
      if (getleint(body + 8, 4)) sessions.Add(r);
      else sessions.Remove(r.sessionId, r.eventId);
      DeliverRecord(LOBBY_SESSION_UPDATE, body, length);
      break;
    }
    case INET_OPERATOR_MESSAGE:
      Deliver(LOBBY_OPERATOR_MESSAGE, os::lparam(reinterpret_cast<intptr_t>(CopyInetText(body, length))));
      break;
    default:
      break;
  }
  delete[] body;
}
