#include "round/game/shot_results.h"

// The rest point and the carry are the shot's own (play_shot.cpp).

int32_t gPip1On = 0;
int32_t gPip2On = 0;
int32_t gBallMoving = 0;

