#include "net/lan_lobby_link.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/sys/byteorder.h"
#include "net/comm_transport.h"
#include "net/golf_socket.h"
#include "net/lan_peer_testing.h"
#include "net/net_golfer.h"
#include "net/net_transport.h"
#include "os/msgbox.h"
#include "os/socket.h"
#include "os/time.h"
#include "tests/support/laid_bytes.h"

extern char** environ;

namespace {

using fmtest::PutText;
using fmtest::PutWord;

PlayerStatus Status(const std::string& course) {
  PlayerStatus s;
  s.gameMode = LOBBY_MODE_STROKE_ALL18;
  s.level = 1;
  CopyField(s.course, sizeof s.course, course.c_str());
  return s;
}

// What a link raised, taken from its transport's queue.
struct Seen {
  std::vector<std::vector<uint8_t>> infos, updates;
  std::vector<std::string> chats;
  std::vector<uint32_t> others;

  void Take(CommTransport& t) {
    os::Msg m;
    while (t.GetEvent(&m)) {
      const uint32_t code = uint32_t(m.wp);
      auto* block = reinterpret_cast<uint8_t*>(m.lp);
      if (code == LOBBY_PLAYER_INFO) infos.emplace_back(block, block + kLanAnnounceSize);
      else if (code == LOBBY_SESSION_UPDATE) updates.emplace_back(block, block + kLanSessionAnnounceSize);
      else if (code == LOBBY_CHAT) chats.emplace_back(reinterpret_cast<char*>(block));
      else others.push_back(code);
      FreeEventParam(code, m.lp);
    }
  }
};

std::string AnnounceName(const std::vector<uint8_t>& a) { return std::string(reinterpret_cast<const char*>(a.data() + 24)); }

std::vector<uint8_t> Announce(const std::string& course, const char* name = "ANN", uint32_t present = 1) {
  std::vector<uint8_t> d(kLanAnnounceSize);
  putle32(d.data(), LAN_PLAYER_ANNOUNCE);
  putle32(d.data() + 8, present);
  std::memcpy(d.data() + 24, name, std::strlen(name));
  WritePlayerStatus(Status(course), d.data() + 40);
  return d;
}

std::vector<uint8_t> SessionAnnounce(const std::string& course, uint32_t sessionId, uint32_t active = 1) {
  SessionRecord r;
  r.sessionId = sessionId;
  CopyField(r.name, sizeof r.name, "Game");
  CopyField(r.course, sizeof r.course, course.c_str());
  r.hostAddress[0] = 2;
  r.hostAddress[2] = 0x10;
  r.hostAddress[3] = 0xE1;
  r.hostAddress[4] = 10;  // an address the receiver must not believe
  std::vector<uint8_t> d(kLanSessionAnnounceSize);
  putle32(d.data(), LAN_SESSION_ANNOUNCE);
  putle32(d.data() + 8, active);
  WriteSessionRecord(r, d.data() + 12);
  return d;
}

std::vector<uint8_t> Chat(const std::string& course, uint32_t n, size_t textBytes) {
  std::vector<uint8_t> d(kLanChatHeaderSize + textBytes, 'h');
  putle32(d.data(), LAN_CHAT);
  WritePlayerStatus(Status(course), d.data() + 4);
  putle32(d.data() + 40, n);
  return d;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> d, size_t n) {
  d.resize(n);
  return d;
}

// An unopened link fed datagrams directly: what it takes and what it drops.
class LanDatagrams : public testing::Test {
 protected:
  void SetUp() override {
    link.SetPlayerStatus(Status("MARVEN"));
    link.SendPlayerStatus(Status("MARVEN"));
    seen.Take(events);
    seen = Seen{};
  }
  // Fed from an exactly sized heap copy, so that a read past the datagram
  // shows under the address sanitizer.
  void Feed(const std::vector<uint8_t>& d, uint32_t fromIp) {
    uint8_t from[16];
    os::makesockaddr(from, fromIp, LAN_LOBBY_PORT);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[d.size() ? d.size() : 1]);
    if (!d.empty()) std::memcpy(exact.get(), d.data(), d.size());
    link.Receive(exact.get(), uint32_t(d.size()), from);
    seen.Take(events);
  }
  NetTransport events{2, CONN_TCPIP_LAN};
  TcpLanLobbyLink link{&events};
  Seen seen;
};

TEST_F(LanDatagrams, BadDatagramsAreNotTaken) {
  std::vector<uint8_t> longName = Announce("MARVEN");
  std::memset(longName.data() + 24, 'N', 16);
  struct Row {
    const char* name;
    std::vector<uint8_t> datagram;
  } rows[] = {
      {"an announce one byte short", Cut(Announce("MARVEN"), 75)},
      {"a session one byte short", Cut(SessionAnnounce("MARVEN", 0), 203)},
      {"a list request one byte short", Cut(Announce("MARVEN"), 45)},
      {"a chat shorter than its header", Cut(Chat("MARVEN", 0, 0), 43)},
      {"a chat of 81 characters", Chat("MARVEN", 81, 81)},
      {"a chat whose length runs past its end", Chat("MARVEN", 20, 19)},
      {"a chat whose length is huge", Chat("MARVEN", 0xFFFFFFF0u, 4)},
      {"a kind of no datagram", Cut(Announce("MARVEN"), 3)},
      {"an unknown kind", [] {
         auto d = Announce("MARVEN");
         putle32(d.data(), 0x77);
         return d;
       }()},
      {"another course", Announce("OTHER")},
      {"an empty datagram", {}},
  };
  for (const Row& row : rows) {
    Feed(row.datagram, 0x7F000003);
    EXPECT_TRUE(seen.infos.empty() && seen.updates.empty() && seen.chats.empty()) << row.name;
    EXPECT_EQ(link.sessions.GetCount(), 0u) << row.name;
    seen = Seen{};
  }
  // The same kinds whole are taken, long names cut within their field.
  Feed(longName, 0x7F000003);
  ASSERT_EQ(seen.infos.size(), 1u);
  EXPECT_EQ(AnnounceName(seen.infos[0]), std::string(15, 'N'));
  EXPECT_EQ(getle32(seen.infos[0].data() + 16), 0x7F000003u) << "the sender's addressId is written in";
  Feed(Chat("MARVEN", 80, 80), 0x7F000003);
  ASSERT_EQ(seen.chats.size(), 1u);
  EXPECT_EQ(seen.chats[0], std::string(80, 'h'));
  Feed(Chat("MARVEN", 5, 30), 0x7F000003);
  ASSERT_EQ(seen.chats.size(), 2u);
  EXPECT_EQ(seen.chats[1], "hhhhh");
}

TEST_F(LanDatagrams, ASessionRowBelongsToTheDatagramsSource) {
  // Host .3 claims the identity of host .9, in another network.
  Feed(SessionAnnounce("MARVEN", 0x7F000009), 0x7F000003);
  ASSERT_EQ(seen.updates.size(), 1u);
  SessionRecord r;
  ASSERT_EQ(link.sessions.FindById(0x7F000003, &r), 1);
  EXPECT_EQ(link.sessions.FindById(0x7F000009, nullptr), 0);
  EXPECT_EQ(os::sockaddrip(r.hostAddress), 0x7F000003u);
  EXPECT_EQ(os::sockaddrport(r.hostAddress), 0x10E1) << "the host's port stays";
  ReadSessionRecord(seen.updates[0].data() + 12, &r);
  EXPECT_EQ(r.sessionId, 0x7F000003u) << "the screen sees the same row";

  // Host .4 can neither withdraw nor replace .3's row.
  Feed(SessionAnnounce("MARVEN", 0x7F000003, 0), 0x7F000004);
  Feed(SessionAnnounce("MARVEN", 0x7F000003, 1), 0x7F000004);
  EXPECT_EQ(link.sessions.GetCount(), 2u);
  ASSERT_EQ(link.sessions.FindById(0x7F000003, &r), 1);
  EXPECT_EQ(os::sockaddrip(r.hostAddress), 0x7F000003u);

  // A repeat replaces the row; the owner's withdrawal removes it.
  Feed(SessionAnnounce("MARVEN", 0), 0x7F000003);
  EXPECT_EQ(link.sessions.GetCount(), 2u);
  Feed(SessionAnnounce("MARVEN", 0, 0), 0x7F000003);
  EXPECT_EQ(link.sessions.FindById(0x7F000003, nullptr), 0);
  ASSERT_FALSE(seen.updates.empty());
  EXPECT_EQ(getle32(seen.updates.back().data() + 8), 0u) << "the withdrawal still reaches the screen";
}

TEST_F(LanDatagrams, AFullListDropsANewRowWithoutShowingIt) {
  for (uint32_t i = 0; i < kMaxSessions; ++i) Feed(SessionAnnounce("MARVEN", 0), 0x0A000001 + i);
  EXPECT_EQ(seen.updates.size(), size_t(kMaxSessions));
  Feed(SessionAnnounce("MARVEN", 0), 0x0B000001);
  EXPECT_EQ(seen.updates.size(), size_t(kMaxSessions)) << "a dropped record is never shown";
  Feed(SessionAnnounce("MARVEN", 0, 0), 0x0A000005);
  Feed(SessionAnnounce("MARVEN", 0), 0x0B000001);
  EXPECT_EQ(link.sessions.FindById(0x0B000001, nullptr), 1);
}

TEST_F(LanDatagrams, APlayerOnAnotherCourseAskingForAnswersIsShownAsGone) {
  Feed(Announce("OTHER"), 0x7F000003);
  EXPECT_TRUE(seen.infos.empty()) << "no answer wanted: dropped";
  auto ask = Announce("OTHER");
  putle32(ask.data() + 12, 1);
  Feed(ask, 0x7F000003);
  ASSERT_EQ(seen.infos.size(), 1u);
  EXPECT_EQ(getle32(seen.infos[0].data() + 8), 0u);
  // Out of the lobby, announces are not taken at all.
  link.LeaveLobby();
  Feed(Announce("MARVEN"), 0x7F000003);
  EXPECT_EQ(seen.infos.size(), 1u);
}

// ---------------------------------------------------------------------------
// Two processes, one link each, on 127.0.0.2 (this test) and 127.0.0.3 (the
// peer, this program started again). The test drives the peer with chat
// lines; the peer answers with chat lines.

std::unique_ptr<LanLobbyLink> MakeLink(const std::string& kind, CommTransport* events) {
  if (kind == "ipx") return std::make_unique<IpxLanLobbyLink>(events);
  return std::make_unique<TcpLanLobbyLink>(events);
}

// The peer's half.
int RunPeer(const std::string& kind, std::string course, int readyFd, bool lossCheck) {
  if (!StartSocketWindow()) return 10;
  NetTransport events(2, CONN_TCPIP_LAN);
  CopyField(gNetPlayerName, sizeof gNetPlayerName, "PEER");
  auto link = MakeLink(kind, &events);
  if (!link->Open()) return 11;
  link->SetPlayerStatus(Status(course));
  link->SendPlayerStatus(Status(course));
  const uint32_t start = os::ticks();
  if (readyFd >= 0) (void)!write(readyFd, "R", 1);
  bool sawDirect = false, sawParent = false, sawParentSoon = false;
  Seen seen;
  size_t chatAt = 0;
  int code = -1;
  while (code < 0 && os::ticks() - start < (lossCheck ? 6500u : 60000u)) {
    seen.Take(events);
    for (const auto& a : seen.infos) {
      if (AnnounceName(a) == "PEER" || getle32(a.data() + 8) != 1) continue;
      sawParent = true;
      if (os::ticks() - start <= 5000) sawParentSoon = true;
      if (getle32(a.data() + 12) == 0) sawDirect = true;
    }
    seen.infos.clear();
    for (; chatAt < seen.chats.size(); ++chatAt) {
      const std::string line = seen.chats[chatAt];
      if (line == "report") {
        link->SendChat(("direct:" + std::to_string(sawDirect) + " saw:" + std::to_string(sawParent)).c_str());
      } else if (line.rfind("course ", 0) == 0) {
        course = line.substr(7);
        link->SetPlayerStatus(Status(course));
        link->SendPlayerStatus(Status(course));
      } else if (line == "host") {
        SessionRecord r;
        CopyField(r.name, sizeof r.name, "PeerGame");
        CopyField(r.course, sizeof r.course, course.c_str());
        r.gameMode = LOBBY_MODE_SKINS_ALL18;
        if (kind == "ipx") os::makeipxaddr(r.hostAddress, 0, nullptr, 0x1234);
        else os::makesockaddr(r.hostAddress, 0, 4321);
        link->CreateSession(&r);
        link->SendChat("hosting");
      } else if (line == "add") {
        for (uint32_t id = 1; id <= 5; ++id) {
          PlayerEntry e;
          e.playerId = id;
          CopyField(e.name, sizeof e.name, ("P" + std::to_string(id)).c_str());
          link->AddSessionPlayer(e);
        }
        link->SendChat("added");
      } else if (line == "withdraw") {
        link->LeaveSession();
        link->SendChat("withdrawn");
      } else if (line == "start") {
        // The hosted game starts: its transport closes the lobby link, as
        // the round's start does. What the lobby says from then on must not
        // reach this machine: the exit code tells.
        link->SendChat("starting");
        gLobbyLink = link.release();
        events.CloseLobby();
        if (gLobbyLink) return 13;
        seen.Take(events);
        const size_t queued = events.EventCount();
        os::sleepms(4000);
        code = events.EventCount() == queued ? 0 : 4;
      } else if (line == "bye") {
        code = 0;
      } else if (!line.empty() && line[0] == 'x') {
        link->SendChat(("re:" + std::to_string(line.size())).c_str());
      }
    }
    os::sleepms(5);
  }
  if (lossCheck) code = sawParentSoon ? 0 : 3;
  if (link) link->Close();
  StopSocketWindow();
  return code < 0 ? 12 : code;
}

TEST(LanLobbyPeer, Run) {
  const char* kind = std::getenv("FM_LAN_PEER");
  if (!kind) GTEST_SKIP() << "the peer half of the LanLobby tests";
  const char* course = std::getenv("FM_LAN_COURSE");
  const char* fd = std::getenv("FM_LAN_READY_FD");
  const int code = RunPeer(kind, course ? course : "", fd ? std::atoi(fd) : -1, std::getenv("FM_LAN_LOSS") != nullptr);
  std::fflush(nullptr);
  _exit(code);
}

class LanLobby : public testing::Test {
 protected:
  // One process runs the suite: its tests share the lobby port and the
  // peer's address, so they must not run side by side.
  static void SetUpTestSuite() {}
  void SetUp() override {
    // A lobby port of this process's own, handed to its peer too, so that
    // other programs on the machine (tests run side by side) are not in it.
    setenv("FAIRMOOR_LOBBY_PORT", LobbyPortBase().c_str(), 1);
    ASSERT_EQ(StartSocketWindow(), 1);
    CopyField(gNetPlayerName, sizeof gNetPlayerName, "HOST");
  }
  static std::string LobbyPortBase() { return std::to_string(30000 + (getpid() % 15000) * 2); }
  void TearDown() override {
    if (link) link->Close();
    link.reset();
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (readyFd >= 0) close(readyFd);
    os::setnetfault(os::NetFault{});
    unsetenv("FAIRMOOR_ADDR");
    unsetenv("FAIRMOOR_LOBBY_PORT");
    StopSocketWindow();
  }
  void Open(const std::string& k) {
    kind = k;
    course = "C" + std::to_string(getpid()) + kind;
    setenv("FAIRMOOR_ADDR", "127.0.0.2", 1);
    link = MakeLink(kind, &events);
    ASSERT_EQ(link->Open(), 1);
    unsetenv("FAIRMOOR_ADDR");
    EXPECT_EQ(link->OwnAddressId(), 0x7F000002u);
    link->SetPlayerStatus(Status(course));
    link->SendPlayerStatus(Status(course));
  }
  // Starts the peer on 127.0.0.3 and waits until it has announced itself.
  void StartPeer(const char* fault = nullptr) { lanpeer::Start(kind, course, fault, &child, &readyFd); }
  // Polls until the condition holds, bounded by ms.
  template <typename F>
  bool Until(F&& ok, uint32_t ms = 10000) {
    const uint32_t end = os::ticks() + ms;
    do {
      seen.Take(events);
      if (ok()) return true;
      os::sleepms(5);
    } while (int32_t(end - os::ticks()) > 0);
    return false;
  }
  // The last announce of the peer since index `from`, if any (present in
  // *present).
  bool PeerInfo(size_t from, uint32_t* present) {
    bool found = false;
    for (size_t i = from; i < seen.infos.size(); ++i)
      if (AnnounceName(seen.infos[i]) == "PEER") {
        EXPECT_EQ(getle32(seen.infos[i].data() + 16), 0x7F000003u);
        *present = getle32(seen.infos[i].data() + 8);
        found = true;
      }
    return found;
  }
  bool WaitPeer(uint32_t wantPresent, uint32_t ms = 10000) {
    const size_t from = seen.infos.size();
    return Until([&] {
      uint32_t present = 2;
      return PeerInfo(from, &present) && present == wantPresent;
    }, ms);
  }
  bool Heard(const std::string& line, uint32_t ms = 10000) {
    return Until([&] {
      for (const auto& c : seen.chats)
        if (c == line) return true;
      return false;
    }, ms);
  }
  int WaitChild(uint32_t ms) {
    const uint32_t end = os::ticks() + ms;
    int status = 0;
    while (int32_t(end - os::ticks()) > 0) {
      if (waitpid(child, &status, WNOHANG) == child) {
        child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
      }
      os::sleepms(20);
    }
    return -1;
  }
  void Scenario(const std::string& k);
  void StartedGameLeaves(const std::string& k);

  NetTransport events{2, CONN_TCPIP_LAN};
  std::unique_ptr<LanLobbyLink> link;
  Seen seen;
  std::string kind, course;
  pid_t child = -1;
  int readyFd = -1;
};

void LanLobby::Scenario(const std::string& k) {
  Open(k);
  ASSERT_TRUE(Until([&] { return !seen.infos.empty(); }));
  EXPECT_EQ(AnnounceName(seen.infos[0]), "HOST") << "the local player is in its own list";
  EXPECT_EQ(getle32(seen.infos[0].data() + 16), 0x7F000002u);
  ASSERT_EQ(seen.others.size(), 1u);
  EXPECT_EQ(seen.others[0], LOBBY_DISCONNECTED);
  StartPeer();

  // Each lists the other; the peer came after this player announced, so it
  // learnt of it from the direct answer to its own announce.
  ASSERT_TRUE(WaitPeer(1)) << "the peer's player never showed";
  ASSERT_TRUE(Until([&] {
    link->SendChat("report");
    return Heard("direct:1 saw:1", 1000);
  }, 15000)) << "the peer never listed this player from a direct answer";
  size_t own = 0;
  for (const auto& a : seen.infos) own += AnnounceName(a) == "HOST";
  EXPECT_EQ(own, 1u) << "the own broadcasts that came back were ignored";

  // The course filter: the peer moves on and leaves this list; following
  // it, this player finds it again.
  const std::string second = course + "b";
  link->SendChat(("course " + second).c_str());
  ASSERT_TRUE(WaitPeer(0)) << "the peer did not leave this course's list";
  course = second;
  link->SetPlayerStatus(Status(course));
  link->SendPlayerStatus(Status(course));
  ASSERT_TRUE(WaitPeer(1)) << "the peer was not found on the new course";

  // A hosted session appears with the host's address in it.
  link->SendChat("host");
  ASSERT_TRUE(Heard("hosting"));
  SessionRecord r;
  ASSERT_TRUE(Until([&] { return link->sessions.FindById(0x7F000003, &r) == 1; }));
  EXPECT_STREQ(r.name, "PeerGame");
  EXPECT_EQ(r.gameMode, LOBBY_MODE_SKINS_ALL18);
  if (kind == "ipx") {
    EXPECT_EQ(getle16(r.hostAddress), 6);
    EXPECT_EQ(os::ipxnodeip(r.hostAddress + 6), 0x7F000003u);
    EXPECT_EQ(getbe32(r.hostAddress + 2), os::kIpxNetwork);
    EXPECT_EQ(getbe16(r.hostAddress + 12), 0x1234);
  } else {
    EXPECT_EQ(os::sockaddrip(r.hostAddress), 0x7F000003u);
    EXPECT_EQ(os::sockaddrport(r.hostAddress), 4321);
  }
  // Asking again empties the list, and the host answers the request.
  link->SetPlayerStatus(Status(course));
  ASSERT_TRUE(Until([&] { return link->sessions.FindById(0x7F000003, &r) == 1; }));

  // Five players join: the fifth finds no slot.
  link->SendChat("add");
  ASSERT_TRUE(Heard("added"));
  ASSERT_TRUE(Until([&] {
    return link->sessions.FindById(0x7F000003, &r) == 1 && (r.players[3].flags & PLAYER_ENTRY_USED);
  })) << "the hosted record never filled";
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r.players[i].playerId, i + 1);
    EXPECT_EQ(r.players[i].name, "P" + std::to_string(i + 1));
  }
  EXPECT_EQ(link->sessions.GetCount(), 1u) << "the updates replaced the row";

  // The withdrawal removes the row.
  const size_t updates = seen.updates.size();
  link->SendChat("withdraw");
  ASSERT_TRUE(Until([&] {
    for (size_t i = updates; i < seen.updates.size(); ++i)
      if (getle32(seen.updates[i].data() + 8) == 0) return true;
    return false;
  })) << "no withdrawal came";
  EXPECT_EQ(link->sessions.FindById(0x7F000003, nullptr), 0);
  EXPECT_EQ(link->sessions.GetCount(), 0u);

  // Chat is echoed here and heard there, cut to 80 characters.
  link->SendChat(std::string(81, 'x').c_str());
  EXPECT_TRUE(Heard(std::string(80, 'x'))) << "no local echo";
  EXPECT_TRUE(Heard("re:80"));

  link->SendChat("bye");
  EXPECT_EQ(WaitChild(15000), 0);
}

// A hosted game that starts leaves the lobby: the other player's lobby sees
// it withdrawn and no longer finds it when it asks for the games again, and
// nothing said in the lobby reaches the started game's machine any more.
void LanLobby::StartedGameLeaves(const std::string& k) {
  Open(k);
  StartPeer();
  ASSERT_TRUE(WaitPeer(1));
  link->SendChat("host");
  ASSERT_TRUE(Heard("hosting"));
  SessionRecord r;
  ASSERT_TRUE(Until([&] { return link->sessions.FindById(0x7F000003, &r) == 1; }));
  const size_t updates = seen.updates.size();
  link->SendChat("start");
  ASSERT_TRUE(Heard("starting"));
  EXPECT_TRUE(Until([&] {
    for (size_t i = updates; i < seen.updates.size(); ++i)
      if (getle32(seen.updates[i].data() + 8) == 0) return true;
    return false;
  })) << "the started game was not withdrawn";
  // The lobby talks on and asks for the games again: the game is not
  // listed, and the started machine's queue takes none of it.
  for (int i = 0; i < 5; ++i) {
    link->SendChat(("after " + std::to_string(i)).c_str());
    link->SetPlayerStatus(Status(course));
    link->SendPlayerStatus(Status(course));
    Until([] { return false; }, 300);
  }
  EXPECT_EQ(link->sessions.FindById(0x7F000003, &r), 0) << "a started game is still listed";
  EXPECT_EQ(WaitChild(15000), 0) << "4: lobby events reached the started game";
}

// The datagrams the link broadcasts, heard by a plain socket on the lobby
// port and compared with datagrams laid out by hand: kinds and words
// little-endian, reserved bytes and the bytes after each text zero, the
// chat's counted text without a terminator, the hosted record's identity
// this machine's address in host order.
TEST_F(LanLobby, TheBroadcastDatagramsAreTheirLayoutsByteForByte) {
  using Bytes = std::vector<uint8_t>;
  const int ear = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(ear, 0);
  const int one = 1;
  ::setsockopt(ear, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(uint16_t(std::stoi(LobbyPortBase())));
  ASSERT_EQ(::bind(ear, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);

  kind = "tcp";
  course = "BYTES";
  setenv("FAIRMOOR_ADDR", "127.0.0.2", 1);
  link = MakeLink(kind, &events);
  ASSERT_EQ(link->Open(), 1);
  unsetenv("FAIRMOOR_ADDR");
  PlayerStatus status;
  status.gameMode = 5;
  status.level = 2;
  CopyField(status.course, sizeof status.course, "BYTES");
  link->SetPlayerStatus(status);
  link->SendPlayerStatus(status);
  link->SendChat(std::string(83, 'z').c_str());
  SessionRecord game;
  game.sessionId = 77;  // the link puts its own address here
  game.eventId = 9;     // and 0 here
  CopyField(game.name, sizeof game.name, "Dusk");
  game.gameMode = 4;
  game.level = 1;
  CopyField(game.course, sizeof game.course, "BYTES");
  game.hostAddress[0] = 2;
  game.hostAddress[2] = 0xAB;
  game.hostAddress[3] = 0xCD;
  game.hostAddress[4] = 127;
  game.hostAddress[7] = 2;
  link->CreateSession(&game);

  auto putStatus = [&](Bytes& b, size_t at) {
    b[at] = 5;
    b[at + 2] = 2;
    PutText(b, at + 4, "BYTES");
  };
  Bytes request(46, 0), announce(76, 0), chat(44 + 80, 'z'), session(204, 0), gone(76, 0);
  PutWord(request, 0, 2);
  PutWord(request, 4, 1);  // the counter, raised before it is used
  putStatus(request, 10);
  PutWord(announce, 0, 0xe);
  PutWord(announce, 4, 1);  // the counter, used before it is raised
  PutWord(announce, 8, 1);
  PutWord(announce, 12, 1);
  PutText(announce, 24, "HOST");
  putStatus(announce, 40);
  PutWord(chat, 0, 0x1d);
  std::memset(chat.data() + 4, 0, 40);
  putStatus(chat, 4);
  PutWord(chat, 40, 80);
  PutWord(session, 0, 0xf);
  PutWord(session, 8, 1);
  PutWord(session, 12, 0x7F000002);
  PutText(session, 12 + 8, "Dusk");
  session[12 + 44] = 4;
  session[12 + 46] = 1;
  PutText(session, 12 + 48, "BYTES");
  std::memcpy(session.data() + 12 + 80, game.hostAddress, 16);
  PutWord(gone, 0, 0xe);
  PutText(gone, 24, "HOST");
  putStatus(gone, 40);

  // The first datagram of each kind; announces by their present word.
  std::map<std::pair<uint32_t, uint32_t>, Bytes> first;
  const uint32_t end = os::ticks() + 3000;
  while (first.size() < 5 && int32_t(end - os::ticks()) > 0) {
    uint8_t d[600];
    const ssize_t n = ::recv(ear, d, sizeof d, 0);
    if (n < 4) {
      os::sleepms(5);
      continue;
    }
    const uint32_t k = getle32(d);
    const uint32_t sub = k == LAN_PLAYER_ANNOUNCE && n >= 12 ? getle32(d + 8) : 0;
    first.emplace(std::make_pair(k, sub), Bytes(d, d + n));
  }
  ::close(ear);
  ASSERT_EQ(first.size(), 5u);
  auto of = [&](uint32_t k, uint32_t sub) -> Bytes& { return first[std::make_pair(k, sub)]; };
  EXPECT_EQ(of(LAN_LIST_REQUEST, 0), request);
  EXPECT_EQ(of(LAN_PLAYER_ANNOUNCE, 1), announce);
  EXPECT_EQ(of(LAN_CHAT, 0), chat) << "cut to 80";
  // The hosted record carries the counter as it stands, and the leaving
  // announce after it uses that value.
  Bytes& heard = of(LAN_SESSION_ANNOUNCE, 0);
  Bytes& left = of(LAN_PLAYER_ANNOUNCE, 0);
  ASSERT_EQ(heard.size(), 204u);
  ASSERT_EQ(left.size(), 76u);
  EXPECT_EQ(getle32(heard.data() + 4), getle32(left.data() + 4));
  PutWord(session, 4, getle32(heard.data() + 4));
  PutWord(gone, 4, getle32(left.data() + 4));
  EXPECT_EQ(heard, session);
  EXPECT_EQ(left, gone);
}

TEST_F(LanLobby, TwoProcessesMeetOverUdp) { Scenario("tcp"); }

TEST_F(LanLobby, AStartedGameLeavesTheLobbyOverUdp) { StartedGameLeaves("tcp"); }

TEST_F(LanLobby, AStartedGameLeavesTheLobbyOverIpx) { StartedGameLeaves("ipx"); }

TEST_F(LanLobby, TwoProcessesMeetOverIpx) { Scenario("ipx"); }

TEST_F(LanLobby, ALobbyPortTakenByAnotherProgramFailsTheOpenWithItsBox) {
  // A program that does not share the port holds it.
  const os::sockhandle squatter = os::socket(os::AF_INET_W, os::SOCK_DGRAM_W, 0);
  uint8_t any[16];
  os::makesockaddr(any, 0, os::lobbyport(LAN_LOBBY_PORT, 0));
  ASSERT_EQ(os::bind(squatter, any), 0);
  std::vector<std::string> boxes;
  os::setmessageboxcapture([&](const char* text, const char*, unsigned) {
    boxes.emplace_back(text);
    return os::IDOK;
  });
  setenv("FAIRMOOR_ADDR", "127.0.0.2", 1);
  link = MakeLink("tcp", &events);
  EXPECT_EQ(link->Open(), 0);
  unsetenv("FAIRMOOR_ADDR");
  os::setmessageboxcapture(nullptr);
  os::closesocket(squatter);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], kLanOpenFailedText);
  seen.Take(events);
  EXPECT_TRUE(seen.others.empty()) << "no LOBBY_DISCONNECTED 0 for a lobby that is not there";
  EXPECT_EQ(link->Close(), 1);
}

TEST_F(LanLobby, LostDelayedAndDoubledDatagramsStillListBothWithinFiveSeconds) {
  Open("tcp");
  os::NetFault f;
  f.dropChance = 0.1;
  f.duplicateChance = 0.1;
  f.datagramDelayMs = 500;
  f.seed = 11;
  os::setnetfault(f);
  StartPeer("drop=0.1,dup=0.1,dgdelay=500,seed=5");
  const uint32_t ready = os::ticks();
  EXPECT_TRUE(WaitPeer(1, 5000)) << "the peer was not listed within 5 s";
  EXPECT_LE(os::ticks() - ready, 5200u);
  EXPECT_EQ(WaitChild(30000), 0) << "the peer did not list this player within 5 s";
}

}  // namespace
