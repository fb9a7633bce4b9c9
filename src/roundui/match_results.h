// The match modes' boards between holes and at the end (the skins board
// and the shoot-out board, both on the leader board's dialog), and the
// match message through which they announce halved holes, play-offs, tie
// breakers and missed cuts. Every board lets the round go on: GM_CONTINUE
// while the game goes on and GM_END_GAME once it is over, also when the
// board cannot be shown.
#pragma once
#include <cstdint>

#include "front/leader_board_dialog.h"
#include "roundui/leader_board.h"

constexpr int kMatchMessages = 9;
// The message texts by index; from index 5 on they follow a golfer's name.
extern const char* const kMatchMessageText[kMatchMessages];

// A network game's boards close themselves: the skins and shoot-out boards
// after 10 s, a match message after 6 s.
constexpr uint32_t kMatchBoardTimeoutMs = 10000;
constexpr uint32_t kMatchMessageTimeoutMs = 6000;
// The skins board's result after its time-out.
constexpr int32_t kSkinsTimeoutResult = 3;

// What the panels last showed, for whoever looks (and the tests).
struct MatchPanelRecord {
  int32_t panels = 0;        // panels shown since the last clear
  int32_t lastWinner = -1;   // the shoot-out panel's winner slot
  uint32_t lastPot = 0;      // the skins panel's stake value
  uint32_t lastPurse = 0;    // the skins panel's total purse
  int32_t messages = 0;      // match messages shown
  int32_t lastMessage = -1;  // the last one's index
  char lastText[96] = {};    // the last one's text
  int32_t lastResult = -1;   // the last board's modal result
};
extern MatchPanelRecord gMatchPanels;
void ClearMatchPanels();

// Match message i (0 to 8) with the golfer's name for the indexes from 5.
void ShowMatchMessage(int32_t index, const char* name);
// "$" and the amount in groups of three digits, the minus before them:
// 1500 is "$1,500", -1500 "$-1,500"; out holds 16.
void FormatMoney(int32_t amount, char* out);

// The skins board: each golfer's skins and money, the purse, the holes
// played and the next hole's stake (only the heads and rows at the end).
class SkinsResultsDialog : public LeaderBoardDialog {
 public:
  SkinsResultsDialog();
  void PaintBoard() override;
};
void DrawSkinsBoard(LeaderBoardDialog* board);

// The shoot-out board: each golfer with "Eliminated " or, at the end,
// "Winner ".
class ShootOutResultsDialog : public LeaderBoardDialog {
 public:
  explicit ShootOutResultsDialog(int32_t winner);
  void PaintBoard() override;
  int32_t winner;  // roster slot, -1 for none
};
void DrawShootOutBoard(ShootOutResultsDialog* board);

// Skins: the board, the results between holes (the halved or play-off
// message first), the after-hole decision.
void ShowSkinsResults();
void SkinsShowHoleResult();
void SkinsEndOfHole();
// Ends the button's owner dialog with the button's id.
void EndDialogWithButtonId(GenericControl* button);
// Shoot-out: the board with the last player standing, or -1.
void ShowShootOutResults(int32_t winner);
void ShootOutContinue(GenericControl* button);
