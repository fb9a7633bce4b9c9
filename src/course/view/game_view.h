// The round's view record and the views that follow a shot. Before a shot
// from the tee the main camera is aimed at the hole's tee target; after it
// the full view may snap to the ball's rest or to a view of the pin
// ("Main view:"), and a framed inset on the right may show the landing spot
// ("PIP 2:"). The replay swaps the full view and the inset; the target arc
// draws its own view window. Primary thread only.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/memory.h"
#include "app/util/rect.h"
#include "round/physics/vector.h"

struct Camera;
struct OffscreenBuffer;
struct Window;

// The inset window, the full screen and the target arc's view window.
constexpr Rect kInsetWindow{562, 205, 782, 370};
constexpr Rect kFullScreenRect{0, 0, 800, 600};
constexpr Rect kTargetViewWindow{575, 90, 775, 240};
// The inset's saved background: its frame rectangle and one pixel more.
constexpr int32_t kInsetBackgroundWidth = 233;
constexpr int32_t kInsetBackgroundHeight = 178;

// Wind speeds of the "Wind:" settings, yards a second (10 and 20 mph).
constexpr float kBreezyWind = 4.888888f;
constexpr float kStrongWind = 9.777777f;

class GameView : public GameAllocated {
 public:
  GameView();
  ~GameView();
  GameView(const GameView&) = delete;
  GameView& operator=(const GameView&) = delete;

  // The window behind the inset's frame, made when it is first needed (the
  // row tables of the screen's windows may not be there when the game is
  // made); null when it cannot be made.
  Window* InsetBackground();
  // Along the wind direction at the current golfer's wind speed, z 0.
  Vec3* GetWindVector(Vec3* out) const;
  // Composes the in-round panels into the pages, so that a sprite that
  // erases itself puts the panels under it back.
  ErrorCode DrawOverlay();
  // Undoes the composition without copying pixels; the flag is ignored.
  void RemoveOverlay(int flag = 0);
  // Draws the widgets over the view again.
  void RedrawWidgets();

  int32_t windDirection = 0;    // binary angle; the wind blows along its heading
  int32_t overlayComposed = 0;  // the panels are composed into the pages
  int32_t savedEraseIndex = 0;  // while composed, the page of the clean view
  Window* insetBackground = nullptr;  // the full view behind the inset's frame
  Rect insetFrameRect{};
};

// The wind the current shot is played in: the game view's, calm while no
// game or view stands.
Vec3 CurrentWind();

// 1 once the inset is drawn for this shot; the turn's refresh clears it.
extern int32_t gInsetViewReady;

// The window with its outline and its 10-pixel shadow.
void GetViewFrameRect(const Rect* rect, Rect* out);
// The outline and shadow of a view window into the colour page, the depth
// of both cleared to 0 in the depth page when one is given; out, when
// given, receives what was drawn. 0.
int32_t DrawViewFrame(const Rect* rect, OffscreenBuffer* colour, OffscreenBuffer* depth, Rect* out);

// The camera at the point looking back at the current golfer's lie, put to
// one side and raised by three bytes of the shared random table.
void PlaceCameraAtLie(Camera* camera, Vec3 point);
// The camera at the point looking at the pin.
void PlaceCameraFacingPin(Camera* camera, Vec3 point, int exact);
// From the current golfer's ball toward the tee set's aim cell; the ball is
// aimed there and the target arc with it.
void AimAtTeeTarget(Camera* camera);

// The views after the shot, once the ball has stopped; a failed copy is
// shown in the error box and returned.
ErrorCode SnapViewsAfterShot(GameView* view);
// The full view the main-view option snaps to (gThirdCamera, as placed for
// the shot) drawn into the Aux page, with the inset's window over it when
// the inset is on, for the page flip at the end of the swing; nothing when
// the option is off for the shot (gPip2On).
ErrorCode RenderSnappedView(GameView* view);
// The shot's call: only when its replay was recorded and it has a view to
// follow it (gPip2On or gPip1On), the main view's pin flag hidden first. A
// putt or a lost ball draws no shared random bytes, so that every machine
// of a network game keeps the same ones.
ErrorCode SnapViewsForShot(GameView* view, int recorded);
ErrorCode RenderInsetView(Camera* camera, const Rect* rect);
// The replay's camera in the inset, without a frame.
ErrorCode ShowCameraInInset(Camera* camera);
// The inset's camera and the snapped full view's as the last shot placed
// them (SnapViewsAfterShot), back in gSecondCamera and gThirdCamera for a
// replay: the one before may have re-sized or re-centred them.
void RestoreShotViewCameras();
// The inset of the landing spot over a main view drawn afresh, framed as
// the shot drew it (the background under it kept for ClearInsetView) and
// drawn from gSecondCamera as it stands, not placed again.
ErrorCode ShowShotInset(GameView* view);
// The replay exchanges the full view and the inset, or puts them back.
ErrorCode SwapMainAndInsetViews(GameView* view, int swapped);
// Takes the inset off both pages (a results panel closed).
void ClearInsetView(GameView* view);
// A framed window's area back from the clean pages (the target view closed).
void RestoreInsetArea(const Rect* rect);
ErrorCode RenderTargetView(Camera* camera, const Rect* rect);
