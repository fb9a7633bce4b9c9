// A player's ball over the 3-D view: at rest it draws the ball and its
// shadow where the ball lies, tested against the Drawn page's depth. Only
// the least of the shot's playback is here yet: the recorded flight comes
// with the replay, so a launched ball has nothing to play and is finished
// at once. The renderer draws resting balls in painter's order with the
// projection, image and lie test below.
#pragma once
#include <cstdint>

#include "app/util/memory.h"
#include "course/anim/animation.h"
#include "round/physics/vector.h"

struct BallState;

// Where one image was last drawn.
struct SpriteRecord {
  Rect rect;
  int32_t drawn;
  uint32_t depth;
};

// The ball banks hold one image per size, 1 to 9 pixels across.
constexpr int kBallImageSizes = 9;

class BallAnimation : public Animation {
 public:
  explicit BallAnimation(BallState* state = nullptr) : ballState(state) {}
  void SetFrozen(int on) override { frozen = on; }
  int IsDue(uint32_t now) override;
  int IsFinished() override { return !playing; }
  void Stop() override { playing = 0; }
  ErrorCode Update(int* done, uint32_t now) override;
  ErrorCode Erase() override;

  // Takes the three banks from the in-round screen and locks them.
  void LoadShapes();
  void ReleaseShapes();
  // Starts the recorded flight; none is recorded yet, so the ball stays
  // where it lies.
  void StartPlayback();
  void DrawInMainView();
  // On the ground in rough or heavy rough, or on the rough's sub-lie.
  int UsesRoughImage() const;
  // The image of a size (1 to 9 pixels), null when the bank lacks it.
  const uint8_t* GetBallImage(int32_t size, int rough) const;
  const uint8_t* GetShadowImage(int32_t size) const;
  // The ball's screen rectangle at the point, from its height on screen of
  // one yard; with shiftLeft (the shadow) moved left by half its size.
  static void GetBallScreenRect(const Camera* camera, const Vec3& point, Rect* out, int shiftLeft);

  BallState* ballState;
  ~BallAnimation() override { ReleaseShapes(); }
  // Locked shape banks of the in-round screen, null when not taken.
  const uint8_t* ballBank = nullptr;
  const uint8_t* roughBank = nullptr;
  const uint8_t* shadowBank = nullptr;
  MemHandle bankHandles[3] = {};
  SpriteRecord mainBall{}, mainShadow{};
  int32_t playing = 0;
};
