#include "round/game/saved_shot_game.h"

#include <cstdio>
#include <new>

#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "course/anim/golfer_animation.h"
#include "course/load/course_list.h"
#include "course/load/hole_loader.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"
#include "course/view/blimp_cam.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "front/highlights.h"
#include "front/menu_object.h"
#include "round/files/saved_shot.h"
#include "round/physics/launch.h"
#include "round/physics/vector.h"
#include "round/player/clubs.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/golfer_overlay.h"
#include "roundui/in_round_screen.h"
#include "roundui/overhead_map.h"
#include "roundui/power_meter.h"
#include "roundui/replay.h"
#include "roundui/screen_root.h"
#include "roundui/target_arc.h"

namespace {

// The in-round root's play panels the replay hides: (id, kind).
constexpr uint16_t kPlayPanels[][2] = {{0, 11}, {0, 4}, {17, 4}, {16, 4}};

}  // namespace

int32_t WindDirectionOfVector(float x, float y) {
  // The wind blows toward its heading; headings turn the other way from
  // the angles of the plane, a quarter turn apart. In binary angles, so
  // that the quarter turns come out exact.
  int32_t a = -(AngleOfVector(y, x) + 16384);
  while (a < 0) a += 65536;
  while (a > 65536) a -= 65536;
  return a;
}

SavedShotGame::SavedShotGame(const char* fileName) {
  previousGame = gGame;
  previousPlayer = gCurPlayer;
  record = new (std::nothrow) SavedShotRecord;
  if (!record) return;
  record->liePoint = {0.0f, 0.0f, 0.0f};
  record->ball.Init();
  if (ReadSavedShotFile(fileName, record) != ERR_NONE) return;
  const int32_t course = FindCourse(record->courseFolder);
  if (course < 0) {
    courseMissing = -1;
    return;
  }
  if (!SetCurrentCourseIndex(&header, course)) return;
  // The golfer's figure comes from the course's profile table.
  if (record->golferId >= GetProfileGolferCount()) return;
  shooter = shooterSettings = roster ? roster->GetPlayer(header.currentPlayer) : nullptr;
  if (!shooter) return;
  gCurPlayer = shooter;

  Golfer g;
  g.flags = record->golferFlags;
  std::snprintf(g.name, sizeof g.name, "%.15s", record->golferName);
  // A record without a bag (an older writer's) plays with every club.
  g.bag = record->bag ? record->bag : kAllClubsBag;
  g.shaft = record->shaft;
  g.level = record->level;
  g.wind = record->wind;
  g.fairway = record->fairway;
  g.green = record->green;
  g.rough = record->rough;
  g.viewOptions = record->viewOptions;
  g.mulligans = 0;
  g.shotCaddie = record->shotCaddie;
  g.teeSet = uint8_t(record->teeSet & 3);
  g.cameraSide = record->cameraSide;
  g.cameraHeight = record->cameraHeight;
  if (shooter->InitFromGolfer(record->golferId, g) != 0) return;
  shooter->shotCaddie = g.shotCaddie;
  std::snprintf(shooter->name, sizeof shooter->name, "%.15s", record->golferName);

  shooter->club = uint8_t(record->club);
  shooter->swingKind[0] = shooter->swingKind[1] = shooter->GetSwingType();
  // A professional's shot is replayed as a human's.
  shooter->flags |= GOLFER_ACTIVE | GOLFER_HUMAN;
  *shooter->GetBallState() = record->ball;
  shooter->ballLiePoint = shooter->GetBallState()->position;

  gameType = GAME_TYPE_SAVED_SHOT;
  header.currentHole = uint16_t(record->hole);
  pinPlacement = record->pinPlacement;
  header.pinPlacement = pinPlacement;
  shooter->SetHoleScore(header.currentRound, record->hole, record->strokes, record->putts);
  loaded = 1;
}

SavedShotGame::~SavedShotGame() {
  delete record;
  record = nullptr;
  gGame = previousGame;
  gCurPlayer = previousPlayer;
  // The course folders point at the previous game's course again.
  if (previousGame && previousGame->header.courseIndex != header.courseIndex)
    SetCurrentCourseIndex(&previousGame->header, previousGame->header.courseIndex);
}

void SavedShotGame::ShowPlayControls(int show) {
  if (!gInRoundRoot) return;
  if (gTargetArc) gTargetArc->Show(show, 1);
  if (gPowerMeter) gPowerMeter->Show(show, 1);
  for (const auto& panel : kPlayPanels)
    if (Control* c = gInRoundRoot->FindControl(panel[0], panel[1])) c->Show(show, 1);
}

void SavedShotGame::StartRound() {
  startError = ERR_NONE;
  if (!loaded || !shooter) {
    startError = ERR_UNKNOWN;
    return;
  }
  DeleteMenuObject();
  // A replay started over a round takes that round's screen down its own
  // way; the replay builds the in-round screen afresh.
  if (gCurrentScreen && gCurrentScreen == gInRoundRoot) DestroyInRoundScreen();
  if (gCurrentScreen) {
    Screen* front = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete front;
  }
  BeginWaitCursor();
  header.pinPlacement = pinPlacement;
  startError = LoadHoleData();
  if (startError != ERR_NONE) return;
  PrepareHoleGraphics();
  if (!gInRoundRoot) {
    // The in-round screen stands in for the replay screen's panels.
    startError = ERR_INVALID_HANDLE;
    return;
  }
  ShowPlayControls(0);
  roundRunning = 1;
  startError = LockHoleGrids();
  if (startError != ERR_NONE) return;

  gMainCamera.focus = shooter->ballLiePoint;
  Camera::SetHeadingAndUpdate(&gMainCamera, int32_t(record->cameraHeading & 0xFFFF));
  const Vec3 wind = shooter->GetBallState()->wind;
  // A calm shot keeps the direction it has: no wind shows none.
  if (view && (wind.x != 0.0f || wind.y != 0.0f)) view->windDirection = WindDirectionOfVector(wind.x, wind.y);

  RefreshHoleDisplay();
  PaintHoleMaps();
  gShotTimeScale = record->aimDistance;

  if (gAddressOverlay) GolferAddressOverlay::Prepare(gAddressOverlay, gCurPlayer);
  RefreshHolePanels();
  ShowInRoundScreen();
  gCurPlayer->PlayShot();
}

void SavedShotGame::EndRound() {
  gReplayViewActive = 0;
  gDrawnOffscreen = 0;
  gAuxOffscreen = 1;
  gEraseOffscreen = 2;
  gInsetCamera = &gSecondCamera;
  gViewCamera = &gMainCamera;
  RemoveTransientAnimations(0);
  if (gCurPlayer)
    for (GolferAnimation* a : gCurPlayer->animations)
      if (a) a->Close();
  ShowPlayControls(1);
  Game::EndRound();
}

ErrorCode StartSavedShotReplay(const char* fileName) {
  SavedShotGame* replay = new SavedShotGame(fileName);
  if (!replay) return ERR_MEMORY_FULL;
  if (!replay->loaded) {
    const ErrorCode code = replay->courseMissing == -1 ? ERR_VOLUME_NOT_FOUND : ERR_UNKNOWN;
    delete replay;
    return code;
  }
  gGame = replay;
  replay->StartRound();
  const ErrorCode failed = replay->startError;
  if (failed == ERR_NONE) return ERR_NONE;
  // Never an empty game: the error, the replay taken down, the highlights
  // again.
  ShowHoleLoadError(failed);
  replay->EndRound();
  delete replay;
  OpenHighlightsScreen();
  return failed;
}
