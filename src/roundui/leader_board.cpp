#include "roundui/leader_board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/input_poll.h"
#include "app/util/memory.h"
#include "course/load/scorecard.h"
#include "front/leader_board_dialog.h"
#include "round/game/game.h"
#include "round/game/match_modes.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/commentary/commentary.h"
#include "roundui/match_results.h"

int32_t gTournamentEntries = 0;
int32_t gLeaderBoardRows = 0;
int32_t gSavedOutFlags[4] = {};
InternetBoard gInternetBoard;

namespace {

constexpr uint32_t kWhite = 0xFFFF;
constexpr uint32_t kLightYellow = (31u << 11) | ((255u >> 2) << 5) | (80u >> 3);  // RGB 255, 255, 80
constexpr int32_t kColumns = 6;
// Whether the out flags were saved for a play-off that is not over.
bool gOutFlagsSaved = false;

TournamentGame* Tour() { return dynamic_cast<TournamentGame*>(gGame); }
bool Internet() { return gInternetBoard.active != 0; }

// The rows an index may reach: the standings', or the Internet board's.
int32_t RowLimit() {
  return Internet() ? std::min(gInternetBoard.count, kMaxInternetBoardRows) : kMaxTourEntrants;
}

int32_t EntrantAt(int32_t k) {
  TournamentGame* t = Tour();
  if (!t || k < 0 || k >= t->positions || k >= kMaxTourEntrants) return -1;
  const int32_t e = t->order[k];
  return e >= 0 && e < kMaxTourEntrants ? e : -1;
}

Player* RosterPlayer(int32_t e) {
  if (!gGame || !gGame->roster || e < kFirstRosterEntrant || e >= kMaxTourEntrants) return nullptr;
  return gGame->roster->GetPlayer(e - kFirstRosterEntrant);
}

int32_t Par18() {
  int32_t sum = 0;
  if (gScorecardData && GetHandleSize(gScorecardData) >= sizeof(ScoreCardData)) {
    const auto* card = static_cast<const ScoreCardData*>(LockHandle(gScorecardData));
    for (int h = 0; h < kTourHoles; ++h) sum += card->par[h];
    UnlockHandle(gScorecardData);
  } else {
    sum = 72;
  }
  return sum;
}

// The professional placed worse than the cut once it is past, or the
// roster golfer who missed it.
bool ShowsMissedCut(int32_t e) {
  TournamentGame* t = Tour();
  if (!t || e < 0) return false;
  return (e < kTourFieldPros && t->place[e] > kBoardCutPlace && IsPastCut()) || HasMissedCut(e);
}

// A cell: upper case, centred on the column's x + 74 in the row font.
void Cell(LeaderBoardDialog* b, int32_t column, int32_t y, const char* text, uint32_t colour) {
  const int32_t x = LeaderBoardColumnX(column, b->kind);
  if (x < 0) return;
  b->DrawBoardText(b->font, kAlignCentre, colour, x + 74, y, text, true);
}

void DrawBoardPosition(LeaderBoardDialog* b, int32_t k, int32_t y, uint32_t colour) {
  char text[16];
  if (Internet()) {
    const InternetBoardRow& r = gInternetBoard.rows[k];
    std::snprintf(text, sizeof text, "%s%d", r.tied ? "T" : "", r.place);
  } else {
    const int32_t e = EntrantAt(k);
    TournamentGame* t = Tour();
    std::snprintf(text, sizeof text, "%s%d", t->tied[e] ? "T" : "", t->place[e]);
  }
  Cell(b, 0, y, text, colour);
}

void DrawBoardName(LeaderBoardDialog* b, int32_t k, int32_t y, uint32_t colour) {
  char name[32];
  if (Internet()) {
    std::snprintf(name, sizeof name, "%s", gInternetBoard.rows[k].name);
  } else {
    TournamentGame* t = Tour();
    std::snprintf(name, sizeof name, "%.29s", t->EntrantName(EntrantAt(k)));
  }
  b->DrawBoardText(b->font, kAlignLeft, colour, LeaderBoardColumnX(1, b->kind) + 74, y, name);
}

void DrawBoardToPar(LeaderBoardDialog* b, int32_t column, int32_t value, int32_t y, uint32_t colour) {
  char text[12];
  FormatToPar(value, text);
  Cell(b, column, y, text, colour);
}

void DrawBoardRoundScores(LeaderBoardDialog* b, int32_t k, int32_t lastRound, int32_t y, uint32_t colour) {
  char text[48];
  if (Internet()) {
    std::snprintf(text, sizeof text, "%d", gInternetBoard.rows[k].score);
    Cell(b, 3, y, text, colour);
    return;
  }
  TournamentGame* t = Tour();
  const int32_t e = EntrantAt(k);
  // The play-off's holes are scored as a round of their own, after the
  // event's; the board that declares it still stands in the last round.
  if (t->header.currentRound == lastRound && t->playoff && lastRound >= t->header.rounds) --lastRound;
  if (ShowsMissedCut(e)) {
    Cell(b, 3, y, "MISSED CUT", colour);
    return;
  }
  const int32_t par18 = Par18();
  int at = 0;
  text[0] = 0;
  for (int32_t r = 0; r <= lastRound && r < kMaxTourRounds; ++r) {
    const int n = std::snprintf(text + at, sizeof text - size_t(at), r == 0 ? "%d" : "-%d",
                                t->GetScore(e, r, kTourHoles) + par18);
    if (n < 0 || size_t(at + n) >= sizeof text) break;
    at += n;
  }
  Cell(b, 3, y, text, colour);
}

int32_t TotalAt(int32_t k) {
  if (Internet()) return gInternetBoard.rows[k].toPar;
  TournamentGame* t = Tour();
  return k < t->positions ? t->totals[k] : 0;
}

void DrawRow(LeaderBoardDialog* b, int32_t k, int32_t y, uint32_t colour) {
  if (k < 0 || k >= RowLimit() || (!Internet() && EntrantAt(k) < 0)) return;
  DrawBoardPosition(b, k, y, colour);
  DrawBoardName(b, k, y, colour);
  TournamentGame* t = Tour();
  char text[16];
  switch (b->kind) {
    case LEADERBOARD_ROUND:
      if (Internet()) {
        DrawBoardToPar(b, 4, gInternetBoard.rows[k].toPar, y, colour);
        std::snprintf(text, sizeof text, "%d", std::max(gInternetBoard.rows[k].thru, 1));
        Cell(b, 2, y, text, colour);
      } else if (ShowsMissedCut(EntrantAt(k))) {
        Cell(b, 4, y, "MISSED CUT", colour);
      } else {
        DrawBoardToPar(b, 4, TotalAt(k), y, colour);
        std::snprintf(text, sizeof text, "%d", t->thru[EntrantAt(k)]);
        Cell(b, 2, y, text, colour);
      }
      break;
    case LEADERBOARD_RESULTS:
    case LEADERBOARD_FINAL: {
      const int32_t round = gGame ? gGame->header.currentRound : 0;
      DrawBoardRoundScores(b, k, round, y, colour);
      DrawBoardToPar(b, 4, TotalAt(k), y, colour);
      if (b->kind == LEADERBOARD_FINAL && !Internet()) {
        char money[16];
        if (ShowsMissedCut(EntrantAt(k)))
          std::snprintf(money, sizeof money, " ");
        else
          FormatMoney(t->winnings[k], money);
        Cell(b, 5, y, money, colour);
      }
      break;
    }
    default: break;
  }
}

bool IsOwnRow(int32_t k) {
  if (Internet()) return gInternetBoard.rows[k].isMe != 0;
  return EntrantAt(k) >= kFirstRosterEntrant;
}

void SaveOutFlags() {
  for (int32_t s = 0; s < 4; ++s) {
    Player* p = gGame->roster ? gGame->roster->GetPlayer(s) : nullptr;
    gSavedOutFlags[s] = p ? int32_t(p->flags & GOLFER_OUT) : 0;
  }
  gOutFlagsSaved = true;
}

// Whether the roster players who play the play-off are still level on its
// hole, everybody having holed.
bool PlayoffHoleHalved(TournamentGame* t) {
  int32_t best = 0, count = 0;
  bool any = false;
  for (int32_t s = 0; s < kRosterSlots; ++s) {
    Player* p = t->roster->GetPlayer(s);
    if (!p || !p->InPlay()) continue;
    uint32_t strokes = 0, putts = 0;
    p->GetHoleScore(&strokes, &putts);
    const int32_t n = int32_t(StrokeCount(strokes));
    if (!any || n < best) best = n, count = 1, any = true;
    else if (n == best) ++count;
  }
  return count > 1;
}

}  // namespace

void ForgetPlayOffOutFlags() { gOutFlagsSaved = false; }

void KeepPlayOffOutFlags(const int32_t before[4]) {
  for (int32_t s = 0; s < 4; ++s) gSavedOutFlags[s] = before[s] ? GOLFER_OUT : 0;
  gOutFlagsSaved = true;
}

void RestorePlayOffOutFlags() {
  if (!gOutFlagsSaved || !gGame) return;
  for (int32_t s = 0; s < 4; ++s) {
    Player* p = gGame->roster ? gGame->roster->GetPlayer(s) : nullptr;
    if (p) p->flags = (p->flags & ~GOLFER_OUT) | (gSavedOutFlags[s] ? GOLFER_OUT : 0);
  }
  gOutFlagsSaved = false;
}

void FormatToPar(int32_t value, char* out) {
  if (value == 0)
    std::snprintf(out, 12, "E");
  else
    std::snprintf(out, 12, "%+d", value);
}

int32_t LeaderBoardColumnX(int32_t column, uint8_t mode) {
  static const int32_t kX[kColumns][3] = {
      {44, 44, 44}, {104, 104, 104}, {508, -1, -1}, {-1, 508, 418}, {585, 585, 508}, {-1, -1, 605}};
  if (column < 0 || column >= kColumns || mode > LEADERBOARD_FINAL) return -1;
  return kX[column][mode];
}

const char* LeaderBoardColumnTitle(int32_t column) {
  static const char* const kTitles[kColumns] = {" POSITION", "NAME", " HOLE", "SUMMARY", " TOTAL", "WINNINGS"};
  return column >= 0 && column < kColumns ? kTitles[column] : "";
}

uint8_t LeaderBoardColumnAlign(int32_t column) { return column == 1 ? kAlignLeft : kAlignCentre; }

int IsPastCut() {
  if (!gGame) return 0;
  // Only an event of four rounds of 18 has a cut.
  if (int32_t(gGame->header.holeCount) * gGame->header.rounds < 72) return 0;
  const int32_t r = gGame->header.currentRound;
  return r >= 2 || (r == 1 && gGame->header.currentHole == 18) ? 1 : 0;
}

int HasMissedCut(int32_t e) {
  TournamentGame* t = Tour();
  Player* p = RosterPlayer(e);
  if (!t || !p || !(p->flags & GOLFER_ACTIVE)) return 0;
  if (t->playoff || t->extraHolePending) return t->place[e] > kBoardCutPlace ? 1 : 0;
  if (!(p->flags & GOLFER_OUT)) return 0;
  for (int32_t k = 0; k < t->positions && t->totals[k] == t->totals[0]; ++k)
    if (t->order[k] == e) return 0;
  return 1;
}

int NoHumanAmongLeaders() {
  TournamentGame* t = Tour();
  if (!t || !t->roster || t->roster->NoHumansLeft()) return 1;
  for (int32_t k = 0; k < t->positions && t->totals[k] == t->totals[0]; ++k) {
    Player* p = RosterPlayer(t->order[k]);
    if (p && (p->flags & GOLFER_ACTIVE) && p->IsHuman()) return 0;
  }
  return 1;
}

void DrawLeaderBoardTitle(LeaderBoardDialog* b) {
  if (!b || !gGame) return;
  char suffix[48];
  const int32_t round = gGame->header.currentRound;
  switch (b->kind) {
    case LEADERBOARD_ROUND: std::snprintf(suffix, sizeof suffix, " - Round %1d", round + 1); break;
    case LEADERBOARD_RESULTS:
      std::snprintf(suffix, sizeof suffix, " - Round %1d RESULTS", gGame->playoff ? gGame->header.rounds : round + 1);
      break;
    default: std::snprintf(suffix, sizeof suffix, " - FINAL RESULTS"); break;
  }
  char title[320];
  if (Internet())
    std::snprintf(title, sizeof title, "%s", gInternetBoard.eventName);
  else
    std::snprintf(title, sizeof title, "%.200s%s", gGame->header.courseEntry.description, suffix);
  b->DrawCenteredText(400, 58, title);
  for (int32_t c = 0; c < kColumns; ++c) {
    const int32_t x = LeaderBoardColumnX(c, b->kind);
    if (x < 0) continue;
    b->DrawBoardText(b->smallFont, LeaderBoardColumnAlign(c), kWhite, x + 74, 98, LeaderBoardColumnTitle(c));
  }
}

void DrawLeaderBoardRows(LeaderBoardDialog* b) {
  if (!b) return;
  const int32_t rows = std::min(gLeaderBoardRows, RowLimit());
  b->FillBar(90, 131);
  int32_t y = 142;
  for (int32_t i = 0, k = b->firstRow; i < kBoardPageRows && k < rows; ++i, ++k, y += 22)
    DrawRow(b, k, y, IsOwnRow(k) ? kLightYellow : kWhite);
  b->FillBar(90, 417);
  y = 428;
  int32_t own = 0;
  if (Internet()) {
    for (int32_t k = 0; k < rows && own < kBoardOwnRows; ++k)
      if (gInternetBoard.rows[k].isMe) DrawRow(b, k, y, kLightYellow), y += 22, ++own;
    return;
  }
  TournamentGame* t = Tour();
  for (int32_t s = 0; t && t->roster && s < kRosterSlots; ++s) {
    Player* p = t->roster->GetPlayer(s);
    if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
    const int32_t k = t->PositionOf(kFirstRosterEntrant + s);
    if (k < 0 || k >= rows) continue;
    DrawRow(b, k, y, kLightYellow);
    y += 22;
  }
}

void LeaderBoardGoOn(int32_t pending, uint8_t kind) {
  if (pending != 0) {
    if (gCurrentScreen) gCurrentScreen->Erase(1);
    if (pending == 1) {
      ShowMatchMessage(1, nullptr);
      if (gGame) gGame->extraHolePending = 0;
    } else if (pending == 2) {
      ShowMatchMessage(2, nullptr);
    }
  }
  if (kind == LEADERBOARD_FINAL) {
    Game::Post(GM_END_GAME);
    return;
  }
  // A round's results whose cut took the last person out of play: the event
  // ends here (the rest of the field played out, the final board), rather
  // than going on into a round that nobody may play.
  if (TournamentGame* t = Tour();
      kind == LEADERBOARD_RESULTS && t && t->roster && !t->gameOver && (t->roster->NoHumansLeft() || t->roster->AllOut())) {
    Game::Post(GM_GAME_OVER);
    return;
  }
  Game::Post(GM_CONTINUE);
  if (gGame && gGame->header.currentHole != 0) AnnounceNextHole();
}

void LeaderBoardContinue(LeaderBoardDialog* board) {
  if (board) LeaderBoardGoOn(board->boardMode, board->kind);
}

void LeaderBoardNextPage(GenericControl* button) {
  auto* b = dynamic_cast<LeaderBoardDialog*>(OwnerDialog(button));
  if (!b) return;
  if (gGame && gGame->roster && gGame->roster->NoHumansLeft() && gGame->gameOver)
    gGame->header.currentRound = uint16_t(std::max<int32_t>(gGame->header.rounds - 1, 0));
  b->firstRow += kBoardPageRows;
  if (b->firstRow >= std::min(gLeaderBoardRows, RowLimit())) b->firstRow = 0;
  b->Present(1);
}

void ShowRoundLeaderBoard() {
  gLeaderBoardRows = gTournamentEntries = Tour() ? Tour()->positions : 0;
  if (gGame && gGame->header.currentHole == gGame->header.firstHole && gGame->header.currentRound == 0) {
    ShowLeaderBoard(0, LEADERBOARD_ROUND, 0);
    return;
  }
  ShowTournamentStandings();
}

void ShowTournamentStandings() {
  TournamentGame* t = Tour();
  if (!t || !t->roster) {
    // Not a tournament: nothing to rank, the round goes on.
    ++gMatchPanels.panels;
    Game::Post(gGame && gGame->gameOver ? GM_END_GAME : GM_CONTINUE);
    return;
  }
  Roster* roster = t->roster;
  // The standings with this hole (after the play-off began, or the end,
  // they are the game's as it settled them).
  if (!t->gameOver && !t->playoff) t->AssignTeeTimes(1);
  // An event that no person plays any more is ended by the game, whose end
  // keeps the golfers' statistics and shows the final board. The roster's
  // computer professionals' holes are played out only then: while a person
  // plays they play their holes themselves, and a hole given in advance
  // would count again under the strokes they play on it.
  if (!t->gameOver && (roster->NoHumansLeft() || roster->AllOut())) {
    t->CompleteProScores();
    ++gMatchPanels.panels;
    Game::Post(GM_GAME_OVER);
    return;
  }
  const bool allHoled = roster->AllHoled() != 0;
  int32_t pending = 0;
  bool roundDone = false, final = false;
  const int32_t rounds = std::max<int32_t>(t->header.rounds, 1);
  if (t->playoff || t->gameOver) {
    roundDone = true;
    final = t->gameOver != 0;
    // The event's last hole has just declared the play-off (the hole has
    // not moved on yet): its board is the event's end, on which the tie for
    // the lead is settled below, not a play-off hole halved.
    if (!final && allHoled && t->extraHolePending && !NoHumanAmongLeaders())
      final = true;
    else if (!final && allHoled && PlayoffHoleHalved(t))
      pending = 2;
  } else if (allHoled) {
    const int32_t holesDone =
        int32_t(t->header.currentRound) * t->header.holeCount + (t->header.currentHole - t->header.firstHole) + 1;
    const int32_t length = int32_t(t->header.holeCount) * rounds;
    final = holesDone >= length;
    roundDone = final || t->header.currentHole == 17;
  }
  gLeaderBoardRows = gTournamentEntries = t->positions;
  if (roundDone) t->ApplyCut(1);
  if (t->gameOver && (roster->NoHumansLeft() || roster->AllOut())) {
    t->CompleteProScores();
    t->header.currentRound = uint16_t(rounds);
    t->AssignTeeTimes(0);
    t->ComputeWinnings();
    t->ApplyCut(1);
    // The standings were built again without those the cut took out: the
    // board's pages are the rows there are now.
    gLeaderBoardRows = gTournamentEntries = t->positions;
    final = true;
  }
  if (final && t->positions > 1 && t->totals[0] == t->totals[1]) {
    if (NoHumanAmongLeaders()) {
      // The first listed wins without a play-off; the board shows the
      // tied total with the first alone in first place.
      --t->totals[0];
      t->AssignPlaces();
      t->ComputeWinnings();
      ++t->totals[0];
    } else if (!t->gameOver) {
      // A person shares the lead: a play-off, which only the leaders play.
      SaveOutFlags();
      for (int32_t s = 0; s < kRosterSlots; ++s) {
        Player* p = roster->GetPlayer(s);
        if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
        const int32_t k = t->PositionOf(kFirstRosterEntrant + s);
        if (k < 0 || t->totals[k] != t->totals[0]) p->flags |= GOLFER_OUT;
      }
      final = false;
      pending = 1;
    }
  }
  if (final && t->gameOver) RestorePlayOffOutFlags();
  uint8_t mode = LEADERBOARD_ROUND;
  if (final) {
    mode = LEADERBOARD_FINAL;
    t->header.currentRound = uint16_t(rounds - 1);
  } else if (roundDone) {
    mode = LEADERBOARD_RESULTS;
  }
  // The final board of an event that goes on to its end (the last hole's
  // results before the game's end) is the game's to show: it shows the
  // results now and the final board once the game is over.
  if (mode == LEADERBOARD_FINAL && !t->gameOver) mode = LEADERBOARD_RESULTS;
  ++gMatchPanels.panels;
  ShowLeaderBoard(pending, mode, 0);
  FlushInput();
}

void TournamentUiNoOp() {}

int32_t ShowInternetLeaderBoard(const InternetBoardRow* rows, int32_t count, const char* eventName, int final) {
  InternetBoard& b = gInternetBoard;
  b.count = rows ? std::clamp<int32_t>(count, 0, kMaxInternetBoardRows) : 0;
  for (int32_t k = 0; k < b.count; ++k) {
    b.rows[k] = rows[k];
    b.rows[k].name[sizeof b.rows[k].name - 1] = 0;
  }
  std::snprintf(b.eventName, sizeof b.eventName, "%s", eventName ? eventName : "");
  b.active = 1;
  gLeaderBoardRows = gTournamentEntries = b.count;
  const int32_t result = final ? ShowLeaderBoard(0, LEADERBOARD_ROUND, 0) : ShowLeaderBoard(0, LEADERBOARD_ROUND, 5);
  b.active = 0;
  return result;
}
