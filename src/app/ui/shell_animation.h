// Clock-timed frame animations of the front end, and the control that shows
// one looping animation.
//
// An animation's frame is chosen from the time since it started, not from
// the number of screen passes, so it keeps its speed however slowly the
// screen is drawn. Its last frame is erased from the Erase buffer before the
// next one is drawn.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/res/sprite_bank.h"
#include "app/ui/control.h"
#include "app/util/rect.h"

struct FileSpec;
struct OffscreenBuffer;

constexpr uint32_t ANIM_TO_DISPLAY = 0x01;  // straight onto gDisplay
constexpr uint32_t ANIM_DRAWN = 0x04000000;
constexpr uint32_t ANIM_FROZEN = 0x08000000;
constexpr uint32_t ANIM_OWNS_BANK = 0x10000000;
constexpr uint32_t ANIM_PAUSED = 0x40000000;
constexpr uint32_t ANIM_RUNNING = 0x80000000;

enum : uint8_t {
  ANIM_END_BACK_AND_FORTH = 0,
  ANIM_END_LOOP = 1,
  ANIM_END_STOP = 2,         // erases the last frame after one cycle
  ANIM_END_HOLD_LAST = 3,    // pauses on the last frame after one cycle
  ANIM_END_HOLD_FIRST = 4,   // pauses on the first frame after one cycle
};

using AnimEraseCallback = void (*)(void* context, const Rect* rect, int32_t arg);

class ShellAnimation {
 public:
  SpriteBank* bank;
  int32_t x, y;
  int32_t width = 0, height = 0;  // 0: the frame's own size on that side
  Rect drawn = kEmptyRect;
  uint32_t startTime = 0, pauseTime = 0;
  int32_t frameCount;
  int32_t elapsedFrames = -1;
  Brush brush{};
  int32_t loadedFrame = -1;
  uint8_t endMode;
  int32_t framesPerSecond;
  uint32_t flags;
  int32_t fixedFrame;  // non-zero: always this bank frame
  AnimEraseCallback eraseCallback = nullptr;
  void* eraseContext = nullptr;

  // Over a bank the caller keeps.
  ShellAnimation(SpriteBank* bank, int32_t x, int32_t y, uint8_t endMode, int32_t framesPerSecond, int32_t fixedFrame,
                 uint32_t flags);
  // Loads the named bank and owns it; without it the animation stays idle.
  static ShellAnimation* FromArchive(const char* name, FileSpec* spec, int32_t x, int32_t y, uint8_t endMode,
                                     int32_t framesPerSecond, int32_t fixedFrame, uint32_t flags);
  static ShellAnimation* FromUiArchive(const char* name, int32_t x, int32_t y, uint8_t endMode,
                                       int32_t framesPerSecond, int32_t fixedFrame, uint32_t flags);
  virtual ~ShellAnimation();
  virtual void CustomErase();

  ShellAnimation(const ShellAnimation&) = delete;
  ShellAnimation& operator=(const ShellAnimation&) = delete;

  void Start();
  void Stop(int erase);
  void Pause();
  void Freeze();
  bool NeedsFrame() const;
  bool Step();
  void Update();
  void DrawFrame(int32_t bankFrame);
  void Erase();
  void GetRect(Rect* out) const { *out = drawn; }
  void SetPosition(int32_t newX, int32_t newY);

  bool Running() const { return (flags & ANIM_RUNNING) != 0; }
  bool Paused() const { return (flags & ANIM_PAUSED) != 0; }

 private:
  OffscreenBuffer* Target() const;
  int32_t ElapsedByClock(uint32_t now) const;
};

class AnimatedControl : public Control {
 public:
  ShellAnimation* animation;

  AnimatedControl(const char* bankName, int32_t x, int32_t y);
  ~AnimatedControl() override;

  bool Idle() override;
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;
};
