/*
 * Runs one thread that handles a connection at a time: Run accepts it, Serve reads the whole
 * request and writes an answer, then Run drains and closes it. Posted cards go into cards_, which
 * BoardFor ranks afresh for each board. A scripted fault is taken only after the request has been
 * read and recorded, and it replaces, delays or alters the usual answer. mutex_ guards the cards,
 * the fault settings, the raw reply and the last request, since callers on other threads use them
 * while the thread runs.
 */
#include "tests/servers/score_service.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "tests/servers/loopback.h"

namespace fmserver {

namespace {

// A card body is 150 bytes of round data and four player rows of 42, 318 in all.
constexpr size_t kCardBytes = 318, kRequestBytes = 44, kHeaderBytes = 474, kRowBytes = 92;
constexpr int kWaitMs = 5000;
// How often a read that waits for the client looks whether the service is
// being stopped.
constexpr int kStopLookMs = 50;
constexpr size_t kMaxHead = 8192, kMaxBody = 8192;

// Changes ASCII letters only; used to match a header name in whatever case the client writes it.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string Reply(int status, const char* reason, const std::vector<uint8_t>& body) {
  char head[256];
  std::snprintf(head, sizeof head,
                "HTTP/1.0 %d %s\r\nServer: fm_score_server\r\nContent-type: application/octet-stream\r\n"
                "Content-Length: %zu\r\n\r\n",
                status, reason, body.size());
  // The body is copied by its length, so zero bytes in a board survive.
  return std::string(head) + std::string(body.begin(), body.end());
}

}  // namespace

bool ParseScoreFault(const std::string& text, ScoreFault* out) {
  static const struct {
    const char* name;
    ScoreFault fault;
  } kNames[] = {{"none", ScoreFault::None},         {"404", ScoreFault::NotFound},
                {"500", ScoreFault::ServerError},   {"overlong", ScoreFault::OverlongBody},
                {"81rows", ScoreFault::TooManyRows}, {"stall", ScoreFault::StallMidLine},
                {"trickle", ScoreFault::TrickleHeaders}, {"slow", ScoreFault::SlowReply}};
  for (const auto& n : kNames)
    if (text == n.name) {
      *out = n.fault;
      return true;
    }
  // *out keeps its value when the name is unknown. Raw has no name here, as its bytes come from
  // SetRawReply.
  return false;
}

bool ScoreService::Start(uint16_t port) {
  // Call only while stopped: assigning a new thread over one still running ends the process.
  listener_ = ListenLoopback(port, &port_);
  if (listener_ < 0) return false;
  // Cleared before the thread starts, or after an earlier Stop the new Run would return at once.
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void ScoreService::Stop() {
  stop_ = true;
  // The thread is joined before the listener is closed, so Run never accepts on a closed
  // descriptor. A second Stop finds nothing to join or close.
  if (thread_.joinable()) thread_.join();
  CloseSocket(listener_);
  listener_ = -1;
}

std::string ScoreService::HostSetting() const { return "127.0.0.1:" + std::to_string(port_); }

void ScoreService::SetFault(ScoreFault fault, int times) {
  std::lock_guard<std::mutex> hold(mutex_);
  fault_ = fault;
  faultTimes_ = times;
}

void ScoreService::SetRawReply(const std::string& bytes) {
  std::lock_guard<std::mutex> hold(mutex_);
  raw_ = bytes;
}

std::vector<StoredCard> ScoreService::Cards() {
  std::lock_guard<std::mutex> hold(mutex_);
  return cards_;
}

std::string ScoreService::LastRequest() {
  std::lock_guard<std::mutex> hold(mutex_);
  return last_;
}

ScoreFault ScoreService::TakeFault() {
  std::lock_guard<std::mutex> hold(mutex_);
  // A count of 2 gives the fault to two requests and None after that; a negative count is never
  // lowered, so it lasts until the next SetFault.
  if (faultTimes_ == 0) return ScoreFault::None;
  if (faultTimes_ > 0) --faultTimes_;
  return fault_;
}

void ScoreService::Run() {
  while (!stop_) {
    const int fd = AcceptWithin(listener_, 50);
    if (fd < 0) continue;
    Serve(fd);
    // Our side ends first; what the client still sends is drained so that
    // the close does not reset the connection under the reply.
    ::shutdown(fd, SHUT_WR);
    uint8_t sink[512];
    // A silent client is waited for at most 40 times 50 ms, two seconds, before the close.
    for (int i = 0; i < 40 && !stop_; ++i) {
      const int k = ReadSome(fd, sink, sizeof sink, 50);
      if (k == 0 || k == -2) break;
    }
    CloseSocket(fd);
  }
}

// Takes mutex_ itself, which is not recursive, so it must not be called with the lock held. The
// cards are copied out first, and the standings point into that copy.
std::vector<uint8_t> ScoreService::BoardFor(uint32_t eventId, uint32_t rowsWanted) {
  std::vector<StoredCard> cards;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const StoredCard& c : cards_)
      if (c.eventId == eventId) cards.push_back(c);
  }
  struct Standing {
    const StoredCard* card;
    int32_t strokes, toPar;
  };
  std::vector<Standing> board;
  for (const StoredCard& c : cards) {
    Standing s{&c, 0, 0};
    // A hole with 0 strokes is not yet played and its par is left out: 5 on a par 4 and 3 on a par
    // 3 give 8 strokes and 1 over.
    for (int h = 0; h < 18; ++h)
      if (c.strokes[h]) {
        s.strokes += c.strokes[h];
        s.toPar += int32_t(c.strokes[h]) - int32_t(c.pars[h]);
      }
    board.push_back(s);
  }
  // Lowest to par comes first, then the name; cards equal in both keep the order in which they
  // were stored.
  std::stable_sort(board.begin(), board.end(), [](const Standing& a, const Standing& b) {
    return a.toPar != b.toPar ? a.toPar < b.toPar : a.card->name < b.card->name;
  });
  // A made-up board of as many rows as asked, for the over-full fault.
  const uint32_t count = rowsWanted == 0xFFFFFFFF ? uint32_t(std::min<size_t>(board.size(), 80)) : rowsWanted;
  std::vector<uint8_t> out(kHeaderBytes + size_t(count) * kRowBytes, 0);
  // The row count fills the last four bytes of the header.
  PutLe32(out.data() + 470, count);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* row = out.data() + kHeaderBytes + size_t(i) * kRowBytes;
    uint8_t* e = row + 44;
    // Rows past the real standings get a made-up session id and name: 80 rows asked with two cards
    // stored gives Filler2 to Filler79.
    if (i >= board.size()) {
      PutLe32(row + 4, 1000 + i);
      PutField(e, 16, "Filler" + std::to_string(i));
      continue;
    }
    const Standing& s = board[i];
    // Tied players share the first place of their group: scores of -2, 0, 0 and 3 give places 1,
    // 2, 2 and 4.
    uint32_t place = i + 1;
    while (place > 1 && board[place - 2].toPar == s.toPar) --place;
    const bool tied = (i > 0 && board[i - 1].toPar == s.toPar) || (i + 1 < board.size() && board[i + 1].toPar == s.toPar);
    PutLe32(row + 4, s.card->sessionId);
    PutField(e, 16, s.card->name);
    PutLe32(e + 20, tied ? 1 : 0);
    PutLe32(e + 28, place);
    PutLe32(e + 36, s.card->holes);
    PutLe32(e + 40, uint32_t(s.strokes));
    // A score under par is stored in two's complement.
    PutLe32(e + 44, uint32_t(s.toPar));
  }
  return out;
}

// A client that sends a byte now and then, or nothing, must not hold a stop
// for as long as it likes: the waits for it are cut short by the stop.
int ScoreService::ReadUnlessStopped(int fd, uint8_t* to, size_t n, int waitMs) {
  // A wait of 200 ms becomes four reads of 50 ms with a look at stop_ before each. Only -1,
  // nothing yet, goes round again; data, the end of the stream or an error returns at once.
  for (int waited = 0;; waited += kStopLookMs) {
    if (stop_) return -2;
    const int k = ReadSome(fd, to, n, std::min(kStopLookMs, waitMs - waited));
    if (k != -1 || waited + kStopLookMs >= waitMs) return k;
  }
}

bool ScoreService::ReadExactlyUnlessStopped(int fd, uint8_t* to, size_t n, int waitMs) {
  for (size_t have = 0; have < n;) {
    // waitMs applies to each piece, starting anew whenever bytes arrive, not to the whole body.
    const int k = ReadUnlessStopped(fd, to + have, n - have, waitMs);
    if (k <= 0) return false;
    have += size_t(k);
  }
  return true;
}

void ScoreService::Serve(int fd) {
  // The head, line by line.
  std::string request, line, path;
  long contentLength = -1;
  bool first = true;
  for (;;) {
    uint8_t c;
    // A client that is too slow, leaves, or sends too long a head gets no reply; Run just closes
    // the connection.
    if (ReadUnlessStopped(fd, &c, 1, kWaitMs) != 1 || request.size() > kMaxHead) return;
    request.push_back(char(c));
    if (c != '\n') {
      line.push_back(char(c));
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    if (first) {
      // The path lies between the first and last space of the request line: "POST /x HTTP/1.0"
      // gives "/x". A line with fewer than two spaces is dropped.
      const size_t a = line.find(' '), b = line.rfind(' ');
      if (a == std::string::npos || b == a) return;
      path = line.substr(a + 1, b - a - 1);
      first = false;
    } else if (Lower(line).rfind("content-length:", 0) == 0) {
      // The header name with its colon is 15 characters, and strtol skips the blanks after it.
      const std::string digits = line.substr(15);
      char* end = nullptr;
      contentLength = std::strtol(digits.c_str(), &end, 10);
      if (contentLength < 0 || contentLength > long(kMaxBody)) return;
    }
    line.clear();
  }
  // Without a Content-Length header the length is still -1, which gives an empty body.
  std::vector<uint8_t> body(size_t(std::max(contentLength, 0L)));
  if (!body.empty() && !ReadExactlyUnlessStopped(fd, body.data(), body.size(), kWaitMs)) return;
  request.append(body.begin(), body.end());
  // The two bytes the client sends past the counted body.
  uint8_t trailer[2];
  // The trailer is kept in the request text but not in body, whose exact size selects the answer
  // below.
  for (int i = 0; i < 2; ++i)
    if (ReadUnlessStopped(fd, trailer + i, 1, 200) == 1) request.push_back(char(trailer[i]));
    else break;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    last_ = request;
  }
  // Counted after last_ is set, so whoever sees the count rise can read this request; its card may
  // not be stored yet.
  ++requests_;

  // Any request read in full uses up one turn of the fault, whatever its path.
  const ScoreFault fault = TakeFault();
  std::string reply;
  bool answered = false;
  switch (fault) {
    case ScoreFault::NotFound:
      reply = Reply(404, "Not Found", std::vector<uint8_t>(20, 'x'));
      break;
    case ScoreFault::ServerError:
      reply = Reply(500, "Server Error", BoardFor(0));
      break;
    case ScoreFault::StallMidLine: {
      const std::string part = "HTTP/1.0 20";
      WriteAll(fd, part.data(), part.size());
      uint8_t sink[256];
      // Quiet spells return -1 and keep the loop going; only the client's end, an error or a stop
      // leaves it.
      for (int k = -1; !stop_ && k != 0 && k != -2;) k = ReadSome(fd, sink, sizeof sink, 50);
      return;
    }
    case ScoreFault::TrickleHeaders: {
      // Each line well inside the client's limit for a line; bounded, so
      // that a client that never gives up still sees the server end.
      const std::string status = "HTTP/1.0 200 OK\r\n";
      if (!WriteAll(fd, status.data(), status.size())) return;
      uint8_t sink[256];
      // The 20 ms read below paces the lines, so with a silent client 30000 of them last about ten
      // minutes.
      for (int line = 0; !stop_ && line < 30000; ++line) {
        const std::string header = "X-Still-Coming: " + std::to_string(line) + "\r\n";
        if (!WriteAll(fd, header.data(), header.size())) return;
        if (ReadSome(fd, sink, sizeof sink, 20) == 0) return;  // the client has gone
      }
      return;
    }
    case ScoreFault::SlowReply:
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      break;
    case ScoreFault::Raw: {
      std::lock_guard<std::mutex> hold(mutex_);
      reply = raw_;
      // Marked as answered even when raw_ is empty, so that nothing is sent instead of the usual
      // answer.
      answered = true;
      break;
    }
    // The two board faults leave reply empty here and take effect where the board is built.
    default:
      break;
  }
  answered = answered || !reply.empty();
  if (!answered && path == "/isapi/cardpost.dll?UpdateScoreCard" && body.size() == kCardBytes) {
    const uint8_t* b = body.data();
    // The client's row count is capped at 4, as the fourth row ends at 150 + 4 * 42 = 318, the end
    // of the body.
    const uint32_t rows = std::min<uint32_t>(GetLe32(b + 146), 4);
    // Held over all the rows, so Cards never returns half of a post.
    std::lock_guard<std::mutex> hold(mutex_);
    for (uint32_t r = 0; r < rows; ++r) {
      const uint8_t* row = b + 150 + size_t(r) * 42;
      StoredCard card;
      card.round = GetLe32(b + 16);
      card.level = GetLe32(b + 20);
      card.course = FieldText(b + 24, 32);
      std::memcpy(card.pars, b + 56, 18);
      card.eventId = GetLe32(b + 74);
      card.eventName = FieldText(b + 78, 32);
      card.sessionName = FieldText(b + 110, 32);
      card.sessionId = GetLe32(b + 142);
      card.name = FieldText(row, 16);
      card.playerId = GetLe32(row + 16);
      card.holes = GetLe32(row + 20);
      std::memcpy(card.strokes, row + 24, 18);
      // A card posted again for the same event, session and name replaces the stored one in its
      // place, so later posts update a player's standing instead of adding another.
      auto same = std::find_if(cards_.begin(), cards_.end(), [&](const StoredCard& c) {
        return c.eventId == card.eventId && c.sessionId == card.sessionId && c.name == card.name;
      });
      if (same != cards_.end()) *same = card;
      else cards_.push_back(card);
    }
    reply = Reply(200, "OK", std::vector<uint8_t>{'O', 'K'});
  } else if (!answered && path == "/isapi/cardpost.dll?GetLeaderBoard2" && body.size() == kRequestBytes) {
    const uint32_t eventId = GetLe32(body.data() + 8);
    if (fault == ScoreFault::OverlongBody) {
      // 474 + 80 * 92 is 7834 bytes, the largest usual board; the byte added makes 7835.
      std::vector<uint8_t> big = BoardFor(eventId, 80);
      big.push_back(0);
      reply = Reply(200, "OK", big);
    } else if (fault == ScoreFault::TooManyRows) {
      reply = Reply(200, "OK", BoardFor(eventId, 81));
    } else {
      reply = Reply(200, "OK", BoardFor(eventId));
    }
  } else if (!answered) {
    // Reached for an unknown path and for a known path whose body has the wrong size.
    reply = Reply(400, "Bad Request", {});
  }
  WriteAll(fd, reply.data(), reply.size());
}

}  // namespace fmserver
