// The impact effects (divots, sand and splashes). Only the least of them is
// here yet: their three shape banks, which the common shapes load, and the
// close that the hole unload calls.
#pragma once
#include "app/res/sprite_bank.h"

constexpr int kImpactBanks = 3;  // divot, sand, splash
extern SpriteBank gImpactBanks[kImpactBanks];

// Takes the sizes of the loaded banks' frames; nothing to take yet.
void SetImpactEffectSizes();
// Stops every running effect; none runs yet.
void CloseImpactEffects();
