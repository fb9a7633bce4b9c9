#include "course/view/view_pages.h"

#include <utility>

#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "course/view/blimp_cam.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "course/view/shot_camera.h"
#include "roundui/hole_info.h"
#include "roundui/overhead_map.h"

ErrorCode CopyPageRect(int16_t dst, int16_t src, const Rect& r) {
  OffscreenBuffer* d = &gOffscreens[dst];
  OffscreenBuffer* s = &gOffscreens[src];
  if (!d->window || !s->window) return ERR_INVALID_HANDLE;
  return ErrorCode(CopyBufferRect(d, &r, s, &r));
}

ErrorCode CopyPageDepth(int16_t dst, int16_t src, const Rect& r) {
  return ErrorCode(CopyZBufferRect(&gOffscreens[dst], &r, &gOffscreens[src], &r));
}

void SwapPageWindows(int16_t a, int16_t b) { std::swap(gOffscreens[a].window, gOffscreens[b].window); }
void SwapPageDepths(int16_t a, int16_t b) { std::swap(gOffscreens[a].zbuffer, gOffscreens[b].zbuffer); }

ErrorCode FlipViewPages() {
  SwapPageWindows(gAuxOffscreen, gEraseOffscreen);
  SwapPageDepths(gAuxOffscreen, gDrawnOffscreen);
  const ErrorCode r = CopyPageRect(gDrawnOffscreen, gEraseOffscreen, kFullScreenRect);
  if (r == ERR_NONE) {
    RedrawAnimations(0);
    gBlimpCam.SetView(&gMainCamera);
    // The new view came without the map: it is drawn over it as over the
    // view it replaces, or the ball's marker would lay it down piece by
    // piece where the ball went.
    OverheadMapImage::Draw(0);
    OverheadMapImage::DrawTransparent();
    ShotInfoDrawAndFlush(0);
    HoleButtonsDrawAndFlush(0);
  }
  InvalidateScreenRect(&kFullScreenRect);
  return r;
}

ErrorCode RestoreViewRect(const Rect* rect) {
  const Rect r = rect ? *rect : kFullScreenRect;
  const ErrorCode e = CopyPageRect(gDrawnOffscreen, gEraseOffscreen, r);
  InvalidateScreenRect(&r);
  return e;
}
