#include "course/anim/animation_list.h"

namespace {
int32_t gAnimationsSuspended = 0;
}  // namespace

int32_t GetAnimationsSuspended() { return gAnimationsSuspended; }

void SetAnimationsSuspended(int32_t suspended) { gAnimationsSuspended = suspended; }

// No 3-D animation runs yet: the round's golfer, ball and flag come later.
void TickAnimations() {}
