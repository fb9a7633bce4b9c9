// A score card for tests of what reads the hole's par.
#pragma once
#include <cstdint>

#include "app/util/memory.h"
#include "course/load/scorecard.h"

namespace scorecardtest {

// A score card of par 4 on every hole, so that the par lookup finds one.
struct ParFourCard {
  ParFourCard() {
    saved = gScorecardData;
    gScorecardData = AllocHandle(sizeof(ScoreCardData), MEM_ZERO);
    auto* card = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
    for (int32_t& p : card->par) p = 4;
    UnlockHandle(gScorecardData);
  }
  ~ParFourCard() {
    FreeHandle(gScorecardData);
    gScorecardData = saved;
  }
  MemHandle saved;
};

}  // namespace scorecardtest
