#include "roundui/replay_screen.h"

#include <cstdio>
#include <cstring>

#include "app/ui/scroll_list.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "course/anim/ball_animation.h"
#include "course/anim/golfer_animation.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "course/view/render_view.h"
#include "course/view/shot_camera.h"
#include "course/view/view_pages.h"
#include "front/message_box.h"
#include "net/comm.h"
#include "round/files/saved_shot.h"
#include "round/game/game_queries.h"
#include "round/game/shot_results.h"
#include "round/physics/ball_state.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/after_shot.h"
#include "roundui/chat_window.h"
#include "roundui/hole_info.h"
#include "roundui/mic_button.h"
#include "roundui/overhead_map.h"
#include "roundui/replay.h"
#include "roundui/screen_root.h"
#include "roundui/tear_off_menu.h"
#include "roundui/toolbar.h"

int32_t gReplayForwardAngle = 1;
int32_t gMainViewNormal = 1;
char gHighlightComment[16] = "No Comment";

namespace {

constexpr const char* kReplayRows[] = {"Forward", "Reverse", "Tower-cam", "Gallery-cam", "Ball-cam", "Blimp-cam"};
// The shot cameras' table rows (ChooseShotCamera) of the list's camera rows.
constexpr int32_t kCameraMode[] = {-1, -1, 2, 3, 1, 0};

constexpr const char* kCommentPrompt = "Please enter comments to save shot for highlights:";
constexpr const char* kNoComment = "NO COMMENT";
constexpr const char* kSavedAs = "FILE SAVED AS: %s";
constexpr const char* kDiskFull = "DISK FULL: SHOT NOT SAVED.";
constexpr const char* kSaveFailed = "ERROR: UNABLE TO SAVE SHOT.";

bool StoppedOutOfBounds() {
  const Player* p = gCurPlayer;
  return p && LieIsOutOfBounds(p->GetBallState()->GetLieByte());
}

// The ball back at the launch, as the recording's first frame has it.
void ReplayPrepareBall(Player* p) {
  ReplayRewind();
  BallState* b = p->GetBallState();
  b->SetPosition(*ReplayGetBallPosition());
  const ReplayBallStatus* s = ReplayGetStateBits();
  b->flags = (b->flags & ~0xFFFFu) | (s->flags & 0xFFFFu);
  b->lastHitObject = s->object;
  b->motion = (b->motion & ~0xFFFFFFu) | (s->motion & 0xFFFFFFu);
  b->SetSpin(*ReplayGetAuxVector());
}

}  // namespace

ErrorCode SetUpReplayViews(int forward, const Vec3& restPoint, Camera** camera, bool* swapped) {
  // The views: the pages in their normal roles and the hole drawn again
  // from behind the ball. The reverse angle exchanges the full view and the
  // inset when the shot had one, else shows the full view snapped after the
  // shot, looking back from where the ball came to rest; the forward angle
  // puts the landing spot back in the inset.
  gDrawnOffscreen = 0;
  gAuxOffscreen = 1;
  gEraseOffscreen = 2;
  RefreshCurrentHoleDisplay();
  // Each replay starts from the views as the shot placed them, whatever an
  // earlier replay's swap did to their cameras.
  if (gPip1On || gPip2On) RestoreShotViewCameras();
  *camera = &gMainCamera;
  *swapped = false;
  ErrorCode err = ERR_NONE;
  OffscreenBuffer* drawn = &gOffscreens[gDrawnOffscreen];
  const bool drawing = drawn->window && !gHeadlessRun;
  if (!forward && drawing && gPip1On) {
    err = SwapMainAndInsetViews(CurrentGameView(), 1);
    *swapped = err == ERR_NONE && gViewCamera != &gMainCamera;
    *camera = gViewCamera;
  } else if (!forward && drawing) {
    // The full view as the shot snapped it; placed afresh only when the
    // shot had no such view, as the placing draws shared random bytes.
    if (!gPip2On) {
      gThirdCamera = gMainCamera;
      PlaceCameraAtLie(&gThirdCamera, restPoint);
    }
    err = RenderView(&gThirdCamera, drawn, drawn, &drawn->rect, 0, 0, kViewGridOverlay);
    if (err == ERR_NONE) {
      OffscreenBuffer* erase = &gOffscreens[gEraseOffscreen];
      if (erase->window) CopyBufferRect(erase, &drawn->rect, drawn, &drawn->rect);
      *camera = &gThirdCamera;
      gViewCamera = *camera;
    }
  } else if (drawing && gPip1On) {
    err = ShowShotInset(CurrentGameView());
  }
  // The swing goes over to the view the shot snapped to, as the shot did:
  // its page is drawn again, the page flips since having left another there.
  if (forward && drawing && err == ERR_NONE) err = RenderSnappedView(CurrentGameView());
  InvalidateScreenRect(&kFullScreenRect);
  // The views drawn afresh have the bar and the strip but not their texts:
  // who is playing, his strokes and the shot's result stay in sight through
  // the replay, as they do through the shot.
  HoleButtonsDrawAndFlush(0);
  ShotInfoDrawAndFlush(0);
  // So is the overhead map, and the view's depth under it is marked as
  // covered, so that the moving water of the view is not drawn over it.
  if (drawing) {
    OverheadMapImage::Draw(0);
    OverheadMapImage::DrawTransparent();
  }
  return err;
}

namespace {

// One replay: the views set for the angle, the swing and the recorded
// flight played out again, then the options again.
void RunReplay(int forward) {
  Player* p = gCurPlayer;
  if (!p || !gGame) return;
  gMainViewNormal = gViewCamera == &gMainCamera ? 1 : 0;
  if (gShotCamera) gShotCamera->Begin();
  gCurrentScreen = nullptr;
  gReplayViewActive = 1;
  if (!forward && p->ballAnimation) p->ballAnimation->Erase();
  RemoveTransientAnimations(0);
  p->StopGolferAnimations();
  RewindAnimations();
  BeginWaitCursor();

  // The ball where it rests now, put back once the replay is over.
  const BallState rest = *p->GetBallState();
  const Vec3 restPoint = gLandingPoint;
  ReplayPrepareBall(p);

  Camera* camera = &gMainCamera;
  bool swapped = false;
  ErrorCode err = SetUpReplayViews(forward, restPoint, &camera, &swapped);

  gReplayPlaying = 0;
  if (!gHeadlessRun) {
    const int32_t kind = p->club == CLUB_PUTTER && (rest.flags & BALL_HOLED) ? SWING_HOLED_PUTT : p->GetSwingType();
    // The reverse angle shows the figure drawn from the other side; the
    // forward one swings the second figure too, for the inset or the
    // shot camera that follows the replay.
    if (err == ERR_NONE) {
      err = swapped   ? p->StartSwappedFigures(kind)
            : forward ? p->StartShotFigures(kind)
                      : p->StartGolferAnimation(camera, kind + 1, 0);
    }
    ListOtherBalls(p, *ReplayGetBallPosition());
    if (err == ERR_NONE) err = ErrorCode(p->StartSwingEffects());
    // The reverse angle's figure swings in the snapped view that the full
    // view shows already: at the top of the flight it has no other page to
    // go over to, and the Aux page it would flip to holds a stale view.
    if (err == ERR_NONE && !forward && camera == &gThirdCamera && p->animations[0])
      p->animations[0]->viewSwitched = 1;
  }
  ErrorCode listed = ERR_NONE;
  if (err == ERR_NONE) {
    if (gShotCamera && !gHeadlessRun) {
      gShotCamera->Show();
      if (AddAnimation(ANIM_SHOT_CAMERA, gShotCamera, 0, 0, 0) != 0) listed = ERR_MEMORY_FULL;
    }
    SetAnimationsSuspended(0);
    PlayOutShotAnimations();
    if (gShotCamera) gShotCamera->End();
  }
  *p->GetBallState() = rest;
  gLandingPoint = restPoint;
  gReplayViewActive = 0;
  SetWaitCursor(0);
  if (err != ERR_NONE) {
    // The replay could not run: the error, and the choice is open again on
    // the replay screen, so that the round never stalls.
    ErrorBox(err, 1);
  } else if (listed != ERR_NONE) {
    ErrorBox(listed, 1);
  }
  OfferAfterShotOptions();
}

}  // namespace

void ListOtherBalls(Player* shooter, const Vec3& at) {
  Roster* roster = CurrentRoster();
  if (!roster) return;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    Player* other = roster->GetPlayer(i);
    if (!other || other == shooter || !other->InPlay() || !other->ballAnimation) continue;
    if (OtherBallShown(other->GetBallState()->position, at)) AddAnimation(ANIM_SPRITE, other->ballAnimation, 0, 0, 0);
  }
}

// ------------------------------------------------------------ ReplayScreen

ReplayScreen::ReplayScreen() {
  if (Open(8) != ERR_NONE) {
    code = ERR_MEMORY_FULL;
    return;
  }
  keyNav = 0;
  if (CreateToolbar(this, nullptr) != ERR_NONE) code = ERR_MEMORY_FULL;
  ErrorCode err = AddHoleHeaderProxy(this);
  if (err == ERR_NONE) err = AddShotInfoProxy(this, 1);
  if (err != ERR_NONE && code == ERR_NONE) code = err;
}

ReplayScreen::~ReplayScreen() = default;

ErrorCode CreateReplayScreen() {
  auto* screen = new ReplayScreen();
  if (!screen || screen->code == ERR_MEMORY_FULL) {
    delete screen;
    gReplayRoot = nullptr;
    return ERR_INVALID_HANDLE;
  }
  if (screen->code != ERR_NONE) ErrorBox(screen->code, 1);
  gReplayRoot = screen;
  screen->reverseOrder = 1;
  if (CurrentGameIsNetwork()) {
    if (gChatWindow) screen->AddControl(gChatWindow);
    if (MicButton* mic = gMicButton) screen->AddControl(mic);
  }
  gShotSaveAllowed = 1;
  return ERR_NONE;
}

void DestroyReplayScreen() {
  if (!gReplayRoot) return;
  if (gCurrentScreen == gReplayRoot) gCurrentScreen = nullptr;
  Screen* screen = gReplayRoot;
  gReplayRoot = nullptr;
  // The chat window and the microphone belong to the in-round screen.
  if (gChatWindow) screen->RemoveControl(gChatWindow);
  if (MicButton* mic = gMicButton) screen->RemoveControl(mic);
  delete screen;
}

// ------------------------------------------------------- the replay list

int CreateReplayMenu(Toolbar* toolbar) {
  gReplayForwardAngle = 1;
  TearOffMenu* menu = MakeToolbarTearOff(toolbar, TOOLBAR_REPLAY, ToolbarButtonTable[TOOLBAR_REPLAY].action, true);
  if (!menu) return 1;
  for (int32_t row = 0; row < int32_t(sizeof kReplayRows / sizeof kReplayRows[0]); ++row) menu->AddRow(kReplayRows[row], row);
  menu->SelectRow(0);
  menu->SetPickCallback(OnReplayMenuPick);
  menu->SetOpenCallback(OnReplayMenuOpen);
  menu->SetCloseCallback(OnReplayMenuClose);
  return 1;
}

bool ReplayRowEnabled(int32_t row) {
  switch (row) {
    case REPLAY_FORWARD:
      return true;
    case REPLAY_REVERSE:
      return !StoppedOutOfBounds() && (gPip1On || gPip2On);
    default:
      if (row < REPLAY_TOWER || row > REPLAY_BLIMP) return false;
      return gShotCameras[kCameraMode[row]]->IsAvailable() != 0;
  }
}

void OnReplayMenuOpen(TearOffMenu* menu) {
  SetAnimationsSuspended(1);
  if (!menu || !menu->list) return;
  for (ScrollListItem* item = menu->list->head; item; item = item->next)
    ScrollListItem::SetEnabled(item, ReplayRowEnabled(item->value) ? 1 : 0);
}

void OnReplayMenuClose(TearOffMenu*) {
  // The list put the clean view back under itself, over the right end of
  // the shot information: that is drawn again. (A pick runs its replay,
  // which draws the panels afresh anyway.)
  DrawShotInfo();
  SetAnimationsSuspended(0);
}

void OnReplayMenuPick(ScrollListItem* item) {
  TearOffMenu* menu = TearOffMenu::Of(item);
  if (menu) menu->ShowList(0, 1);
  if (!item || !ReplayRowEnabled(item->value)) return;
  HideGameCursor();
  switch (item->value) {
    case REPLAY_FORWARD:
      gReplayForwardAngle = 1;
      RunReplayForward();
      break;
    case REPLAY_REVERSE:
      gReplayForwardAngle = 0;
      RunReplayReverse();
      break;
    default:
      ChooseShotCamera(kCameraMode[item->value]);
      if (gReplayForwardAngle)
        RunReplayForward();
      else
        RunReplayReverse();
      break;
  }
  ShowGameCursor();
}

void RunReplayForward() { RunReplay(1); }
void RunReplayReverse() { RunReplay(0); }

// ------------------------------------------------------------ highlights

void SaveHighlightShot() {
  char comment[sizeof gHighlightComment];
  std::memcpy(comment, gHighlightComment, sizeof comment);
  if (PromptForText(kCommentPrompt, comment, sizeof comment, nullptr) != kBoxOk) return;
  comment[sizeof comment - 1] = '\0';
  std::memcpy(gHighlightComment, comment, sizeof comment);
  char message[64];
  SaveHighlightWithComment(comment, message, sizeof message);
  ShowMessageBox(message, 1);
}

int SaveHighlightWithComment(const char* text, char* message, size_t size) {
  char comment[sizeof gHighlightComment];
  std::snprintf(comment, sizeof comment, "%s", text ? text : "");
  // Only spaces, or nothing, is no comment.
  if (comment[std::strspn(comment, " ")] == '\0') std::snprintf(comment, sizeof comment, "%s", kNoComment);

  FileSpec folder{};
  if (OpenSavedShotFolder(&folder) != ERR_NONE) FileSpec::SetProgramFolder(&folder);
  uint64_t free = 0;
  if (GetFreeSpace(&folder, &free) != ERR_NONE) {
    std::snprintf(message, size, "%s", kSaveFailed);
    return 0;
  }
  if (free <= kSavedShotBytes) {
    std::snprintf(message, size, "%s", kDiskFull);
    return 0;
  }
  const char* name = SaveShot(comment, nullptr, 0.0f);
  if (!name) {
    std::snprintf(message, size, "%s", kSaveFailed);
    return 0;
  }
  std::snprintf(message, size, kSavedAs, name);
  gShotSaveAllowed = 0;
  gAcceptedShotCommands &= ~(1u << TOOLBAR_SAVE_SHOT);
  if (gToolbarStrip) {
    gToolbarStrip->ShowButton(TOOLBAR_SAVE_SHOT, 0);
    gToolbarStrip->Erase(0);
    gToolbarStrip->Draw(0);
  }
  return 1;
}
