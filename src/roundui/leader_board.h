// The tournament's leader board between holes and rounds and at the end:
// whether a round or the event has ended, the cut, a tie for the lead, the
// board's title, column heads and rows, and its Continue and More actions.
// The Internet tournament shows the rows the score service sent on the
// same board (ShowInternetLeaderBoard).
#pragma once
#include <cstdint>

class GenericControl;
class LeaderBoardDialog;

// The tournament's entries: the field and the roster (62), or the rows of
// an Internet board (up to 80).
constexpr int32_t kMaxInternetBoardRows = 80;
constexpr int32_t kBoardPageRows = 10;
// The roster's own rows below the second bar, at most.
constexpr int32_t kBoardOwnRows = 4;
// Professionals placed worse than this miss the cut.
constexpr int32_t kBoardCutPlace = 40;

// Entries in the standings, and the rows the board shows of them.
extern int32_t gTournamentEntries;
extern int32_t gLeaderBoardRows;
// The roster slots' "out" flags before a play-off, put back after it.
extern int32_t gSavedOutFlags[4];
// Once the play-off is decided: the roster players out only for it (those
// who sat it out, or lost a hole of it) are back in, as before it. Nothing
// when no play-off has put anybody out.
void RestorePlayOffOutFlags();
// A tournament's start or resume: marks kept from a play-off of another
// game (one left before it was decided) are not this game's.
void ForgetPlayOffOutFlags();
// A play-off resumed from a saved game: the marks as they were before it
// (the cut's), for its end to put back.
void KeepPlayOffOutFlags(const int32_t before[4]);

// One row of an Internet board as the score service sent it.
struct InternetBoardRow {
  char name[32];     // terminated; longer names are cut
  int32_t isMe;      // the local player's row
  int32_t tied;      // shares its place
  int32_t place;     // 1-based
  int32_t thru;      // holes played (0 reads as 1)
  int32_t score;     // the round's strokes
  int32_t toPar;     // against par
};

// The Internet board being shown: its rows and event name.
struct InternetBoard {
  int32_t active = 0;
  int32_t count = 0;
  InternetBoardRow rows[kMaxInternetBoardRows] = {};
  char eventName[64] = {};
};
extern InternetBoard gInternetBoard;

// Shows the rows fetched from the score service (at most 80 are kept, the
// names terminated): the final board waits for Continue, every other one
// is held for 5 seconds. The modal result.
int32_t ShowInternetLeaderBoard(const InternetBoardRow* rows, int32_t count, const char* eventName, int final);

// The tournament game's opening and results screens.
void ShowRoundLeaderBoard();
void ShowTournamentStandings();
void TournamentUiNoOp();

// The board's paint: title and heads, then the rows.
void DrawLeaderBoardTitle(LeaderBoardDialog* board);
void DrawLeaderBoardRows(LeaderBoardDialog* board);
// Continue (also after Esc, the time-out or a held board): the pending
// match message, then GM_END_GAME after the final board, else GM_CONTINUE
// and the next hole's announcement.
void LeaderBoardContinue(LeaderBoardDialog* board);
void LeaderBoardGoOn(int32_t pendingMessage, uint8_t kind);
// More: the next ten rows, after the last page the first again.
void LeaderBoardNextPage(GenericControl* button);

// Column x of the mode's column (a text stands relative to x + 74), or -1
// where the mode has no such column; its head and the head's alignment.
int32_t LeaderBoardColumnX(int32_t column, uint8_t mode);
const char* LeaderBoardColumnTitle(int32_t column);
uint8_t LeaderBoardColumnAlign(int32_t column);

// The cut and the lead.
int IsPastCut();
int HasMissedCut(int32_t entrant);
int NoHumanAmongLeaders();
// "E" for 0, else the signed number; out holds 12.
void FormatToPar(int32_t value, char* out);
