#include "roundui/match_results.h"

#include <cstdio>
#include <cstring>

#include "round/game/game.h"
#include "round/game/match_modes.h"
#include "round/player/roster.h"

const char* const kMatchMessageText[kMatchMessages] = {
    "This hole is halved.",
    "Players are tied.  Let's play a playoff hole.",
    "Players are still tied. Let's play another playoff hole.",
    "Players are tied.  Let's go to a tie breaker.  Farthest from pin eliminated.",
    "Players are still tied.  Let's shoot again!",
    " has won the match!",
    " has won the shoot-out!",
    " is out of the match.",
    " did not make the cut.",
};

MatchPanelRecord gMatchPanels;

void ClearMatchPanels() { gMatchPanels = MatchPanelRecord{}; }

namespace {

// The panel's Continue: the round goes on, or ends with the game.
void ClosePanel() {
  ++gMatchPanels.panels;
  Game::Post(gGame && gGame->gameOver ? GM_END_GAME : GM_CONTINUE);
}

}  // namespace

void ShowMatchMessage(int32_t index, const char* name) {
  if (index < 0 || index >= kMatchMessages) return;
  ++gMatchPanels.messages;
  gMatchPanels.lastMessage = index;
  if (index < 5)
    std::snprintf(gMatchPanels.lastText, sizeof gMatchPanels.lastText, "%s", kMatchMessageText[index]);
  else
    std::snprintf(gMatchPanels.lastText, sizeof gMatchPanels.lastText, "%s%s", name ? name : "",
                  kMatchMessageText[index]);
}

void FormatMoney(int32_t amount, char* out) {
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d", amount);
  int at = 0;
  out[at++] = '$';
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out[at++] = ',';
    out[at++] = digits[i];
  }
  out[at] = 0;
}

void ShowSkinsResults() {
  if (auto* skins = dynamic_cast<SkinsGame*>(gGame)) {
    gMatchPanels.lastPot = skins->ComputeSkinValue();
    gMatchPanels.lastPurse = skins->GetTotalPurse();
  }
  ClosePanel();
}

void SkinsShowHoleResult() {
  if (!gGame || gGame->gameOver) return;
  if (gGame->extraHolePending) {
    ShowMatchMessage(0, nullptr);
    gGame->extraHolePending = 0;
  } else if (gGame->playoff) {
    ShowMatchMessage(2, nullptr);
  }
  ShowSkinsResults();
}

void SkinsEndOfHole() {
  if (!gGame) return;
  if (gGame->gameOver) {
    Game::Post(GM_END_GAME);
    return;
  }
  if (!gGame->playoff && !gGame->extraHolePending) {
    gGame->PostAfterHoleState();
    return;
  }
  if (gGame->roster) {
    gGame->roster->SortOrderOfPlay();
    Game::SetCurrentPlayer(&gGame->header, gGame->roster->TakeNextInOrder());
  }
  Game::Post(GM_NEXT_HOLE);
}

void ShowShootOutResults(int32_t winner) {
  gMatchPanels.lastWinner = winner;
  ClosePanel();
}

void ShowRoundLeaderBoard() { ClosePanel(); }

void ShowTournamentStandings() {
  // Between holes the standings play the roster's computer professionals'
  // holes out, and end an event that no person plays any more.
  if (auto* t = dynamic_cast<TournamentGame*>(gGame); t && !t->gameOver && t->roster) {
    t->CompleteProScores();
    if (t->roster->NoHumansLeft()) {
      ++gMatchPanels.panels;
      Game::Post(GM_GAME_OVER);
      return;
    }
  }
  ClosePanel();
}
