// The score-service client against the loopback score service: the card's
// bytes as the service stores them, the board read back with this
// session's entrant marked, and every failing reply keeping the board.
#include "net/score_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/lobby_link.h"
#include "tests/servers/loopback.h"
#include "tests/servers/score_service.h"
#include "tests/support/fake_http_clock.h"

namespace {

using fmserver::ScoreFault;
using fmserver::ScoreService;


class ScoreClient : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    ASSERT_EQ(SetScoreServerHost(0, service.HostSetting().c_str()), 1);
    savedSession = gCurrentSession;
    savedEvent = gCurrentEvent;
    gCurrentSession = SessionRecord{};
    gCurrentEvent = SessionRecord{};
    gCurrentSession.sessionId = 41;
    gCurrentSession.eventId = 9;
    gCurrentSession.level = 2;
    std::strcpy(gCurrentSession.name, "Group A");
    gCurrentEvent.eventId = 9;
    std::strcpy(gCurrentEvent.name, "Spring Open");
    client = new ScoreServerClient;
    ASSERT_EQ(client->Open(), 1);
  }
  void TearDown() override {
    delete client;
    EXPECT_EQ(NetHttpHandlesInUse(), 0);
    SetNetHttpClock(nullptr);
    SetScoreServerHost(1, nullptr);
    gCurrentSession = savedSession;
    gCurrentEvent = savedEvent;
    service.Stop();
  }
  // One player's card posted from a session of the event.
  int Post(const char* name, uint32_t holes, std::vector<uint32_t> strokes) {
    strokes.resize(18, 0);
    client->ClearPlayers();
    client->AddPlayerScores(name, holes, strokes.data());
    return client->UploadScoreCard();
  }

  ScoreService service;
  ScoreServerClient* client = nullptr;
  SessionRecord savedSession, savedEvent;
  const uint32_t pars[18] = {4, 4, 3, 5, 4, 4, 3, 5, 4, 4, 4, 3, 5, 4, 4, 3, 5, 4};
};

TEST_F(ScoreClient, TheCardReachesTheServiceFieldByField) {
  client->BeginScoreCard("Marven Bay^Links", pars, 2);
  ASSERT_EQ(Post("Ann", 0, {}), 1);
  const std::string request = service.LastRequest();
  ASSERT_GE(request.size(), 318u + 2);
  EXPECT_EQ(request.substr(request.size() - 2), "\r\n");
  const auto* body = reinterpret_cast<const uint8_t*>(request.data() + request.size() - 2 - 318);
  EXPECT_EQ(getleint(body + 0, 4), 0u);
  EXPECT_EQ(getleint(body + 4, 4), 1u);
  EXPECT_EQ(getleint(body + 146, 4), 1u) << "one row";
  for (size_t i = 150 + 42; i < 318; ++i) ASSERT_EQ(body[i], 0) << "rows past the count are zero, " << i;

  ASSERT_EQ(service.Cards().size(), 1u);
  fmserver::StoredCard card = service.Cards()[0];
  EXPECT_EQ(card.course, "Marven Bay") << "cut at the caret";
  EXPECT_EQ(card.round, 2u);
  EXPECT_EQ(card.level, 2u);
  EXPECT_EQ(card.eventId, 9u);
  EXPECT_EQ(card.eventName, "Spring Open");
  EXPECT_EQ(card.sessionName, "Group A");
  EXPECT_EQ(card.sessionId, 41u);
  EXPECT_EQ(card.name, "Ann");
  EXPECT_EQ(card.holes, 0u) << "the opening card";
  EXPECT_EQ(std::memcmp(card.pars, "\4\4\3\5", 4), 0);
  for (uint8_t s : card.strokes) EXPECT_EQ(s, 0);

  // The event may be renamed before an upload: the card follows it. A
  // later card of the same player replaces the stored one.
  std::strcpy(gCurrentEvent.name, "Spring Open II");
  ASSERT_EQ(Post("Ann", 2, {5, 3}), 1);
  ASSERT_EQ(service.Cards().size(), 1u);
  card = service.Cards()[0];
  EXPECT_EQ(card.eventName, "Spring Open II");
  EXPECT_EQ(card.holes, 2u);
  EXPECT_EQ(card.strokes[0], 5);
  EXPECT_EQ(card.strokes[1], 3);
  EXPECT_EQ(card.strokes[2], 0);
}

// The two request bodies byte for byte, laid out by hand from the layout:
// little-endian words at unaligned offsets, texts NUL-padded in their fields.
TEST_F(ScoreClient, TheRequestBodiesAreTheirLayoutsByteForByte) {
  std::vector<uint8_t> want(318, 0);
  auto word = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) want[at + i] = uint8_t(v >> (8 * i));
  };
  auto text = [&](size_t at, const char* t) { std::memcpy(want.data() + at, t, std::strlen(t)); };
  word(4, 1);
  word(16, 0x01020304);  // the round
  word(20, 2);           // the session's level
  text(24, "Marven Bay");
  for (int h = 0; h < 18; ++h) want[56 + h] = uint8_t(pars[h]);
  word(74, 9);
  text(78, "Spring Open");
  text(110, "Group A");
  word(142, 41);
  word(146, 2);
  text(150, "Ann");
  word(150 + 20, 3);
  want[150 + 24] = 5, want[150 + 25] = 3, want[150 + 26] = 0x2C;  // 300 keeps its low byte
  text(192, "Bo");
  word(192 + 20, 18);
  for (int h = 0; h < 18; ++h) want[192 + 24 + h] = uint8_t(h + 1);

  client->BeginScoreCard("Marven Bay^Links", pars, 0x01020304);
  const uint32_t ann[18] = {5, 3, 300};
  uint32_t bo[18];
  for (int h = 0; h < 18; ++h) bo[h] = uint32_t(h + 1);
  client->ClearPlayers();
  client->AddPlayerScores("Ann", 3, ann);
  client->AddPlayerScores("Bo", 18, bo);
  ASSERT_EQ(client->UploadScoreCard(), 1);
  std::string request = service.LastRequest();
  ASSERT_GE(request.size(), 318u + 2);
  EXPECT_EQ(std::vector<uint8_t>(request.end() - 2 - 318, request.end() - 2), want);

  std::vector<uint8_t> ask(44, 0);
  ask[4] = 1;
  ask[8] = 9;
  ASSERT_EQ(client->GetLeaderBoard(), 1);
  request = service.LastRequest();
  ASSERT_GE(request.size(), 44u + 2);
  EXPECT_EQ(std::vector<uint8_t>(request.end() - 2 - 44, request.end() - 2), ask);
}

TEST_F(ScoreClient, TitlesAndNamesAreCutToTheirFieldsAndAFifthRowIsRefused) {
  client->BeginScoreCard(std::string(40, 'T').c_str(), pars, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(client->Card() + 24)), std::string(31, 'T'));
  const uint32_t strokes[18] = {300};  // only the low byte goes
  for (int i = 0; i < 5; ++i) client->AddPlayerScores("ABCDEFGHIJKLMNOPQRS", 1, strokes);
  EXPECT_EQ(client->RowCount(), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(client->Card() + 150)), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(client->Card()[150 + 24], uint8_t(300));
  client->ClearPlayers();
  EXPECT_EQ(client->RowCount(), 0);
}

TEST_F(ScoreClient, TheBoardComesBackInOrderWithThisSessionMarked) {
  client->BeginScoreCard("Marven Bay", pars, 1);
  ASSERT_EQ(Post("Ann", 2, {4, 3}), 1);  // one under
  gCurrentSession.sessionId = 77;
  ASSERT_EQ(Post("Zed", 2, {3, 3}), 1);  // two under
  gCurrentSession.sessionId = 78;
  ASSERT_EQ(Post("Bo", 2, {5, 2}), 1);  // one under
  gCurrentEvent.eventId = 10;
  ASSERT_EQ(Post("Elsewhere", 1, {1}), 1);
  gCurrentEvent.eventId = 9;
  gCurrentSession.sessionId = 41;

  ASSERT_EQ(client->GetLeaderBoard(), 1);
  ASSERT_EQ(client->GetLeaderBoardCount(), 3u) << "the other event's card is not on this board";
  struct Want {
    const char* name;
    uint32_t isMe, tied, place, hole;
    int32_t strokes, toPar;
  } const want[] = {{"Zed", 0, 0, 1, 2, 6, -2}, {"Ann", 1, 1, 2, 2, 7, -1}, {"Bo", 0, 1, 2, 2, 7, -1}};
  for (uint32_t i = 0; i < 3; ++i) {
    uint8_t e[kLeaderBoardEntryBytes];
    client->GetLeaderBoardEntry(i, e);
    EXPECT_STREQ(reinterpret_cast<const char*>(e), want[i].name);
    EXPECT_EQ(getleint(e + 16, 4), want[i].isMe) << want[i].name;
    EXPECT_EQ(getleint(e + 20, 4), want[i].tied) << want[i].name;
    EXPECT_EQ(getleint(e + 28, 4), want[i].place) << want[i].name;
    EXPECT_EQ(getleint(e + 36, 4), want[i].hole) << want[i].name;
    EXPECT_EQ(int32_t(getleint(e + 40, 4)), want[i].strokes) << want[i].name;
    EXPECT_EQ(int32_t(getleint(e + 44, 4)), want[i].toPar) << want[i].name;
  }
  uint8_t untouched[kLeaderBoardEntryBytes];
  std::memset(untouched, 0xAB, sizeof untouched);
  client->GetLeaderBoardEntry(3, untouched);
  for (uint8_t b : untouched) ASSERT_EQ(b, 0xAB) << "an index at the count does nothing";
  // The flag follows the session asked about, row by row.
  gCurrentSession.sessionId = 77;
  uint8_t e[kLeaderBoardEntryBytes];
  client->GetLeaderBoardEntry(0, e);
  EXPECT_EQ(getleint(e + 16, 4), 1u);
  client->GetLeaderBoardEntry(1, e);
  EXPECT_EQ(getleint(e + 16, 4), 0u);
}

struct ReplyCase {
  const char* what;
  ScoreFault fault;
  std::string raw;  // for ScoreFault::Raw
  int result;
};

std::string RawBoard(const char* head, uint32_t count, size_t bodyBytes) {
  std::vector<uint8_t> body(bodyBytes, 0);
  if (bodyBytes >= 474) putleint(body.data() + 470, count, 4);
  for (uint32_t i = 0; i < count && 474 + (i + 1) * 92 <= bodyBytes; ++i)
    std::memcpy(body.data() + 474 + i * 92 + 44, "Pro", 4);
  return std::string(head) + std::string(body.begin(), body.end());
}

// Every failing reply gives 0 and keeps the board held: two rows from the
// first fetch stay, and no byte of a refused reply shows. A reply that
// counts more than 80 rows keeps the board too, and gives 1.
TEST_F(ScoreClient, FailingRepliesGiveZeroAndKeepTheBoard) {
  client->BeginScoreCard("Marven Bay", pars, 1);
  ASSERT_EQ(Post("Ann", 1, {4}), 1);
  gCurrentSession.sessionId = 77;
  ASSERT_EQ(Post("Zed", 1, {3}), 1);
  gCurrentSession.sessionId = 41;
  const ReplyCase cases[] = {
      {"404", ScoreFault::NotFound, "", 0},
      {"500 with a board after it", ScoreFault::ServerError, "", 0},
      {"a body over 7834 bytes", ScoreFault::OverlongBody, "", 0},
      {"81 rows, a body over 7834 bytes", ScoreFault::TooManyRows, "", 0},
      // A count over 80 in a body of the allowed size: done, nothing taken.
      {"a count of 81", ScoreFault::Raw, RawBoard("HTTP/1.0 200 OK\r\nContent-Length: 566\r\n\r\n", 81, 566), 1},
      {"302", ScoreFault::Raw, RawBoard("HTTP/1.0 302 Found\r\nContent-Length: 474\r\n\r\n", 0, 474), 0},
      {"length 0", ScoreFault::Raw, "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", 0},
      {"length -1", ScoreFault::Raw, RawBoard("HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n", 0, 474), 0},
      {"no length", ScoreFault::Raw, RawBoard("HTTP/1.0 200 OK\r\n\r\n", 0, 474), 0},
      {"7835", ScoreFault::Raw, RawBoard("HTTP/1.0 200 OK\r\nContent-Length: 7835\r\n\r\n", 80, 7835), 0},
      {"a short body", ScoreFault::Raw, RawBoard("HTTP/1.0 200 OK\r\nContent-Length: 566\r\n\r\n", 1, 500), 0},
      {"fewer bytes than 474 + 92 x count", ScoreFault::Raw,
       RawBoard("HTTP/1.0 200 OK\r\nContent-Length: 566\r\n\r\n", 2, 566), 0},
      {"a head of bare line feeds", ScoreFault::Raw, RawBoard("HTTP/1.0 200 OK\nContent-Length: 566\n\n", 1, 566), 0},
  };
  ASSERT_EQ(client->GetLeaderBoard(), 1);
  ASSERT_EQ(client->GetLeaderBoardCount(), 2u);
  for (const ReplyCase& c : cases) {
    service.SetRawReply(c.raw);
    service.SetFault(c.fault, 1);
    EXPECT_EQ(client->GetLeaderBoard(), c.result) << c.what;
    ASSERT_EQ(client->GetLeaderBoardCount(), 2u) << c.what;
    uint8_t e[kLeaderBoardEntryBytes];
    client->GetLeaderBoardEntry(0, e);
    EXPECT_STREQ(reinterpret_cast<const char*>(e), "Zed") << c.what;
  }
  EXPECT_EQ(service.Requests(), 3 + int(std::size(cases))) << "each case was one exchange";
}

TEST_F(ScoreClient, TheLargestBoardAndLowerCaseHeadersAreTaken) {
  service.SetRawReply(RawBoard("HTTP/1.0 200 OK\r\nContent-Length: 7834\r\n\r\n", 80, 7834));
  service.SetFault(ScoreFault::Raw, 1);
  ASSERT_EQ(client->GetLeaderBoard(), 1);
  EXPECT_EQ(client->GetLeaderBoardCount(), 80u);
  service.SetRawReply(RawBoard("http/1.0 200 ok\r\ncontent-length: 566\r\nserver: s\n\r\n", 1, 566));
  service.SetFault(ScoreFault::Raw, 1);
  ASSERT_EQ(client->GetLeaderBoard(), 1);
  EXPECT_EQ(client->GetLeaderBoardCount(), 1u);
  service.SetRawReply(RawBoard("HTTP/1.0 200 OK\r\nContent-Length: 474\r\n\r\n", 0, 474));
  service.SetFault(ScoreFault::Raw, 1);
  ASSERT_EQ(client->GetLeaderBoard(), 1);
  EXPECT_EQ(client->GetLeaderBoardCount(), 0u) << "an empty board is a board";
}

// A reply laid out by hand: two rows, the second this session's entrant.
// The service may send its whole reply buffer: bytes after the counted rows
// are no rows, and the board is the same.
TEST_F(ScoreClient, AHandMadeBoardIsReadWithOrWithoutBytesAfterItsRows) {
  std::vector<uint8_t> body(474 + 2 * 92, 0);
  auto word = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) body[at + i] = uint8_t(v >> (8 * i));
  };
  body[110] = 0x5A;  // hole 1's record
  body[110 + 17 * 20 + 19] = 0xA5;  // the last byte of hole 18's
  word(470, 2);
  struct Row {
    uint32_t entrant;
    const char* name;
    uint32_t tied, place, hole;
    int32_t strokes, toPar;
  } const rows[] = {{77, "Zed", 0, 1, 4, 15, -2}, {41, "Ann", 1, 2, 0, 17, INT32_MIN}};
  for (size_t i = 0; i < 2; ++i) {
    const size_t r = 474 + i * 92;
    std::memset(body.data() + r, 0xEE, 44);  // the bytes before the entry are not read
    word(r + 4, rows[i].entrant);
    std::memcpy(body.data() + r + 44, rows[i].name, std::strlen(rows[i].name));
    word(r + 44 + 16, 7);  // the is-me word is the client's to write
    word(r + 44 + 20, rows[i].tied);
    word(r + 44 + 28, rows[i].place);
    word(r + 44 + 36, rows[i].hole);
    word(r + 44 + 40, uint32_t(rows[i].strokes));
    word(r + 44 + 44, uint32_t(rows[i].toPar));
  }
  std::vector<uint8_t> padded = body;
  padded.resize(7834, 0xCC);
  for (const std::vector<uint8_t>* reply : {&body, &padded}) {
    SCOPED_TRACE(reply->size());
    delete client;  // a new client holds no board
    client = new ScoreServerClient;
    ASSERT_EQ(client->Open(), 1);
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(reply->size()) + "\r\n\r\n";
    service.SetRawReply(head + std::string(reply->begin(), reply->end()));
    service.SetFault(ScoreFault::Raw, 1);
    ASSERT_EQ(client->GetLeaderBoard(), 1);
    ASSERT_EQ(client->GetLeaderBoardCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
      uint8_t e[kLeaderBoardEntryBytes];
      client->GetLeaderBoardEntry(i, e);
      EXPECT_STREQ(reinterpret_cast<const char*>(e), rows[i].name);
      EXPECT_EQ(getleint(e + 16, 4), i == 1 ? 1u : 0u) << rows[i].name;
      EXPECT_EQ(getleint(e + 20, 4), rows[i].tied) << rows[i].name;
      EXPECT_EQ(getleint(e + 28, 4), rows[i].place) << rows[i].name;
      EXPECT_EQ(getleint(e + 36, 4), rows[i].hole) << rows[i].name;
      EXPECT_EQ(int32_t(getleint(e + 40, 4)), rows[i].strokes) << rows[i].name;
      EXPECT_EQ(int32_t(getleint(e + 44, 4)), rows[i].toPar) << rows[i].name;
    }
    uint8_t hole[20];
    client->GetLeaderBoardHole(0, hole);
    EXPECT_EQ(hole[0], 0x5A);
    client->GetLeaderBoardHole(17, hole);
    EXPECT_EQ(hole[19], 0xA5);
  }
}

// Clients that send their request slowly, or half of it and stop, or
// connect and say nothing, each keep only their own connection waiting:
// the card and the board of a player who came after them are served.
TEST_F(ScoreClient, SlowAndHalfSentRequestsHoldUpNoOtherPlayer) {
  const std::string half = "POST /isapi/cardpost.dll?UpdateScoreCard HTTP/1.0\r\nContent-Length: 318\r\n\r\nAB";
  const int silent = fmserver::ConnectLoopback(service.Port());
  const int partial = fmserver::ConnectLoopback(service.Port());
  ASSERT_GE(silent, 0);
  ASSERT_GE(partial, 0);
  ASSERT_TRUE(fmserver::WriteAll(partial, half.data(), half.size()));
  client->BeginScoreCard("Marven Bay", pars, 1);
  EXPECT_EQ(Post("Ann", 3, {4, 5, 3}), 1);
  EXPECT_EQ(client->GetLeaderBoard(), 1);
  EXPECT_EQ(client->GetLeaderBoardCount(), 1u);
  ASSERT_EQ(service.Cards().size(), 1u);
  EXPECT_EQ(service.Cards()[0].name, "Ann");
  fmserver::CloseSocket(silent);
  fmserver::CloseSocket(partial);
}

TEST_F(ScoreClient, AStallAndAMissingServiceFailWithoutWaitingForReal) {
  fmtest::FakeHttpClock clock;
  client->BeginScoreCard("Marven Bay", pars, 1);
  service.SetFault(ScoreFault::StallMidLine, 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Post("Ann", 0, {}), 0);
  EXPECT_GT(clock.ElapsedMs(), 10000u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  const uint16_t port = service.Port();
  service.Stop();
  ASSERT_EQ(SetScoreServerHost(0, ("127.0.0.1:" + std::to_string(port)).c_str()), 1);
  EXPECT_EQ(Post("Ann", 0, {}), 0) << "nobody listens";
  EXPECT_EQ(client->GetLeaderBoard(), 0);
  ScoreServerClient unopened;
  EXPECT_EQ(unopened.GetLeaderBoard(), 0) << "no session: the connect step fails";
}

// A client still sending its request, a byte now and then, when the service
// is stopped (as the program's SIGTERM does): the stop cuts its wait short
// rather than serve it out. The client gives up by itself only after 400
// bytes, long after a stop that does not wait for it.
TEST(ScoreServiceStop, EndsThoughAClientIsStillSendingItsRequest) {
  const struct {
    const char* what;
    std::string first;  // sent at once; then one byte every 20 ms
  } cases[] = {
      {"in the head", "POST /isapi/cardpost.dll?UpdateScoreCard HTTP/1.0\r\n"},
      {"in the body", "POST /isapi/cardpost.dll?UpdateScoreCard HTTP/1.0\r\nContent-Length: 8000\r\n\r\n"},
  };
  for (const auto& c : cases) {
    ScoreService service;
    ASSERT_TRUE(service.Start());
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(service.Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << c.what;
    ASSERT_EQ(::send(fd, c.first.data(), c.first.size(), MSG_NOSIGNAL), ssize_t(c.first.size())) << c.what;
    std::atomic<bool> stopped{false}, ranOut{false};
    std::atomic<int> sent{0};
    std::thread client([&] {
      for (int i = 0; i < 400 && !stopped; ++i) {
        if (::send(fd, "x", 1, MSG_NOSIGNAL) != 1) return;  // the service closed it
        ++sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (!stopped) ranOut = true;
    });
    // Under way: the service has had a few of the bytes.
    while (sent < 5 && !ranOut) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    service.Stop();
    stopped = true;
    client.join();
    ::close(fd);
    EXPECT_FALSE(ranOut) << c.what << ": the stop waited until the client gave up";
  }
}

}  // namespace
