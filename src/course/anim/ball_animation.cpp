/*
 * Plays a recorded shot back as a moving ball and shadow, in the main view and the inset.
 * StartPlayback readies the recording and clears the marks that hold sounds and effects to one
 * use. Update then erases the old sprites, copies the recorded position and state into the ball,
 * starts the sounds and effects that follow from them, and draws again. Four sprite records, ball
 * and shadow for two views, remember where and at what depth something was drawn, and Erase
 * depends on them. The images must be locked by LoadShapes, which SetView calls, before a ball can
 * appear.
 */
#include "course/anim/ball_animation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/audio/sound_effects.h"
#include "app/audio/sound_object.h"
#include "app/util/log.h"
#include "app/util/offscreen.h"
#include "course/anim/flag_sprites.h"
#include "course/anim/impact_effects.h"
#include "course/anim/sprite_depth.h"
#include "course/load/hole_description.h"
#include "course/render/water.h"
#include "course/terrain/terrain.h"
#include "course/view/blimp_cam.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "course/view/shot_camera.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/shapebank.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"
#include "round/files/preferences.h"
#include "round/game/game_queries.h"
#include "round/game/shot_results.h"
#include "round/physics/ball_state.h"
#include "round/physics/launch.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/commentary/commentary.h"
#include "roundui/in_round_screen.h"
#include "roundui/overhead_map.h"
#include "roundui/replay.h"

namespace {

// The bits of the ball's flags that a recorded frame replaces; the upper half keeps what the ball
// already had.
constexpr uint32_t kFrameFlagBits = 0x0000FFFFu;
constexpr uint32_t kFrameMotionBits = 0x00FFFFFFu;
constexpr uint8_t kPutter = 16;
constexpr Rect kScreen{0, 0, 800, 600};

// Sizes count from 1 and bank entries from 0. A size beyond the bank takes its largest image, so a
// size of 9 from a bank of 5 gives entry 4 when the size limit allows it.
const uint8_t* BankImage(const uint8_t* bank, int32_t size) {
  if (!bank || size < 1) return nullptr;
  const uint32_t count = shapebankcount(bank);
  if (count == 0) return nullptr;
  const uint32_t n = std::min({uint32_t(size), uint32_t(kBallImageSizes), count});
  return shapebankentry(bank, n - 1);
}

// Right and bottom are outside the rectangle, so two that merely touch do not overlap.
bool Overlaps(const Rect& r, const Rect& s) {
  return r.left < s.right && s.left < r.right && r.top < s.bottom && s.top < r.bottom;
}

// Does no range check; the callers test x and y against the depth window first.
uint16_t DepthAt(const Window* z, int32_t x, int32_t y) {
  uint16_t v;
  std::memcpy(&v, z->base + z->rowtable[y] + z->coltable[x], 2);
  return v;
}

// A 32-bit ball image with its top left at (x, y) into the target page,
// keeping only the pixels inside the Drawn page's clip that lie in front of
// its depth there. The mask is made in the scratch block (a header and 256
// pixels); an image larger than that is drawn unmasked.
bool DrawMasked(const uint8_t* image, int32_t x, int32_t y, uint32_t depth, OffscreenBuffer* target, uint8_t* scratch) {
  const OffscreenBuffer* page = &gOffscreens[gDrawnOffscreen];
  if (!image || !target->window || !page->window || image[0] != SHAPE_32BIT) return false;
  const int32_t w = getle16(image + 4), h = getle16(image + 6);
  if (w <= 0 || h <= 0) return false;
  uint8_t local[kBallScratchBytes];
  uint8_t* buffer = scratch ? scratch : local;
  const uint8_t* shape = image;
  // With room for 256 pixels a 16 by 16 image is masked, while 17 by 16, 272 pixels, is not.
  if (uint32_t(w) * uint32_t(h) <= (kBallScratchBytes - 16) / 4) {
    // The mask is cut into a copy, because the bank's image is shared by later draws and must stay
    // whole.
    std::memcpy(buffer, image, 16 + size_t(w) * size_t(h) * 4);
    const Window* clip = page->window;
    const Window* z = page->zbuffer;
    for (int32_t py = 0; py < h; ++py) {
      for (int32_t px = 0; px < w; ++px) {
        const int32_t sx = x + px, sy = y + py;
        bool keep = sx >= clip->minx && sy >= clip->miny && sx < clip->maxx && sy < clip->maxy;
        if (keep && z) {
          // The subtraction gives one step of tolerance: a sprite at depth 936 still shows where
          // the page holds 935, and is hidden at 934.
          keep = sx < z->width && sy < z->height && uint16_t(depth - 1) <= DepthAt(z, sx, sy);
        }
        // All four bytes go to zero, alpha included, so the alpha draw leaves the page as it is
        // there.
        if (!keep) std::memset(buffer + 16 + size_t(py * w + px) * 4, 0, 4);
      }
    }
    shape = buffer;
  }
  setwindow(target->window);
  drawshapealpha(shape, x, y);
  releasewindow();
  return true;
}

// The image for a record: the size of its width, placed with its bottom
// left where the record's is.
void DrawRecord(const uint8_t* image, SpriteRecord* rec, uint8_t* scratch) {
  if (!image) return;
  // The rectangle takes the image's real size, so that Erase later restores the area that was
  // painted. Left and bottom stay, which keeps the ball standing on its point.
  rec->rect.right = rec->rect.left + getle16(image + 4);
  rec->rect.top = rec->rect.bottom - getle16(image + 6);
  // The record is marked only after a successful draw; otherwise Erase would restore a rectangle
  // that was not painted.
  if (!DrawMasked(image, rec->rect.left, rec->rect.top, rec->depth, &gOffscreens[gDrawnOffscreen], scratch)) return;
  rec->drawn = 1;
  InvalidateScreenRect(&rec->rect);
}

int32_t RecordSize(const Rect& r) { return std::min<int32_t>(r.right - r.left, kBallImageSizes); }

void Play(SoundObject* sound) {
  if (sound) sound->Play();
}

float Distance(const Vec3& a, const Vec3& b) { return Length(a - b); }

}  // namespace

BallAnimation::BallAnimation(BallState* state) : ballState(state) { Reset(); }

// Besides the playback state this restarts the ball's physics and drops the locked images, so
// nothing but a marker can be drawn until LoadShapes has run again. The sprite records are cleared
// without erasing, so sprites still on the page must be taken off before.
void BallAnimation::Reset() {
  if (ballState) ballState->InitPhysics();
  ReleaseShapes();
  waitFor = nullptr;
  lastFrameTime = 0;
  depth = 0;
  drawnRect = Rect{0, 0, 0, 0};
  drawn = hold = looping = frozen = 0;
  drawWhileHeld = 1;
  cupSoundDone = hitSoundDone = touchedDown = foreSoundDone = 0;
  crowdDone = landingEffectDone = pitchMarkDone = splashDone = 0;
  mainBall = insetBall = mainShadow = insetShadow = SpriteRecord{};
  playing = 0;
  insetEffect = mainEffect = nullptr;
  finalLieLost = 0;
  playbackTime = 0;
  viewCamera = gViewCamera;
  insetView = gInsetCamera;
}

void BallAnimation::LoadShapes() {
  ReleaseShapes();
  const uint8_t** banks[3] = {&ballBank, &shadowBank, &roughBank};
  for (uint32_t k = 0; k < 4; ++k) {
    bankHandles[k] = GetBallShape(k);
    void* p = bankHandles[k] ? LockHandle(bankHandles[k]) : nullptr;
    // A handle that could not be locked is forgotten, so ReleaseShapes does not try to unlock it.
    if (!p) bankHandles[k] = 0;
    if (k < 3) *banks[k] = static_cast<const uint8_t*>(p);
    // A block smaller than a header and 256 pixels is not used.
    else scratch = p && GetHandleSize(bankHandles[k]) >= kBallScratchBytes ? static_cast<uint8_t*>(p) : nullptr;
  }
}

// The handles are zeroed as they are released, so a second call does nothing. The validity and
// lock checks cover a block that was freed or unlocked elsewhere in the meantime.
void BallAnimation::ReleaseShapes() {
  for (MemHandle& h : bankHandles) {
    if (h && IsValidHandle(h) && HandleLockCount(h) > 0) UnlockHandle(h);
    h = 0;
  }
  ballBank = shadowBank = roughBank = nullptr;
  scratch = nullptr;
}

void BallAnimation::SetView(Camera* camera) {
  viewCamera = camera;
  insetView = gInsetCamera;
  gBlimpCam.SetView(camera);
  LoadShapes();
  // With the current player on the green the flags keep the view they had.
  if (gCurPlayer && gCurPlayer->IsOnGreen()) return;
  gMainFlag.SetView(camera);
  if (gPip1On) gInsetFlag.SetView(insetView);
}

bool BallAnimation::IsCurrentBall() const { return gCurPlayer && gCurPlayer->ballAnimation == this; }

bool BallAnimation::OnGreen() const {
  if (!ballState) return false;
  const uint8_t lie = ballState->GetLie();
  return lie == LIE_GREEN || lie == LIE_FRINGE;
}

void BallAnimation::StartPlayback() {
  // Nothing recorded: the ball stays where it lies.
  if (!ballState || ReplayFrameCount() == 0) {
    playing = 0;
    return;
  }
  ReplayStartPlayback();
  cupSoundDone = hitSoundDone = touchedDown = foreSoundDone = 0;
  crowdDone = landingEffectDone = pitchMarkDone = splashDone = 0;
  insetEffect = mainEffect = nullptr;
  // The lie at the landing point is looked up before the ball flies, so that PlaySounds can give
  // the warning cry during the flight.
  finalLieLost = IsLostBallLie(GetLieAt(gLandingPoint.x, gLandingPoint.y));
  // The recording supplies the positions, so the ball must carry no speed of its own.
  ballState->SetVelocity(Vec3{0.0f, 0.0f, 0.0f});
  ballState->GroundStep(gMainCamera);
  gBallMoving = 1;
  OverheadMapImage::Reset();
  playing = 1;
}

int BallAnimation::IsDue(uint32_t now) {
  if (!playing) return 0;
  // A held ball is due on each tick if it may be drawn while held, and otherwise not at all.
  if (hold) return drawWhileHeld;
  return now >= ReplayGetFrameTime() ? 1 : 0;
}

uint32_t BallAnimation::NextDue(uint32_t now) {
  if (!playing) return kNeverDue;
  if (hold) return drawWhileHeld ? now : kNeverDue;
  // Due on every tick of its playback, the ball still moves only when the
  // recording's next frame comes (and once after the last, to stop).
  const uint32_t next = ReplayGetNextFrameTime();
  // The signed difference keeps the order across the clock's wrap: at 0xFFFFFFF0 a next time of
  // 0x10 is 32 ms ahead. At 1000 a next time of 1120 is returned as it is, while 990 has passed
  // and gives 1000.
  return int32_t(next - now) > 0 ? next : now;
}

void BallAnimation::Stop() {
  // Traces a current ball whose playback ends anywhere but on the landing point, compared exactly.
  if (playing && ballState && IsCurrentBall() && !(ballState->position == gLandingPoint)) {
    char text[160];
    const Vec3& p = ballState->position;
    std::snprintf(text, sizeof text, "final: x%f y%f z%f   actual: x%f y%f z%f", double(p.x), double(p.y),
                  double(p.z), double(gLandingPoint.x), double(gLandingPoint.y), double(gLandingPoint.z));
    CommTrace(text, "sources\\animatio\\ballanim", 290);
  }
  // The replay mark is cleared only when this ball was playing, so stopping an idle ball leaves
  // another's replay alone. The moving mark below is cleared in both cases.
  if (playing) gReplayPlaying = 0;
  playing = 0;
  insetEffect = mainEffect = nullptr;
  landingEffectDone = 0;
  splashDone = 0;
  gBallMoving = 0;
}

// A ball in the air uses the plain image whatever lies beneath it.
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
  // The height on screen of one unit above the ball gives the scale. If that unit spans 200
  // pixels, 9.2 is cut to 9, and a far ball still gets 1.
  int32_t size = int32_t(float(y0 - y1) * 0.046f);
  if (size < 1) size = 1;
  // Size 9 at x 100 spans 96 to 105, with its bottom on the projected point. Shifted left for the
  // shadow it spans 92 to 101.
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
  // Another player's ball on the green or fringe is shown as a flat marker in place of a ball.
  if (!IsCurrentBall() && OnGreen()) {
    DrawMarker();
    return;
  }
  Camera* camera = gViewCamera;
  if (!camera) return;
  viewCamera = camera;
  const Vec3 p = ballState->position;
  Vec3 shadow{p.x, p.y, GetTerrainHeight(p.x, p.y)};
  // On the ground the shadow takes the ball's own point, so the two can't drift apart through a
  // separate height lookup.
  if (ballState->flags & BALL_ON_GROUND) shadow = p;
  const int rough = UsesRoughImage();
  GetBallScreenRect(camera, p, &mainBall.rect, 0);
  GetBallScreenRect(camera, shadow, &mainShadow.rect, 1);
  mainBall.depth = SpriteDepth(camera, p, 0);
  mainShadow.depth = SpriteDepth(camera, shadow, 0);
  if (OnGreen()) {
    // Two steps nearer, so the ground it lies on does not hide it. The floor of 1 keeps the depth
    // from going below zero, and keeps the subtraction in DrawMasked from wrapping.
    mainBall.depth = uint32_t(std::max<int32_t>(1, int32_t(mainBall.depth) - 2));
    mainShadow.depth = uint32_t(std::max<int32_t>(1, int32_t(mainShadow.depth) - 2));
  }
  // The shadow goes first so that the ball covers it. The rough image is drawn without one.
  if (!rough && Overlaps(mainShadow.rect, kScreen))
    DrawRecord(GetShadowImage(RecordSize(mainShadow.rect)), &mainShadow, scratch);
  if (Overlaps(mainBall.rect, kScreen)) DrawRecord(GetBallImage(RecordSize(mainBall.rect), rough), &mainBall, scratch);
}

void BallAnimation::DrawMarker() {
  Erase();
  Camera* camera = gViewCamera;
  if (!camera || !ballState) return;
  const Vec3 p = ballState->position;
  Rect r{};
  GetBallScreenRect(camera, p, &r, 0);
  // The marker is a quarter narrower than the ball and a quarter of its width high: width 8 gives
  // 6 by 2. Width 3 gives a quarter of 0, so it stays 3 wide and the height is raised to 1.
  int32_t w = (r.right - r.left) / 4;
  r.right -= w;
  w = std::max(w, 1);
  r.top = r.bottom - w;
  mainBall.rect = r;
  mainBall.depth = SpriteDepth(camera, p, 0);
  // The player's place in the roster selects the colour. If no player owns this ball, no pixels
  // are written.
  int slot = -1;
  if (CurrentRoster())
    for (int i = 0; i < 4; ++i) {
      const Player* owner = CurrentRoster()->GetPlayer(i);
      if (owner && owner->ballAnimation == this) slot = i;
    }
  OffscreenBuffer* page = &gOffscreens[gDrawnOffscreen];
  if (slot >= 0 && page->window && page->window->bpp == 16) {
    const Window* win = page->window;
    const Window* z = page->zbuffer;
    const int32_t x0 = std::max(r.left, 0), y0 = std::max(r.top, 0);
    const int32_t x1 = std::min({r.right, kScreen.right, win->width}), y1 = std::min({r.bottom, kScreen.bottom, win->height});
    const uint16_t colour = kBallMarkerColours[slot];
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) {
        // Pixels outside the depth window are skipped before their depth is read. A marker at the
        // same depth as the page is drawn.
        if (z && (x >= z->width || y >= z->height || mainBall.depth > DepthAt(z, x, y))) continue;
        std::memcpy(win->base + win->rowtable[y] + win->coltable[x], &colour, 2);
      }
  }
  InvalidateScreenRect(&mainBall.rect);
  mainBall.drawn = 1;
}

void BallAnimation::DrawInInset() {
  if (!gPip1On || frozen || !ballState) return;
  if (!IsCurrentBall() && OnGreen()) return;
  if (ballState->flags & BALL_HOLED) return;
  if (ballState->motion & MOTION_IN_WATER) {
    // Nothing is drawn in the water, but marking both records makes the next Erase restore their
    // last rectangles.
    insetBall.drawn = insetShadow.drawn = 1;
    return;
  }
  Camera* camera = insetView;
  if (!camera) return;
  const Vec3 p = ballState->position;
  Vec3 shadow{p.x, p.y, GetTerrainHeight(p.x, p.y)};
  if (ballState->flags & BALL_ON_GROUND) shadow = p;
  GetBallScreenRect(camera, p, &insetBall.rect, 0);
  GetBallScreenRect(camera, shadow, &insetShadow.rect, 1);
  insetBall.depth = SpriteDepth(camera, p, 1);
  insetShadow.depth = SpriteDepth(camera, shadow, 1);
  // The projection is relative to the inset, while drawing and erasing work in page coordinates,
  // so both rectangles move by the window's corner.
  for (Rect* r : {&insetBall.rect, &insetShadow.rect}) {
    r->left += kInsetWindow.left, r->right += kInsetWindow.left;
    r->top += kInsetWindow.top, r->bottom += kInsetWindow.top;
  }
  if (Overlaps(insetShadow.rect, kInsetWindow))
    DrawRecord(GetShadowImage(RecordSize(insetShadow.rect)), &insetShadow, scratch);
  if (Overlaps(insetBall.rect, kInsetWindow))
    DrawRecord(GetBallImage(RecordSize(insetBall.rect), 0), &insetBall, scratch);
}

void BallAnimation::MarkOnHoleMap() {
  if (CurrentOverheadMap() && ballState) OverheadMapImage::DrawMarkers(ballState->position);
}

void BallAnimation::PlaySounds() {
  if (!(gPrefs.options & PREF_SOUND_EFFECTS) || !ballState) return;
  const BallState& b = *ballState;
  if (!foreSoundDone && finalLieLost && gCurPlayer) {
    const Vec3 eye{gMainCamera.eye[0], gMainCamera.eye[1], gMainCamera.eyeHeight};
    // The cry waits until the ball is more than a quarter of the aiming distance from the eye:
    // with the aim 200 away, beyond 50.
    if (Distance(eye, gCurPlayer->ball.position) > 0.25f * Distance(eye, gAimPoint)) {
      Play(gSfxForenear);
      foreSoundDone = 1;
    }
  }
  if (!(b.flags & BALL_ON_GROUND)) {
    // Leaving the ground arms the landing sound again, so a later bounce is heard too.
    touchedDown = 0;
  } else if (!touchedDown) {
    touchedDown = 1;
    const uint8_t lie = b.GetLie();
    SoundObject* sound = gSfxLandfway;
    // The water test takes the lie in the upper four bits, hence the shift.
    if (IsWaterLie(uint8_t(lie << 4))) sound = gSfxInwater;
    else if (lie == LIE_SAND) sound = gSfxLandtrap;
    else if (lie == LIE_ROUGH || lie == LIE_HEAVY_ROUGH || lie == LIE_BUNKER || lie == LIE_OB || lie == LIE_ESH)
      sound = gSfxLandruff;
    else if (lie == LIE_GREEN || lie == LIE_FRINGE) sound = gSfxLandgren;
    else if (lie == LIE_CARTPATH) sound = gSfxHitpath;
    Play(sound);
  }
  // The cup sounds share one mark, so a playback gives either the drop or the skip. The drop is
  // tested first.
  if (!cupSoundDone) {
    if (b.flags & BALL_HOLED) {
      Play(gSfxIntocup);
      cupSoundDone = 1;
    } else if (b.motion & MOTION_CUP_HOP) {
      Play(gSfxSkipcup);
      cupSoundDone = 1;
    }
  }
  if (!hitSoundDone && (b.flags & BALL_COLLIDED)) {
    const uint8_t object = b.lastHitObject;
    SoundObject* sound = nullptr;
    if (object >= 0x20 && object <= 0x4F) {
      if (!(b.motion & MOTION_HIT_HIGH_OBJECT)) sound = gSfxHitbush;
      else sound = (b.motion & MOTION_HIT_CENTRE) ? gSfxHitsign : gSfxHitlevs;
    } else if (object >= 0x60 && object <= 0x7E) {
      sound = gSfxHitpath;
    } else if (object == 0x50) {
      sound = gSfxHitpin;
    }
    // An object without a sound leaves the mark clear, so a later hit on another one can still be
    // heard.
    if (sound) {
      Play(sound);
      hitSoundDone = 1;
    }
  }
}

void BallAnimation::StartLandingEffect() {
  if (landingEffectDone || !ballState || !(ballState->flags & BALL_ON_GROUND)) return;
  const uint8_t lie = ballState->GetLie();
  int32_t kind = -1;
  // Sand makes an effect only while its class still has the default name; a course that calls that
  // class something else gets none.
  if (IsWaterLie(uint8_t(lie << 4))) kind = kImpactSplash;
  else if (lie == LIE_SAND && std::strcmp(gLieClassNames[LIE_SAND], kDefaultLieClassNames[LIE_SAND]) == 0)
    kind = kImpactSand;
  if (kind < 0) return;
  // Set before the effects are started, so one that fails to start is not tried again on the next
  // frame.
  landingEffectDone = 1;
  const Vec3 p = ballState->position;
  const uint32_t pip = CurrentPip2Mode();
  if (gPip1On && insetView && (pip == PIP2_TO_LIE || pip == PIP2_TO_PIN)) {
    // The inset's effects are numbered three above those of the main view.
    int32_t x = 0, y = 0;
    Camera::ProjectToScreen(insetView, p, &x, &y);
    if (StartImpactEffect(&insetEffect, kind + 3, nullptr, insetView, Point{x, y}, SpriteDepth(insetView, p, 0), p) ==
            ERR_NONE &&
        insetEffect)
      insetEffect->hold = 0;
  }
  if (Camera* view = gViewCamera) {
    int32_t x = 0, y = 0;
    Camera::ProjectToScreen(view, p, &x, &y);
    if (StartImpactEffect(&mainEffect, kind, nullptr, view, Point{x, y}, SpriteDepth(view, p, 0), p) == ERR_NONE &&
        mainEffect) {
      // Releases the effect so that its frames advance. The shot camera is told of the main view's
      // effect, not the inset's.
      mainEffect->hold = 0;
      if (gShotCamera) gShotCamera->AddTarget(mainEffect, p, kind);
    }
  }
}

void BallAnimation::DrawPitchMark() {
  // Set before the camera test, so the mark is attempted once per playback even if it can't be
  // drawn.
  pitchMarkDone = 1;
  Camera* camera = gViewCamera;
  if (!camera || !ballState) return;
  const Vec3 p = ballState->position;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Camera::ProjectToScreen(camera, p, &x0, &y0);
  Camera::ProjectToScreen(camera, Vec3{p.x, p.y, p.z + 0.05f}, &x1, &y1);
  // The mark's size follows the screen height of 0.05 units: a rise of 3 pixels gives size 4. The
  // limits keep it within the bank's sizes.
  const int32_t n = std::clamp(y0 - y1 + 1, 1, kBallImageSizes);
  // Into the page the view is kept clean in, so that the mark stays.
  OffscreenBuffer* target = &gOffscreens[camera == &gMainCamera ? gEraseOffscreen : gAuxOffscreen];
  DrawMasked(GetShadowImage(n), x0, y0, SpriteDepth(camera, p, 0), target, scratch);
  const Rect r{x0, y0, x0 + n, y0 + n};
  InvalidateScreenRect(&r);
  AddShotSpot(p, 1);
}

ErrorCode BallAnimation::Update(int* done, uint32_t now) {
  *done = 0;
  if (frozen) return ERR_NONE;
  // Erasing comes before the ball moves, because the records still describe the last drawing.
  Erase();
  if (playing && ballState) {
    playbackTime = now;
    gReplayPlaying = 1;
    ReplayAdvance(now);
    const ReplayBallStatus* st = ReplayGetStateBits();
    ballState->SetPosition(*ReplayGetBallPosition());
    ballState->SetVelocity(Vec3{0.0f, 0.0f, 0.0f});
    // Merges the recorded bits into the ball's own: the bits under the mask come from the frame,
    // the others stay. PlaySounds and the effects below read the result, so this must come first.
    ballState->flags = (ballState->flags & ~kFrameFlagBits) | (st->flags & kFrameFlagBits);
    ballState->lastHitObject = st->object;
    ballState->motion = (ballState->motion & ~kFrameMotionBits) | (st->motion & kFrameMotionBits);
    ballState->SetSpin(*ReplayGetAuxVector());
    PlaySounds();
    // The crowd reacts once, when the ball leaves the pin or the recording ends. Whether it was
    // holed is read from the recording's last state, so the answer is known even before the ball
    // gets there.
    if (!crowdDone && ((st->flags & BALL_LEAVING_PIN) || now >= ReplayGetEndTime())) {
      crowdDone = 1;
      CrowdShot shot{};
      PlayCrowdReaction(gCurPlayer && gCurPlayer->GetCrowdShot(&shot) ? &shot : nullptr,
                        (ReplayGetLastStateBits()->flags & BALL_HOLED) ? 1 : 0);
    }
    if (st->flags & BALL_HOLED) gBallHoledFlag = 1;
    StartLandingEffect();
    // A mark needs a fast ball on the ground of the green or fringe, and a stroke not made with
    // the putter.
    if (OnGreen() && !pitchMarkDone && gCurPlayer && gCurPlayer->club != kPutter &&
        (ballState->flags & BALL_ON_GROUND) && (ballState->motion & MOTION_FAST))
      DrawPitchMark();
    MarkOnHoleMap();
  }
  if (gInsetViewReady) DrawInInset();
  DrawInMainView();
  lastFrameTime = now;
  *done = IsFinished();
  // Comes after the drawing, so the last recorded position is on the page before playback ends.
  if (playing && now > ReplayGetEndTime()) Stop();
  // The ripple waits until the ball in the water has stopped moving.
  if (!splashDone && ballState && (ballState->motion & MOTION_IN_WATER) && !(ballState->motion & MOTION_MOVING)) {
    int32_t x = 0, y = 0;
    if (gViewCamera) Camera::ProjectToScreen(gViewCamera, ballState->position, &x, &y);
    StartWaterRipple(x, y);
    splashDone = 1;
  }
  return ERR_NONE;
}

// A frozen ball keeps its records, so they can still be erased once it is released.
ErrorCode BallAnimation::Erase() {
  if (frozen) return ERR_NONE;
  OffscreenBuffer* drawnPage = &gOffscreens[gDrawnOffscreen];
  OffscreenBuffer* erasePage = &gOffscreens[gEraseOffscreen];
  const uint16_t* z =
      drawnPage->zbuffer ? reinterpret_cast<const uint16_t*>(GetBitmapBits(drawnPage->zbuffer)) : nullptr;
  for (SpriteRecord* r : {&mainShadow, &mainBall, &insetShadow, &insetBall}) {
    if (!r->drawn) continue;
    // With a depth window the copy is limited by the depth each sprite was drawn at, so that
    // nearer things in the same rectangle stay. Without one the whole rectangle is restored.
    if (z)
      CopyPixelsByDepth(drawnPage, erasePage, r->rect.left, r->rect.top, r->rect.right, r->rect.bottom, z,
                        uint16_t(r->depth));
    else
      CopyBufferRect(drawnPage, &r->rect, erasePage, &r->rect);
    InvalidateScreenRect(&r->rect);
    r->drawn = 0;
  }
  return ERR_NONE;
}
