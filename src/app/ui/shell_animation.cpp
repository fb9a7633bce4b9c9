/*
 * Plays sprite-bank frames timed against gTickNow, drawn into an offscreen buffer or straight onto
 * gDisplay. Start stamps startTime; after that, repeated Step calls ask NeedsFrame whether the
 * clock has reached another frame, erase the old rectangle and let Update choose and draw the
 * next. Update turns elapsed time into a frame number and applies the end mode, which may stop or
 * pause the animation. The flags word carries the run state these methods test, and drawn
 * remembers the rectangle the next erase must restore.
 */
#include "app/ui/shell_animation.h"

#include "app/util/error_box.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"

ShellAnimation::ShellAnimation(SpriteBank* bank_, int32_t x_, int32_t y_, uint8_t endMode_, int32_t fps,
                               int32_t fixedFrame_, uint32_t flags_)
    : bank(bank_),
      x(x_),
      y(y_),
      frameCount(bank_ ? int32_t(bank_->imageCount) : 0),
      endMode(endMode_),
      framesPerSecond(fps),
      flags(flags_ & ~(ANIM_RUNNING | ANIM_PAUSED | ANIM_FROZEN | ANIM_DRAWN | ANIM_OWNS_BANK)),
      fixedFrame(fixedFrame_) {}

ShellAnimation* ShellAnimation::FromArchive(const char* name, FileSpec* spec, int32_t x, int32_t y, uint8_t endMode,
                                            int32_t fps, int32_t fixedFrame, uint32_t flags) {
  auto* loaded = new SpriteBank{};
  if (SpriteBank::Load(loaded, spec, name, 0) != ERR_NONE) {
    delete loaded;
    loaded = nullptr;
  }
  auto* a = new ShellAnimation(loaded, x, y, endMode, fps, fixedFrame, flags);
  // Set after construction because the constructor masks this bit out; without it the destructor
  // would not free the loaded bank.
  if (loaded) a->flags |= ANIM_OWNS_BANK;
  return a;
}

ShellAnimation* ShellAnimation::FromUiArchive(const char* name, int32_t x, int32_t y, uint8_t endMode, int32_t fps,
                                              int32_t fixedFrame, uint32_t flags) {
  return FromArchive(name, &gMenusDir, x, y, endMode, fps, fixedFrame, flags);
}

ShellAnimation::~ShellAnimation() {
  if (loadedFrame != -1) Brush::Free(&brush);
  if ((flags & ANIM_OWNS_BANK) && bank) {
    SpriteBank::Free(bank);
    delete bank;
  }
}

void ShellAnimation::CustomErase() {
  if (eraseCallback) eraseCallback(eraseContext, &drawn, 0);
}

OffscreenBuffer* ShellAnimation::Target() const {
  return (flags & ANIM_TO_DISPLAY) ? &gDisplay : &gOffscreens[gDrawnOffscreen];
}

int32_t ShellAnimation::ElapsedByClock(uint32_t now) const {
  // The unsigned subtraction survives a wrap of the tick counter, and the 64-bit product keeps
  // long runs from overflowing. At 10 frames per second, 250 ms gives 2500 / 1000 = 2.
  return int32_t(uint64_t(now - startTime) * uint32_t(framesPerSecond) / 1000);
}

// Resuming moves startTime forward by the length of the pause: started at 10000, paused at 10250
// and resumed at 15250, it becomes 15000, so 250 ms have still elapsed. Setting elapsedFrames to
// -1 makes the next Step draw at once.
void ShellAnimation::Start() {
  if (!bank) return;  // a bank that failed to load never runs
  if (Running() && !(flags & (ANIM_PAUSED | ANIM_FROZEN))) return;
  if (Running() && Paused())
    startTime += gTickNow - pauseTime;
  else
    startTime = gTickNow;
  elapsedFrames = -1;
  flags &= ~(ANIM_FROZEN | ANIM_PAUSED);
  pauseTime = startTime;
  flags |= ANIM_RUNNING;
}

void ShellAnimation::Stop(int erase) {
  if (!Running()) return;
  // Must come before the flags are cleared, because Erase does nothing once the animation is not
  // running.
  if (erase) Erase();
  flags &= ~(ANIM_RUNNING | ANIM_PAUSED);
}

void ShellAnimation::Pause() {
  // pauseTime is not taken here: it holds the tick of the last Start or unpaused Update, so
  // resuming continues from there.
  if (Running()) flags |= ANIM_PAUSED;
}

void ShellAnimation::Freeze() {
  if (bank) flags |= ANIM_RUNNING | ANIM_FROZEN;
}

bool ShellAnimation::NeedsFrame() const {
  return bank && Running() && !(flags & (ANIM_PAUSED | ANIM_FROZEN)) && frameCount > 1 && fixedFrame == 0 &&
         ElapsedByClock(gTickNow) != elapsedFrames;
}

bool ShellAnimation::Step() {
  if (!NeedsFrame()) return false;
  // Update overwrites drawn with the new rectangle, so the old one has to be erased first.
  Erase();
  Update();
  return true;
}

void ShellAnimation::Update() {
  if (!Running() || !bank) return;
  if (fixedFrame != 0) {
    DrawFrame(fixedFrame);
    return;
  }
  if (frameCount <= 1 || (flags & ANIM_FROZEN)) {
    DrawFrame(1);
    return;
  }
  uint32_t now = gTickNow;
  if (Paused())
    now = pauseTime;
  else
    pauseTime = now;
  elapsedFrames = ElapsedByClock(now);
  const int32_t cycles = elapsedFrames / frameCount;
  int32_t frame = elapsedFrames % frameCount;
  switch (endMode) {
    case ANIM_END_BACK_AND_FORTH:
      // Odd cycles run backwards, so the end frames show for two periods: with 8 frames, counts 7
      // and 8 both give index 7.
      if (cycles & 1) frame = frameCount - frame - 1;
      break;
    case ANIM_END_STOP:
      if (cycles >= 1) {
        Stop(1);
        return;
      }
      break;
    case ANIM_END_HOLD_LAST:
      if (cycles >= 1) {
        frame = frameCount - 1;
        Pause();
      }
      break;
    case ANIM_END_HOLD_FIRST:
      if (cycles >= 1) {
        frame = 0;
        Pause();
      }
      break;
    default:
      break;
  }
  DrawFrame(frame + 1);
}

void ShellAnimation::DrawFrame(int32_t bankFrame) {
  if (!bank) return;
  OffscreenBuffer* target = Target();
  if (loadedFrame != bankFrame) {
    Brush::Free(&brush);
    brush = Brush{};
    // Reset before loading, so after a failed load the next draw tries again instead of using an
    // empty brush.
    loadedFrame = -1;
    if (SpriteBank::LoadBrush(bank, uint32_t(bankFrame), &brush, 0, 0) != ERR_NONE) return;
  }
  Rect r = kEmptyRect;
  if (width == 0 && height == 0)
    Brush::DrawClipped(&brush, target, x, y, &r, nullptr);
  else
    Brush::DrawScaledIfLoaded(&brush, target, &r, width ? width : brush.width, height ? height : brush.height, x, y,
                              nullptr);
  loadedFrame = bankFrame;
  if (target != &gDisplay) InvalidateScreenRect(&r);
  flags |= ANIM_DRAWN;
  drawn = r;
}

void ShellAnimation::Erase() {
  if (!Running() || drawn == kEmptyRect) return;
  OffscreenBuffer* target = Target();
  if (!eraseCallback) {
    const int e = CopyBufferRect(target, &drawn, &gOffscreens[gEraseOffscreen], &drawn);
    if (e != 0) ErrorBox(int16_t(e), 0);
  } else {
    CustomErase();
  }
  if (target != &gDisplay) InvalidateScreenRect(&drawn);
  drawn = kEmptyRect;
}

void ShellAnimation::SetPosition(int32_t newX, int32_t newY) {
  x = newX;
  // A newY of -1 keeps the current y. drawn is left alone, so the next erase still clears the old
  // place.
  if (newY != -1) y = newY;
}

AnimatedControl::AnimatedControl(const char* bankName, int32_t x, int32_t y)
    : Control(0, 0, 0, 0, nullptr),
      animation(ShellAnimation::FromUiArchive(bankName, x, y, ANIM_END_LOOP, 15, 0, 0)) {
  rect = Rect{0, 0, 0, 0};
  animation->Start();  // does nothing when the bank did not load
}

AnimatedControl::~AnimatedControl() { delete animation; }

bool AnimatedControl::Idle() {
  animation->Step();
  return true;
}

void AnimatedControl::Draw(int32_t) { animation->Update(); }

void AnimatedControl::Erase(int32_t) { animation->Erase(); }
