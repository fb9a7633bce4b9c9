// The impact effects: a divot, a spray of sand or a water splash played
// once where the club strikes the ground or where the ball comes down. One
// effect object per kind (0 divot, 1 sand, 2 splash in the main view; 3 to
// 5 the same in the inset), each re-opened when it starts again; the three
// banks are loaded with the hole's common shapes and never owned by the
// effects.
#pragma once
#include <cstdint>

#include "app/res/sprite_bank.h"
#include "course/anim/shape_animation.h"
#include "round/physics/vector.h"

constexpr int kImpactBanks = 3;  // divot, sand, splash
extern SpriteBank gImpactBanks[kImpactBanks];
// The tallest frame of each bank, pixels (at least 1).
extern int32_t gImpactEffectFrames[kImpactBanks];

constexpr int32_t kImpactDivot = 0, kImpactSand = 1, kImpactSplash = 2;
constexpr int32_t kImpactKinds = 6;

class ImpactEffect : public ShapeAnimation {
 public:
  ImpactEffect() { ownsBank = 0; }
};

// Measures the tallest frame of each loaded bank (the common shapes call it
// after loading them).
void MeasureImpactEffectFrames();
// Stops and closes every effect object (a hole unloaded, a game started).
void CloseImpactEffects();
// Starts an effect of the kind at the screen point of the view, sized by
// the projected height above the world point, waiting (held, not drawn) for
// waitFor and the caller's release. *slot receives it, or 0 when it was not
// started; the first error.
ErrorCode StartImpactEffect(ImpactEffect** slot, int32_t kind, Animation* waitFor, Camera* view, Point screen,
                            uint32_t depth, Vec3 world);
// The effect object of a kind, for the tests.
ImpactEffect* GetImpactEffect(int32_t kind);
