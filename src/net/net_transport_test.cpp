#include "net/net_transport.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/support/temp_dir.h"
#include "app/util/app_globals.h"
#include "app/util/registry.h"
#include "lib/sys/byteorder.h"
#include "net/comm_block.h"
#include "os/settings.h"
#include "os/socket.h"
#include "os/thread.h"
#include "os/time.h"
#include "round/game/game.h"
#include "tests/support/laid_bytes.h"

namespace {

using fmtest::PutText;
using fmtest::PutWord;

// A frame's header (body length, type) before a body of zeros.
std::vector<uint8_t> ZeroFrame(uint32_t type, size_t length) {
  std::vector<uint8_t> f(8 + length, 0);
  PutWord(f, 0, uint32_t(length));
  PutWord(f, 4, type);
  return f;
}

std::vector<uint8_t> Frame(uint32_t type, const std::vector<uint8_t>& body, uint32_t claimed = 0xFFFFFFFF) {
  std::vector<uint8_t> f(8 + body.size());
  putleint(f.data(), claimed == 0xFFFFFFFF ? uint32_t(body.size()) : claimed, 4);
  putleint(f.data() + 4, type, 4);
  std::copy(body.begin(), body.end(), f.begin() + 8);
  return f;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words, size_t size = 0) {
  std::vector<uint8_t> out(std::max(size, words.size() * 4));
  size_t at = 0;
  for (uint32_t w : words) putleint(out.data() + (at++) * 4, w, 4);
  return out;
}

TEST(FrameReader, RebuildsFramesFromAnyPieces) {
  std::vector<uint8_t> big(20000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
  std::vector<uint8_t> stream = Frame(FRAME_GAME_DATA, big);
  ASSERT_EQ(stream.size(), 8u + 20000u);
  const auto small = Frame(FRAME_CONTROL, Words({SC_READY, 0}));
  stream.insert(stream.end(), small.begin(), small.end());
  struct Row {
    const char* name;
    std::vector<size_t> pieces;  // sizes, the last one repeated
  } rows[] = {{"whole", {stream.size()}}, {"header split 3 + 5", {3, 5, 20000, 3, 5, 8}}, {"bytewise", {1}}};
  for (const Row& row : rows) {
    FrameReader r(PeerFrameMaxBody);
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> got;
    size_t at = 0, i = 0;
    while (at < stream.size()) {
      const size_t n = std::min(row.pieces[std::min(i++, row.pieces.size() - 1)], stream.size() - at);
      ASSERT_TRUE(r.Feed(stream.data() + at, n, [&](uint32_t t, const uint8_t* b, uint32_t len) {
        got.emplace_back(t, std::vector<uint8_t>(b, b + len));
      }));
      at += n;
    }
    ASSERT_EQ(got.size(), 2u) << row.name;
    EXPECT_EQ(got[0].first, FRAME_GAME_DATA);
    EXPECT_EQ(got[0].second, big) << row.name;
    EXPECT_EQ(got[1].first, FRAME_CONTROL);
    EXPECT_EQ(r.Pending(), 0u);
  }
}

TEST(FrameReader, AnOverLongHeaderIsRefusedBeforeAnyAllocation) {
  struct Row {
    uint32_t type, length;
    bool ok;
  } rows[] = {{FRAME_GAME_DATA, 98304, true}, {FRAME_GAME_DATA, 98305, false}, {FRAME_GAME_DATA, 0xFFFFFFFF, false},
              {FRAME_CONTROL, 800, true},   {FRAME_CONTROL, 801, false},     {7, 0x40000000, false}};
  for (const Row& row : rows) {
    FrameReader r(PeerFrameMaxBody);
    uint8_t h[8];
    putleint(h, row.length, 4);
    putleint(h + 4, row.type, 4);
    EXPECT_EQ(r.Feed(h, 8, [](uint32_t, const uint8_t*, uint32_t) {}), row.ok) << row.length;
    EXPECT_EQ(r.Refused(), !row.ok);
    // Nothing is kept for a refused body; later bytes are refused too.
    if (!row.ok) {
      EXPECT_EQ(r.Pending(), 0u);
      EXPECT_FALSE(r.Feed(h, 8, [](uint32_t, const uint8_t*, uint32_t) {}));
    }
  }
}

TEST(ControlRecords, ExactSizes) {
  struct Row {
    std::vector<uint8_t> record;
    uint32_t want;
  } rows[] = {
      {Words({SC_JOIN_REQUEST}, 44), 44},    {Words({SC_JOIN_ACCEPT}, 56), 56}, {Words({SC_PEER_LIST, 1}), 24},
      {Words({SC_PEER_LIST, 2}), 40},        {Words({SC_PEER_LIST, 0}), 0},     {Words({SC_PEER_LIST, 3}), 0},
      {Words({SC_ROOM_LIST, 4}), 104},       {Words({SC_ROOM_LIST, 33}), 800},  {Words({SC_ROOM_LIST, 34}), 0},     {Words({SC_CHAT, 80}), 88},
      {Words({SC_CHAT, 81}), 0},             {Words({0x99, 0}), 0},             {Words({SC_READY}), 0 + 8},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ControlRecordLength(row.record.data(), uint32_t(row.record.size())), row.want) << getle32(row.record.data());
  EXPECT_EQ(ControlRecordLength(Words({SC_CHAT}).data(), 4), 0u);
}

// Transports on loopback, one address each, as separate machines would be.
class NetSession : public testing::Test {
 protected:
  void SetUp() override {
    gMainWindow = os::createwindow("net test", nullptr, 0, 0, 0, 0, 0, 0);
    gCommQueue = new MessageQueue;
  }
  void TearDown() override {
    os::setnetfault(os::NetFault{});
    for (auto& t : transports_) t->Close();
    transports_.clear();
    unsetenv("FAIRMOOR_ADDR");
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE))
      if (m.message == WM_GOLF_MESSAGE && CarriesBlock(uint32_t(m.wp))) OwnedCommBlock gone(m.lp);
    DiscardStartupEntries(gCommQueue);
    delete gCommQueue;
    gCommQueue = nullptr;
    os::destroywindow(gMainWindow);
    gMainWindow = 0;
    gCommPhase = COMM_PHASE_IDLE;
  }
  NetTransport* Make(const char* address, const char* name) {
    setenv("FAIRMOOR_ADDR", address, 1);
    transports_.push_back(std::make_unique<NetTransport>(family_, family_ == 6 ? CONN_IPX_LAN : CONN_TCPIP_LAN));
    NetTransport* t = transports_.back().get();
    EXPECT_EQ(t->Open(), 1);
    t->SetPlayerName(name);
    return t;
  }
  // Waits for an event of the code; its parameter (a block it carries is
  // kept in *block).
  static bool WaitEvent(NetTransport* t, uint32_t code, os::lparam* param = nullptr, uint32_t ms = 3000) {
    const uint32_t end = os::ticks() + ms;
    os::Msg m;
    while (int32_t(end - os::ticks()) > 0) {
      while (t->GetEvent(&m)) {
        if (uint32_t(m.wp) == code) {
          if (param) *param = m.lp;
          else FreeEventParam(code, m.lp);
          return true;
        }
        FreeEventParam(uint32_t(m.wp), m.lp);
      }
      os::sleepms(2);
    }
    return false;
  }
  // Host on .1, joiners on .2 and .3, grouped and meshed.
  void ThreeMeshed() {
    host_ = Make("127.0.0.1", "Host");
    uint8_t address[16];
    ASSERT_EQ(host_->HostSession(address), 1);
    EXPECT_EQ(Ip(address), 0x7F000001u);
    for (int i = 0; i < 2; ++i) {
      NetTransport* j = Make(i == 0 ? "127.0.0.2" : "127.0.0.3", i == 0 ? "Alice" : "Bob");
      joiners_.push_back(j);
      ASSERT_EQ(j->JoinSession(address), 1);
      os::lparam p = 0;
      ASSERT_TRUE(WaitEvent(host_, SESSION_PEER_ADDED, &p));
      auto* e = reinterpret_cast<PeerEvent*>(p);
      EXPECT_EQ(e->id, uint32_t(2 + i));
      EXPECT_STREQ(e->name, i == 0 ? "Alice" : "Bob");
      FreeEventParam(SESSION_PEER_ADDED, p);
      for (int k = 0; k < 200 && !j->InSession(); ++k) os::sleepms(5);
      ASSERT_EQ(j->GetPlayerId(), uint32_t(2 + i));
      EXPECT_EQ(Ip(j->ListenAddress()), 0x7F000002u + uint32_t(i));
    }
    host_->SendAddToGroup(2);
    host_->SendAddToGroup(3);
    host_->SendPeerLists();
    ASSERT_TRUE(WaitEvent(host_, SESSION_ALL_READY));
    // Both joiners now know each other directly.
    for (int i = 0; i < 200 && !(joiners_[0]->FindPeer(3) && joiners_[1]->FindPeer(2)); ++i) os::sleepms(5);
    ASSERT_TRUE(joiners_[0]->FindPeer(3));
    ASSERT_TRUE(joiners_[1]->FindPeer(2));
  }
  // The game messages that reached the comm threads' routing in game.
  static std::vector<std::pair<uint32_t, std::vector<uint8_t>>> Received(uint32_t ms, size_t want) {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> out;
    const uint32_t end = os::ticks() + ms;
    os::Msg m;
    while (out.size() < want && int32_t(end - os::ticks()) > 0) {
      while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE)) {
        if (m.message != WM_GOLF_MESSAGE) continue;
        if (CarriesBlock(uint32_t(m.wp))) {
          OwnedCommBlock b(m.lp);
          out.emplace_back(b.sender(), std::vector<uint8_t>(b.payload(), b.payload() + b.length()));
        } else {
          std::vector<uint8_t> value(4);
          putleint(value.data(), uint32_t(m.lp), 4);
          out.emplace_back(uint32_t(m.wp), value);
        }
      }
      os::sleepms(2);
    }
    return out;
  }

  // The IPv4 address of a socket address, or the one an IPX node stands for.
  uint32_t Ip(const uint8_t* a) const {
    if (family_ != 6) return os::sockaddrip(a);
    EXPECT_EQ(getle16(a), 6);
    return os::ipxnodeip(a + 6);
  }

  int family_ = 2;
  std::vector<std::unique_ptr<NetTransport>> transports_;
  NetTransport* host_ = nullptr;
  std::vector<NetTransport*> joiners_;
};

TEST_F(NetSession, ThreeMachinesMeshAndABroadcastReachesEveryone) {
  ThreeMeshed();
  gCommPhase = COMM_PHASE_IN_GAME;
  // A 188-byte shot message (a code the round carries in a block).
  std::vector<uint8_t> shot(188);
  putleint(shot.data(), GM_CHAT, 4);
  for (size_t i = 4; i < shot.size(); ++i) shot[i] = uint8_t(i);
  host_->Broadcast(0, shot.data(), uint32_t(shot.size()));
  // One local copy and one at each joiner, all from the host. The three
  // share this process's main window here.
  auto got = Received(3000, 3);
  ASSERT_EQ(got.size(), 3u);
  for (auto& g : got) {
    EXPECT_EQ(g.first, kHostPlayerId);
    EXPECT_EQ(g.second, shot);
  }
  // A joiner's broadcast goes straight to the other joiner and the host.
  joiners_[1]->Broadcast(0, shot.data(), uint32_t(shot.size()));
  got = Received(3000, 3);
  ASSERT_EQ(got.size(), 3u);
  for (auto& g : got) EXPECT_EQ(g.first, 3u);

  joiners_[0]->BuildPlayerList(1);
  EXPECT_EQ(joiners_[0]->GetPlayerCount(), 3);
}

TEST_F(NetSession, ThreeMachinesMeshOverSpxAsOverTcp) {
  family_ = 6;
  ThreeMeshed();
  // Every address of the session is an IPX one: the host's on its socket
  // number, the joiners' as their nodes.
  EXPECT_EQ(getle16(host_->ListenAddress()), 6);
  auto peer = host_->FindPeer(2);
  ASSERT_TRUE(peer);
  EXPECT_EQ(getle16(peer->peerAddress), 6);
  EXPECT_EQ(os::ipxnodeip(peer->peerAddress + 6), 0x7F000002u);
  EXPECT_EQ(peer->maxSendSize, uint32_t(os::kSpxMaxSend));
  gCommPhase = COMM_PHASE_IN_GAME;
  // A game message larger than one SPX send still arrives whole.
  std::vector<uint8_t> big(50000);
  putleint(big.data(), GM_CHAT, 4);
  for (size_t i = 4; i < big.size(); ++i) big[i] = uint8_t(i * 13);
  joiners_[1]->Broadcast(0, big.data(), uint32_t(big.size()));
  auto got = Received(5000, 3);
  ASSERT_EQ(got.size(), 3u);
  for (auto& g : got) {
    EXPECT_EQ(g.first, 3u);
    EXPECT_EQ(g.second, big);
  }
}

TEST_F(NetSession, APeerThatClosesLeavesWithPeerRemovedAndPlayerLeft) {
  ThreeMeshed();
  gCommPhase = COMM_PHASE_IN_GAME;
  // Its connections go (Close would also reset this process's comm phase,
  // which the three share here).
  joiners_[1]->LeaveSession();
  os::lparam p = 0;
  ASSERT_TRUE(WaitEvent(host_, SESSION_PEER_REMOVED, &p));
  EXPECT_EQ(reinterpret_cast<PeerEvent*>(p)->id, 3u);
  FreeEventParam(SESSION_PEER_REMOVED, p);
  // Both the host and the other joiner tell their game.
  auto got = Received(3000, 2);
  ASSERT_EQ(got.size(), 2u);
  for (auto& g : got) EXPECT_EQ(g.first, GM_PLAYER_LEFT);
  EXPECT_FALSE(host_->FindPeer(3));
}

TEST_F(NetSession, ChatIsCutTo80AndRelayed) {
  ThreeMeshed();
  const std::string text(100, 'c');
  joiners_[0]->SendChat(text.c_str());
  for (NetTransport* t : {joiners_[0], host_, joiners_[1]}) {
    os::lparam p = 0;
    ASSERT_TRUE(WaitEvent(t, SESSION_CHAT, &p));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p)), std::string(80, 'c'));
    FreeEventParam(SESSION_CHAT, p);
  }
}

// A joiner whose connection to the host does not open hears SESSION_HOST_LOST
// (0), whether the connect is refused later or at once.
TEST_F(NetSession, AHostThatCannotBeReachedIsLostToTheJoiner) {
  struct Case {
    const char* name;
    int family;
    void (*address)(uint8_t*);
  } cases[] = {
      {"nobody listens there", 2, [](uint8_t* a) { os::makesockaddr(a, 0x7F000009, 1); }},
      {"a network nobody reaches", 6,
       [](uint8_t* a) {
         const uint8_t node[6] = {0, 0, 127, 0, 0, 9};
         os::makeipxaddr(a, 0x12345678, node, 0x5000);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    family_ = c.family;
    NetTransport* j = Make("127.0.0.2", "Alice");
    uint8_t host[16];
    c.address(host);
    j->JoinSession(host);
    os::lparam how = 7;
    ASSERT_TRUE(WaitEvent(j, SESSION_HOST_LOST, &how));
    EXPECT_EQ(how, 0);
    EXPECT_EQ(j->InSession(), 0);
    j->Close();
  }
}

TEST_F(NetSession, AnUnresolvableHostGives11001) {
  ASSERT_EQ(StartSocketWindow(), 1);
  struct Probe : GolfStreamSocket {
    std::atomic<int> error{-1};
    void OnConnect(int e) override { error = e; }
  } probe;
  ASSERT_EQ(probe.Create(2, 0), 1);
  ASSERT_EQ(probe.ConnectByName("nowhere.invalid", 7653), 1);
  for (int i = 0; i < 300 && probe.error < 0; ++i) os::sleepms(10);
  EXPECT_EQ(probe.error.load(), 11001);
  probe.Close();
  StopSocketWindow();
  EXPECT_STREQ(WinsockErrorName(11001), "WSAHOST_NOT_FOUND");
  EXPECT_STREQ(WinsockErrorName(10035), "WSAEWOULDBLOCK");
  EXPECT_STREQ(WinsockErrorName(0), "Unknown Winsock error");
}

// A scripted peer: a raw socket that sends what the test gives it.
class Scripted {
 public:
  // receiveBuffer: a small one makes a connection that stops reading stall
  // its sender soon.
  explicit Scripted(const uint8_t* to, int receiveBuffer = 0) {
    s_ = os::socket(2, 1, 0);
    if (receiveBuffer) os::setsockopt(s_, os::SOL_SOCKET_W, os::SO_RCVBUF_W, &receiveBuffer, sizeof receiveBuffer);
    os::connect(s_, to);
    for (int i = 0; i < 100; ++i) {
      uint8_t a[16];
      if (os::getpeername(s_, a) == 0) break;
      os::sleepms(5);
    }
  }
  ~Scripted() { os::closesocket(s_); }
  void Send(const std::vector<uint8_t>& bytes) {
    for (size_t at = 0; at < bytes.size();) {
      const int n = os::send(s_, bytes.data() + at, int(bytes.size() - at));
      if (n > 0) at += size_t(n);
      else os::sleepms(1);
    }
  }
  // The next n bytes the other end sends, fewer when it has sent no more
  // within ms.
  std::vector<uint8_t> Take(size_t n, uint32_t ms = 3000) {
    std::vector<uint8_t> out(n);
    size_t got = 0;
    const uint32_t start = os::ticks();
    while (got < n && os::ticks() - start < ms) {
      const int r = os::recv(s_, out.data() + got, int(n - got));
      if (r > 0) got += size_t(r);
      else if (r == 0 || os::wsagetlasterror() != os::WSAEWOULDBLOCK) break;
      else os::sleepms(2);
    }
    out.resize(got);
    return out;
  }
  // Whether the other end closes the connection within ms (what it sent
  // meanwhile is read and passed over).
  bool ClosedWithin(uint32_t ms) {
    const uint32_t start = os::ticks();
    uint8_t b[4096];
    for (;;) {
      const int n = os::recv(s_, b, sizeof b);
      if (n == 0 || (n < 0 && os::wsagetlasterror() != os::WSAEWOULDBLOCK)) return true;
      if (n < 0) {
        if (os::ticks() - start >= ms) return false;
        os::sleepms(2);
      }
    }
  }

 private:
  os::sockhandle s_;
};

// What a host writes to a joiner, against frames laid out by hand: the
// 8-byte header (body length, type), the records' words, names in their
// 16-byte fields, the unset bytes zero, and a game message's four trailing
// bytes.
TEST_F(NetSession, TheHostsRecordsToAJoinerAreTheirLayoutsByteForByte) {
  using Bytes = std::vector<uint8_t>;
  host_ = Make("127.0.0.1", "Host");
  uint8_t address[16];
  ASSERT_EQ(host_->HostSession(address), 1);
  Scripted joiner(address);
  Bytes join = ZeroFrame(1, 44);
  PutWord(join, 8, 0x11);
  PutText(join, 8 + 12, "Zoe");
  join[8 + 28] = 2, join[8 + 30] = 0x12, join[8 + 31] = 0x34, join[8 + 32] = 127, join[8 + 35] = 9;
  joiner.Send(join);

  Bytes accept = ZeroFrame(1, 56);
  PutWord(accept, 8, 0x12);
  PutWord(accept, 8 + 8, 1);
  PutText(accept, 8 + 16, "Host");
  PutWord(accept, 8 + 32, 2);
  EXPECT_EQ(joiner.Take(accept.size()), accept);
  ASSERT_TRUE(WaitEvent(host_, SESSION_PEER_ADDED));

  Bytes chat = ZeroFrame(1, 10);
  PutWord(chat, 8, 0x1c);
  PutWord(chat, 12, 2);
  PutText(chat, 16, "hi");
  host_->SendChat("hi");
  EXPECT_EQ(joiner.Take(chat.size()), chat);

  Bytes grouped = ZeroFrame(1, 8);
  PutWord(grouped, 8, 0x1a);
  PutWord(grouped, 12, 2);
  host_->SendAddToGroup(2);
  EXPECT_EQ(joiner.Take(grouped.size()), grouped);

  uint8_t entry[24] = {};
  putleint(entry, 2, 4);
  entry[4] = 2;
  std::memcpy(entry + 8, "Zoe", 3);
  Bytes entered = ZeroFrame(1, 28);
  PutWord(entered, 8, 0x18);
  std::memcpy(entered.data() + 12, entry, 24);
  host_->SendPlayerEntered(entry);
  EXPECT_EQ(joiner.Take(entered.size()), entered);

  const uint8_t message[8] = {0x03, 0x07, 0, 0, 'o', 'k', 0, 0};
  Bytes data = ZeroFrame(2, 8 + 12);
  PutWord(data, 12, 8);
  std::memcpy(data.data() + 16, message, 8);
  host_->SendTo(2, message, sizeof message);
  EXPECT_EQ(joiner.Take(data.size()), data);
}

// What a joiner writes to its host: the join request with its name and the
// address it listens on, and, once accepted, its chat and game messages.
TEST_F(NetSession, TheJoinersRecordsToItsHostAreTheirLayoutsByteForByte) {
  using Bytes = std::vector<uint8_t>;
  // The host, played by hand on .1.
  setenv("FAIRMOOR_ADDR", "127.0.0.1", 1);
  const os::sockhandle listener = os::socket(2, 1, 0);
  uint8_t any[16];
  os::makesockaddr(any, 0, 0);
  ASSERT_EQ(os::bind(listener, any), 0);
  ASSERT_EQ(os::listen(listener, 1), 0);
  uint8_t hostAddress[16];
  ASSERT_EQ(os::getsockname(listener, hostAddress), 0);
  unsetenv("FAIRMOOR_ADDR");
  NetTransport* joiner = Make("127.0.0.2", "Alice");
  ASSERT_EQ(joiner->JoinSession(hostAddress), 1);
  os::sockhandle host = os::INVALID_SOCK;
  for (int i = 0; i < 600 && host == os::INVALID_SOCK; ++i) {
    uint8_t from[16];
    host = os::accept(listener, from);
    if (host == os::INVALID_SOCK) os::sleepms(5);
  }
  ASSERT_NE(host, os::INVALID_SOCK);
  auto take = [&](size_t n) {
    Bytes out(n);
    size_t got = 0;
    const uint32_t start = os::ticks();
    while (got < n && os::ticks() - start < 3000) {
      const int r = os::recv(host, out.data() + got, int(n - got));
      if (r > 0) got += size_t(r);
      else os::sleepms(2);
    }
    out.resize(got);
    return out;
  };
  Bytes join = ZeroFrame(1, 44);
  PutWord(join, 8, 0x11);
  PutText(join, 8 + 12, "Alice");
  std::memcpy(join.data() + 8 + 28, joiner->ListenAddress(), 16);
  EXPECT_EQ(take(join.size()), join);
  EXPECT_EQ(getle16(joiner->ListenAddress()), 2) << "a socket address of family 2";

  Bytes accept = ZeroFrame(1, 56);
  PutWord(accept, 8, 0x12);
  PutWord(accept, 8 + 8, 1);
  PutText(accept, 8 + 16, "Hal");
  PutWord(accept, 8 + 32, 5);
  for (size_t at = 0; at < accept.size();) {
    const int n = os::send(host, accept.data() + at, int(accept.size() - at));
    if (n > 0) at += size_t(n);
    else os::sleepms(1);
  }
  for (int i = 0; i < 600 && !joiner->InSession(); ++i) os::sleepms(5);
  ASSERT_TRUE(joiner->InSession());
  EXPECT_EQ(joiner->GetPlayerId(), 5u);

  Bytes chat = ZeroFrame(1, 8 + 80);
  PutWord(chat, 8, 0x1c);
  PutWord(chat, 12, 80);
  std::memset(chat.data() + 16, 'w', 80);
  joiner->SendChat(std::string(85, 'w').c_str());
  EXPECT_EQ(take(chat.size()), chat) << "cut to 80";

  const uint8_t message[8] = {0x28, 0x07, 0, 0, 0x00, 0x40, 0, 0};
  Bytes data = ZeroFrame(2, 8 + 12);
  PutWord(data, 12, 8);
  std::memcpy(data.data() + 16, message, 8);
  joiner->SendTo(1, message, sizeof message);
  EXPECT_EQ(take(data.size()), data);
  os::closesocket(host);
  os::closesocket(listener);
}

TEST_F(NetSession, BadRecordsFromAScriptedSocketAreRefusedAndTheSessionGoesOn) {
  ThreeMeshed();
  uint8_t hostAddress[16];
  std::memcpy(hostAddress, host_->ListenAddress(), 16);
  auto join = Frame(FRAME_CONTROL, Words({SC_JOIN_REQUEST, 0, 0, 0x6C697645}, 44));
  struct Row {
    const char* name;
    bool joinFirst;
    std::vector<uint8_t> bytes;
  } rows[] = {
      {"join request too short", false, Frame(FRAME_CONTROL, Words({SC_JOIN_REQUEST}, 40))},
      {"join request twice", true, join},
      {"join accept to the host", true, Frame(FRAME_CONTROL, Words({SC_JOIN_ACCEPT, 0, 1, 0}, 56))},
      {"peer list to the host", true, Frame(FRAME_CONTROL, Words({SC_PEER_LIST, 1}, 24))},
      {"peer list count 3", true, Frame(FRAME_CONTROL, Words({SC_PEER_LIST, 3}, 56))},
      {"ready before joining", false, Frame(FRAME_CONTROL, Words({SC_READY, 0}))},
      {"hello to the host", true, Frame(FRAME_CONTROL, Words({SC_PEER_HELLO, 2}, 28))},
      {"room list to the host", true, Frame(FRAME_CONTROL, Words({SC_ROOM_LIST, 0}))},
      {"chat longer than 80", true, Frame(FRAME_CONTROL, Words({SC_CHAT, 90}, 98))},
      {"chat whose count is not its size", true, Frame(FRAME_CONTROL, Words({SC_CHAT, 2}, 20))},
      {"chat before joining", false, Frame(FRAME_CONTROL, Words({SC_CHAT, 2}, 10))},
      {"unknown kind", true, Frame(FRAME_CONTROL, Words({0x55, 0}))},
      {"game data shorter than 12", true, Frame(FRAME_GAME_DATA, Words({0, 0}))},
      {"game data before joining", false, Frame(FRAME_GAME_DATA, Words({0, 4, GM_CHAT}, 16))},
      {"header of 4 GiB", true, Frame(FRAME_GAME_DATA, {}, 0xFFFFFFF0)},
      {"control header too long", false, Frame(FRAME_CONTROL, {}, 105)},
  };
  gCommPhase = COMM_PHASE_IN_GAME;
  uint32_t nextId = 4;
  for (const Row& row : rows) {
    const uint32_t id = nextId;
    {
      Scripted bad(hostAddress);
      if (row.joinFirst) {
        bad.Send(join);
        os::lparam p = 0;
        ASSERT_TRUE(WaitEvent(host_, SESSION_PEER_ADDED, &p)) << row.name;
        EXPECT_EQ(reinterpret_cast<PeerEvent*>(p)->id, nextId++);
        FreeEventParam(SESSION_PEER_ADDED, p);
      }
      bad.Send(row.bytes);
      os::sleepms(30);
    }
    // Nothing of it reached the game; a scripted player that had joined is
    // seen to leave, and that is all.
    auto left = Received(row.joinFirst ? 2000 : 50, 1);
    if (row.joinFirst) {
      ASSERT_EQ(left.size(), 1u) << row.name;
      EXPECT_EQ(left[0].first, GM_PLAYER_LEFT);
      EXPECT_EQ(getle32(left[0].second.data()), id);
    } else {
      EXPECT_TRUE(left.empty()) << row.name;
    }
    // The session is unharmed: the host still reaches both joiners.
    ASSERT_TRUE(host_->FindPeer(2)) << row.name;
    ASSERT_TRUE(host_->FindPeer(3)) << row.name;
    os::Msg m;
    while (host_->GetEvent(&m)) FreeEventParam(uint32_t(m.wp), m.lp);
  }
  // Records that a joiner takes only from the host, or from a player the
  // host named, sent to its listener by a stranger.
  uint8_t joinerAddress[16];
  std::memcpy(joinerAddress, joiners_[0]->ListenAddress(), 16);
  struct JoinerRow {
    const char* name;
    std::vector<uint8_t> bytes;
  } joinerRows[] = {
      {"join accept not from the host", Frame(FRAME_CONTROL, Words({SC_JOIN_ACCEPT, 0, 1, 0, 0, 0, 0, 0, 9}, 56))},
      {"peer list not from the host", Frame(FRAME_CONTROL, Words({SC_PEER_LIST, 1, 0x2, 0x0100007F}, 24))},
      {"hello from a player nobody named", Frame(FRAME_CONTROL, Words({SC_PEER_HELLO, 9}, 28))},
      {"hello posing as the host", Frame(FRAME_CONTROL, Words({SC_PEER_HELLO, 1}, 28))},
      {"hello reply to no hello", Frame(FRAME_CONTROL, Words({SC_PEER_HELLO_REPLY, 3}, 28))},
      {"room list not from the host", Frame(FRAME_CONTROL, Words({SC_ROOM_LIST, 1, 9}, 32))},
      {"chat not from the host", Frame(FRAME_CONTROL, Words({SC_CHAT, 2, 0x6968}, 10))},
      {"game data from a stranger", Frame(FRAME_GAME_DATA, Words({0, 4, GM_CHAT, 0}, 16))},
  };
  for (const JoinerRow& row : joinerRows) {
    {
      Scripted bad(joinerAddress);
      bad.Send(row.bytes);
      os::sleepms(30);
    }
    for (auto& g : Received(50, 1)) ADD_FAILURE() << row.name << ": the game got " << g.first;
    EXPECT_EQ(joiners_[0]->GetPlayerId(), 2u) << row.name;
    EXPECT_FALSE(joiners_[0]->FindPeer(9)) << row.name;
    ASSERT_TRUE(joiners_[0]->FindPeer(1)) << row.name;
    ASSERT_TRUE(joiners_[0]->FindPeer(3)) << row.name;
    os::Msg m;
    while (joiners_[0]->GetEvent(&m)) {
      EXPECT_NE(uint32_t(m.wp), SESSION_CHAT) << row.name;
      EXPECT_NE(uint32_t(m.wp), SESSION_ROOM_LIST) << row.name;
      FreeEventParam(uint32_t(m.wp), m.lp);
    }
  }
  host_->SendChat("still here");
  for (NetTransport* t : joiners_) {
    os::lparam p = 0;
    ASSERT_TRUE(WaitEvent(t, SESSION_CHAT, &p));
    EXPECT_STREQ(reinterpret_cast<char*>(p), "still here");
    FreeEventParam(SESSION_CHAT, p);
  }
}

TEST_F(NetSession, TwoMachinesExchangeTheRoundsMessagesAlikeUnderTheFaultHarness) {
  NetTransport* host = Make("127.0.0.1", "Host");
  uint8_t address[16];
  ASSERT_EQ(host->HostSession(address), 1);
  NetTransport* joiner = Make("127.0.0.2", "Joiner");
  ASSERT_EQ(joiner->JoinSession(address), 1);
  ASSERT_TRUE(WaitEvent(host, SESSION_PEER_ADDED));
  for (int k = 0; k < 200 && !joiner->InSession(); ++k) os::sleepms(5);
  host->SendAddToGroup(2);
  os::NetFault f;
  f.streamDelayMs = 250;
  f.streamJitterMs = 250;
  f.splitReads = true;
  f.seed = 11;
  os::setnetfault(f);
  gCommPhase = COMM_PHASE_IN_GAME;
  // Both machines send their part of a round's traffic, interleaved; each
  // side's record of what the round saw (its own and the other's, in the
  // order they arrived) must hold the other's messages in order and whole.
  std::vector<std::vector<uint8_t>> fromHost, fromJoiner;
  for (uint32_t i = 0; i < 12; ++i) {
    std::vector<uint8_t> m(16 + i * 37);
    putleint(m.data(), GM_CHAT, 4);
    putleint(m.data() + 4, i, 4);
    for (size_t k = 8; k < m.size(); ++k) m[k] = uint8_t(k * (i + 1));
    fromHost.push_back(m);
    m[5] = 0x80;
    fromJoiner.push_back(m);
    host->Broadcast(0, fromHost.back().data(), uint32_t(fromHost.back().size()));
    joiner->Broadcast(0, fromJoiner.back().data(), uint32_t(fromJoiner.back().size()));
  }
  auto got = Received(8000, 48);
  ASSERT_EQ(got.size(), 48u);
  std::vector<std::vector<uint8_t>> hostSaw[2];  // by sender 1, 2
  for (auto& g : got) {
    ASSERT_TRUE(g.first == 1 || g.first == 2);
    hostSaw[g.first - 1].push_back(g.second);
  }
  // Each sender's messages arrive at both machines (a local copy and the
  // other's) in the order sent.
  ASSERT_EQ(hostSaw[0].size(), 24u);
  ASSERT_EQ(hostSaw[1].size(), 24u);
  for (int s = 0; s < 2; ++s) {
    const auto& want = s == 0 ? fromHost : fromJoiner;
    std::vector<std::vector<uint8_t>> seen = hostSaw[s];
    // Two copies of each, each copy stream in order.
    size_t a = 0, b = 0;
    for (auto& m : seen) {
      if (a < want.size() && m == want[a]) ++a;
      else if (b < want.size() && m == want[b]) ++b;
      else ADD_FAILURE() << "a message out of order or changed";
    }
    EXPECT_EQ(a, want.size());
    EXPECT_EQ(b, want.size());
  }
}

// Four players, and the last joiner cannot reach one of the two it must:
// it reports the failure and never tells the host it is ready, so that no
// game starts with a player who cannot reach everyone.
TEST_F(NetSession, AJoinerThatCannotReachEveryoneIsNeverReady) {
  host_ = Make("127.0.0.1", "Host");
  uint8_t address[16];
  ASSERT_EQ(host_->HostSession(address), 1);
  const char* names[] = {"Alice", "Bob", "Carol"};
  for (int i = 0; i < 3; ++i) {
    const std::string at = "127.0.0." + std::to_string(2 + i);
    NetTransport* j = Make(at.c_str(), names[i]);
    joiners_.push_back(j);
    ASSERT_EQ(j->JoinSession(address), 1);
    ASSERT_TRUE(WaitEvent(host_, SESSION_PEER_ADDED));
    for (int k = 0; k < 200 && !j->InSession(); ++k) os::sleepms(5);
    ASSERT_EQ(j->GetPlayerId(), uint32_t(2 + i));
  }
  for (uint32_t id : {2u, 3u, 4u}) host_->SendAddToGroup(id);
  NetTransport* carol = joiners_[2];
  // Carol must reach Alice and Bob. Bob no longer listens; and what the
  // streams carry is slow, so that Bob's refusal comes before Alice's answer.
  joiners_[1]->StopListening();
  os::NetFault slow;
  slow.streamDelayMs = 200;
  os::setnetfault(slow);
  host_->SendPeerLists();
  ASSERT_TRUE(WaitEvent(carol, COMM_NETWORK_ERROR));
  for (int i = 0; i < 600 && !carol->FindPeer(2); ++i) os::sleepms(5);
  ASSERT_TRUE(carol->FindPeer(2)) << "Alice answered";
  {
    // The handler that took Alice's answer has run to its end.
    std::lock_guard<std::recursive_mutex> done(SocketWindowLock());
  }
  // What Carol sends her host after that comes after any ready she sent.
  carol->SendChat("after");
  bool allReady = false, chat = false;
  os::Msg m;
  for (const uint32_t end = os::ticks() + 3000; !chat && int32_t(end - os::ticks()) > 0; os::sleepms(2))
    while (host_->GetEvent(&m)) {
      allReady = allReady || uint32_t(m.wp) == SESSION_ALL_READY;
      chat = chat || uint32_t(m.wp) == SESSION_CHAT;
      FreeEventParam(uint32_t(m.wp), m.lp);
    }
  ASSERT_TRUE(chat);
  EXPECT_FALSE(allReady);
}

TEST_F(NetSession, SendToAnIdNobodyHoldsDoesNothingAndAJoinerAloneIsReadyAtOnce) {
  NetTransport* host = Make("127.0.0.1", "Host");
  uint8_t address[16];
  ASSERT_EQ(host->HostSession(address), 1);
  NetTransport* joiner = Make("127.0.0.2", "Solo");
  ASSERT_EQ(joiner->JoinSession(address), 1);
  ASSERT_TRUE(WaitEvent(host, SESSION_PEER_ADDED));
  host->SendTo(9, "abcd", 4);
  // A message larger than a socket buffer arrives as one.
  gCommPhase = COMM_PHASE_IN_GAME;
  std::vector<uint8_t> big(20000);
  putleint(big.data(), GM_CHAT, 4);
  for (size_t i = 4; i < big.size(); ++i) big[i] = uint8_t(i * 13);
  host->SendTo(2, big.data(), uint32_t(big.size()));
  auto got = Received(3000, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, kHostPlayerId);
  EXPECT_EQ(got[0].second, big);
  EXPECT_EQ(host->GetPingAddress() != 0, true);
  host->SendAddToGroup(2);
  host->SendPeerLists();
  EXPECT_TRUE(WaitEvent(host, SESSION_ALL_READY, nullptr, 500));
}

}  // namespace

namespace {

// A listener and a connected pair of stream sockets whose far end never
// reads.
struct StalledPair {
  ListenSocket listener{nullptr};
  struct Near : GolfStreamSocket {
    std::atomic<int> connected{0};
    std::atomic<int> closedWith{0};
    void OnConnect(int e) override {
      GolfStreamSocket::OnConnect(e);
      connected = e == 0 ? 1 : -1;
    }
    void OnClose(int e) override { closedWith = e; }
    ~Near() override { Close(); }
  } near;
  os::sockhandle far = os::INVALID_SOCK;
  bool Make() {
    uint8_t a[16];
    os::makesockaddr(a, 0x7F000001, 0);
    if (!listener.Create(2, 0) || !listener.Bind(a) || !listener.GetLocalAddress(a)) return false;
    if (os::listen(listener.handle, 5) != 0) return false;
    if (!near.Create(2, 0) || !near.Connect(a)) return false;
    for (int i = 0; i < 300 && near.connected == 0; ++i) os::sleepms(5);
    far = os::accept(listener.handle, nullptr);
    return near.connected == 1 && far != os::INVALID_SOCK;
  }
  ~StalledPair() {
    near.Close();
    if (far != os::INVALID_SOCK) os::closesocket(far);
  }
};

TEST(GolfStreamSocketSend, AReceiverThatStopsReadingNeverHoldsTheSenderAndIsClosedAtItsTimeOut) {
  ASSERT_EQ(StartSocketWindow(), 1);
  {
    StalledPair p;
    ASSERT_TRUE(p.Make());
    p.near.sendTimeoutMs = 300;
    // Far more than the connection holds: every send returns at once, and
    // what the connection cannot take waits in the queue, in order.
    std::vector<uint8_t> piece(64 * 1024);
    uint32_t slowest = 0;
    int sent = 0;
    for (int i = 0; i < 12; ++i) {
      for (size_t k = 0; k < piece.size(); ++k) piece[k] = uint8_t(i * 31 + k);
      const uint32_t t0 = os::ticks();
      ASSERT_EQ(p.near.Send(piece.data(), int(piece.size())), int(piece.size()));
      slowest = std::max(slowest, os::ticks() - t0);
      sent += int(piece.size());
    }
    EXPECT_LT(slowest, 100u);
    EXPECT_GT(p.near.Queued(), 0u);
    // Nothing leaves for the whole time-out: the connection is closed.
    for (int i = 0; i < 3000 && p.near.closedWith == 0; ++i) os::sleepms(10);
    EXPECT_EQ(p.near.closedWith.load(), os::WSAETIMEDOUT);
    EXPECT_EQ(p.near.Send(piece.data(), 10), 0) << "nothing more is taken";
    // What arrived is a whole prefix of what was sent, in order.
    std::vector<uint8_t> got(static_cast<size_t>(sent));
    size_t have = 0;
    for (int idle = 0; idle < 200 && have < got.size();) {
      const int n = os::recv(p.far, got.data() + have, int(got.size() - have));
      if (n > 0) {
        have += size_t(n);
        idle = 0;
      } else {
        if (n == 0 || os::wsagetlasterror() != os::WSAEWOULDBLOCK) break;
        ++idle;
        os::sleepms(1);
      }
    }
    ASSERT_GT(have, 0u);
    for (size_t k = 0; k < have; ++k)
      if (got[k] != uint8_t((k / piece.size()) * 31 + k % piece.size())) {
        ADD_FAILURE() << "byte " << k << " of " << have << " out of order";
        break;
      }
  }
  {
    // A queue that would pass its bound closes the connection at once.
    StalledPair p;
    ASSERT_TRUE(p.Make());
    p.near.maxQueued = 100000;
    std::vector<uint8_t> big(400000, 1);
    EXPECT_EQ(p.near.Send(big.data(), int(big.size())), 0);
    EXPECT_EQ(p.near.lastError, os::WSAENOBUFS) << "refused for the bound, not for another reason";
    // Closed by the notification thread: looked at until it is, however
    // busy the machine (the time-out above is far longer).
    for (int i = 0; i < 3000 && p.near.closedWith == 0; ++i) os::sleepms(10);
    EXPECT_EQ(p.near.closedWith.load(), os::WSAENOBUFS);
  }
  StopSocketWindow();
}

// On a busy machine the notification thread can handle a connection's
// connect event before Connect has returned to its caller. Made to happen
// here: every thread shares one processor, and the connecting thread runs
// only when the others are idle, so it loses the processor as soon as the
// connect wakes the notification thread.
TEST(GolfStreamSocketConnect, AConnectHandledBeforeConnectReturnsLeavesTheSocketConnected) {
  struct OneProcessor {
    cpu_set_t was;
    bool pinned = false;
    OneProcessor() {
      if (sched_getaffinity(0, sizeof was, &was) != 0) return;
      int cpu = 0;
      while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &was)) ++cpu;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneProcessor() {
      if (pinned) sched_setaffinity(0, sizeof was, &was);
    }
  } pin;
  ASSERT_TRUE(pin.pinned);
  ASSERT_EQ(StartSocketWindow(), 1);  // its threads start on that processor too
  struct Outcome {
    bool made = false;
    uint8_t state = SOCK_NEW;
    int sent = -1;
  } outcomes[8];
  std::thread([&outcomes] {
    const sched_param none{};
    sched_setscheduler(0, SCHED_IDLE, &none);
    for (Outcome& o : outcomes) {
      StalledPair p;
      o.made = p.Make();
      o.state = p.near.state;
      o.sent = p.near.Send("tee", 3);
    }
  }).join();
  StopSocketWindow();
  for (const Outcome& o : outcomes) {
    ASSERT_TRUE(o.made);
    EXPECT_EQ(o.state, SOCK_CONNECTED);
    EXPECT_EQ(o.sent, 3) << "a connected socket takes what it is given";
  }
}

// The log file and settings of a test's own, for the lines LogError writes.
class OwnLog {
 public:
  OwnLog() : settings_(os::settingspath()) {
    os::setsettingspath(dir_.path() + "/settings.reg");
    RegistryMgr("", 1).SetString("LogPath", dir_.path().c_str());
  }
  ~OwnLog() { os::setsettingspath(settings_); }
  bool Holds(const char* text) const { return Count(text) != 0; }
  // The lines of the log that hold the text.
  int Count(const char* text) const {
    int n = 0;
    if (FILE* f = std::fopen((dir_.path() + "/QVLog.Log").c_str(), "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, f)) n += std::strstr(line, text) != nullptr;
      std::fclose(f);
    }
    return n;
  }

 private:
  fmtest::TempDir dir_{"fm-log"};
  std::string settings_;
};

// With every registration in use, a socket that needs one is refused at
// once, and the refusal is logged: an accepted connection is closed, not
// kept without events.
TEST(SocketWindow, WithEveryRegistrationInUseAConnectionIsRefusedAndLogged) {
  const OwnLog log;
  ASSERT_EQ(StartSocketWindow(), 1);
  {
    struct Acceptor : GolfStreamSocket {
      std::atomic<int> result{-1};
      GolfStreamSocket into;
      void OnAccept(int) override { result = Accept(&into, nullptr); }
      // The accepted connection too is closed before its members go: an
      // event dispatched meanwhile would reach a socket being destroyed.
      ~Acceptor() override {
        into.Close();
        Close();
      }
    } listener;
    struct Quiet : DatagramSocket {
      void OnMessage(uint8_t* block, int, const uint8_t*) override { delete[] block; }
      ~Quiet() override { Close(); }
    };
    uint8_t a[16];
    os::makesockaddr(a, 0x7F000001, 0);
    ASSERT_TRUE(listener.Create(2, 0) && listener.Bind(a) && listener.Listen(5) && listener.GetLocalAddress(a));
    std::vector<std::unique_ptr<Quiet>> taken;
    uint8_t any[16];
    os::makesockaddr(any, 0x7F000001, 0);
    while (SocketRegistrationsInUse() < kSocketRegistrations) {
      taken.push_back(std::make_unique<Quiet>());
      ASSERT_TRUE(taken.back()->CreateDatagram(2, 0) && taken.back()->BindDatagram(any));
    }
    Quiet one;
    ASSERT_EQ(one.CreateDatagram(2, 0), 1);
    EXPECT_EQ(one.BindDatagram(any), 0);
    EXPECT_EQ(one.lastError, os::WSAEMFILE);
    {
      Scripted client(a);
      for (int i = 0; i < 300 && listener.result < 0; ++i) os::sleepms(5);
      EXPECT_EQ(listener.result.load(), 0);
      EXPECT_EQ(listener.lastError, os::WSAEMFILE);
      EXPECT_TRUE(client.ClosedWithin(1000)) << "the connection is refused, not left idle";
    }
    EXPECT_TRUE(log.Holds("Every socket registration is in use"));
    // Once registrations are free again, connections are taken.
    taken.clear();
    listener.result = -1;
    Scripted client(a);
    for (int i = 0; i < 300 && listener.result < 0; ++i) os::sleepms(5);
    EXPECT_EQ(listener.result.load(), 1);
  }
  StopSocketWindow();
}

// Fails the test, rather than hang it, when what it watches deadlocks.
class Watchdog {
 public:
  explicit Watchdog(uint32_t ms) : thread_([this, ms] {
    if (!done_.waitfor(ms)) {
      std::fprintf(stderr, "deadlocked: still waiting after %u ms\n", ms);
      std::abort();
    }
  }) {}
  ~Watchdog() {
    done_.set();
    thread_.join();
  }

 private:
  os::Event done_;
  std::thread thread_;
};

// Events of the host, gathered until each wanted (code, player id) has come.
bool SawPeerEvents(NetTransport* t, std::vector<std::pair<uint32_t, uint32_t>> wanted, uint32_t ms) {
  const uint32_t end = os::ticks() + ms;
  os::Msg m;
  while (!wanted.empty() && int32_t(end - os::ticks()) > 0) {
    while (t->GetEvent(&m)) {
      const uint32_t code = uint32_t(m.wp);
      if (code == SESSION_PEER_ADDED || code == SESSION_PEER_REMOVED) {
        const auto seen = std::make_pair(code, reinterpret_cast<PeerEvent*>(m.lp)->id);
        wanted.erase(std::remove(wanted.begin(), wanted.end(), seen), wanted.end());
      }
      FreeEventParam(code, m.lp);
    }
    os::sleepms(2);
  }
  return wanted.empty();
}

// A player that joins and then never reads again, while the host's
// notification thread relays a chat to it and the primary thread sends it
// the round's largest messages: neither waits for it, a third player joins
// meanwhile, and after its send time-out the stalled player is dropped as
// one that left. (ctest --repeat until-fail:50 runs it fifty times.)
TEST_F(NetSession, APeerThatStopsReadingIsDroppedAndHoldsUpNobodyElse) {
  NetTransport* host = Make("127.0.0.1", "Host");
  host->SetTimeoutsForTest(500, 0);
  uint8_t address[16];
  ASSERT_EQ(host->HostSession(address), 1);
  NetTransport* alice = Make("127.0.0.2", "Alice");
  ASSERT_EQ(alice->JoinSession(address), 1);
  ASSERT_TRUE(SawPeerEvents(host, {{SESSION_PEER_ADDED, 2}}, 3000));
  for (int k = 0; k < 200 && !alice->InSession(); ++k) os::sleepms(5);
  ASSERT_TRUE(alice->InSession());
  auto stalled = std::make_unique<Scripted>(address, 2048);
  stalled->Send(Frame(FRAME_CONTROL, Words({SC_JOIN_REQUEST, 0, 0, 0x6C617453}, 44)));
  ASSERT_TRUE(SawPeerEvents(host, {{SESSION_PEER_ADDED, 3}}, 3000));
  NetTransport* bob = Make("127.0.0.3", "Bob");  // joins later, meanwhile
  gCommPhase = COMM_PHASE_IN_GAME;

  const Watchdog dog(20000);
  std::atomic<bool> chatting{true};
  std::thread chat([&] {
    const std::string line(80, 'c');
    while (chatting) {
      alice->SendChat(line.c_str());
      os::sleepms(1);
    }
  });
  std::vector<uint8_t> big(kMaxGamePayload, 7);
  putleint(big.data(), GM_CHAT, 4);
  // Far more than the connection takes, well inside its queue's bound.
  uint32_t slowest = 0;
  const uint32_t start = os::ticks();
  for (int i = 0; i < 6; ++i) {
    const uint32_t t0 = os::ticks();
    host->SendTo(3, big.data(), uint32_t(big.size()));
    slowest = std::max(slowest, os::ticks() - t0);
  }
  EXPECT_LT(slowest, 250u) << "a send waited for the player that does not read";
  ASSERT_EQ(bob->JoinSession(address), 1);
  EXPECT_TRUE(SawPeerEvents(host, {{SESSION_PEER_ADDED, 4}}, 5000)) << "the third player joins";
  EXPECT_TRUE(SawPeerEvents(host, {{SESSION_PEER_REMOVED, 3}}, 5000)) << "the stalled player is dropped";
  EXPECT_GE(os::ticks() - start, 400u) << "dropped at its send time-out, not before";
  chatting = false;
  chat.join();
  // The game hears that player 3 left, and the others are still there.
  bool left = false;
  for (auto& g : Received(3000, 1))
    if (g.first == GM_PLAYER_LEFT && getle32(g.second.data()) == 3) left = true;
  EXPECT_TRUE(left);
  EXPECT_FALSE(host->FindPeer(3));
  EXPECT_TRUE(host->FindPeer(2));
  EXPECT_TRUE(host->FindPeer(4));
}

// A peer that keeps knocking while the unnamed connections are at their
// bound is refused every time, but the log hears of it once for each run of
// refusals, not once a knock: the log must not grow with what others send.
TEST_F(NetSession, RefusedConnectionsAreLoggedOnceARun) {
  const OwnLog log;
  const char* kRefused = "Too many connections have not said who they are";
  NetTransport* host = Make("127.0.0.1", "Host");
  // The idle connections must outlast all twenty knocks however slowly
  // the machine runs them (one timed out among them would end the run
  // early): they are ended by their own side instead.
  host->SetTimeoutsForTest(0, 600000);
  uint8_t address[16];
  ASSERT_EQ(host->HostSession(address), 1);
  const int before = SocketRegistrationsInUse();
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::vector<std::unique_ptr<Scripted>> idle;
    for (int i = 0; i < kMaxUnnamedConnections; ++i) {
      idle.push_back(std::make_unique<Scripted>(address));
      for (int k = 0; k < 200 && SocketRegistrationsInUse() < before + i + 1; ++k) os::sleepms(2);
      ASSERT_EQ(SocketRegistrationsInUse(), before + i + 1);
    }
    for (int knock = 0; knock < 20; ++knock) {
      Scripted refused(address);
      EXPECT_TRUE(refused.ClosedWithin(500)) << knock;
    }
    EXPECT_EQ(log.Count(kRefused), run);
    // The idle ones go; the next connection is taken again, which ends
    // the run.
    idle.clear();
    for (int k = 0; k < 500 && SocketRegistrationsInUse() != before; ++k) os::sleepms(10);
    ASSERT_EQ(SocketRegistrationsInUse(), before);
    {
      Scripted taken(address);
      for (int k = 0; k < 200 && SocketRegistrationsInUse() < before + 1; ++k) os::sleepms(2);
      EXPECT_EQ(SocketRegistrationsInUse(), before + 1);
    }
    for (int k = 0; k < 500 && SocketRegistrationsInUse() != before; ++k) os::sleepms(10);
  }
}

// Connections that never say who they are: at most kMaxUnnamedConnections
// are held, each for the join time-out; the next is refused at once (and
// the refusal logged); once they are gone a real player joins, and the
// socket registrations are back as they were.
TEST_F(NetSession, ConnectionsThatNeverJoinAreClosedAndCannotUseUpTheRegistrations) {
  const OwnLog log;
  NetTransport* host = Make("127.0.0.1", "Host");
  host->SetTimeoutsForTest(0, 1500);
  uint8_t address[16];
  ASSERT_EQ(host->HostSession(address), 1);
  const int before = SocketRegistrationsInUse();
  std::vector<std::unique_ptr<Scripted>> idle;
  // One at a time, each taken by the host before the next comes.
  for (int i = 0; i < kMaxUnnamedConnections; ++i) {
    idle.push_back(std::make_unique<Scripted>(address));
    for (int k = 0; k < 200 && SocketRegistrationsInUse() < before + i + 1; ++k) os::sleepms(2);
    ASSERT_EQ(SocketRegistrationsInUse(), before + i + 1);
  }
  Scripted refused(address);
  EXPECT_TRUE(refused.ClosedWithin(500)) << "one past the bound is refused at once";
  EXPECT_EQ(SocketRegistrationsInUse(), before + kMaxUnnamedConnections);
  for (int i = 0; i < kMaxUnnamedConnections; ++i) EXPECT_TRUE(idle[size_t(i)]->ClosedWithin(5000)) << i;
  idle.clear();
  EXPECT_TRUE(log.Holds("Too many connections have not said who they are"));
  NetTransport* joiner = Make("127.0.0.2", "Late");
  ASSERT_EQ(joiner->JoinSession(address), 1);
  EXPECT_TRUE(SawPeerEvents(host, {{SESSION_PEER_ADDED, 2}}, 3000));
  joiner->LeaveSession();
  EXPECT_TRUE(SawPeerEvents(host, {{SESSION_PEER_REMOVED, 2}}, 3000));
  for (int i = 0; i < 100 && SocketRegistrationsInUse() != before; ++i) os::sleepms(10);
  EXPECT_EQ(SocketRegistrationsInUse(), before);
}

}  // namespace
