// The computer opponents' trial flights. Only the least of it is here yet:
// the flag the physics reads while a trial flies.
#pragma once
#include <cstdint>

// Nonzero while a planner's trial flight is being stepped; the first
// flagstick then never collides.
extern int32_t gAiTrialFlight;
