#include "round/physics/flight.h"

#include <cassert>
#include <cmath>

#include "course/terrain/terrain.h"
#include "round/physics/ball_state.h"
#include "round/physics/surface.h"
#include "round/player/clubs.h"
#include "round/player/player.h"

float GetLiftCoefficient(const BallState& ball, float spinRate) {
  (void)ball;
  if (spinRate < 0.0f) return 0.0f;
  if (spinRate < 16.67f) return 0.0033f * spinRate;
  return 1.1f * (0.05f + 0.00086f * (spinRate - 16.67f));
}

namespace {

// A vector of the step's own precision: float for trial flights, double for
// every other (the same operations as Vec3, with no contraction).
template <typename T>
struct V3 {
  T x, y, z;
};
template <typename T>
V3<T> operator+(V3<T> a, V3<T> b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
template <typename T>
V3<T> operator-(V3<T> a, V3<T> b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
template <typename T>
V3<T> operator*(T s, V3<T> v) {
  return {v.x * s, v.y * s, v.z * s};
}
template <typename T>
T DotT(V3<T> a, V3<T> b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
template <typename T>
V3<T> CrossT(V3<T> a, V3<T> b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
template <typename T>
T LengthT(V3<T> v) {
  return std::sqrt(DotT(v, v));
}
template <typename T>
V3<T> UnitT(V3<T> v) {
  const T l = LengthT(v);
  if (l == T(0)) return {T(0), T(0), T(0)};
  return {v.x / l, v.y / l, v.z / l};
}
template <typename T>
V3<T> From(Vec3 v) {
  return {T(v.x), T(v.y), T(v.z)};
}
template <typename T>
Vec3 ToVec(V3<T> v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

template <typename T>
V3<T> AeroForce(V3<T> g, V3<T> n, V3<T> v, V3<T> w, V3<T> u, T drag, T windTerm, T lift, T mu, T k) {
  const V3<T> across = UnitT(CrossT(w, v));
  const T speed = LengthT(v);
  V3<T> friction{T(0), T(0), T(0)};
  if (speed < T(kFrictionSwitchSpeed)) {
    if (speed != T(0)) friction = (-mu * LengthT(n) / speed) * v;
  } else {
    friction = (-mu * k) * v;
  }
  return g + n - (k * drag * speed) * v + (k * windTerm) * u + (k * lift * speed * speed) * across + friction;
}

// The spin after it has lost rate x |v| x dt of its rate; below the minimum
// it is zero.
template <typename T>
V3<T> SpinAfterLoss(V3<T> w, T loss) {
  const T rate = LengthT(w);
  T left = rate - loss;
  if (left < T(kMinimumSpin)) left = T(0);
  if (rate == T(0)) return {T(0), T(0), T(0)};
  return (left / rate) * w;
}

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// 0x3E2AAAA6, a little below 1/6: the weight of the three stages.
constexpr float kSixth = 0.1666666f;

// The motion step itself, in the precision T. Leaves the new position,
// velocity and spin in the ball.
template <typename T>
void Integrate(BallState* b, T dt) {
  V3<T> v = From<T>(b->velocity);
  V3<T> w = From<T>(b->spin);
  V3<T> n{T(0), T(0), T(0)}, u{T(0), T(0), T(0)};
  T mu = T(0), lift = T(0);
  const V3<T> g = From<T>(b->gravity);
  if (b->motion & MOTION_ROLLING) {
    Vec3 normal;
    GetTerrainNormal(&normal, b->position.x, b->position.y);
    const V3<T> un = UnitT(From<T>(normal));
    n = (-DotT(g, un)) * un;
    const uint32_t club = gCurPlayer ? gCurPlayer->club : CLUB_DRIVER;
    mu = T(GetClubFrictionFactor(club)) * T(GetSurfaceFactor2(b->GetLieByte()));
    w = SpinAfterLoss(w, T(kSpinCoupling) * T(kInverseMass) * LengthT(v) * mu * dt);
    // The spin's bite, from the same f32 helper the bounce uses.
    const V3<T> m = From<T>(ComputeMagnusTerm(*b, ToVec(w), ToVec(un)));
    v = v + dt * m;
  } else if (!(b->flags & BALL_COLLIDED) || (b->motion & MOTION_TRIAL)) {
    u = From<T>(b->wind);
    w = SpinAfterLoss(w, T(kSpinCoupling) * T(kInverseMass) * LengthT(v) * T(b->dragTerm) * dt);
    lift = T(b->liftTerm);
  }
  const T drag = T(b->dragTerm), windTerm = T(b->windTerm), k = T(kInverseMass);
  auto a = [&](V3<T> at) { return AeroForce(g, n, at, w, u, drag, windTerm, lift, mu, k); };
  V3<T> p = From<T>(b->position);
  if (b->motion & MOTION_TRIAL) {
    const V3<T> vNew = v + dt * a(v);
    b->flightTime += static_cast<float>(dt);
    p = p + dt * vNew;
    v = vNew;
  } else {
    const V3<T> kx0 = dt * v;
    const V3<T> kv0 = dt * a(v);
    const V3<T> mid = v + T(0.5) * kv0;
    const V3<T> kx1 = dt * mid;
    const V3<T> kv1 = dt * a(mid);
    const V3<T> end = v + kv1;
    const V3<T> kx2 = dt * end;
    const V3<T> kv2 = dt * a(end);
    const T sixth = T(kSixth);
    b->flightTime += static_cast<float>(dt);
    p = p + sixth * (kx0 + T(4) * kx1 + kx2);
    v = v + sixth * (kv0 + T(4) * kv1 + kv2);
    // A ball on the ground whose climb the step turned into a fall has met
    // the ground, not left it: without this an iron's ball hops a little on
    // every step and crawls on at about 0.2 yd/s until the step cap.
    if ((b->flags & BALL_ON_GROUND) && b->stepVelocity.z > 0.0f && v.z < T(0)) v.z = T(0);
  }
  b->position = ToVec(p);
  b->velocity = ToVec(v);
  b->spin = ToVec(w);
}

}  // namespace

Vec3 ComputeAeroForce(Vec3 g, Vec3 n, Vec3 v, Vec3 w, Vec3 wind, float dragTerm, float windTerm, float liftTerm,
                      float mu, float k) {
  return ToVec(AeroForce<float>(From<float>(g), From<float>(n), From<float>(v), From<float>(w), From<float>(wind),
                                dragTerm, windTerm, liftTerm, mu, k));
}

Vec3 ComputeMagnusTerm(const BallState& ball, Vec3 w, Vec3 n) {
  (void)ball;
  const Vec3 c = Cross(w, n);
  const float lc = Length(c);
  if (lc == 0.0f) return {0.0f, 0.0f, 0.0f};
  return (kMagnusCoupling * Length(w) / lc) * c;
}

BallState* BallState::Step(float dt, const Camera& view) {
  if (!(motion & MOTION_MOVING)) return this;
  stepStart = position;
  prevGroundPoint = groundPoint;
  stepVelocity = velocity;
  // A record that arrives broken (from a damaged file or a peer) is the
  // reader's fault; one the step breaks is ours.
  const bool wasFinite = Finite(position) && Finite(velocity) && Finite(spin);
  if (motion & MOTION_TRIAL) Integrate<float>(this, dt);
  else Integrate<double>(this, static_cast<double>(dt));
  const bool finite = Finite(position) && Finite(velocity) && Finite(spin);
  // Not an assertion: a finite record with absurd values (a damaged file,
  // a peer) can overflow here too, and is answered the same way.
  if (!finite) {
    // Never keep a broken state: the ball rests where the step began, or
    // where it lay when the shot started.
    position = wasFinite ? stepStart : shotStart;
    if (!Finite(position)) position = {0.0f, 0.0f, 0.0f};
    Stop();
    return this;
  }
  // The step that first meets the ground still records where it met it,
  // so that the carry ends at the touch-down point, not a step short.
  const bool carrying = GetGroundContacts() == 0;
  GroundStep(view, dt);
  // The bounce and the roll can overflow on such a record too.
  if (!(Finite(position) && Finite(velocity) && Finite(spin))) {
    position = Finite(stepStart) ? stepStart : Vec3{0.0f, 0.0f, 0.0f};
    Stop();
    return this;
  }
  if (carrying) gCarryPoint = position;
  return this;
}

int FlyToRest(BallState* ball, ShotSteps steps, const Camera& view) {
  int rounds = 0;
  while (rounds < kMaxShotSteps && (ball->motion & MOTION_MOVING)) {
    ++rounds;
    switch (steps) {
      case ShotSteps::kPlayed:
      case ShotSteps::kTrial: {
        const float full = steps == ShotSteps::kPlayed ? 0.1f : 0.08f;
        if (ball->motion & MOTION_ROLLING) {
          ball->Step(full * 0.5f, view);
          if (ball->motion & MOTION_MOVING) ball->Step(full * 0.5f, view);
        } else {
          ball->Step(full, view);
        }
        break;
      }
      case ShotSteps::kPrediction:
        if (ball->flags & BALL_ON_GROUND) {
          for (int k = 0; k < 3 && (ball->motion & MOTION_MOVING); ++k) ball->Step(1.0f / 30.0f, view);
        } else {
          ball->Step(0.1f, view);
        }
        break;
    }
  }
  return rounds;
}
