#include "roundui/toolbar.h"

SpinIndicatorState gSpinIndicator;

void SetSpinIndicator(float sideSpin, float backSpin, int flag) { gSpinIndicator = {sideSpin, backSpin, flag}; }
