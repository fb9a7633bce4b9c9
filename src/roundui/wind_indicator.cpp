#include "roundui/wind_indicator.h"

void UpdateWindIndicator(int32_t) {}
