#include "course/anim/ball_animation.h"

#include <algorithm>

#include "app/util/offscreen.h"
#include "course/anim/sprite_depth.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/shapebank.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"
#include "round/physics/ball_state.h"
#include "roundui/in_round_screen.h"

namespace {

const uint8_t* BankImage(const uint8_t* bank, int32_t size) {
  if (!bank || size < 1) return nullptr;
  size = std::min(size, kBallImageSizes);
  return shapebankentry(bank, uint32_t(size - 1));
}

// Draws a 32-bit image with its bottom left at (left, bottom), keeping only
// the pixels in front of the Drawn page's depth there.
bool DrawMasked(const uint8_t* image, SpriteRecord* rec) {
  OffscreenBuffer* page = &gOffscreens[gDrawnOffscreen];
  if (!image || !page->window || image[0] != SHAPE_32BIT) return false;
  const int32_t w = getle16(image + 4), h = getle16(image + 6);
  if (w <= 0 || h <= 0 || w > 16 || h > 16) return false;
  uint8_t scratch[16 + 16 * 16 * 4];
  std::copy(image, image + 16 + w * h * 4, scratch);
  const int32_t left = rec->rect.left, top = rec->rect.bottom - h;
  const Window* z = page->zbuffer;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = left + x, sy = top + y;
      bool keep = sx >= 0 && sy >= 0 && sx < page->window->width && sy < page->window->height;
      if (keep && z) {
        const uint16_t zv = getle16(z->base + size_t(sy) * size_t(z->pitch) + size_t(sx) * 2);
        keep = uint16_t(rec->depth - 1) <= zv;
      }
      if (!keep) std::fill_n(scratch + 16 + (y * w + x) * 4, 4, uint8_t(0));
    }
  }
  setwindow(page->window);
  drawshapealpha(scratch, left, top);
  releasewindow();
  rec->rect.right = left + w;
  rec->rect.top = top;
  rec->drawn = 1;
  InvalidateScreenRect(&rec->rect);
  return true;
}

bool Overlaps(const Rect& r, const Rect& s) {
  return r.left < s.right && s.left < r.right && r.top < s.bottom && s.top < r.bottom;
}

}  // namespace

void BallAnimation::LoadShapes() {
  ReleaseShapes();
  const uint8_t** banks[3] = {&ballBank, &shadowBank, &roughBank};
  for (uint32_t k = 0; k < 3; ++k) {
    bankHandles[k] = GetBallShape(k);
    *banks[k] = bankHandles[k] ? static_cast<const uint8_t*>(LockHandle(bankHandles[k])) : nullptr;
    if (!*banks[k]) bankHandles[k] = 0;
  }
}

void BallAnimation::ReleaseShapes() {
  for (MemHandle& h : bankHandles) {
    if (h && IsValidHandle(h) && HandleLockCount(h) > 0) UnlockHandle(h);
    h = 0;
  }
  ballBank = shadowBank = roughBank = nullptr;
}

void BallAnimation::StartPlayback() { playing = 0; }

int BallAnimation::IsDue(uint32_t) {
  if (!playing) return 0;
  return hold ? drawWhileHeld : 1;
}

int BallAnimation::UsesRoughImage() const {
  if (!ballState || !(ballState->flags & BALL_ON_GROUND)) return 0;
  const uint8_t lie = ballState->GetLie();
  return lie == LIE_ROUGH || lie == LIE_HEAVY_ROUGH || ballState->GetLieDetail() == 1;
}

const uint8_t* BallAnimation::GetBallImage(int32_t size, int rough) const {
  return BankImage(rough ? roughBank : ballBank, size);
}

const uint8_t* BallAnimation::GetShadowImage(int32_t size) const { return BankImage(shadowBank, size); }

void BallAnimation::GetBallScreenRect(const Camera* camera, const Vec3& p, Rect* out, int shiftLeft) {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Camera::ProjectToScreen(camera, p, &x0, &y0);
  Camera::ProjectToScreen(camera, Vec3{p.x, p.y, p.z + 1.0f}, &x1, &y1);
  int32_t size = int32_t(float(y0 - y1) * 0.046f);
  if (size < 1) size = 1;
  Rect r{x0 - size / 2, y0 - size, x0 + (size + 1) / 2, y0};
  if (shiftLeft) {
    r.left -= size / 2;
    r.right -= size / 2;
  }
  if (r.right == r.left) ++r.right;
  *out = r;
}

void BallAnimation::DrawInMainView() {
  if (frozen || !ballState) return;
  if (ballState->flags & BALL_HOLED) return;
  if (ballState->motion & MOTION_IN_WATER) return;
  Camera* camera = gViewCamera;
  if (!camera) return;
  viewCamera = camera;
  const Vec3 p = ballState->position;
  Vec3 shadow{p.x, p.y, GetTerrainHeight(p.x, p.y)};
  const bool onGround = (ballState->flags & BALL_ON_GROUND) != 0;
  if (onGround) shadow = p;
  const int rough = UsesRoughImage();
  GetBallScreenRect(camera, p, &mainBall.rect, 0);
  GetBallScreenRect(camera, shadow, &mainShadow.rect, 1);
  mainBall.depth = SpriteDepth(camera, p, 0);
  mainShadow.depth = SpriteDepth(camera, shadow, 0);
  const uint8_t lie = ballState->GetLie();
  if (lie == LIE_GREEN || lie == LIE_FRINGE) {
    mainBall.depth = std::max<int32_t>(1, int32_t(mainBall.depth) - 2);
    mainShadow.depth = std::max<int32_t>(1, int32_t(mainShadow.depth) - 2);
  }
  const Rect screen{0, 0, 800, 600};
  const auto width = [](const Rect& r) { return std::min<int32_t>(r.right - r.left, kBallImageSizes); };
  if (!rough && Overlaps(mainShadow.rect, screen)) DrawMasked(GetShadowImage(width(mainShadow.rect)), &mainShadow);
  if (Overlaps(mainBall.rect, screen)) DrawMasked(GetBallImage(width(mainBall.rect), rough), &mainBall);
}

ErrorCode BallAnimation::Update(int* done, uint32_t now) {
  *done = 0;
  if (frozen) return ERR_NONE;
  Erase();
  DrawInMainView();
  lastFrameTime = now;
  *done = IsFinished();
  return ERR_NONE;
}

ErrorCode BallAnimation::Erase() {
  if (frozen) return ERR_NONE;
  OffscreenBuffer* drawnPage = &gOffscreens[gDrawnOffscreen];
  OffscreenBuffer* erasePage = &gOffscreens[gEraseOffscreen];
  for (SpriteRecord* r : {&mainShadow, &mainBall}) {
    if (!r->drawn) continue;
    const uint16_t* z = drawnPage->zbuffer ? reinterpret_cast<const uint16_t*>(drawnPage->zbuffer->base) : nullptr;
    if (z) CopyPixelsByDepth(drawnPage, erasePage, r->rect.left, r->rect.top, r->rect.right, r->rect.bottom, z,
                             uint16_t(r->depth));
    else CopyBufferRect(drawnPage, &r->rect, erasePage, &r->rect);
    InvalidateScreenRect(&r->rect);
    r->drawn = 0;
  }
  return ERR_NONE;
}
