/*
 * Plays one sprite bank as an animation on the Drawn page. Open binds the bank, picks the clip
 * rectangle and starts at frame 1. Update turns the time since lastFrameTime into whole frame
 * steps, draws and sets drawn, then does nothing more until Erase restores the background and
 * clears drawn. IsDue and NextDue read the same timing fields without changing them, so the caller
 * decides when to update. After a page flip, Redraw must point the sprite at the new page before
 * the next Update.
 */
#include "course/anim/shape_animation.h"

#include <cstdlib>

#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "lib/gfx/window.h"
#include "round/game/game_queries.h"

namespace {

constexpr uint32_t kOneMs = 0x10000;

// Widened to 64 bits so that a time before the last one still gives a plain distance: 90 against
// 100 is 10.
uint32_t Elapsed(uint32_t now, uint32_t then) {
  return uint32_t(std::llabs(int64_t(now) - int64_t(then)));
}

// The frame as the brush draws it: a packed frame is unpacked into its own
// copy once.
ErrorCode SelectFrame(Sprite* s, uint32_t frame) {
  // Read before SetFrame, which can change the fields compared here; a frame already unpacked must
  // not be unpacked again.
  const bool again = s->brush.loaded && s->frame == int32_t(frame);
  ErrorCode e = Sprite::SetFrame(s, int16_t(frame));
  if (e == ERR_NONE && !again && s->brush.packKind == 4) e = Brush::UnpackImage(&s->brush, 0);
  return e;
}

}  // namespace

ShapeAnimation::ShapeAnimation() { clipRect = Rect{0, 0, gScreenWidth, gScreenHeight}; }

ShapeAnimation::~ShapeAnimation() { Close(); }

// The destructor runs this again after an explicit call, so the brush and an owned bank are
// cleared once freed. A borrowed bank is neither freed nor forgotten.
void ShapeAnimation::Close() {
  Sprite::Close(&sprite);
  Brush::Free(&sprite.brush);
  sprite.brush = Brush{};
  if (ownsBank && bank) Sprite::FreeBank(bank);
  if (ownsBank) bank = nullptr;
}

ErrorCode ShapeAnimation::LoadUiSpriteBank(SpriteBank* b, const char* name) {
  return Sprite::LoadBank(&gUiDir, name, b);
}

ErrorCode ShapeAnimation::Open(SpriteBank* b, int32_t scale, Camera* view, uint32_t spriteDepth, int32_t spare) {
  (void)spare;
  viewCamera = view;
  if (view != gViewCamera && CurrentPip2Mode() != 0) {
    clipRect = kInsetWindow;
    // The inset's origin is added to whatever position is there, so SetScreenPos must come before
    // each inset Open or the offset is counted twice.
    screenPos.x += kInsetWindow.left;
    screenPos.y += kInsetWindow.top;
  } else {
    clipRect = Rect{0, 0, gScreenWidth, gScreenHeight};
  }
  drawn = 0;
  lastFrameTime = 0;
  if (!b || !b->handle) return ERR_INVALID_HANDLE;
  OffscreenBuffer* page = &gOffscreens[gDrawnOffscreen];
  Brush::Free(&sprite.brush);
  sprite.brush = Brush{};
  const ErrorCode e =
      Sprite::Open(page, b, 1, &sprite, scale, screenPos.x, screenPos.y, nullptr, 0, 0, 0, 0);
  zbuffer = page->zbuffer;
  variant = 0;
  if (e != ERR_NONE) return e;
  if (sprite.brush.packKind == 4) Brush::UnpackImage(&sprite.brush, 0);
  Sprite::GetFramePeriod(&sprite, &frameInterval);
  int32_t count = 0;
  Sprite::GetFrameCount(&sprite, &count);
  frameCount = uint32_t(count > 0 ? count : 0);
  frame = 1;
  bank = b;
  depth = spriteDepth;
  return ERR_NONE;
}

void ShapeAnimation::SetFrameRate(uint32_t fps) {
  if (fps == 0) {
    if (frameInterval < kOneMs) frameInterval = kOneMs;
    return;
  }
  // 1000 ms over a 16.16 rate, rounded to nearest, needs 64 bits: 10 << 16 gives 100 << 16.
  const uint64_t interval = ((uint64_t{1000} << 32) + fps / 2) / fps;
  frameInterval = interval < kOneMs ? kOneMs : uint32_t(interval > 0xFFFFFFFFu ? 0xFFFFFFFFu : interval);
}

uint32_t ShapeAnimation::IntervalMs() const {
  // At least 1 because Update divides by it.
  const uint32_t ms = frameInterval >> 16;
  return ms ? ms : 1;
}

int ShapeAnimation::IsDue(uint32_t now) {
  if (waitFor && !waitFor->IsFinished()) return 0;
  if (hold) return 0;
  if (frame >= frameCount) return 0;
  return Elapsed(now, lastFrameTime) >= IntervalMs() ? 1 : 0;
}

uint32_t ShapeAnimation::NextDue(uint32_t now) {
  if (IsDue(now)) return now;
  if (hold || frame >= frameCount) return kNeverDue;
  // The end of another animation cannot be foretold, so the caller is told to look again one
  // animation frame later.
  if (waitFor) return now + kAnimationFrameMs;
  return lastFrameTime + IntervalMs();
}

int ShapeAnimation::IsFinished() {
  if (looping) return 0;
  return frame >= frameCount ? 1 : 0;
}

void ShapeAnimation::Stop() { Sprite::Close(&sprite); }

ErrorCode ShapeAnimation::Update(int* done, uint32_t now) {
  *done = frame >= frameCount ? 1 : 0;
  if (drawn || (hold && !drawWhileHeld) || frozen) return ERR_NONE;
  bool advanced = false;
  uint32_t remainder = 0;
  if (frame <= frameCount && !hold) {
    const uint32_t interval = IntervalMs();
    // Zero means no advance yet: exactly one interval is counted, however late the first update
    // comes.
    const uint32_t elapsed = lastFrameTime == 0 ? interval : Elapsed(now, lastFrameTime);
    if (frame < frameCount) {
      const uint32_t steps = elapsed / interval;
      remainder = elapsed % interval;
      if (steps > 0) {
        // Compared with the frames left, so the sum cannot run past the end: from 10 of 12, three
        // steps give 12.
        frame = steps >= frameCount - frame ? frameCount : frame + steps;
        advanced = true;
      }
    }
    if (frame == frameCount) *done = 1;
  }
  if (!bank) return ERR_NONE;
  ErrorCode e = ERR_NONE;
  // Frame frameCount only marks the end and is not selected; the sprite keeps the picture it last
  // held.
  if (!*done) e = SelectFrame(&sprite, frame);
  if (e == ERR_NONE) {
    Brush* b = &sprite.brush;
    if (b->loaded != 1) return ERR_MOVIE_TRACK_INVALID;
    Rect out = kEmptyRect;
    // Shaded by the page's depth when it has one, stamping it too for
    // variant 1.
    Sprite::SetShading(&sprite, sprite.target, zbuffer, variant == 1 ? 1 : 0);
    sprite.shadeLevel = uint16_t(depth);
    Sprite::SetPosition(&sprite, screenPos);
    e = Sprite::Draw(&sprite, &out, &clipRect);
    if (e == ERR_NONE) {
      drawnRect = out;
      drawn = 1;
      // Keeps the part interval: at 100 ms a frame, 270 ms after 1000 takes two steps and stores
      // 1200. A failed draw leaves the time alone.
      if (!hold && advanced) lastFrameTime = now - remainder;
    }
  }
  if (drawn && !(drawnRect == kEmptyRect)) InvalidateScreenRect(&drawnRect);
  return e;
}

ErrorCode ShapeAnimation::Erase() {
  if (frozen) return ERR_NONE;
  if (!zbuffer) return Animation::Erase();
  if (!drawn || !viewCamera) return ERR_NONE;
  OffscreenBuffer* page = &gOffscreens[gDrawnOffscreen];
  int result = ERR_NONE;
  if (!(drawnRect == kEmptyRect)) {
    const uint16_t* z = page->zbuffer ? reinterpret_cast<const uint16_t*>(GetBitmapBits(page->zbuffer)) : nullptr;
    if (z)
      result = CopyPixelsByDepth(page, &gOffscreens[gEraseOffscreen], drawnRect.left, drawnRect.top, drawnRect.right,
                                 drawnRect.bottom, z, uint16_t(depth));
    else
      result = CopyBufferRect(page, &drawnRect, &gOffscreens[gEraseOffscreen], &drawnRect);
    InvalidateScreenRect(&drawnRect);
  }
  drawn = 0;
  return ErrorCode(result);
}

// Erasing comes first because Update returns at once while drawn is set. With hold set, that
// Update draws frame 1 without stepping, and only if drawWhileHeld allows it.
void ShapeAnimation::Rewind() {
  if (looping) return;
  if (drawn) Erase();
  frame = 1;
  hold = 1;
  lastFrameTime = 0;
  int done = 0;
  Update(&done, 0);
}

void ShapeAnimation::Redraw(int mode) {
  OffscreenBuffer* page = &gOffscreens[gDrawnOffscreen];
  sprite.target = page;
  zbuffer = page->zbuffer;
  variant = mode;
}
