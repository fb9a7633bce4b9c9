// The questions the announcer's decisions ask of the round: distances and
// heights of the ball, the pin and the planned landing point, where the
// ball and the pin sit on the green and across the fairway, how a putt
// would break, and how the players stand in score. Each reads the round as
// it is (gCurPlayer, gGame, the scorecards, the loaded hole) and changes
// nothing in it.
#pragma once
#include <cstdint>

#include "round/physics/vector.h"

// Strokes recorded for the current player on the current round and hole.
int32_t GetCurrentHoleStrokes();

// Ball to pin in three dimensions, in inches.
float GetDistanceToPin();
// GetDistanceToPin truncated, then whole yards.
int32_t GetWholeYardsToPin();
// Inches the pin lies above the ball.
float GetPinRise();
// Feet the planned landing point lies above the ball.
float GetLandingPointRise(const Vec3& landingPoint);
float GetBallX();
float GetBallY();
float GetPinX();
float GetPinY();
// Green centre minus pin, and green centre minus ball, in yards.
float GetGreenCentreToPinX();
float GetGreenCentreToPinY();
float GetGreenCentreToBallX();
float GetGreenCentreToBallY();
// The middle of the box around the hole's green and fringe cells. A green
// that reaches the grid's last row or column ends there; a hole without
// any gives the grid's centre.
void GetGreenCentre(float* x, float* y);

constexpr int32_t kFairwayBandHigh = 0;  // towards +x
constexpr int32_t kFairwayBandLow = 1;   // towards -x
constexpr int32_t kFairwayBandMiddle = 2;
constexpr int32_t kFairwayBandNone = 99;  // not on the fairway
int32_t GetFairwayBand();

// The trial roll of the putt is cut after this many steps of 0.2 s: a
// putt that has not stopped or gone past the pin by then never will on
// a playable green, and every machine stops at the same place.
constexpr int32_t kPuttBreakSteps = 400;
// Sideways miss of a straight trial roll at the pin, inches; negative to
// the left.
float EstimatePuttBreak();

// Strokes minus par over every played hole before the current one.
int32_t GetScoreToParBeforeHole();
// kind: projected strokes on this hole minus par; length: 1 + the holes
// just before it with the same difference.
void GetScoreStreak(int32_t* kind, int32_t* length);
// k = 1: holes off par either way (this one when projected over par);
// k = -1: holes one under (this one when projected one under or worse).
void CountHolesAgainstPar(int32_t k, int32_t* count);
void CountHoledBalls(int32_t n, int32_t* holed, int32_t* total);
// The slot of the unique lowest score on the hole, -1 when shared or
// nobody plays; best (when given) that score.
void FindSkinsHoleLeader(uint32_t round, uint32_t hole, int32_t* index, int32_t* best);
// The slot of the highest projected score on the hole of players 0..n-1.
void FindShootoutWorst(int32_t n, uint32_t round, uint32_t hole, int32_t* index, int32_t* tied);
// A roster player's place in the tournament standings (dense ranking of
// the better totals); lowerTotal and higherTotal, when given, start at the
// player's total and take the nearest better and worse totals. Outside a
// tournament place is 0.
void GetTournamentPlace(int32_t rosterIndex, int32_t* place, int32_t* total, int32_t* tied,
                        int32_t* lowerTotal = nullptr, int32_t* higherTotal = nullptr);
// How score compares with the field's projected totals after this round's
// holes so far.
void GetFieldStanding(int32_t* best, int32_t* second, int32_t* place, int32_t* ties, int32_t round,
                      int32_t score);
