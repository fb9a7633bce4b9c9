// The target inset view's state (TargetArc::UpdateInsetView and
// TargetArc::HideInsetView draw it).
#pragma once
#include <cstdint>

#include "app/util/rect.h"

// Its two places, upper left and upper right.
constexpr Rect kInsetRectLeft{125, 90, 325, 240};
constexpr Rect kInsetRectRight{575, 90, 775, 240};

extern Rect gInsetRect;
// The landing point in screen pixels when the inset was last rendered.
extern Point gInsetLandingPoint;
extern float gInsetMarkerScale;
// The golfer's swing class when the inset was last drawn.
extern uint8_t gInsetPose;
// Set: the next update renders the inset afresh.
extern int32_t gInsetStale;
// Renders of the inset so far (for whoever watches).
extern uint32_t gInsetRenders;

// The side for the landing point's screen x (0 none, 1 left, 2 right): to
// the right of a landing in the left half; once shown it changes sides
// only when the landing point comes within 25 pixels of it.
int32_t ChooseInsetSide(int32_t side, int32_t landingX, int32_t screenWidth);
