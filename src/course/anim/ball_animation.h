// A player's ball over the 3-D view. At rest it draws the ball and its
// shadow where the ball lies, in the main view and in the inset. When a
// shot is struck the physics has already worked out the whole flight and
// the replay recorder holds it as timed frames: the animation plays them
// back against the clock, drawing the ball (half hidden in long grass),
// its shadow, playing the landing, collision and cup sounds, starting the
// sand and splash effects and the water ripple, leaving a pitch mark on the
// green, tracing the ball on the hole map and starting the crowd, until the
// recording ends. The renderer draws resting balls in painter's order with
// the projection, image and lie test below. Every image is tested against
// the Drawn page's depth.
#pragma once
#include <cstdint>

#include "app/util/memory.h"
#include "course/anim/animation.h"
#include "round/physics/vector.h"

struct BallState;
class ImpactEffect;

// Where one image was last drawn.
struct SpriteRecord {
  Rect rect;
  int32_t drawn;
  uint32_t depth;
};

// The ball banks hold one image per size, 1 to 9 pixels across.
constexpr int kBallImageSizes = 9;
// The depth-masked draw's scratch block: an image header and 256 pixels.
constexpr uint32_t kBallScratchBytes = 16 + 256 * 4;
// The colours of the four seats' ball markers on the green (RGB565).
constexpr uint16_t kBallMarkerColours[4] = {0xFFEA, 0xA800, 0x0015, 0xFFFF};

class BallAnimation : public Animation {
 public:
  explicit BallAnimation(BallState* state = nullptr);
  ~BallAnimation() override { ReleaseShapes(); }
  void SetView(Camera* camera) override;
  void SetFrozen(int on) override { frozen = on; }
  int IsDue(uint32_t now) override;
  uint32_t NextDue(uint32_t now) override;
  int IsFinished() override { return !playing; }
  void Stop() override;
  ErrorCode Update(int* done, uint32_t now) override;
  ErrorCode Erase() override;

  // Back to a ball at rest: flags, records and effects cleared, the views
  // of the moment taken.
  void Reset();
  // Takes the three banks and the scratch block from the in-round screen
  // and locks them.
  void LoadShapes();
  void ReleaseShapes();
  // The impact frame of the swing: plays the recorded flight from now.
  void StartPlayback();
  void DrawInMainView();
  void DrawInInset();
  // Hands the ball to the hole map when the map is shown.
  void MarkOnHoleMap();
  // On the ground in rough or heavy rough, or on the rough's sub-lie.
  int UsesRoughImage() const;
  // The image of a size (1 to 9 pixels; a bank of fewer sizes gives its
  // largest for the larger ones), null when there is none.
  const uint8_t* GetBallImage(int32_t size, int rough) const;
  const uint8_t* GetShadowImage(int32_t size) const;
  // The ball's screen rectangle at the point, from its height on screen of
  // one yard; with shiftLeft (the shadow) moved left by half its size.
  static void GetBallScreenRect(const Camera* camera, const Vec3& point, Rect* out, int shiftLeft);

  BallState* ballState;
  Camera* insetView = nullptr;
  // Locked shape banks of the in-round screen, null when not taken.
  const uint8_t* ballBank = nullptr;
  const uint8_t* roughBank = nullptr;
  const uint8_t* shadowBank = nullptr;
  uint8_t* scratch = nullptr;
  MemHandle bankHandles[4] = {};
  int32_t cupSoundDone = 0;
  int32_t hitSoundDone = 0;
  int32_t touchedDown = 0;
  int32_t foreSoundDone = 0;
  int32_t crowdDone = 0;
  int32_t landingEffectDone = 0;
  int32_t pitchMarkDone = 0;
  int32_t splashDone = 0;
  SpriteRecord mainBall{}, insetBall{}, mainShadow{}, insetShadow{};
  int32_t playing = 0;
  ImpactEffect* insetEffect = nullptr;
  ImpactEffect* mainEffect = nullptr;
  int32_t finalLieLost = 0;
  uint32_t playbackTime = 0;

 private:
  bool IsCurrentBall() const;
  bool OnGreen() const;
  void DrawMarker();
  void PlaySounds();
  void StartLandingEffect();
  void DrawPitchMark();
};
