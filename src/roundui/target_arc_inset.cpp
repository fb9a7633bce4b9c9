// The target inset view: while a human aims, a 200 x 150 picture of the
// landing area in the upper part of the screen, on the side away from the
// landing point, seen from near it along the shot (Forward) or back toward
// the golfer (Reverse), with an arrowhead on the landing point. It is
// rendered again only when it changes sides, the golfer's swing class
// changes, or the landing point drifts toward its edges; otherwise the
// saved picture is put back and only the arrowhead moves.
#include "roundui/target_arc_inset.h"

#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "course/render/grid_overlay.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "lib/sys/fixed.h"
#include "round/game/game_queries.h"
#include "round/player/clubs.h"
#include "round/player/golfer.h"
#include "round/player/player.h"
#include "roundui/overhead_map.h"
#include "roundui/target_arc.h"

Rect gInsetRect = kInsetRectRight;
Point gInsetLandingPoint{0, 0};
float gInsetMarkerScale = 0.5f;
uint8_t gInsetPose = 0;
int32_t gInsetStale = 1;
uint32_t gInsetRenders = 0;

namespace {

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

bool InsetUnused() {
  return !gGame || !gCurPlayer || CurrentTargetPip() == 0 || gCurPlayer->club == CLUB_PUTTER;
}

Point Project(const Camera* camera, const Vec3& p) {
  int32_t x = 0, y = 0;
  Camera::ProjectToScreen(camera, p, &x, &y);
  return Point{x, y};
}

// The landing point in the inset's camera, in screen pixels.
Point InsetPoint(const Vec3& landing) {
  const Point p = Project(&gArcCamera, landing);
  return Point{p.x + gInsetRect.left, p.y + gInsetRect.top};
}

bool Overlaps(const Rect& a, const Rect& b) {
  return a.left < b.right && a.top < b.bottom && a.bottom > b.top && a.right > b.left;
}

}  // namespace

int32_t ChooseInsetSide(int32_t side, int32_t landingX, int32_t screenWidth) {
  if (side == 0) return screenWidth / 2 > landingX ? 2 : 1;
  if (side == 1) return landingX < kInsetRectLeft.right + 25 ? 2 : 1;
  return landingX < kInsetRectRight.left - 25 ? 2 : 1;
}

void TargetArc::UpdateInsetView() {
  if (InsetUnused()) {
    gInsetStale = 1;
    return;
  }
  const uint8_t lie = GetLieAt(landingPoint.x, landingPoint.y);
  if ((lie >> 4) == LIE_OB || IsLostBallLie(lie)) {
    HideInsetView();
    gInsetStale = 1;
    return;
  }
  const Point p = Project(&gMainCamera, landingPoint);
  const int32_t side = ChooseInsetSide(insetSide, p.x, gScreenWidth);
  const uint8_t pose = uint8_t(gCurPlayer->GetSwingType());

  bool render = gInsetStale != 0 || side != insetSide;
  gInsetStale = 0;
  Point q{0, 0};
  if (insetSide != 0) {
    q = InsetPoint(landingPoint);
    if (q.y + 5 > gInsetRect.bottom || q.y - 70 < gInsetRect.top || q.x + 25 > gInsetRect.right ||
        q.x - 25 < gInsetRect.left)
      render = true;
  }
  if (gInsetMarkerScale < 0.35f || gInsetMarkerScale > 0.6f) render = true;
  if (gInsetPose != pose) render = true;

  if (render) {
    if (side != insetSide) {
      if (insetSide != 0) HideInsetView();
      gInsetRect = side == 1 ? kInsetRectLeft : kInsetRectRight;
      insetSide = side;
      DrawViewFrame(&gInsetRect, Drawn(), Drawn(), nullptr);
    } else if (gInsetPose != pose) {
      DrawViewFrame(&gInsetRect, Drawn(), Drawn(), nullptr);
    }
    gArcCamera = gMainCamera;
    Camera::SetViewport(&gArcCamera, gInsetRect, 1, 2);
    const Vec3 ball = gCurPlayer->ballLiePoint;
    const float dx = landingPoint.x - ball.x, dy = landingPoint.y - ball.y;
    const uint32_t pip = CurrentTargetPip();
    int32_t psi = 0;
    if (pip == TARGET_PIP_FORWARD)
      psi = AngleOfVector(dx, dy);
    else if (pip == TARGET_PIP_REVERSE)
      psi = AngleOfVector(-dx, -dy);
    else
      return;
    int32_t si = 0, co = 0;
    fixsincos(psi, &si, &co);
    const float s = float(si) / 65536.0f, c = float(co) / 65536.0f;
    const Vec3 eye{landingPoint.x - 20.0f * s, landingPoint.y - 20.0f * c,
                   float(GetAverageHeight(landingPoint.x, landingPoint.y)) / 65536.0f + 9.0f};
    // The eye at the look point, facing the landing point.
    Camera::SetHeading(&gArcCamera, AngleOfVector(eye.x - landingPoint.x, eye.y - landingPoint.y));
    Camera::SetEyePoint(&gArcCamera, eye);
    const Point at = Project(&gArcCamera, landingPoint);
    gArcCamera.screenCentreY += 120 - at.y;
    gArcCamera.screenCentreXf = float(gArcCamera.screenCentreX);
    gArcCamera.screenCentreYf = float(gArcCamera.screenCentreY);
    ++gInsetRenders;
    RenderTargetView(&gArcCamera, &gInsetRect);
    gInsetLandingPoint = InsetPoint(landingPoint);
    q = gInsetLandingPoint;
    // The clean picture, for the arrowhead's next move.
    CopyBufferRect(&gOffscreens[gEraseOffscreen], &gInsetRect, Drawn(), &gInsetRect);
  } else {
    CopyBufferRect(Drawn(), &gInsetRect, &gOffscreens[gEraseOffscreen], &gInsetRect);
  }
  gInsetPose = pose;
  InvalidateScreenRect(&gInsetRect);

  const int32_t below = gInsetRect.bottom - gInsetLandingPoint.y;
  gInsetMarkerScale = below != 0 ? float(q.y - gInsetLandingPoint.y) * 0.1f / float(below) + 0.5f : 0.5f;
  const Vec3 k = Camera::WorldToCamera(&gArcCamera, landingPoint);
  const uint32_t depth = uint32_t(GridDepthCode(k.z, 1)) + 1;
  SetArcScratchPalette();
  SetExcludeRect(nullptr, 0);
  for (int i = 0; i < 2; ++i) {
    Rect drawn = kEmptyRect;
    DrawArcMarker(Drawn()->window, q.x, q.y, gInsetMarkerScale, 1, &drawn, Drawn()->zbuffer, depth);
  }
  SetExcludeRect(&gInsetRect, 0);
}

void TargetArc::HideInsetView() {
  if (InsetUnused()) return;
  // Nothing on the screen to take away.
  if (insetSide == 0) return;
  Rect frame = kEmptyRect;
  GetViewFrameRect(&gInsetRect, &frame);
  const Rect* map = gOverheadMap && gOverheadMap->Visible() ? gOverheadMap->GetRectPtr() : nullptr;
  if (CurrentOverheadMap() && map && Overlaps(frame, *map)) {
    if (CurrentGameView()) {
      CurrentGameView()->DrawOverlay();
      CurrentGameView()->RedrawWidgets();
    }
  } else {
    RestoreInsetArea(&gInsetRect);
  }
  SetExcludeRect(nullptr, 0);
  insetSide = 0;
}
