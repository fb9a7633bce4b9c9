// The ball in flight: the aerodynamic coefficients of its spin.
#pragma once

struct BallState;

// The lift coefficient of a spin rate: 0.0033 per unit up to 16.67, then
// 1.1 x (0.05 + 0.00086 per unit beyond it); 0 for a negative rate.
float GetLiftCoefficient(const BallState& ball, float spinRate);
