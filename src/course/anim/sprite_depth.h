// The 16-bit depth a figure or the ball is drawn with, tested against the
// view's depth buffer.
#pragma once
#include <cstdint>

#include "round/physics/vector.h"

struct Camera;

// Yards at and beyond which a sprite lies at the far end of the buffer.
constexpr float kFarSpriteDepth = 350.0f;
// Depths of the main view carry this bit; the second view's do not.
constexpr uint16_t kMainViewDepthBit = 0x8000;

// The camera-space depth as 16.16 over 700, even; in the main view with
// the marker bit; 0xFFFE / 0x7FFE from 350 yards on; 0x8000 / 0 at or
// behind the eye.
uint16_t SpriteDepth(float z, int secondView);
// The same for a world point seen from the camera.
uint16_t SpriteDepth(const Camera* camera, Vec3 point, int secondView);
