// A sprite animation: the frames of one shape bank played at a fixed screen
// position at the bank's frame rate, scaled, tested against the Drawn
// page's depth and clipped to the full screen or to the inset window. The
// golfer's swing, the caddie, the pin flag and the impact effects are made
// of it. Frames are numbered from 1; the frame count's own frame is where
// the animation ends, so the frames shown are 1 to count - 1.
#pragma once
#include <cstdint>

#include "app/res/sprite.h"
#include "course/anim/animation.h"

struct Window;

class ShapeAnimation : public Animation {
 public:
  ShapeAnimation();
  ~ShapeAnimation() override;
  void SetScreenPos(Point p) override { screenPos = p; }
  int IsDue(uint32_t now) override;
  uint32_t NextDue(uint32_t now) override;
  int IsFinished() override;
  void Stop() override;
  ErrorCode Update(int* done, uint32_t now) override;
  ErrorCode Erase() override;
  void Rewind() override;
  // Points the sprite at the current Drawn page and its depth (they change
  // with the page flip) and sets its draw variant: 0 the depth-tested draw,
  // 1 the same stamping its depth (the caddie over the composed panels).
  void Redraw(int mode) override;
  // Scale 16.16 (0x10000 full size), depth a sprite depth; the spare
  // argument is not used. In another camera than the view's, with the inset
  // option on, the sprite is clipped to the inset and its position moved
  // into it. The sprite's error code; on failure frame and bank are kept.
  virtual ErrorCode Open(SpriteBank* bank, int32_t scale, Camera* view, uint32_t depth, int32_t spare);
  // 16.16 frames a second. The interval stays 1 ms or more; 0 keeps it.
  virtual void SetFrameRate(uint32_t fps);
  // Frees the bank when it is the animation's own.
  void Close();
  // A bank of the UI data folder.
  static ErrorCode LoadUiSpriteBank(SpriteBank* bank, const char* name);
  // Whole milliseconds of the frame interval, at least 1.
  uint32_t IntervalMs() const;

  SpriteBank* bank = nullptr;
  uint32_t frame = 0;          // from 1
  uint32_t frameCount = 0;
  uint32_t frameInterval = 0;  // 16.16 ms
  Sprite sprite{};
  Point screenPos{0, 0};
  int32_t ownsBank = 1;
  Rect clipRect{};
  Window* zbuffer = nullptr;  // the depth the sprite is tested against
  int32_t variant = 0;
};
