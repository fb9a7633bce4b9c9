// The client of the online score service that an Internet tournament posts
// its score card to and fetches its leader board from, over the HTTP layer
// (net/net_http.h). It keeps the card being reported and the last board
// received; the event and session of the card are the lobby's
// (gCurrentEvent, gCurrentSession).
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/net_http.h"

constexpr int kScoreCardHoles = 18;
constexpr int kScoreCardRows = 4;
constexpr int kMaxLeaderBoardRows = 80;
constexpr size_t kScoreCardUploadBytes = 318;
constexpr size_t kScoreCardRowBytes = 42;
constexpr size_t kLeaderBoardRequestBytes = 44;
constexpr size_t kLeaderBoardHeaderBytes = 474;
constexpr size_t kLeaderBoardHoleBytes = 20;
// A row of the service's reply, and the part of it the game keeps.
constexpr size_t kLeaderBoardRowBytes = 92;
constexpr size_t kLeaderBoardEntryBytes = 48;
// The largest reply taken: the header and 80 rows.
constexpr size_t kMaxLeaderBoardReply = kLeaderBoardHeaderBytes + kMaxLeaderBoardRows * kLeaderBoardRowBytes;
constexpr const char* kScoreServiceAgent = "QRFADV";
constexpr const char* kScoreCardPath = "/isapi/cardpost.dll?UpdateScoreCard";
constexpr const char* kLeaderBoardPath = "/isapi/cardpost.dll?GetLeaderBoard2";

// The body length of a board of count rows.
constexpr size_t LeaderBoardReplyBytes(uint32_t count) {
  return kLeaderBoardHeaderBytes + size_t(count) * kLeaderBoardRowBytes;
}

// A leader-board reply of length bytes as the client takes it: 1 when
// 474 <= length <= 7834, its row count (offset 470) is at most 80 and the
// length holds at least 474 + 92 x count bytes; *count is set then.
int CheckLeaderBoardReply(const uint8_t* reply, size_t length, uint32_t* count);

class ScoreServerClient {
 public:
  ScoreServerClient() = default;
  // Closes the session (and whatever is still open under it).
  virtual ~ScoreServerClient();
  ScoreServerClient(const ScoreServerClient&) = delete;
  ScoreServerClient& operator=(const ScoreServerClient&) = delete;

  // 1 when the HTTP session opened.
  int Open();
  // The card's header: the course's title (cut at its first "^"), the 18
  // pars and the round.
  void BeginScoreCard(const char* courseTitle, const uint32_t* pars, uint32_t round);
  void ClearPlayers() { rowCount = 0; }
  // One player's row: the name, the holes completed and 18 strokes; a
  // fifth row is refused.
  void AddPlayerScores(const char* name, uint32_t holesCompleted, const uint32_t* strokes);
  // 1 when the service answered 200.
  int UploadScoreCard();
  // 1 when a whole board came, and also when the reply counts more than 80
  // rows (the board held then stays); a short or failed reply gives 0 and
  // keeps the board held.
  int GetLeaderBoard();
  uint32_t GetLeaderBoardCount() const { return boardCount; }
  // A reply body as read from the service: taken (1) when it passes
  // CheckLeaderBoardReply; one of 474 to 7834 bytes that counts more than
  // 80 rows gives 1 and keeps the board held; else the board held stays (0).
  int TakeLeaderBoardReply(const uint8_t* reply, size_t length);
  // Row index's 48-byte entry into destination, its is-me word (offset 16)
  // set to 1 for this session's entrant, else 0; nothing past the count.
  void GetLeaderBoardEntry(uint32_t index, uint8_t* destination);
  // The index-th 20-byte hole record of the board's header; nothing past 17.
  void GetLeaderBoardHole(uint32_t index, uint8_t* destination) const;

  // The card as it stands (for tests and the upload).
  const uint8_t* Card() const { return card; }
  int32_t RowCount() const { return rowCount; }

 private:
  // The host and port of the score-service setting, then a connection to
  // it; 0 when there is none.
  NetHttpHandle ConnectToService();
  void FillCardIdentity();

  NetHttpHandle session = 0;
  int32_t rowCount = 0;
  uint8_t card[kScoreCardUploadBytes] = {};
  uint8_t header[kLeaderBoardHeaderBytes] = {};
  uint8_t rows[kMaxLeaderBoardRows][kLeaderBoardRowBytes] = {};
  uint32_t boardCount = 0;
};

// A new client for the Internet tournament; null without memory.
ScoreServerClient* MakeScoreServerClient();
