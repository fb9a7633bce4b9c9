// The view options of the options golfer, read and set through the game.
#include "round/game/game.h"
#include "round/player/player.h"
#include "round/player/roster.h"

namespace {

// Stands in for a golfer's option word when there is none, so Options can still return a reference
// that can be written.
uint32_t gNoOptions = 0;

uint32_t& Options(Game* game) {
  Player* p = game->GetOptionsGolfer();
  return p ? p->viewOptions : (gNoOptions = 0);
}

int Bit(Game* game, uint32_t mask) { return (Options(game) & mask) ? 1 : 0; }
void SetBit(Game* game, uint32_t mask, int on) {
  uint32_t& o = Options(game);
  o = on ? (o | mask) : (o & ~mask);
}
// The value goes in unshifted, so it must already lie within the mask; a stray bit would switch on
// another option. With mask 0x0C, a word of 0x15 and value 0x08 give 0x11 | 0x08 = 0x19.
void SetField(Game* game, uint32_t mask, uint32_t value) {
  uint32_t& o = Options(game);
  o = (o & ~mask) | value;
}

}  // namespace

// In a network game the view follows this machine's own golfer, whoever is at the ball; otherwise
// it follows the current player. Either may be null, so callers test the result.
Player* Game::GetOptionsGolfer() {
  if (IsNetworkGame() && roster) return roster->GetPlayer(localPlayer);
  return gCurPlayer;
}

int Game::GetWideCamera() { return Bit(this, VIEW_WIDE_CAMERA); }
void Game::SetWideCamera(int on) { SetBit(this, VIEW_WIDE_CAMERA, on); }
int Game::GetOverheadMap() { return Bit(this, VIEW_OVERHEAD_MAP); }
void Game::SetOverheadMap(int on) { SetBit(this, VIEW_OVERHEAD_MAP, on); }
int Game::GetFairwayGrid() { return Bit(this, VIEW_FAIRWAY_GRID); }
void Game::SetFairwayGrid(int on) { SetBit(this, VIEW_FAIRWAY_GRID, on); }
// The field comes back in its place in the word, not shifted down, so it can be handed straight to
// the setter.
uint32_t Game::GetGreenGrid() { return Options(this) & GREEN_GRID_MASK; }
void Game::SetGreenGrid(uint32_t value) { SetField(this, GREEN_GRID_MASK, value); }
uint32_t Game::GetTargetPip() { return Options(this) & TARGET_PIP_MASK; }
void Game::SetTargetPip(uint32_t value) { SetField(this, TARGET_PIP_MASK, value); }
uint32_t Game::GetPip1Camera() { return Options(this) & PIP1_MASK; }
void Game::SetPip1Camera(uint32_t value) { SetField(this, PIP1_MASK, value); }
uint32_t Game::GetMainView() { return Options(this) & MAIN_VIEW_MASK; }
void Game::SetMainView(uint32_t value) { SetField(this, MAIN_VIEW_MASK, value); }
uint32_t Game::GetPip2Mode() { return Options(this) & PIP2_MASK; }
void Game::SetPip2Mode(uint32_t value) { SetField(this, PIP2_MASK, value); }
int Game::IsBlimpCam() { return GetPip1Camera() == PIP1_BLIMP_CAM ? 1 : 0; }
// Switching off clears the whole field, whichever camera it held.
void Game::SetBlimpCam(int on) { SetField(this, PIP1_MASK, on ? PIP1_BLIMP_CAM : 0); }
int Game::IsBallCam() { return GetPip1Camera() == PIP1_BALL_CAM ? 1 : 0; }
void Game::SetBallCam(int on) { SetField(this, PIP1_MASK, on ? PIP1_BALL_CAM : 0); }
int Game::IsGalleryCam() { return GetPip1Camera() == PIP1_GALLERY ? 1 : 0; }
int Game::IsTowerCam() { return GetPip1Camera() == PIP1_TOWER_CAM ? 1 : 0; }
int Game::IsRandomCam() { return GetPip1Camera() == PIP1_RANDOM ? 1 : 0; }

float Game::GetCameraPosX() {
  Player* p = GetOptionsGolfer();
  return p ? p->cameraSide : 0.0f;
}
// Without a golfer the value is dropped.
void Game::SetCameraPosX(float side) {
  if (Player* p = GetOptionsGolfer()) p->cameraSide = side;
}
float Game::GetCameraPosY() {
  Player* p = GetOptionsGolfer();
  return p ? p->cameraHeight : 0.0f;
}
void Game::SetCameraPosY(float height) {
  if (Player* p = GetOptionsGolfer()) p->cameraHeight = height;
}
