// The computer opponents' trial shots: the planner's working state, one
// trial flight through the real launch and ball physics, the categories of
// where a trial comes to rest, the ranking of tried plans, the sweeps over
// clubs, distances, directions and back spin, and the lay-up point on the
// fairway. Everything works on the current player (gCurPlayer).
//
// Directions are radians about the vertical: the point at distance d in
// direction a from (x, y) is (x + d cos a, y + d sin a). Distances in yards.
#pragma once
#include <cstdint>

#include "round/physics/ball_state.h"
#include "round/physics/swing.h"

class Player;

// Nonzero while a planner's trial flight is being stepped (a trial's
// lifetime); the first flagstick then never collides.
extern int32_t gAiTrialFlight;

// Categories of a trial's outcome, best first.
enum AiCategory : int32_t {
  AI_CAT_NONE = -1,  // no trial ranked yet
  AI_CAT_LOST = 0,   // OB, E.S.H. or a lost-ball lie
  AI_CAT_WATER = 1,
  AI_CAT_HIT_HIGH_OBJECT = 2,
  AI_CAT_HIT_OBJECT = 3,
  AI_CAT_SAND = 4,
  AI_CAT_HEAVY_ROUGH = 5,
  AI_CAT_ROUGH = 6,
  AI_CAT_NEAR_TROUBLE = 7,  // would be 8 to 11 but rests within 3 yards of other ground
  AI_CAT_FAIRWAY = 8,
  AI_CAT_FIRST_ON_GREEN = 9,  // landed on the green or fringe first
  AI_CAT_FRINGE = 10,
  AI_CAT_GREEN = 11,
  AI_CAT_HOLED = 12,
};

// The planned shot.
struct AiPlan {
  int32_t club = 0;
  float distance = 0.0f;
  float direction = 0.0f;
  float sideSpin = 0.0f;  // factor -1 .. 1; the meter's side spin is this x 50
  float backSpin = 0.0f;  // given to the meter as is
};

// What the last trial gave.
struct AiResults {
  float travel = 0.0f;   // ball to rest point, straight line
  float pinMiss = 0.0f;  // rest point to pin, straight line
  uint8_t restLie = 0;   // lie code at rest
  int32_t collision = 0;
  int32_t category = AI_CAT_NONE;
  Vec3 restPoint{};
  uint8_t firstContactLie = 0;  // lie code where the ball first touched down
};

// One tried plan.
struct AiCandidate {
  int32_t club = 0;
  float direction = 0.0f;
  float distance = 0.0f;
  float sideSpin = 0.0f;
  float backSpin = 0.0f;
  float travel = 0.0f;
  float pinMiss = 0.0f;
  uint8_t restLie = 0;
  int32_t collision = 0;
  int32_t category = AI_CAT_NONE;
};

// The flags, last object hit and motion word of the best trial's ball; the
// target arc writes it too and the commentary reads it.
struct AiSimBall {
  uint32_t flags = 0;
  uint8_t lastHitObject = 0;
  uint32_t motion = 0;
};
extern AiSimBall gSimBall;

// The last trial flown, to skip an identical one.
struct AiMemo {
  int32_t mode = -1;  // -1 when cleared
  uint8_t lieCode = 0;
  AiPlan plan;
  Vec3 position{};
  Vec3 velocity{};  // the golfer's ball as that trial left it
  Vec3 spin{};
  AiResults results;
  AiSimBall ball;
};

constexpr int kAiCategoryMemory = 18;

struct AiState {
  Player* golfer = nullptr;
  int32_t proIndex = 0;
  Vec3 pin{};
  Vec3 ball{};
  float pinDistance = 0.0f;
  float pinDirection = 0.0f;
  float teeDirection = 0.0f;
  uint8_t lieCode = 0;
  AiPlan plan;
  AiResults results;
  AiCandidate best;
  AiMemo memo;
  AiSimBall trialBall;  // the last trial's ball, for gSimBall
  int32_t teePlan = 0;  // 1 while the professional's tee plan runs
  uint32_t trialsFlown = 0;  // since the plan began
  int32_t categoryMemory[kAiCategoryMemory] = {};
  // The swing of the last trial: the spins it was launched with and the
  // guide it asked for. After the plan they are the meter's settings.
  Swing swing;
};
// Of the plan's lifetime (AiPlanShot starts it afresh), but for the
// category memory, which lasts from shot to shot.
extern AiState gAi;

// Trial modes.
constexpr int kAiTrialFull = 0;
constexpr int kAiTrialFast = 1;        // quick integration, no answers to collisions
constexpr int kAiTrialFirstTouch = 2;  // stopped at the first touch of the ground

// Flies the plan once from the golfer's ball and records the results (the
// previous results stand when the trial is the one flown last). Leaves the
// golfer's ball launched for the plan; never moves it, and touches neither
// gShotBall, the random indices nor the score.
void AiSimulate(int mode);
// 1 when the trial must be flown; 0 when it repeats the last one.
int AiNeedsTrial(int mode);
void AiClearMemo();
// The category of a ball at rest (or stopped) after a trial, from its lie,
// the first-contact lie code and the ground around it.
int32_t AiCategoryOf(const BallState& ball, uint8_t restLie, uint8_t firstContactLie);
// Keeps the better of the candidate and the best.
void AiConsiderCandidate(const AiCandidate& candidate);
// The plan and results as a candidate.
AiCandidate AiCurrentCandidate();
// The plan takes the best's club, distance, direction and spins, the
// results its pin miss, rest lie, collision and category.
void AiUseBest();
// Clears the best to no candidate.
void AiClearBest();

// Sweeps, each trying candidates and restoring the plan.
void AiTryClubs(int32_t first, int32_t last);
void AiTryDistances();
void AiFanSearch();
void AiTryBackSpin();
// A lay-up point on the row y of the hole grid: its x; y may move.
float AiFindFairwayTarget(float* y);

Vec3 AiPointAtPolar(float distance, float direction);
int32_t AiClubDistance(int32_t club);
float AiCurrentClubReach();
// 0 one club longer, 1 one shorter, 2 the caddie's club for the distance.
void AiStepClub(int mode);
// The direction in radians from the ball to a point.
float AiDirectionTo(Vec3 from, Vec3 to);
// The shortest club in the golfer's bag short of the putter, and the longest.
int32_t AiShortestClub();
int32_t AiLongestClub();
// 1 for a computer professional or a golfer at the simulation level.
int AiIsProfessional(const Player* p);
