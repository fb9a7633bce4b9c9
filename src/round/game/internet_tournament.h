// Stroke play for a tournament of the Internet game server: the local
// player's card goes to the online score service at the start and after
// every hole it completes, and the service's leader board is fetched and
// shown before the first hole, after every hole and at the end. Without
// the service the player's own score card shows instead and play goes on.
#pragma once
#include <cstdint>

#include "net/score_server.h"
#include "round/game/game.h"

// One entry of the board as fetched (the last 48 bytes of a row).
struct LeaderBoardEntry {
  char name[16];
  uint32_t isMe;    // this machine's player
  uint32_t tied;    // "T" before the place
  uint32_t spare1;
  uint32_t place;
  uint32_t spare2;
  uint32_t thru;    // holes completed; 0 is reported as 1
  uint32_t round;   // this round's strokes, signed
  uint32_t total;   // to par, signed
};

// A row as a leader-board panel draws it.
struct LeaderBoardRow {
  char position[8];  // "4" or "T4"
  char name[16];
  int32_t toPar;
  int32_t thru;
  int32_t isMe;
};

// The completion message at the end of the event.
extern const char* const kNetTournamentCompletion;

class InternetTournamentGame : public StrokeGame {
 public:
  InternetTournamentGame();
  ~InternetTournamentGame() override;
  void CloseFrontEnd() override {}
  void ShowOpeningScreen() override;
  void ShowHoleResults() override;
  void ShowFinalResults() override;
  void OnAfterHoleScreens() override;
  void AfterShot() override;
  int RecordHoleStats() override;
  void CreateScorecard() override;
  // The hole is over: the next hole of stroke play, the board or card
  // between holes; continues is 0 after the last hole.
  ErrorCode AdvanceHole(int* continues);

  // 1 when the service took the local player's card (first: the empty card
  // of the entry).
  int PostHoleScore(int first);
  // 1 when a board came; a failed fetch keeps the last one.
  int FetchLeaderBoard();

  uint32_t GetBoardCount() const { return boardCount; }
  const char* GetBoardEntry(uint32_t i) const { return board[i].name; }
  uint32_t GetBoardValue10(uint32_t i) const { return board[i].isMe; }
  uint32_t GetBoardTied(uint32_t i) const { return board[i].tied; }
  uint32_t GetBoardPlace(uint32_t i) const { return board[i].place; }
  uint32_t GetBoardThru(uint32_t i) const { return board[i].thru ? board[i].thru : 1; }
  int32_t GetBoardTotal(uint32_t i) const { return int32_t(board[i].total); }
  int32_t GetBoardRoundScore(uint32_t i) const { return int32_t(board[i].round); }
  // The board as rows to draw (at most max); the number written.
  uint32_t GetBoardRows(LeaderBoardRow* rows, uint32_t max) const;
  // Shows the fetched board (final: the event's last, which waits).
  void ShowFetchedBoard(int final);

  uint32_t firstTurnPending = 1;
  LeaderBoardEntry board[kMaxLeaderBoardRows] = {};
  uint32_t boardCount = 0;
  ScoreServerClient* client = nullptr;  // owned; made on the first hole unless given
  // The pause with the own card before the first hole, when no board came.
  uint32_t noBoardPauseMs = 10000;
  // What the result steps showed: the board, or the own card.
  int32_t boardsShown = 0, cardsShown = 0;
};

// The game's mode of play for the leader-board panels: the current game
// when it is an Internet tournament, else null.
InternetTournamentGame* CurrentNetTournament();
