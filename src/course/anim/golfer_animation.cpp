/*
 * Plays one swing at the ball, from the first frame through impact to an optional reaction. Open
 * resets the play state, so reactionRadius has to be set after it, and PrepareBall hands over the
 * ball. IsDue applies the reaction hold and the timing; Update advances the frame, launches the
 * ball once at impactFrame, may arm the reaction, draws, and may then move the main view to the
 * third camera. These steps share hold, playing, frame and frameCount.
 */
#include "course/anim/golfer_animation.h"

#include <cmath>

#include "app/audio/sound_effects.h"
#include "app/audio/sound_object.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "app/util/refresh.h"
#include "course/anim/anim_list.h"
#include "course/anim/ball_animation.h"
#include "course/anim/impact_effects.h"
#include "course/render/water.h"
#include "course/terrain/terrain.h"
#include "course/view/blimp_cam.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "course/view/shot_camera.h"
#include "course/view/view_pages.h"
#include "lib/sys/fixed.h"
#include "os/time.h"
#include "round/ai/shot_plan.h"
#include "round/files/preferences.h"
#include "round/game/game_queries.h"
#include "round/physics/ball_state.h"
#include "round/physics/launch.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "roundui/commentary/commentary.h"
#include "roundui/replay.h"

namespace {

float Distance(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool InsetShowsLieOrPin() { return gGame && (CurrentPip2Mode() & (PIP2_TO_LIE | PIP2_TO_PIN)) != 0; }

}  // namespace

// The order of the tests decides: a putter ignores the lie, sand comes before the time scale, and
// only then does the club number count. Club 0 from the tee gets gSfxFullwedg at 99 and
// gSfxMtldrvr at 100. The global behind the returned address may be null, which LaunchBall allows
// for.
SoundObject** ClubSound(int club, uint8_t lie, float shotTimeScale) {
  if (club == CLUB_PUTTER) return &gSfxPutter;
  if (lie == LIE_SAND) return &gSfxSandwedg;
  if (shotTimeScale < 100.0f) return &gSfxFullwedg;
  if (club <= 6) {
    if (lie == LIE_FAIRWAY) return &gSfxWoodfway;
    if (lie == LIE_ROUGH || lie == LIE_HEAVY_ROUGH) return &gSfxWoodruff;
    return &gSfxMtldrvr;
  }
  return lie == LIE_FAIRWAY || lie == LIE_TEE ? &gSfxIronfway : &gSfxIronruff;
}

GolferAnimation::~GolferAnimation() { Close(); }

ErrorCode GolferAnimation::Open(SpriteBank* frames, int32_t frameScale, Camera* camera, int32_t bias, int second) {
  if (!frames || frames->handle == 0) return ERR_INVALID_HANDLE;
  if (bank != frames) image_.Free();
  bank = frames;
  // The inset window shows the figure at twice the size, at its camera's
  // point within the window and cut off at the window's edge.
  const bool inset = camera != gViewCamera && InsetShowsLieOrPin();
  scale = inset ? frameScale * 2 : frameScale;
  if (inset) {
    screenX += kInsetWindow.left;
    screenY += kInsetWindow.top;
    clip = kInsetWindow;
  } else {
    clip = Rect{0, 0, gScreenWidth, gScreenHeight};
  }
  viewCamera = camera;
  depthBias = bias;
  depth = uint32_t(bias < 0 ? 0 : bias) & 0xFFFE;
  secondView = second;
  frameCount = int32_t(frames->imageCount);
  playing = 0;
  frame = 1;
  ballLaunched = 0;
  lastFrameTime = 0;
  viewSwitched = 0;
  reactionPauseFrame = 0;
  reactionRadius = 0.0f;
  reactionReleased = 0;
  lastPinDistance = -1.0f;
  return ERR_NONE;
}

void GolferAnimation::Close() {
  image_.Free();
  if (bank) SpriteBank::Free(bank);
  bank = nullptr;
  viewCamera = nullptr;
  playing = 0;
  frameCount = 0;
  ball = nullptr;
}

Brush* GolferAnimation::CurrentImage() { return HoldsFrames() ? image_.Get(bank, frame) : nullptr; }

int32_t GolferAnimation::PrepareBall(BallAnimation* b) {
  ballLaunched = 0;
  ball = b;
  if (!b) return 0;
  // Cleared so that WantsViewSwitch cannot pass on an earlier flight before this ball starts.
  gReplayPlaying = 0;
  return AddAnimation(ANIM_SPRITE, b, 0, 0, 1);
}

int GolferAnimation::IsFinished() { return frameCount <= 0 || frame >= frameCount; }

void GolferAnimation::CheckReactionHold() {
  if (!reactionPauseFrame || reactionReleased) return;
  if (!hold && frame >= reactionPauseFrame) hold = 1;
  if (!hold || !gCurPlayer) return;
  const BallState& state = ball && ball->ballState ? *ball->ballState : gCurPlayer->ball;
  Vec3 pin{};
  CurrentPinPosition(&pin);
  const float d = Distance(pin, state.position);
  // The outcome is known once the ball drops, stops or rolls away.
  const bool holed = (state.flags & BALL_HOLED) != 0;
  const bool stopped = (state.motion & MOTION_MOVING) == 0;
  // The first look has no earlier distance and cannot release on this ground. With distances 8, 3
  // and 3.5 the third look does, as 3.5 is more than 3.
  const bool away = lastPinDistance >= 0.0f && (d < reactionNearDistance || d > lastPinDistance);
  if (holed || stopped || away) {
    reactionReleased = 1;
    reactionPauseFrame = 0;
    hold = 0;
  }
  lastPinDistance = d;
}

uint32_t GolferAnimation::NextDue(uint32_t now) {
  if (IsDue(now)) return now;
  if (frozen || !HoldsFrames() || hold || !playing || IsFinished()) return kNeverDue;
  if (waitFor) return now + kAnimationFrameMs;
  return lastFrameTime + uint32_t((1000ull << 16) / frameRate);
}

int GolferAnimation::IsDue(uint32_t now) {
  // Update does not advance a held figure, so the reaction has to be released from here.
  CheckReactionHold();
  if (frozen || !HoldsFrames()) return 0;
  // Held (before the swing starts) it is drawn once and then waits.
  if (hold || !playing) return drawWhileHeld && !drawn;
  if (waitFor && !waitFor->IsFinished()) return 0;
  if (IsFinished()) return !drawn;
  if (lastFrameTime == 0 || frameRate == 0) return 1;
  const uint32_t interval = uint32_t((1000ull << 16) / frameRate);
  return now - lastFrameTime >= interval;
}

ErrorCode GolferAnimation::Update(int* done, uint32_t now) {
  *done = 0;
  if (frozen) return ERR_NONE;
  if (!hold && playing && !IsFinished() && !(waitFor && !waitFor->IsFinished())) {
    // Whole frames since the last advance; at least one on the first. An
    // armed reaction stops at the end of the swing until it is released.
    uint32_t steps = 1;
    if (lastFrameTime != 0 && frameRate != 0) {
      // 250 ms at 0xA0000, ten frames a second, is 2.5 frames, rounded down to 2. The 64-bit
      // product is needed: 7000 ms at that rate already passes 32 bits.
      steps = uint32_t((uint64_t(now - lastFrameTime) * frameRate / 1000) >> 16);
    }
    if (steps > 0) {
      int32_t last = frameCount;
      if (reactionPauseFrame && !reactionReleased && reactionPauseFrame < last) last = reactionPauseFrame;
      // Stops at last without stepping back: from 18 with 5 steps and last 20 it goes to 20, while
      // a frame already past last stays.
      frame = frame + int32_t(steps) > last ? (frame > last ? frame : last) : frame + int32_t(steps);
      lastFrameTime = now;
    }
    if (frame >= impactFrame && !ballLaunched) {
      LaunchBall();
      if (effect) effect->hold = 0;
      if (!CurrentShootoutPlayoff()) ArmReaction();
    }
  }
  Draw();
  *done = IsFinished() && playing;
  // Comes last because it stops this figure and may reload its slot, when the draw and the result
  // no longer need it.
  if (WantsViewSwitch()) SwitchView();
  return ERR_NONE;
}

void GolferAnimation::LaunchBall() {
  if (ball && !ballLaunched) {
    ball->hold = 0;
    ball->StartPlayback();
    if (!viewSwitched && (gPrefs.options & PREF_SOUND_EFFECTS) && gCurPlayer) {
      const uint8_t lie = ball->ballState ? ball->ballState->GetLie() : gCurPlayer->ball.GetLie();
      if (SoundObject* sound = *ClubSound(gCurPlayer->club, lie, gShotTimeScale)) sound->Play();
    }
  }
  // Set even without a ball, or Update would go through the impact again at each pass.
  ballLaunched = 1;
}

void GolferAnimation::ArmReaction() {
  if (reactionRadius == 0.0f || !gCurPlayer) return;
  const Vec3 start = gCurPlayer->ballLiePoint;
  const Vec3 landing = gLandingPoint;
  Vec3 pin{};
  CurrentPinPosition(&pin);
  uint32_t strokes = 0, putts = 0;
  // A missing score card is shown and the check goes on with no strokes.
  if (const ErrorCode e = gCurPlayer->GetHoleScore(&strokes, &putts); e != ERR_NONE) ErrorBox(e, 0);
  // On a par 4 the card may show at most 3 strokes here, since 3 + 1 <= 4.
  const bool parOrBetter = int32_t(strokes) + 1 <= GetHolePar(gGame ? CurrentGameHeader()->currentHole : 0);
  bool qualifies;
  if (reactionMode == 1) {
    qualifies = Distance(landing, start) >= reactionRadius && parOrBetter;
  } else {
    // From 10 yards with a radius of 12, a landing 0.5 short of the pin qualifies: it is within
    // 0.83 and went 9.5, more than 2.33.
    qualifies = Distance(pin, start) < reactionRadius && Distance(landing, pin) <= 0.83f && parOrBetter &&
                Distance(landing, start) > 2.33f;
  }
  if (!qualifies) return;
  // The frames after the end of the swing are the reaction.
  reactionPauseFrame = frameCount;
  // The old count has to be saved first: a swing of 20 frames in a bank of 30 holds at 20 and then
  // plays on to 30.
  frameCount = HoldsFrames() ? int32_t(bank->imageCount) : frameCount;
}

bool GolferAnimation::WantsViewSwitch() const {
  // Only the figure in slot 0 may switch, and only once, since SwitchView sets viewSwitched even
  // when the page flip fails.
  return ballLaunched && ball && gPip2On && !viewSwitched && gCurPlayer && gCurPlayer->animations[0] == this &&
         gReplayPlaying && ReplayGetPlaybackStatus();
}

void GolferAnimation::SwitchView() {
  StopImpactEffect();
  const ErrorCode flipped = FlipViewPages();
  viewSwitched = 1;
  // Set before the figures are loaded, because Open takes only a camera other than gViewCamera for
  // the inset.
  gViewCamera = &gThirdCamera;
  gBlimpCam.SetView(gViewCamera);
  if (!gReplayViewActive && !gShotSpeechStarted) {
    ResumeCommentary();
    gShotSpeechStarted = 1;
  }
  ErrorCode restarted = ERR_NONE;
  if (flipped == ERR_NONE) {
    Player* p = gCurPlayer;
    BallAnimation* b = ball;
    StopAnimation(this);
    if (gShotCamera) gShotCamera->Draw(os::ticks(), 1);
    // Both figures go on near the end of the swing in their new views.
    auto restart = [&](uint16_t slot, Camera* camera, int32_t kind) {
      const ErrorCode e = p->LoadShotFigure(slot, camera, p->swingKind[slot], slot);
      GolferAnimation* f = p->animations[slot];
      if (e == ERR_NONE && f) {
        AddAnimation(kind, f, 0, 0, 0);
        // With 40 frames it starts at 35; a single frame would give 0 and is raised to 1, the
        // lowest frame.
        f->frame = f->frameCount * 7 / 8;
        if (f->frame < 1) f->frame = 1;
        f->hold = 0;
        f->playing = 1;
        // With both flags set, the restarted figure neither launches the ball nor switches the
        // view again.
        f->ballLaunched = 1;
        f->viewSwitched = 1;
        f->ball = b;
      }
      return e;
    };
    if (InsetShowsLieOrPin() && gPip1On) restart(0, gInsetCamera, ANIM_MAIN_GOLFER);
    restarted = restart(1, &gThirdCamera, ANIM_SECOND_GOLFER);
    if (b) b->SetView(&gThirdCamera);
    RefreshScreen();
  }
  if (flipped != ERR_NONE) ErrorBox(flipped, 0);
  if (restarted != ERR_NONE) ErrorBox(restarted, 0);
}

ErrorCode GolferAnimation::Erase() {
  if (frozen) return ERR_NONE;
  if (ball) gWaterRefreshRect = drawnRect;
  return EraseByDepth();
}

void GolferAnimation::StartImpactEffect(int32_t kind) {
  StopImpactEffect();
  if (!viewCamera || !gCurPlayer) return;
  impactEffect = kind;
  // Where the club meets the ground: the golfer's own spot and depth. A
  // figure drawn in the inset at twice its size has its point taken from
  // the inset window to the full screen.
  Point at{screenX, screenY};
  if (viewCamera != gViewCamera && InsetShowsLieOrPin()) {
    // Undoes the shift made by Open, then enlarges. In a window 200 wide on a screen 800 wide, a
    // point 50 from the left edge goes to 200; both axes use the width ratio.
    at.x = (at.x - kInsetWindow.left) * gScreenWidth / (kInsetWindow.right - kInsetWindow.left);
    at.y = (at.y - kInsetWindow.top) * gScreenWidth / (kInsetWindow.right - kInsetWindow.left);
  }
  const Vec3 lie = gCurPlayer->ballLiePoint;
  ImpactEffect* started = nullptr;
  ::StartImpactEffect(&started, kind, this, viewCamera, at, depth, lie);
  effect = started;
  if (effect) ShotCamera::AddTarget(effect, lie, kind);
}

void GolferAnimation::StopImpactEffect() {
  if (effect) StopAnimation(effect);
  effect = nullptr;
  impactEffect = -1;
}

void GolferAnimation::Rewind() {
  frame = 1;
  ballLaunched = 0;
  viewSwitched = 0;
  reactionReleased = 0;
  lastPinDistance = -1.0f;
  // Zero makes the next advance a single step instead of one measured from the old time.
  lastFrameTime = 0;
}

void GolferAnimation::Draw() {
  // Both factors are 16.16, so the 64-bit product is shifted back by 16: 0x8000 with a drawScale
  // of 1.5 gives 0xC000.
  const int64_t s = int64_t(scale) * int64_t(drawScale * 65536.0f) >> 16;
  DrawFrame(CurrentImage(), int32_t(s), screenX, screenY, &clip);
}
