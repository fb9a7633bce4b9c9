// The score service's HTTP layer against a loopback service: the bytes of
// a request, what it makes of status lines and headers, its limits on
// handles, lines and time (a stand-in clock, so that ten seconds pass at
// once), and the arguments and hosts it refuses.
#include "net/net_http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "net/comm.h"
#include "os/time.h"
#include "tests/servers/score_service.h"
#include "tests/support/fake_http_clock.h"

namespace {

using fmserver::ScoreFault;
using fmserver::ScoreService;


// Each test gets its own running service and one open session. TearDown demands an empty table, so
// a test must close whatever it opened outside that session.
class NetHttp : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    session = NetHttpOpen("QRFADV", 0, nullptr, nullptr, 0);
    ASSERT_NE(session, 0u);
  }
  void TearDown() override {
    // Takes along connections and requests still open under the session, so only entries outside
    // it can fail the next check.
    NetHttpCloseHandle(session);
    EXPECT_EQ(NetHttpHandlesInUse(), 0) << "every handle closed";
    // Puts the real clock back, so a clock set by one test cannot reach the next.
    SetNetHttpClock(nullptr);
    service.Stop();
  }
  // Empty user and password count as absent, as null would; the other arguments are the only
  // values NetHttpConnect accepts.
  NetHttpHandle Connect() {
    return NetHttpConnect(session, "127.0.0.1", service.Port(), "", "", kNetHttpServiceHttp, 0, 0);
  }
  NetHttpHandle Request(NetHttpHandle connection, const char* path = "/isapi/cardpost.dll?GetLeaderBoard2") {
    return NetHttpOpenRequest(connection, "POST", path, "HTTP/1.0", nullptr, nullptr, kNetHttpReloadFlag, 0);
  }
  // One exchange with a raw answer: the send's result, and the status and
  // content length it read (-1 when the query refused).
  struct Outcome {
    int sent;
    int32_t status, length;
  };
  // Makes one exchange on a connection of its own. Both numbers are queried even when the send
  // failed, since a head read in part may already have set them.
  Outcome Exchange(const std::string& reply, const std::string& body = "abcd") {
    service.SetRawReply(reply);
    service.SetFault(ScoreFault::Raw, 1);
    const NetHttpHandle c = Connect();
    // EXPECT, not ASSERT: a failing ASSERT returns without a value, which a function returning an
    // Outcome cannot do.
    EXPECT_NE(c, 0u);
    const NetHttpHandle r = Request(c);
    // The body defaults to four bytes, so these sends carry a Content-Length.
    Outcome o{NetHttpSendRequest(r, nullptr, 0, body.data(), uint32_t(body.size())), -1, -1};
    uint32_t n = 4;
    if (!NetHttpQueryInfo(r, kNetHttpQueryNumber | kNetHttpQueryStatusCode, &o.status, &n, nullptr)) o.status = -1;
    n = 4;
    if (!NetHttpQueryInfo(r, kNetHttpQueryNumber | kNetHttpQueryContentLength, &o.length, &n, nullptr))
      o.length = -1;
    NetHttpCloseHandle(r);
    NetHttpCloseHandle(c);
    return o;
  }

  ScoreService service;
  NetHttpHandle session = 0;
};

TEST_F(NetHttp, SendsTheExactRequestBytesWithAndWithoutABody) {
  const NetHttpHandle c = Connect();
  ASSERT_NE(c, 0u);
  NetHttpHandle r = Request(c, "/isapi/cardpost.dll?UpdateScoreCard");
  ASSERT_EQ(NetHttpSendRequest(r, nullptr, 0, "xyz", 3), 1);
  EXPECT_EQ(service.LastRequest(),
            "POST /isapi/cardpost.dll?UpdateScoreCard HTTP/1.0\r\nUser-Agent: QRFADV\r\nHost: 127.0.0.1\r\n"
            "Content-Length: 3\r\nPragma: No-Cache\r\n\r\nxyz\r\n")
      << "the closing CR LF is not counted";
  NetHttpCloseHandle(r);
  NetHttpCloseHandle(c);

  const NetHttpHandle c2 = Connect();
  r = Request(c2, "/x");
  // A null body is allowed with length 0, and the head then has no Content-Length line at all.
  ASSERT_EQ(NetHttpSendRequest(r, nullptr, 0, nullptr, 0), 1);
  EXPECT_EQ(service.LastRequest(), "POST /x HTTP/1.0\r\nUser-Agent: QRFADV\r\nHost: 127.0.0.1\r\nPragma: No-Cache\r\n\r\n");
  NetHttpCloseHandle(c2);  // takes its request along
}

// The expected Outcome for one raw reply; -1 stands for a query that was refused.
struct HeadCase {
  const char* what;
  std::string reply;
  int sent;
  int32_t status, length;
};

TEST_F(NetHttp, ReadsStatusLinesAndHeadersAsServersWriteThem) {
  // In the 1024-byte cases "X: " takes 3 bytes, so 1020 letters and the LF fill the buffer
  // exactly, while 1021 letters fill it before the LF and the read fails. 4294967297 is 2^32 + 1,
  // which would pass for 1 if it wrapped. A bare LF line does not end the head, so the reply
  // without a CR line runs out and fails, yet keeps the 200 and 9 already parsed. A line cut short
  // is never parsed, so its length stays 0.
  const HeadCase cases[] = {
      {"200", "HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\n", 1, 200, 12},
      {"404 of version 1.1", "HTTP/1.1 404 Not Found\r\nServer: x\r\nDate: y\r\n\r\n", 1, 404, 0},
      {"500", "HTTP/1.0 500 Oops\r\nContent-type: text/plain\r\nContent-Length: 3\r\n\r\nabc", 1, 500, 3},
      {"lower-case names", "http/1.0 200 ok\r\ncontent-length: 7834\r\n\r\n", 1, 200, 7834},
      {"a later status line wins", "HTTP/1.0 302 Moved\r\nHTTP/1.0 200 OK\r\n\r\n", 1, 200, 0},
      {"no blank after the colon", "HTTP/1.0 200 OK\r\nContent-Length:55\r\n\r\n", 1, 200, 0},
      {"a negative length", "HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n", 1, 200, 0},
      {"a length of ten digits", "HTTP/1.0 200 OK\r\nContent-Length: 4294967297\r\n\r\n", 1, 200, 0},
      {"a length with words after it", "HTTP/1.0 200 OK\r\nContent-Length: 12abc\r\n\r\n", 1, 200, 0},
      {"bare line feeds, then a CR line", "HTTP/1.0 200 OK\nContent-Length: 9\n\nServer: z\n\r\n", 1, 200, 9},
      {"bare line feeds to the end", "HTTP/1.0 200 OK\nContent-Length: 9\n\nbody", 0, 200, 9},
      {"no head at all", "", 0, -1, -1},
      {"a head cut mid-line", "HTTP/1.0 200 OK\r\nContent-Le", 0, 200, 0},
      {"a line of 1024 bytes with its LF", "HTTP/1.0 200 OK\r\nX: " + std::string(1024 - 4, 'a') + "\n\r\n", 1, 200,
       0},
      {"a line of 1024 bytes and no LF", "HTTP/1.0 200 OK\r\nX: " + std::string(1024 - 3, 'a') + "\n\r\n", 0, 200,
       0},
  };
  for (const HeadCase& c : cases) {
    const Outcome o = Exchange(c.reply);
    EXPECT_EQ(o.sent, c.sent) << c.what;
    EXPECT_EQ(o.status, c.status) << c.what;
    EXPECT_EQ(o.length, c.length) << c.what;
  }
}

TEST_F(NetHttp, ReadsExactlyTheBodyAskedForAndNothingShort) {
  service.SetRawReply("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
  // Two raw replies, one for each pass of the loop below.
  service.SetFault(ScoreFault::Raw, 2);
  // Five is the whole body. Six asks for one byte that never comes, and the read must fail, not
  // report five.
  for (uint32_t ask : {5u, 6u}) {
    const NetHttpHandle c = Connect();
    const NetHttpHandle r = Request(c);
    ASSERT_EQ(NetHttpSendRequest(r, nullptr, 0, "a", 1), 1);
    // Zeroed and longer than the body, so a NUL follows "hello" when it is read as a string.
    char body[8] = {};
    // A value no read here would store, so the 5 checked later must have been written by the call.
    uint32_t got = 99;
    // Refused before the socket is touched, so the whole body is still there for the next read.
    EXPECT_EQ(NetHttpReadData(r, body, 0, &got), 0) << "a zero length";
    EXPECT_EQ(NetHttpReadData(r, body, ask, &got), ask == 5 ? 1 : 0) << ask;
    if (ask == 5) {
      EXPECT_EQ(got, 5u);
      EXPECT_EQ(std::string(body), "hello");
    }
    NetHttpCloseHandle(c);
  }
}

// A server that stops in the middle of the status line: the request fails
// once more than 10 seconds have passed on the layer's clock.
TEST_F(NetHttp, AStallMidLineFailsAfterTenSeconds) {
  fmtest::FakeHttpClock clock;
  service.SetFault(ScoreFault::StallMidLine, 1);
  // Real time, independent of the layer's clock, to show that the ten seconds were not actually
  // waited out.
  const auto start = std::chrono::steady_clock::now();
  const NetHttpHandle c = Connect();
  ASSERT_NE(c, 0u);
  const NetHttpHandle r = Request(c);
  EXPECT_EQ(NetHttpSendRequest(r, nullptr, 0, "a", 1), 0);
  EXPECT_GT(clock.ElapsedMs(), 10000u);
  // Leaves room for the limit being counted in whole seconds, which can add up to one second, and
  // for the polling steps.
  EXPECT_LT(clock.ElapsedMs(), 12500u) << "given up soon after the limit";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << "not ten real seconds";
  NetHttpCloseHandle(c);
}

// A server that sends header lines for ever, each well inside the limit for
// a line: the whole reply's limit ends the request as a silent server's.
TEST_F(NetHttp, HeaderLinesWithoutEndFailAfterTheReplysLimit) {
  fmtest::FakeHttpClock clock;
  service.SetFault(ScoreFault::TrickleHeaders, 1);
  const NetHttpHandle c = Connect();
  ASSERT_NE(c, 0u);
  const NetHttpHandle r = Request(c);
  EXPECT_EQ(NetHttpSendRequest(r, nullptr, 0, "a", 1), 0);
  // Each line restarts the 10-second limit, so only the 30-second limit on the whole reply can end
  // this request.
  EXPECT_GT(clock.ElapsedMs(), kNetHttpReplyLimitSeconds * 1000);
  uint32_t status = 0, n = 4;
  // The send failed, but the status line had been parsed before the time ran out, and a failed
  // head does not clear it.
  EXPECT_EQ(NetHttpQueryInfo(r, kNetHttpQueryNumber | kNetHttpQueryStatusCode, &status, &n, nullptr), 1)
      << "the status line came";
  NetHttpCloseHandle(r);
  NetHttpCloseHandle(c);
}

// The program's millisecond clock wraps after about 49.7 days of running; a
// reply that the layer waits for across that moment is taken as it comes,
// not refused as 49 days late.
TEST_F(NetHttp, AWaitAcrossTheMillisecondClocksWrapIsNoTimeOut) {
  service.SetFault(ScoreFault::SlowReply, 1);
  // Connected before the clock is shifted, so the wrap falls in the exchange and not in the
  // connection.
  const NetHttpHandle c = Connect();
  ASSERT_NE(c, 0u);
  const NetHttpHandle r = Request(c);
  // The clock wraps 100 ms from now, inside the service's 300 ms.
  os::settickoffset(0);
  // Unsigned arithmetic: with ticks at 5000 the offset is 4294962196, and the sum 4294967196 lies
  // 100 below 2^32. The offset is cleared first so that ticks is read unshifted.
  os::settickoffset(uint32_t(0) - 100u - os::ticks());
  const int sent = NetHttpSendRequest(r, nullptr, 0, "a", 1);
  // Read before the offset is cleared. Without a wrap it would still be close to 2^32, far above
  // 60000.
  const uint32_t after = os::ticks();
  // Cleared before the checks, as the offset is shared and would otherwise reach later code.
  os::settickoffset(0);
  EXPECT_LT(after, 60000u) << "the clock did wrap during the wait";
  EXPECT_EQ(sent, 1);
  uint32_t status = 0, n = 4;
  EXPECT_EQ(NetHttpQueryInfo(r, kNetHttpQueryNumber | kNetHttpQueryStatusCode, &status, &n, nullptr), 1);
  EXPECT_EQ(status, 400u) << "the service's answer to a body that is no board request";
  NetHttpCloseHandle(r);
  NetHttpCloseHandle(c);
}

TEST_F(NetHttp, TheEleventhHandleIsRefusedAndClosingASessionClosesItsChildren) {
  // Index 0 is the session, 1 its connection and 2 its request; the loop fills 3 to 9 with further
  // sessions.
  std::vector<NetHttpHandle> open = {session};
  const NetHttpHandle c = Connect();
  ASSERT_NE(c, 0u);
  open.push_back(c);
  open.push_back(Request(c));
  while (open.size() < size_t(kNetHttpHandles)) open.push_back(NetHttpOpen("QRFADV", 0, nullptr, nullptr, 0));
  for (NetHttpHandle h : open) ASSERT_NE(h, 0u);
  EXPECT_EQ(NetHttpOpen("QRFADV", 0, nullptr, nullptr, 0), 0u);
  // With the table full this fails at the allocation, before a socket is made.
  EXPECT_EQ(Connect(), 0u);
  EXPECT_EQ(Request(c), 0u);
  // The extra sessions are not under the first one, so they must be closed one by one.
  for (size_t i = 3; i < open.size(); ++i) NetHttpCloseHandle(open[i]);
  EXPECT_EQ(NetHttpHandlesInUse(), 3);
  NetHttpCloseHandle(session);
  EXPECT_EQ(NetHttpHandlesInUse(), 0) << "the connection and request went with the session";
  EXPECT_EQ(NetHttpIsValidHandle(c, NETHTTP_ANY), 0);
  NetHttpCloseHandle(c);  // a stale handle is ignored
  // Stored in the fixture so that TearDown closes it. It lands in the first free slot, the one the
  // old session had, with a higher generation; hence the old handle is refused.
  session = NetHttpOpen("QRFADV", 0, nullptr, nullptr, 0);
  EXPECT_EQ(NetHttpIsValidHandle(open[0], NETHTTP_ANY), 0) << "an old handle does not name the reused entry";
  EXPECT_EQ(NetHttpIsValidHandle(session, NETHTTP_SESSION), 1);
}

// Each call departs from an accepted one in one argument, so a refusal points to the check for
// that argument.
TEST_F(NetHttp, RefusesArgumentsOutsideWhatTheClientUses) {
  const uint16_t port = service.Port();
  EXPECT_EQ(NetHttpOpen("", 0, nullptr, nullptr, 0), 0u);
  EXPECT_EQ(NetHttpOpen("QRFADV", 1, nullptr, nullptr, 0), 0u);
  EXPECT_EQ(NetHttpOpen("QRFADV", 0, "proxy", nullptr, 0), 0u);
  EXPECT_EQ(NetHttpConnect(session, "127.0.0.1", port, "user", "", 3, 0, 0), 0u) << "no credentials";
  EXPECT_EQ(NetHttpConnect(session, "127.0.0.1", port, "", "secret", 3, 0, 0), 0u) << "no credentials";
  EXPECT_EQ(NetHttpConnect(session, "127.0.0.1", port, "", "", 1, 0, 0), 0u);
  EXPECT_EQ(NetHttpConnect(session, "127.0.0.1", port, "", "", 3, 1, 0), 0u);
  EXPECT_EQ(NetHttpConnect(session, "", port, "", "", 3, 0, 0), 0u);
  EXPECT_EQ(NetHttpConnect(session, "127.0.0.1\r\nX: y", port, "", "", 3, 0, 0), 0u);
  // Unlike the calls around it, this one passes the argument checks and fails at the lookup, with
  // a slot and a socket already taken.
  EXPECT_EQ(NetHttpConnect(session, "no-such-host.invalid", port, "", "", 3, 0, 0), 0u);
  EXPECT_EQ(NetHttpConnect(0, "127.0.0.1", port, "", "", 3, 0, 0), 0u);
  // The one entry left is the fixture's session.
  EXPECT_EQ(NetHttpHandlesInUse(), 1) << "a failed connect keeps no entry";

  const NetHttpHandle c = Connect();
  EXPECT_EQ(NetHttpOpenRequest(c, "POST", "/p", "HTTP/1.0", nullptr, nullptr, 0, 0), 0u) << "flags";
  EXPECT_EQ(NetHttpOpenRequest(c, "POST", "/p", "HTTP/1.0", "ref", nullptr, kNetHttpReloadFlag, 0), 0u);
  // A list whose first entry is null would pass; one with a type in it is refused.
  const char* types[] = {"*/*", nullptr};
  EXPECT_EQ(NetHttpOpenRequest(c, "POST", "/p", "HTTP/1.0", nullptr, types, kNetHttpReloadFlag, 0), 0u);
  EXPECT_EQ(NetHttpOpenRequest(c, "POST", "/p\r\nX: y", "HTTP/1.0", nullptr, nullptr, kNetHttpReloadFlag, 0), 0u);
  // A valid handle of the wrong kind: a session where a connection is needed.
  EXPECT_EQ(NetHttpOpenRequest(session, "POST", "/p", "HTTP/1.0", nullptr, nullptr, kNetHttpReloadFlag, 0), 0u);
  const NetHttpHandle r = Request(c);
  ASSERT_NE(r, 0u);
  // Refused before anything is sent, so the same request can still be sent below.
  EXPECT_EQ(NetHttpSendRequest(r, "X: y\r\n", 6, "a", 1), 0) << "no extra headers";
  int32_t v = 0;
  uint32_t n = 4;
  EXPECT_EQ(NetHttpQueryInfo(r, kNetHttpQueryNumber | kNetHttpQueryStatusCode, &v, &n, nullptr), 0)
      << "no status line yet";
  service.SetRawReply("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
  service.SetFault(ScoreFault::Raw, 1);
  ASSERT_EQ(NetHttpSendRequest(r, nullptr, 0, "a", 1), 1);
  EXPECT_EQ(NetHttpQueryInfo(r, kNetHttpQueryStatusCode, &v, &n, nullptr), 0) << "without the number flag";
  // The number flag is set, but 1 is neither of the two queries answered.
  EXPECT_EQ(NetHttpQueryInfo(r, kNetHttpQueryNumber | 1, &v, &n, nullptr), 0);
  uint32_t index = 0;
  EXPECT_EQ(NetHttpQueryInfo(r, kNetHttpQueryNumber | kNetHttpQueryStatusCode, &v, &n, &index), 0);
  // A buffer length of 0 is refused and left as it is, so it goes back to 4 for the query that
  // must succeed.
  n = 0;
  EXPECT_EQ(NetHttpQueryInfo(r, kNetHttpQueryNumber | kNetHttpQueryStatusCode, &v, &n, nullptr), 0);
  n = 4;
  EXPECT_EQ(NetHttpQueryInfo(r, kNetHttpQueryNumber | kNetHttpQueryStatusCode, &v, &n, nullptr), 1);
  EXPECT_EQ(v, 200);
  NetHttpCloseHandle(c);
}

TEST(ServerHosts, RefuseTextsThatCouldChangeTheRequest) {
  struct Case {
    std::string host;
    // The port cases sit at the edges: 0 is refused, and 65536 is one more than 16 bits can hold.
    // "h:8o" ends in a letter. A name of 128 characters is accepted and one of 129 is not.
    int accepted;
  } const cases[] = {
      {"a\r\nX: y", 0},  {"score.example", 1}, {"a b", 0},         {"a\tb", 0},  {"a\x7f", 0},
      {"a\nb", 0},       {"127.0.0.1:8080", 1}, {"h:0", 0},         {"h:65536", 0}, {":80", 0},
      {"h:", 0},         {"h:8o", 0},           {std::string(128, 'h'), 1}, {std::string(129, 'h'), 0},
  };
  // Both setters must give the same answers to the same texts.
  for (auto set : {SetScoreServerHost, SetGameServerHost}) {
    ASSERT_EQ(set(1, nullptr), 1);
    for (const Case& c : cases) {
      set(1, nullptr);
      EXPECT_EQ(set(0, c.host.c_str()), c.accepted) << c.host;
    }
    set(1, nullptr);
  }
  EXPECT_EQ(SetScoreServerHost(0, "a\r\nX: y"), 0);
  EXPECT_EQ(ScoreServerHost(), "127.0.0.1") << "the host in force stays";
  std::string name;
  uint16_t port = 0;
  // The 80 is the port for a text that names none: here 8080 from the text wins, while the host
  // below without a port gets 80.
  ASSERT_EQ(SplitServerHost("127.0.0.1:8080", 80, &name, &port), 1);
  EXPECT_EQ(name, "127.0.0.1");
  EXPECT_EQ(port, 8080);
  ASSERT_EQ(SplitServerHost("scores.example", 80, &name, &port), 1);
  EXPECT_EQ(name, "scores.example");
  EXPECT_EQ(port, 80);
}

}  // namespace
