/*
 * Renders a camera's view offscreen, then copies just its rectangle to the Drawn buffer and frames
 * it there. The target is kept between calls, so repeated renders reuse its memory until Free or
 * the destructor.
 */
#include "front/dialog_preview.h"

#include "app/util/app_globals.h"
#include "course/view/camera.h"
#include "course/view/render_view.h"
#include "lib/gfx/window.h"

namespace {

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

}  // namespace

void CopyDrawnOrMark(const Rect& rect, int32_t copyNow) {
  if (copyNow)
    CopyBufferRect(&gDisplay, &rect, Drawn(), &rect);
  else
    InvalidateScreenRect(&rect);
}

DialogPreview::~DialogPreview() { Free(); }

void DialogPreview::Free() { OffscreenBuffer::Dispose(&target_); }

ErrorCode DialogPreview::Render(Camera* camera, const Rect& rect, uint8_t keepFlag, uint8_t figureFlags,
                                bool withDepth, int32_t update) {
  // A missing camera or empty rectangle counts as success, but makes no target and is not counted
  // in renders_.
  if (!camera || rect.right <= rect.left || rect.bottom <= rect.top) return ERR_NONE;
  // Screen-sized, so that the camera's viewport is in the target's pixels
  // as it is in the screen's.
  const Rect screen{0, 0, gScreenWidth, gScreenHeight};
  if (!target_.window && OffscreenBuffer::Create(&screen, 16, nullptr, 0, &target_) != 0) {
    Free();
    return ERR_MEMORY_FULL;
  }
  // Depth is added at the first render that wants it, even to an existing target. If that fails,
  // the colour target stays for later calls.
  if (withDepth && !target_.zbuffer) {
    target_.zbuffer = createwindowq(screen.right, screen.bottom, 16, kBufferMemType);
    if (!target_.zbuffer) return ERR_MEMORY_FULL;
  }
  ++renders_;
  Camera::SetViewport(camera, rect, 1, 1);
  Camera::PlaceBehind(camera);
  RenderView(camera, &target_, withDepth ? &target_ : nullptr, &rect, keepFlag, 1, figureFlags);
  CopyBufferRect(Drawn(), &rect, &target_, &rect);
  // The frame on the rectangle's own edge pixels.
  const int32_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  // Right and bottom are exclusive: for a rectangle from 10 to 50, the last column filled is 49.
  FillBufferRect(Drawn(), l, t, r, t + 1, 0);
  FillBufferRect(Drawn(), l, b - 1, r, b, 0);
  FillBufferRect(Drawn(), l, t, l + 1, b, 0);
  FillBufferRect(Drawn(), r - 1, t, r, b, 0);
  CopyDrawnOrMark(rect, update);
  return ERR_NONE;
}
