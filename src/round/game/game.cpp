#include "round/game/game.h"

#include "round/game/course_folders.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "app/util/random.h"
#include "course/anim/anim_list.h"
#include "course/anim/ball_animation.h"
#include "course/load/hole_description.h"
#include "course/load/hole_loader.h"
#include "course/render/render_scratch.h"
#include "course/render/water.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"
#include "course/view/blimp_cam.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "course/view/render_view.h"
#include "front/menu_object.h"
#include "net/comm.h"
#include "os/message.h"
#include "round/player/clubs.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/in_round_screen.h"
#include "roundui/overhead_map.h"


namespace {

// Both the side and the height at this value: not set by the golfer; the
// camera draws its own.
constexpr float kCameraNotSet = 1000000.0f;

void PlaceMainCameraOnce() {
  if (gCameraPlaced || !gGame) return;
  gCameraPlaced = 1;
  const float side = gGame->GetCameraPosX();
  const float height = gGame->GetCameraPosY();
  Camera::SetPlacement(&gMainCamera, side == kCameraNotSet ? kCameraNotSet : side,
                       height == kCameraNotSet ? kCameraNotSet : height);
}

}  // namespace

Game::Game() {
  version = kGameVersion;
  autoNextHole = 1;
  header.rounds = 1;
  header.firstHole = 0;
  header.holeCount = 1;
  header.courseIndex = 0;
  header.currentRound = 0;
  header.currentHole = 0;
  header.currentPlayer = 0;
  SetMinPlayers(1);
  mulligansAllowed = 1;
  header.pinPlacement = uint16_t(Random15() % 3);
  roster = new Roster(kRosterSlots);
  view = new GameView;
  lastOutcome = OUTCOME_ACCEPTED;
  // A missing record is no error; a damaged one leaves its score at 0.
  LoadBestShots();
}

Game::~Game() {
  // A player in play from this roster goes with it.
  for (int32_t i = 0; roster && i < kRosterSlots; ++i)
    if (gCurPlayer && gCurPlayer == roster->GetPlayer(i)) gCurPlayer = nullptr;
  delete roster;
  delete view;
}

void Game::CloseFrontEnd() { DeleteMenuObject(); }

void Game::SetModalDialogUp(uint32_t up) {
  modalDialogUp = up;
  if (this == gGame) SetCommModalDialog(up);
}

void Game::ShowOpeningScreen() { Post(GM_SHOW_TURN); }

void Game::SetCurrentPlayer(GameHeader* h, uint16_t index) {
  h->currentPlayer = index;
  gCurPlayer = gGame && gGame->roster ? gGame->roster->GetPlayer(index) : nullptr;
}

void Game::Post(uint32_t state, intptr_t data) {
  os::postmessage(gMainWindow, WM_GOLF_MESSAGE, state, data);
}

// A single game is its own host; in a network game only the machine that
// hosts the session is (every joiner taking itself for the host would run
// the shoot-out's tie-breaker barrier and draw a spot of its own).
int Game::IsHost() {
  if (!IsNetworkGame()) return 1;
  return gComm && gComm->isHost ? 1 : 0;
}

int Game::NoneHoled(int32_t* out) {
  *out = roster && roster->AnyStrokesThisHole() ? 0 : 1;
  return *out;
}

int SetCurrentCourseIndex(GameHeader* header, int32_t index) {
  CourseListEntry entry;
  if (index < 0 || index > 0xFFFF || GetCourseEntry(index, &entry) != ERR_NONE) return 0;
  header->courseEntry = entry;
  header->courseIndex = uint16_t(index);
  SetCourseDataPaths();
  // A course may bring its own field of professionals.
  ChooseGolferProfiles(&gCourseDir);
  if (gGame) gGame->RefreshComputerPro();
  return 1;
}

Vec3* Game::GetPinPosition(Vec3* out) const {
  *out = {0.0f, 0.0f, 0.0f};
  if (!gHoleInfo) return out;
  // A placement outside the hole's three (a damaged saved game) plays the first.
  const uint16_t placement = header.pinPlacement < kPinPlacements ? header.pinPlacement : 0;
  CellIndexToPoint(gHoleInfo->pinCells[placement], out);
  return out;
}

ErrorCode Game::LoadHoleData() {
  BeginWaitCursor();
  FreeRenderScratch();
  ErrorCode err = UnloadHole();
  if (err == ERR_NONE) err = FreeHoleGrids();
  if (err != ERR_NONE) ErrorBox(err, 0);
  CompactMemory();
  err = LoadHole(header.courseIndex, header.currentHole + 1);
  if (err == ERR_NONE) err = AllocRenderScratch();
  if (err == ERR_NONE) err = LockHoleGrids();
  return err;
}

void Game::SetupHole() {
  for (int32_t i = 0; roster && i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
    if (p->ballAnimation) StopAnimation(p->ballAnimation);
    p->club = 0;
    if ((p->bag & kAllClubsBag) == 0) p->bag = kAllClubsBag;
    while (p->club < CLUB_PUTTER && !(p->bag & (1u << p->club))) ++p->club;
    p->PlaceOnTee();
    if (!gCurPlayer) gCurPlayer = p;
  }
  if (gDemoMode) {
    SetPip2Mode(PIP2_MASK & 0x40000);
    SetPip1Camera(PIP1_RANDOM);
    SetTargetPip(TARGET_PIP_MASK & 0x40);
    SetOverheadMap(1);
    SetGreenGrid(GREEN_GRID_MASK & 0x100);
  }
  PrepareHoleGraphics();
  if (gCurPlayer) gCurPlayer->PlanShot();
  PlaceMainCameraOnce();
  PaintHoleMaps();
  ClearShotSpots();
}

void Game::PaintHoleMaps() {
  OverheadMapImage::Build(gCells, gGridWidth, gGridHeight);
  BlimpCam::SetupForShot(gCells, gGridWidth, gGridHeight, 0);
  gBlimpCam.SetView(&gMainCamera);
}

ErrorCode Game::PrepareHoleGraphics() {
  ErrorCode err = LockHoleGrids();
  if (!gInRoundRoot) ShowInRoundScreen();
  if (err == ERR_NONE) err = RemoveTransientAnimations(0);
  for (int32_t i = 0; roster && i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (p && (p->flags & GOLFER_ACTIVE) && p->ballAnimation) p->ballAnimation->LoadShapes();
  }
  return err;
}

void Game::RefreshHoleDisplay() {
  BeginWaitCursor();
  gViewCamera = &gMainCamera;
  gInsetCamera = &gSecondCamera;
  OffscreenBuffer* drawn = &gOffscreens[gDrawnOffscreen];
  if (drawn->window && gHoleInfo) {
    Camera::SetViewport(&gMainCamera, drawn->rect, 1, 0);
    Camera::PlaceBehind(&gMainCamera);
    const ErrorCode err = RenderView(&gMainCamera, drawn, drawn, &drawn->rect, 0, 0, kViewGridOverlay);
    if (err == ERR_NONE) {
      OffscreenBuffer* erase = &gOffscreens[gEraseOffscreen];
      if (erase->window) CopyBufferRect(erase, &drawn->rect, drawn, &drawn->rect);
      // The water moves from this view on.
      InitWaterAnimation(drawn, drawn->zbuffer, erase);
    } else {
      ErrorBox(err, 0);
    }
  }
  SetWaitCursor(0);
  shotInProgress = 0;
  gInsetViewReady = 0;
}

void Game::Reset() {
  if (roster) roster->ResetForNewGame();
  header.currentRound = 0;
  header.currentPlayer = 0;
  roundRunning = gameOver = networkGame = extraHolePending = playoff = skinsFlag = 0;
  header.currentHole = header.firstHole;
  header.pinPlacement = uint16_t(Random15() % 3);
  description[0] = 0;
}

void Game::AddRandomPro() {
  if (!roster) return;
  // Before play: the last game's eliminations do not count here, else a
  // golfer who missed a cut got a professional beside him.
  roster->ReadmitAll();
  if (roster->CountActive() != 0) return;
  const uint16_t slot = roster->PickFreeSlotOrPro(0);
  if (slot >= kRosterSlots) return;
  if (slot < header.currentPlayer) header.currentPlayer = slot;
  const uint16_t id = roster->PickFreeSlotOrPro(1);
  if (!roster->IsFreePro(id)) return;
  Golfer g;
  g.InitDefaults(id, 0);
  g.flags |= GOLFER_HUMAN;
  Player* p = roster->GetPlayer(slot);
  p->InitFromGolfer(id, g);
  p->flags &= ~GOLFER_OUT;
  p->teeSet = uint8_t(gMaxTeeSet);
}
