#include "round/ai/trial_shots.h"

int32_t gAiTrialFlight = 0;
