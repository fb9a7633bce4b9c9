// A golfer's animated figure: the frames of one swing played at the ball.
// Only the least of it is here yet: what the golfer record sets and asks
// (frames, camera, count, impact frame, the putt fields, rate, place and
// depth); drawing it into a view comes with the animation list.
#pragma once
#include <cstdint>

#include "app/res/sprite_bank.h"
#include "app/util/memory.h"

struct Camera;

class GolferAnimation : public GameAllocated {
 public:
  // Takes the loaded frames and the camera and view they are drawn for.
  ErrorCode Open(SpriteBank* frames, int32_t scale, Camera* camera, int32_t depthBias, int secondView);
  // Frees the frames; the figure holds none afterwards.
  void Close();
  void Stop() { playing = 0; }
  void StopImpactEffect() { impactEffect = -1; }
  bool HoldsFrames() const { return bank && bank->handle != 0; }
  void SetFrameRate(uint32_t rate16) { frameRate = rate16; }
  void SetScreenPos(int32_t x, int32_t y) { screenX = x, screenY = y; }

  SpriteBank* bank = nullptr;  // the golfer's frame bank of this slot
  Camera* camera = nullptr;
  int32_t scale = 0;  // 16.16
  int32_t depthBias = 0;
  int32_t secondView = 0;
  int32_t frameCount = 0;
  int32_t impactFrame = 0;
  int32_t reactionRadius = 0;  // 16.16
  int32_t puttMode = 0;        // 1: the putt drops
  float playbackFactor = -1.0f;
  uint32_t frameRate = 0;      // 16.16 frames per second
  int32_t screenX = 0, screenY = 0;
  int32_t playing = 0;
  int32_t impactEffect = -1;   // -1 none
};
