// The pin flag's wind banks. Only the least of the flag animation is here
// yet: the seven banks the common shapes load, one for calm air and one for
// each wind direction the animation picks from.
#pragma once
#include "app/res/sprite_bank.h"

constexpr int kWindFlagBanks = 7;
extern SpriteBank gWindFlagBanks[kWindFlagBanks];
