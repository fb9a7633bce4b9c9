// The list of running 3-D animations (golfer, ball, flag). Only the least of
// it is here yet: the suspension that dialogs set while they are up, and the
// per-frame tick, which has no animation to run yet.
#pragma once
#include <cstdint>

int32_t GetAnimationsSuspended();
void SetAnimationsSuspended(int32_t suspended);
// One frame of the running animations, unless they are suspended.
void TickAnimations();
