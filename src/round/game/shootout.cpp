// The shoot-out: on every hole the highest score is out, until one player
// is left; a shared highest score goes to a tie-breaker, one shot each from
// the same spot, the farthest from the pin out.
#include <cmath>
#include <cstring>

#include "app/util/error_box.h"
#include "app/util/random.h"
#include "course/load/hole_description.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/fixed.h"
#include "net/comm.h"
#include "net/comm_block.h"
#include "round/ai/shot_plan.h"
#include "round/game/match_modes.h"
#include "round/game/net_round.h"
#include "round/game/shot_results.h"
#include "round/physics/ball_state.h"
#include "round/physics/vector.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/ui/screen.h"
#include "roundui/match_results.h"
#include "roundui/screen_root.h"

namespace {

// A ball's rest within this of the cup is no distance at all.
constexpr float kPinAllowance = 0.0667f;

struct HoleScore {
  bool inPlay = false, holed = false;
  uint32_t projected = 0;  // strokes, one more while the ball is out
};

void ShowMatchNotice(int32_t index) {
  if (gCurrentScreen) gCurrentScreen->Erase(1);
  ShowMatchMessage(index, nullptr);
}

// Ends in the ball's own lie class or the course's classes that play as
// water, E.S.H. or lost.
bool LostInTieBreaker(const Player* p) {
  const uint8_t lie = uint8_t(p->GetBallState()->GetLie() << 4);
  if (IsWaterLie(lie) || lie == (LIE_ESH << 4) || lie == (LIE_OB << 4)) return true;
  if (gCourseExtraLie != 0 && gCourseExtraLie != 0xFF && lie == gCourseExtraLie) return true;
  // Where the ball came to rest, when a hole is there to say.
  return gHoleInfo && IsLostBallLie(GetLieAt(gLandingPoint.x, gLandingPoint.y) & 0xF0);
}

}  // namespace

ShootoutGame::ShootoutGame() {
  gameType = GAME_TYPE_SHOOTOUT;
  autoNextHole = 0;
  mulligansAllowed = 0;
  playoff = skinsFlag = 0;
  SetMinPlayers(2);
  snapshot = new Roster(kRosterSlots);
  hostId = 1;
}

ShootoutGame::~ShootoutGame() {
  for (int32_t i = 0; snapshot && i < kRosterSlots; ++i)
    if (gCurPlayer && gCurPlayer == snapshot->GetPlayer(i)) gCurPlayer = nullptr;
  delete snapshot;
}

void ShootoutGame::Eliminate(uint16_t slot, uint16_t* winner) {
  if (Player* p = roster->GetPlayer(slot)) p->flags |= GOLFER_OUT;
  roster->SortOrderOfPlay();
  *winner = roster->TakeNextInOrder();
}

void ShootoutGame::StartTieBreaker() {
  tieBreaker = 1;
  shotsLeft = uint16_t(roster->CountActive());
  Post(GM_PLAYOFF_START);
}

int ShootoutGame::IsHoleOver(uint16_t* winner, int32_t* flag) {
  *flag = 0;
  if (!roster) return 0;
  if (tieBreaker) return TieBreakerShot(winner);
  HoleScore s[kRosterSlots];
  bool anyHoled = false;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !p->InPlay()) continue;
    uint32_t strokes = 0, putts = 0;
    if (const ErrorCode err = p->GetHoleScore(&strokes, &putts); err != ERR_NONE) ErrorBox(err, 0);
    s[i].inPlay = true;
    s[i].holed = (p->GetBallState()->flags & BALL_HOLED) != 0;
    s[i].projected = StrokeCount(strokes) + (s[i].holed ? 0 : 1);
    anyHoled = anyHoled || s[i].holed;
  }
  if (!anyHoled) return 0;
  uint32_t low = 1000000, high = 0, highHoled = 0;
  int32_t lowSlot = -1, highSlot = -1, open = 0, openSlot = -1;
  bool shared = false;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    if (!s[i].inPlay) continue;
    if (s[i].projected < low || (s[i].projected == low && s[i].holed)) low = s[i].projected, lowSlot = i;
    if (s[i].projected > high) {
      high = s[i].projected, highSlot = i, shared = false;
    } else if (s[i].projected == high) {
      shared = true;
    }
    if (s[i].holed) {
      if (s[i].projected > highHoled) highHoled = s[i].projected;
    } else {
      ++open, openSlot = i;
    }
  }
  if (lowSlot >= 0 && s[lowSlot].holed && open == 0) *winner = uint16_t(lowSlot);
  if (open > 0) {
    // The last player still out on the hole is out as soon as it has more
    // than the worst of the holed scores.
    if (open == 1 && s[openSlot].projected > highHoled) {
      Eliminate(uint16_t(openSlot), winner);
      return 1;
    }
    return 0;
  }
  if (high == low) {
    *winner = kHoleFinishedMark;
    ShowMatchNotice(3);
    uint16_t loser = kRosterSlots;
    if (PickRandomIfNoHumans(&loser)) {
      Eliminate(loser, winner);
      return 1;
    }
    snapshot->Assign(*roster);
    StartTieBreaker();
    return 0;
  }
  if (!shared) {
    Eliminate(uint16_t(highSlot), winner);
    return 1;
  }
  // The lower scores sit the tie-breaker out.
  snapshot->Assign(*roster);
  for (int32_t i = 0; i < kRosterSlots; ++i)
    if (s[i].inPlay && s[i].projected < high) roster->GetPlayer(i)->flags |= GOLFER_OUT;
  roster->SortOrderOfPlay();
  *winner = kHoleFinishedMark;
  ShowMatchNotice(3);
  uint16_t loser = kRosterSlots;
  if (PickRandomIfNoHumans(&loser)) {
    roster->Assign(*snapshot);
    Eliminate(loser, winner);
    return 1;
  }
  StartTieBreaker();
  return 0;
}

int ShootoutGame::TieBreakerShot(uint16_t* winner) {
  if (shotsLeft > 0) --shotsLeft;
  // A hazard is out at once, before the others shoot, and the last shot's
  // too: a ball in the water is never rated by how near the pin it lies.
  if (gCurPlayer && LostInTieBreaker(gCurPlayer)) {
    const uint16_t shooter = header.currentPlayer;
    shotsLeft = 0;
    tieBreaker = 0;
    roster->Assign(*snapshot);
    Eliminate(shooter, winner);
    return 1;
  }
  if (shotsLeft > 0) return 0;
  int32_t far[kRosterSlots] = {};
  const int32_t inPlay = roster->CountActive();
  if (FindFarthestFromPin(far)) {
    *winner = kHoleFinishedMark;
    shotsLeft = uint16_t(inPlay);
    ShowMatchNotice(4);
    Post(GM_PLAYOFF_START);
    return 0;
  }
  int32_t count = 0, last = -1;
  for (int32_t i = 0; i < kRosterSlots; ++i)
    if (far[i] && roster->GetPlayer(i)->InPlay()) ++count, last = i;
  if (count == 1) {
    tieBreaker = 0;
    roster->Assign(*snapshot);
    Eliminate(uint16_t(last), winner);
    return 1;
  }
  // The nearer ones are safe; the farthest shoot again.
  for (int32_t i = 0; i < kRosterSlots; ++i)
    if (!far[i] && roster->GetPlayer(i)->InPlay()) roster->GetPlayer(i)->flags |= GOLFER_OUT;
  roster->SortOrderOfPlay();
  *winner = kHoleFinishedMark;
  shotsLeft = uint16_t(roster->CountActive());
  ShowMatchNotice(4);
  Post(GM_PLAYOFF_START);
  return 0;
}

int32_t ShootoutGame::RatedDistance(float yards) {
  const float d = yards - kPinAllowance;
  int32_t units;
  if (d < 1.0f) {
    units = int32_t(std::floor(d * 36.0f + 0.5f));
    return units < 1 ? 1 : units;
  }
  if (d < 10.0f) {
    units = int32_t(std::floor(d * 3.0f + 0.5f));
    return 12 * (units < 1 ? 1 : units);
  }
  units = int32_t(std::floor(d + 0.5f));
  return 36 * (units < 1 ? 1 : units);
}

int ShootoutGame::FindFarthestFromPin(int32_t far[4]) {
  Vec3 pin;
  GetPinPosition(&pin);
  int32_t rated[kRosterSlots] = {};
  bool in[kRosterSlots] = {};
  int32_t greatest = -1, first = -1;
  bool allSame = true;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    far[i] = 0;
    Player* p = roster->GetPlayer(i);
    if (!p || !p->InPlay()) continue;
    const BallState* b = p->GetBallState();
    rated[i] = (b->flags & BALL_HOLED) ? 0 : RatedDistance(Length(b->position - pin));
    in[i] = true;
    if (first < 0) first = rated[i];
    if (rated[i] != first) allSame = false;
    if (rated[i] > greatest) greatest = rated[i];
  }
  if (allSame) return 1;
  for (int32_t i = 0; i < kRosterSlots; ++i)
    if (in[i] && rated[i] == greatest) far[i] = 1;
  return 0;
}

int ShootoutGame::PickRandomIfNoHumans(uint16_t* slot) {
  if (!roster || !roster->NoHumansLeft()) return 0;
  const int32_t n = roster->CountActive();
  if (n <= 0) return 0;
  int32_t k = Random15() % n;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !p->InPlay()) continue;
    if (k-- == 0) {
      *slot = uint16_t(i);
      return 1;
    }
  }
  return 0;
}

void ShootoutGame::ChoosePlayoffSpot(Vec3* spot) {
  Vec3 pin;
  GetPinPosition(&pin);
  Vec3 reference = pin;
  if (gHoleInfo) {
    const int tee = gCurPlayer && gCurPlayer->teeSet < kTeeSets ? gCurPlayer->teeSet : 0;
    const bool par3 = GetHolePar(header.currentHole) == 3;
    CellIndexToPoint(par3 ? gHoleInfo->teeCells[tee] : gHoleInfo->teeAimCells[tee], &reference);
  }
  const int32_t base = GetHeadingTo(&pin, &reference) - 0x0A00;
  Vec3 rough{};
  bool haveRough = false;
  // Far from the pin on the fairway first; then nearer and on any ground,
  // and after enough tries whatever the spot is.
  for (int n = 1;; ++n) {
    if (n >= 37 && n <= 41 && haveRough) {
      *spot = rough;
      return;
    }
    const float d = n <= 31 ? float(40 + Random15() % 20) : n <= 36 ? 50.0f : n <= 41 ? 10.0f : 3.3333f;
    const int32_t angle = base + Random15() % 0x1400;
    Vec3 at{pin.x - d * float(fixsin(angle)) / 65536.0f, pin.y - d * float(fixcos(angle)) / 65536.0f, 0.0f};
    at.z = GetTerrainHeight(at.x, at.y);
    const uint8_t lie = GetLieAt(at.x, at.y) >> 4;
    const bool take = lie == LIE_FAIRWAY || ((lie == LIE_GREEN || lie == LIE_FRINGE) && n >= 36) ||
                      ((lie == LIE_SAND || lie == LIE_BUNKER) && n >= 41) || (lie != LIE_ROUGH && n >= 51) ||
                      n >= 100;
    if (take) {
      *spot = at;
      return;
    }
    if (lie == LIE_ROUGH) rough = at, haveRough = true;
  }
}

void ShootoutGame::ApplyPlayoffSpot(const Vec3& spot) {
  for (int32_t i = 0; i < kRosterSlots; ++i)
    if (Player* p = roster->GetPlayer(i)) p->FreeScoreCard();
  uint16_t current = 3;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !p->InPlay()) continue;
    if (i < current) current = uint16_t(i == 0 ? 3 : i - 1);
  }
  SetCurrentPlayer(&header, current);
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !p->InPlay()) continue;
    BallState* b = p->GetBallState();
    b->flags &= ~(BALL_HOLED | BALL_LEAVING_PIN | BALL_WATER_LANDING | BALL_SAND_LANDING);
    b->SetPosition(spot);
    p->ballLiePoint = spot;
  }
  if (gHoleInfo) {
    Vec3 pin;
    GetPinPosition(&pin);
    Camera::SetEyePoint(&gMainCamera, spot);
    Camera::FacePoint(&gMainCamera, pin, 1);
  }
}

int ShootoutGame::FindNextToPlay(uint16_t* next) {
  const int found = Game::FindNextToPlay(next);
  if (*next == kHoleFinishedMark || !tieBreaker || shotsLeft == 0) return found;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !p->InPlay()) continue;
    uint32_t strokes = 0, putts = 0;
    p->GetHoleScore(&strokes, &putts);
    if (StrokeCount(strokes) == 0) {
      *next = uint16_t(i);
      return 1;
    }
  }
  *next = kRosterSlots;
  return 0;
}

int ShootoutGame::NoneHoled(int32_t* none) {
  *none = roster && roster->AnyStrokesThisHole() ? 0 : 1;
  if (tieBreaker) {
    if (*none)
      shotsLeft = uint16_t(roster ? roster->CountActive() : 0);
    else
      header.currentPlayer = uint16_t(header.currentPlayer == 0 ? 3 : header.currentPlayer - 1);
    *none = 0;
  }
  return *none;
}

void ShootoutGame::AfterShot() {
  if (gCurPlayer) gCurPlayer->ballLiePoint = gCurPlayer->GetBallState()->position;
  // The hole's end says kHoleFinishedMark when a tie-breaker is to come.
  uint16_t next = kRosterSlots;
  int32_t flag = 0;
  const int over = IsHoleOver(&next, &flag);
  if (NextTurnOfHole(over, next)) return;
  // The tie-breaker's own states go on.
  if (tieBreaker) return;
  int more = 0;
  const ErrorCode err = AdvanceHole(&more);
  if (!more && err == ERR_NONE) Post(GM_GAME_OVER);
  if (err != ERR_NONE) ErrorBox(err, 1);
}

int ShootoutGame::NextHole(uint16_t* round, uint16_t* hole) {
  *round = header.currentRound;
  *hole = header.currentHole;
  // One player left has won, whatever holes remain.
  if (uint32_t(*hole) + 1 < uint32_t(header.firstHole) + header.holeCount && *hole + 1 < kCourseHoles &&
      roster && roster->CountActive() > 1) {
    *hole = uint16_t(*hole + 1);
    return 1;
  }
  gameOver = 1;
  return 0;
}

int ShootoutGame::RecordHoleStats() {
  if (IsLocalTurn() && gCurPlayer && gCurPlayer->IsHuman()) return CheckBestShot();
  return ERR_NONE;
}

namespace {

int32_t LastStanding(Roster* roster) {
  int32_t slot = -1;
  if (!roster || roster->CountActive() != 1) return -1;
  for (int32_t i = 0; i < kRosterSlots; ++i)
    if (roster->GetPlayer(i) && roster->GetPlayer(i)->InPlay()) slot = i;
  return slot;
}

}  // namespace

void ShootoutGame::ShowHoleResults() {
  gInputBlocked = 0;
  ShowShootOutResults(LastStanding(roster));
  gInputBlocked = 1;
}

void ShootoutGame::ShowFinalResults() {
  gameOver = 1;
  ShowShootOutResults(LastStanding(roster));
}

void ShootoutGame::OnAfterHoleScreens() {
  if (gameOver) return;
  uint16_t loser = kRosterSlots;
  if (PickRandomIfNoHumans(&loser)) {
    // Only computer players left: one goes at each board.
    roster->GetPlayer(loser)->flags |= GOLFER_OUT;
    if (roster->CountActive() <= 1) {
      gameOver = 1;
      Post(GM_GAME_OVER);
    } else {
      ShowShootOutResults(-1);
    }
    return;
  }
  if (IsNetworkGame() && departures[0] >= 0) {
    departureDue = departures[0];
    Post(GM_PLAYER_LEFT, intptr_t(departures[0]));
    return;
  }
  PostAfterHoleState();
}

void ShootoutGame::ChooseHoles(int32_t players) {
  if (players < 2 || players > kRosterSlots) return;
  header.rounds = 1;
  header.holeCount = uint16_t(players - 1);
  header.firstHole = header.currentHole = uint16_t(Random15() % (19 - players));
}

int ShootoutGame::IsHost() {
  if (!IsNetworkGame()) return 1;
  if (hostId == 1) return Game::IsHost();
  return hostId == gLocalNetworkId ? 1 : 0;
}

void ShootoutGame::AddRandomPro() {
  if (roster) roster->ReadmitAll();  // the last game's losers play this one
  if (const int err = FillRosterWithPros(roster, &header, kRosterSlots); err != ERR_NONE) ErrorBox(int16_t(err), 0);
}

void ShootoutGame::StartRound() {
  // A match left during its tie-breaker (End game) would judge the new
  // match's first shots as tie-breaker shots.
  if (!holeRestarted) tieBreaker = 0, shotsLeft = 0;
  Game::StartRound();
}

void ShootoutGame::Reset() {
  Game::Reset();
  tieBreaker = 0;
  shotsLeft = 0;
}

void ShootoutGame::PlayerLeft(uint32_t id) {
  if (gameOver || !roster) return;
  int32_t slot = -1;
  for (int32_t i = 0; i < kRosterSlots && slot < 0; ++i)
    if (roster->GetPlayer(i) && roster->GetPlayer(i)->networkId == id) slot = i;
  if (slot < 0) return;
  Player* p = roster->GetPlayer(slot);
  const bool queued = departures[0] == int64_t(id) || departures[1] == int64_t(id);
  if (!queued && !(p->flags & GOLFER_LEFT) && IsNetworkGame() && IsLocalTurn()) {
    // The others hear of it from the turn's machine, and a barrier here
    // does not wait for the leaver.
    TellOthersOfDeparture(id);
    if (IsBarrierState(gGolfState) || gGolfState == GM_PLAYOFF_START) {
      uint8_t ack[8];
      putle32(ack, GM_ACK);
      putle32(ack + 4, gGolfState);
      if (const intptr_t b = MakeCommBlock(id, ack, sizeof ack)) Post(GM_ACK, b);
    }
  }
  if (!queued) {
    if (p->flags & GOLFER_LEFT) return;
    p->flags |= GOLFER_LEFT;
    if (tieBreaker && (p->flags & GOLFER_OUT)) {
      // Sitting the tie-breaker out: gone from both rosters now, handled
      // once the tie-breaker is over. A host that leaves hands the hosting
      // on at once: another round of the tie-breaker needs a host to draw
      // its spot.
      if (snapshot->CountActive() > 2 && hostId == id) ++hostId;
      roster->Deactivate(slot);
      if (Player* s = snapshot->GetPlayer(slot)) s->flags = (s->flags & ~GOLFER_ACTIVE) | GOLFER_LEFT;
      if (departures[0] < 0)
        departures[0] = id;
      else if (departures[1] < 0)
        departures[1] = id;
      return;
    }
  } else {
    // Its turn comes after the tie-breaker, with the results panel gone; a
    // word of it before (the link's and the turn machine's both come) is
    // a repeat.
    if (tieBreaker || departureDue != int64_t(id)) return;
    departureDue = -1;
    if (departures[0] == int64_t(id)) departures[0] = departures[1];
    departures[1] = -1;
  }
  // A golfer put out on an earlier hole only watched: his going changes
  // nothing of the hole in play.
  const bool wasOut = (p->flags & GOLFER_OUT) != 0;
  // During a tie-breaker those who sit it out are still in the game: the
  // snapshot counts them.
  if ((tieBreaker ? snapshot : roster)->CountActive() > 2 && hostId == id) ++hostId;
  roster->Deactivate(slot);
  p->flags |= GOLFER_LEFT | GOLFER_OUT;
  if (queued) {
    // Between holes: the next departure, else the after-hole decision.
    if (departures[0] >= 0)
      departureDue = departures[0], Post(GM_PLAYER_LEFT, intptr_t(departures[0]));
    else if (roster->CountActive() <= 1)
      gameOver = 1, Post(GM_GAME_OVER);
    else
      PostAfterHoleState();
    return;
  }
  if (wasOut) return;
  if (honourDue && !tieBreaker) {
    // Between holes (or before the first tee): the hole just played has
    // put its golfer out and the game has moved on to the next; advancing
    // again would skip that hole, or end the game with golfers still in
    // it. The leaver is out; the honour, when it was his, passes on.
    if (roster->CountActive() <= 1) {
      gameOver = 1;
      Post(GM_GAME_OVER);
    } else if (slot == header.currentPlayer) {
      PassHonour(id);
    }
    return;
  }
  if (tieBreaker) {
    shotsLeft = 0;
    tieBreaker = 0;
    snapshot->Deactivate(slot);
    if (Player* s = snapshot->GetPlayer(slot)) s->flags |= GOLFER_LEFT | GOLFER_OUT;
    roster->Assign(*snapshot);
  }
  roster->SortOrderOfPlay();
  SetCurrentPlayer(&header, roster->TakeNextInOrder());
  int more = 0;
  const ErrorCode err = AdvanceHole(&more);
  if (more) {
    if (view) view->RemoveOverlay();
  } else if (err == ERR_NONE) {
    Post(GM_GAME_OVER);
  }
}

void ShootoutGame::GolfMessage(uint32_t state, intptr_t data) {
  if (!roundRunning) return Game::GolfMessage(state, data);
  switch (state) {
    case GM_PLAYOFF_START:
      if (IsStepFromAnotherMachine(this, data)) return;
      gGolfState = state;
      if (!IsNetworkGame()) {
        Vec3 spot{};
        ChoosePlayoffSpot(&spot);
        ApplyPlayoffSpot(spot);
        Post(GM_PLAYOFF_TURN);
      } else {
        // Every machine waits for the host's spot; the host first makes
        // sure every machine has reached the tie-breaker.
        gCurrentScreen = nullptr;
        BeginWaitCursor();
        if (IsHost())
          StartBarrier(GM_PLAYOFF_START);
        else
          ArmKeepAlive();
      }
      return;
    case GM_PLAYOFF_HOST: {
      gGolfState = state;
      if (!IsHost()) return;
      Vec3 spot{};
      ChoosePlayoffSpot(&spot);
      uint8_t block[kPlayoffSpotBytes];
      putle32(block, kPlayoffSpotCode);
      std::memcpy(block + 4, &spot.x, 4);
      std::memcpy(block + 8, &spot.y, 4);
      std::memcpy(block + 12, &spot.z, 4);
      // The spot comes back to this machine as it does to the others.
      if (IsNetworkGame() && gComm)
        gComm->Broadcast(gLocalPlayer, block, sizeof block);
      else if (const intptr_t b = MakeCommBlock(gLocalNetworkId, block, sizeof block))
        Post(GM_PLAYOFF_SETUP, b);
      return;
    }
    case GM_PLAYOFF_SETUP: {
      gGolfState = state;
      OwnedCommBlock block(data);
      if (!block.valid() || block.length() != kPlayoffSpotBytes || block.Word(0) != kPlayoffSpotCode) return;
      // The spot is the host's to draw.
      if (IsNetworkGame() && block.sender() != gLocalNetworkId && block.sender() != hostId) return;
      Vec3 spot{};
      std::memcpy(&spot.x, block.payload() + 4, 4);
      std::memcpy(&spot.y, block.payload() + 8, 4);
      std::memcpy(&spot.z, block.payload() + 12, 4);
      if (!std::isfinite(spot.x) || !std::isfinite(spot.y) || !std::isfinite(spot.z)) return;
      ApplyPlayoffSpot(spot);
      SetWaitCursor(0);
      Post(GM_PLAYOFF_TURN);
      DisarmKeepAlive();
      return;
    }
    case GM_PLAYOFF_TURN: {
      uint16_t next = kRosterSlots;
      if (roster && roster->NextPlayerOfHole(&next)) {
        if (view) view->RemoveOverlay();
        NextTurn(next);
      }
      return;
    }
    case GM_PLAYER_LOST: {
      if (!IsNetworkGame()) return Game::GolfMessage(state, data);
      OwnedCommBlock block(data);
      uint32_t id = 0;
      if (!TakePlayerLost(block, &id) || id == gLocalNetworkId) return;
      if (IsHost() && gComm) gComm->DropPlayer(id);
      PlayerLeft(id);
      return;
    }
    case GM_PLAYER_LEFT:
      if (!IsNetworkGame()) return Game::GolfMessage(state, data);
      PlayerLeft(uint32_t(data));
      return;
    default:
      Game::GolfMessage(state, data);
  }
}
