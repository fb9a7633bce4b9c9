#include "roundui/shot_menu.h"

#include <cmath>

#include "app/util/app_globals.h"
#include "app/util/rect.h"
#include "course/anim/anim_list.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "round/game/game_queries.h"
#include "round/physics/launch.h"
#include "round/physics/vector.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "roundui/game_ui_text.h"
#include "roundui/in_round_screen.h"
#include "roundui/power_meter.h"
#include "roundui/target_arc.h"
#include "roundui/tear_off_menu.h"
#include "roundui/toolbar.h"

const ShotMenuRow kShotMenuList[kShotMenuRows] = {
    {SHOT_TYPE_AUTO, kShotTypeTextRow + SHOT_TYPE_AUTO},   {SHOT_TYPE_STRAIGHT, kShotTypeTextRow + SHOT_TYPE_STRAIGHT},
    {SHOT_TYPE_DRAW, kShotTypeTextRow + SHOT_TYPE_DRAW},   {SHOT_TYPE_FADE, kShotTypeTextRow + SHOT_TYPE_FADE},
    {SHOT_TYPE_PITCH, kShotTypeTextRow + SHOT_TYPE_PITCH}, {SHOT_TYPE_PUNCH, kShotTypeTextRow + SHOT_TYPE_PUNCH},
    {SHOT_TYPE_CHIP, kShotTypeTextRow + SHOT_TYPE_CHIP},   {SHOT_TYPE_PUTT, kShotTypeTextRow + SHOT_TYPE_PUTT},
};

namespace {

// The button's own action: the list does the work.
void ShotMenuButtonAction(GenericControl*) {}

float Distance(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// After a re-plan: the view keeps its camera when the new aim shows on the
// screen through it, else the whole screen follows the planned camera.
void KeepViewIfAimShows(const Camera& before) {
  int32_t x = 0, y = 0;
  Camera::ProjectToScreen(&before, gAimPoint, &x, &y);
  if (PointInRect(&gScreenRect, Point{x, y}))
    gMainCamera = before;
  else
    RefreshInRoundScreen(1);
}

// Re-aims at the landing point as it is, the spins cleared.
void AimAtLanding(Player* p) {
  const Vec3 landing = gTargetArc->landingPoint;
  gTargetArc->Erase(0);
  gTargetArc->SetTarget(p->GetBallState(), landing, 1);
}

}  // namespace

TearOffMenu* ShotMenu() { return static_cast<TearOffMenu*>(ToolbarButtonTable[TOOLBAR_SHOT].button); }

int CreateShotMenu(Toolbar* toolbar) {
  TearOffMenu* menu = MakeToolbarTearOff(toolbar, TOOLBAR_SHOT, ShotMenuButtonAction, false);
  if (!menu) return 1;
  for (const ShotMenuRow& row : kShotMenuList) menu->AddRow(GameUiTextTable[row.textRow], row.shotType);
  menu->SetPickCallback(OnShotTypeChosen);
  menu->SelectData(gCurPlayer ? int32_t(gCurPlayer->shotType) : SHOT_TYPE_AUTO);
  menu->SetOpenCallback(OnShotMenuOpen);
  menu->SetCloseCallback(OnShotMenuClose);
  return 1;
}

void OnShotMenuOpen(TearOffMenu* menu) {
  SetAnimationsSuspended(1);
  // The shot type may have changed since the last pick (a new turn sets it
  // back): the list shows the one in force.
  if (gCurPlayer) menu->SelectData(int32_t(gCurPlayer->shotType));
}

void OnShotMenuClose(TearOffMenu*) {
  // The list put the clean view back under itself: the widgets it covered
  // are drawn again. (The round composes no overlay into the pages yet, so
  // there is none to compose again here.)
  if (CurrentGameView()) CurrentGameView()->RedrawWidgets();
  SetAnimationsSuspended(0);
}

void OnShotTypeChosen(ScrollListItem* item) {
  if (!item) return;
  Player* p = gCurPlayer;
  TearOffMenu* menu = TearOffMenu::Of(item);
  const uint32_t type = uint32_t(item->value);
  if (p) p->shotType = type;
  if (menu) menu->ShowList(0, 1);
  if (!p || !gTargetArc) return;
  switch (type) {
    case SHOT_TYPE_AUTO:
    case SHOT_TYPE_PUTT: {
      const Camera before = gMainCamera;
      gTargetArc->Erase(0);
      if (type == SHOT_TYPE_AUTO) p->clubByHand = 0;
      p->PlanShot();
      if (type == SHOT_TYPE_PUTT) p->club = CLUB_PUTTER;
      KeepViewIfAimShows(before);
      gTargetArc->Refresh(0, 0);
      break;
    }
    case SHOT_TYPE_STRAIGHT:
      AimAtLanding(p);
      gTargetArc->Refresh(1, 0);
      break;
    case SHOT_TYPE_DRAW: AimCurvedShot(50.0f); break;
    case SHOT_TYPE_FADE: AimCurvedShot(-50.0f); break;
    case SHOT_TYPE_PITCH:
    case SHOT_TYPE_CHIP:
    case SHOT_TYPE_PUNCH: {
      AimAtLanding(p);
      const uint32_t club = type == SHOT_TYPE_PITCH ? kPitchClub : type == SHOT_TYPE_CHIP ? kChipClub : kPunchClub;
      if (p->bag >> club & 1u)
        p->club = uint8_t(club);
      else
        p->club = uint8_t(AutoSelectClub(p, p->GetBallState()->GetLieByte(), gShotTimeScale, 1));
      p->clubByHand = 1;
      gTargetArc->Refresh(0, 0);
      break;
    }
    default: break;
  }
  TraceAim("shot");
}

void AimCurvedShot(float spin) {
  Player* p = gCurPlayer;
  if (!p || !gTargetArc) return;
  BallState* ball = p->GetBallState();
  const Vec3 from = ball->position;
  gTargetArc->Erase(0);
  p->clubByHand = 0;
  const Vec3 a0 = gTargetArc->landingPoint;
  const float r = Distance(a0, from);
  if (gPowerMeter) gPowerMeter->SetSideSpin(0.75f * spin, 0);
  gTargetArc->SetTarget(ball, a0, 0);
  const Vec3 a1 = gTargetArc->landingPoint;
  // A landing point on the ball has no heading: it counts as straight
  // ahead along the other's, so the aim does not turn.
  const bool flat0 = a0.x == from.x && a0.y == from.y, flat1 = a1.x == from.x && a1.y == from.y;
  const float h0 = flat0 ? 0.0f : ArcDirectionOf(a0.x - from.x, a0.y - from.y);
  const float h1 = flat1 ? h0 : ArcDirectionOf(a1.x - from.x, a1.y - from.y);
  const float delta = (h0 - h1) / 5.0f;
  constexpr float kTwoPi = 6.28318530717958647692f;
  for (int i = 1; i <= 5; ++i) {
    gTargetArc->HideInsetView();
    gTargetArc->Erase(0);
    if (gPowerMeter) gPowerMeter->SetSideSpin(0.15f * float(i) * spin, 0);
    float angle = h0 + float(i) * delta;
    while (angle < 0.0f) angle += kTwoPi;
    while (angle >= kTwoPi) angle -= kTwoPi;
    Vec3 target = from;
    ArcPointAt(from, angle, r, &target);
    target.z = from.z;
    gTargetArc->SetTarget(ball, target, 0);
    gTargetArc->Refresh(1, 0);
  }
}

void StraightenCurvedShot(Player* p) {
  if (!p || !p->IsHuman() || !gTargetArc || !gPowerMeter) return;
  BallState* ball = p->GetBallState();
  const Vec3 from = ball->position;
  // The line the curve lands on from this lie with this aim ...
  gTargetArc->SetTarget(ball, gAimPoint, 0);
  const Vec3 landing = gTargetArc->landingPoint;
  if (landing.x == from.x && landing.y == from.y) return;
  // ... and the aim turned back onto it at its own distance, as it stood
  // before the curve turned it off the line.
  const Vec3 aim = gAimPoint;
  Vec3 target = from;
  ArcPointAt(from, ArcDirectionOf(landing.x - from.x, landing.y - from.y), HorizontalLength(aim - from), &target);
  target.z = aim.z;
  gPowerMeter->SetSideSpin(0.0f, 0);
  gTargetArc->SetTarget(ball, target, 0);
}
