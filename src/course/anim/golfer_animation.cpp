#include "course/anim/golfer_animation.h"

#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "course/anim/ball_animation.h"
#include "lib/sys/fixed.h"

GolferAnimation::~GolferAnimation() { Close(); }

ErrorCode GolferAnimation::Open(SpriteBank* frames, int32_t frameScale, Camera* camera, int32_t bias, int second) {
  if (!frames || frames->handle == 0) return ERR_INVALID_HANDLE;
  if (bank != frames) image_.Free();
  bank = frames;
  scale = frameScale;
  viewCamera = camera;
  depthBias = bias;
  depth = uint32_t(bias < 0 ? 0 : bias) & 0xFFFE;
  secondView = second;
  frameCount = int32_t(frames->imageCount);
  playing = 0;
  frame = 1;
  ballLaunched = 0;
  lastFrameTime = 0;
  return ERR_NONE;
}

void GolferAnimation::Close() {
  image_.Free();
  if (bank) SpriteBank::Free(bank);
  bank = nullptr;
  viewCamera = nullptr;
  playing = 0;
  frameCount = 0;
  ball = nullptr;
}

Brush* GolferAnimation::CurrentImage() { return HoldsFrames() ? image_.Get(bank, frame) : nullptr; }

int32_t GolferAnimation::PrepareBall(BallAnimation* b) {
  ballLaunched = 0;
  ball = b;
  if (!b) return 0;
  return AddAnimation(ANIM_SPRITE, b, 0, 0, 1);
}

int GolferAnimation::IsFinished() { return frameCount <= 0 || frame >= frameCount; }

int GolferAnimation::IsDue(uint32_t now) {
  if (frozen || !HoldsFrames()) return 0;
  // Held (before the swing starts) it is drawn once and then waits.
  if (hold || !playing) return drawWhileHeld && !drawn;
  if (waitFor && !waitFor->IsFinished()) return 0;
  if (IsFinished()) return !drawn;
  if (lastFrameTime == 0 || frameRate == 0) return 1;
  const uint32_t interval = uint32_t((1000ull << 16) / frameRate);
  return now - lastFrameTime >= interval;
}

ErrorCode GolferAnimation::Update(int* done, uint32_t now) {
  *done = 0;
  if (frozen) return ERR_NONE;
  if (!hold && playing && !IsFinished() && !(waitFor && !waitFor->IsFinished())) {
    // Whole frames since the last advance; at least one on the first.
    uint32_t steps = 1;
    if (lastFrameTime != 0 && frameRate != 0) {
      steps = uint32_t((uint64_t(now - lastFrameTime) * frameRate / 1000) >> 16);
    }
    if (steps > 0) {
      frame = frame + int32_t(steps) > frameCount ? frameCount : frame + int32_t(steps);
      lastFrameTime = now;
    }
    if (frame >= impactFrame && !ballLaunched) {
      ballLaunched = 1;
      if (ball) {
        ball->hold = 0;
        ball->StartPlayback();
      }
    }
  }
  Draw();
  *done = IsFinished() && playing;
  return ERR_NONE;
}

void GolferAnimation::Rewind() {
  frame = 1;
  ballLaunched = 0;
  lastFrameTime = 0;
}

void GolferAnimation::Draw() {
  const int64_t s = int64_t(scale) * int64_t(drawScale * 65536.0f) >> 16;
  DrawFrame(CurrentImage(), int32_t(s), screenX, screenY);
}
