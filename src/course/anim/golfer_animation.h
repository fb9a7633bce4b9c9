// A golfer's animated figure: the frames of one swing played at the ball
// over the 3-D view. The golfer record loads the frames, places and scales
// the figure and sets the frames that matter (impact, the putt fields,
// rate); the figure then plays from the swing start, launches its ball at
// the impact frame and holds its last frame. It is drawn against the Drawn
// page's depth at its depth bias, so that trees before the golfer hide him.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/res/sprite_bank.h"
#include "course/anim/animation.h"

class BallAnimation;

class GolferAnimation : public Animation {
 public:
  ~GolferAnimation() override;
  // Takes the loaded frames and the camera and view they are drawn for.
  ErrorCode Open(SpriteBank* frames, int32_t scale, Camera* camera, int32_t depthBias, int secondView);
  // Frees the frames; the figure holds none afterwards.
  void Close();
  void Stop() override { playing = 0; }
  void SetFrozen(int on) override { frozen = on; }
  void SetScreenPos(Point p) override { screenX = p.x, screenY = p.y; }
  int IsDue(uint32_t now) override;
  int IsFinished() override;
  ErrorCode Update(int* done, uint32_t now) override;
  void Rewind() override;
  void StopImpactEffect() { impactEffect = -1; }
  bool HoldsFrames() const { return bank && bank->handle != 0; }
  void SetFrameRate(uint32_t rate16) { frameRate = rate16; }
  void SetScreenPos(int32_t x, int32_t y) { screenX = x, screenY = y; }
  // The image of the frame shown now (the first before the swing), or
  // null when the figure holds no frames.
  Brush* CurrentImage();
  // The ball waits, held, for the impact frame.
  int32_t PrepareBall(BallAnimation* ballToLaunch);

  SpriteBank* bank = nullptr;  // the golfer's frame bank of this slot
  int32_t scale = 0;           // 16.16 screen pixels per frame pixel
  int32_t depthBias = 0;
  int32_t secondView = 0;
  int32_t frameCount = 0;
  int32_t impactFrame = 0;
  int32_t reactionRadius = 0;  // 16.16
  int32_t puttMode = 0;        // 1: the putt drops
  float playbackFactor = -1.0f;
  uint32_t frameRate = 0;      // 16.16 frames per second
  int32_t screenX = 0, screenY = 0;
  int32_t playing = 0;         // released by the swing start
  int32_t impactEffect = -1;   // -1 none
  int32_t frame = 1;           // from 1
  float drawScale = 1.0f;      // the renderer's extra scale of the figure
  BallAnimation* ball = nullptr;
  int32_t ballLaunched = 0;

 private:
  void Draw();
  FrameImage image_;
};
