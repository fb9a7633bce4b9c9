#include "round/physics/launch.h"

float gShotTimeScale = 0.0f;
