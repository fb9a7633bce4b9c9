// Playing the shot that has just been struck: the whole flight and roll
// are simulated at once and recorded for the replay, the views of the shot
// are chosen, and the golfer's swing and the ball are played out as
// animations before the after-shot options take over. The main loop waits
// while a shot plays.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/audio/game_audio.h"
#include "app/ui/screen.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/log.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "app/util/rand_table.h"
#include "course/anim/anim_list.h"
#include "course/anim/ball_animation.h"
#include "course/anim/golfer_animation.h"
#include "course/load/hole_loader.h"
#include "course/view/camera.h"
#include "course/view/shot_camera.h"
#include "course/view/game_view.h"
#include "os/time.h"
#include "round/game/game.h"
#include "round/game/net_round.h"
#include "round/physics/ball_state.h"
#include "round/physics/flight.h"
#include "round/physics/shot_flight.h"
#include "round/physics/surface.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/target_arc.h"
#include "roundui/after_shot.h"
#include "roundui/chat_window.h"
#include "roundui/club_panel.h"
#include "roundui/golfer_overlay.h"
#include "roundui/hole_info.h"
#include "roundui/commentary/commentary.h"
#include "roundui/mic_button.h"
#include "roundui/replay.h"
#include "roundui/replay_screen.h"
#include "roundui/wind_indicator.h"

Vec3 gLandingPoint{};
float gShotCarry = 0.0f;
uint32_t gReplayLengthMs = 0;
uint8_t gShotCameraRandomIndex = 0;

namespace {

// Carry under which a shot is no show for the shot views, yards.
constexpr float kShortShotCarry = 30.0f;
// Another ball this near the shooter's is not drawn during the shot.
constexpr float kHiddenBallDistance = 0.33f;

bool IsPutter(uint32_t club) { return club == CLUB_PUTTER; }

}  // namespace

void ChooseShotViews(uint32_t mainViewOption, uint32_t pip2Option, int putt, uint8_t restLie, float carry,
                     int32_t* snapMain, int32_t* secondView) {
  *snapMain = (mainViewOption & MAIN_VIEW_MASK) != 0 ? 1 : 0;
  *secondView = (pip2Option & PIP2_MASK) != 0 ? 1 : 0;
  if (IsLostBallLie(restLie)) *snapMain = *secondView = 0;
  if (carry < kShortShotCarry && !putt) *snapMain = *secondView = 0;
  if (putt) {
    *snapMain = 0;
    if ((pip2Option & PIP2_MASK) == PIP2_TO_PIN) *secondView = 0;
  }
}

namespace {

// The flight as the interface keeps it: the replay's frames and the lies
// the in-flight commentary reads.
void PresentShotFlight(const ShotResult& shot) {
  for (const ShotFrame& f : shot.frames) {
    BallState status;
    status.flags = f.flags;
    status.lastHitObject = f.lastHitObject;
    status.motion = f.motion;
    ReplayAddFrame(f.time, &f.position, &status, &f.spin);
  }
  gFirstLandingLie = shot.firstLandingLie;
  gRestLie = shot.restLie;
}

}  // namespace

Camera ShotFlightView(int networkGame, const Camera& main) {
  // Each machine stands its main camera where its own golfer's placement
  // (side, height, wide) puts it, and the pivot moves with the eye: through
  // the camera itself a tree just behind the ball is hit on one machine and
  // not on the other.
  return networkGame ? Camera::ShotFrame(main) : main;
}

int OtherBallShown(const Vec3& other, const Vec3& shooter) { return Length(other - shooter) > kHiddenBallDistance; }

int PlayOutShotAnimations() {
  WaitDiskIdle(CurrentBallDescending());
  SetAnimationsClock(0);
  for (;;) {
    if (QuitPending()) return 1;
    const int32_t busy = AnimationsBusy();
    // The views are drawn again when an animation has a new frame to show
    // (the ball at its recording's pace, the golfer at his), not on every
    // pass: between, the loop waits for the next one, at most a frame, so
    // that sounds and a quit are still seen. A busy list that tells no time
    // of its own is drawn once a frame.
    uint32_t now = os::ticks();
    const uint32_t next = NextAnimationDue(now);
    if (busy && (next == kNeverDue || int32_t(next - now) <= 0)) TickAnimations();
    gTickNow = now = os::ticks();
    UpdateAllSoundObjects(1, CurrentBallDescending());
    if (!busy) return 0;
    const uint32_t due = NextAnimationDue(now);
    const int32_t wait = due == kNeverDue ? int32_t(kAnimationFrameMs) : int32_t(due - now);
    os::sleepms(wait < 1 ? 1u : wait > int32_t(kAnimationFrameMs) ? kAnimationFrameMs : uint32_t(wait));
  }
}

void ShowViewForShot() {
  if (gAddressOverlay) gAddressOverlay->Show(0, 0);
  if (gWindIndicator) gWindIndicator->RestoreBackground();
  if (MicButton* mic = gMicButton) mic->RestoreBackground();
  if (gChatWindow) gChatWindow->RestoreBackground();
  if (gClubDisplay) gClubDisplay->RestoreBackground();
  OffscreenBuffer* drawn = &gOffscreens[gDrawnOffscreen];
  OffscreenBuffer* erase = &gOffscreens[gEraseOffscreen];
  if (!gHeadlessRun && drawn->window && erase->window) {
    CopyBufferRect(drawn, &drawn->rect, erase, &erase->rect);
    InvalidateScreenRect(&drawn->rect);
  }
  // The clean page has the bar and the strip but not their texts: who is
  // playing, his strokes and where the ball lies stay in sight while it flies.
  HoleButtonsDrawAndFlush(0);
  ShotInfoDrawAndFlush(0);
}

void Player::PlayShot() {
  Game* game = gGame;
  const uint32_t shotClub = club;
  const uint8_t startLie = ball.GetLieByte();

  // Preparing the screen: the view without panels, no screen taking input.
  // The panels' composition goes first, so that the page the golfer's and
  // the ball's pictures erase from is the clean view: else the figure at
  // address, the meter and the map's trail stay in it under the shot.
  HideGameCursor();
  SetExcludeRect(nullptr, 0);
  if (game && game->view) game->view->RemoveOverlay();
  if (game) game->SetShotInProgress(1);
  clubByHand = 0;
  // The arc is gone while the ball flies; the ball flies over the panels'
  // places too.
  if (gTargetArc) gTargetArc->shown = 0;
  ShowViewForShot();
  RunAnimationsNow();
  // The chat's panels go for the shot, and no screen keeps the mouse.
  if (game && game->IsNetworkGame() && gChatWindow) {
    gChatWindow->Refresh();
    if (gCurrentScreen) gCurrentScreen->SetCapture(0);
  }
  const BallState launched = ball;
  gCurrentScreen = nullptr;

  // The whole flight and roll, recorded; the turn's machine sends the shot
  // first, and every other machine plays it from that.
  ReplayFreeBuffer();
  const ErrorCode recording = ReplayStartRecording(0);
  if (game && game->IsNetworkGame() && game->IsLocalTurn()) SendRemoteShot(this);
  gShotBall = launched;
  ShotResult shot = FlyShot(launched, shotClub, ShotFlightView(game && game->IsNetworkGame(), gMainCamera));
  PresentShotFlight(shot);
  BallState& local = shot.ball;
  uint32_t frameTime = shot.flightMs;
  const Vec3 start = gMainCamera.focus;
  const float carry = Length(shot.carryPoint - start);

  // The views of the shot.
  const int putt = IsOnGreen();
  ChooseShotViews(game ? game->GetMainView() : 0, game ? game->GetPip2Mode() : 0, putt, gRestLie, carry,
                  &gPip2On, &gPip1On);
  frameTime += 100;
  gLandingPoint = local.position;
  gShotCarry = Length(gLandingPoint - ballLiePoint);
  ReplayAddFrame(frameTime, &gLandingPoint, &local, &local.spin);
  ReplayStopRecording(frameTime);
  {
    // The round's trace: where the shot first came down and came to rest.
    const Vec3 from = ballLiePoint, down = shot.carryPoint, rest = local.position;
    char line[256];
    std::snprintf(line, sizeof line,
                  "shot: hole %u club %u from (%.1f, %.1f, %.1f) touch-down (%.1f, %.1f, %.1f) "
                  "rest (%.1f, %.1f, %.1f) lie %u%s",
                  game ? unsigned(game->header.currentHole) + 1 : 0u, unsigned(shotClub), double(from.x),
                  double(from.y), double(from.z), double(down.x), double(down.y), double(down.z), double(rest.x),
                  double(rest.y), double(rest.z), unsigned(gRestLie >> 4), (local.flags & BALL_HOLED) ? " holed" : "");
    // The wind the ball flew in and the object it struck (by its type id),
    // for whoever reads why a shot went where it did.
    if (launched.wind.x != 0.0f || launched.wind.y != 0.0f) {
      const size_t used = std::strlen(line);
      std::snprintf(line + used, sizeof line - used, " wind (%.2f, %.2f)", double(launched.wind.x),
                    double(launched.wind.y));
    }
    if (shot.objectHit) {
      const size_t used = std::strlen(line);
      std::snprintf(line + used, sizeof line - used, " hit object %u", unsigned(shot.objectHit));
    }
    DebugOutput(line);
  }
  // The carry: from where the ball was struck to where it first came down.
  CommentBallInFlight(startLie, int32_t(Length(shot.carryPoint - ballLiePoint)), shotClub);
  lastPlayablePoint = local.lastPlayablePoint;
  gShotSpeechStarted = gBallHoledFlag = gShotCommentState = 0;

  // The golfer's swing and the ball as animations; without a display
  // nothing is drawn.
  ErrorCode result = ERR_NONE;
  // The shot camera of the "PIP 1:" option readies itself (decides whether
  // it follows this shot) before the figures it shows are started.
  if (!gHeadlessRun) {
    ChooseShotCamera(5);
    if (gShotCamera) gShotCamera->Begin();
  }
  const int32_t kind = IsPutter(shotClub) && (local.flags & BALL_HOLED) ? SWING_HOLED_PUTT : GetSwingType();
  if (!gHeadlessRun) {
    for (GolferAnimation* a : animations)
      if (a) a->Close();
    // The views that follow the shot, only for the views this shot has:
    // the full view snapped to the ball or the pin into the Aux page (shown
    // by the page flip during the swing), the inset of the landing spot.
    if (game) SnapViewsForShot(game->view, recording == ERR_NONE);
    RedrawBall();
    result = StartShotFigures(kind);
    if (result != ERR_NONE) {
      CompactMemory();
      result = StartShotFigures(kind);
    }
  }
  ListOtherBalls(this, ball.position);
  if (result == ERR_NONE && !gHeadlessRun) result = ErrorCode(StartSwingEffects());
  gShotCameraRandomIndex = gRandIndex;
  ++gRandIndex;
  gReplayLengthMs = frameTime;
  gShotCamRandIndex = gShotCameraRandomIndex;
  gShotDuration = frameTime;
  // The shot camera's window in the upper right, its hole data kept in
  // memory so that the flight does not page.
  if (!gHeadlessRun && result == ERR_NONE && gShotCamera) {
    PageLockHoleData();
    gShotCamera->Show();
    AddAnimation(ANIM_SHOT_CAMERA, gShotCamera, 0, 0, 0);
  }
  if (result != ERR_NONE) ErrorBox(result, 1);

  // Played out: the loop drives the animations, the screen and the sounds
  // itself until they are done, or the window is closing.
  SetAnimationsSuspended(0);
  const bool closing = PlayOutShotAnimations() != 0;
  if (gShotCamera) gShotCamera->End();
  // The ball lies where its recorded flight ended.
  ball = local;
  // Without a display no ball animation shows the drop: the recorded
  // flight's end tells it.
  if (gHeadlessRun && (ball.flags & BALL_HOLED)) gBallHoledFlag = 1;
  if (closing) {
    // A close request ends the shot here, with no options offered; the
    // program's shutdown ends the round (EndRound) once the caller, which
    // may be the power meter the round would delete, has returned.
    if (game) game->SetShotInProgress(0);
    ShowGameCursor();
    return;
  }

  if (startLie == (LIE_TEE << 4))
    CommentTeeShotResult(gBallHoledFlag);
  else if (gBallHoledFlag)
    CommentHoleOut();
  else if (gApproachResultFlag)
    CommentApproachResult();
  ShowGameCursor();
  OfferAfterShotOptions();
}
