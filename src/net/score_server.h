// The client of the online score service that an Internet tournament posts
// its score card to and fetches its leader board from. The game talks to
// the interface; the HTTP client over sockets implements it (until it
// exists, MakeScoreServerClient makes none and the game plays on without
// the service). The leader-board reply reader is here, shared by every
// client.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kScoreCardHoles = 18;
constexpr int kMaxLeaderBoardRows = 80;
// A row of the service's reply, and the part of it the game keeps.
constexpr size_t kLeaderBoardRowBytes = 92;
constexpr size_t kLeaderBoardEntryBytes = 48;
// The largest reply taken.
constexpr size_t kMaxLeaderBoardReply = 7834;

class ScoreServerClient {
 public:
  virtual ~ScoreServerClient() = default;
  // Opens the session; 1 or 0.
  virtual int Open() = 0;
  // The card's header: the course's name (cut at "^"), the 18 hole values
  // (pars) and the round.
  virtual void BeginScoreCard(const char* courseName, const uint32_t* holeValues, uint32_t round) = 0;
  virtual void ClearPlayers() = 0;
  // One player's row: the name, a value (the holes played) and 18 scores.
  virtual void AddPlayerScores(const char* name, uint32_t value, const uint32_t* scores) = 0;
  // Non-zero when the service accepted the card.
  virtual int UploadScoreCard() = 0;
  // Non-zero when a board was received (at most 80 rows).
  virtual int GetLeaderBoard() = 0;
  virtual uint32_t GetLeaderBoardCount() = 0;
  // Row i's last 48 bytes into destination, its own-player word (offset
  // 16) set to 1 for this session's player, else 0.
  virtual void GetLeaderBoardEntry(uint32_t i, uint8_t* destination) = 0;
};

// The client of the service named on the command line; null while there
// is no HTTP client.
ScoreServerClient* MakeScoreServerClient();

// A leader-board reply: u32 row count, then that many 92-byte rows, each a
// u32 player id, 40 bytes the game does not show, and the 48-byte entry.
// 1 when the reply holds at most 7834 bytes and 80 rows and every row
// counted is there; the entries then go to entries (room for 80), their
// own-player word set by myId, and their names terminated.
int ReadLeaderBoardReply(const uint8_t* reply, size_t length, uint32_t myId, uint8_t (*entries)[kLeaderBoardEntryBytes],
                         uint32_t* count);
