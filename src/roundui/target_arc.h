// The target arc. Only the least of it is here yet: the risk level of the
// planned shot that its flight prediction leaves.
#pragma once
#include <cstdint>

// 1 to 15; 4 until a prediction is made.
extern int32_t gPredictionResult;
