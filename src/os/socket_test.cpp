#include "os/socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/socket_icmp.h"
#include "os/time.h"
#include "os/window.h"
#include "tests/support/address_space.h"

namespace os {
namespace {

constexpr uint32_t kEvent = 0x401;
constexpr uint32_t kResolved = 0x402;

struct Report {
  wparam wp;
  uint32_t event, error;
};

// A window on the test's thread that takes the socket reports.
class SocketTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startsockets());
    window_ = createwindow("socket test", nullptr, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(window_, 0u);
  }
  void TearDown() override {
    setnetfault(NetFault{});
    for (sockhandle s : open_) closesocket(s);
    destroywindow(window_);
    stopsockets();
  }
  sockhandle Track(sockhandle s) {
    open_.push_back(s);
    return s;
  }
  // Reports that arrive within ms.
  std::vector<Report> Wait(uint32_t ms, size_t atLeast = 1) {
    std::vector<Report> out;
    const uint32_t end = ticks() + ms;
    Msg m;
    while (int32_t(end - ticks()) > 0) {
      while (peekmessage(&m, window_, kEvent, kResolved, PM_REMOVE))
        out.push_back(Report{m.wp, uint32_t(m.lp) & 0xFFFF, uint32_t(m.lp) >> 16});
      if (out.size() >= atLeast) break;
      sleepms(2);
    }
    return out;
  }
  // A listener on 127.0.0.1 and a connected pair (client, server side).
  void Pair(sockhandle* client, sockhandle* server) {
    sockhandle l = Track(socket(AF_INET_W, SOCK_STREAM_W, 0));
    uint8_t a[kSockAddrSize];
    makesockaddr(a, 0x7F000001, 0);
    ASSERT_EQ(bind(l, a), 0);
    ASSERT_EQ(asyncselect(l, window_, kEvent, FD_ACCEPT), 0);
    ASSERT_EQ(listen(l, 5), 0);
    ASSERT_EQ(getsockname(l, a), 0);
    *client = Track(socket(AF_INET_W, SOCK_STREAM_W, 0));
    ASSERT_EQ(asyncselect(*client, window_, kEvent, FD_READ | FD_CONNECT | FD_CLOSE), 0);
    const int r = connect(*client, a);
    ASSERT_TRUE(r == 0 || wsagetlasterror() == WSAEWOULDBLOCK);
    bool accepted = false, connected = false;
    for (int i = 0; i < 50 && !(accepted && connected); ++i)
      for (const Report& r : Wait(100)) {
        if (r.event == FD_ACCEPT) {
          *server = Track(accept(l, nullptr));
          ASSERT_NE(*server, INVALID_SOCK);
          ASSERT_EQ(asyncselect(*server, window_, kEvent, FD_READ | FD_CLOSE), 0);
          accepted = true;
        }
        if (r.event == FD_CONNECT) {
          EXPECT_EQ(r.error, 0u);
          connected = true;
        }
      }
    ASSERT_TRUE(accepted && connected);
  }
  hwnd window_ = 0;
  std::vector<sockhandle> open_;
};

TEST_F(SocketTest, ReadIsReportedOnceUntilRecvAndCloseAfterTheBytes) {
  sockhandle c, s;
  Pair(&c, &s);
  ASSERT_EQ(send(c, "abc", 3), 3);
  ASSERT_EQ(send(c, "def", 3), 3);
  sleepms(50);
  auto seen = Wait(200, 100);
  ASSERT_EQ(seen.size(), 1u) << "a second read report before any recv";
  EXPECT_EQ(seen[0].event, FD_READ);
  EXPECT_EQ(seen[0].wp, wparam(s));
  char buf[16];
  ASSERT_EQ(recv(s, buf, 4), 4);
  seen = Wait(300);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, FD_READ);
  ASSERT_EQ(recv(s, buf, 16), 2);
  // The peer goes: the close comes once, with no error for an orderly end.
  closesocket(c);
  open_.erase(open_.begin() + 1);
  seen = Wait(500);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, FD_CLOSE);
  EXPECT_EQ(seen[0].error, 0u);
  EXPECT_TRUE(Wait(100, 100).empty());
}

TEST_F(SocketTest, ConnectCarriesTheSocketError) {
  // A port that nobody listens on: the refusal arrives with the connect.
  sockhandle l = socket(AF_INET_W, SOCK_STREAM_W, 0);
  uint8_t a[kSockAddrSize];
  makesockaddr(a, 0x7F000001, 0);
  ASSERT_EQ(bind(l, a), 0);
  ASSERT_EQ(getsockname(l, a), 0);
  closesocket(l);
  sockhandle c = Track(socket(AF_INET_W, SOCK_STREAM_W, 0));
  ASSERT_EQ(asyncselect(c, window_, kEvent, FD_CONNECT | FD_READ | FD_CLOSE), 0);
  const int r = connect(c, a);
  if (r != 0 && wsagetlasterror() != WSAEWOULDBLOCK) {
    EXPECT_EQ(wsagetlasterror(), WSAECONNREFUSED);
    return;
  }
  auto seen = Wait(2000);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, FD_CONNECT);
  EXPECT_EQ(seen[0].error, uint32_t(WSAECONNREFUSED));
  EXPECT_TRUE(Wait(100, 100).empty());
}

// The blocking side, as the score client uses it: a lookup that answers
// within its limit, and a zero time-out poll that tells a finished connect
// from one still under way or refused.
TEST_F(SocketTest, BlockingLookupAndWritabilityPoll) {
  uint32_t ip = 0;
  EXPECT_EQ(gethostbyname("127.0.0.1", &ip, 10000), 0);
  EXPECT_EQ(ip, htonl(0x7F000001));
  EXPECT_EQ(gethostbyname("no-such-host.invalid", &ip, 10000), WSAHOST_NOT_FOUND);
  EXPECT_EQ(gethostbyname(nullptr, &ip, 10000), WSAEFAULT);

  sockhandle l = Track(socket(AF_INET_W, SOCK_STREAM_W, 0));
  uint8_t a[kSockAddrSize];
  makesockaddr(a, 0x7F000001, 0);
  ASSERT_EQ(bind(l, a), 0);
  ASSERT_EQ(listen(l, 5), 0);
  ASSERT_EQ(getsockname(l, a), 0);
  sockhandle c = Track(socket(AF_INET_W, SOCK_STREAM_W, 0));
  const int r = connect(c, a);
  ASSERT_TRUE(r == 0 || wsagetlasterror() == WSAEWOULDBLOCK);
  int polled = 0;
  for (int i = 0; i < 500 && (polled = pollwritable(c)) == 0; ++i) sleepms(10);
  EXPECT_EQ(polled, 1);

  // Nobody listens any more: the poll reports the refusal.
  uint8_t gone[kSockAddrSize];
  sockhandle g = socket(AF_INET_W, SOCK_STREAM_W, 0);
  makesockaddr(gone, 0x7F000001, 0);
  ASSERT_EQ(bind(g, gone), 0);
  ASSERT_EQ(getsockname(g, gone), 0);
  closesocket(g);
  sockhandle refused = Track(socket(AF_INET_W, SOCK_STREAM_W, 0));
  if (connect(refused, gone) != 0 && wsagetlasterror() == WSAEWOULDBLOCK) {
    for (int i = 0; i < 500 && (polled = pollwritable(refused)) == 0; ++i) sleepms(10);
    EXPECT_EQ(polled, -1);
    EXPECT_EQ(wsagetlasterror(), WSAECONNREFUSED);
  }
}

TEST_F(SocketTest, WinsockNumbersOfTheGame) {
  EXPECT_EQ(WSAEWOULDBLOCK, 10035);
  EXPECT_EQ(WSAEINPROGRESS, 10036);
  EXPECT_EQ(WSAECONNRESET, 10054);
  EXPECT_EQ(WSAENOBUFS, 10055);
  EXPECT_EQ(WSAESHUTDOWN, 10058);
  EXPECT_EQ(WSAHOST_NOT_FOUND, 11001);
  EXPECT_EQ(wsaerror(EAGAIN), WSAEWOULDBLOCK);
  EXPECT_EQ(wsaerror(ECONNRESET), WSAECONNRESET);
  EXPECT_EQ(wsaerror(ENOBUFS), WSAENOBUFS);
  char b[4];
  EXPECT_EQ(recv(123456, b, 4), -1);
  EXPECT_EQ(wsagetlasterror(), WSAENOTSOCK);
}

TEST_F(SocketTest, LookupOffThePrimaryThread) {
  struct Row {
    const char* name;
    uint32_t error;
    uint32_t address;  // host order, when found
  } rows[] = {
      {"127.0.0.3", 0, 0x7F000003},
      {"no-such-host.invalid", uint32_t(WSAHOST_NOT_FOUND), 0},
  };
  for (const Row& row : rows) {
    uint8_t buffer[1024] = {};
    const uint32_t h = asyncgethostbyname(window_, kResolved, row.name, buffer, sizeof buffer);
    ASSERT_NE(h, 0u);
    auto seen = Wait(3000);
    ASSERT_EQ(seen.size(), 1u) << row.name;
    EXPECT_EQ(seen[0].wp, wparam(h));
    EXPECT_EQ(seen[0].error, row.error) << row.name;
    if (!row.error) {
      EXPECT_EQ(seen[0].event, 8u);
      uint32_t count, a;
      std::memcpy(&count, buffer, 4);
      std::memcpy(&a, buffer + 4, 4);
      EXPECT_EQ(count, 1u);
      uint8_t sa[kSockAddrSize];
      makesockaddr(sa, row.address, 0);
      uint32_t want;
      std::memcpy(&want, sa + 4, 4);
      EXPECT_EQ(a, want);
    }
  }
  // A cancelled lookup writes nothing and posts nothing. An address is
  // answered at once, so the lookup may be over before the cancel: then the
  // cancel says so, its answer is taken, and the test tries again.
  bool cancelled = false;
  for (int attempt = 0; attempt < 20 && !cancelled; ++attempt) {
    uint8_t buffer[64];
    std::memset(buffer, 0xAB, sizeof buffer);
    const uint32_t h = asyncgethostbyname(window_, kResolved, "127.0.0.9", buffer, sizeof buffer);
    if (cancelasyncrequest(h) == 0) {
      cancelled = true;
      EXPECT_TRUE(Wait(200).empty());
      EXPECT_EQ(buffer[0], 0xAB);
    } else {
      EXPECT_EQ(Wait(3000).size(), 1u);
    }
  }
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(cancelasyncrequest(0xFFFFFF0u), WSAEINVAL);
}

// On the test clock the socket reports come as the clock settles: what a
// peer outside the program (another process) wrote before a settle is in
// the window's queue once it has settled, at the time the clock stands at;
// and what the fault harness holds back is told at the time it falls due.
// Nobody here advances the clock but the test, so nothing may come late.
class SocketOnTestClock : public testing::Test {
 protected:
  void SetUp() override {
    settestclock(true);
    ASSERT_TRUE(startsockets());
    window_ = createwindow("socket test", nullptr, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(window_, 0u);
  }
  void TearDown() override {
    setnetfault(NetFault{});
    for (sockhandle s : open_) closesocket(s);
    for (int fd : raw_) ::close(fd);
    destroywindow(window_);
    stopsockets();
    settestclock(false);
  }
  sockhandle Track(sockhandle s) {
    open_.push_back(s);
    return s;
  }
  int Raw(int type) {
    raw_.push_back(::socket(AF_INET, type, 0));
    return raw_.back();
  }
  // A stream connection on loopback through the os layer, both ends told
  // on window_: the client with clientEvents, the accepted end with FD_READ.
  // True when the connection was accepted and, if asked, told connected.
  bool Connected(long clientEvents, sockhandle* client, sockhandle* server) {
    sockhandle l = Track(socket(AF_INET_W, SOCK_STREAM_W, 0));
    uint8_t a[kSockAddrSize];
    makesockaddr(a, 0x7F000001, 0);
    if (bind(l, a) != 0 || asyncselect(l, window_, kEvent, FD_ACCEPT) != 0 || listen(l, 5) != 0 ||
        getsockname(l, a) != 0)
      return false;
    *client = Track(socket(AF_INET_W, SOCK_STREAM_W, 0));
    if (asyncselect(*client, window_, kEvent, clientEvents) != 0) return false;
    const int r = connect(*client, a);
    if (r != 0 && wsagetlasterror() != WSAEWOULDBLOCK) return false;
    *server = INVALID_SOCK;
    bool connected = false;
    for (const Report& rep : Settled()) {
      if (rep.event == FD_ACCEPT) *server = Track(accept(l, nullptr));
      if (rep.event == FD_CONNECT) connected = true;
    }
    if (*server == INVALID_SOCK || ((clientEvents & FD_CONNECT) && !connected)) return false;
    return asyncselect(*server, window_, kEvent, FD_READ) == 0;
  }
  // The reports in the queue once the program has settled, the time unmoved.
  std::vector<Report> Settled() {
    const uint32_t before = ticks();
    settletestclock();
    std::vector<Report> out;
    Msg m;
    while (peekmessage(&m, window_, kEvent, kEvent, PM_REMOVE))
      out.push_back(Report{m.wp, uint32_t(m.lp) & 0xFFFF, uint32_t(m.lp) >> 16});
    EXPECT_EQ(ticks(), before);
    return out;
  }
  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    in.sin_port = port;
    return in;
  }
  // A game socket bound to 127.0.0.1 and its port (network order).
  uint16_t Bind(sockhandle s) {
    uint8_t a[kSockAddrSize];
    makesockaddr(a, 0x7F000001, 0);
    EXPECT_EQ(bind(s, a), 0);
    EXPECT_EQ(getsockname(s, a), 0);
    uint16_t port;
    std::memcpy(&port, a + 2, 2);
    return port;
  }
  static bool Only(const std::vector<Report>& seen, uint32_t event, sockhandle s) {
    return seen.size() == 1 && seen[0].event == event && seen[0].wp == wparam(s);
  }
  hwnd window_ = 0;
  std::vector<sockhandle> open_;
  std::vector<int> raw_;
};

TEST_F(SocketOnTestClock, WhatAPeerOutsideWroteIsToldWithinTheSettle) {
  // Repeated: a report left to the thread's own pace comes in time only
  // now and then.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // A datagram.
    sockhandle d = Track(socket(AF_INET_W, SOCK_DGRAM_W, 0));
    const sockaddr_in dto = Loopback(Bind(d));
    ASSERT_EQ(asyncselect(d, window_, kEvent, FD_READ), 0);
    EXPECT_TRUE(Settled().empty());
    const int peer = Raw(SOCK_DGRAM);
    ASSERT_EQ(::sendto(peer, "hi", 2, 0, reinterpret_cast<const sockaddr*>(&dto), sizeof dto), 2);
    EXPECT_TRUE(Only(Settled(), FD_READ, d)) << "the datagram";
    // A stream: the connection, its bytes, its end.
    sockhandle l = Track(socket(AF_INET_W, SOCK_STREAM_W, 0));
    const sockaddr_in lto = Loopback(Bind(l));
    ASSERT_EQ(asyncselect(l, window_, kEvent, FD_ACCEPT), 0);
    ASSERT_EQ(listen(l, 5), 0);
    const int client = Raw(SOCK_STREAM);
    ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&lto), sizeof lto), 0);
    ASSERT_TRUE(Only(Settled(), FD_ACCEPT, l)) << "the connection";
    sockhandle server = Track(accept(l, nullptr));
    ASSERT_NE(server, INVALID_SOCK);
    ASSERT_EQ(asyncselect(server, window_, kEvent, FD_READ | FD_CLOSE), 0);
    EXPECT_TRUE(Settled().empty());
    ASSERT_EQ(::send(client, "abc", 3, 0), 3);
    EXPECT_TRUE(Only(Settled(), FD_READ, server)) << "the bytes";
    char buf[8];
    EXPECT_EQ(recv(server, buf, sizeof buf), 3);
    ::shutdown(client, SHUT_WR);
    EXPECT_TRUE(Only(Settled(), FD_CLOSE, server)) << "the end";
  }
}

TEST_F(SocketOnTestClock, BytesTheFaultHarnessHoldsBackAreToldWhenTheyFallDue) {
  sockhandle c, s;
  ASSERT_TRUE(Connected(FD_CONNECT, &c, &s));
  NetFault f;
  f.streamDelayMs = 60;
  setnetfault(f);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(send(c, "held", 4), 4);
    advancetestclock(59);
    EXPECT_TRUE(Settled().empty()) << "before its time";
    advancetestclock(1);
    EXPECT_TRUE(Only(Settled(), FD_READ, s)) << "at its time";
    char buf[8];
    EXPECT_EQ(recv(s, buf, sizeof buf), 4);
  }
}

// Small writes in a row, as a message and its next one, are all with the
// peer once the writer has settled, and so within the peer's next settle:
// none of them waits for an acknowledgement that the peer's system sends
// on its own, wall-clock timer. The peer answers each time, as a game's
// peer does, which is what leads the system to hold the next small write.
TEST_F(SocketOnTestClock, SmallWritesInARowReachThePeerAtOnce) {
  sockhandle c, s;
  ASSERT_TRUE(Connected(FD_CONNECT | FD_READ, &c, &s));
  struct Side {
    sockhandle from, to;
  };
  const Side sides[] = {{c, s}, {s, c}};
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    for (const Side& side : sides) {
      ASSERT_EQ(send(side.from, "ab", 2), 2);
      ASSERT_EQ(send(side.from, "cd", 2), 2);
      Settled();
      char buf[16] = {};
      EXPECT_EQ(recv(side.to, buf, sizeof buf), 4) << "read: " << buf;
      Settled();
    }
  }
}

// Sockets stopped on the test clock with nobody advancing it: the thread
// ends at the stop, whether the stop's wake comes while it waits or while
// it is on its way to the wait (a wake then was lost and the stop waited for
// a settle that nobody would make). Many starts, so that the stop falls on
// every step of the thread's way; the clock is advanced only to free a stop
// that hangs, so that the test ends either way.
TEST(SocketsStoppedOnTestClock, TheThreadEndsWithoutTheClockMoving) {
  settestclock(true);
  std::mutex m;
  std::condition_variable cv;
  int stopped = 0;
  bool hung = false;
  constexpr int kStarts = 2000;
  std::thread starter([&] {
    for (int i = 0; i < kStarts; ++i) {
      if (!startsockets()) break;
      stopsockets();
      std::lock_guard<std::mutex> g(m);
      ++stopped;
      cv.notify_all();
    }
  });
  {
    std::unique_lock<std::mutex> g(m);
    int seen = -1;
    while (stopped < kStarts) {
      if (stopped == seen) {
        hung = true;
        g.unlock();
        advancetestclock(1);  // a settle looks at the descriptor: the thread ends
        g.lock();
      }
      seen = stopped;
      cv.wait_for(g, std::chrono::seconds(20), [&] { return stopped != seen || stopped == kStarts; });
    }
  }
  starter.join();
  settestclock(false);
  EXPECT_EQ(stopped, kStarts);
  EXPECT_FALSE(hung) << "a stop waited for the clock";
}

// A system that gives no more threads: the sockets do not start and a
// lookup fails, each with its result, and nothing ends the program.
TEST(SocketsWithoutThreads, StartAndLookupsFailAsResults) {
  if (!fmtest::kAddressSpaceCanBeHeld) GTEST_SKIP() << "the sanitizer's shadow needs the address space";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        fmtest::HoldAddressSpace();
        uint8_t buffer[64] = {};
        uint32_t ip = 0;
        const bool started = startsockets();
        const uint32_t async = asyncgethostbyname(0, kResolved, "no-such-host.invalid", buffer, sizeof buffer);
        const int blocking = gethostbyname("no-such-host.invalid", &ip, 1000);
        // A dotted address needs no lookup, and so no thread.
        const int dotted = gethostbyname("127.0.0.5", &ip, 1000);
        std::fprintf(stderr, "started %d async %u blocking %d dotted %d\n", int(started), async,
                     blocking == WSATRY_AGAIN ? 1 : 0, dotted);
        std::fflush(stderr);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "started 0 async 0 blocking 1 dotted 0");
}

TEST_F(SocketTest, TheInstanceAddressIsBoundAndAnswersTheHostName) {
  setenv("FAIRMOOR_ADDR", "127.0.0.2", 1);
  sockhandle l = Track(socket(AF_INET_W, SOCK_STREAM_W, 0));
  uint8_t a[kSockAddrSize];
  makesockaddr(a, 0, 0);
  ASSERT_EQ(bind(l, a), 0);
  ASSERT_EQ(getsockname(l, a), 0);
  EXPECT_EQ(sockaddrip(a), 0x7F000002u);
  // An outgoing socket leaves from it too.
  ASSERT_EQ(listen(l, 5), 0);
  sockhandle c = Track(socket(AF_INET_W, SOCK_STREAM_W, 0));
  const int r = connect(c, a);
  EXPECT_TRUE(r == 0 || wsagetlasterror() == WSAEWOULDBLOCK);
  uint8_t own[kSockAddrSize];
  ASSERT_EQ(getsockname(c, own), 0);
  EXPECT_EQ(sockaddrip(own), 0x7F000002u);

  uint8_t buffer[64] = {};
  asyncgethostbyname(window_, kResolved, gethostname().c_str(), buffer, sizeof buffer);
  auto seen = Wait(3000);
  unsetenv("FAIRMOOR_ADDR");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].error, 0u);
  EXPECT_EQ(buffer[4], 127);
  EXPECT_EQ(buffer[7], 2);
}

TEST_F(SocketTest, FaultHarnessDelaysStreamBytesInOrderAndSplitsReads) {
  sockhandle c, s;
  Pair(&c, &s);
  NetFault f;
  f.streamDelayMs = 60;
  f.streamJitterMs = 50;
  f.splitReads = true;
  f.seed = 3;
  setnetfault(f);
  std::string sent;
  for (int i = 0; i < 40; ++i) {
    const std::string piece = "<" + std::to_string(i) + ">";
    ASSERT_EQ(send(c, piece.data(), int(piece.size())), int(piece.size()));
    sent += piece;
  }
  std::string got;
  int reads = 0;
  const uint32_t end = ticks() + 3000;
  while (got.size() < sent.size() && int32_t(end - ticks()) > 0) {
    for (const Report& r : Wait(100))
      if (r.event == FD_READ) {
        char buf[64];
        const int n = recv(s, buf, sizeof buf);
        if (n > 0) got.append(buf, size_t(n)), ++reads;
      }
  }
  EXPECT_EQ(got, sent);
  EXPECT_GT(reads, 3);  // the splits showed
}

// A stall of the stream reads: nothing is posted or read while it lasts,
// even with bytes waiting; when it ends the bytes are reported and read
// whole. Ended early by a stall of 0.
TEST_F(SocketTest, StalledStreamReadsPostNothingUntilTheStallEnds) {
  sockhandle c, s;
  Pair(&c, &s);
  struct Row {
    uint32_t stallMs;
    bool endEarly;
  } rows[] = {{400, false}, {60000, true}};
  for (const Row& row : rows) {
    stallstreamreads(row.stallMs);
    const std::string sent = "held while stalled";
    ASSERT_EQ(send(c, sent.data(), int(sent.size())), int(sent.size()));
    char buf[64];
    for (const Report& r : Wait(150)) EXPECT_NE(r.event, uint32_t(FD_READ)) << "posted during the stall";
    EXPECT_EQ(recv(s, buf, sizeof buf), -1);
    EXPECT_EQ(wsagetlasterror(), WSAEWOULDBLOCK);
    if (row.endEarly) stallstreamreads(0);
    std::string got;
    const uint32_t end = ticks() + 3000;
    while (got.size() < sent.size() && int32_t(end - ticks()) > 0)
      for (const Report& r : Wait(50))
        if (r.event == FD_READ)
          for (int n; (n = recv(s, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    EXPECT_EQ(got, sent) << "stall of " << row.stallMs;
  }
}

TEST_F(SocketTest, FaultHarnessDropsAndDuplicatesDatagrams) {
  sockhandle a = Track(socket(AF_INET_W, SOCK_DGRAM_W, 0)), b = Track(socket(AF_INET_W, SOCK_DGRAM_W, 0));
  uint8_t to[kSockAddrSize];
  makesockaddr(to, 0x7F000001, 0);
  ASSERT_EQ(bind(b, to), 0);
  ASSERT_EQ(getsockname(b, to), 0);
  struct Row {
    double drop, dup;
    int expectLow, expectHigh;
  } rows[] = {{1.0, 0, 0, 0}, {0, 1.0, 40, 40}, {0, 0, 20, 20}};
  for (const Row& row : rows) {
    NetFault f;
    f.dropChance = row.drop;
    f.duplicateChance = row.dup;
    setnetfault(f);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(sendto(a, "x", 1, to), 1);
    sleepms(30);
    int n = 0;
    char buf[8];
    while (recvfrom(b, buf, sizeof buf, nullptr) == 1) ++n;
    EXPECT_GE(n, row.expectLow);
    EXPECT_LE(n, row.expectHigh);
  }
}

// Datagrams a socket has waiting now: (source, bytes).
std::vector<std::pair<std::vector<uint8_t>, std::string>> Drain(sockhandle s, uint32_t settleMs = 150) {
  std::vector<std::pair<std::vector<uint8_t>, std::string>> out;
  const uint32_t end = ticks() + settleMs;
  while (int32_t(end - ticks()) > 0) {
    char buf[64];
    uint8_t from[kSockAddrSize];
    const int n = recvfrom(s, buf, sizeof buf, from);
    if (n >= 0) out.emplace_back(std::vector<uint8_t>(from, from + kSockAddrSize), std::string(buf, size_t(n)));
    else sleepms(5);
  }
  return out;
}

// A datagram port that no socket on the machine holds just now. The two
// instances below share their port with address reuse, and so would every
// other program's socket on it: each broadcast sent there reaches them all.
// A number of our own keeps a second run of these tests on the machine (the
// same program from another build tree) from taking our datagrams.
uint16_t FreeDatagramPort() {
  sockhandle s = socket(AF_INET_W, SOCK_DGRAM_W, 0);
  uint8_t any[kSockAddrSize], bound[kSockAddrSize];
  makesockaddr(any, 0, 0);
  EXPECT_EQ(bind(s, any), 0) << wsagetlasterror();
  EXPECT_EQ(getsockname(s, bound), 0) << wsagetlasterror();
  closesocket(s);
  return sockaddrport(bound);
}

// Two instances, as two machines on one network would be.
sockhandle Instance(const char* address, int family, uint16_t port) {
  setenv("FAIRMOOR_ADDR", address, 1);
  sockhandle s = socket(family, SOCK_DGRAM_W, family == AF_IPX_W ? NSPROTO_IPX : 0);
  const int one = 1;
  EXPECT_EQ(setsockopt(s, SOL_SOCKET_W, SO_BROADCAST_W, &one, sizeof one), 0);
  uint8_t any[kSockAddrSize];
  if (family == AF_IPX_W) makeipxaddr(any, 0, nullptr, port);
  else makesockaddr(any, 0, port);
  EXPECT_EQ(bind(s, any), 0) << wsagetlasterror();
  unsetenv("FAIRMOOR_ADDR");
  return s;
}

TEST_F(SocketTest, BroadcastSocketsOfTwoInstancesShareAPortAndSeeTrueSources) {
  const uint16_t port = FreeDatagramPort();
  ASSERT_NE(port, 0);
  sockhandle a = Track(Instance("127.0.0.2", AF_INET_W, port));
  sockhandle b = Track(Instance("127.0.0.3", AF_INET_W, port));
  uint8_t to[kSockAddrSize];
  makesockaddr(to, 0x7FFFFFFF, port);
  ASSERT_EQ(sendto(a, "all", 3, to), 3);
  makesockaddr(to, 0x7F000003, port);
  ASSERT_EQ(sendto(a, "you", 3, to), 3);
  auto atA = Drain(a), atB = Drain(b);
  ASSERT_EQ(atA.size(), 1u) << "the own broadcast comes back, the datagram to the other does not";
  EXPECT_EQ(atA[0].second, "all");
  EXPECT_EQ(sockaddrip(atA[0].first.data()), 0x7F000002u);
  ASSERT_EQ(atB.size(), 2u);
  for (auto& d : atB) EXPECT_EQ(sockaddrip(d.first.data()), 0x7F000002u) << d.second;

  // Each instance's route is its own address with loopback's broadcast.
  setenv("FAIRMOOR_ADDR", "127.0.0.3", 1);
  BroadcastRoute routes[2];
  ASSERT_EQ(getbroadcastroutes(routes, 2), 1);
  unsetenv("FAIRMOOR_ADDR");
  EXPECT_EQ(routes[0].address, 0x7F000003u);
  EXPECT_EQ(routes[0].broadcast, 0x7FFFFFFFu);
  const int n = getbroadcastroutes(routes, 2);
  for (int i = 0; i < n; ++i) EXPECT_EQ(routes[i].broadcast & routes[i].address, routes[i].address);
}

TEST_F(SocketTest, IpxDatagramsTravelAsUdpWithIpxAddresses) {
  // The emulation's socket number is the datagram port.
  const uint16_t socketNumber = FreeDatagramPort();
  ASSERT_NE(socketNumber, 0);
  sockhandle a = Track(Instance("127.0.0.2", AF_IPX_W, socketNumber));
  sockhandle b = Track(Instance("127.0.0.3", AF_IPX_W, socketNumber));
  uint8_t adapter[kIpxAddressDataSize] = {};
  int size = int(sizeof adapter);
  ASSERT_EQ(getsockopt(b, NSPROTO_IPX, IPX_ADDRESS, adapter, &size), 0);
  EXPECT_EQ(size, 24);
  const uint8_t node3[6] = {0, 0, 0x7F, 0, 0, 3};
  EXPECT_EQ(std::memcmp(adapter + 8, node3, 6), 0);
  EXPECT_EQ(adapter[7], kIpxNetwork);
  adapter[0] = 1;
  size = int(sizeof adapter);
  EXPECT_EQ(getsockopt(b, NSPROTO_IPX, IPX_ADDRESS, adapter, &size), -1) << "one adapter only";

  uint8_t to[kSockAddrSize];
  makeipxaddr(to, 0, node3, socketNumber);
  ASSERT_EQ(sendto(a, "you", 3, to), 3);
  const uint8_t everyone[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  makeipxaddr(to, 0, everyone, socketNumber);
  ASSERT_EQ(sendto(a, "all", 3, to), 3);
  auto atB = Drain(b);
  ASSERT_EQ(atB.size(), 2u);
  for (auto& d : atB) {
    const uint8_t* from = d.first.data();
    EXPECT_EQ(from[0], 6);
    EXPECT_EQ(ipxnodeip(from + 6), 0x7F000002u);
    EXPECT_EQ(from[12] << 8 | from[13], socketNumber);
  }
  uint8_t own[kSockAddrSize];
  ASSERT_EQ(getsockname(a, own), 0);
  EXPECT_EQ(ipxnodeip(own + 6), 0x7F000002u);
  EXPECT_EQ(Drain(a).size(), 1u);

  // A receiver that turns broadcasts off still gets what is sent to it.
  const int off = 0;
  ASSERT_EQ(setsockopt(b, NSPROTO_IPX, IPX_RECEIVE_BROADCAST, &off, sizeof off), 0);
  ASSERT_EQ(sendto(a, "all", 3, to), 3);
  makeipxaddr(to, 0, node3, socketNumber);
  ASSERT_EQ(sendto(a, "you", 3, to), 3);
  atB = Drain(b);
  ASSERT_EQ(atB.size(), 1u);
  EXPECT_EQ(atB[0].second, "you");
}

TEST(IpxAddress, AddressesOutsideTheEmulationAreRefused) {
  struct Row {
    const char* name;
    uint16_t family;
    uint32_t network;
    uint8_t node[6];
    bool binding;
    int error;
    uint32_t ip;
  } rows[] = {
      {"a node", 6, 0, {0, 0, 0x7F, 0, 0, 5}, false, 0, 0x7F000005},
      {"this network by number", 6, kIpxNetwork, {0, 0, 0x7F, 0, 0, 5}, false, 0, 0x7F000005},
      {"the broadcast", 6, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false, 0, 0x7FFFFFFF},
      {"any node to bind", 6, 0, {0, 0, 0, 0, 0, 0}, true, 0, 0},
      {"bound to the broadcast", 6, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true, WSAEADDRNOTAVAIL, 0},
      {"sent to node zero", 6, 0, {0, 0, 0, 0, 0, 0}, false, WSAEADDRNOTAVAIL, 0},
      {"a real card's node", 6, 0, {0x00, 0x60, 0x8C, 1, 2, 3}, false, WSAEADDRNOTAVAIL, 0},
      {"another network", 6, 7, {0, 0, 0x7F, 0, 0, 5}, false, WSAENETUNREACH, 0},
      {"an IPv4 address", 2, 0, {0, 0, 0x7F, 0, 0, 5}, false, WSAEAFNOSUPPORT, 0},
  };
  for (const Row& row : rows) {
    uint8_t a[kSockAddrSize];
    makeipxaddr(a, row.network, row.node, 0x4F01);
    a[0] = uint8_t(row.family);
    uint32_t ip = 0xDEAD;
    uint16_t port = 0;
    EXPECT_EQ(ipxtoipv4(a, row.binding, &ip, &port), row.error) << row.name;
    if (!row.error) {
      EXPECT_EQ(ip, row.ip) << row.name;
      EXPECT_EQ(port, 0x4F01) << row.name;
    }
  }
  sockhandle s = socket(AF_IPX_W, SOCK_DGRAM_W, NSPROTO_IPX);
  uint8_t v4[kSockAddrSize];
  makesockaddr(v4, 0x7F000001, 5000);
  EXPECT_EQ(sendto(s, "x", 1, v4), -1);
  EXPECT_EQ(wsagetlasterror(), WSAEAFNOSUPPORT);
  closesocket(s);
}

TEST_F(SocketTest, SpxStreamsGiveIpxPeersAndLimitOneSend) {
  setenv("FAIRMOOR_ADDR", "127.0.0.2", 1);
  sockhandle l = Track(socket(AF_IPX_W, SOCK_STREAM_W, NSPROTO_SPX));
  uint8_t a[kSockAddrSize];
  makeipxaddr(a, 0, nullptr, 0);
  ASSERT_EQ(bind(l, a), 0);
  ASSERT_EQ(asyncselect(l, window_, kEvent, FD_ACCEPT), 0);
  ASSERT_EQ(listen(l, 5), 0);
  ASSERT_EQ(getsockname(l, a), 0);
  unsetenv("FAIRMOOR_ADDR");
  EXPECT_EQ(a[0], 6);
  EXPECT_EQ(ipxnodeip(a + 6), 0x7F000002u);
  setenv("FAIRMOOR_ADDR", "127.0.0.3", 1);
  sockhandle c = Track(socket(AF_IPX_W, SOCK_STREAM_W, NSPROTO_SPX));
  ASSERT_EQ(asyncselect(c, window_, kEvent, FD_CONNECT | FD_READ | FD_CLOSE), 0);
  const int r = connect(c, a);
  unsetenv("FAIRMOOR_ADDR");
  ASSERT_TRUE(r == 0 || wsagetlasterror() == WSAEWOULDBLOCK);
  sockhandle server = INVALID_SOCK;
  bool connected = false;
  for (int i = 0; i < 50 && !(server != INVALID_SOCK && connected); ++i)
    for (const Report& rep : Wait(100)) {
      if (rep.event == FD_ACCEPT) {
        uint8_t peer[kSockAddrSize];
        server = Track(accept(l, peer));
        EXPECT_EQ(peer[0], 6);
        EXPECT_EQ(ipxnodeip(peer + 6), 0x7F000003u);
      }
      if (rep.event == FD_CONNECT) connected = rep.error == 0;
    }
  ASSERT_NE(server, INVALID_SOCK);
  ASSERT_TRUE(connected);
  uint8_t peer[kSockAddrSize];
  ASSERT_EQ(getpeername(c, peer), 0);
  EXPECT_EQ(std::memcmp(peer, a, kIpxAddressSize), 0);
  std::vector<char> big(kSpxMaxSend + 1, 'z');
  EXPECT_EQ(send(c, big.data(), int(big.size())), -1);
  EXPECT_EQ(wsagetlasterror(), WSAEMSGSIZE);
  EXPECT_EQ(send(c, big.data(), kSpxMaxSend), kSpxMaxSend);
}

TEST(NetFaultText, Parses) {
  NetFault f;
  ASSERT_TRUE(parsenetfault("drop=0.25,dup=0.5,dgdelay=100,delay=250,jitter=250,split=1,seed=9", &f));
  EXPECT_DOUBLE_EQ(f.dropChance, 0.25);
  EXPECT_DOUBLE_EQ(f.duplicateChance, 0.5);
  EXPECT_EQ(f.datagramDelayMs, 100u);
  EXPECT_EQ(f.streamDelayMs, 250u);
  EXPECT_EQ(f.streamJitterMs, 250u);
  EXPECT_TRUE(f.splitReads);
  EXPECT_EQ(f.seed, 9u);
  for (const char* bad : {"drop", "drop=2", "delay=-1", "what=1", "delay=1x"}) EXPECT_FALSE(parsenetfault(bad, &f)) << bad;
}

TEST(Icmp, FakeStandsInAndMissingGivesNoHandle) {
  IcmpFake missing;
  missing.available = false;
  seticmpfake(&missing);
  EXPECT_EQ(icmpopen(), -1);
  struct Seen {
    uint32_t target = 0;
    int ttl = 0;
  } seen;
  IcmpFake fake;
  fake.context = &seen;
  fake.echo = [](uint32_t target, const uint8_t*, int, int ttl, void* c) {
    static_cast<Seen*>(c)->target = target;
    static_cast<Seen*>(c)->ttl = ttl;
    return true;
  };
  seticmpfake(&fake);
  const int h = icmpopen();
  ASSERT_NE(h, -1);
  EXPECT_EQ(icmpsendecho(h, 0x0100007F, reinterpret_cast<const uint8_t*>("abc"), 3, 32, 2000), 1);
  EXPECT_EQ(seen.target, 0x0100007Fu);
  EXPECT_EQ(seen.ttl, 32);
  icmpclose(h);
  seticmpfake(nullptr);
}

// The reply that answers a request: an echo reply (type 0, code 0) with the
// socket's identifier, the request's sequence and its data; a late reply
// to an earlier request (another sequence) does not.
TEST(Icmp, OnlyTheEchoOfThisRequestIsItsReply) {
  const uint8_t data[4] = {'a', 'b', 'c', 'd'};
  auto reply = [&](uint8_t type, uint16_t id, uint16_t seq, std::vector<uint8_t> body) {
    std::vector<uint8_t> r = {type, 0, 0x12, 0x34, uint8_t(id >> 8), uint8_t(id), uint8_t(seq >> 8), uint8_t(seq)};
    r.insert(r.end(), body.begin(), body.end());
    return r;
  };
  const std::vector<uint8_t> abcd(data, data + 4);
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ours;
  } rows[] = {
      {"the echo", reply(0, 0x0102, 7, abcd), true},
      {"a late reply to the request before", reply(0, 0x0102, 6, abcd), false},
      {"another socket's", reply(0, 0x0103, 7, abcd), false},
      {"the request itself", reply(8, 0x0102, 7, abcd), false},
      {"an unreachable report", reply(3, 0x0102, 7, abcd), false},
      {"other data", reply(0, 0x0102, 7, {'a', 'b', 'c', 'x'}), false},
      {"the data cut short", reply(0, 0x0102, 7, {'a', 'b'}), false},
      {"only a header's worth", reply(0, 0x0102, 7, {}), false},
      {"7 bytes", {0, 0, 0, 0, 1, 2, 0}, false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(icmpechoreply(row.bytes.data(), int(row.bytes.size()), 0x0102, 7, data, 4), row.ours) << row.name;
  EXPECT_TRUE(icmpechoreply(reply(0, 1, 2, {}).data(), 8, 1, 2, nullptr, 0));
}

// Where the system gives ICMP sockets: a reply that waits from an earlier
// request is not taken for the answer to one that nobody answers.
TEST(Icmp, AStaleReplyDoesNotAnswerALaterRequest) {
  seticmpfake(nullptr);
  const int h = icmpopen();
  if (h < 0) GTEST_SKIP() << "this system gives no ICMP sockets";
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // An echo of loopback whose reply is left waiting, unread.
  EXPECT_EQ(icmpsendecho(h, htonl(0x7F000001), data, 8, 32, 1000), 1);
  uint8_t request[16] = {8, 0, 0, 0, 0, 0, 0xFF, 0xF0};
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(0x7F000001);
  ASSERT_GT(::sendto(h, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  os::sleepms(100);
  // TEST-NET-1 answers nobody.
  EXPECT_EQ(icmpsendecho(h, htonl(0xC0000201), data, 8, 32, 300), 0);
  icmpclose(h);
}

}  // namespace
}  // namespace os

namespace os {
namespace {

// Without a stand-in, the system decides: an ICMP datagram socket is
// allowed only to the groups in ping_group_range, and refused otherwise.
TEST(Icmp, TheSystemsRuleDecidesWhetherTheEchoIsThere) {
  seticmpfake(nullptr);
  FILE* f = std::fopen("/proc/sys/net/ipv4/ping_group_range", "r");
  if (!f) GTEST_SKIP() << "no ping_group_range here";
  long low = 1, high = 0;
  const int read = std::fscanf(f, "%ld %ld", &low, &high);
  std::fclose(f);
  ASSERT_EQ(read, 2);
  const long gid = long(getgid());
  const int h = icmpopen();
  if (gid >= low && gid <= high) {
    EXPECT_NE(h, -1);
  } else {
    EXPECT_EQ(h, -1) << "missing where the range refuses the group";
  }
  icmpclose(h);
}

}  // namespace
}  // namespace os
