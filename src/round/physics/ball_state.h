// The state of one ball during and between shots: where it lies and on
// what, how it moves and spins, the wind on it, the aerodynamic terms of
// its spin and what happened to it during the shot. Lengths in yards, times
// in seconds, speeds in yards per second; x and y horizontal, z up.
//
// A plain record in memory. Its 192-byte little-endian image (carried by
// the remote shot and the saved shot) is written and read field by field by
// WriteBallStateImage and ReadBallStateImage.
#pragma once
#include <cstdint>

#include "round/physics/vector.h"

struct Camera;
struct Swing;

// flags word: lie class in bits 0-3, a second nibble carried with it in
// bits 4-7, then single bits; bits 16-31 belong to no one here.
constexpr uint32_t BALL_LIE_MASK = 0x0000000Fu;
constexpr uint32_t BALL_LIE_AUX_MASK = 0x000000F0u;
constexpr uint32_t BALL_ON_GROUND = 1u << 8;
constexpr uint32_t BALL_HOLED = 1u << 9;
constexpr uint32_t BALL_LEAVING_PIN = 1u << 10;
constexpr uint32_t BALL_KEEP_AIM = 1u << 11;
constexpr uint32_t BALL_WATER_LANDING = 1u << 12;
constexpr uint32_t BALL_SAND_LANDING = 1u << 13;
constexpr uint32_t BALL_HIT_TALL_OBJECT = 1u << 14;
constexpr uint32_t BALL_COLLIDED = 1u << 15;

// motion word: lie detail in bits 0-2, the previous shot's in bits 3-5,
// the ground-contact count in bits 8-15.
constexpr uint32_t MOTION_LIE_DETAIL_MASK = 0x00000007u;
constexpr uint32_t MOTION_PREV_LIE_DETAIL_MASK = 0x00000038u;
constexpr int MOTION_PREV_LIE_DETAIL_SHIFT = 3;
constexpr uint32_t MOTION_MOVING = 1u << 6;
constexpr uint32_t MOTION_DESCENDING = 1u << 7;
constexpr uint32_t MOTION_CONTACTS_MASK = 0x0000FF00u;
constexpr int MOTION_CONTACTS_SHIFT = 8;
constexpr uint32_t MOTION_ROLLING = 1u << 16;
constexpr uint32_t MOTION_RIM_DEFLECTED = 1u << 17;
constexpr uint32_t MOTION_FAST = 1u << 18;
constexpr uint32_t MOTION_TRIAL = 1u << 19;
constexpr uint32_t MOTION_IN_WATER = 1u << 20;
constexpr uint32_t MOTION_CUP_HOP = 1u << 21;
constexpr uint32_t MOTION_HIT_HIGH_OBJECT = 1u << 22;  // the object is 1 yard high or more
constexpr uint32_t MOTION_HIT_CENTRE = 1u << 23;       // within 0.1 of the picture's centre line

enum LieDetail : uint32_t {
  LIE_DETAIL_LEVEL = 0,
  LIE_DETAIL_BURIED = 1,  // plugged in sand
  LIE_DETAIL_UPHILL = 2,
  LIE_DETAIL_DOWNHILL = 3,
  LIE_DETAIL_SIDEHILL_A = 4,  // ground rising to the right of the line to the pin
  LIE_DETAIL_SIDEHILL_B = 5,  // falling to the right
};

// (0, 0, -10.7247) yd/s^2.
constexpr float kGravityZ = -10.7247f;
// 1.2 / 1.09^3, kilograms per cubic yard.
extern const float kAirDensity;
// The ball's area and drag and wind coefficients in the aerodynamic terms:
// term = 0.5 x air density x kBallAreaTerm x coefficient.
constexpr float kBallAreaTerm = 0.00171f;
constexpr float kDragCoefficient = 0.1f;
constexpr float kWindCoefficient = 7.5f;

constexpr uint32_t kBallStateImageBytes = 192;

struct BallState {
  uint32_t flags = 0;
  uint8_t lastHitObject = 0;  // id of the course object hit last
  uint32_t motion = 0;
  Vec3 gravity{};
  float airDensity = 0;
  float liftCoefficient = 0;
  float liftTerm = 0;
  float dragTerm = 0;
  float windTerm = 0;
  float flightTime = 0;       // seconds since the shot started
  float lastPinDistance = 0;  // horizontal, at the previous ground test
  Vec3 position{};            // the ball's centre
  Vec3 groundPoint{};         // the terrain below the ball
  Vec3 stepStart{};           // position at the start of the motion step
  Vec3 prevGroundPoint{};     // groundPoint at the start of the motion step
  Vec3 lastPlayablePoint{};   // last spot the ball lay where play may go on
  Vec3 velocity{};
  Vec3 stepVelocity{};        // velocity at the start of the motion step
  Vec3 spin{};                // axis by the right-hand rule, length = rate
  Vec3 wind{};                // acting on the ball in flight
  float launchBackSpin = 0;
  float reserved = 0;
  uint8_t rimContacts = 0;  // brushes of the cup's rim this shot
  uint8_t slowSteps = 0;    // ground steps below the surface's stop speed
  Vec3 shotStart{};         // where the ball lay when the shot started
  int32_t swingResult = 0;  // 0, 1, or -1 (halves the launch back spin)
  float power = 0;          // fraction of full power, for the bounce

  BallState() = default;
  // A new record is a whole copy; assigning over an existing one copies the
  // state of the shot and keeps the destination's own step values (see
  // operator=).
  BallState(const BallState&) = default;
  // Copies flags bits 0-15, lastHitObject, motion bits 0-23, airDensity,
  // the lift and drag terms, gravity, the points, velocity, spin, wind,
  // shotStart, launchBackSpin and power. The destination keeps flags bits
  // 16-31, motion bits 24-31, windTerm, flightTime, lastPinDistance,
  // stepVelocity, reserved, rimContacts, slowSteps and swingResult.
  BallState& operator=(const BallState& other);

  // Clears the record to a ball at rest on the ground at the origin,
  // keeping flags bits 16-31 and motion bits 24-31; flightTime and
  // lastPinDistance are left for StartMotion.
  BallState* Init();
  // Gravity, air and the aerodynamic terms of no spin; no motion.
  void InitPhysics();
  // Each returns the previous value it replaced.
  Vec3 SetPosition(Vec3 point);  // lie from the terrain; clears descending
  Vec3 PlaceAtRest(Vec3 point);  // on the tee: lie Tee, no motion
  Vec3 PlaceInHole(Vec3 point);  // as PlaceAtRest, lie Green and holed
  Vec3 SetVelocity(Vec3 v);
  // Also the lift coefficient and lift term of the spin rate |s|.
  Vec3 SetSpin(Vec3 s);
  // Back spin about the axis across the direction (d x up), side spin
  // about the vertical: a positive side rate curves the ball to the left.
  Vec3 SetSpinFromAxis(Vec3 direction, const float& sideRate, const float& backRate);
  Vec3 SetWind(Vec3 w);
  // Despite its name: 1 while the ball is still moving, 0 once it is at
  // rest. Callers step the ball until it returns 0.
  int IsStopped() const { return (motion & MOTION_MOVING) ? 1 : 0; }
  // The flight and ground steps take the view the shot is seen from (the
  // main camera): the course objects stand as pictures facing it, and a
  // landing in water or sand counts as a splash only far from its eye.
  //
  // Starts a launched shot's motion from the present position, with one
  // ground step.
  void StartMotion(const Camera& view);
  // Velocity and spin of a shot from the club, the swing and the lie.
  // Planning (struck 0) keeps the aim point reachable and in view, may let
  // the shot caddie choose the club (autoClub), takes the swing's spin
  // settings (and with useGuide its guide's power) and leaves in the
  // swing's powerGuide the guide the plan asks of the meter; struck takes
  // the swing's results. struck wins over useGuide.
  void Launch(Swing& swing, int autoClub, int struck, int useGuide);
  // Turns gAimPoint toward the main camera's view while it lies more than
  // 45 degrees off it, unless the keep-aim flag is set.
  void KeepAimInView();
  // One motion step of dt seconds, then the ground step. A trial ball
  // (MOTION_TRIAL) takes one Euler step in float; any other ball a
  // three-stage step in double. A ball at rest is left alone.
  BallState* Step(float dt, const Camera& view);
  // One ground test after a motion step (contact, bounce, roll, rest).
  // dt, when given, is the step's length in seconds: a ball that the step
  // barely moved counts toward rest even where its speed is higher.
  void GroundStep(const Camera& view, float dt = 0.0f);
  // The contact model of one ground test.
  void GroundForces(const Camera& view);
  // 1 when the point is inside a course object's picture (answering the
  // hit unless this is a trial), or the ball has collided already.
  int TestCollision(Vec3 point, const Camera& view);
  // Ends the motion: the ball rests on the ground with the lie under it.
  void Stop();
  // The slope of a resting lie toward the pin into the lie detail (for
  // Fairway, Rough and Heavy Rough).
  float GetSlopeLie(Vec3 pin);
  // Moves a ball resting in an object's footprint out of it, unless that
  // would put it off the map or onto water, OB or E.S.H.
  void DropToLegalSpot();

  uint8_t GetLie() const { return static_cast<uint8_t>(flags & BALL_LIE_MASK); }
  void SetLie(uint32_t lieClass) { flags = (flags & ~BALL_LIE_MASK) | (lieClass & BALL_LIE_MASK); }
  // The lie as the terrain gives it: class x 16.
  uint8_t GetLieByte() const { return static_cast<uint8_t>(GetLie() << 4); }
  uint32_t GetLieDetail() const { return motion & MOTION_LIE_DETAIL_MASK; }
  uint32_t GetGroundContacts() const { return (motion & MOTION_CONTACTS_MASK) >> MOTION_CONTACTS_SHIFT; }
};

// 1 for the rough and heavy rough lie bytes, 0 else.
int IsRoughLie(uint8_t lieByte);
// 1 for the fairway lie byte (class 1 alone), 0 else.
int IsFairwayLie(uint8_t lieByte);

// The 192-byte little-endian image of the record, padding zero.
void WriteBallStateImage(const BallState& ball, uint8_t* out);
// Every field from the image; any bytes give a record (nothing is trusted
// beyond the 192 bytes read).
void ReadBallStateImage(BallState* ball, const uint8_t* in);

// The ball of the shot in play, gShotBall, is the round's (round_state.h).
