/*
 * Places the cameras that follow a shot and draws their views into three off-screen pages, which
 * are addressed through the Erase, Drawn and Aux indices. SnapViewsAfterShot copies the main
 * camera into the inset's and the snapped view's cameras, places them and keeps copies, so that a
 * replay can restore and draw them without using more shared random bytes. Inset pictures are
 * rendered with colours in the Erase page and depth in the Drawn page, then copied across.
 * GameView keeps the pixels behind the inset and can compose the panels into the pages by
 * exchanging page indices and depths, which RemoveOverlay must undo before the pages' roles are
 * normal again.
 */
#include "course/view/game_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "app/ui/generic_control.h"
#include "app/util/offscreen.h"
#include "app/util/rand_table.h"
#include "course/anim/flag_sprites.h"
#include "course/render/water.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "course/view/render_view.h"
#include "course/view/view_pages.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/window.h"
#include "lib/sys/fixed.h"
#include "round/game/game_queries.h"
#include "round/game/shot_results.h"
#include "round/player/player.h"
#include "roundui/chat_window.h"
#include "roundui/golfer_overlay.h"
#include "roundui/hole_info.h"
#include "roundui/mic_button.h"
#include "roundui/overhead_map.h"
#include "roundui/power_meter.h"
#include "roundui/toolbar.h"
#include "roundui/wind_indicator.h"

int32_t gInsetViewReady = 0;

namespace {

// The turn of the view from the green, 25 degrees.
constexpr int32_t kGreenViewTurn = 0x11C6;
// The pin search halves the way to the resting ball at most this often and
// then stands at the ball itself, so no point can keep it going.
constexpr int kPinSearchSteps = 32;

uint32_t MainViewOption() { return CurrentMainView(); }
uint32_t Pip2Option() { return CurrentPip2Mode(); }

bool Finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The area of a frame rectangle that the inset's background holds: one
// pixel more each way, as large as the background window.
Rect BackgroundArea(const Rect& frame) {
  return Rect{frame.left, frame.top, frame.left + kInsetBackgroundWidth, frame.top + kInsetBackgroundHeight};
}

// Copies the 16-bit pixels of a window's area into another window at
// (0, 0), or (back) from it into the area; both clipped to both windows.
void MoveArea(Window* page, const Rect& area, Window* store, bool back) {
  // The copy below moves two bytes a pixel, so windows of another depth are refused. A null store,
  // as when the background window could not be made, simply means nothing is saved.
  if (!page || !store || page->bpp != 16 || store->bpp != 16) return;
  const int32_t left = std::max(area.left, 0), top = std::max(area.top, 0);
  // The store's own size limits the area as well, since its pixel (0, 0) stands for the area's
  // corner. That corner stays the unclipped one: with area.left at -5 the copy starts at page
  // column 0 and store column 5.
  const int32_t right = std::min({area.right, page->width, area.left + store->width});
  const int32_t bottom = std::min({area.bottom, page->height, area.top + store->height});
  if (right <= left || bottom <= top) return;
  for (int32_t y = top; y < bottom; ++y) {
    uint8_t* p = page->base + page->rowtable[y] + page->coltable[left];
    uint8_t* s = store->base + store->rowtable[y - area.top] + store->coltable[left - area.left];
    if (back) std::memcpy(p, s, size_t(right - left) * 2);
    else std::memcpy(s, p, size_t(right - left) * 2);
  }
}

// Moves the camera from the carry point toward the resting ball until the
// ball is seen in the window.
void PinSearch(Camera* camera, const Rect& window, Point offset) {
  Vec3 s = gCarryPoint;
  for (int step = 0;; ++step) {
    // A point that is not finite would never come into view by halving, so it ends the search at
    // the ball just as running out of steps does.
    const bool last = step >= kPinSearchSteps || !Finite(s);
    if (last) s = gLandingPoint;
    PlaceCameraFacingPin(camera, s, 0);
    int32_t x = 0, y = 0;
    Camera::ProjectToScreen(camera, gLandingPoint, &x, &y);
    // The projected point is relative to the camera's viewport, so the caller passes the window's
    // corner as offset: 562, 205 for the inset and 0, 0 for the full screen.
    if (last || PointInRect(&window, Point{x + offset.x, y + offset.y})) return;
    // From a carry point at (0, 40) with the ball at (6, 40), the next try stands at (3, 40). The
    // height is then read from the terrain, because the middle of two ground heights need not lie
    // on the ground.
    s = Vec3{(s.x + gLandingPoint.x) * 0.5f, (s.y + gLandingPoint.y) * 0.5f, 0.0f};
    s.z = GetTerrainHeight(s.x, s.y);
  }
}

}  // namespace

GameView::GameView() { GetViewFrameRect(&kInsetWindow, &insetFrameRect); }

Window* GameView::InsetBackground() {
  // While the row pool does not exist, or when creation fails, the pointer stays null and the next
  // call tries again. The destructor disposes of the window.
  if (!insetBackground && rowpoolexists())
    insetBackground = createwindowq(kInsetBackgroundWidth, kInsetBackgroundHeight, 16, 0);
  return insetBackground;
}

GameView::~GameView() {
  // A view that goes with the panels composed into the pages (a round ended
  // from the settings list) gives the pages their roles back, and the
  // overhead map its drawing, for the next round's view.
  RemoveOverlay();
  if (insetBackground) disposewindow(insetBackground);
  insetBackground = nullptr;
}

Vec3* GameView::GetWindVector(Vec3* out) const {
  float speed = 0.0f;
  // Without a current golfer, or with a setting other than 1 or 2, the speed stays 0 and the
  // vector is calm.
  switch (gCurPlayer ? gCurPlayer->GetWindSetting() : 0) {
    case 1:
      speed = kBreezyWind;
      break;
    case 2:
      speed = kStrongWind;
      break;
    default:
      break;
  }
  // The sine and cosine are 16.16 fixed point, hence the division by 65536. Direction 0 gives (0,
  // -speed, 0) and a quarter turn, 0x4000, gives (-speed, 0, 0).
  const float s = float(fixsin(windDirection)) / 65536.0f;
  const float c = float(fixcos(windDirection)) / 65536.0f;
  *out = Vec3{-s * speed, -c * speed, 0.0f};
  return out;
}

Vec3 CurrentWind() {
  Vec3 w{0.0f, 0.0f, 0.0f};
  if (CurrentGameView()) CurrentGameView()->GetWindVector(&w);
  return w;
}

// One pixel of outline on every side, and ten more of shadow to the right and below: the inset
// window {562, 205, 782, 370} becomes {561, 204, 793, 381}.
void GetViewFrameRect(const Rect* r, Rect* out) {
  *out = Rect{r->left - 1, r->top - 1, r->right + 11, r->bottom + 11};
}

int32_t DrawViewFrame(const Rect* r, OffscreenBuffer* colour, OffscreenBuffer* depth, Rect* out) {
  // For a window {100, 100, 200, 180} the frame is {99, 99, 201, 181} and the shadow {109, 109,
  // 211, 191}. Their union is what GetViewFrameRect returns, so the two functions must change
  // together.
  const Rect frame{r->left - 1, r->top - 1, r->right + 1, r->bottom + 1};
  Rect shadow{frame.left + 10, frame.top + 10, frame.right + 10, frame.bottom + 10};
  if (colour && colour->window) {
    setwindow(colour->window);
    // The far corner passed here is itself drawn, so right and bottom go in without the extra
    // pixel that the exclusive edges of frame have.
    drawrect(r->left - 1, r->top - 1, r->right, r->bottom, 0);
    releasewindow();
    DrawShadedPanelTwice(&frame, 10, &shadow, colour);
  }
  if (depth && depth->zbuffer) {
    setwindow(depth->zbuffer);
    // The frame rectangle includes the inside of the window, so the depth there is zeroed too. A
    // view has to be rendered after its frame, not before.
    for (const Rect& f : {frame, shadow}) fillrect(f.left, f.top, f.right - f.left, f.bottom - f.top, 0);
    releasewindow();
  }
  InvalidateScreenRect(&frame);
  InvalidateScreenRect(&shadow);
  if (out) UnionRect(&frame, &shadow, out);
  return 0;
}

void PlaceCameraAtLie(Camera* camera, Vec3 point) {
  camera->focus = point;
  if (gCurPlayer) {
    Camera::FacePoint(camera, gCurPlayer->ballLiePoint, 0);
    // The heading is changed after FacePoint, which would otherwise overwrite the turn, and the
    // camera is then updated for the new heading.
    if (gCurPlayer->ball.GetLie() == LIE_GREEN && gCurPlayer->golferId < 4) {
      Camera::SetHeading(camera, camera->heading + kGreenViewTurn);
      Camera::Update(camera);
    }
  }
  // A byte of 0 to 255 maps to a side offset of -2.5 to 2.5 and the next one to a height of -10 to
  // 0; a byte of 51 gives a side of -1.5.
  const float side = -2.5f + float(gRandTable[gRandIndex]) * 5.0f / 255.0f;
  const float height = -10.0f + float(gRandTable[uint8_t(gRandIndex + 1)]) * 10.0f / 255.0f;
  // The index wraps at 256 like the table lookups. Each call uses exactly three bytes, so a start
  // at 254 ends at 1; using more or fewer would put the machines of a network game out of step.
  gRandIndex = uint8_t(gRandIndex + 2);
  Camera::SetPlacement(camera, side, height);
  Camera::PlaceBehind(camera);
  // The horizon rises by up to a quarter of the view.
  camera->screenCentreY -= (int32_t(gRandTable[gRandIndex]) * (camera->viewportHeight / 4)) / 256;
  gRandIndex = uint8_t(gRandIndex + 1);
  // The centre is held both as integers and as floats, and the floats must be refreshed after the
  // horizon has moved. With a byte of 128 and a view 165 high it moves by 128 * 41 / 256 = 20
  // pixels.
  camera->screenCentreXf = float(camera->screenCentreX);
  camera->screenCentreYf = float(camera->screenCentreY);
}

void PlaceCameraFacingPin(Camera* camera, Vec3 point, int exact) {
  camera->focus = point;
  Vec3 pin{};
  CurrentPinPosition(&pin);
  Camera::FacePoint(camera, pin, exact);
  // The side and height offsets are zeroed so that none carried over in a copied camera shifts the
  // view of the pin.
  Camera::SetPlacement(camera, 0.0f, 0.0f);
  if (CurrentWideCamera()) Camera::Dolly(camera, -1.0f);
}

void AimAtTeeTarget(Camera* camera) {
  Player* p = gCurPlayer;
  // The tee set indexes teeAimCells, so a value at or past kTeeSets leaves camera and ball as they
  // are.
  if (!p || !gHoleInfo || p->teeSet >= kTeeSets) return;
  const Vec3 ball = p->ball.position;
  Vec3 target{};
  CellIndexToPoint(gHoleInfo->teeAimCells[p->teeSet], &target);
  camera->focus = ball;
  Camera::FacePoint(camera, target, 0);
  const float d = Length(target - ball);
  p->PlaceBall(d, target);
  p->CreateTargetArc(target);
}

ErrorCode RenderInsetView(Camera* camera, const Rect* rect) {
  DrawViewFrame(rect, &gOffscreens[gEraseOffscreen], &gOffscreens[gDrawnOffscreen], nullptr);
  gInsetViewReady = 1;
  ErrorCode r = RenderView(camera, &gOffscreens[gEraseOffscreen], &gOffscreens[gDrawnOffscreen], rect, 0, 1, 0);
  Rect frame{};
  GetViewFrameRect(rect, &frame);
  // The first index is the destination. The frame and picture were drawn in the Erase page, and
  // this brings them into the Drawn page. It runs even after a failed render, whose error is then
  // the one returned.
  const ErrorCode c = CopyPageRect(gDrawnOffscreen, gEraseOffscreen, frame);
  InvalidateScreenRect(&frame);
  return r != ERR_NONE ? r : c;
}

// The inset's and the snapped full view's cameras as the last shot placed
// them: the replays draw from these, since a swap re-sizes the cameras and a
// placing afresh would draw shared random bytes.
namespace {
Camera gShotInsetCamera;
Camera gShotSnappedCamera;
}  // namespace

ErrorCode ShowCameraInInset(Camera* camera) {
  // Only the pointer is kept, so the camera must outlive its use as the inset's camera.
  gInsetCamera = camera;
  Camera::SetViewport(camera, kInsetWindow, 1, 0);
  gInsetViewReady = 1;
  Camera::PlaceBehind(camera);
  ErrorCode r = RenderView(camera, &gOffscreens[gEraseOffscreen], &gOffscreens[gDrawnOffscreen], &kInsetWindow, 0, 1, 0);
  ErrorCode c = CopyPageRect(gDrawnOffscreen, gEraseOffscreen, kInsetWindow);
  // With gPip2On the Aux page holds the snapped full view that is waiting for the page flip, so it
  // needs the same picture.
  if (c == ERR_NONE && gPip2On) c = CopyPageRect(gAuxOffscreen, gEraseOffscreen, kInsetWindow);
  InvalidateScreenRect(&kInsetWindow);
  return r != ERR_NONE ? r : c;
}

ErrorCode SnapViewsAfterShot(GameView* view) {
  const uint32_t mainView = MainViewOption(), pip = Pip2Option();
  if (mainView == 0 && pip == 0) {
    OverheadMapImage::Draw(0);
    return ERR_NONE;
  }
  ErrorCode r = ERR_NONE;

  // The inset camera is set up whether or not the inset is shown.
  *gInsetCamera = gMainCamera;
  Camera::SetViewport(gInsetCamera, kInsetWindow, 1, 1);
  // Both options place the camera alike; they differ later, when SwapMainAndInsetViews accepts
  // only the first. The inset takes its random bytes before the full view does, and that order
  // must stay the same on every machine.
  if (pip == PIP2_TO_LIE || pip == PIP2_AT_LANDING) PlaceCameraAtLie(gInsetCamera, gLandingPoint);
  else if (pip == PIP2_TO_PIN) PinSearch(gInsetCamera, kInsetWindow, Point{kInsetWindow.left, kInsetWindow.top});
  if (pip != 0 && gPip1On) {
    // The background has to be saved before RenderInsetView draws the frame and picture over it in
    // the same page.
    if (view) MoveArea(gOffscreens[gEraseOffscreen].window, BackgroundArea(view->insetFrameRect), view->InsetBackground(), false);
    r = RenderInsetView(gInsetCamera, &kInsetWindow);
  }

  gThirdCamera = gMainCamera;
  Camera::SetViewport(&gThirdCamera, kFullScreenRect, 0, 0);
  if (mainView == MAIN_VIEW_SNAP_TO_LIE) PlaceCameraAtLie(&gThirdCamera, gLandingPoint);
  else if (mainView == MAIN_VIEW_SNAP_TO_PIN) PinSearch(&gThirdCamera, kFullScreenRect, Point{0, 0});
  // Saved once both cameras are placed, since a later swap gives them other viewports.
  gShotInsetCamera = *gInsetCamera;
  gShotSnappedCamera = gThirdCamera;
  // This must follow the inset's rendering, because the snapped view copies the finished inset out
  // of the Erase and Drawn pages.
  if (r == ERR_NONE && mainView != 0) r = RenderSnappedView(view);
  OverheadMapImage::Draw(0);
  if (r != ERR_NONE) ErrorBox(r, 0);
  return r;
}

void RestoreShotViewCameras() {
  gSecondCamera = gShotInsetCamera;
  gThirdCamera = gShotSnappedCamera;
}

ErrorCode ShowShotInset(GameView* view) {
  gInsetCamera = &gSecondCamera;
  // The Erase page must already hold the fresh main view here; an old inset still in it would be
  // saved as background.
  if (view) MoveArea(gOffscreens[gEraseOffscreen].window, BackgroundArea(view->insetFrameRect), view->InsetBackground(), false);
  return RenderInsetView(&gSecondCamera, &kInsetWindow);
}

ErrorCode RenderSnappedView(GameView* view) {
  if (!gPip2On) return ERR_NONE;
  // Shown by the page flip at the end of the swing.
  OffscreenBuffer* aux = &gOffscreens[gAuxOffscreen];
  ErrorCode r = RenderView(&gThirdCamera, aux, aux, &kFullScreenRect, 0, 0, 0);
  if (r == ERR_NONE && Pip2Option() != 0 && gPip1On) {
    // Replaces the background saved from the old full view with the new one's pixels, which are
    // what lies behind the inset after the flip.
    if (view) MoveArea(aux->window, BackgroundArea(view->insetFrameRect), view->InsetBackground(), false);
    DrawViewFrame(&kInsetWindow, aux, aux, nullptr);
    r = CopyPageRect(gAuxOffscreen, gEraseOffscreen, kInsetWindow);
    // The inset's colours are in the Erase page but its depth is in the Drawn page, so the two
    // copies have different sources.
    if (r == ERR_NONE) r = CopyPageDepth(gAuxOffscreen, gDrawnOffscreen, kInsetWindow);
  }
  InvalidateScreenRect(&kFullScreenRect);
  return r;
}

ErrorCode SnapViewsForShot(GameView* view, int recorded) {
  if (!view || !recorded || !(gPip2On || gPip1On)) return ERR_NONE;
  gMainFlag.Hide();
  return SnapViewsAfterShot(view);
}

ErrorCode SwapMainAndInsetViews(GameView* view, int swapped) {
  (void)view;
  const uint32_t pip = Pip2Option();
  if (pip != PIP2_TO_LIE && pip != PIP2_TO_PIN) return ERR_NONE;
  if (swapped) {
    gViewCamera = gPip2On ? &gThirdCamera : &gSecondCamera;
    gInsetCamera = &gMainCamera;
  } else {
    gViewCamera = &gMainCamera;
    gInsetCamera = &gSecondCamera;
  }
  Camera::SetViewport(gViewCamera, kFullScreenRect, 0, 0);
  // Whichever window it fills, the main camera goes through PlaceBehind, while the shot's cameras
  // only go through Update and are not placed again.
  if (swapped) Camera::Update(gViewCamera);
  else Camera::PlaceBehind(gViewCamera);
  ErrorCode r = RenderView(gViewCamera, &gOffscreens[gEraseOffscreen], &gOffscreens[gDrawnOffscreen], &kFullScreenRect,
                           0, 0, 0);
  if (r == ERR_NONE) {
    Camera::SetViewport(gInsetCamera, kInsetWindow, 1, 1);
    if (swapped) Camera::PlaceBehind(gInsetCamera);
    else Camera::Update(gInsetCamera);
    r = RenderInsetView(gInsetCamera, &kInsetWindow);
  }
  // Until this copy the new full view is only in the Erase page. The copy covers the whole Drawn
  // page, so the map and the button panels are drawn again after it.
  if (r == ERR_NONE) r = CopyPageRect(gDrawnOffscreen, gEraseOffscreen, kFullScreenRect);
  OverheadMapImage::Draw(0);
  OverheadMapImage::DrawTransparent();
  ShotInfoDrawAndFlush(0);
  HoleButtonsDrawAndFlush(0);
  InvalidateScreenRect(&kFullScreenRect);
  if (r != ERR_NONE) ErrorBox(r, 0);
  return r;
}

void ClearInsetView(GameView* view) {
  if (!view || Pip2Option() == 0 || !gPip1On || !gInsetViewReady) return;
  // The field is read directly, not through InsetBackground(), which could create a window with no
  // saved view in it and have that copied over the page.
  if (view->insetBackground)
    MoveArea(gOffscreens[gDrawnOffscreen].window, BackgroundArea(view->insetFrameRect), view->insetBackground, true);
  CopyPageRect(gEraseOffscreen, gDrawnOffscreen, view->insetFrameRect);
  InvalidateScreenRect(&view->insetFrameRect);
}

void RestoreInsetArea(const Rect* rect) {
  Rect frame{};
  GetViewFrameRect(rect, &frame);
  // With the page roles that DrawOverlay leaves, the Aux page holds the colours of the view
  // without panels and the Erase page holds its depth, hence the two sources.
  CopyPageRect(gEraseOffscreen, gAuxOffscreen, frame);
  CopyPageRect(gDrawnOffscreen, gAuxOffscreen, frame);
  CopyPageDepth(gDrawnOffscreen, gEraseOffscreen, frame);
  InvalidateScreenRect(&frame);
}

ErrorCode RenderTargetView(Camera* camera, const Rect* rect) {
  OffscreenBuffer* drawn = &gOffscreens[gDrawnOffscreen];
  // Colours and depth both go straight into the Drawn page and the other pages stay untouched. No
  // frame is drawn here, though the framed area is invalidated.
  const ErrorCode r = RenderView(camera, drawn, drawn, rect, 0, 1, 0);
  Rect frame{};
  GetViewFrameRect(rect, &frame);
  InvalidateScreenRect(&frame);
  return r;
}

ErrorCode GameView::DrawOverlay() {
  if (!gCurPlayer) return ERR_NONE;
  const int32_t wasComposed = overlayComposed;
  // Composing twice would take a page that already has panels for the plain view, so an earlier
  // composition is undone first.
  if (overlayComposed) RemoveOverlay();
  ErrorCode r = CopyPageRect(gAuxOffscreen, gEraseOffscreen, kFullScreenRect);
  if (!wasComposed) OverheadMapImage::DrawTransparent();
  CopyPageDepth(gAuxOffscreen, gDrawnOffscreen, kFullScreenRect);
  if (r == ERR_NONE) {
    // The panels draw into the page named Drawn: for now the Aux page.
    std::swap(gDrawnOffscreen, gAuxOffscreen);
    if (gCaddieSprite) {
      gCaddieSprite->Redraw(1);
      gCaddieSprite->drawn = 0;
      int done = 0;
      gCaddieSprite->Update(&done, 0);
    }
    if (gAddressOverlay) {
      gAddressOverlay->SetSuppressed(1);
      GolferAddressOverlay::DrawCurrent(gAddressOverlay, 0, 1);
    }
    if (gHoleHeader) {
      gHoleHeader->SetViewMode(HOLE_VIEW_OVERLAY);
      gHoleHeader->Refresh(0);
    }
    OverheadMapImage::Draw(0);
    gHoleMap.enabled = 0;
    if (gPowerMeter && gCurPlayer->IsHuman() && CurrentGameIsLocalTurn()) {
      gPowerMeter->DrawAll();
      gPowerMeter->Draw(0);
      gPowerMeter->DrawIntoView(gOffscreens[gDrawnOffscreen].zbuffer, 0);
    }
    std::swap(gDrawnOffscreen, gAuxOffscreen);
    r = CopyPageRect(gDrawnOffscreen, gAuxOffscreen, kFullScreenRect);
  }
  if (r == ERR_NONE) {
    // The panels' depth was drawn in the Aux page; exchanging the depths gives it to the Drawn
    // page and leaves the panel-free depth with the other.
    SwapPageDepths(gDrawnOffscreen, gAuxOffscreen);
    overlayComposed = 1;
    // If Drawn, Aux and Erase are pages 0, 1 and 2, they become 0, 2 and 1, and 2 is remembered
    // here for RemoveOverlay.
    savedEraseIndex = gEraseOffscreen;
    if (gCaddieSprite) {
      gCaddieSprite->SetFrozen(1);
      gCaddieSprite->Redraw(1);
    }
    if (gPowerMeter) gPowerMeter->inOverlay = 1;
    SetWaterOverlayMode(1);
    // Sprites now erase themselves from the composed page; the clean view
    // is the spare page.
    gEraseOffscreen = gAuxOffscreen;
    gAuxOffscreen = int16_t(savedEraseIndex);
  }
  gMainFlag.Redraw(0);
  gInsetFlag.Redraw(0);
  InvalidateScreenRect(&kFullScreenRect);
  return r;
}

void GameView::RemoveOverlay(int flag) {
  (void)flag;
  if (!overlayComposed) return;
  // The reverse of the exchange in DrawOverlay. Aux must take the Erase index before that is
  // overwritten, and must have it before the depths are swapped, or the wrong page would get the
  // depth back.
  gAuxOffscreen = gEraseOffscreen;
  SwapPageDepths(gDrawnOffscreen, gAuxOffscreen);
  gEraseOffscreen = int16_t(savedEraseIndex);
  if (gHoleHeader) gHoleHeader->SetViewMode(HOLE_VIEW_NORMAL);
  if (gAddressOverlay) gAddressOverlay->SetSuppressed(0);
  gHoleMap.enabled = 1;
  if (gCaddieSprite) {
    gCaddieSprite->SetFrozen(0);
    gCaddieSprite->Redraw(0);
    gCaddieSprite->drawn = 0;
  }
  if (gPowerMeter) gPowerMeter->inOverlay = 0;
  SetWaterOverlayMode(0);
  overlayComposed = 0;
  gMainFlag.Redraw(0);
  gInsetFlag.Redraw(0);
}

void GameView::RedrawWidgets() {
  ShotInfoDrawAndFlush(0);
  Toolbar::Redraw(0);
  if (gPowerMeter) gPowerMeter->Draw(0);
  UpdateWindIndicator();
  if (CurrentGameIsNetwork()) {
    if (gChatWindow) gChatWindow->Draw(0);
    if (MicButton* mic = gMicButton) mic->Draw(0);
  }
}
