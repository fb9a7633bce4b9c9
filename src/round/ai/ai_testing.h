// Holes played by the planner alone, without the round's state machine or
// any drawing, for tests and benchmarks: each shot is planned with the
// player's PlanShot (the planner and, for a computer player, its
// refinement), flown to rest with the real physics from the ball the last
// trial launched, and scored; a ball in water, out of bounds or lost is
// played again from where it was struck, with a penalty stroke.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/util/app_flags.h"
#include "app/util/file_spec.h"
#include "course/load/course_list.h"
#include "course/load/hole_description.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "round/ai/shot_plan.h"
#include "round/ai/trial_shots.h"
#include "round/game/game.h"
#include "round/physics/ball_state.h"
#include "round/physics/flight.h"
#include "round/physics/launch.h"
#include "round/physics/surface.h"
#include "round/player/clubs.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"

namespace aitest {

struct HoleResult {
  int32_t strokes = 0;
  bool holed = false;
  int32_t cappedOnFairway = 0;  // shots still moving at the step cap off the green
  int32_t penalties = 0;
};

// Plays one shot of the current player from its lie; 1 when it was holed.
inline int PlayOneShot(Player* p, HoleResult* result) {
  gCurPlayer = p;
  p->PlanShot();
  BallState& ball = *p->GetBallState();
  const Vec3 from = p->ballLiePoint;
  const uint8_t startLie = ball.GetLieByte();
  ball.StartMotion(gMainCamera);
  FlyToRest(&ball, ShotSteps::kPlayed, gMainCamera);
  ++result->strokes;
  p->AddStrokes(1, 0);
  if (ball.motion & MOTION_MOVING) {
    if (startLie != (LIE_GREEN << 4) && startLie != (LIE_FRINGE << 4)) ++result->cappedOnFairway;
    ball.Stop();
  }
  if (ball.flags & BALL_HOLED) {
    result->holed = true;
    return 1;
  }
  const uint8_t lie = static_cast<uint8_t>(GetLieAt(ball.position.x, ball.position.y) & 0xF0);
  Vec3 next = ball.position;
  if (IsWaterLie(lie) || IsLostBallLie(lie) || lie == (LIE_ESH << 4)) {
    ++result->strokes;
    ++result->penalties;
    p->AddStrokes(1, 0);
    next = from;
  }
  next.z = GetTerrainHeight(next.x, next.y);
  p->ballLiePoint = next;
  ball.SetPosition(next);
  if (startLie == (LIE_TEE << 4) && next == from) ball.PlaceAtRest(next);
  p->StopBall();
  return 0;
}

// Plays the loaded hole from the player's tee until it is holed or the
// stroke limit is reached.
inline HoleResult PlayHole(Player* p, int32_t strokeLimit) {
  HoleResult result;
  gCurPlayer = p;
  if (gGame) p->SetHoleScore(gGame->header.currentRound, gGame->header.currentHole, 0, 0);
  p->PlaceOnTee();
  while (result.strokes < strokeLimit)
    if (PlayOneShot(p, &result)) break;
  return result;
}

// A stroke round's course from an installation, played without drawing by
// four computer professionals from one tee set. The memory system, the
// message boxes and the sound are the caller's.
struct ProfessionalsRound {
  Game game;
  std::unique_ptr<ComputerPlayer> pros[4];

  // The course of the installation's folder; false when it is not there or
  // a professional cannot be made.
  bool Open(const char* installation, const char* course, uint8_t teeSet) {
    setenv("FAIRMOOR_HOME", installation, 1);
    setenv("FAIRMOOR_DISC", (std::string(installation) + "/no-disc").c_str(), 1);
    gInstallDir = FileSpec{};
    if (FileSpec::SetProgramFolder(&gInstallDir) != ERR_NONE || BuildCourseList() != ERR_NONE) return false;
    const int index = FindCourse(course);
    if (index < 0) return false;
    game.header.courseIndex = static_cast<uint16_t>(index);
    gGame = &game;
    gHeadlessRun = 1;
    InitPhysicsConstants();
    LoadDefaultGolferProfiles();
    for (int k = 0; k < 4; ++k) {
      Golfer g;
      g.InitDefaults(kFirstProGolferId + k, 0);
      pros[k] = std::make_unique<ComputerPlayer>();
      if (pros[k]->InitFromGolfer(kFirstProGolferId + k, g) != 0) return false;
      pros[k]->teeSet = teeSet;
    }
    return true;
  }
  bool LoadHole(uint16_t hole) {
    game.header.currentHole = hole;
    return game.LoadHoleData() == ERR_NONE;
  }
  ~ProfessionalsRound() {
    for (auto& p : pros) p.reset();
    gCurPlayer = nullptr;
    gHeadlessRun = 0;
    if (gGame == &game) gGame = nullptr;
    unsetenv("FAIRMOOR_HOME");
    unsetenv("FAIRMOOR_DISC");
    gInstallDir = FileSpec{};
  }
};

}  // namespace aitest
