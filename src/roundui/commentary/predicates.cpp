/*
 * Works out distances, heights, positions and score comparisons for the current shot from global
 * round state: gCurPlayer, gGame, the roster, the terrain cells and gTournamentStandings. Small
 * helpers at the top turn that state into plain values, with zero standing in when there is no
 * game or current player, and the public functions build on them. Nothing is cached between calls,
 * so a result holds only until the ball, hole or scorecards change. Positions are in yards and are
 * scaled to inches or feet on return.
 */
#include "roundui/commentary/predicates.h"

#include <cmath>

#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "round/ai/shot_plan.h"
#include "round/game/game_queries.h"
#include "round/game/tournament_standings.h"
#include "round/physics/ball_state.h"
#include "round/player/player.h"
#include "round/player/roster.h"

namespace {

Vec3 Pin() {
  Vec3 p{};
  CurrentPinPosition(&p);
  return p;
}

// Without a current player the ball counts as lying at the origin, so distances are then measured
// from there.
Vec3 Ball() { return gCurPlayer ? gCurPlayer->GetBallState()->position : Vec3{}; }

uint32_t CurrentRound() { return gGame ? CurrentGameHeader()->currentRound : 0; }
uint32_t CurrentHole() { return gGame ? CurrentGameHeader()->currentHole : 0; }

uint32_t Strokes(Player* p, uint32_t round, uint32_t hole) {
  uint32_t strokes = 0, putts = 0;
  // A missing player and a failed lookup both read as 0 strokes, so callers can't tell them from a
  // hole not yet started. The Golfer:: qualifier calls that class's version directly, bypassing
  // any override.
  if (!p || p->Golfer::GetHoleScore(round, hole, &strokes, &putts) != ERR_NONE) return 0;
  return StrokeCount(strokes);
}

// Dereferences p, so callers rule out empty roster slots first.
bool Holed(const Player* p) { return (p->GetBallState()->flags & BALL_HOLED) != 0; }

// Recorded strokes plus one while the ball is not yet in.
int32_t Projected(Player* p, uint32_t round, uint32_t hole) {
  return int32_t(Strokes(p, round, hole)) + (Holed(p) ? 0 : 1);
}

// Cells are stored row by row and the lie class sits in the high four bits. There is no bounds
// check: i and j must lie inside the grid.
uint8_t LieClassOfCell(int32_t i, int32_t j) { return gCells[i + j * gGridWidth].lie >> 4; }
bool IsGreenCell(int32_t i, int32_t j) {
  const uint8_t c = LieClassOfCell(i, j);
  return c == LIE_GREEN || c == LIE_FRINGE;
}

// The first hole index this round's streak and counts look back to.
uint32_t FirstCountedHole() {
  // Only round 0 honours firstHole; later rounds count from hole 0.
  if (!gGame) return 0;
  return CurrentGameHeader()->currentRound == 0 ? CurrentGameHeader()->firstHole : 0;
}

}  // namespace

int32_t GetCurrentHoleStrokes() { return int32_t(Strokes(gCurPlayer, CurrentRound(), CurrentHole())); }

float GetDistanceToPin() {
  const Vec3 d = Pin() - Ball();
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 36.0f;
}

// Truncates twice: 0.99 yards is 35.64 inches, cut to 35, and 35 / 36 gives 0.
int32_t GetWholeYardsToPin() { return int32_t(GetDistanceToPin()) / 36; }

float GetPinRise() { return (Pin().z - Ball().z) * 36.0f; }

float GetLandingPointRise(const Vec3& landingPoint) { return (landingPoint.z - Ball().z) * 3.0f; }

float GetBallX() { return Ball().x; }
float GetBallY() { return Ball().y; }
float GetPinX() { return Pin().x; }
float GetPinY() { return Pin().y; }

// Finds the first unbroken run of rows holding green or fringe, then the first unbroken run of
// columns within those rows, and returns the middle of that box. A separate green beyond a gap is
// ignored. With no grid loaded the result stays 0, 0.
void GetGreenCentre(float* x, float* y) {
  *x = 0.0f;
  *y = 0.0f;
  if (!gCells || gGridWidth <= 0 || gGridHeight <= 0) return;
  const int32_t w = gGridWidth, h = gGridHeight;
  auto rowHasGreen = [&](int32_t j) {
    for (int32_t i = 0; i < w; ++i)
      if (IsGreenCell(i, j)) return true;
    return false;
  };
  int32_t firstRow = 0;
  while (firstRow < h && !rowHasGreen(firstRow)) ++firstRow;
  if (firstRow == h) return;  // no green: the grid's centre
  // The end row and column are exclusive: green in rows 10 to 14 gives 10 and 15, so the corner
  // points enclose whole cells.
  int32_t endRow = firstRow + 1;
  while (endRow < h && rowHasGreen(endRow)) ++endRow;
  auto columnHasGreen = [&](int32_t i) {
    for (int32_t j = firstRow; j < endRow; ++j)
      if (IsGreenCell(i, j)) return true;
    return false;
  };
  int32_t firstColumn = 0;
  while (firstColumn < w && !columnHasGreen(firstColumn)) ++firstColumn;
  int32_t endColumn = firstColumn + 1;
  while (endColumn < w && columnHasGreen(endColumn)) ++endColumn;
  // A green reaching the last row or column ends at the grid's edge point.
  Vec3 a{}, b{};
  CellToPoint({firstColumn, firstRow}, &a);
  CellToPoint({endColumn, endRow}, &b);
  *x = a.x + (b.x - a.x) * 0.5f;
  *y = a.y + (b.y - a.y) * 0.5f;
}

namespace {
// Green centre minus a point, along x (axis 0) or y.
float FromGreenCentre(const Vec3& p, int axis) {
  float x, y;
  GetGreenCentre(&x, &y);
  // Positive when the centre lies on the + side of the point.
  return axis == 0 ? x - p.x : y - p.y;
}
}  // namespace

float GetGreenCentreToPinX() { return FromGreenCentre(Pin(), 0); }
float GetGreenCentreToPinY() { return FromGreenCentre(Pin(), 1); }
float GetGreenCentreToBallX() { return FromGreenCentre(Ball(), 0); }
float GetGreenCentreToBallY() { return FromGreenCentre(Ball(), 1); }

int32_t GetFairwayBand() {
  const Vec3 b = Ball();
  if ((GetLieAt(b.x, b.y) >> 4) != LIE_FAIRWAY) return kFairwayBandNone;
  // Walks along the ball's row in one-yard steps from a side of the grid until it meets fairway;
  // the step limit ends the walk if it meets none.
  auto edge = [&](float start, float step) {
    float x = start;
    for (int32_t n = 0; n < gGridWidth; ++n, x += step)
      if ((GetLieAt(x, b.y) >> 4) == LIE_FAIRWAY) return x;
    return x;
  };
  const int32_t high = int32_t(edge(gGridCentreX, -1.0f));
  const int32_t low = int32_t(edge(-gGridCentreX, 1.0f));
  const int32_t xb = int32_t(b.x);
  // Edges at 20 and -20 give a quarter of 10: x = 11 is high, 10 and -10 are middle, -11 is low.
  // The ball's x is truncated first, so 10.9 is still middle.
  const int32_t quarter = (high - low) / 4;
  if (xb > high - quarter) return kFairwayBandHigh;
  if (xb < low + quarter) return kFairwayBandLow;
  return kFairwayBandMiddle;
}

float EstimatePuttBreak() {
  if (!gCurPlayer) return 0.0f;
  const Vec3 b = Ball(), p = Pin();
  const Vec3 d = p - b;
  const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const float len = std::sqrt(d.x * d.x + d.y * d.y);
  // Level with the pin in plan there is no putt line, and the division by len below would fail.
  if (len == 0.0f) return 0.0f;
  // The roll runs on a copy, which leaves the round's own ball where it lies.
  BallState trial(*gCurPlayer->GetBallState());
  trial.StartMotion(gMainCamera);
  const Vec3 start = trial.position;
  // A step count, not the clock, ends the trial: the same answer on every
  // machine however fast it is.
  for (int32_t n = 0; n < kPuttBreakSteps && (trial.motion & MOTION_MOVING); ++n) {
    const Vec3 gone = trial.position - start;
    if (std::sqrt(gone.x * gone.x + gone.y * gone.y + gone.z * gone.z) >= distance) break;
    trial.Step(0.2f, gMainCamera);
  }
  // Unit vector pointing right of the putt line. For a putt toward -y it is (-1, 0), so a ball
  // ending on the -x side gives a positive break.
  const float nx = d.y / len, ny = -d.x / len;
  const Vec3 t = trial.position;
  return ((t.x - p.x) * nx + (t.y - p.y) * ny) * 36.0f;
}

int32_t GetScoreToParBeforeHole() {
  if (!gCurPlayer || !gGame) return 0;
  int32_t total = 0, part = 0;
  for (uint32_t r = 0; r < CurrentGameHeader()->currentRound; ++r)
    if (gCurPlayer->ScoreToPar(r, 0, kScoreHoles, &part) == ERR_NONE) total += part;
  if (gCurPlayer->ScoreToPar(CurrentRound(), CurrentGameHeader()->firstHole, CurrentHole(), &part) == ERR_NONE)
    total += part;
  return total;
}

void GetScoreStreak(int32_t* kind, int32_t* length) {
  const uint32_t round = CurrentRound(), hole = CurrentHole();
  *kind = int32_t(Strokes(gCurPlayer, round, hole)) + 1 - GetHolePar(hole);
  *length = 1;
  const uint32_t first = FirstCountedHole();
  // Stopping at h > first keeps the unsigned h - 1 from wrapping below zero.
  for (uint32_t h = hole; h > first; --h) {
    const uint32_t prev = h - 1;
    if (int32_t(Strokes(gCurPlayer, round, prev)) - GetHolePar(prev) != *kind) break;
    ++*length;
  }
}

void CountHolesAgainstPar(int32_t k, int32_t* count) {
  *count = 0;
  const uint32_t round = CurrentRound(), hole = CurrentHole();
  for (uint32_t h = FirstCountedHole(); h < hole; ++h) {
    const int32_t diff = int32_t(Strokes(gCurPlayer, round, h)) - GetHolePar(h);
    // Any k other than 1 is treated as -1. A past hole two under counts for k = 1 but not for -1.
    if (k == 1 ? diff != 0 : diff == -1) ++*count;
  }
  const int32_t now = int32_t(Strokes(gCurPlayer, round, hole)) + 1 - GetHolePar(hole);
  if (k == 1 ? now >= 1 : now >= -1) ++*count;
}

// total is n itself, empty slots included; only holed skips them.
void CountHoledBalls(int32_t n, int32_t* holed, int32_t* total) {
  *total = n;
  *holed = 0;
  if (!CurrentRoster()) return;
  for (int32_t i = 0; i < n; ++i) {
    const Player* p = CurrentRoster()->GetPlayer(i);
    if (p && Holed(p)) ++*holed;
  }
}

// Passing best also changes the scoring: without it, a ball still out counts one extra stroke;
// with it, recorded strokes are used. The current player's holed ball counts one more either way.
// With 4 strokes each, player 0 holed and current, and best given, the scores are 5 and 4, so
// player 1 leads.
void FindSkinsHoleLeader(uint32_t round, uint32_t hole, int32_t* index, int32_t* best) {
  int32_t low = 0x7FFFF;
  *index = -1;
  if (CurrentRoster())
    for (int32_t i = 0; i < kRosterSlots; ++i) {
      Player* p = CurrentRoster()->GetPlayer(i);
      if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
      int32_t s = int32_t(Strokes(p, round, hole));
      if (!Holed(p) && !best) ++s;
      if (p == gCurPlayer && Holed(p)) ++s;
      // A shared low clears the index, but a later, lower score can still claim it. If nobody is
      // active, best comes back as the starting 0x7FFFF.
      if (s == low) {
        *index = -1;
      } else if (s < low) {
        low = s;
        *index = i;
      }
    }
  if (best) *best = low;
}

void FindShootoutWorst(int32_t n, uint32_t round, uint32_t hole, int32_t* index, int32_t* tied) {
  int32_t worst = INT32_MIN;
  *index = n;
  *tied = 0;
  if (!CurrentRoster()) return;
  const int32_t current = CurrentGameHeader()->currentPlayer;
  for (int32_t i = 0; i < n; ++i) {
    Player* p = CurrentRoster()->GetPlayer(i);
    if (!p) continue;
    const int32_t s = Projected(p, round, hole);
    if (s == worst) {
      // On a tie the current player keeps the slot once found; otherwise the last tied player
      // takes it. With no players index stays n.
      if (*index != current) *index = i;
      *tied = 1;
    } else if (s > worst) {
      worst = s;
      *index = i;
      *tied = 0;
    }
  }
}

void GetTournamentPlace(int32_t rosterIndex, int32_t* place, int32_t* total, int32_t* tied,
                        int32_t* lowerTotal, int32_t* higherTotal) {
  *place = 0;
  *total = 0;
  *tied = 0;
  const TournamentStandings* st = gTournamentStandings;
  if (!st) return;
  const int32_t count = st->entrantCount < 0 ? 0
                        : st->entrantCount > kMaxTourEntrants ? kMaxTourEntrants
                                                              : st->entrantCount;
  // order holds entrant numbers by position and totals runs parallel to it, while tied is indexed
  // by entrant number. Hence the separate range check below.
  const int32_t entrant = kFirstRosterEntrant + rosterIndex;
  int32_t k = 0;
  while (k < count && st->order[k] != entrant) ++k;
  if (entrant >= 0 && entrant < kMaxTourEntrants) *tied = st->tied[entrant];
  if (k >= count) return;  // not in the standings
  const int32_t mine = st->totals[k];
  *total = mine;
  if (lowerTotal) *lowerTotal = mine;
  if (higherTotal) *higherTotal = mine;
  *place = 1;
  // Relies on totals being in ascending order. Each group of equal better totals counts once, at
  // its last entry: for -5, -5, -3, -2 a player on -2 is third. An entry level with the player
  // ends the scan, leaving higherTotal at the player's own total.
  for (int32_t j = 0; j < count; ++j) {
    if (j == k) continue;
    if (st->totals[j] < mine) {
      if (lowerTotal) *lowerTotal = st->totals[j];
      if (j + 1 >= count || st->totals[j] != st->totals[j + 1]) ++*place;
    } else {
      if (higherTotal && st->totals[j] > mine) *higherTotal = st->totals[j];
      break;
    }
  }
}

void GetFieldStanding(int32_t* best, int32_t* second, int32_t* place, int32_t* ties, int32_t round,
                      int32_t score) {
  const TournamentStandings* st = gTournamentStandings;
  int32_t totals[kTourFieldPros];
  int32_t holeLimit = int32_t(CurrentHole()) + 6;
  if (holeLimit > kTourHoles) holeLimit = kTourHoles;
  int32_t group = 0;
  for (int32_t p = 0; p < kTourFieldPros; ++p) {
    if (!st || !st->inField[p]) {
      // A high filler that sorts absent professionals behind realistic totals.
      totals[p] = 999;
      continue;
    }
    // The field plays in groups of four, each a hole behind the one before.
    if (holeLimit < kTourHoles) {
      // The limit rises by one after every four professionals in the field until it reaches
      // kTourHoles: on hole 0 the first four use 6, the next four 7.
      if (group == 4) {
        ++holeLimit;
        group = 0;
      }
      ++group;
    }
    int32_t sum = 0;
    for (int32_t r = 0; r < round && r < kMaxTourRounds; ++r) sum += st->GetScore(p, r, kTourHoles);
    totals[p] = sum + st->GetScore(p, round, holeLimit);
  }
  // Neighbours swap only when the later is strictly lower: ties keep order.
  for (int32_t i = 1; i < kTourFieldPros; ++i)
    for (int32_t j = kTourFieldPros - 1; j >= i; --j)
      if (totals[j] < totals[j - 1]) {
        const int32_t t = totals[j];
        totals[j] = totals[j - 1];
        totals[j - 1] = t;
      }
  int32_t scan = st ? st->entrantCount : 0;
  if (scan > kTourFieldPros) scan = kTourFieldPros;
  if (scan < 1) scan = 1;
  *best = totals[0];
  *ties = 0;
  for (int32_t i = 1; i < scan && totals[i] == *best; ++i) ++*ties;
  // second is left unwritten when every scanned total equals the best, so callers should
  // initialise it.
  for (int32_t i = 1; i < scan; ++i)
    if (totals[i] != *best) {
      *second = totals[i];
      break;
    }
  *place = 0;
  // place is the first sorted position with an equal total, not a dense rank: against -3, -3, -1 a
  // score of -1 is third. A score of -2 matches nothing and gives 0, while one below the best
  // gives 1.
  for (int32_t i = 0; i < scan; ++i)
    if (totals[i] == score) {
      *place = i + 1;
      break;
    }
  if (*best > score) *place = 1;
}
