// The ground model of a ball after each motion step: flight or contact,
// bounce or roll, the cup and its rim, course objects, the map's edge, out
// of bounds, water and rest; and the drop out of an object's footprint.
#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>

#include "course/load/hole_data.h"
#include "course/load/hole_objects.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "round/ai/trial_shots.h"
#include "round/game/game_queries.h"
#include "round/physics/ball_state.h"
#include "round/physics/flight.h"
#include "round/physics/launch.h"
#include "round/physics/surface.h"
#include "round/player/clubs.h"
#include "round/player/player.h"

namespace {

// At or above this speed GroundStep marks the step MOTION_FAST, without which a landing in sand
// cannot plug.
constexpr float kFastSpeed = 10.0f;
constexpr int kCollisionSubSteps = 15;
// Compared with the count before it is raised, so steps 1 to 31 pass and the 32nd slow step stops
// the ball.
constexpr int kSlowStepsAllowed = 30;
constexpr float kLostBelow = -6.0f;
// Highest clearance over the terrain that still counts as contact; anything above it is flight.
constexpr float kTouching = 0.03f;
constexpr float kCupRadius = 0.0667f;
constexpr float kDropSpeed = 2.8f;
constexpr float kRunOverSpeed = 6.0f;
constexpr float kRimRadius = 0.0806f;
constexpr float kRimSpeed = 3.2f;
constexpr uint8_t kRimContactsAllowed = 3;
// Radians, about five degrees.
constexpr float kRimTurn = 0.08723f;
constexpr float kBounceSpeed = 0.66667f;
constexpr float kPlugThreshold = 1.0471970f;
constexpr float kSampleOffset = 0.023f;
constexpr float kTan4Degrees = 0.0699268119f;
constexpr int32_t kDropMargin = 3;

constexpr Vec3 kZero{0.0f, 0.0f, 0.0f};

// A lie code the course names; 0 names none and matches no lie.
bool IsCourseLie(uint8_t lieByte, uint8_t code) { return code != 0 && lieByte == code; }
// Where play may not go on: water, out of bounds, lost, E.S.H. and the
// course's extra hazard.
bool IsOutOfPlayLie(uint8_t lie) {
  return IsWaterLie(lie) || IsLostBallLie(lie) || lie == (LIE_ESH << 4) || IsCourseLie(lie, gCourseExtraLie);
}

// The grid cell of a point, rounded to nearest (ties to even); false off the
// map. The ground step and the drop round half a unit away from zero first.
// A point too far out for the rounding is off the map.
inline bool CellOf(float x, float y, bool halfOffset, int32_t* index) {
  // Written as negated comparisons so that a NaN coordinate fails them too and counts as off the
  // map.
  if (!(std::fabs(x) < 1.0e8f) || !(std::fabs(y) < 1.0e8f)) return false;
  if (halfOffset) {
    // With a grid centre of 80, x = 0.2 becomes 0.7 and lands in column 79, where plain rounding
    // gives column 80.
    x = x >= 0.0f ? x + 0.5f : x - 0.5f;
    y = y >= 0.0f ? y + 0.5f : y - 0.5f;
  }
  // Columns run against x and rows run with y, so a step of +1 in x is one column less.
  const int32_t i = RoundToInt(gGridCentreX - x), j = RoundToInt(gGridCentreY + y);
  if (i < 0 || i > gGridWidth - 1 || j < 0 || j > gGridHeight - 1) return false;
  *index = i + j * gGridWidth;
  return true;
}

// The cup of the game in play; false with no game (and so no pin).
bool PinPosition(Vec3* pin) {
  *pin = {0.0f, 0.0f, 0.0f};
  if (!gGame) return false;
  CurrentPinPosition(pin);
  return true;
}
Vec3 PinPosition() {
  Vec3 pin;
  PinPosition(&pin);
  return pin;
}

uint32_t CurrentClub() { return gCurPlayer ? gCurPlayer->club : CLUB_DRIVER; }

Vec3 UnitNormalAt(float x, float y) {
  Vec3 n;
  GetTerrainNormal(&n, x, y);
  return Unit(n);
}

void AddGroundContact(BallState* b) {
  uint32_t c = b->GetGroundContacts();
  // The count holds at 255 instead of wrapping.
  if (c < 255) ++c;
  b->motion = (b->motion & ~MOTION_CONTACTS_MASK) | (c << MOTION_CONTACTS_SHIFT);
}

void SetLieDetail(BallState* b, uint32_t detail) {
  b->motion = (b->motion & ~MOTION_LIE_DETAIL_MASK) | (detail & MOTION_LIE_DETAIL_MASK);
}

float HorizontalDistance(Vec3 a, Vec3 b) { return HorizontalLength(a - b); }

}  // namespace

// The picture that stands for an object: its own, or its alias's.
const ObjectPicture* GetObjectPicture(uint8_t id) {
  if (!gObjectPictures || id >= kHoleObjectTypes) return nullptr;
  uint8_t from = id;
  // An alias is followed one step only, never through a chain; zero or an out-of-range value
  // leaves the object its own picture.
  if (gHoleObjects && gHoleObjects[id].alias > 0 && gHoleObjects[id].alias < kHoleObjectTypes)
    from = static_cast<uint8_t>(gHoleObjects[id].alias);
  const ObjectPicture* p = &gObjectPictures[from];
  return p->pixels ? p : nullptr;
}

int IsObjectPixelSolid(const ObjectPicture* pic, int32_t column, int32_t row) {
  if (!pic || !pic->pixels) return 0;
  if (column < 0 || row < 0 || column >= pic->width || row >= pic->height || pic->stride < pic->width) return 0;
  // Widened to 64 bits before multiplying, so a large row and stride cannot wrap back into the
  // valid range.
  const uint64_t at = static_cast<uint64_t>(row) * static_cast<uint64_t>(pic->stride) + static_cast<uint64_t>(column);
  if (at >= pic->pixelBytes) return 0;
  return pic->pixels[at] != kClearObjectPixel ? 1 : 0;
}

// Maps a point beside an object to a picture pixel, using one scale for both axes: picture rows
// per yard of object height. A 40-row picture of an object 2.5 high has 16 pixels a yard, so a
// point 1.0 above a base row of 39 falls on row 23. The side decides whether distance from the
// axis runs right or left of the centre column.
void ProjectToObjectPicture(const ObjectPicture* pic, int side, float height, float across, float above,
                            int32_t* column, int32_t* row) {
  // Held far outside any picture but well inside int32, so that a
  // degenerate object (a height of almost nothing) cannot wrap the sums.
  auto held = [](float v) { return v > 1.0e6f ? 1.0e6f : v < -1.0e6f ? -1.0e6f : v; };
  const float q = static_cast<float>(pic->height) / height;
  const float c = static_cast<float>(pic->centreColumn);
  *column = RoundToInt(held(side == 0 ? c + across * q : c - across * q));
  const int64_t row64 = static_cast<int64_t>(pic->baseRow) - RoundToInt(held(above * q));
  *row = static_cast<int32_t>(row64 < INT32_MIN ? INT32_MIN : row64 > INT32_MAX ? INT32_MAX : row64);
}

// Answers a hit by turning the horizontal velocity and scaling it by kh, and the vertical by k;
// then every object but the airborne flagstick also clears the spin and halves what is left.
// Angles count 65536 to the turn. Ids outside the three cases get only the clearing and halving.
void ResolveObjectCollision(BallState* b, int32_t cell, float sideOffset) {
  (void)cell;
  const uint8_t id = b->lastHitObject;
  Vec3& v = b->velocity;
  const int32_t a = AngleOfVector(v.x, v.y);
  const bool onGround = (b->flags & BALL_ON_GROUND) != 0;
  float k = 0.0f, kh = 0.0f;
  int32_t delta = 0;
  bool turn = false;
  if (id >= 0x60 && id <= 0x7F) {
    k = kh = 0.3f;
    // A falling ball is thrown back up: -4 becomes 8, then 2.4 after k and 1.2 after the final
    // halving.
    if (v.z < 0.0f) v.z = -2.0f * v.z;
    // The low four bits of the incoming angle pick one of sixteen turns, 11.25 degrees apart, so a
    // small change of direction scatters the ball differently while the same angle repeats the
    // same result.
    delta = (a & 0xF) * 2048;
    turn = true;
  } else if (id == PIN_FLAG1) {
    if (!onGround) return;  // a flagstick hit in the air changes nothing
    k = kh = 0.4f;
    delta = 0x2000;
    turn = true;
  } else if (id >= 0x20 && id <= 0x4F) {
    if (onGround) {
      k = kh = 0.6f;
      delta = 0x4E38;
    } else {
      k = 0.5f;
      // The turn shrinks from about 60 degrees at the centre to none at the edge, while the
      // horizontal speed kept grows with the offset. At offset 0.5 the ball turns about 30 degrees
      // and keeps a quarter of its horizontal speed, an eighth after the final halving. The floor
      // of 0.1 keeps a dead-centre hit from losing all of it.
      delta = static_cast<int32_t>(static_cast<float>(0x2AAA) * (1.0f - sideOffset));
      kh = k * (sideOffset > 0.1f ? sideOffset : 0.1f);
    }
    turn = true;
  }
  if (turn) {
    const int32_t theta = a + delta;
    const float h = HorizontalLength(v) * kh;
    v.x = h * static_cast<float>(fixcos(theta)) / 65536.0f;
    v.y = h * static_cast<float>(fixsin(theta)) / 65536.0f;
    v.z = v.z * k;
  }
  b->spin = kZero;
  v = v * 0.5f;
}

// Tests one point against the object whose footprint covers its cell, first by cheap rules on id,
// height and reach, then by the pixels of its picture. A hit is recorded in motion and
// lastHitObject and, outside a trial, answered at once through ResolveObjectCollision.
// BALL_COLLIDED is left to GroundStep, which sets it from the result.
int BallState::TestCollision(Vec3 p, const Camera& view) {
  // A hit already noted is reported again without being answered again.
  if (flags & BALL_COLLIDED) return 1;
  int32_t cell;
  if (!gCells || !CellOf(p.x, p.y, false, &cell)) return 0;
  if (gCells[cell].object == 0) return 0;
  const int32_t home = FindObjectCell(cell);
  const uint8_t id = gCells[home].object;
  if (id & kFootprintFlag) return 0;  // a broken footprint leads to no object
  if (static_cast<int32_t>(id) >= gObjectIdLimit || !gHoleObjects) return 0;
  if (IsPinFlag(id)) {
    const uint16_t placement = gGame && CurrentGameHeader()->pinPlacement < kPinPlacements ? CurrentGameHeader()->pinPlacement : 0;
    // Only the flag at the placement in play is solid; flags on the other pin cells are passed
    // through.
    if (!gHoleInfo || home != gHoleInfo->pinCells[placement]) return 0;
    if (gCurPlayer && gCurPlayer->IsOnGreen()) return 0;
    if (id == PIN_FLAG1 && gAiTrialFlight) return 0;
  }
  if (id >= TEE_AIM_1 && id <= TEE_AIM_3) return 0;
  const HoleObject& object = gHoleObjects[id];
  // Height is 16.16 fixed point, so this asks for at least 3 whole yards.
  if (id >= 0x20 && id <= 0x4F && (object.height >> 16) > 2) flags |= BALL_HIT_TALL_OBJECT;

  Vec3 base;
  CellIndexToPoint(home, &base);
  // The object's base must lie deeper in the view than eyeDistance, so what stands between the eye
  // and its pivot is not hit.
  if (!(Camera::WorldToCamera(&view, base).z > view.eyeDistance)) return 0;
  const Vec3 r = p - base;
  const float height = FixedToFloat(object.height);
  if (r.z <= 0.0f || r.z >= height) return 0;
  // Only the half circle around the base chosen by the camera heading can hit; its two quarters
  // select the side of the picture.
  const int32_t rel = (AngleOfVector(r.x, r.y) - 0x8000 - view.heading) & 0xFFFF;
  int side;
  if (rel >= 0xC000) side = 1;
  else if (rel <= 0x4000) side = 0;
  else return 0;
  // The full horizontal distance is used, not its part across the view, so the picture acts as if
  // swung around the object's axis.
  const float across = HorizontalLength(r);
  if (!(across < FixedToFloat(object.widthFactor) * height)) return 0;

  const ObjectPicture* pic = GetObjectPicture(id);
  if (!pic || pic->height <= 0) return 0;
  int32_t column, row, column2, row2;
  ProjectToObjectPicture(pic, side, height, across, r.z, &column, &row);
  ProjectToObjectPicture(pic, side, height, across, r.z + kSampleOffset, &column2, &row2);
  // The rows covered by kSampleOffset at this scale. Zero means the offset stays within one row
  // and a single pixel decides; otherwise the four pixels that far above, left, right and below
  // are tried.
  const int32_t dr = static_cast<int32_t>(std::clamp<int64_t>(int64_t{row} - row2, -1000000, 1000000));
  int32_t hitColumn = column;
  bool hit = false;
  if (dr == 0) {
    hit = IsObjectPixelSolid(pic, column, row) != 0;
  } else {
    const int64_t probes[4][2] = {{column, int64_t{row} - dr}, {int64_t{column} - dr, row},
                                  {int64_t{column} + dr, row}, {column, int64_t{row} + dr}};
    for (const auto& q : probes) {
      // Checked in 64 bits before narrowing, since a wrapped coordinate could land inside the
      // picture.
      if (q[0] < INT32_MIN || q[0] > INT32_MAX || q[1] < INT32_MIN || q[1] > INT32_MAX) continue;
      if (IsObjectPixelSolid(pic, static_cast<int32_t>(q[0]), static_cast<int32_t>(q[1]))) {
        hit = true;
        hitColumn = static_cast<int32_t>(q[0]);
        break;
      }
    }
  }
  if (!hit) return 0;
  const int64_t c = pic->centreColumn;
  // The offset is measured against the picture's width on the side that was hit, so an off-centre
  // axis still gives 0 at the centre: column 1 with the centre at 2 gives 0.5.
  const int64_t extent = hitColumn < c ? c : int64_t{pic->width} - c;
  const int64_t off = hitColumn < c ? c - hitColumn : hitColumn - c;
  float x = extent > 0 ? static_cast<float>(off) / static_cast<float>(extent) : 0.0f;
  if (x > 1.0f) x = 1.0f;
  motion = x <= 0.1f ? motion | MOTION_HIT_CENTRE : motion & ~MOTION_HIT_CENTRE;
  motion = height >= 1.0f ? motion | MOTION_HIT_HIGH_OBJECT : motion & ~MOTION_HIT_HIGH_OBJECT;
  lastHitObject = id;
  // A trial keeps its velocity and spin; only the record of the hit is written.
  if (!(motion & MOTION_TRIAL)) ResolveObjectCollision(this, cell, x);
  return 1;
}

// Settles one step against the terrain: height and lie first, then the records of landing, last
// playable point and pin distance, and only for a ball in contact the cup, the rim and finally
// roll or bounce. The speed s is taken on entry, so the cup and rim rules judge the speed the ball
// arrived with.
void BallState::GroundForces(const Camera& view) {
  const float s = Length(velocity);
  motion &= ~MOTION_ROLLING;
  flags &= ~BALL_ON_GROUND;
  float h = GetTerrainHeight(position.x, position.y);
  float dz = position.z - h;

  // A trial's long Euler step can end under the ground: look back along
  // the step for the point nearest to touching it.
  if (dz < 0.0f && (motion & MOTION_MOVING) && (motion & MOTION_TRIAL)) {
    // Walks back in fifths, the last one being the step's start. A point wins if it is less deep
    // than the best so far and no more than kTouching above ground: from 0.5 under, a point 0.2
    // under is taken, one 0.1 above is not.
    const Vec3 step = (stepStart - position) * 0.2f;
    float best = dz;
    Vec3 q = position;
    for (int k = 0; k < 5; ++k) {
      q = q + step;
      const float hq = GetTerrainHeight(q.x, q.y);
      const float d = q.z - hq;
      if (-d < std::fabs(best) && d <= kTouching) {
        position = q;
        best = dz = d;
        h = hq;
      }
    }
  }

  const uint8_t lie = GetLieAt(position.x, position.y) & 0xF0;
  SetLie(lie >> 4);

  if (velocity.z < 0.0f) {
    const Vec3 eye = view.focus;
    // Landing flags need a descending ball past three quarters of the distance from the camera
    // focus to the aim point, for example beyond 150 of 200 yards.
    if (Length(position - eye) > 0.75f * Length(gAimPoint - eye)) {
      if (IsWaterLie(lie)) flags |= BALL_WATER_LANDING;
      else if (IsSandLie(lie)) flags |= BALL_SAND_LANDING;
    }
  }
  if (position.z < h) position.z = h;
  // Recorded in flight as well as on the ground, from the lie beneath the ball.
  if ((motion & MOTION_MOVING) && !IsOutOfPlayLie(lie) && GetSurfaceRow(lie).playable) lastPlayablePoint = position;
  groundPoint = {position.x, position.y, h};

  Vec3 pin;
  const bool hasPin = PinPosition(&pin);
  const float d = hasPin ? HorizontalDistance(position, pin) : lastPinDistance;
  if (hasPin) {
    if (d > lastPinDistance) flags |= BALL_LEAVING_PIN;
    lastPinDistance = d;
  }

  // dz still holds the clearance from before the ball was lifted to the surface, so a ball that
  // ended under the ground goes on as a contact.
  if (dz > kTouching) {
    if (velocity.z <= 0.0f) motion |= MOTION_DESCENDING;
    return;
  }
  flags = (flags & ~BALL_HOLED) | BALL_ON_GROUND;

  // While the hop lasts the cup and rim tests are skipped, so the ball cannot drop or hop again
  // until a real bounce clears the flag.
  if (motion & MOTION_CUP_HOP) {
    if (IsWaterLie(lie)) {
      velocity = kZero;
      return;
    }
  } else if (hasPin && d <= kCupRadius) {
    if (s <= kDropSpeed) {
      flags |= BALL_HOLED;
      Stop();
      return;
    }
    if (s < kRunOverSpeed) {
      // Too fast to drop, too slow to run over: the ball hops off the lip.
      const float t = 8.8f - s < s ? 8.8f - s : s;
      motion = (motion & ~MOTION_ROLLING) | MOTION_CUP_HOP;
      velocity.x = velocity.x * (1.0f - t / 18.0f);
      velocity.y = velocity.y * (1.0f - t / 18.0f);
      velocity.z = t / 5.0f;
      flags &= ~BALL_ON_GROUND;
      return;
    }
  } else if (hasPin && d <= kRimRadius && rimContacts < kRimContactsAllowed && s <= kRimSpeed) {
    // The turn goes to the side the pin lies on, seen from the step's start. For a ball moving
    // along +x with the pin toward -y, aPin is below aStep and the heading drops by kRimTurn. The
    // ball then goes on to the roll or bounce below.
    const Vec3 step = position - stepStart, toPin = pin - stepStart;
    const float aStep = AngleOfVectorRad(step.y, step.x), aPin = AngleOfVectorRad(toPin.y, toPin.x);
    const float aV = AngleOfVectorRad(velocity.y, velocity.x);
    const float heading = aPin < aStep ? aV - kRimTurn : aV + kRimTurn;
    const float hl = HorizontalLength(velocity);
    velocity.x = hl * CosOfRadians(heading);
    velocity.y = hl * SinOfRadians(heading);
    velocity = Unit(velocity) * s;
    ++rimContacts;
    motion |= MOTION_RIM_DEFLECTED;
  }

  const Vec3 n = UnitNormalAt(position.x, position.y);
  const float vn = Dot(velocity, n);
  motion &= ~MOTION_ROLLING;
  // Too gentle a meeting to bounce. A ball leaving the surface faster than kBounceSpeed is left
  // alone; otherwise its velocity across the slope is removed and it rolls.
  if (vn >= 0.0f || std::fabs(vn) <= kBounceSpeed) {
    if (motion & MOTION_CUP_HOP) {
      flags &= ~BALL_ON_GROUND;
      return;
    }
    if (std::fabs(vn) > kBounceSpeed) return;
    velocity = velocity - vn * n;
    position.z = h;
    motion |= MOTION_ROLLING;
    return;
  }

  float e = GetSurfaceBounce(lie);
  // A negative power counts as full. Less power draws the club's factors toward neutral: at half
  // power a bounce factor of 0.6 acts as 0.8, and a roll factor of 1.25 as 1.0.
  const float r = power < 0.0f ? 1.0f : power;
  motion &= ~MOTION_CUP_HOP;
  const uint32_t club = CurrentClub();
  float cB = GetClubBounceFactor(club), cR = GetClubRollFactor(club);
  if (cR >= 1.0f) cR = 0.75f + (cR - 0.75f) * r;
  const float f = GetSurfaceFactor1(lie) * cR;
  if (cB < 1.0f) cB = 1.0f - (1.0f - cB) * r;
  e = e * cB;
  Vec3 vt = velocity - vn * n;
  // Friction takes the fraction f of the speed along the surface, then spin adds its own push.
  vt = (1.0f - f) * vt + ComputeMagnusTerm(*this, spin, n);
  const float rate = Length(spin);
  float left = rate - 0.3f * kSpinCoupling * f * Length(vt);
  if (left < kMinimumSpin) left = 0.0f;
  // The spin keeps its axis and only loses rate; the zero test avoids dividing by it.
  spin = rate == 0.0f ? kZero : (left / rate) * spin;
  // vn is negative here, so this sends the ball back out: -10 with e at 0.4 leaves at 4.
  velocity = vt - (e * vn) * n;
  AddGroundContact(this);

  if (IsSandLie(lie)) {
    // The sine of the angle at which the ball leaves the sand is itself used as an angle in
    // radians. The threshold is met when q is a little over 0.30 in size, a climb of roughly 17.5
    // degrees or more.
    const float q = Dot(Unit(velocity), n);
    const float c = static_cast<float>(fixcos(RoundToInt(q * 65536.0f / 6.28318530718f))) / 65536.0f;
    if (1.0f / c >= kPlugThreshold && (motion & MOTION_FAST)) {
      // Stop keeps this detail, because GetSlopeLie writes none for lies other than fairway and
      // the two roughs.
      SetLieDetail(this, LIE_DETAIL_BURIED);
      Stop();
    }
  }
}

// Runs one step's ground rules after the motion has been applied: the map's edge, contact, objects
// along the path, then the reasons to come to rest. It needs stepStart to hold the position before
// the motion. A step that reaches the end leaves the ball marked as moving.
void BallState::GroundStep(const Camera& view, float dt) {
  const float s = Length(velocity);
  int32_t cell;
  if (!CellOf(position.x, position.y, true, &cell)) {
    SetLie(LIE_OB);
    if (velocity.z <= 0.0f) motion |= MOTION_DESCENDING;
    if (position.z <= kLostBelow) Stop();
    return;
  }
  // Set before GroundForces, which reads it for plugging after the bounce has already changed the
  // velocity.
  motion = s >= kFastSpeed ? motion | MOTION_FAST : motion & ~MOTION_FAST;
  GroundForces(view);
  if (flags & BALL_HOLED) {
    Stop();
    return;
  }
  // Without this return a plugged ball would be marked as moving again at the end.
  if (!(motion & MOTION_MOVING) && (GetLieDetail() == LIE_DETAIL_BURIED)) return;

  // One fifteenth of the step, matching kCollisionSubSteps, so the last sample is the end
  // position; a 3-yard step is sampled every 0.2 yards.
  const Vec3 delta = (position - stepStart) * 0.06666667f;
  Vec3 p = stepStart;
  int hit = (flags & BALL_COLLIDED) ? 1 : 0;
  for (int k = 0; k < kCollisionSubSteps && !hit; ++k) {
    p = p + delta;
    hit = TestCollision(p, view);
  }
  // A hit from an earlier step starts the loop as done, so the flag carries on from step to step.
  flags = hit ? flags | BALL_COLLIDED : flags & ~BALL_COLLIDED;

  const uint8_t lie = GetLieByte();
  const bool onGround = (flags & BALL_ON_GROUND) != 0;
  // On a face that holds the ball each step drops it onto the slope again
  // (or flips its velocity to and fro across it): the speed it meets the
  // ground with stays above the stopping speed while the ball hardly moves,
  // and it crept on to the step cap. How far the step took it counts too.
  const float moved = dt > 0.0f ? Length(position - stepStart) / dt : s;
  const float slow = moved < s ? moved : s;
  if (GetSurfaceRow(lie).stopSpeed >= slow && onGround) {
    const uint8_t before = slowSteps;
    // Faster steps do not reset the count here, so slow steps need not follow one another.
    if (slowSteps < 255) ++slowSteps;
    if (before > kSlowStepsAllowed) {
      Stop();
      return;
    }
  }
  if (IsLostBallLie(lie) && onGround && !(motion & MOTION_TRIAL)) {
    Stop();
    return;
  }
  if (IsWaterLie(lie) && onGround) {
    motion |= MOTION_IN_WATER;
    Stop();
    return;
  }
  motion = (motion & ~MOTION_IN_WATER) | MOTION_MOVING;
}

void BallState::Stop() {
  velocity = kZero;
  spin = kZero;
  // Works from the lie stored by the step, before it is read afresh below. With no game the pin is
  // taken as the map's origin.
  GetSlopeLie(PinPosition());
  flags |= BALL_ON_GROUND;
  motion &= ~MOTION_MOVING;
  position.z = GetTerrainHeight(position.x, position.y);
  SetLie(GetLieAt(position.x, position.y) >> 4);
}

// Lays the line to the pin onto the ground plane and rates its slope. A rise of 0.1 a yard passes
// the four-degree limit of about 0.07 and is uphill; only when the line itself is within the limit
// is the slope across it judged. If both are flatter, the stored detail stays as it was.
float BallState::GetSlopeLie(Vec3 pin) {
  const uint32_t lie = GetLie();
  if (lie != LIE_FAIRWAY && lie != LIE_ROUGH && lie != LIE_HEAVY_ROUGH) return 0.0f;
  const Vec3 d = pin - position;
  const Vec3 n = UnitNormalAt(position.x, position.y);
  const Vec3 dp = d - Dot(d, n) * n;
  const float t = SlopeRatio(dp);
  if (t > kTan4Degrees) SetLieDetail(this, LIE_DETAIL_UPHILL);
  else if (t < -kTan4Degrees) SetLieDetail(this, LIE_DETAIL_DOWNHILL);
  else {
    const float t2 = SlopeRatio(Cross(dp, n));
    if (t2 > kTan4Degrees) SetLieDetail(this, LIE_DETAIL_SIDEHILL_A);
    else if (t2 < -kTan4Degrees) SetLieDetail(this, LIE_DETAIL_SIDEHILL_B);
    return t2;
  }
  return t;
}

// Works on a copy of the position and writes it back only when each move ended on the map and on a
// lie in play; otherwise the ball stays where it was and Stop is not called.
void BallState::DropToLegalSpot() {
  if (motion & MOTION_TRIAL) return;
  if (!gCells) return;
  const float limX = gGridCentreX - static_cast<float>(kDropMargin);
  const float limY = gGridCentreY - static_cast<float>(kDropMargin);
  Vec3 p = position;
  p.x = p.x > limX ? limX : p.x < -limX ? -limX : p.x;
  p.y = p.y > limY ? limY : p.y < -limY ? -limY : p.y;
  // Fixed before the first move, so that the default sideways step, toward the middle of the map,
  // cannot turn back on the second.
  const bool side = p.x > 0.0f;
  for (int move = 0; move < 2; ++move) {
    int32_t cell;
    if (!CellOf(p.x, p.y, true, &cell)) return;
    const uint8_t own = gCells[cell].object;
    if (own == 0) break;
    const uint8_t id = gCells[FindObjectCell(cell)].object;
    if (id >= PIN_FLAG1 && id <= PIN_HOLE) break;
    // The cell's own byte gives the direction, not the object's id: each listed footprint code is
    // one step along an axis or a diagonal. The object's home cell has none of these codes and
    // takes the default.
    switch (own) {
      case 0x81: p.y -= 1.0f; break;
      case 0x82: p.y += 1.0f; break;
      case 0x84: p.x += 1.0f; break;
      case 0x85: p.x += 1.0f, p.y -= 1.0f; break;
      case 0x86: p.x += 1.0f, p.y += 1.0f; break;
      case 0x88: p.x -= 1.0f; break;
      case 0x89: p.x -= 1.0f, p.y -= 1.0f; break;
      case 0x8A: p.x -= 1.0f, p.y += 1.0f; break;
      default: p.x += side ? -1.0f : 1.0f; break;
    }
    int32_t moved;
    if (!CellOf(p.x, p.y, true, &moved)) return;
    if (IsOutOfPlayLie(GetLieAt(p.x, p.y) & 0xF0)) return;
  }
  position = p;
  Stop();
}
