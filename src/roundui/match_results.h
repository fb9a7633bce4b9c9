// The match modes' panels between holes and at the end, and the match
// message through which they announce halved holes, play-offs, tie
// breakers and missed cuts. These are their least forms: each panel keeps
// what it would show and lets the round go on as its Continue button does,
// GM_CONTINUE while the game goes on and GM_END_GAME once it is over.
#pragma once
#include <cstdint>

constexpr int kMatchMessages = 9;
// The message texts by index; from index 5 on they follow a golfer's name.
extern const char* const kMatchMessageText[kMatchMessages];

// What the panels last showed, for whoever looks (and the tests).
struct MatchPanelRecord {
  int32_t panels = 0;        // panels shown since the last clear
  int32_t lastWinner = -1;   // the shoot-out panel's winner slot
  uint32_t lastPot = 0;      // the skins panel's stake value
  uint32_t lastPurse = 0;    // the skins panel's total purse
  int32_t messages = 0;      // match messages shown
  int32_t lastMessage = -1;  // the last one's index
  char lastText[96] = {};    // the last one's text
};
extern MatchPanelRecord gMatchPanels;
void ClearMatchPanels();

// Match message i (0 to 8) with the golfer's name for the indexes from 5.
void ShowMatchMessage(int32_t index, const char* name);
// "$" and the amount in groups of three: 1500 is "$1,500"; out holds 16.
void FormatMoney(int32_t amount, char* out);

// Skins: the board (the stake's value recomputed), the results between
// holes (the halved or play-off message first), the after-hole decision.
void ShowSkinsResults();
void SkinsShowHoleResult();
void SkinsEndOfHole();
// Shoot-out: the board with the last player standing, or -1.
void ShowShootOutResults(int32_t winner);
// Tournament: the round's leader board (the opening), the standings.
void ShowRoundLeaderBoard();
void ShowTournamentStandings();
