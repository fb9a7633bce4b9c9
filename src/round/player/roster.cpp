#include "round/player/roster.h"

#include "app/util/random.h"
#include "course/anim/golfer_animation.h"
#include "course/terrain/terrain.h"
#include "round/game/game.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"

namespace {

uint32_t CurrentRound() { return gGame ? gGame->header.currentRound : 0; }
uint32_t CurrentHole() { return gGame ? gGame->header.currentHole : 0; }

}  // namespace

Roster::Roster(int32_t n) : count(n < 0 ? 0 : (n > kRosterSlots ? kRosterSlots : n)) {
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    order[i] = orderCopy[i] = uint16_t(i);
    if (i >= count) continue;
    players[i] = new Player;
    if (players[i]) players[i]->swingKind[0] = players[i]->swingKind[1] = kNoSwingKind;
  }
}

Roster::~Roster() {
  for (int32_t i = 0; i < count; ++i) {
    delete players[i];
    players[i] = nullptr;
  }
}

void Roster::Assign(const Roster& other) {
  if (&other == this) return;
  for (int32_t i = 0; i < kRosterSlots && i < other.count; ++i) {
    if (!players[i]) players[i] = new Player;
    if (players[i] && other.players[i]) players[i]->Assign(*other.players[i]);
    order[i] = other.order[i];
    orderCopy[i] = other.orderCopy[i];
  }
  if (other.count > count) count = other.count;
}

int32_t Roster::CountActive() const {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i)
    if (players[i] && players[i]->InPlay()) ++n;
  return n;
}

int Roster::AllOut() const { return CountActive() == 0 ? 1 : 0; }

int Roster::NoHumansLeft() const {
  for (int32_t i = 0; i < count; ++i)
    if (players[i] && players[i]->InPlay() && players[i]->IsHuman()) return 0;
  return 1;
}

int Roster::AllHoled() const {
  // Out players are not excused: one who is active and has not holed counts.
  for (int32_t i = 0; i < count; ++i)
    if (players[i] && (players[i]->flags & GOLFER_ACTIVE) && !(players[i]->GetBallState()->flags & BALL_HOLED))
      return 0;
  return 1;
}

int Roster::AllOnGreen() const {
  for (int32_t i = 0; i < count; ++i)
    if (players[i] && players[i]->InPlay() && players[i]->GetBallState()->GetLie() != LIE_GREEN) return 0;
  return 1;
}

int Roster::AnyStrokesThisHole() const {
  for (int32_t i = 0; i < count; ++i) {
    if (!players[i] || !players[i]->InPlay()) continue;
    uint32_t strokes = 0;
    if (players[i]->Golfer::GetHoleScore(CurrentRound(), CurrentHole(), &strokes, nullptr) == ERR_NONE && strokes)
      return 1;
  }
  return 0;
}

uint16_t Roster::FindOrderPosition(uint16_t player) const {
  for (uint16_t j = 0; j < kRosterSlots; ++j)
    if (orderCopy[j] == player) return j;
  return kRosterSlots;
}

int32_t Roster::FindByNetworkId(uint32_t id) const {
  for (int32_t i = 0; i < count; ++i)
    if (players[i] && (players[i]->flags & GOLFER_ACTIVE) && players[i]->networkId == id) return i;
  return -1;
}

int Roster::AllAcked(uint32_t state) const {
  for (int32_t i = 0; i < count; ++i)
    if (players[i] && (players[i]->flags & GOLFER_ACTIVE) && players[i]->ackState != state) return 0;
  return 1;
}

void Roster::ResetOrder() {
  for (uint16_t i = 0; i < kRosterSlots; ++i) order[i] = orderCopy[i] = i;
}

void Roster::PrepareForRound() {
  for (int32_t i = 0; i < count; ++i) {
    Player* p = players[i];
    if (!p) continue;
    if (!(p->flags & GOLFER_ACTIVE)) {
      // The golfer's own entries, wherever they stand: a new game's order
      // is in slot order, but a resumed one's is its last hole's honours.
      for (int32_t j = 0; j < kRosterSlots; ++j) {
        if (order[j] == i) order[j] = kNoOrderEntry;
        if (orderCopy[j] == i) orderCopy[j] = kNoOrderEntry;
      }
    } else if (!p->IsHuman() && !dynamic_cast<ComputerPlayer*>(p)) {
      // By the object's class, not its kind: a copy (Player::Assign) takes
      // the kind of a computer player of the game before without becoming
      // one, and would wait for a shot nobody plays.
      auto* c = new ComputerPlayer;
      if (!c) continue;  // no memory: the slot keeps its player
      c->Assign(*p);
      c->kind = PLAYER_KIND_COMPUTER;
      if (gCurPlayer == p) gCurPlayer = c;
      delete p;
      players[i] = c;
    } else if (p->IsHuman() && dynamic_cast<ComputerPlayer*>(p)) {
      // The other way: a slot a professional held in the game before, given
      // a golfer a person plays (the golfers screen fills the slot's own
      // object), would have the computer play that person's shots.
      auto* h = new Player;
      if (!h) continue;
      h->Assign(*p);
      h->kind = PLAYER_KIND_HUMAN;
      if (gCurPlayer == p) gCurPlayer = h;
      delete p;
      players[i] = h;
    }
  }
  for (int32_t i = count; i < kRosterSlots; ++i) order[i] = orderCopy[i] = kNoOrderEntry;
  order[0] = kNoOrderEntry;
  if (!gGame) return;
  uint16_t current = gGame->header.currentPlayer;
  // The game may name a slot nobody holds: the golfers screen's Cancel
  // empties a slot without closing the gap, and the last game's file keeps
  // the player to play of a roster the screen has packed into fewer slots.
  // The turn goes to the first golfer in the order of play, who leaves the
  // order as its head does, so that he does not tee off twice.
  if (current >= count || !players[current] || !(players[current]->flags & GOLFER_ACTIVE)) {
    uint16_t first = TakeNextInOrder();
    for (uint16_t i = 0; first >= count && i < count; ++i)
      if (players[i] && (players[i]->flags & GOLFER_ACTIVE)) first = i;
    if (first < count) gGame->header.currentPlayer = current = first;
  }
  if (current < count) gCurPlayer = players[current];
}

void Roster::SortOrderOfPlay() {
  struct Entry {
    uint32_t key;
    uint16_t player;
  } e[kRosterSlots];
  for (int j = 0; j < kRosterSlots; ++j) {
    const uint16_t who = orderCopy[j];
    Player* p = who < count ? players[who] : nullptr;
    if (who == kNoOrderEntry || !p || (p->flags & GOLFER_OUT)) {
      e[j] = {10000, kNoOrderEntry};
      continue;
    }
    // A card that cannot be read plays as an unscored hole. The count is
    // taken as stored: a picked-up hole keeps its mark, so that whoever
    // picked up tees off after every golfer who holed out, however few
    // strokes the pick-up took.
    uint32_t strokes = 0;
    if (p->Golfer::GetHoleScore(CurrentRound(), CurrentHole(), &strokes, nullptr) != ERR_NONE) strokes = 0;
    e[j] = {strokes, who};
  }
  // Three bubble passes from the back: equal keys keep their order.
  for (int pass = 0; pass < kRosterSlots - 1; ++pass)
    for (int j = kRosterSlots - 1; j >= 1; --j)
      if (e[j].key < e[j - 1].key) {
        const Entry t = e[j];
        e[j] = e[j - 1];
        e[j - 1] = t;
      }
  for (int j = 0; j < kRosterSlots; ++j) order[j] = orderCopy[j] = e[j].player;
}

uint16_t Roster::TakeNextInOrder() {
  for (int j = 0; j < kRosterSlots; ++j) {
    const uint16_t who = order[j];
    if (who == kNoOrderEntry || who >= count || !players[who] || !players[who]->InPlay()) continue;
    order[j] = kNoOrderEntry;
    return who;
  }
  return kRosterSlots;
}

uint16_t Roster::PeekNextInOrder() const {
  for (int j = 0; j < kRosterSlots; ++j) {
    const uint16_t who = order[j];
    if (who != kNoOrderEntry && who < count && players[who] && players[who]->InPlay()) return who;
  }
  return kRosterSlots;
}

int Roster::NextPlayerOfHole(uint16_t* next) {
  if (*next == kHoleFinishedMark) {
    *next = kRosterSlots;
    return 0;
  }
  *next = TakeNextInOrder();
  if (*next < kRosterSlots) return 1;
  return gGame ? gGame->FindNextToPlay(next) : 0;
}

void Roster::SetOrder(uint16_t player) {
  const uint16_t j = FindOrderPosition(player);
  if (j < kRosterSlots) order[j] = player;
}

uint16_t Roster::PickFreeSlotOrPro(int random) const {
  if (!random) {
    for (uint16_t i = 0; i < kRosterSlots; ++i)
      if (i >= count || !players[i] || !(players[i]->flags & GOLFER_ACTIVE)) return i;
    return kRosterSlots;
  }
  const int32_t pros = GetProfileGolferCount() - kGenericGolfers;
  if (pros <= 0) return kRosterSlots;
  auto taken = [this](int32_t id) {
    for (int32_t i = 0; i < count; ++i)
      if (players[i] && (players[i]->flags & GOLFER_ACTIVE) && players[i]->golferId == id) return true;
    return false;
  };
  // Each professional is tried once, from a random one on, wrapping.
  const int32_t start = Random15() % pros;
  for (int32_t k = 0; k < pros; ++k) {
    const int32_t id = kFirstProGolferId + (start + k) % pros;
    if (!taken(id)) return uint16_t(id);
  }
  return kRosterSlots;
}

bool Roster::IsFreePro(uint16_t id) const {
  if (id < kFirstProGolferId || id >= GetProfileGolferCount()) return false;
  for (int32_t i = 0; i < count; ++i)
    if (players[i] && (players[i]->flags & GOLFER_ACTIVE) && players[i]->golferId == id) return false;
  return true;
}

void Roster::Deactivate(int32_t i) {
  if (Player* p = GetPlayer(i)) p->flags &= ~GOLFER_ACTIVE;
}

void Roster::ResetForNewGame() {
  for (int32_t i = 0; i < count; ++i)
    if (players[i]) {
      players[i]->flags &= ~GOLFER_OUT;
      players[i]->FreeScoreCard();
    }
}

void Roster::ReadmitAll() {
  for (int32_t i = 0; i < count; ++i)
    if (players[i]) players[i]->flags &= ~GOLFER_OUT;
}

void Roster::FreeScorecards() {
  for (int32_t i = 0; i < count; ++i)
    if (players[i]) players[i]->FreeScoreCard();
}

void Roster::ReleaseArt() {
  for (int32_t i = 0; i < count; ++i)
    if (players[i]) players[i]->ReleaseArt();
}

void Roster::CloseAnimations() {
  for (int32_t i = 0; i < count; ++i)
    if (players[i])
      for (GolferAnimation* a : players[i]->animations)
        if (a) a->Close();
}

void Roster::SetAck(uint32_t id, uint32_t state) {
  const int32_t i = FindByNetworkId(id);
  if (i >= 0) players[i]->ackState = state;
}

void Roster::ClearAcks() {
  for (int32_t i = 0; i < count; ++i)
    if (players[i]) players[i]->ackState = 0;
}
