#include "round/game/game.h"

Game* gGame = nullptr;
