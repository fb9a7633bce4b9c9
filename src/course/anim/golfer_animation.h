// A golfer's animated figure: the frames of one swing played at the ball
// over the 3-D view. The golfer record loads the frames, places and scales
// the figure and sets the frames that matter (impact, the putt fields,
// rate); the figure then plays from the swing start, launches its ball at
// the impact frame with the club's sound and holds its last frame. A swing
// that deserves it holds at the end of the swing until the ball's outcome
// is known and then plays the golfer's reaction. When the player's main-view
// option asks for it, the figure switches the main view to the landing area
// once the ball is past the top of its flight. It is drawn against the
// Drawn page's depth at its depth bias, so that trees before the golfer
// hide him.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/res/sprite_bank.h"
#include "course/anim/animation.h"

class BallAnimation;
class SoundObject;

// The club's sound at impact: the putter's on any lie, the sand wedge's
// from sand, a wedge's for a short shot, else the woods' or irons' by lie.
// The address of the sound effect's global.
SoundObject** ClubSound(int club, uint8_t lieClass, float shotTimeScale);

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
  uint32_t NextDue(uint32_t now) override;
  int IsFinished() override;
  ErrorCode Update(int* done, uint32_t now) override;
  // The water under the figure is redrawn whole at the next wave frame.
  ErrorCode Erase() override;
  void Rewind() override;
  // Starts the divot or sand effect of the kind with this swing and gives
  // it to the shot camera; none are drawn yet.
  void StartImpactEffect(int32_t kind);
  void StopImpactEffect();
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
  // The reaction: none while reactionRadius is 0. Mode 1 reacts to a shot
  // that goes at least the radius for par or better, mode 0 to one from
  // within the radius that stops by the pin for par or better.
  float reactionRadius = 0.0f;      // yards
  int32_t reactionMode = 0;
  float reactionNearDistance = -1.0f;  // yards: the hold ends this near the pin
  int32_t reactionPauseFrame = 0;  // the hold at the end of the swing; 0 none armed
  int32_t reactionReleased = 0;
  float lastPinDistance = -1.0f;   // -1: none yet
  int32_t viewSwitched = 0;
  Animation* effect = nullptr;     // the divot or sand effect of this swing
  uint32_t frameRate = 0;      // 16.16 frames per second
  int32_t screenX = 0, screenY = 0;
  Rect clip{};                 // the view it stands in
  int32_t playing = 0;         // released by the swing start
  int32_t impactEffect = -1;   // -1 none
  int32_t frame = 1;           // from 1
  float drawScale = 1.0f;      // the renderer's extra scale of the figure
  BallAnimation* ball = nullptr;
  int32_t ballLaunched = 0;

 private:
  void Draw();
  void LaunchBall();
  void ArmReaction();
  // The hold at the end of the swing and its release.
  void CheckReactionHold();
  bool WantsViewSwitch() const;
  void SwitchView();
  FrameImage image_;
};
