#include "round/ai/shot_plan.h"

#include "course/terrain/terrain.h"
#include "round/game/game.h"
#include "round/physics/launch.h"
#include "round/player/player.h"

void AiPlanShot(Player* player) {
  if (!player) return;
  Vec3 aim{};
  if (player->GetBallState()->GetLie() == LIE_TEE && gHoleInfo) {
    const int set = player->teeSet < kTeeSets ? player->teeSet : kTeeSets - 1;
    CellIndexToPoint(gHoleInfo->teeAimCells[set], &aim);
  } else if (gGame) {
    gGame->GetPinPosition(&aim);
  }
  gAimPoint = aim;
}

void AiRefineComputerShot(Player* player) { (void)player; }
