// The swing error of the simulation level: the settings a swing starts from
// are perturbed at random. Only the least of it is here yet: the settings
// are left as they are.
#pragma once
#include <cstdint>

void ApplySwingError(uint32_t club, float* powerGuide, float* sideSpin, float* backSpin);
