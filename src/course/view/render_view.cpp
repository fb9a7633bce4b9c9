/*
 * Draws one view in layers into a colour buffer and, when one is given, a depth buffer. A local
 * copy of the rectangle, shortened by the bar's height in a full view, bounds the terrain and the
 * grid, while the caller's own rectangle is what gets invalidated. The clip helpers bracket only
 * the terrain pass and skip a null window.
 */
#include "course/view/render_view.h"

#include "app/res/brush.h"
#include "app/util/offscreen.h"
#include "course/render/grid_overlay.h"
#include "course/render/terrain_view.h"
#include "course/render/water.h"
#include "course/terrain/terrain.h"
#include "lib/gfx/window.h"
#include "round/game/game_queries.h"
#include "round/player/player.h"
#include "roundui/in_round_screen.h"

namespace {

void ClipTo(Window* w, const Rect& r) {
  if (w) setwindowclip(w, r.left, r.top, r.right, r.bottom);
}

void Unclip(Window* w) {
  if (w) resetwindowclip(w);
}

}  // namespace

ErrorCode RenderView(Camera* camera, OffscreenBuffer* colour, OffscreenBuffer* depth, const Rect* rect,
                     uint8_t keepFlag, uint8_t inset, uint8_t figureFlags) {
  if (!camera || !colour || !rect) return ERR_NONE;
  Rect r = *rect;
  const uint8_t depthMode = inset ? 0 : 2;
  Brush* bar = inset ? nullptr : GetUiShapeBank(0);
  Brush* tear = inset ? nullptr : GetUiShapeBank(1);
  // The terrain ends where the bottom bar begins.
  if (bar) r.bottom -= bar->height;
  Window* depthWindow = depth ? depth->zbuffer : nullptr;
  ClipTo(colour->window, r);
  ClipTo(depthWindow, r);
  RenderTerrainView(camera, colour, depth, &r, keepFlag, inset, figureFlags, depthMode);
  Unclip(colour->window);
  Unclip(depthWindow);

  if (!inset && depthWindow) DrawWaterReflection(colour, depthWindow, 2);

  if (figureFlags & kViewGridOverlay) {
    // Without a current player the lie is LIE_NONE, which falls through to the fairway grid test.
    const uint8_t lie = gCurPlayer ? gCurPlayer->ball.GetLie() : uint8_t(LIE_NONE);
    if (lie == LIE_GREEN || lie == LIE_FRINGE) {
      DrawGridOverlay(camera, gGame ? CurrentGreenGrid() : GRID_OFF, inset, &r, colour);
    } else if (CurrentFairwayGrid() && lie != LIE_TEE) {
      DrawGridOverlay(camera, GRID_SQUARE, inset, &r, colour);
    }
  }

  if (!inset) {
    // The bar and the torn edge over it stand nearest of all.
    const Rect screen{0, 0, 800, 600};
    Rect drawn = kEmptyRect;
    if (bar) Brush::DrawWithDepth(bar, colour, 0, r.bottom, &drawn, &screen, 0, depthWindow);
    // In a 600-row view with a bar of 10 rows and a torn edge of 4, the terrain stops at 590 and
    // the edge covers rows 586 to 589.
    if (tear) Brush::DrawWithDepth(tear, colour, 0, r.bottom - tear->height, &drawn, &screen, 0, depthWindow);
  }
  // Uses rect, not r, because the bar lies below r.bottom.
  InvalidateScreenCoords(rect->top, rect->left, rect->bottom, rect->right);
  return ERR_NONE;
}
