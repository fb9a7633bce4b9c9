/*
 * Carries a golfer through a hole's turns: set up from a golfer record, placed on the tee,
 * planned, launched and scored. Planning runs through shared state: the main camera and the aim
 * point are set first, the planner's result in gAi goes onto the power meter as spins, and the
 * launched ball is kept as plannedShot. The ground tests read ballLiePoint, where the shot starts,
 * while ball itself moves on. A computer player adds a refining pass to the same plan and plays
 * from a time-out instead of waiting for input.
 */
#include "round/player/player.h"

#include "course/anim/anim_list.h"
#include "course/anim/flag_sprites.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/audio/sound_effects.h"
#include "app/util/app_flags.h"
#include "app/util/cursor.h"
#include "app/util/input_poll.h"
#include "app/util/timeout.h"
#include "course/load/hole_description.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "round/ai/shot_plan.h"
#include "round/game/game.h"
#include "round/game/game_queries.h"
#include "round/physics/flight.h"
#include "round/physics/launch.h"
#include "round/physics/surface.h"
#include "round/player/clubs.h"
#include "round/player/golfer_profiles.h"
#include "round/ai/trial_shots.h"
#include "roundui/power_meter.h"
#include "roundui/replay.h"
#include "roundui/target_arc.h"

int CurrentBallDescending() { return gCurPlayer && (gCurPlayer->GetBallState()->motion & MOTION_DESCENDING) ? 1 : 0; }

int32_t gDemoMode = 0;

namespace {

// Round and hole fall back to 0 outside a game, so score calls made then address the first entry.
uint32_t CurrentRound() { return gGame ? CurrentGameHeader()->currentRound : 0; }
uint32_t CurrentHole() { return gGame ? CurrentGameHeader()->currentHole : 0; }

}  // namespace

Player::Player() {
  lastPlayablePoint = {0.0f, 0.0f, 0.0f};
  plannedShot.InitPhysics();
  kind = PLAYER_KIND_HUMAN;
  Reset();
  shotCaddie = 1;
  clubByHand = reachedGreen = networkId = ackState = shotType = 0;
}

void Player::Assign(const Player& other) {
  CopyFrom(other);
  kind = other.kind;
  networkId = other.networkId;
  ackState = other.ackState;
}

int16_t Player::InitFromGolfer(int32_t id, const Golfer& golfer) {
  ReleaseArt();
  flags = golfer.flags | GOLFER_ACTIVE;
  int16_t result = 0;
  scoreCard = AllocHandle(kScoreCardBytes, MEM_ZERO);
  stats = AllocHandle(kGolferStatsBytes, MEM_ZERO);
  if (golfer.stats && stats) {
    void* into = LockHandle(stats);
    const void* from = LockHandle(golfer.stats);
    // The size is tested before the copy, since a smaller source block would be read past its end.
    if (!into || !from || GetHandleSize(golfer.stats) < kGolferStatsBytes)
      result = ERR_INVALID_HANDLE;
    else
      std::memcpy(into, from, kGolferStatsBytes);
    // Each block is unlocked only if its own lock succeeded, also when the other one failed.
    if (into) UnlockHandle(stats);
    if (from) UnlockHandle(golfer.stats);
  }
  // An earlier error is kept; the memory tests only fill in a result that is still 0.
  if (result == 0 && !stats) result = ERR_MEMORY_FULL;
  if (result == 0 && !scoreCard) result = ERR_MEMORY_FULL;

  golferId = id;
  bag = golfer.bag;
  CopySettings(golfer);
  SetMulliganRule(golfer.mulligans);
  shotCaddie = 1;

  if (result == 0) {
    const uint8_t* record = (flags & GOLFER_COMPUTER) ? GetProRecord(id) : nullptr;
    if (record)
      std::snprintf(name, sizeof name, "%.15s", reinterpret_cast<const char*>(record + kGolferRecordNameOffset));
    else if (&golfer != this)
      std::snprintf(name, sizeof name, "%.15s", golfer.name);
  } else {
    ReleaseArt();
  }
  return result;
}

void Player::TakeTurn() {
  if (!gDemoMode) FlushInput();
}

namespace {
// The planner's spins become the meter's settings.
void TakePlannedSpins() {
  // Needs both a meter and a current player; otherwise the plan's spins stay in gAi alone.
  if (!gPowerMeter || !gCurPlayer) return;
  gPowerMeter->SetSideSpin(gAi.swing.sideSpin);
  gPowerMeter->SetBackSpin(gAi.swing.backSpin);
}
}  // namespace

void Player::PlanShot() {
  BeginWaitCursor();
  // The camera goes to the ball.
  gMainCamera.focus = ballLiePoint;
  // On the tee the shot is aimed at the tee set's own aim cell, not the pin; from any other lie,
  // or with no hole loaded, it goes for the pin.
  if ((ball.GetLie()) == LIE_TEE && gHoleInfo) {
    Vec3 aim;
    const uint16_t set = teeSet < kTeeSets ? teeSet : kTeeSets - 1;
    CellIndexToPoint(gHoleInfo->teeAimCells[set], &aim);
    PlaceBall(Length(aim - ballLiePoint), aim);
  } else {
    AimAtPin(nullptr, &gMainCamera);
  }
  // The planner gets a local copy by address, and the camera then faces whatever it left there,
  // while the target arc below is built from gAimPoint.
  Vec3 aim = gAimPoint;
  AiPlanShot(&aim);
  TakePlannedSpins();
  LaunchFromMeter(&ball, 0, 0, 0);
  plannedShot = ball;
  Camera::FacePoint(&gMainCamera, aim, 0);
  Camera::PlaceBehind(&gMainCamera);
  // A human aims from here with the in-round screen's target arc. Setting
  // it clears the meter's spins; the plan's go back on, so that the
  // caddie's spun wedge is swung with its spin.
  if (IsHuman() && gTargetArc) {
    CreateTargetArc(gAimPoint);
    TakePlannedSpins();
  }
}

int Player::CaddieSelectsClub() const {
  if (shotCaddie == 0) return 0;
  return gGame && CurrentGameType() == GAME_TYPE_SAVED_SHOT ? 0 : 1;
}

int Player::IsOnGreen() const {
  // The mask drops the low four bits, so a lie byte of (LIE_GREEN << 4) + 3 still counts as green.
  const uint8_t c = GetLieAt(ballLiePoint.x, ballLiePoint.y) & 0xF0;
  return c == (LIE_GREEN << 4) || c == (LIE_FRINGE << 4) ? 1 : 0;
}

int Player::IsOnTee() const { return (GetLieAt(ballLiePoint.x, ballLiePoint.y) & 0xF0) == (LIE_TEE << 4) ? 1 : 0; }

void Player::PlaceOnTee() {
  reachedGreen = 0;
  // The player's own tee set is lowered for good here; the second clamp only keeps the index
  // inside the tee arrays.
  if (teeSet > gMaxTeeSet) teeSet = uint8_t(gMaxTeeSet);
  if (!(flags & GOLFER_ACTIVE) || !gHoleInfo) return;
  const uint16_t set = teeSet < kTeeSets ? teeSet : kTeeSets - 1;
  Vec3 tee, aim;
  CellIndexToPoint(gHoleInfo->teeCells[set], &tee);
  CellIndexToPoint(gHoleInfo->teeAimCells[set], &aim);
  // The vector runs from the aim to the tee, so adding 1.5 to its length sets the ball behind the
  // tee cell: aim (0, 0) and tee (100, 0) give (101.5, 0).
  const Vec3 d = tee - aim;
  const float length = Length(d);
  // The direction quantised to a binary angle, as the headings are.
  const int32_t angle = int32_t(std::lround(std::atan2(double(d.y), double(d.x)) * 65536.0 / (2.0 * M_PI))) & 0xFFFF;
  // The mask has wrapped negative angles into 0 to 65535: -90 degrees is -16384, becomes 49152,
  // and comes back as 270 degrees.
  const double theta = double(angle) * (2.0 * M_PI) / 65536.0;
  const Vec3 p{float(aim.x + (length + 1.5f) * std::cos(theta)), float(aim.y + (length + 1.5f) * std::sin(theta)),
               tee.z};
  gMainCamera.eye[0] = p.x;
  gMainCamera.eye[1] = p.y;
  Camera::FacePoint(&gMainCamera, aim, 0);
  // The eye is set again so that it ends at the tee point whatever turning the camera did to it.
  gMainCamera.eye[0] = p.x;
  gMainCamera.eye[1] = p.y;
  ballLiePoint = p;
  ball.SetPosition(p);
  lastPlayablePoint = p;
  StopBall();
  ball.PlaceAtRest(p);
}

void Player::PlaceBall(float distance, Vec3 target) {
  ball.SetPosition(ballLiePoint);
  ball.GroundStep(gMainCamera);
  // The club is settled before aiming, because AimBallAt is handed this player. The distance
  // serves only this choice; the direction comes from the target.
  if (CaddieSelectsClub()) club = uint8_t(AutoSelectClub(this, LIE_TEE << 4, distance, 0));
  AimBallAt(&ball, target, this, gPowerMeter ? gPowerMeter->GetBackSpin() : 0.0f);
}

void Player::CreateTargetArc(const Vec3& aim) {
  clubByHand = 0;
  if (!gTargetArc) gTargetArc = new TargetArc();
  if (!gTargetArc) {
    ErrorBox(ERR_MEMORY_FULL, 0);
    return;
  }
  gTargetArc->SetTarget(GetBallState(), aim, 1);
}

void Player::StopBall() {
  ball.SetSpin({0.0f, 0.0f, 0.0f});
  ball.SetVelocity({0.0f, 0.0f, 0.0f});
  ball.GroundStep(gMainCamera);
}

ErrorCode Player::GetHoleScore(uint32_t* strokes, uint32_t* putts) {
  return Golfer::GetHoleScore(CurrentRound(), CurrentHole(), strokes, putts);
}

// Needs a recorded replay, because the last position and the state bits come from it.
bool Player::GetCrowdShot(CrowdShot* shot) {
  if (!shot || !gGame || ReplayFrameCount() == 0) return false;
  Vec3 pin;
  gGame->GetPinPosition(&pin);
  const Vec3 last = *ReplayGetLastPosition();
  const Vec3 pos = ball.position;
  // Source points and destination arrays are paired by index, so both lists must keep the same
  // order.
  const Vec3* points[] = {&pin, &last, &ballLiePoint, &pos};
  float* into[] = {shot->pin, shot->last, shot->start, shot->ball};
  for (int i = 0; i < 4; ++i) {
    into[i][0] = points[i]->x;
    into[i][1] = points[i]->y;
    into[i][2] = points[i]->z;
  }
  shot->club = club;
  shot->lie = ball.GetLie();
  shot->par = uint32_t(GetHolePar(CurrentHole()));
  uint32_t strokes = 0;
  GetHoleScore(&strokes, nullptr);
  // The shot being reacted to is not in the score yet: with 2 strokes recorded, this is stroke 3.
  shot->strokes = strokes + 1;
  const ReplayBallStatus* frame = ReplayGetStateBits();
  shot->replayStateBits = frame ? frame->motion : 0;
  shot->ballFlags2 = ball.motion;
  return true;
}

ErrorCode Player::AddStrokes(int16_t n, int asPutt) {
  const int putting = asPutt ? 1 : (club == CLUB_PUTTER ? 1 : 0);
  return AddHoleScore(CurrentRound(), CurrentHole(), putting, n);
}

ErrorCode Player::MarkPickedUp() {
  return Golfer::MarkPickedUp(CurrentRound(), CurrentHole(), 1, club == CLUB_PUTTER ? 1 : 0);
}

int Player::IsPickedUpThisHole() { return IsHolePickedUp(CurrentRound(), CurrentHole()); }

int32_t Player::GetSwingType() const {
  if (club == CLUB_PUTTER) return SWING_PUTT;
  if (IsWood(club)) return SWING_WOOD;
  // The club is this player's, but the lie and shot type are the current player's when there is
  // one.
  const Player* cur = gCurPlayer ? gCurPlayer : this;
  const uint8_t lie = cur->GetBallState()->GetLie();
  const bool inSand = lie == LIE_SAND || lie == LIE_BUNKER;
  const uint32_t type = cur->shotType;
  // Sand cancels only the short swing that the club suggests. A short wedge shot from a bunker
  // gets the normal swing, yet a chosen pitch, chip or punch stays short there.
  if (((IsShortShotNonWedge(club) || IsShortWedgeShot(club)) && !inSand) || type == SHOT_TYPE_PITCH ||
      type == SHOT_TYPE_CHIP || type == SHOT_TYPE_PUNCH)
    return SWING_SHORT;
  return SWING_NORMAL;
}

int Player::WantsFlagAttendant() const {
  if (!IsOnGreen() || !gGame) return 0;
  Vec3 pin;
  CurrentPinPosition(&pin);
  return Length(ballLiePoint - pin) >= kFlagAttendantDistance ? 1 : 0;
}

void Player::ShowFlagAttendant(Camera* view) {
  if (!WantsFlagAttendant()) return;
  CaddieSprite* c = ShowCaddie(view, caddie, 1);
  if (c) AddAnimation(ANIM_SPRITE, c, 0, 0, 1);
  gMainFlag.Hide();
  gInsetFlag.Hide();
}

ComputerPlayer::ComputerPlayer() { kind = PLAYER_KIND_COMPUTER; }

void ComputerPlayer::TakeTurn() {
  if (!gDemoMode) FlushInput();
  // The callback is static and plays whoever is current when the time-out fires, not necessarily
  // the player who set it.
  SetTimeout(&ComputerPlayer::AutoPlay, gHeadlessRun ? 0 : kComputerTurnDelay);
}

void ComputerPlayer::AutoPlay() {
  if (gCurPlayer) gCurPlayer->PlayShot();
}

void ComputerPlayer::PlanShot() {
  ball.SetWind({0.0f, 0.0f, 0.0f});
  Player::PlanShot();
  // A changed trial count shows that refining flew something; if it did not, the meter keeps the
  // first plan's spins.
  const uint32_t flown = gAi.trialsFlown;
  AiRefineComputerShot();
  // The refined plan's last trial leaves its spins and guide on the meter,
  // as a caddie's plan does.
  if (gAi.trialsFlown != flown) {
    TakePlannedSpins();
    ShowPlannedLaunch(gAi.swing);
  }
}

// The whole byte is compared, so callers must pass a code with its low four bits clear.
int IsSandLie(uint8_t code) { return code == (LIE_SAND << 4) || code == (LIE_BUNKER << 4) ? 1 : 0; }

namespace {
// A course code of 0 means none is set; without that test a lie code of 0 would match it.
bool IsCourseLie(uint8_t code, uint8_t courseCode) { return courseCode != 0 && code == courseCode; }
}  // namespace

int IsWaterLie(uint8_t code) { return code == (LIE_WATER << 4) || IsCourseLie(code, gWaterLie) ? 1 : 0; }

int IsLostBallLie(uint8_t code) {
  return code == (LIE_OB << 4) || IsCourseLie(code, gLostBallLieA) || IsCourseLie(code, gLostBallLieB) ? 1 : 0;
}
