#include "round/player/player.h"

Player* gCurPlayer = nullptr;
