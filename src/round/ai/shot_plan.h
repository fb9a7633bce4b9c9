// The computer opponents' choice of shot: club, direction, distance and
// spins, found by flying trial shots (trial_shots.h) and ranking where they
// come to rest. AiPlanShot runs for every player when a shot is planned: for
// a human without the shot caddie it only picks a sensible aim, for a human
// with the caddie and for every computer professional it searches.
// AiRefineComputerShot then adds a professional's own searches, its shot
// shape and a random error from its statistics.
//
// Both leave the choice where the launch takes it: the current player's
// club, gAimPoint, the power meter's spins and the player's ball launched by
// the last trial.
#pragma once
#include <cstdint>

#include "round/physics/vector.h"

// Plans the current player's shot; out gets the aim point (the ground point
// at the plan's distance and direction from the ball).
void AiPlanShot(Vec3* out);
// Refines the plan of a computer professional; after AiPlanShot.
void AiRefineComputerShot();

// The par of the hole (from 0) on the course's score card. When the card's
// block cannot be had it reports the invalid handle (not fatal) and answers
// 4; a hole outside the card answers 4 too.
int32_t GetHolePar(uint32_t hole);

// Parts of the plan, named for their tests.
void AiPlanTeeShot();
// The putt's break: the pin distance times the sine of the angle between
// the pin and where a straight putt at it rests.
float AiReadPutt();
// The step of the putt's direction sweep: an eleventh of the angle from
// where the straight putt rested back to the pin, or one degree (against a
// negative read, else the other way) when the two are the same.
float AiPuttSweepStep(float read, float restDirection);
// Out of water and out of bounds: clubs, distances and the fan; when all
// fail, the ball moves 2 yards to the side.
void AiRecover();
// The professional's own random miss, from its statistics.
void AiApplyProError();
// -1 .. 1, most often near 0 or near +-1; negative for an odd draw.
float AiRandomUnit();
