/*
 * Draws a sprite over the Drawn page and later takes it off by copying its rectangle back from the
 * Erase page. The rectangle and the drawn mark link the two steps: drawing sets them, and erasing
 * does nothing without the mark and then clears it. Frames come from a one-frame cache that
 * reloads when another number is asked for.
 */
#include "course/anim/animation.h"

#include "app/res/brush.h"
#include "app/res/sprite_bank.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "lib/gfx/window.h"

// The derived part is already gone here, so the entry is freed without a call to Stop.
Animation::~Animation() { ForgetAnimation(this); }

ErrorCode Animation::Erase() {
  if (!drawn || !viewCamera) return ERR_NONE;
  OffscreenBuffer* drawnPage = &gOffscreens[gDrawnOffscreen];
  OffscreenBuffer* erasePage = &gOffscreens[gEraseOffscreen];
  const int result = CopyBufferRect(drawnPage, &drawnRect, erasePage, &drawnRect);
  InvalidateScreenRect(&drawnRect);
  drawn = 0;
  return ErrorCode(result);
}

ErrorCode Animation::EraseByDepth() {
  if (!drawn || !viewCamera) return ERR_NONE;
  OffscreenBuffer* drawnPage = &gOffscreens[gDrawnOffscreen];
  const Window* z = drawnPage->zbuffer;
  // The depth copy needs 16-bit depths covering the whole screen. The call names the base class so
  // that an override of Erase is not entered.
  if (!z || z->bpp != 16 || z->width < gScreenWidth || z->height < gScreenHeight) return Animation::Erase();
  const int result =
      CopyPixelsByDepth(drawnPage, &gOffscreens[gEraseOffscreen], drawnRect.left, drawnRect.top, drawnRect.right,
                        drawnRect.bottom, reinterpret_cast<const uint16_t*>(GetBitmapBits(z)), uint16_t(depth));
  InvalidateScreenRect(&drawnRect);
  drawn = 0;
  return ErrorCode(result);
}

void Animation::DrawFrame(Brush* b, int32_t scale, int32_t x, int32_t y, const Rect* clip, bool stampDepth) {
  if (!b || !viewCamera) return;
  // Rounds to the nearest pixel: width 5 at scale 0x18000 is 7.5 and gives 8. The product is
  // 64-bit so that it can't overflow.
  const int32_t w = int32_t((int64_t(b->width) * scale + 0x8000) >> 16);
  const int32_t h = int32_t((int64_t(b->height) * scale + 0x8000) >> 16);
  if (w <= 0 || h <= 0) return;
  OffscreenBuffer* page = &gOffscreens[gDrawnOffscreen];
  Rect out = kEmptyRect;
  if (stampDepth && page->zbuffer)
    Brush::DrawScaledOccludedWithDepth(b, page, &out, w, h, x, y, page->zbuffer, uint16_t(depth), clip);
  else
    Brush::DrawScaledOccluded(b, page, &out, w, h, x, y, page->zbuffer, uint16_t(depth), clip);
  if (out == kEmptyRect) return;
  // The occluded draw's rectangle keeps right and bottom inside.
  drawnRect = Rect{out.left, out.top, out.right + 1, out.bottom + 1};
  drawn = 1;
  InvalidateScreenRect(&drawnRect);
}

Brush* FrameImage::Get(SpriteBank* bank, int32_t n) {
  if (!bank || bank->handle == 0) return nullptr;
  // Frame 0 marks an empty cache, so lower numbers become 1.
  if (n < 1) n = 1;
  if (frame != n) {
    Free();
    ErrorCode e = SpriteBank::LoadFramePalette(bank, uint32_t(n), &image);
    // A packed frame comes as a copy of its own; it is drawn unpacked.
    if (e == ERR_NONE && image.packKind == 4) e = Brush::UnpackImage(&image, 0);
    if (e == ERR_NONE) e = Brush::Lock(&image);
    if (e != ERR_NONE) {
      // A failure empties the cache, so the next request loads again.
      Free();
      return nullptr;
    }
    frame = n;
  }
  return image.lockedShape ? &image : nullptr;
}

void FrameImage::Free() {
  Brush::Free(&image);
  image = Brush{};
  frame = 0;
}
