/*
 * Runs a small game lobby on the loopback address from one background thread, keeping players and
 * sessions in memory and telling clients on the same course about changes. Run polls the sockets,
 * cuts the received bytes into frames and passes them to Handle, whose replies go through Send
 * into a per-connection queue that Flush empties. The public methods may be called from other
 * threads and share the state under mutex_; operator messages and the release of welcomes are left
 * for Run's next turn. Handle, Send and the other helpers take no lock themselves, because Run
 * already holds it. A failing connection is marked closing and removed at the end of the turn, so
 * loops over the connections stay valid.
 */
#include "tests/servers/game_service.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

#include "tests/servers/loopback.h"

namespace fmserver {

namespace {

// The kind is the first little-endian word of a record's body. Kinds 0 to 4 come from clients,
// chat and presence go both ways, and the rest are sent by the server.
constexpr uint32_t kHello = 0, kStatus = 1, kLogin = 2, kCreate = 3, kLeave = 4, kLoginReply = 5, kPlayers = 7,
                   kList = 8, kWelcome = 9, kChat = 0xd, kPresence = 0xe, kUpdate = 0xf, kOperator = 0x10;
// Offsets the code uses in a session record: session id 0, event id 4, name 8, mode 44, course 48,
// host address 84. A player entry holds the id, a word set to 1 and a 16-byte name.
constexpr size_t kRecord = 192, kEntry = 24;
// Largest body length a frame header may announce; a larger one closes the connection before its
// bytes are gathered.
constexpr uint32_t kMaxBody = 64 * 1024;
// What may wait for a connection that reads too slowly before it is let
// go: well above a full session list or a run of chat.
constexpr size_t kMaxQueued = 1024 * 1024;

// The text follows its length without a terminator: "Hi" gives 10 bytes, namely the kind, the
// length 2 and two characters.
std::vector<uint8_t> Text(uint32_t kind, const std::string& text) {
  std::vector<uint8_t> b(8 + text.size(), 0);
  PutLe32(b.data(), kind);
  PutLe32(b.data() + 4, uint32_t(text.size()));
  std::memcpy(b.data() + 8, text.data(), text.size());
  return b;
}

// A player's presence (1 come, 0 gone) as the others' lobbies read it.
std::vector<uint8_t> Presence(uint32_t present, const GamePlayer& player) {
  std::vector<uint8_t> p(40, 0);
  PutLe32(p.data(), kPresence);
  PutLe32(p.data() + 8, present);
  PutLe32(p.data() + 16, player.id);
  PutField(p.data() + 24, 16, player.name);
  return p;
}

}  // namespace

// Owned by conns_ through a raw pointer: made in Run when a client is accepted, deleted there when
// it closes or in Stop.
struct GameService::Conn {
  int fd = -1;
  uint32_t ip = 0;  // network order
  GamePlayer player;
  // Bytes received that do not yet make up a whole frame.
  std::vector<uint8_t> in;
  // Framed records not yet taken by the connection's buffers.
  std::vector<uint8_t> out;
  // A hostedSession of 0 means there is nothing to withdraw.
  uint32_t hostedSession = 0, hostedEvent = 0;
  // Ends further frames and sends; the deletion waits for the end of Run's turn because callers
  // still hold references.
  bool closing = false;
  std::vector<std::vector<uint8_t>> heldWelcomes;
};

bool ParseGameFault(const std::string& text, GameFault* out) {
  static const struct {
    const char* name;
    GameFault fault;
  } kNames[] = {{"none", GameFault::None},           {"refuse", GameFault::RefuseLogin},
                {"stall", GameFault::Stall},         {"close", GameFault::CloseAfterHello},
                {"malformed", GameFault::MalformedFrame}, {"every-login", GameFault::AnswerEveryLogin},
                {"hold-welcomes", GameFault::HoldWelcomes}};
  // An unknown name returns false and leaves *out untouched.
  for (const auto& n : kNames)
    if (text == n.name) {
      *out = n.fault;
      return true;
    }
  return false;
}

bool GameService::Start(uint16_t port) {
  listener_ = ListenLoopback(port, &port_);
  if (listener_ < 0) return false;
  // Cleared before the thread starts, since Run tests it first.
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void GameService::Stop() {
  stop_ = true;
  // Joined before mutex_ is taken: Run needs the lock to finish its turn, so holding it here would
  // deadlock. The wait is normally about one 50 ms poll.
  if (thread_.joinable()) thread_.join();
  CloseSocket(listener_);
  listener_ = -1;
  std::lock_guard<std::mutex> hold(mutex_);
  for (Conn* c : conns_) {
    CloseSocket(c->fd);
    delete c;
  }
  conns_.clear();
}

std::string GameService::HostSetting() const { return "127.0.0.1:" + std::to_string(port_); }

void GameService::SetRefusalText(const std::string& text) {
  std::lock_guard<std::mutex> hold(mutex_);
  refusal_ = text;
}

void GameService::AddSession(const std::vector<uint8_t>& record) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<uint8_t> r = record;
  // SessionUpdate and SendLobby copy whole records, so a short one is padded with zeros and a long
  // one cut to 192 bytes. Lobbies already open are not told of the addition.
  r.resize(kRecord, 0);
  sessions_.push_back(r);
}

void GameService::SendOperatorMessage(const std::string& text) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Run sends it on its next turn to each connection, logged in or not.
  operatorQueue_.push_back(text);
}

void GameService::ReleaseWelcomes() {
  std::lock_guard<std::mutex> hold(mutex_);
  // Lasts for one turn of Run: welcomes held after that wait for another call.
  releaseWelcomes_ = true;
}

int GameService::HeldWelcomes() {
  std::lock_guard<std::mutex> hold(mutex_);
  int n = 0;
  for (Conn* c : conns_) n += int(c->heldWelcomes.size());
  return n;
}

std::vector<GamePlayer> GameService::Players() {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<GamePlayer> out;
  for (Conn* c : conns_) out.push_back(c->player);
  return out;
}

std::vector<uint32_t> GameService::KindsReceived() {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<uint32_t> kinds;
  // Handle drops bodies under four bytes before recording them, so the kind can be read from each.
  for (const auto& r : records_) kinds.push_back(GetLe32(r.data()));
  return kinds;
}

std::vector<std::vector<uint8_t>> GameService::RecordsReceived() {
  std::lock_guard<std::mutex> hold(mutex_);
  return records_;
}

int GameService::Connections() {
  std::lock_guard<std::mutex> hold(mutex_);
  return int(conns_.size());
}

std::vector<std::vector<uint8_t>> GameService::Sessions() {
  std::lock_guard<std::mutex> hold(mutex_);
  return sessions_;
}

// Queued and written as far as the connection takes it now: one client
// that does not read must not hold up the server's one thread.
void GameService::Send(Conn& c, const std::vector<uint8_t>& body) {
  if (c.closing) return;
  // The 8 header bytes count too: with 1,048,000 bytes waiting, a 600-byte body makes 1,048,608,
  // over the limit of 1,048,576, and the connection is given up.
  if (c.out.size() + 8 + body.size() > kMaxQueued) {
    c.closing = true;
    return;
  }
  uint8_t head[8];
  PutLe32(head, uint32_t(body.size()));
  // The second header word is the frame type; Run likewise handles only frames of type 0.
  PutLe32(head + 4, 0);
  c.out.insert(c.out.end(), head, head + 8);
  c.out.insert(c.out.end(), body.begin(), body.end());
  Flush(c);
}

void GameService::Flush(Conn& c) {
  size_t sent = 0;
  while (sent < c.out.size()) {
    const long k = WriteSome(c.fd, c.out.data() + sent, c.out.size() - sent);
    if (k < 0) c.closing = true;
    // Zero means the socket takes no more now; the rest stays queued, and Run then polls for
    // POLLOUT.
    if (k <= 0) break;
    sent += size_t(k);
  }
  c.out.erase(c.out.begin(), c.out.begin() + long(sent));
}

void GameService::SendToCourse(const std::string& course, const std::vector<uint8_t>& body, const Conn* except) {
  // Only players who have logged in are told; a null except includes the sender.
  for (Conn* o : conns_)
    if (o != except && o->player.logins > 0 && o->player.course == course) Send(*o, body);
}

std::vector<uint8_t> GameService::SessionUpdate(uint32_t active, const std::vector<uint8_t>& record) {
  std::vector<uint8_t> b(12 + kRecord, 0);
  PutLe32(b.data(), kUpdate);
  // 1 announces a session, 0 withdraws it. The record must hold at least 192 bytes.
  PutLe32(b.data() + 8, active);
  std::copy(record.begin(), record.begin() + kRecord, b.begin() + 12);
  return b;
}

void GameService::SendLobby(Conn& c) {
  const std::string& course = c.player.course;
  std::vector<const Conn*> here;
  // The list includes the receiving player too, if present.
  for (const Conn* o : conns_)
    if (o->player.logins > 0 && o->player.course == course && o->player.present) here.push_back(o);
  std::vector<uint8_t> players(48 + here.size() * kEntry, 0);
  PutLe32(players.data(), kPlayers);
  PutLe32(players.data() + 4, 1);  // clear the list first
  // The count sits just before the entries: two players make 48 + 2 * 24 = 96 bytes.
  PutLe16(players.data() + 46, uint16_t(here.size()));
  for (size_t i = 0; i < here.size(); ++i) {
    uint8_t* e = players.data() + 48 + i * kEntry;
    PutLe32(e, here[i]->player.id);
    PutLe32(e + 4, 1);
    PutField(e + 8, 16, here[i]->player.name);
  }
  Send(c, players);

  std::vector<const std::vector<uint8_t>*> list;
  for (const auto& r : sessions_)
    if (FieldText(r.data() + 48, 32) == course) list.push_back(&r);
  if (fault_ == GameFault::MalformedFrame) {
    // A count of three records with room for one.
    std::vector<uint8_t> bad(16 + kRecord, 0);
    PutLe32(bad.data(), kList);
    PutLe32(bad.data() + 8, 3);
    PutLe16(bad.data() + 14, 3);
    Send(c, bad);
    return;
  }
  const uint32_t per = perRecord_;
  size_t at = 0;
  // Runs at least once, so an empty list still sends one record with both flags (3). With
  // perRecord_ 10 and 25 sessions, three records carry 10, 10 and 5 with flags 1, 0 and 2.
  // perRecord_ must be at least 1 for the loop to advance.
  do {
    const size_t n = std::min<size_t>(per, list.size() - at);
    std::vector<uint8_t> b(16 + n * kRecord, 0);
    PutLe32(b.data(), kList);
    const bool last = at + n >= list.size();
    PutLe32(b.data() + 8, (at == 0 ? 1u : 0u) | (last ? 2u : 0u));
    PutLe16(b.data() + 14, uint16_t(n));
    for (size_t i = 0; i < n; ++i) std::copy(list[at + i]->begin(), list[at + i]->end(), b.begin() + 16 + long(i * kRecord));
    Send(c, b);
    at += n;
  } while (at < list.size());
}

void GameService::Withdraw(Conn& c) {
  if (!c.hostedSession) return;
  for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
    if (GetLe32(it->data()) == c.hostedSession) {
      // Copied before the erase because the update still needs its bytes. An event's own entry has
      // session id 0, so it never matches and stays listed.
      const std::vector<uint8_t> record = *it;
      sessions_.erase(it);
      SendToCourse(c.player.course, SessionUpdate(0, record), nullptr);
      break;
    }
  c.hostedSession = 0;
}

// The lobbies of a course the player leaves hear that it has gone from
// them, as when its connection ends.
void GameService::MoveToCourse(Conn& c, const std::string& course) {
  // Clients repeat their course in each status and login; an unchanged one must not announce a
  // departure.
  if (course == c.player.course) return;
  // Sent before the course changes, as SendToCourse picks its receivers by the old name.
  if (c.player.present && c.player.logins > 0) SendToCourse(c.player.course, Presence(0, c.player), &c);
  c.player.course = course;
}

void GameService::Handle(Conn& c, const uint8_t* b, uint32_t n) {
  if (n < 4) return;
  const uint32_t kind = GetLe32(b);
  // Recorded before the fault is looked at, so a stalled server still shows what it received.
  records_.emplace_back(b, b + n);
  const GameFault fault = fault_;
  if (fault == GameFault::Stall) return;
  switch (kind) {
    case kHello:
      // A shorter hello is accepted but leaves the name as it was.
      if (n >= 32) c.player.name = FieldText(b + 16, 16);
      if (fault == GameFault::CloseAfterHello) c.closing = true;
      break;
    case kStatus:
      // The course field ends at 36 + 32 = 68.
      if (n < 68) return;
      c.player.gameMode = GetLe16(b + 32);
      c.player.level = GetLe16(b + 34);
      // Moving first lets the old course hear of the departure before the new one hears of the
      // arrival.
      MoveToCourse(c, FieldText(b + 36, 32));
      ++c.player.statuses;
      c.player.present = true;
      if (c.player.logins > 0) SendToCourse(c.player.course, Presence(1, c.player), &c);
      break;
    case kLogin: {
      if (n < 46) return;
      c.player.gameMode = GetLe16(b + 10);
      c.player.level = GetLe16(b + 12);
      MoveToCourse(c, FieldText(b + 14, 32));
      // The old count is compared, so only the first login is 0. Later ones get the lobby lists
      // again without a login reply, unless the every-login fault is set.
      const bool first = c.player.logins++ == 0;
      if (first || fault == GameFault::AnswerEveryLogin) {
        const bool refuse = fault == GameFault::RefuseLogin;
        const std::string text = refuse ? refusal_ : std::string("Welcome, ") + c.player.name + ".";
        std::vector<uint8_t> r(36 + text.size(), 0);
        PutLe32(r.data(), kLoginReply);
        PutLe32(r.data() + 4, refuse ? 0 : 1);
        PutLe32(r.data() + 32, uint32_t(text.size()));
        std::memcpy(r.data() + 36, text.data(), text.size());
        Send(c, r);
        if (refuse) return;
      }
      SendLobby(c);
      break;
    }
    case kCreate: {
      if (n < 4 + kRecord) return;
      std::vector<uint8_t> record(b + 4, b + 4 + kRecord);
      // The players reach the host at the address it connected from.
      std::memcpy(record.data() + 80 + 4, &c.ip, 4);
      // A connection hosts one session at a time. Withdrawing the old one first also keeps it out
      // of the group count below.
      Withdraw(c);
      uint32_t eventId = GetLe32(record.data() + 4);
      const uint16_t mode = GetLe16(record.data() + 44);
      std::string eventName;
      // A new tournament makes two records: the event, with session id 0, and its first group. A
      // name of "Cup" lists "Cup" and "Cup group 1".
      if (mode == 0 && eventId == 0) {
        eventId = nextEvent_++;
        std::vector<uint8_t> event = record;
        PutLe32(event.data(), 0);
        PutLe32(event.data() + 4, eventId);
        std::memset(event.data() + 96, 0, kRecord - 96);
        sessions_.push_back(event);
        SendToCourse(c.player.course, SessionUpdate(1, event), nullptr);
        eventName = FieldText(record.data() + 8, 32);
        PutField(record.data() + 8, 32, eventName + " group 1");
        c.hostedEvent = eventId;
      } else if (eventId) {
        // A group added to the tournament comes without a name: it is
        // numbered after the event's groups, as the creator's is.
        int groups = 0;
        // Session id 0 marks the event itself, which supplies the name; the others count as
        // groups. With two already listed, a nameless newcomer becomes group 3.
        for (const auto& r : sessions_) {
          if (GetLe32(r.data() + 4) != eventId) continue;
          if (GetLe32(r.data()) == 0)
            eventName = FieldText(r.data() + 8, 32);
          else
            ++groups;
        }
        if (FieldText(record.data() + 8, 32).empty() && !eventName.empty())
          PutField(record.data() + 8, 32, eventName + " group " + std::to_string(groups + 1));
      }
      const uint32_t sessionId = nextSession_++;
      // The server's ids overwrite whatever the client put in these fields.
      PutLe32(record.data(), sessionId);
      PutLe32(record.data() + 4, eventId);
      sessions_.push_back(record);
      c.hostedSession = sessionId;
      std::vector<uint8_t> w(80, 0);
      PutLe32(w.data(), kWelcome);
      PutLe32(w.data() + 8, sessionId);
      PutLe32(w.data() + 12, eventId);
      PutField(w.data() + 16, 32, FieldText(record.data() + 8, 32));
      PutField(w.data() + 48, 32, eventName);
      // Only the host's welcome waits; the session is already listed and is announced to the
      // course below.
      if (fault == GameFault::HoldWelcomes) c.heldWelcomes.push_back(w);
      else Send(c, w);
      SendToCourse(c.player.course, SessionUpdate(1, record), nullptr);
      break;
    }
    case kLeave:
      Withdraw(c);
      break;
    case kChat: {
      if (n < 8) return;
      // The stated length is capped by the bytes present: a 20-byte body claiming 100 yields 12.
      const uint32_t len = std::min<uint32_t>(GetLe32(b + 4), n - 8);
      const std::string text(reinterpret_cast<const char*>(b + 8), len);
      // Chat goes to logged-in players on every course, the sender included.
      for (Conn* o : conns_)
        if (o->player.logins > 0) Send(*o, Text(kChat, text));
      break;
    }
    case kPresence:
      if (n < 12) return;
      // Only a departure is acted on; a player becomes present again through a status record.
      if (GetLe32(b + 8) == 0) {
        c.player.present = false;
        SendToCourse(c.player.course, Presence(0, c.player), &c);
      }
      break;
    default:
      break;
  }
}

void GameService::Run() {
  // With no descriptor free the listener stays readable: it is left out of
  // the poll for a few turns rather than asked again at once.
  bool toldFull = false;
  // Set to 2 when full, it keeps the listener out of the next two polls, at most about 100 ms.
  int restTurns = 0;
  while (!stop_) {
    std::vector<pollfd> fds;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      // poll skips a negative descriptor but keeps its slot, so index 0 is still the listener's.
      fds.push_back(pollfd{restTurns > 0 ? -1 : listener_, POLLIN, 0});
      // POLLOUT is asked for only while bytes wait; otherwise an idle writable socket would end
      // each poll at once.
      for (Conn* c : conns_) fds.push_back(pollfd{c->fd, short(c->out.empty() ? POLLIN : POLLIN | POLLOUT), 0});
      for (const std::string& text : operatorQueue_)
        for (Conn* c : conns_) Send(*c, Text(kOperator, text));
      operatorQueue_.clear();
      if (releaseWelcomes_)
        for (Conn* c : conns_) {
          for (const auto& w : c->heldWelcomes) Send(*c, w);
          c->heldWelcomes.clear();
        }
      releaseWelcomes_ = false;
    }
    ::poll(fds.data(), fds.size(), 50);
    // The lock is not held during the poll, so other threads can queue work or read state
    // meanwhile.
    std::lock_guard<std::mutex> hold(mutex_);
    if (restTurns > 0) --restTurns;
    if (fds[0].revents & POLLIN) {
      bool full = false;
      const int fd = AcceptWithin(listener_, 0, &full);
      if (full) restTurns = 2;
      if (full || fd >= 0) TellDescriptors("game server", full, &toldFull);
      if (fd >= 0) {
        Conn* c = new Conn;
        c->fd = fd;
        c->player.id = nextPlayer_++;
        PeerAddress(fd, &c->ip, nullptr);
        conns_.push_back(c);
      }
    }
    // A client accepted just above has no entry in fds and is first read on the next turn.
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLOUT | POLLHUP | POLLERR))) continue;
      auto it = std::find_if(conns_.begin(), conns_.end(), [&](Conn* c) { return c->fd == fds[i].fd; });
      if (it == conns_.end()) continue;
      Conn& c = **it;
      if (fds[i].revents & POLLOUT) Flush(c);
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      uint8_t buf[4096];
      const int k = ReadSome(c.fd, buf, sizeof buf, 0);
      // A result of -1 leaves the connection open; 0 or another negative value ends it.
      if (k <= 0 && k != -1) {
        c.closing = true;
        continue;
      }
      if (k > 0) c.in.insert(c.in.end(), buf, buf + k);
      // One read may bring several frames or part of one. A length of 12 needs 20 bytes in all;
      // until they arrive, the loop leaves the bytes for a later turn.
      while (c.in.size() >= 8 && !c.closing) {
        const uint32_t length = GetLe32(c.in.data());
        if (length > kMaxBody) {
          c.closing = true;
          break;
        }
        if (c.in.size() < 8 + size_t(length)) break;
        const std::vector<uint8_t> body(c.in.begin() + 8, c.in.begin() + 8 + length);
        const uint32_t type = GetLe32(c.in.data() + 4);
        c.in.erase(c.in.begin(), c.in.begin() + 8 + length);
        // Frames of another type are consumed but ignored.
        if (type == 0) Handle(c, body.data(), uint32_t(body.size()));
      }
    }
    // Connections that ended: their session is withdrawn.
    for (auto it = conns_.begin(); it != conns_.end();) {
      if (!(*it)->closing) {
        ++it;
        continue;
      }
      Conn* c = *it;
      // Taken out of the list before the notices go out, so they are not sent to the closing
      // connection; it is deleted last because they still read its player.
      it = conns_.erase(it);
      Withdraw(*c);
      // A player gone without a presence record (the client's Close sends
      // none; a killed program sends nothing) is gone from the others' lists.
      if (c->player.present && c->player.logins > 0) SendToCourse(c->player.course, Presence(0, c->player), c);
      CloseSocket(c->fd);
      delete c;
    }
  }
}

}  // namespace fmserver
