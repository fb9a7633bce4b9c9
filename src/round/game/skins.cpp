// Skins: every hole carries a prize; the single lowest score wins the
// skins at stake, a shared lowest score halves the hole and carries them
// on, and a halved last hole goes to sudden death over the holes again.
#include <algorithm>

#include "app/util/error_box.h"
#include "app/util/random.h"
#include "course/load/hole_description.h"
#include "course/load/scorecard.h"
#include "round/game/match_modes.h"
#include "round/physics/ball_state.h"
#include "round/physics/vector.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/match_results.h"

namespace {

// One roster slot's standing on the hole. The slot number travels with the entry because
// FindNextToPlay sorts these by strokes, and the largest uint32_t makes golfers not in play sink
// to the end.
struct HoleEntry {
  uint32_t strokes;  // as recorded, the picked-up bit kept; 0xFFFFFFFF: not in play
  bool holed;
  uint16_t slot;
};

bool PickedUp(uint32_t stored) { return (stored & SCORE_PICKED_UP) != 0; }

// A fresh, empty score card in place of the player's.
void GiveFreshCard(Player* p) {
  // The card held now is freed, so a caller that wants to keep it must first move the handle out
  // and zero the field, as SettleRound does.
  p->FreeScoreCard();
  p->scoreCard = AllocHandle(kScoreCardBytes, MEM_ZERO);
}

// Null when there is no card or its block is too small for the struct. A non-null result leaves
// the handle locked, and the caller must unlock it.
const ScoreCardData* LockCard() {
  if (!gScorecardData || GetHandleSize(gScorecardData) < sizeof(ScoreCardData)) return nullptr;
  return static_cast<const ScoreCardData*>(LockHandle(gScorecardData));
}

}  // namespace

// Adds professionals until the active count reaches target. The first failure ends the loop with
// its error, and those already added stay. The header may be null.
int FillRosterWithPros(Roster* roster, GameHeader* header, int32_t target) {
  if (!roster) return ERR_INVALID_HANDLE;
  const bool nobody = roster->CountActive() == 0;
  bool first = true;
  while (roster->CountActive() < target) {
    const uint16_t slot = roster->PickFreeSlotOrPro(0);
    if (slot >= kRosterSlots) return ERR_UNKNOWN;
    // Keeps currentPlayer at the lowest slot filled: with 2 current, filling slot 0 makes it 0.
    if (header && slot < header->currentPlayer) header->currentPlayer = slot;
    const uint16_t id = roster->PickFreeSlotOrPro(1);
    if (!roster->IsFreePro(id)) return ERR_UNKNOWN;
    Golfer g;
    g.InitDefaults(id, 0);
    // The count was taken before the loop, so just the first professional put into an empty roster
    // gets this flag.
    if (nobody && first) g.flags |= GOLFER_HUMAN;
    first = false;
    Player* p = roster->GetPlayer(slot);
    if (const int16_t err = p->InitFromGolfer(id, g); err != 0) return err;
    p->money = 0;
    p->skins = 0;
    p->flags &= ~GOLFER_OUT;
    p->teeSet = uint8_t(gMaxTeeSet);
  }
  return ERR_NONE;
}

SkinsGame::SkinsGame() {
  gameType = GAME_TYPE_SKINS;
  skinsAtStake = 1;
  purseRow = uint16_t(Random15() % kSkinsPurses);
  holesPlayed = 0;
  autoNextHole = 0;
  mulligansAllowed = 0;
  SetMinPlayers(2);
}

SkinsGame::~SkinsGame() {
  for (MemHandle& h : savedCards)
    if (h) FreeHandle(h), h = 0;
}

// Prize for a position in the order of holes, not a hole number. A game shorter than the full
// course reads every second entry, so position 3 reads entry 6. Positions outside the table are
// worth 0.
uint32_t SkinsGame::PurseAt(const void* card, int32_t position) const {
  const auto* c = static_cast<const ScoreCardData*>(card);
  const int32_t entry = header.holeCount >= kCourseHoles ? position : 2 * position;
  if (!c || position < 0 || entry >= kHoles || purseRow >= kSkinsPurses) return 0;
  return uint32_t(c->skinsPurse[purseRow][entry]);
}

// Adds up the last skinsAtStake positions, ending at the present one: with holesPlayed 4 and 3
// skins at stake, positions 2, 3 and 4. The sum also stays in pot.
uint32_t SkinsGame::ComputeSkinValue() {
  pot = 0;
  const ScoreCardData* card = LockCard();
  if (!card) return 0;
  int32_t last = holesPlayed;
  // holesPlayed keeps growing in sudden death, so the end of the span is pinned to the round's
  // last position and the carried skins keep their value.
  if (playoff) last = header.holeCount >= kCourseHoles ? header.firstHole + header.holeCount - 1 : header.holeCount - 1;
  for (int32_t p = last - int32_t(skinsAtStake) + 1; p <= last; ++p) pot += PurseAt(card, p);
  UnlockHandle(gScorecardData);
  return pot;
}

uint32_t SkinsGame::GetTotalPurse() {
  const ScoreCardData* card = LockCard();
  if (!card) return 0;
  uint32_t total = 0;
  for (int32_t p = 0; p < header.holeCount; ++p) total += PurseAt(card, p);
  UnlockHandle(gScorecardData);
  return total;
}

// Returns 1 once the hole is decided: flag 0 with the winner's slot, or flag 1 with kRosterSlots
// when it is halved. It also pays the winner and rewrites cards. On 0, winner is left unwritten.
int SkinsGame::IsHoleOver(uint16_t* winner, int32_t* flag) {
  *flag = 0;
  uint32_t strokes[kRosterSlots] = {};
  bool holed[kRosterSlots] = {}, inPlay[kRosterSlots] = {};
  uint32_t lowest = 1000000;
  int32_t leader = -1;
  for (int32_t i = 0; roster && i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !p->InPlay()) continue;
    inPlay[i] = true;
    uint32_t putts = 0;
    if (const ErrorCode err = p->GetHoleScore(&strokes[i], &putts); err != ERR_NONE) ErrorBox(err, 0);
    holed[i] = (p->GetBallState()->flags & BALL_HOLED) != 0;
    if (PickedUp(strokes[i])) continue;
    // On equal strokes a golfer who has holed out replaces one who has not, since the other needs
    // at least one more.
    if (strokes[i] < lowest || (strokes[i] == lowest && holed[i])) lowest = strokes[i], leader = i;
  }
  int32_t sharing = 0;
  for (int32_t i = 0; i < kRosterSlots; ++i)
    if (inPlay[i] && !PickedUp(strokes[i]) && holed[i] && strokes[i] == lowest) ++sharing;
  // The others' cards get the leader's count and one more for each place
  // in the order, so that the order of the next hole follows.
  auto recordOthers = [&](int32_t except) {
    for (int32_t i = 0; i < kRosterSlots; ++i) {
      if (!inPlay[i] || i == except) continue;
      // Sharers of the lowest score and holed golfers with a picked-up score keep their cards.
      // Others are overwritten, even if holed: lowest 4 and place 2 records 7.
      if (holed[i] && (strokes[i] == lowest || PickedUp(strokes[i]))) continue;
      const uint32_t place = roster->FindOrderPosition(uint16_t(i));
      roster->GetPlayer(i)->Golfer::SetHoleScore(header.currentRound, header.currentHole, lowest + 1 + place, 0);
    }
  };
  if (sharing >= 2) {
    // No slot is excepted, as the sharers are skipped by their score. skinsAtStake stays as it is,
    // which carries the skins on.
    recordOthers(-1);
    *winner = kRosterSlots;
    *flag = 1;
    if (!playoff && header.currentHole < kCourseHoles) halved[header.currentHole] = 1;
    return 1;
  }
  // Someone lying 3 and not holed leads a holed 4, so the hole goes on. Someone lying 4 and not
  // holed cannot catch it, so the hole ends.
  if (leader < 0 || !holed[leader]) return 0;
  *winner = uint16_t(leader);
  if (skinsAtStake > 0) {
    Player* w = roster->GetPlayer(leader);
    // Must come before skinsAtStake is zeroed, because the value is summed over that many holes.
    // The zero then makes a repeated call pay nothing until the stake is raised again.
    w->money += ComputeSkinValue();
    w->skins = uint16_t(w->skins + skinsAtStake);
  }
  if (playoff) skinsFlag = 1;
  skinsAtStake = 0;
  recordOthers(leader);
  return 1;
}

// Returns 1 with the slot to play, or 0 when the hole is finished and the order for the next one
// is set. Until someone has holed out with a counting score, the base game's order applies.
int SkinsGame::FindNextToPlay(uint16_t* next) {
  *next = kRosterSlots;
  if (!roster) return 0;
  HoleEntry e[kRosterSlots];
  bool anyHoled = false;
  for (uint16_t i = 0; i < kRosterSlots; ++i) {
    e[i] = {0xFFFFFFFFu, false, i};
    Player* p = roster->GetPlayer(i);
    if (!p || !p->InPlay()) continue;
    uint32_t putts = 0;
    if (const ErrorCode err = p->GetHoleScore(&e[i].strokes, &putts); err != ERR_NONE) ErrorBox(err, 0);
    e[i].holed = (p->GetBallState()->flags & BALL_HOLED) != 0;
    if (e[i].holed && !PickedUp(e[i].strokes)) anyHoled = true;
  }
  if (!anyHoled) return Game::FindNextToPlay(next);
  // Swapping on strictly greater counts keeps tied golfers in slot order. After the sort, the
  // first holed entry below holds the lowest holed score.
  for (int pass = 0; pass < kRosterSlots - 1; ++pass)
    for (int j = 0; j + 1 < kRosterSlots; ++j)
      if (e[j].strokes > e[j + 1].strokes) std::swap(e[j], e[j + 1]);
  uint32_t best = 0;
  int32_t ties = 0;
  bool haveBest = false;
  for (const HoleEntry& x : e) {
    if (!x.holed || PickedUp(x.strokes) || x.strokes == 0xFFFFFFFFu) continue;
    if (!haveBest) best = x.strokes, haveBest = true;
    if (x.strokes == best) ++ties;
  }
  auto endHole = [&]() {
    // The sort has to precede taking the next golfer, who becomes the current player.
    roster->SortOrderOfPlay();
    SetCurrentPlayer(&header, roster->TakeNextInOrder());
    return 0;
  };
  // With two holed in 4, a golfer lying 3 can at best tie. One lying 2 could still make 3, so the
  // test fails and play goes on.
  if (ties >= 2 && e[0].strokes + 1 == best) {
    // Nobody left can do better than tie: halved now, in the sudden death
    // too (the one still short of the hole has the lowest count on the
    // card, and no skin).
    if (header.currentHole < kCourseHoles) halved[header.currentHole] = 1;
    return endHole();
  }
  // Contenders could still tie or win; those on the green wait while one is
  // off it.
  bool offGreen = false;
  for (const HoleEntry& x : e)
    if (x.strokes != 0xFFFFFFFFu && !PickedUp(x.strokes) && x.strokes < best && !x.holed &&
        roster->GetPlayer(x.slot)->GetBallState()->GetLie() != LIE_GREEN)
      offGreen = true;
  Vec3 pin;
  GetPinPosition(&pin);
  float farthest = -1.0f;
  for (const HoleEntry& x : e) {
    // A golfer at best strokes and not holed would finish at best + 1 or worse, so has no further
    // turn.
    if (x.strokes == 0xFFFFFFFFu || PickedUp(x.strokes) || x.strokes >= best || x.holed) continue;
    const BallState* b = roster->GetPlayer(x.slot)->GetBallState();
    if (offGreen && b->GetLie() == LIE_GREEN) continue;
    const float d = Length(b->position - pin);
    // Starting from -1 lets even a distance of 0 be chosen. Equal distances go to the earlier
    // entry, the one with fewer strokes.
    if (d > farthest) farthest = d, *next = x.slot;
  }
  if (*next < kRosterSlots) return 1;
  return endHole();
}

int SkinsGame::NextHole(uint16_t* round, uint16_t* hole) {
  *round = header.currentRound;
  *hole = header.currentHole;
  // First hole 9 with 9 holes ends at 18, so index 17 is the last one played.
  const uint32_t end = std::min<uint32_t>(uint32_t(header.firstHole) + header.holeCount, kCourseHoles);
  if (uint32_t(*hole) + 1 < end) {
    ++holesPlayed;
    // IsHoleOver sets skinsFlag when a sudden-death hole is won, which ends the game in the middle
    // of a lap.
    if (playoff && skinsFlag) {
      gameOver = 1;
      return 0;
    }
    *hole = uint16_t(*hole + 1);
    return 1;
  }
  if (SettleRound()) {
    gameOver = 1;
    return 0;
  }
  ++holesPlayed;
  *hole = header.firstHole;
  if (!playoff) {
    extraHolePending = 1;
    playoff = 1;
  } else {
    // On the first pass SettleRound has already exchanged the cards. Later laps need empty ones
    // again, as the same holes are replayed.
    for (int32_t i = 0; roster && i < kRosterSlots; ++i)
      if (Player* p = roster->GetPlayer(i); p && p->InPlay()) GiveFreshCard(p);
  }
  return 1;
}

// Returns 1 when the last hole has a single winner. Otherwise it puts the round's cards aside and
// hands out empty ones for sudden death.
int SkinsGame::SettleRound() {
  uint16_t winner = kRosterSlots;
  int32_t flag = 0;
  if (IsHoleOver(&winner, &flag) && flag == 0) {
    if (!playoff) return 1;
    if (winner < kRosterSlots && savedCards[winner]) {
      Player* w = roster->GetPlayer(winner);
      w->FreeScoreCard();
      w->scoreCard = savedCards[winner];
      // The card belongs to the player again; a handle left here would be freed a second time by
      // the destructor, StartRound or Reset.
      savedCards[winner] = 0;
    }
    gameOver = 1;
    ShowSkinsResults();
    return 1;
  }
  if (!playoff && skinsAtStake >= header.holeCount) extraHolePending = 1;
  for (int32_t i = 0; roster && i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !p->InPlay()) continue;
    if (!savedCards[i]) {
      savedCards[i] = p->scoreCard;
      // Ownership moves to savedCards. Without the zero, GiveFreshCard would free the card just
      // put aside.
      p->scoreCard = 0;
      GiveFreshCard(p);
    } else if (header.currentHole == header.firstHole) {
      GiveFreshCard(p);
    }
  }
  return 0;
}

int SkinsGame::NoneHoled(int32_t* none) {
  *none = roster && roster->AnyStrokesThisHole() ? 0 : 1;
  if (!playoff && *none) {
    const bool opening = header.currentHole == header.firstHole && header.currentRound == 0;
    // Takes back a skin of the kind ShowHoleResults adds, for a hole without strokes. The opening
    // hole keeps its initial one.
    if (!opening && skinsAtStake > 0) --skinsAtStake;
  } else {
    // Called for its effect on pot; the result is not used.
    ComputeSkinValue();
  }
  return *none;
}

void SkinsGame::ShowOpeningScreen() { ShowSkinsResults(); }

void SkinsGame::ShowHoleResults() {
  // A won hole goes from 0 to 1 and a halved one from 1 to 2. In sudden death the stake stays at
  // what was carried.
  if (!playoff) ++skinsAtStake;
  SkinsShowHoleResult();
}

void SkinsGame::ShowFinalResults() {
  gameOver = 1;
  ShowSkinsResults();
}

void SkinsGame::OnAfterHoleScreens() { SkinsEndOfHole(); }

void SkinsGame::OnGameOver() {
  int err = ERR_NONE;
  int32_t winner = -1;
  // Starting at 0 means a golfer with no money matches the best and cannot be the winner.
  uint32_t best = 0;
  for (int32_t i = 0; roster && i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
    const uint32_t money = p->money;
    if (!(p->flags & GOLFER_COMPUTER)) {
      GolferStats* s = p->LockStats();
      if (!s) {
        err = ERR_MEMORY_FULL;
        // Golfers handled earlier keep their added earnings, but no win is counted after this
        // error.
        break;
      }
      s->counters[kStatSkinsEarnings - 1] += money;
      UnlockHandle(p->stats);
    }
    if (money > best) {
      best = money;
      winner = i;
    } else if (money == best) {
      // The amount stays in best, so a later, higher one still wins: 500, 500, 800 gives the third
      // golfer.
      winner = -1;  // a shared best is nobody's win
    }
  }
  if (winner >= 0 && err == ERR_NONE) {
    Player* w = roster->GetPlayer(winner);
    if (!(w->flags & GOLFER_COMPUTER)) {
      if (GolferStats* s = w->LockStats()) {
        ++s->counters[kStatSkinsWins - 1];
        UnlockHandle(w->stats);
      }
    }
  }
  Game::OnGameOver();
}

void SkinsGame::AddRandomPro() {
  // Before play: golfers a shoot-out put out are in the game being set up,
  // and fill their slots (else no slot is free for the count's missing ones).
  if (roster) roster->ReadmitAll();
  if (const int err = FillRosterWithPros(roster, &header, GetMinPlayers()); err != ERR_NONE) ErrorBox(int16_t(err), 0);
}

void SkinsGame::StartRound() {
  // A restarted hole keeps the stake, the halved marks and the cards put aside.
  if (!holeRestarted) {
    holesPlayed = 0;
    std::fill(std::begin(halved), std::end(halved), 0u);
    for (MemHandle& h : savedCards)
      if (h) FreeHandle(h), h = 0;
    skinsAtStake = 1;
  }
  Game::StartRound();
}

void SkinsGame::Reset() {
  Game::Reset();
  holesPlayed = 0;
  std::fill(std::begin(halved), std::end(halved), 0u);
  for (int32_t i = 0; roster && i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p) continue;
    p->money = 0;
    p->skins = 0;
    p->flags &= ~GOLFER_OUT;
    p->FreeScoreCard();
  }
  for (MemHandle& h : savedCards)
    if (h) FreeHandle(h), h = 0;
  purseRow = uint16_t(Random15() % kSkinsPurses);
  // A new game starts with one skin at stake, whatever the last one carried.
  skinsAtStake = 1;
}
