// The tournament: the roster's players in a field of 58 professionals who
// play from drawn score patterns, over one, two or four rounds, with a cut
// after the second of four, lead ties against professionals going to the
// roster player, a play-off between roster players, and the purse by place.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/util/error_box.h"
#include "app/util/random.h"
#include "course/anim/anim_list.h"
#include "course/load/scorecard.h"
#include "round/game/match_modes.h"
#include "round/physics/ball_state.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/leader_board.h"
#include "roundui/match_results.h"

namespace {

// The pool's round totals, from the best rounds to the worst.
constexpr int8_t kPoolTotals[kTourPoolPatterns] = {-8, -8, -8, -8, -7, -8, -7, -7, -7, -7, -6, -6, -5,
                                                    -5, -5, -5, -4, -4, -4, -4, -3, -3, -3, -3, -2, -2,
                                                    -2, -2, -1, -1, -1, -1, 0,  0,  0,  0,  1,  1,  1,
                                                    1,  3,  3,  2,  2,  4,  4,  3,  3,  4,  5,  6,  7};
// Sums to -8, the first entry of kPoolTotals. The constructor copies it unchanged, so an edit here
// has to keep the two equal.
constexpr int8_t kFirstPattern[kTourHoles] = {-1, -1, 0, 1, -1, -1, -1, 0, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0};
// Sums to -4, entry 16 of kPoolTotals: three holes at +1 against five at -1 and one at -2.
constexpr int8_t kSeventeenthPattern[kTourHoles] = {0, 0, 0, 1, -1, -1, -1, 1, 0, -1, 0, 0, 0, -2, 0, 0, 1, -1};

// One run of a draw table: count slots in a row that go to patterns of this total. The counts of a
// table must add up to kTourDraws, because Fill takes the length of the row from them.
struct Weight {
  int8_t total;
  int16_t count;
};
// How often each round total is drawn, out of 210: table A for the
// professionals of the profile table, B (the 17th pattern on) for the rest.
constexpr Weight kTableA[] = {{-8, 6},  {-7, 7},  {-6, 2}, {-5, 10}, {-4, 10}, {-3, 20}, {-2, 30}, {-1, 40},
                              {0, 30},  {1, 20},  {2, 5},  {3, 9},   {4, 9},   {5, 3},   {6, 6},   {7, 3}};
// Starts at -4 because the patterns from 16 on hold no lower total; a weight for a total missing
// there would fall back to pattern 16.
constexpr Weight kTableB[] = {{-4, 5},  {-3, 10}, {-2, 15}, {-1, 25}, {0, 25}, {1, 25},
                              {2, 16}, {3, 33},  {4, 26},  {5, 10},  {6, 10}, {7, 10}};

// pool holds the hole-by-hole scores of the patterns, and draw maps a slot number to a pattern, so
// that a slot picked evenly gives a total by its weight.
struct PatternTables {
  int8_t pool[kTourPoolPatterns][kTourHoles] = {};
  uint8_t draw[2][kTourDraws] = {};
  PatternTables() {
    for (int k = 0; k < kTourPoolPatterns; ++k) {
      int8_t* p = pool[k];
      if (k == 0 || k == 16) {
        std::memcpy(p, k == 0 ? kFirstPattern : kSeventeenthPattern, kTourHoles);
        continue;
      }
      // A birdie and a bogey or two that cancel, then the total spread.
      for (int j = 0; j < k % 3; ++j) {
        // For k = 2 this raises holes 10 and 17 and lowers 8 and 11. The sum stays 0, and the loop
        // below spreads the whole -8.
        const int up = (k * 5 + j * 7) % kTourHoles, down = (k * 11 + j * 3 + 4) % kTourHoles;
        if (up != down) ++p[up], --p[down];
      }
      int sum = 0;
      for (int h = 0; h < kTourHoles; ++h) sum += p[h];
      const int step = kPoolTotals[k] < sum ? -1 : 1;
      for (int i = 0; sum != kPoolTotals[k]; ++i) {
        // 13 shares no factor with 18, so 18 tries in a row reach each hole once. For k = 2 the
        // first are 14, 9 and 4.
        const int h = (k * 7 + i * 13) % kTourHoles;
        const int v = p[h] + step;
        // Lowering stops at -1 and raising at 2. The sum moves only when a hole did, which is what
        // ends the loop.
        if (v >= -2 && v <= 3 && (step < 0 ? p[h] > -1 : p[h] < 2)) p[h] = int8_t(v), sum += step;
        if (i > 1000) break;  // never reached: 18 holes hold any total of the pool
      }
    }
    Fill(0, kTableA, sizeof kTableA / sizeof kTableA[0], 0);
    Fill(1, kTableB, sizeof kTableB / sizeof kTableB[0], 16);
  }
  // turn runs on through the slots of one total, so patterns with equal totals are used evenly.
  // Total -8 with 6 slots in table A gets patterns 0, 1, 2, 3, 5 and then 0 again.
  void Fill(int table, const Weight* w, size_t n, int from) {
    int at = 0;
    for (size_t i = 0; i < n; ++i) {
      int turn = 0;
      for (int c = 0; c < w[i].count; ++c) {
        // The patterns of this total, in turn.
        int found = -1;
        for (int tries = 0; tries < kTourPoolPatterns && found < 0; ++tries, ++turn) {
          const int k = from + turn % (kTourPoolPatterns - from);
          if (kPoolTotals[k] == w[i].total) found = k;
        }
        draw[table][at++] = uint8_t(found < 0 ? from : found);
      }
    }
  }
};

// Built at the first call and constant afterwards; the language runs the initialisation of a local
// static once, even with several threads.
const PatternTables& Tables() {
  static const PatternTables tables;
  return tables;
}

// Returns the card locked, or null when none is loaded or the handle is too small for the
// structure. A caller that gets a card has to unlock gScorecardData; after null there is nothing
// to unlock.
const ScoreCardData* LockCourseCard() {
  if (!gScorecardData || GetHandleSize(gScorecardData) < sizeof(ScoreCardData)) return nullptr;
  return static_cast<const ScoreCardData*>(LockHandle(gScorecardData));
}

}  // namespace

// A table or slot out of range gives pattern 0, so the result can go straight into
// TourPoolPattern.
int32_t TourPatternOfDraw(int table, int32_t k) {
  if (table < 0 || table > 1 || k < 0 || k >= kTourDraws) return 0;
  return Tables().draw[table][k];
}

const int8_t* TourPoolPattern(int32_t pattern) {
  return Tables().pool[pattern >= 0 && pattern < kTourPoolPatterns ? pattern : 0];
}

// Makes this game's standings the current ones for readers of gTournamentStandings; Publish fills
// them later.
TournamentGame::TournamentGame() {
  gameType = GAME_TYPE_TOURNAMENT;
  autoNextHole = 0;
  mulligansAllowed = 0;
  tapInsAllowed = 1;
  playoff = skinsFlag = 0;
  firstTurnPending = 1;
  gTournamentStandings = &published;
}

// Clears the pointer only while it is still this game's, so destroying an old game after a new one
// was constructed leaves the new standings in place.
TournamentGame::~TournamentGame() {
  if (gTournamentStandings == &published) gTournamentStandings = nullptr;
}

void TournamentGame::SetNetworkGame(int32_t flag) {
  networkGame = flag;
  minPlayers = 2;
}

// Professionals and roster players share one name array; CreateScorecard writes the roster's names
// from index 58 on. The sorting below breaks ties by these names.
const char* TournamentGame::EntrantName(int32_t e) const {
  return e >= 0 && e < kMaxTourEntrants ? gGolferProfiles.field[e] : "";
}

// Holes count from 0. The number is copied before the unlock; without a card, or with a number off
// the course, the play-off starts on hole 0.
uint16_t TournamentGame::PlayoffHole() const {
  const ScoreCardData* card = LockCourseCard();
  if (!card) return 0;
  const int32_t hole = card->tournament;
  UnlockHandle(gScorecardData);
  return hole >= 0 && hole < kCourseHoles ? uint16_t(hole) : 0;
}

// totals and winnings are indexed by position, but place, tied, thru and inField by entrant. This
// search leads from an entrant to his position, or gives -1 if he is not listed.
int32_t TournamentGame::PositionOf(int32_t e) const {
  for (int32_t k = 0; k < positions; ++k)
    if (order[k] == e) return k;
  return -1;
}

// Keeps the slot number in patternChoices, not just the pattern, so that RestoreProPattern can
// rebuild the same round later without a new draw.
void TournamentGame::DrawProPattern(int32_t r, int32_t p) {
  if (r < 0 || r >= kTourPatternRounds || p < 0 || p >= kTourFieldPros) return;
  const uint16_t k = uint16_t(Random15() % kTourDraws);
  patternChoices[r][p] = k;
  RestoreProPattern(r, p);
}

// The table depends on GetProfileGolferCount, so a slot gives the same pattern again only while
// that count puts p on the same side. The remainder keeps a stored slot inside the table.
void TournamentGame::RestoreProPattern(int32_t r, int32_t p) {
  if (r < 0 || r >= kTourPatternRounds || p < 0 || p >= kTourFieldPros) return;
  const int table = p < GetProfileGolferCount() ? 0 : 1;
  std::memcpy(patterns[r][p], TourPoolPattern(TourPatternOfDraw(table, patternChoices[r][p] % kTourDraws)),
              kTourHoles);
}

// Score to par over the first n holes of round r. Professionals are summed from their patterns,
// roster players from their scorecards; a bad entrant or round, or an empty roster slot, gives 0.
int32_t TournamentGame::GetScore(int32_t e, int32_t r, int32_t n) {
  if (e < 0 || e >= kMaxTourEntrants || r < 0 || r >= kTourPatternRounds) return 0;
  // In a play-off round n = 3 makes start 2 below, so hole index 2 counts alone.
  n = std::clamp(n, 0, int32_t(kTourHoles));
  // A play-off hole counts alone in the play-off's own round (after the
  // event's rounds); the event's last round, where the play-off is
  // declared, keeps all its holes.
  const int32_t start = playoff && r == header.currentRound && r >= header.rounds && n > 0 ? n - 1 : 0;
  if (e < kTourFieldPros) {
    int32_t sum = 0;
    for (int32_t h = start; h < n; ++h) sum += patterns[r][e][h];
    // The stroke dropped for a lead shared with a roster player.
    if (leadTieStroke[e] && r == header.rounds - 1 && start < kTourHoles && n == kTourHoles) ++sum;
    return sum;
  }
  Player* p = roster ? roster->GetPlayer(e - kFirstRosterEntrant) : nullptr;
  if (!p) return 0;
  // AssignTeeTimes passes currentHole + 1, but an unfinished hole must not count yet: on hole
  // index 4 with the ball not holed, n drops from 5 to 4.
  if (r == header.currentRound && !(p->GetBallState()->flags & BALL_HOLED) && !playoff && !gameOver && n > 0) --n;
  if (n <= start) return 0;
  int32_t out = 0;
  if (const ErrorCode err = p->ScoreToPar(uint32_t(r), uint32_t(start), uint32_t(n), &out); err != ERR_NONE)
    ErrorBox(err, 0);
  return out;
}

// Rebuilds the standings: who is listed, how many holes of the current round count for him, and
// his total. With withCurrent at 0 the current round is left out, which gives the standings after
// the rounds before it.
void TournamentGame::AssignTeeTimes(int withCurrent) {
  // The field runs ahead of the roster: on hole index 0 the first four professionals count 6
  // holes, the next four 7, and so on up to 18.
  int32_t teeHole = std::min<int32_t>(header.currentHole + 6, kTourHoles);
  int32_t group = 0;
  positions = 0;
  for (int32_t e = 0; e < kMaxTourEntrants; ++e) {
    const bool pro = e < kTourFieldPros;
    Player* p = pro || !roster ? nullptr : roster->GetPlayer(e - kFirstRosterEntrant);
    // A professional out of the field drops off the list, but an active roster player stays on it
    // even after the cut. The inField test below then keeps the current round out of his total.
    if (pro ? !inField[e] : !(p && (p->flags & GOLFER_ACTIVE))) continue;
    // Groups of four, each teeing off a hole later.
    if (teeHole < kTourHoles) {
      if (group == 4) group = 0, ++teeHole;
      ++group;
    }
    thru[e] = pro || playoff ? teeHole : header.currentHole + 1;
    place[e] = tied[e] = 0;
    order[positions] = e;
    int32_t total = 0;
    for (int32_t r = 0; r < header.currentRound && r < kTourPatternRounds; ++r) total += GetScore(e, r, kTourHoles);
    if (withCurrent && inField[e]) total += GetScore(e, header.currentRound, thru[e]);
    totals[positions++] = total;
  }
  SortStandings();
}

// Orders by total, then by name. totals runs parallel to order, so the two are swapped together.
void TournamentGame::SortStandings() {
  if (playoff)
    for (int32_t k = 0; k < positions; ++k) {
      const int32_t e = order[k];
      Player* p = e >= kFirstRosterEntrant && roster ? roster->GetPlayer(e - kFirstRosterEntrant) : nullptr;
      // A player just knocked out still has place 1 from the last AssignPlaces, and the stroke
      // puts him behind the remaining leaders. He then no longer holds place 1, so another sort
      // does not charge him again. After AssignTeeTimes places are 0 and nobody is charged.
      if (p && place[e] == 1 && (p->flags & GOLFER_ACTIVE) && (p->flags & GOLFER_OUT)) ++totals[k];
    }
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int32_t k = 0; k + 1 < positions; ++k) {
      const bool later = totals[k] > totals[k + 1] ||
                         (totals[k] == totals[k + 1] && std::strcmp(EntrantName(order[k]), EntrantName(order[k + 1])) > 0);
      if (later) std::swap(totals[k], totals[k + 1]), std::swap(order[k], order[k + 1]), swapped = true;
    }
  }
  AssignPlaces();
}

// Needs sorted totals. Equal totals share a place and the next place skips: -5, -3, -3, 0 gives 1,
// 2, 2, 4. In a play-off, or once the game is over, the roster's leaders are split further by
// GOLFER_OUT.
void TournamentGame::AssignPlaces() {
  for (int32_t k = 0; k < positions; ++k) {
    const int32_t e = order[k];
    if (k > 0 && totals[k] == totals[k - 1]) {
      place[e] = place[order[k - 1]];
      // The first of a tie was marked as alone on its own turn, so its follower marks it again.
      tied[e] = tied[order[k - 1]] = 1;
    } else {
      place[e] = k + 1;
      tied[e] = 0;
    }
  }
  if (!playoff && !gameOver) return;
  int32_t in = 0, out = 0;
  for (int32_t s = 0; roster && s < kRosterSlots; ++s) {
    Player* p = roster->GetPlayer(s);
    if (p && (p->flags & GOLFER_ACTIVE) && place[kFirstRosterEntrant + s] == 1) ++((p->flags & GOLFER_OUT) ? out : in);
  }
  for (int32_t s = 0; roster && s < kRosterSlots; ++s) {
    Player* p = roster->GetPlayer(s);
    const int32_t e = kFirstRosterEntrant + s;
    if (!p || !(p->flags & GOLFER_ACTIVE) || place[e] != 1) continue;
    // His total is still level with those playing on, so the place is set by hand: two left in and
    // one out gives 1, 1 and 2.
    if (p->flags & GOLFER_OUT)
      place[e] = 2, tied[e] = out > 1;
    else
      tied[e] = in > 1;
  }
  // The roster's leaders fill the first positions once SettleLeadTies has moved professionals off
  // the lead. Their totals are equal, so order is sorted alone and totals can stay.
  const int32_t lead = std::min(in + out, positions);
  if (lead < 2) return;
  for (int32_t pass = 0; pass < lead - 1; ++pass)
    for (int32_t k = 0; k + 1 < lead; ++k) {
      const int32_t a = order[k], b = order[k + 1];
      if (place[a] > place[b] || (place[a] == place[b] && std::strcmp(EntrantName(a), EntrantName(b)) > 0))
        std::swap(order[k], order[k + 1]);
    }
}

// Works from the places of the last AssignTeeTimes, which has to run first. Events under 72 holes
// have no cut; 18 holes over 4 rounds just reach it. Roster players are put out only with
// currentRound at 1 and announce set, professionals on later rounds' calls too.
void TournamentGame::ApplyCut(int announce) {
  if (int32_t(header.holeCount) * header.rounds < 72 || header.currentRound < 1) return;
  if (header.currentRound == 1 && !announce) return;
  if (header.currentRound == 1)
    for (int32_t s = 0; roster && s < kRosterSlots; ++s) {
      Player* p = roster->GetPlayer(s);
      const int32_t e = kFirstRosterEntrant + s;
      // Players tied at the cut place share that number and stay in.
      if (!p || !p->InPlay() || place[e] <= kTourCutPlace) continue;
      p->flags |= GOLFER_OUT;
      inField[e] = 0;
      if (announce) ShowMatchMessage(8, p->name);
    }
  for (int32_t e = 0; e < kTourFieldPros; ++e)
    if (place[e] > kTourCutPlace) inField[e] = 0;
}

// Puts the entrant at position k first and shifts those ahead of him down one in their order. With
// three level at -10, AssignPlaces sees -11, -10, -10 and gives 1, 2, 2.
void TournamentGame::MoveToFront(int32_t k) {
  const int32_t e = order[k], t = totals[k];
  for (int32_t j = k; j > 0; --j) order[j] = order[j - 1], totals[j] = totals[j - 1];
  order[0] = e;
  totals[0] = t;
  // Places as though the winner were a stroke better, its total kept.
  --totals[0];
  AssignPlaces();
  ++totals[0];
}

// Settles a play-off hole among the roster players level on the best total; 1 means a winner now
// stands first. A single lowest score wins at once. With scores 0, -1 and -1 the first player goes
// out and, while a human is left, the other two play on.
int TournamentGame::FindWinner(int announce) {
  if (positions == 0) return 0;
  const int32_t best = totals[0];
  int32_t bestScore = 0, bestPos = -1, count = 0;
  // Indexed by position, so order must not change before the second loop has read it.
  int32_t score[kMaxTourEntrants] = {};
  for (int32_t k = 0; k < positions && totals[k] == best; ++k) {
    const int32_t e = order[k];
    // Only the roster's players play the play-off.
    if (e < kFirstRosterEntrant || !roster->GetPlayer(e - kFirstRosterEntrant)->InPlay()) continue;
    score[k] = GetScore(e, header.currentRound, header.currentHole + 1);
    if (bestPos < 0 || score[k] < bestScore) {
      bestScore = score[k], bestPos = k, count = 1;
    } else if (score[k] == bestScore) {
      ++count;
    }
  }
  if (bestPos < 0) return 0;
  if (count == 1) {
    MoveToFront(bestPos);
    return 1;
  }
  for (int32_t k = 0; k < positions && totals[k] == best; ++k) {
    const int32_t e = order[k];
    if (e < kFirstRosterEntrant) continue;
    Player* p = roster->GetPlayer(e - kFirstRosterEntrant);
    if (!p->InPlay() || score[k] <= bestScore) continue;
    p->flags |= GOLFER_OUT;
    if (announce) ShowMatchMessage(8, p->name);
  }
  // The sort has to come after the flags above, since it charges the stroke by GOLFER_OUT.
  if (!roster->NoHumansLeft()) {
    SortStandings();
    return 0;
  }
  // With no human left the tie is not played on: the first of the lowest scorers in standing order
  // takes it.
  MoveToFront(bestPos);
  return 1;
}

// Returns 1 when two or more roster players share the lead. Professionals level with even one of
// them are charged a stroke, kept in leadTieStroke so that GetScore gives the same total when the
// standings are rebuilt. A tie among professionals alone stands.
int TournamentGame::SettleLeadTies() {
  if (positions == 0) return 0;
  const int32_t best = totals[0];
  int32_t rosterLeaders = 0;
  for (int32_t k = 0; k < positions && totals[k] == best; ++k)
    if (order[k] >= kFirstRosterEntrant) ++rosterLeaders;
  if (rosterLeaders > 0) {
    bool moved = false;
    for (int32_t k = 0; k < positions && totals[k] == best; ++k)
      if (order[k] < kTourFieldPros && !leadTieStroke[order[k]]) {
        leadTieStroke[order[k]] = 1;
        ++totals[k];
        moved = true;
      }
    if (moved) SortStandings();
  }
  return rosterLeaders > 1 ? 1 : 0;
}

void TournamentGame::CheckRoundEnd() {
  if (playoff) {
    if (FindWinner(1)) gameOver = 1, playoff = 0;
    return;
  }
  AssignTeeTimes(1);
  // Rounds and holes count from 0: with first hole 0 and 18 holes this holds at hole index 17 of
  // the last round.
  if (header.currentRound + 1 == header.rounds && header.currentHole + 1 == header.firstHole + header.holeCount) {
    if (SettleLeadTies())
      extraHolePending = 1, playoff = 1;
    else
      gameOver = 1;
  }
}

// Returns 1 with the round and hole to play next, or 0 when the tournament is over. The header is
// not moved here, because CheckRoundEnd and GetScore still read the hole just played from it.
int TournamentGame::NextHole(uint16_t* round, uint16_t* hole) {
  *round = header.currentRound;
  *hole = header.currentHole;
  // In a play-off the totals leave out the current round, so the leaders stay level and FindWinner
  // compares them on the hole alone.
  AssignTeeTimes(!playoff && !gameOver);
  if (*hole + 1 < kTourHoles) {
    if (playoff) {
      CheckRoundEnd();
      if (!playoff) return 0;
    }
    *hole = uint16_t(*hole + 1);
    return 1;
  }
  if (playoff) {
    // Sudden death goes round from the play-off hole again.
    CheckRoundEnd();
    if (!playoff) return 0;
    *hole = PlayoffHole();
    return 1;
  }
  if (const int err = RoundFinished(); err != 0) ErrorBox(int16_t(err), 0);
  // With 4 rounds, index 2 goes on to 3, and index 3 falls through to the end of the event.
  if (*round + 2 <= header.rounds) {
    *round = uint16_t(*round + 1);
    *hole = header.firstHole;
    return 1;
  }
  CheckRoundEnd();
  // A play-off gets the round index after the event's last, up to kTourPatternRounds - 1; GetScore
  // knows its round by an index of at least header.rounds.
  if (!playoff) {
    gameOver = 1;
    return 0;
  }
  *round = uint16_t(std::min<int32_t>(header.rounds, kTourPatternRounds - 1));
  *hole = PlayoffHole();
  return 1;
}

// Ordinary holes go to Game::IsHoleOver. On the event's last hole and in a play-off, every active
// player must have holed out, even one marked GOLFER_OUT, though he cannot win. When the lowest
// count is shared, flag is 1 and winner is the last slot that has it.
int TournamentGame::IsHoleOver(uint16_t* winner, int32_t* flag) {
  const bool lastHole =
      header.currentRound + 1 == header.rounds && header.currentHole + 1 == header.firstHole + header.holeCount;
  if (!lastHole && !playoff) return Game::IsHoleOver(winner, flag);
  *flag = 0;
  uint32_t lowest = 0;
  int32_t best = -1, sharing = 0;
  for (int32_t i = 0; roster && i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
    if (!(p->GetBallState()->flags & BALL_HOLED)) return 0;
    if (p->flags & GOLFER_OUT) continue;
    uint32_t count = 0, putts = 0;
    ErrorCode err;
    if (playoff) {
      err = p->GetHoleScore(&count, &putts);
      count = StrokeCount(count);
    } else {
      err = p->TotalStrokes(header.currentRound, header.currentHole, &count);
    }
    if (err != ERR_NONE) ErrorBox(err, 0);
    if (best < 0 || count < lowest) {
      lowest = count, best = i, sharing = 1;
    } else if (count == lowest) {
      best = i, ++sharing;
    }
  }
  if (best < 0) return 0;
  *winner = uint16_t(best);
  *flag = sharing > 1 ? 1 : 0;
  return 1;
}

// Entrants sharing a place split the purses of the positions they fill: two level at positions 1
// and 2, with purses of 300 and 200, get 250 each, and a remainder is dropped. winnings is by
// position. Without a card the prizes stay 0.
void TournamentGame::ComputeWinnings() {
  std::fill(std::begin(winnings), std::end(winnings), 0);
  if (const ScoreCardData* card = LockCourseCard()) {
    for (int32_t k = 0; k < positions;) {
      int32_t run = 1;
      while (k + run < positions && place[order[k + run]] == place[order[k]]) ++run;
      int64_t sum = 0;
      for (int32_t j = k; j < k + run; ++j) sum += j < kTourneyPlaces ? card->tourneyPurse[j] : 0;
      for (int32_t j = k; j < k + run; ++j) winnings[j] = int32_t(sum / run);
      k += run;
    }
    UnlockHandle(gScorecardData);
  }
  for (int32_t s = 0; roster && s < kRosterSlots; ++s) {
    Player* p = roster->GetPlayer(s);
    if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
    const int32_t k = PositionOf(kFirstRosterEntrant + s);
    p->money = (p->flags & GOLFER_OUT) || k < 0 ? 0 : uint32_t(std::max(winnings[k], 0));
  }
}

// Finishes the event for roster golfers played by the computer: from the current round on, holes
// without strokes get par plus the score of a pattern drawn for that round.
void TournamentGame::CompleteProScores() {
  const ScoreCardData* card = LockCourseCard();
  // Copied so that the card is not held locked through the scoring; without a card par is 4.
  int32_t par[kTourHoles];
  for (int32_t h = 0; h < kTourHoles; ++h) par[h] = card ? card->par[h] : 4;
  if (card) UnlockHandle(gScorecardData);
  for (int32_t s = 0; roster && s < kRosterSlots; ++s) {
    Player* p = roster->GetPlayer(s);
    if (!p || !p->InPlay() || !(p->flags & GOLFER_COMPUTER) || p->IsHuman()) continue;
    for (int32_t r = header.currentRound; r < header.rounds && r < kScoreRounds; ++r) {
      const int8_t* pattern = TourPoolPattern(TourPatternOfDraw(0, Random15() % kTourDraws));
      for (int32_t h = 0; h < kTourHoles; ++h) {
        uint32_t strokes = 0, putts = 0;
        // The Golfer:: calls go to the base class even if Player overrides them. The putts read
        // here are written back unchanged.
        p->Golfer::GetHoleScore(uint32_t(r), uint32_t(h), &strokes, &putts);
        // At least one stroke is written, because 0 counts as unplayed in this test: par 3 with -2
        // gives 1.
        if (StrokeCount(strokes) == 0)
          p->Golfer::SetHoleScore(uint32_t(r), uint32_t(h), uint32_t(std::max(1, par[h] + pattern[h])), putts);
      }
    }
  }
}

// Changes to the game's own arrays do not reach readers until this runs. The lead-tie stroke is in
// totals but not in holeToPar, so a professional's holes can sum to one less than his total.
void TournamentGame::Publish() {
  published.entrantCount = positions;
  std::copy(order, order + kMaxTourEntrants, published.order);
  std::copy(totals, totals + kMaxTourEntrants, published.totals);
  for (int32_t e = 0; e < kMaxTourEntrants; ++e) published.tied[e] = uint8_t(tied[e] ? 1 : 0);
  for (int32_t p = 0; p < kTourFieldPros; ++p) {
    published.inField[p] = uint8_t(inField[p] ? 1 : 0);
    for (int32_t r = 0; r < kMaxTourRounds; ++r) std::memcpy(published.holeToPar[p][r], patterns[r][p], kTourHoles);
  }
}

// Sets up a new tournament or rebuilds one already under way. Patterns and field come first
// because the standings are summed from them; the cut needs the places from those standings, and
// Publish comes last to copy the result.
void TournamentGame::CreateScorecard() {
  Game::CreateScorecard();
  // A restarted hole does not count as fresh even on the first tee, so the draws already made are
  // kept.
  const bool fresh = header.currentHole == header.firstHole && header.currentRound == 0 && !holeRestarted;
  ForgetPlayOffOutFlags();
  positions = 0;
  for (int32_t* a : {totals, thru, winnings, place, tied, order, inField}) std::fill(a, a + kMaxTourEntrants, 0);
  for (int32_t p = 0; p < kTourFieldPros; ++p) inField[p] = 1;
  if (fresh) {
    // The round's opening board is still to go on into its first turn: a
    // round started again on this game (after an ended one) needs it too,
    // or the board's Continue would load the first hole again, and with it
    // the board, for ever.
    firstTurnPending = 1;
    std::fill(std::begin(leadTieStroke), std::end(leadTieStroke), uint8_t(0));
    if (!IsNetworkGame())
      for (int32_t p = 0; p < kTourFieldPros; ++p)
        for (int32_t r = 0; r < kTourPatternRounds; ++r) DrawProPattern(r, p);
  } else {
    // Restoring instead of drawing keeps the professionals' earlier rounds as they were.
    for (int32_t p = 0; p < kTourFieldPros; ++p)
      for (int32_t r = 0; r < kTourPatternRounds; ++r) RestoreProPattern(r, p);
  }
  for (int32_t s = 0; roster && s < kRosterSlots; ++s) {
    Player* p = roster->GetPlayer(s);
    if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
    inField[kFirstRosterEntrant + s] = 1;
    // A roster player who is a professional of the field leaves it.
    if ((p->flags & GOLFER_COMPUTER) && p->golferId >= kFirstProGolferId &&
        p->golferId - kFirstProGolferId < kTourFieldPros)
      inField[p->golferId - kFirstProGolferId] = 0;
  }
  if (fresh) {
    AssignTeeTimes(1);
  } else {
    // Who the cut put out: in a play-off resumed here, the others out were
    // put out by it (they sat it out or lost a hole of it) and come back
    // at its end.
    int32_t cutOut[kRosterSlots] = {};
    if (header.currentRound >= 2) {
      // The cut again, as it was made after the second round: the standings
      // of both rounds in full (with the second as the round in play they
      // would count it only as far as the hole the game was saved at, and
      // put out a person who made the cut).
      const uint16_t round = header.currentRound;
      // With 2, AssignTeeTimes sums rounds 0 and 1; with 1, ApplyCut takes the branch that puts
      // out roster players too. The real round is put back before the standings are built again.
      header.currentRound = 2;
      AssignTeeTimes(0);
      header.currentRound = 1;
      ApplyCut(1);
      header.currentRound = round;
      // Has to be read now, because the next AssignTeeTimes clears place. The test matches
      // ApplyCut's, so shorter events leave cutOut at 0.
      if (int32_t(header.holeCount) * header.rounds >= 72)
        for (int32_t s = 0; s < kRosterSlots; ++s) cutOut[s] = place[kFirstRosterEntrant + s] > kTourCutPlace;
    }
    AssignTeeTimes(!playoff);
    ApplyCut(0);
    if (playoff) {
      // playoff is already set, so the result is not needed; the call matters for the stroke
      // charged to professionals level with roster leaders.
      SettleLeadTies();
      KeepPlayOffOutFlags(cutOut);
    }
  }
  for (int32_t s = 0; roster && s < kRosterSlots; ++s) {
    Player* p = roster->GetPlayer(s);
    char* name = gGolferProfiles.field[kFirstRosterEntrant + s];
    if (!p || !(p->flags & GOLFER_ACTIVE)) {
      inField[kFirstRosterEntrant + s] = 0;
      name[0] = 0;
      continue;
    }
    if (p->flags & GOLFER_OUT) inField[kFirstRosterEntrant + s] = 0;
    if (IsNetworkGame())
      std::snprintf(name, sizeof gGolferProfiles.field[0], "%s", p->netName);
    else if (p->IsHuman() && (p->flags & GOLFER_COMPUTER))
      std::snprintf(name, sizeof gGolferProfiles.field[0], "%s %s", "as", p->name);
    else
      std::snprintf(name, sizeof gGolferProfiles.field[0], "%s", p->name);
  }
  // With strokes already played on this hole, its turn has begun and must not be opened a second
  // time.
  if (!fresh && roster && roster->AnyStrokesThisHole()) firstTurnPending = 0;
  Publish();
}

void TournamentGame::ShowOpeningScreen() { ShowRoundLeaderBoard(); }

void TournamentGame::ShowHoleResults() {
  Publish();
  ShowTournamentStandings();
}

// gameOver makes OnAfterHoleScreens return at once, so no further hole is requested after this
// board.
void TournamentGame::ShowFinalResults() {
  gameOver = 1;
  Publish();
  ShowTournamentStandings();
}

// After the opening board the first turn is shown and the hole stays. After a later board the
// order of play is sorted, its first player becomes current and the next hole is requested.
void TournamentGame::OnAfterHoleScreens() {
  if (gameOver) return;
  SetAnimationsDrawnFlag(0);
  UpdateAnimationsNow();
  if (firstTurnPending) {
    firstTurnPending = 0;
    Post(GM_SHOW_TURN);
    return;
  }
  if (roster) {
    roster->SortOrderOfPlay();
    SetCurrentPlayer(&header, roster->TakeNextInOrder());
  }
  Post(GM_NEXT_HOLE);
}

void TournamentGame::OnGameOver() {
  // The marks of a play-off are off before the prizes are paid: a golfer
  // who sat it out or lost it is paid for the place the final board gives
  // him (only the cut takes a prize away).
  RestorePlayOffOutFlags();
  const int32_t first = positions > 0 ? order[0] : -1;
  // Stays -1 when a professional leads, so no slot is credited with the win.
  const int32_t winnerSlot = first >= kFirstRosterEntrant ? first - kFirstRosterEntrant : -1;
  // Sets the money that the loop below adds to the earnings, so it has to run first.
  ComputeWinnings();
  for (int32_t s = 0; roster && s < kRosterSlots; ++s) {
    Player* p = roster->GetPlayer(s);
    if (!p || !(p->flags & GOLFER_ACTIVE) || (p->flags & GOLFER_COMPUTER)) continue;
    GolferStats* stats = p->LockStats();
    if (!stats) continue;
    // The kStat constants count from 1, the counters array from 0.
    if (s == winnerSlot) ++stats->counters[kStatTournamentWins - 1];
    stats->counters[kStatTournamentEarnings - 1] += p->money;
    UnlockHandle(p->stats);
  }
  Game::OnGameOver();
}
