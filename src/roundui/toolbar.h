// The in-round toolbar. Only the least of it is here yet: its spin
// indicator keeps the spins it was last shown.
#pragma once

struct SpinIndicatorState {
  float sideSpin = 0.0f;
  float backSpin = 0.0f;
  int flag = 0;
};
extern SpinIndicatorState gSpinIndicator;

// Shows the side and back spin settings on the toolbar's spin indicator.
void SetSpinIndicator(float sideSpin, float backSpin, int flag);
