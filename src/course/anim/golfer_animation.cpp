#include "course/anim/golfer_animation.h"

ErrorCode GolferAnimation::Open(SpriteBank* frames, int32_t frameScale, Camera* viewCamera, int32_t bias,
                                int second) {
  if (!frames || frames->handle == 0) return ERR_INVALID_HANDLE;
  bank = frames;
  scale = frameScale;
  camera = viewCamera;
  depthBias = bias;
  secondView = second;
  playing = 0;
  return ERR_NONE;
}

void GolferAnimation::Close() {
  if (bank) SpriteBank::Free(bank);
  bank = nullptr;
  camera = nullptr;
  playing = 0;
  frameCount = 0;
}
