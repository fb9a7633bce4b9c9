// The Internet lobby link against the loopback game server: the order of
// its first records, the events the server's answers raise, the session
// it creates, the lobby's relays, the server's faults, and a table of
// malformed records that must be dropped unread.
#include "net/internet_lobby_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/sys/byteorder.h"
#include "net/club_house.h"
#include "net/comm.h"
#include "net/golf_socket.h"
#include "net/inet_records.h"
#include "net/lobby_link.h"
#include "net/net_transport.h"
#include "net/net_golfer.h"
#include "tests/servers/game_service.h"
#include "tests/servers/loopback.h"
#include "tests/support/loopback_transport.h"
#include "tests/support/laid_bytes.h"

namespace {

using fmtest::PutText;
using fmtest::PutWord;

using fmserver::GameFault;
using fmserver::GameService;

struct Event {
  uint32_t code;
  os::lparam param;
  std::string text;            // for the text events
  std::vector<uint8_t> block;  // for the record events (its first bytes)
};

bool IsTextEvent(uint32_t code) {
  return code == LOBBY_SERVER_MESSAGE || code == LOBBY_CHAT || code == LOBBY_OPERATOR_MESSAGE;
}
bool IsRecordEvent(uint32_t code) {
  return code == LOBBY_SERVER_RECORD || code == LOBBY_SESSION_UPDATE || code == LOBBY_PLAYER_INFO;
}

PlayerStatus Status(const char* course, uint16_t mode = 3, uint16_t level = 1) {
  PlayerStatus s{};
  s.gameMode = mode;
  s.level = level;
  std::strncpy(s.course, course, sizeof s.course - 1);
  return s;
}

// One lobby: a link, the transport its events go to, and what came. The
// link is the lobby's own until it is handed over (to gLobbyLink).
template <class Transport>
struct LobbyOf {
  Transport transport;
  std::unique_ptr<InternetLobbyLink> owned = std::make_unique<InternetLobbyLink>(&transport);
  InternetLobbyLink& link = *owned;
  std::vector<Event> events;

  // Takes the waiting events.
  void Take() {
    os::Msg m;
    while (transport.GetEvent(&m)) {
      Event e{uint32_t(m.wp), m.lp, {}, {}};
      if (IsTextEvent(e.code) && m.lp) e.text = reinterpret_cast<const char*>(m.lp);
      if (IsRecordEvent(e.code) && m.lp) {
        const auto* b = reinterpret_cast<const uint8_t*>(m.lp);
        e.block.assign(b, b + 40);
      }
      FreeEventParam(e.code, m.lp);
      events.push_back(e);
    }
  }
  // Waits (up to 10 s) until pred holds of the events so far.
  bool WaitFor(const std::function<bool(const std::vector<Event>&)>& pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      Take();
      if (pred(events)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }
  bool WaitForCode(uint32_t code, os::lparam param = -1) {
    return WaitFor([&](const std::vector<Event>& es) {
      for (const Event& e : es)
        if (e.code == code && (param == -1 || e.param == param)) return true;
      return false;
    });
  }
  int Count(uint32_t code, os::lparam param = -1) {
    int n = 0;
    for (const Event& e : events) n += e.code == code && (param == -1 || e.param == param);
    return n;
  }
  std::vector<uint32_t> Codes() {
    std::vector<uint32_t> out;
    for (const Event& e : events) out.push_back(e.code);
    return out;
  }
};

using Lobby = LobbyOf<LoopbackTransport>;

bool Eventually(const std::function<bool()>& pred) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

class InternetLink : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartSocketWindow(), 1);
    ASSERT_TRUE(server.Start());
    ASSERT_EQ(SetGameServerHost(0, server.HostSetting().c_str()), 1);
    std::strcpy(gNetPlayerName, "Ann");
    savedSession = gCurrentSession;
    savedEvent = gCurrentEvent;
  }
  void TearDown() override {
    server.Stop();
    SetGameServerHost(1, nullptr);
    gCurrentSession = savedSession;
    gCurrentEvent = savedEvent;
    StopSocketWindow();
  }
  // Opens the link with a status given first, as the lobby screen does,
  // and waits for the accepted login and the complete list.
  template <class L>
  void Enter(L& lobby, const char* course = "MARVEN") {
    const PlayerStatus s = Status(course);
    {
      // The connection completes after the first publication, whatever the
      // machine's speed: its handler waits for the notification thread's
      // lock (on a loaded machine it came between them, and that status
      // went out after the hello).
      std::lock_guard<std::recursive_mutex> hold(SocketWindowLock());
      ASSERT_EQ(lobby.link.Open(), 1);
      lobby.link.SendPlayerStatus(s);
      lobby.link.SetPlayerStatus(s);
    }
    ASSERT_TRUE(lobby.WaitForCode(LOBBY_DISCONNECTED, 0));
    // The lobby publishes again once the login is accepted.
    lobby.link.SendPlayerStatus(s);
    lobby.link.SetPlayerStatus(s);
    // Each login is answered with the list: the second one's is awaited.
    ASSERT_TRUE(lobby.WaitFor([](const std::vector<Event>& es) {
      int n = 0;
      for (const Event& e : es) n += e.code == LOBBY_SESSION_LIST;
      return n >= 2;
    }));
  }
  std::vector<uint8_t> Session(uint32_t id, uint32_t eventId, const char* name, const char* course = "MARVEN") {
    std::vector<uint8_t> r(192, 0);
    putle32(r.data(), id);
    putle32(r.data() + 4, eventId);
    std::strcpy(reinterpret_cast<char*>(r.data() + 8), name);
    putle16(r.data() + 44, 3);
    std::strcpy(reinterpret_cast<char*>(r.data() + 48), course);
    return r;
  }

  GameService server;
  SessionRecord savedSession{}, savedEvent{};
};

TEST_F(InternetLink, LogsInRightAfterHelloWithSequenceOne) {
  Lobby lobby;
  Enter(lobby);
  const auto records = server.RecordsReceived();
  ASSERT_GE(records.size(), 4u);
  EXPECT_EQ(getle32(records[0].data()), INET_HELLO) << "the status of the first publication is lost";
  ASSERT_EQ(records[0].size(), kInetHelloBytes);
  EXPECT_EQ(getle32(records[0].data() + 4), 2u);
  EXPECT_STREQ(reinterpret_cast<const char*>(records[0].data() + 16), "Ann");
  EXPECT_EQ(getle32(records[1].data()), INET_LOGIN);
  ASSERT_EQ(records[1].size(), kInetLoginBytes);
  EXPECT_EQ(getle32(records[1].data() + 4), 1u) << "sequence 1";
  EXPECT_EQ(getle16(records[1].data() + 10), 3u);
  EXPECT_STREQ(reinterpret_cast<const char*>(records[1].data() + 14), "MARVEN");
  // The second publication sends both.
  EXPECT_EQ(getle32(records[2].data()), INET_PLAYER_STATUS);
  EXPECT_EQ(records[2].size(), kInetPlayerStatusBytes);
  EXPECT_EQ(getle32(records[3].data()), INET_LOGIN);
  EXPECT_EQ(getle32(records[3].data() + 4), 2u);
  ASSERT_EQ(server.Players().size(), 1u);
  EXPECT_EQ(server.Players()[0].name, "Ann");
  EXPECT_EQ(lobby.Count(LOBBY_DISCONNECTED, 0), 1);
  EXPECT_EQ(lobby.Count(LOBBY_SERVER_MESSAGE), 1) << "the welcome text";
  // Leaving the lobby: presence 0 with the counter before it grows.
  lobby.link.LeaveLobby();
  ASSERT_TRUE(Eventually([&] { return server.RecordsReceived().size() >= records.size() + 1; }));
  const auto after = server.RecordsReceived();
  EXPECT_EQ(getle32(after.back().data()), INET_PLAYER_PRESENCE);
  EXPECT_EQ(getle32(after.back().data() + 4), 2u);
  EXPECT_EQ(getle32(after.back().data() + 8), 0u);
}

// Every record the client sends, against bytes laid out by hand: kinds,
// little-endian words, reserved bytes zero, names NUL-padded in their
// fields, the chat's counted text without a terminator.
TEST_F(InternetLink, TheClientsRecordsAreTheirLayoutsByteForByte) {
  using Bytes = std::vector<uint8_t>;
  // The status of Enter: mode 3, level 1, "MARVEN".
  auto status = [&](Bytes& b, size_t at) {
    b[at] = 3;
    b[at + 2] = 1;
    PutText(b, at + 4, "MARVEN");
  };
  Bytes hello(32, 0), login(46, 0), playerStatus(68, 0);
  PutWord(hello, 4, 2);
  PutText(hello, 16, "Ann");
  PutWord(login, 0, 2);
  PutWord(login, 4, 1);
  status(login, 10);
  PutWord(playerStatus, 0, 1);
  status(playerStatus, 32);

  Lobby lobby;
  Enter(lobby);
  SessionRecord game{};
  game.sessionId = 0x01020304;
  game.eventId = 0x0A0B0C0D;
  CopyField(game.name, sizeof game.name, "Evening Four");
  game.gameMode = 6;
  game.level = 2;
  CopyField(game.course, sizeof game.course, "MARVEN");
  game.hostAddress[0] = 2;
  game.hostAddress[2] = 0x9C;
  game.hostAddress[3] = 0x40;
  game.hostAddress[4] = 127;
  game.hostAddress[7] = 1;
  game.players[1].playerId = 0x11223344;
  game.players[1].flags = 1;
  CopyField(game.players[1].name, sizeof game.players[1].name, "Bo");
  PlayerEntry entry{};
  entry.playerId = 0x55;
  entry.flags = 1;
  CopyField(entry.name, sizeof entry.name, "Cy");
  const size_t before = server.RecordsReceived().size();
  lobby.link.CreateSession(&game);
  lobby.link.AddSessionPlayer(entry);
  lobby.link.RemoveSessionPlayer(entry);
  lobby.link.SendChat(std::string(90, 'c').c_str());
  lobby.link.LeaveSession();

  Bytes create(196, 0), presence(76, 0), add(32, 0), remove(32, 0), chat(88, 'c'), leave(8, 0);
  PutWord(create, 0, 3);
  PutWord(create, 4, 0x01020304);
  PutWord(create, 8, 0x0A0B0C0D);
  PutText(create, 12, "Evening Four");
  create[4 + 44] = 6;
  create[4 + 46] = 2;
  PutText(create, 4 + 48, "MARVEN");
  std::memcpy(create.data() + 4 + 80, game.hostAddress, 16);
  PutWord(create, 4 + 96 + 24, 0x11223344);
  PutWord(create, 4 + 96 + 28, 1);
  PutText(create, 4 + 96 + 32, "Bo");
  PutWord(presence, 0, 0xe);
  PutWord(presence, 4, 2);  // the counter after the two logins, used before it grows
  auto entryRecord = [&](Bytes& b, uint32_t kind) {
    PutWord(b, 0, kind);
    PutWord(b, 4, 0xFFFFFFFF);
    PutWord(b, 8, 0x55);
    PutWord(b, 12, 1);
    PutText(b, 16, "Cy");
  };
  entryRecord(add, 0xb);
  entryRecord(remove, 0xc);
  PutWord(chat, 0, 0xd);
  PutWord(chat, 4, 80);
  PutWord(leave, 0, 4);
  PutWord(leave, 4, 0xFFFFFFFF);

  std::vector<Bytes> records;
  ASSERT_TRUE(Eventually([&] { return (records = server.RecordsReceived()).size() >= before + 6; }));
  EXPECT_EQ(records[0], hello);
  EXPECT_EQ(records[1], login);
  EXPECT_EQ(records[2], playerStatus);
  const Bytes* const want[] = {&create, &presence, &add, &remove, &chat, &leave};
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(records[before + i], *want[i]) << "record " << i;
}

TEST_F(InternetLink, ARefusedLoginGivesFiveTextFive) {
  server.SetFault(GameFault::RefuseLogin);
  server.SetRefusalText("Closed for the night.");
  Lobby lobby;
  const PlayerStatus s = Status("MARVEN");
  ASSERT_EQ(lobby.link.Open(), 1);
  lobby.link.SetPlayerStatus(s);
  ASSERT_TRUE(lobby.WaitFor([](const std::vector<Event>& es) { return es.size() >= 3; }));
  ASSERT_EQ(lobby.events.size(), 3u);
  EXPECT_EQ(lobby.events[0].code, LOBBY_DISCONNECTED);
  EXPECT_EQ(lobby.events[0].param, 5);
  EXPECT_EQ(lobby.events[1].code, LOBBY_SERVER_MESSAGE);
  EXPECT_EQ(lobby.events[1].text, "Closed for the night.");
  EXPECT_EQ(lobby.events[2].code, LOBBY_DISCONNECTED);
  EXPECT_EQ(lobby.events[2].param, 5);
}

TEST_F(InternetLink, ASessionListInPartsIsAnnouncedOnce) {
  for (uint32_t i = 1; i <= 3; ++i) server.AddSession(Session(10 + i, 0, ("Game " + std::to_string(i)).c_str()));
  server.AddSession(Session(20, 0, "Elsewhere", "OTHER"));
  server.SetSessionsPerRecord(2);
  Lobby lobby;
  const PlayerStatus s = Status("MARVEN");
  ASSERT_EQ(lobby.link.Open(), 1);
  lobby.link.SetPlayerStatus(s);
  ASSERT_TRUE(lobby.WaitForCode(LOBBY_SESSION_LIST));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  lobby.Take();
  EXPECT_EQ(lobby.Count(LOBBY_SESSION_LIST), 1) << "by the record that completes it, not per part";
  EXPECT_EQ(lobby.link.State(), INET_STATE_LISTED);
  ASSERT_EQ(lobby.link.sessions.GetCount(), 3u) << "the other course's left out";
  SessionRecord r;
  lobby.link.sessions.Get(2, &r);
  EXPECT_EQ(r.sessionId, 13u);
  EXPECT_STREQ(r.name, "Game 3");
}

TEST_F(InternetLink, WelcomeFillsTheCurrentSessionAndEventAndTheHostAddressIsThePeers) {
  Lobby lobby;
  Enter(lobby);
  Lobby other;
  std::strcpy(gNetPlayerName, "Bo");
  Enter(other);
  gCurrentSession = SessionRecord{};
  gCurrentEvent = SessionRecord{};
  std::strcpy(gCurrentEvent.name, "kept");
  SessionRecord tournament{};
  std::strcpy(tournament.name, "Spring Open");
  tournament.gameMode = 0;
  std::strcpy(tournament.course, "MARVEN");
  tournament.hostAddress[0] = 2;
  tournament.hostAddress[3] = 0x55;  // port 0x55 in network order, address 0 for the server to fill
  lobby.link.CreateSession(&tournament);
  ASSERT_TRUE(lobby.WaitForCode(LOBBY_LOGGED_IN));
  EXPECT_EQ(lobby.link.OwnId(), gCurrentSession.sessionId);
  EXPECT_NE(gCurrentSession.sessionId, 0u);
  EXPECT_NE(gCurrentEvent.eventId, 0u);
  EXPECT_STREQ(gCurrentSession.name, "Spring Open group 1");
  EXPECT_STREQ(gCurrentEvent.name, "Spring Open");
  // The creator's group is the event's, and its club-house says so.
  EXPECT_EQ(gCurrentSession.eventId, gCurrentEvent.eventId);
  EXPECT_EQ(GameSettingsLines(gCurrentSession, gCurrentEvent).front(), "Tournament: Spring Open");
  // The other lobby hears of the event and its group, with the address the
  // host connected from.
  ASSERT_TRUE(other.WaitFor([](const std::vector<Event>& es) {
    int n = 0;
    for (const Event& e : es) n += e.code == LOBBY_SESSION_UPDATE;
    return n >= 2;
  }));
  const auto sessions = server.Sessions();
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(getle32(sessions[0].data()), 0u) << "the event's own record";
  EXPECT_EQ(getle32(sessions[1].data() + 4), getle32(sessions[0].data() + 4));
  EXPECT_EQ(sessions[1][80 + 4], 127) << "the creator's peer address";
  EXPECT_EQ(sessions[1][80 + 3], 0x55) << "the port the host gave";
  // CreateSession left the lobby list: the record after the creation. The
  // server answers the creation before it reads that record, so it is
  // waited for rather than looked for the moment the answers are in.
  std::vector<uint32_t> kinds;
  auto create = kinds.end();
  ASSERT_TRUE(Eventually([&] {
    kinds = server.KindsReceived();
    create = std::find(kinds.begin(), kinds.end(), INET_CREATE_SESSION);
    return create != kinds.end() && create + 1 != kinds.end();
  }));
  EXPECT_EQ(*(create + 1), INET_PLAYER_PRESENCE);

  // A group the other adds to the tournament, without a name as the lobby
  // sends it, is numbered after the creator's.
  {
    const SessionRecord session = gCurrentSession, event = gCurrentEvent;
    SessionRecord group{};
    group.eventId = gCurrentEvent.eventId;
    std::strcpy(group.course, "MARVEN");
    const size_t before = other.events.size();
    other.link.CreateSession(&group);
    ASSERT_TRUE(other.WaitFor([&](const std::vector<Event>& es) {
      for (size_t i = before; i < es.size(); ++i)
        if (es[i].code == LOBBY_LOGGED_IN) return true;
      return false;
    }));
    EXPECT_STREQ(gCurrentSession.name, "Spring Open group 2");
    EXPECT_STREQ(gCurrentEvent.name, "Spring Open");
    other.link.LeaveSession();
    gCurrentSession = session;  // the creator's, which the rest looks at
    gCurrentEvent = event;
  }

  // A welcome of a plain game keeps the names and sets the event id to 0.
  SessionRecord game{};
  std::strcpy(game.name, "Plain");
  game.gameMode = 3;
  std::strcpy(game.course, "MARVEN");
  const size_t before = lobby.events.size();
  lobby.link.CreateSession(&game);
  ASSERT_TRUE(lobby.WaitFor([&](const std::vector<Event>& es) {
    for (size_t i = before; i < es.size(); ++i)
      if (es[i].code == LOBBY_LOGGED_IN) return true;
    return false;
  }));
  EXPECT_EQ(gCurrentEvent.eventId, 0u);
  EXPECT_STREQ(gCurrentSession.name, "Spring Open group 1");
  EXPECT_STREQ(gCurrentEvent.name, "Spring Open");

  // Leaving withdraws it for the others.
  other.events.clear();
  lobby.link.LeaveSession();
  ASSERT_TRUE(other.WaitFor([](const std::vector<Event>& es) {
    for (const Event& e : es)
      if (e.code == LOBBY_SESSION_UPDATE && getle32(e.block.data() + 8) == 0) return true;
    return false;
  }));
}

// A game that starts leaves the directory: its transport's CloseLobby
// closes the link, the server withdraws the game for the other lobbies, a
// list asked for again no longer holds it, and what the lobby says no
// longer reaches the started machine.
// A slow link: the creator of a tournament leaves its group before the
// server's welcome came and adds another group; both welcomes then come
// together. The group is the one the server made last, and until its
// welcome came the link says that the session has no id yet.
TEST_F(InternetLink, AWelcomeHeldByASlowLinkIsTheLastCreationsAnswer) {
  Lobby lobby;
  Enter(lobby);
  server.SetFault(GameFault::HoldWelcomes);
  gCurrentSession = SessionRecord{};
  gCurrentEvent = SessionRecord{};
  SessionRecord tournament{};
  std::strcpy(tournament.name, "Spring");
  std::strcpy(tournament.course, "MARVEN");
  lobby.link.CreateSession(&tournament);
  lobby.link.LeaveSession();
  // The group is added under the event the server listed.
  uint32_t eventId = 0;
  ASSERT_TRUE(Eventually([&] {
    for (const auto& r : server.Sessions())
      if (getle32(r.data()) == 0) eventId = getle32(r.data() + 4);
    return eventId != 0;
  }));
  SessionRecord group{};
  group.eventId = eventId;
  std::strcpy(group.course, "MARVEN");
  lobby.link.CreateSession(&group);
  ASSERT_TRUE(Eventually([&] { return server.HeldWelcomes() == 2; }));
  EXPECT_TRUE(lobby.link.AwaitsWelcome());
  server.ReleaseWelcomes();
  ASSERT_TRUE(lobby.WaitForCode(LOBBY_LOGGED_IN));
  ASSERT_TRUE(Eventually([&] { return server.HeldWelcomes() == 0; }));
  // The added group: the group of the event the server lists (the left one
  // was withdrawn).
  uint32_t added = 0;
  std::string addedName;
  for (const auto& r : server.Sessions())
    if (getle32(r.data()) && getle32(r.data() + 4) == eventId) {
      added = getle32(r.data());
      addedName.assign(reinterpret_cast<const char*>(r.data() + 8), strnlen(reinterpret_cast<const char*>(r.data() + 8), 32));
    }
  ASSERT_NE(added, 0u);
  ASSERT_TRUE(Eventually([&] { return !lobby.link.AwaitsWelcome(); }));
  EXPECT_EQ(gCurrentSession.sessionId, added);
  EXPECT_EQ(lobby.link.OwnId(), added);
  EXPECT_EQ(gCurrentSession.name, addedName);
  EXPECT_EQ(gCurrentEvent.eventId, eventId);
  lobby.Take();
  EXPECT_EQ(lobby.Count(LOBBY_LOGGED_IN), 1) << "the left group's welcome was taken too";
}

TEST_F(InternetLink, AStartedGameIsWithdrawnAndHearsTheLobbyNoMore) {
  LobbyOf<NetTransport> host;
  Enter(host);
  Lobby other;
  std::strcpy(gNetPlayerName, "Bo");
  Enter(other);
  SessionRecord game{};
  std::strcpy(game.name, "Friday");
  game.gameMode = 3;
  std::strcpy(game.course, "MARVEN");
  host.link.CreateSession(&game);
  ASSERT_TRUE(host.WaitForCode(LOBBY_LOGGED_IN));
  ASSERT_TRUE(other.WaitForCode(LOBBY_SESSION_UPDATE));
  ASSERT_EQ(server.Sessions().size(), 1u);

  other.events.clear();
  gLobbyLink = host.owned.release();
  host.transport.CloseLobby();
  EXPECT_EQ(gLobbyLink, nullptr) << "the link is closed and gone";
  EXPECT_TRUE(other.WaitFor([](const std::vector<Event>& es) {
    for (const Event& e : es)
      if (e.code == LOBBY_SESSION_UPDATE && getle32(e.block.data() + 8) == 0) return true;
    return false;
  })) << "the started game was not withdrawn";
  EXPECT_TRUE(Eventually([&] { return server.Sessions().empty(); }));
  host.Take();
  const size_t heard = host.events.size();
  other.link.SendChat("anyone for nine holes?");
  other.link.SetPlayerStatus(Status("MARVEN"));
  ASSERT_TRUE(other.WaitForCode(LOBBY_CHAT));
  ASSERT_TRUE(other.WaitForCode(LOBBY_SESSION_LIST));
  SessionRecord r;
  EXPECT_EQ(other.link.sessions.FindById(game.sessionId, &r), 0);
  EXPECT_EQ(other.link.sessions.GetCount(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  host.Take();
  EXPECT_EQ(host.events.size(), heard) << "lobby events reached the started game";
}

// The lobby publishes its status again on every accepted login; a server
// that answers each LOGIN gets one more, not an endless run of them.
TEST_F(InternetLink, AServerThatAnswersEveryLoginGetsOne) {
  server.SetFault(GameFault::AnswerEveryLogin);
  Lobby lobby;
  const PlayerStatus s = Status("MARVEN");
  ASSERT_EQ(lobby.link.Open(), 1);
  lobby.link.SendPlayerStatus(s);
  lobby.link.SetPlayerStatus(s);
  // Every login the server answers is followed on the same connection by
  // the lobby's list, so the second list is there only once the second
  // answer has been read: what it raised is in the events by then.
  int published = 0;
  size_t seen = 0;
  ASSERT_TRUE(Eventually([&] {
    lobby.Take();
    for (; seen < lobby.events.size(); ++seen)
      if (lobby.events[seen].code == LOBBY_DISCONNECTED && lobby.events[seen].param == 0) {
        lobby.link.SendPlayerStatus(s);
        lobby.link.SetPlayerStatus(s);
        ++published;
      }
    return lobby.Count(LOBBY_SERVER_RECORD) >= 2;
  })) << "the second login's answer and list never came";
  EXPECT_EQ(published, 1);
  int logins = 0;
  for (uint32_t k : server.KindsReceived()) logins += k == INET_LOGIN;
  EXPECT_EQ(logins, 2);
}

// A player whose program goes from the lobby without a word (Cancel closes
// the link without a presence record; a program killed sends nothing) is
// taken out of the others' lists once the server sees the connection end.
TEST_F(InternetLink, APlayerWhoseConnectionEndsLeavesTheOthersLists) {
  Lobby a, b;
  Enter(a);
  std::strcpy(gNetPlayerName, "Bo");
  Enter(b);
  ASSERT_TRUE(a.WaitForCode(LOBBY_PLAYER_INFO)) << "Bo's status: presence 1 to the others";
  a.Take();
  a.events.clear();
  b.link.Close();
  ASSERT_TRUE(a.WaitFor([](const std::vector<Event>& es) {
    for (const Event& e : es)
      if (e.code == LOBBY_PLAYER_INFO && getle32(e.block.data() + 8) == 0 &&
          std::strcmp(reinterpret_cast<const char*>(e.block.data() + 24), "Bo") == 0)
        return true;
    return false;
  })) << "Bo's going is not told to the lobby that stays";
}

// A player who goes to another course's lobby is gone from the lobbies of
// the course left, and listed in those of the course come to.
TEST_F(InternetLink, APlayerWhoChangesCourseLeavesTheOldCoursesLists) {
  Lobby a, b, c;
  Enter(a);
  Enter(c, "SEABROOK");
  std::strcpy(gNetPlayerName, "Bo");
  Enter(b);
  ASSERT_TRUE(a.WaitForCode(LOBBY_PLAYER_INFO)) << "Bo's status: presence 1 to the others";
  a.Take();
  a.events.clear();
  c.Take();
  c.events.clear();
  const PlayerStatus moved = Status("SEABROOK");
  b.link.SendPlayerStatus(moved);
  b.link.SetPlayerStatus(moved);
  auto toldOfBo = [](uint32_t presence) {
    return [presence](const std::vector<Event>& es) {
      for (const Event& e : es)
        if (e.code == LOBBY_PLAYER_INFO && getle32(e.block.data() + 8) == presence &&
            std::strcmp(reinterpret_cast<const char*>(e.block.data() + 24), "Bo") == 0)
          return true;
      return false;
    };
  };
  EXPECT_TRUE(a.WaitFor(toldOfBo(0))) << "Bo is still listed on the course he left";
  EXPECT_TRUE(c.WaitFor(toldOfBo(1))) << "Bo is not listed on the course he came to";
}

TEST_F(InternetLink, ChatPresenceAndOperatorMessagesReachTheLobbies) {
  Lobby a, b;
  Enter(a);
  std::strcpy(gNetPlayerName, "Bo");
  Enter(b);
  ASSERT_TRUE(a.WaitForCode(LOBBY_PLAYER_INFO)) << "Bo's status: presence 1 to the others";
  a.Take();
  const Event* info = nullptr;
  for (const Event& e : a.events)
    if (e.code == LOBBY_PLAYER_INFO) info = &e;
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(getle32(info->block.data() + 8), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(info->block.data() + 24), "Bo");

  const std::string longLine(100, 'c');
  a.link.SendChat(longLine.c_str());
  ASSERT_TRUE(a.WaitForCode(LOBBY_CHAT)) << "the sender hears its own line";
  ASSERT_TRUE(b.WaitForCode(LOBBY_CHAT));
  for (const Event& e : b.events) {
    if (e.code == LOBBY_CHAT) {
      EXPECT_EQ(e.text, std::string(80, 'c')) << "cut to 80";
    }
  }

  server.SendOperatorMessage("Closing at ten.");
  ASSERT_TRUE(b.WaitForCode(LOBBY_OPERATOR_MESSAGE));
  for (const Event& e : b.events) {
    if (e.code == LOBBY_OPERATOR_MESSAGE) {
      EXPECT_EQ(e.text, "Closing at ten.");
    }
  }

  b.link.LeaveLobby();
  ASSERT_TRUE(a.WaitFor([](const std::vector<Event>& es) {
    for (const Event& e : es)
      if (e.code == LOBBY_PLAYER_INFO && getle32(e.block.data() + 8) == 0) return true;
    return false;
  })) << "presence 0 relayed";
}

// A scripted client on a raw connection to the server: it frames its
// records as the link does, and its writes never wait, so that a server
// that stops reading cannot hold the test up.
struct RawServerClient {
  explicit RawServerClient(uint16_t port, int receiveBuffer = 0) : fd(fmserver::ConnectLoopback(port, receiveBuffer)) {}
  ~RawServerClient() { fmserver::CloseSocket(fd); }
  void LogIn(const char* name) {
    std::vector<uint8_t> hello(kInetHelloBytes, 0), login(kInetLoginBytes, 0);
    putle32(hello.data() + 4, 2);
    std::strcpy(reinterpret_cast<char*>(hello.data() + 16), name);
    putle32(login.data(), INET_LOGIN);
    putle32(login.data() + 4, 1);
    std::strcpy(reinterpret_cast<char*>(login.data() + 14), "MARVEN");
    Send(hello);
    Send(login);
  }
  // False when the record could not go out within 10 s (what comes back
  // is read and dropped meanwhile when `drain`).
  bool Send(const std::vector<uint8_t>& body, bool drain = false) {
    std::vector<uint8_t> frame(8 + body.size());
    putle32(frame.data(), uint32_t(body.size()));
    std::copy(body.begin(), body.end(), frame.begin() + 8);
    size_t sent = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sent < frame.size()) {
      const long k = fmserver::WriteSome(fd, frame.data() + sent, frame.size() - sent);
      if (k < 0 || std::chrono::steady_clock::now() > until) return false;
      sent += size_t(k);
      if (drain) Drain();
      if (k == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void Drain() {
    uint8_t sink[65536];
    while (fmserver::ReadSome(fd, sink, sizeof sink, 0) > 0) {
    }
  }
  int fd;
};

// The server writes to each connection only what its buffers take: a
// client that never reads what it is sent holds up no other player, and
// is let go once too much is waiting for it.
TEST_F(InternetLink, AClientThatNeverReadsHoldsUpNoOtherPlayer) {
  RawServerClient sleeper(server.Port(), 4096), talker(server.Port());
  ASSERT_GE(sleeper.fd, 0);
  ASSERT_GE(talker.fd, 0);
  sleeper.LogIn("Sleeper");
  talker.LogIn("Talker");
  ASSERT_TRUE(Eventually([&] {
    int in = 0;
    for (const fmserver::GamePlayer& p : server.Players()) in += p.logins > 0;
    return in == 2;
  }));
  // Long lines, relayed to everyone logged in: far more than the sleeper's
  // buffers and the server's hold for it.
  std::vector<uint8_t> line(8 + 50000, 'z');
  putle32(line.data(), INET_CHAT);
  putle32(line.data() + 4, 50000);
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(talker.Send(line, true)) << "the server stopped reading at line " << i;
  ASSERT_TRUE(Eventually([&] {
    talker.Drain();
    int lines = 0;
    for (uint32_t k : server.KindsReceived()) lines += k == INET_CHAT;
    return lines == 200;
  })) << "the server stopped reading";

  Lobby a;
  Enter(a);
  a.link.SendChat("still there?");
  EXPECT_TRUE(a.WaitFor([](const std::vector<Event>& es) {
    for (const Event& e : es)
      if (e.code == LOBBY_CHAT && e.text == "still there?") return true;
    return false;
  }));
  EXPECT_TRUE(Eventually([&] {
    for (const fmserver::GamePlayer& p : server.Players())
      if (p.name == "Sleeper") return false;
    return true;
  })) << "the client that never reads is still kept";
}

TEST_F(InternetLink, ServerFaultsEndInTheirEvents) {
  {
    server.SetFault(GameFault::CloseAfterHello);
    Lobby lobby;
    ASSERT_EQ(lobby.link.Open(), 1);
    ASSERT_TRUE(lobby.WaitForCode(LOBBY_DISCONNECTED, 3));
    EXPECT_EQ(lobby.link.State(), INET_STATE_CLOSED);
  }
  {
    server.SetFault(GameFault::MalformedFrame);
    Lobby lobby;
    const PlayerStatus s = Status("MARVEN");
    ASSERT_EQ(lobby.link.Open(), 1);
    lobby.link.SetPlayerStatus(s);
    ASSERT_TRUE(lobby.WaitForCode(LOBBY_SERVER_RECORD)) << "the players record before the bad list";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    lobby.Take();
    EXPECT_EQ(lobby.Count(LOBBY_SESSION_LIST), 0) << "a list whose count overruns it is dropped";
    EXPECT_EQ(lobby.link.sessions.GetCount(), 0u);
  }
  {
    server.SetFault(GameFault::Stall);
    Lobby lobby;
    const PlayerStatus s = Status("MARVEN");
    ASSERT_EQ(lobby.link.Open(), 1);
    lobby.link.SetPlayerStatus(s);
    ASSERT_TRUE(Eventually([&] { return lobby.link.State() == INET_STATE_LOGIN_SENT; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    lobby.Take();
    EXPECT_TRUE(lobby.events.empty()) << "a server that says nothing raises nothing";
  }
  {
    const uint16_t port = server.Port();
    server.Stop();
    ASSERT_EQ(SetGameServerHost(0, ("127.0.0.1:" + std::to_string(port)).c_str()), 1);
    Lobby lobby;
    ASSERT_EQ(lobby.link.Open(), 1);
    ASSERT_TRUE(lobby.WaitForCode(LOBBY_DISCONNECTED, 1)) << "nobody listens";
    EXPECT_EQ(lobby.link.State(), INET_STATE_FAILED);
  }
}

// Records from the server that do not hold what their kind says are
// dropped before a field is read: no event, no session stored.
TEST(InternetLinkRecords, MalformedRecordsAreRefused) {
  auto record = [](uint32_t kind, size_t size, std::function<void(uint8_t*)> fill = nullptr) {
    std::vector<uint8_t> r(size, 0);
    if (size >= 4) putle32(r.data(), kind);
    if (fill) fill(r.data());
    return r;
  };
  struct Case {
    const char* what;
    uint32_t frameType;
    std::vector<uint8_t> body;
  };
  const Case bad[] = {
      {"three bytes", FRAME_SERVER, {5, 0, 0}},
      {"a login reply short of its text length", FRAME_SERVER, record(INET_LOGIN_REPLY, 35)},
      {"a login reply whose text runs past it", FRAME_SERVER,
       record(INET_LOGIN_REPLY, 40, [](uint8_t* b) { putle32(b + 4, 1), putle32(b + 32, 5); })},
      {"a players record short of its count", FRAME_SERVER,
       record(INET_LOBBY_PLAYERS, 48 + 24, [](uint8_t* b) { putle16(b + 46, 2); })},
      {"a session list short of its count", FRAME_SERVER,
       record(INET_SESSION_LIST, 16 + 192, [](uint8_t* b) { putle32(b + 8, 3), putle16(b + 14, 2); })},
      {"a session list of 65535 in 16 bytes", FRAME_SERVER,
       record(INET_SESSION_LIST, 16, [](uint8_t* b) { putle32(b + 8, 3), putle16(b + 14, 0xFFFF); })},
      {"a short welcome", FRAME_SERVER, record(INET_WELCOME, 79)},
      {"a short presence", FRAME_SERVER, record(INET_PLAYER_PRESENCE, 39)},
      {"a short session update", FRAME_SERVER, record(INET_SESSION_UPDATE, 203)},
      {"a chat whose length runs past it", FRAME_SERVER,
       record(INET_CHAT, 10, [](uint8_t* b) { putle32(b + 4, 3); })},
      {"an operator message of 4 GB", FRAME_SERVER,
       record(INET_OPERATOR_MESSAGE, 8, [](uint8_t* b) { putle32(b + 4, 0xFFFFFFFF); })},
      {"a kind the client does not act on", FRAME_SERVER, record(6, 64)},
      {"a kind past the table", FRAME_SERVER, record(0x11, 64)},
      {"a good chat in a frame of another type", FRAME_CONTROL,
       record(INET_CHAT, 10, [](uint8_t* b) { putle32(b + 4, 2); })},
  };
  LoopbackTransport transport;
  InternetLobbyLink link(&transport);
  const SessionRecord before = gCurrentSession;
  for (const Case& c : bad) {
    uint8_t* body = new uint8_t[c.body.size()];
    std::memcpy(body, c.body.data(), c.body.size());
    link.Received(c.frameType, body, uint32_t(c.body.size()));
    EXPECT_EQ(transport.EventCount(), 0u) << c.what;
    EXPECT_EQ(link.sessions.GetCount(), 0u) << c.what;
  }
  EXPECT_EQ(std::memcmp(&before, &gCurrentSession, sizeof before), 0);

  // The same kinds well formed do raise their events; names without a
  // terminator are cut inside their fields.
  const Case good[] = {
      {"chat", FRAME_SERVER, record(INET_CHAT, 10, [](uint8_t* b) { putle32(b + 4, 2), b[8] = 'h', b[9] = 'i'; })},
      {"session update", FRAME_SERVER,
       record(INET_SESSION_UPDATE, 204, [](uint8_t* b) { putle32(b + 8, 1), std::memset(b + 12 + 8, 'n', 32); })},
      {"presence", FRAME_SERVER, record(INET_PLAYER_PRESENCE, 40, [](uint8_t* b) { std::memset(b + 24, 'p', 16); })},
  };
  for (const Case& c : good) {
    uint8_t* body = new uint8_t[c.body.size()];
    std::memcpy(body, c.body.data(), c.body.size());
    link.Received(c.frameType, body, uint32_t(c.body.size()));
  }
  os::Msg m;
  ASSERT_TRUE(transport.GetEvent(&m));
  EXPECT_EQ(uint32_t(m.wp), LOBBY_CHAT);
  EXPECT_STREQ(reinterpret_cast<const char*>(m.lp), "hi");
  FreeEventParam(uint32_t(m.wp), m.lp);
  ASSERT_TRUE(transport.GetEvent(&m));
  EXPECT_EQ(uint32_t(m.wp), LOBBY_SESSION_UPDATE);
  EXPECT_EQ(strnlen(reinterpret_cast<const char*>(m.lp) + 12 + 8, 32), 31u);
  FreeEventParam(uint32_t(m.wp), m.lp);
  ASSERT_EQ(link.sessions.GetCount(), 1u);
  ASSERT_TRUE(transport.GetEvent(&m));
  EXPECT_EQ(uint32_t(m.wp), LOBBY_PLAYER_INFO);
  EXPECT_EQ(strnlen(reinterpret_cast<const char*>(m.lp) + 24, 16), 15u);
  FreeEventParam(uint32_t(m.wp), m.lp);
}

// The server's welcome answers this machine's own creation of a session,
// once: one that comes unasked (a joiner in a tournament group), again, or
// after the session was left would put another game's ids on the session
// and event that this machine's score card is posted under.
TEST(InternetLinkRecords, AWelcomeIsTakenOnlyAsTheAnswerToThisMachinesCreation) {
  auto welcome = [](uint32_t session, uint32_t event) {
    auto* b = new uint8_t[80]();
    putle32(b, INET_WELCOME);
    putle32(b + 8, session);
    putle32(b + 12, event);
    std::strcpy(reinterpret_cast<char*>(b + 16), "another group");
    std::strcpy(reinterpret_cast<char*>(b + 48), "another event");
    return b;
  };
  LoopbackTransport transport;
  InternetLobbyLink link(&transport);
  const SessionRecord savedSession = gCurrentSession, savedEvent = gCurrentEvent;
  // A joiner of group 70 of event 7.
  gCurrentSession = SessionRecord{};
  gCurrentEvent = SessionRecord{};
  gCurrentSession.sessionId = 70;
  gCurrentSession.eventId = gCurrentEvent.eventId = 7;
  std::strcpy(gCurrentSession.name, "Spring Open group 2");
  std::strcpy(gCurrentEvent.name, "Spring Open");
  auto unchanged = [&](uint32_t session, uint32_t event, const char* sessionName) {
    EXPECT_EQ(transport.EventCount(), 0u);
    EXPECT_EQ(gCurrentSession.sessionId, session);
    EXPECT_EQ(gCurrentEvent.eventId, event);
    EXPECT_STREQ(gCurrentSession.name, sessionName);
    EXPECT_STREQ(gCurrentEvent.name, "Spring Open");
  };
  link.Received(FRAME_SERVER, welcome(99, 5), 80);
  unchanged(70, 7, "Spring Open group 2");

  // The creator of group 3: its welcome, then the same once more.
  SessionRecord group{};
  group.eventId = 7;
  link.CreateSession(&group);
  auto* mine = welcome(71, 7);
  std::strcpy(reinterpret_cast<char*>(mine + 16), "Spring Open group 3");
  std::memset(mine + 48, 0, 32);
  link.Received(FRAME_SERVER, mine, 80);
  os::Msg m;
  ASSERT_TRUE(transport.GetEvent(&m));
  EXPECT_EQ(uint32_t(m.wp), LOBBY_LOGGED_IN);
  EXPECT_EQ(link.OwnId(), 71u);
  link.Received(FRAME_SERVER, welcome(99, 5), 80);
  unchanged(71, 7, "Spring Open group 3");

  // A creation left before its welcome came.
  link.CreateSession(&group);
  link.LeaveSession();
  link.Received(FRAME_SERVER, welcome(99, 5), 80);
  unchanged(71, 7, "Spring Open group 3");
  EXPECT_EQ(link.OwnId(), 71u);
  gCurrentSession = savedSession;
  gCurrentEvent = savedEvent;
}

// A creator on a slow link leaves its group before the server's welcome
// came and creates another: the server answers each creation in turn, so
// the first welcome to come is the left group's and is consumed; the next
// is the new group's. Until it has come the session has no id from the
// server.
TEST(InternetLinkRecords, AWelcomeOwedToALeftSessionIsConsumedAndTheNextIsTaken) {
  auto welcome = [](uint32_t session, uint32_t event, const char* name) {
    auto* b = new uint8_t[80]();
    putle32(b, INET_WELCOME);
    putle32(b + 8, session);
    putle32(b + 12, event);
    std::strcpy(reinterpret_cast<char*>(b + 16), name);
    std::strcpy(reinterpret_cast<char*>(b + 48), "Spring");
    return b;
  };
  const SessionRecord savedSession = gCurrentSession, savedEvent = gCurrentEvent;
  struct Case {
    const char* what;
    int left;                        // creations sent and left before the current one
    bool lateWelcomesAfterTheNextCreation;
  };
  const Case cases[] = {
      {"one group left, its welcome after the next creation", 1, true},
      {"one group left, its welcome before the next creation", 1, false},
      {"two groups left, their welcomes after the next creation", 2, true},
  };
  SessionRecord group{};
  group.eventId = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCurrentSession = SessionRecord{};
    gCurrentEvent = SessionRecord{};
    LoopbackTransport events;
    InternetLobbyLink link(&events);
    uint32_t id = 100;
    for (int i = 0; i < c.left; ++i) {
      link.CreateSession(&group);
      EXPECT_TRUE(link.AwaitsWelcome());
      link.LeaveSession();
      EXPECT_FALSE(link.AwaitsWelcome());
    }
    if (!c.lateWelcomesAfterTheNextCreation)
      for (int i = 0; i < c.left; ++i) link.Received(FRAME_SERVER, welcome(id++, 7, "left"), 80);
    link.CreateSession(&group);
    if (c.lateWelcomesAfterTheNextCreation)
      for (int i = 0; i < c.left; ++i) link.Received(FRAME_SERVER, welcome(id++, 7, "left"), 80);
    EXPECT_EQ(events.EventCount(), 0u) << "a left group's welcome was taken";
    EXPECT_EQ(gCurrentSession.sessionId, 0u);
    EXPECT_TRUE(link.AwaitsWelcome());

    link.Received(FRAME_SERVER, welcome(200, 7, "Spring group 2"), 80);
    os::Msg m;
    ASSERT_TRUE(events.GetEvent(&m));
    EXPECT_EQ(uint32_t(m.wp), LOBBY_LOGGED_IN);
    EXPECT_EQ(uint32_t(m.lp), 200u);
    EXPECT_EQ(link.OwnId(), 200u);
    EXPECT_EQ(gCurrentSession.sessionId, 200u);
    EXPECT_STREQ(gCurrentSession.name, "Spring group 2");
    EXPECT_FALSE(link.AwaitsWelcome());
    // Nothing more is owed: a further welcome is refused.
    link.Received(FRAME_SERVER, welcome(300, 8, "another"), 80);
    EXPECT_EQ(events.EventCount(), 0u);
    EXPECT_EQ(gCurrentSession.sessionId, 200u);
  }
  gCurrentSession = savedSession;
  gCurrentEvent = savedEvent;
}

}  // namespace
