#include "roundui/target_arc.h"

int32_t gPredictionResult = 4;
