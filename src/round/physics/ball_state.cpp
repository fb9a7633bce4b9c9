/*
 * Keeps the state of one ball: its position, motion and spin, the flags about its lie and
 * contacts, and the air-force terms derived from density and coefficients. Init and InitPhysics
 * give it a neutral start, the Set and Place methods then put it somewhere or give it speed, spin
 * and wind, and StartMotion clears what the last shot left before taking the first ground step.
 * Setting up has to come before placing, because InitPhysics zeroes the position. The last two
 * functions turn the state into a little-endian byte image and back.
 */
#include "round/physics/ball_state.h"

#include <cstring>

#include "course/terrain/terrain.h"
#include "lib/sys/byteorder.h"
#include "round/physics/flight.h"
#include "round/physics/surface.h"
#include "round/player/player.h"

// 1.2 divided by 1.09 cubed, about 1.295, gives roughly 0.927.
const float kAirDensity = static_cast<float>(1.2 / (1.09 * 1.09 * 1.09));


namespace {

constexpr Vec3 kZero{0.0f, 0.0f, 0.0f};

// The part of an air force that does not depend on speed: half the density times area times
// coefficient. A stored term goes stale when its density or coefficient changes.
float AeroTerm(float airDensity, float coefficient) {
  return 0.5f * airDensity * kBallAreaTerm * coefficient;
}

}  // namespace

// Not a full copy. The upper 16 bits of flags and the upper 8 of motion stay the target's own:
// flags 0xABCD0001 assigned from 0x12340040 become 0xABCD0040. windTerm, flightTime,
// lastPinDistance, stepVelocity, rimContacts, slowSteps, reserved and swingResult also keep their
// old values.
BallState& BallState::operator=(const BallState& o) {
  if (this == &o) return *this;
  flags = (flags & 0xFFFF0000u) | (o.flags & 0x0000FFFFu);
  lastHitObject = o.lastHitObject;
  // The contact count is cleared before the copy: a plain take of bits 0-23.
  motion = (motion & 0xFF000000u) | (o.motion & 0x00FFFFFFu);
  airDensity = o.airDensity;
  liftCoefficient = o.liftCoefficient;
  liftTerm = o.liftTerm;
  dragTerm = o.dragTerm;
  gravity = o.gravity;
  position = o.position;
  groundPoint = o.groundPoint;
  stepStart = o.stepStart;
  prevGroundPoint = o.prevGroundPoint;
  lastPlayablePoint = o.lastPlayablePoint;
  velocity = o.velocity;
  spin = o.spin;
  wind = o.wind;
  shotStart = o.shotStart;
  launchBackSpin = o.launchBackSpin;
  power = o.power;
  return *this;
}

// Keeps the same upper bits of flags and motion as assignment does. InitPhysics has to follow the
// zeroing, or gravity would stay zero. flightTime and lastPinDistance are left for StartMotion.
BallState* BallState::Init() {
  flags = (flags & 0xFFFF0000u) | BALL_ON_GROUND;
  lastHitObject = 0;
  motion &= 0xFF000000u;
  gravity = position = groundPoint = stepStart = prevGroundPoint = lastPlayablePoint = kZero;
  velocity = stepVelocity = spin = wind = shotStart = kZero;
  InitPhysics();
  return this;
}

void BallState::InitPhysics() {
  gravity = {0.0f, 0.0f, kGravityZ};
  airDensity = kAirDensity;
  position = velocity = stepVelocity = spin = wind = kZero;
  // Taken for zero spin; SetSpin works the coefficient and its term out again.
  liftCoefficient = GetLiftCoefficient(*this, 0.0f);
  liftTerm = AeroTerm(airDensity, liftCoefficient);
  dragTerm = AeroTerm(airDensity, kDragCoefficient);
  windTerm = AeroTerm(airDensity, kWindCoefficient);
  rimContacts = slowSteps = 0;
  reserved = launchBackSpin = power = 0.0f;
  swingResult = 0;
}

// Moves the ball and its ground points together, so that no step starts from the old place.
// shotStart stays, unlike in PlaceAtRest. The old position is returned.
Vec3 BallState::SetPosition(Vec3 point) {
  const Vec3 old = position;
  position = groundPoint = stepStart = prevGroundPoint = point;
  // The lie class is the high four bits of the terrain byte: 0x35 gives 3.
  SetLie(GetLieAt(point.x, point.y) >> 4);
  motion &= ~MOTION_DESCENDING;
  return old;
}

// Sets a tee lie whatever the terrain at the point, so a caller that wants another lie has to set
// it afterwards.
Vec3 BallState::PlaceAtRest(Vec3 point) {
  const Vec3 old = position;
  position = groundPoint = stepStart = prevGroundPoint = shotStart = point;
  velocity = spin = kZero;
  SetLie(LIE_TEE);
  flags = (flags | BALL_ON_GROUND) & ~(BALL_HOLED | BALL_LEAVING_PIN);
  motion &= ~(0xFFu | MOTION_ROLLING | MOTION_IN_WATER | MOTION_CUP_HOP);
  return old;
}

// The lie and the holed flag come after PlaceAtRest, which sets the tee lie and clears BALL_HOLED.
Vec3 BallState::PlaceInHole(Vec3 point) {
  const Vec3 old = PlaceAtRest(point);
  SetLie(LIE_GREEN);
  flags |= BALL_HOLED;
  return old;
}

Vec3 BallState::SetVelocity(Vec3 v) {
  const Vec3 old = velocity;
  velocity = v;
  return old;
}

// Lift depends on the amount of spin, so coefficient and term are refreshed here; writing spin
// directly would leave them at the old rate.
Vec3 BallState::SetSpin(Vec3 s) {
  const Vec3 old = spin;
  spin = s;
  liftCoefficient = GetLiftCoefficient(*this, Length(s));
  liftTerm = AeroTerm(airDensity, liftCoefficient);
  return old;
}

// Back spin turns about the horizontal axis across the direction, side spin about the vertical.
// Direction (0, 1, 0) gives the axis (1, 0, 0). A vertical direction has no such axis, as its
// cross product with up is zero.
Vec3 BallState::SetSpinFromAxis(Vec3 direction, const float& sideRate, const float& backRate) {
  const Vec3 up{0.0f, 0.0f, 1.0f};
  const Vec3 across = Unit(Cross(direction, up));
  return SetSpin(backRate * across + sideRate * up);
}

Vec3 BallState::SetWind(Vec3 w) {
  const Vec3 old = wind;
  wind = w;
  return old;
}

void BallState::StartMotion(const Camera& view) {
  flightTime = 0.0f;
  lastPinDistance = 10000.0f;
  flags &= ~(BALL_HOLED | BALL_LEAVING_PIN | BALL_WATER_LANDING | BALL_SAND_LANDING | BALL_HIT_TALL_OBJECT |
             BALL_COLLIDED);
  rimContacts = slowSteps = 0;
  // Saved before the masks clear it, then moved into the previous-lie field, so the new motion
  // starts with no current detail but knows the one it left.
  const uint32_t detail = motion & MOTION_LIE_DETAIL_MASK;
  motion &= ~(MOTION_LIE_DETAIL_MASK | MOTION_PREV_LIE_DETAIL_MASK | MOTION_CONTACTS_MASK | MOTION_RIM_DEFLECTED |
              MOTION_IN_WATER | MOTION_CUP_HOP);
  motion |= detail << MOTION_PREV_LIE_DETAIL_SHIFT;
  shotStart = stepStart = groundPoint = prevGroundPoint = position;
  // Without a current player the earlier playable point stays.
  if (gCurPlayer) lastPlayablePoint = gCurPlayer->ballLiePoint;
  // The carry begins where the ball lies: a ball struck into the ground (off
  // the face of a bank) bounces at this first ground test, and no step then
  // moves the carry on, so without this it kept the last flight's touch-down.
  gCarryPoint = position;
  GroundStep(view);
  // Set after GroundStep, so the motion starts as on the ground whatever the step did to this
  // flag.
  flags |= BALL_ON_GROUND;
  motion &= ~MOTION_FAST;
}

// Takes the whole lie byte, not the class: the shift drops the low four bits.
int IsRoughLie(uint8_t lieByte) {
  const int c = lieByte >> 4;
  return c == LIE_ROUGH || c == LIE_HEAVY_ROUGH;
}

int IsFairwayLie(uint8_t lieByte) { return (lieByte >> 4) == LIE_FAIRWAY; }

namespace {

// Goes through the bits with memcpy, which avoids an aliasing cast, and putle32 fixes the byte
// order whatever the host's.
void PutF32(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  putle32(p, bits);
}
float GetF32(const uint8_t* p) {
  const uint32_t bits = getle32(p);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
void PutVec(uint8_t* p, Vec3 v) {
  PutF32(p, v.x);
  PutF32(p + 4, v.y);
  PutF32(p + 8, v.z);
}
Vec3 GetVec(const uint8_t* p) { return {GetF32(p), GetF32(p + 4), GetF32(p + 8)}; }

}  // namespace

// The offsets are the format, and ReadBallStateImage must use the same ones. out needs
// kBallStateImageBytes bytes; the last field ends at 192. The memset gives the gaps at 5 to 7 and
// 170 to 171 a fixed value.
void WriteBallStateImage(const BallState& b, uint8_t* out) {
  std::memset(out, 0, kBallStateImageBytes);
  putle32(out + 0, b.flags);
  out[4] = b.lastHitObject;
  putle32(out + 8, b.motion);
  PutVec(out + 12, b.gravity);
  PutF32(out + 24, b.airDensity);
  PutF32(out + 28, b.liftCoefficient);
  PutF32(out + 32, b.liftTerm);
  PutF32(out + 36, b.dragTerm);
  PutF32(out + 40, b.windTerm);
  PutF32(out + 44, b.flightTime);
  PutF32(out + 48, b.lastPinDistance);
  PutVec(out + 52, b.position);
  PutVec(out + 64, b.groundPoint);
  PutVec(out + 76, b.stepStart);
  PutVec(out + 88, b.prevGroundPoint);
  PutVec(out + 100, b.lastPlayablePoint);
  PutVec(out + 112, b.velocity);
  PutVec(out + 124, b.stepVelocity);
  PutVec(out + 136, b.spin);
  PutVec(out + 148, b.wind);
  PutF32(out + 160, b.launchBackSpin);
  PutF32(out + 164, b.reserved);
  out[168] = b.rimContacts;
  out[169] = b.slowSteps;
  PutVec(out + 172, b.shotStart);
  putle32(out + 184, static_cast<uint32_t>(b.swingResult));
  PutF32(out + 188, b.power);
}

// Unlike assignment, this replaces flags and motion whole, upper bits included. The lift, drag and
// wind terms come from the image and are not worked out again.
void ReadBallStateImage(BallState* b, const uint8_t* in) {
  b->flags = getle32(in + 0);
  b->lastHitObject = in[4];
  b->motion = getle32(in + 8);
  b->gravity = GetVec(in + 12);
  b->airDensity = GetF32(in + 24);
  b->liftCoefficient = GetF32(in + 28);
  b->liftTerm = GetF32(in + 32);
  b->dragTerm = GetF32(in + 36);
  b->windTerm = GetF32(in + 40);
  b->flightTime = GetF32(in + 44);
  b->lastPinDistance = GetF32(in + 48);
  b->position = GetVec(in + 52);
  b->groundPoint = GetVec(in + 64);
  b->stepStart = GetVec(in + 76);
  b->prevGroundPoint = GetVec(in + 88);
  b->lastPlayablePoint = GetVec(in + 100);
  b->velocity = GetVec(in + 112);
  b->stepVelocity = GetVec(in + 124);
  b->spin = GetVec(in + 136);
  b->wind = GetVec(in + 148);
  b->launchBackSpin = GetF32(in + 160);
  b->reserved = GetF32(in + 164);
  b->rimContacts = in[168];
  b->slowSteps = in[169];
  b->shotStart = GetVec(in + 172);
  b->swingResult = getle32s(in + 184);
  b->power = GetF32(in + 188);
}
