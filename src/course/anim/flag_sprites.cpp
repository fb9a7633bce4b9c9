#include "course/anim/flag_sprites.h"

SpriteBank gWindFlagBanks[kWindFlagBanks] = {};
