#include "course/anim/impact_effects.h"

SpriteBank gImpactBanks[kImpactBanks] = {};

void SetImpactEffectSizes() {}
void CloseImpactEffects() {}
