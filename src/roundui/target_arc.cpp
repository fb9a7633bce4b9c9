// The target arc as a control: its making and loading, the aim set by
// other panels, the refresh after every change, and the aiming itself by
// mouse drags and arrow keys. The drags and the keys run modal polling
// loops that keep the animations, the clock and the sounds going and act
// once per change of the pointer or once per pass of a held key.
#include "roundui/target_arc.h"

#include <cmath>
#include <cstdio>

#include "app/audio/game_audio.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/input_poll.h"
#include "app/util/log.h"
#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "lib/gfx/window.h"
#include "os/input.h"
#include "os/message.h"
#include "os/time.h"
#include "round/game/game_queries.h"
#include "round/physics/ball_state.h"
#include "round/physics/launch.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "roundui/club_panel.h"
#include "roundui/hole_info.h"
#include "roundui/golfer_overlay.h"
#include "roundui/in_round_screen.h"
#include "roundui/overhead_map.h"
#include "roundui/power_meter.h"
#include "roundui/toolbar.h"

TargetArc* gTargetArc = nullptr;
ArcSegment* gArcSegments = nullptr;
int32_t gArcSegmentCount = 0;
float gArcEndPoint[2] = {0.0f, 0.0f};
uint32_t gArcEndDepth = 0;
uint8_t gArcEndKind = kArcKindFlight;
Window* gArcScratch = nullptr;
int32_t gPredictionResult = 4;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegree = kPi / 180.0f;
constexpr float kKeyTurn = 0.008726646f;  // half a degree
constexpr int32_t kViewTurn = 0x600;
constexpr int32_t kEdge = 10;
constexpr uint32_t kInsetDelayMs = 250;
constexpr uint32_t kKeyInputWaitMs = 500;

bool RoundRunning() { return CurrentRoundRunning(); }

// Spin settings the lie of the ball allows: (mouse) a press clears them on
// sand, in a bunker and on the green, side spin alone in the rough.
struct SpinLock {
  bool side, back;
};
SpinLock MouseSpins(uint32_t lie) {
  switch (lie) {
    case LIE_SAND:
    case LIE_BUNKER:
    case LIE_GREEN:
      return {false, false};
    case LIE_ROUGH:
    case LIE_HEAVY_ROUGH:
      return {false, true};
    default:
      return {true, true};
  }
}
// With Shift and the arrows the green lets both change.
SpinLock KeySpins(uint32_t lie) { return lie == LIE_GREEN ? SpinLock{true, true} : MouseSpins(lie); }

bool CarriesBackSpin(uint32_t club) { return club != CLUB_PUTTER && !IsWood(club); }

float ClampSide(float v) { return v < -gMaxSideSpin ? -gMaxSideSpin : v > gMaxSideSpin ? gMaxSideSpin : v; }
float ClampBack(float v) {
  if (v > gMaxBackSpin) v = gMaxBackSpin;
  if (v < gMinBackSpin) v = gMinBackSpin;
  return v;
}

// The aim's direction and horizontal distance from the ball.
void AimPolar(const Vec3& ball, float* direction, float* radius) {
  const float dx = gAimPoint.x - ball.x, dy = gAimPoint.y - ball.y;
  *radius = std::sqrt(dx * dx + dy * dy);
  *direction = *radius > 0.0f ? ArcDirectionOf(dx, dy) : 0.0f;
}

void KeepGoing() {
  TickAnimations();
  gTickNow = os::ticks();
  UpdateAllSoundObjects(1, CurrentBallDescending());
}

bool AutoClub() { return gCurPlayer && gCurPlayer->clubByHand == 0; }

// The pointer is put back to the centre; the warp is only believed once
// the pointer reads there, so that it never counts as a movement.
bool WarpToCentre(int16_t* x, int16_t* y) {
  const int16_t cx = int16_t(gScreenWidth / 2), cy = int16_t(gScreenHeight / 2);
  if (!SetMousePosition(cx, cy)) return false;
  const uint32_t start = os::ticks();
  int16_t px = 0, py = 0;
  do {
    GetMousePosition(&px, &py);
    if (std::abs(px - cx) <= 1 && std::abs(py - cy) <= 1) break;
    os::sleepms(1);
  } while (os::ticks() - start < 100);
  *x = px;
  *y = py;
  return true;
}

// The golfer at address: the page family of the swing his figure shows,
// -1 without a figure.
int32_t AddressPose() { return GolferAddressOverlay::GetPageFamily(gAddressOverlay); }
// The overhead map's aim line follows the arc's landing point.
void ShowAimOnMap(const Vec3& from, const Vec3& to) { DrawAimFromTo(from, to, 0); }
void RedrawMap() {
  if (gOverheadMap) gOverheadMap->Draw(0);
}

}  // namespace

TargetArc::TargetArc() : Control(CONTROL_ENABLED | CONTROL_VISIBLE, 0, 0, 0, nullptr) {
  rect = Rect{0, 0, gScreenWidth, gScreenHeight};
}

TargetArc::~TargetArc() {
  if (gTargetArc == this) gTargetArc = nullptr;
  for (Brush* b : {&pinBrush, &targetBrush}) {
    if (b->lockedShape) Brush::Unlock(b);
    Brush::Free(b);
    *b = Brush{};
  }
  FreePtr(gArcSegments);
  gArcSegments = nullptr;
  gArcSegmentCount = 0;
  FreePtr(nodeScreen);
  FreePtr(nodeTexel);
  FreePtr(nodeDepth);
  nodeScreen = nodeTexel = nullptr;
  nodeDepth = nullptr;
  gArcScratch = nullptr;
}

int TargetArc::Load() {
  shown = 0;
  if (!gArcSegments) {
    gArcSegments = static_cast<ArcSegment*>(AllocPtr(sizeof(ArcSegment) * kArcSegmentRoom, 0));
    if (!gArcSegments) return 0;
  }
  gArcSegmentCount = 0;
  for (auto [brush, name] : {std::pair{&targetBrush, "targetp.fsh"}, std::pair{&pinBrush, "pinsmall.fsh"}}) {
    // A missing picture is reported by the loader; the putt then goes without.
    if (!brush->loaded && Brush::Load(brush, &gUiDir, name, BRUSH_UNPACK_ON_LOAD, 0, 0, 0) == ERR_NONE &&
        brush->loaded)
      Brush::Lock(brush);
  }
  // The brush layer's scratch, made at start-up; without it nothing is drawn.
  gArcScratch = gScaledDrawScratch;
  SetArcScratchPalette();
  if (!nodeScreen) nodeScreen = static_cast<int32_t(*)[2]>(AllocPtr(sizeof(int32_t) * 2 * kPuttNodes, MEM_ZERO));
  if (!nodeTexel) nodeTexel = static_cast<int32_t(*)[2]>(AllocPtr(sizeof(int32_t) * 2 * kPuttNodes, MEM_ZERO));
  if (!nodeDepth) nodeDepth = static_cast<uint32_t*>(AllocPtr(sizeof(uint32_t) * kPuttNodes, MEM_ZERO));
  return nodeScreen && nodeTexel && nodeDepth ? 1 : 0;
}

bool TargetArc::MatchKey(int16_t key) {
  return key == KEY_LEFT || key == KEY_UP || key == KEY_RIGHT || key == KEY_DOWN;
}

void TargetArc::SetTarget(BallState* ball, const Vec3& point, int resetSpin) {
  (void)ball;
  insetSide = 0;
  if (PowerMeter* m = gPowerMeter) {
    if (resetSpin) {
      m->SetSideSpin(0.0f, 0);
      m->SetBackSpin(0.0f, 0);
    } else {
      SetSpinIndicator(m->sideSpin, m->GetBackSpin(), 0);
    }
  }
  gAimPoint = point;
  Predict(0);
  shown = 0;
}

void TraceAim(const char* why) {
  const Player* p = gCurPlayer;
  if (!p || !gTargetArc) return;
  const Vec3 b = p->GetBallState()->position, a = gAimPoint, l = gTargetArc->landingPoint;
  const PowerMeter* m = gPowerMeter;
  char line[320];
  std::snprintf(line, sizeof line,
                "aim (%s): club %u shaft %d pace %d scale %d guide mark %d ball (%.1f, %.1f, %.1f) "
                "aim (%.1f, %.1f, %.1f) touch-down (%.1f, %.1f, %.1f) arrowhead (%d, %d)",
                why, unsigned(p->club), ShaftRow(p), int(SwingStartPace(p)), int(m ? m->guideScale : kFullScale),
                int(m ? m->GetGuidedMaximum() : kFullScale), double(b.x), double(b.y), double(b.z), double(a.x),
                double(a.y), double(a.z), double(l.x), double(l.y), double(l.z), int(gArcEndPoint[0]),
                int(gArcEndPoint[1]));
  DebugOutput(line);
}

void TargetArc::Refresh(int autoClub, int withInset) {
  Erase(0);
  const int32_t pose = AddressPose();
  Predict(autoClub);
  bool recompose = gPowerMeter && gPowerMeter->PrepareShot();
  // The prediction may have changed the club, and with it the swing the
  // figure at the ball stands for.
  if (pose >= 0 && gCurPlayer && pose != gCurPlayer->GetSwingType()) recompose = true;
  if (recompose) RefreshInRoundScreen(0);
  if (withInset) UpdateInsetView();
  shown = 1;
  if (gCurPlayer) ShowAimOnMap(gCurPlayer->ballLiePoint, landingPoint);
  UpdateShotInfo(1);
  RefreshClubPanel();
  Draw(0);
  if (recompose) {
    ShotInfoDrawAndFlush(0);
    Toolbar::Redraw(0);
  } else {
    ShotInfoDrawAndFlush(0);
  }
  if (gPowerMeter) gPowerMeter->Draw(0);
  FlushScreen();
}

int TargetArc::KeepAimInView(Camera* camera) {
  if (!camera || !gCurPlayer) return 0;
  int32_t x = 0, y = 0;
  Camera::ProjectToScreen(camera, gAimPoint, &x, &y);
  if (x >= 0 && y >= 0 && x < gScreenWidth && y < gScreenHeight) return 0;
  BallState* ball = gCurPlayer->GetBallState();
  float direction = 0.0f, r = 0.0f;
  AimPolar(ball->position, &direction, &r);
  float a = -(float(camera->heading) * (2.0f * kPi / 65536.0f) + kPi / 2.0f);
  while (a < 0.0f) a += 2.0f * kPi;
  while (a >= 2.0f * kPi) a -= 2.0f * kPi;
  ArcPointAt(ball->position, a, r, &gAimPoint);
  SetTarget(ball, gAimPoint, 0);
  return 1;
}

void TargetArc::TurnAim(int32_t dx) {
  if (!gCurPlayer) return;
  const Vec3 b = gCurPlayer->GetBallState()->position;
  float direction = 0.0f, r = 0.0f;
  AimPolar(b, &direction, &r);
  if (!(r > 0.0f)) return;
  direction += float(-dx) * kDegree / 22.0f;
  ArcPointAt(b, direction, r, &gAimPoint);
}

void TargetArc::StretchAim(int32_t dy) {
  if (!gCurPlayer) return;
  const Vec3 b = gCurPlayer->GetBallState()->position;
  float direction = 0.0f, r = 0.0f;
  AimPolar(b, &direction, &r);
  if (!(r > 0.0f)) return;
  float n = r - float(dy) * r / 200.0f;
  if (n < kMinimumAim) n = kMinimumAim;
  ArcPointAt(b, direction, n, &gAimPoint);
}

bool TargetArc::MouseDown(int32_t x, int32_t y, uint8_t buttons) {
  if (!RoundRunning() || !Enabled()) return false;
  Player* p = gCurPlayer;
  if (!p || !p->IsHuman()) return false;
  PowerMeter* meter = gPowerMeter;
  const uint32_t lie = p->GetBallState()->GetLie();
  const SpinLock lock = MouseSpins(lie);
  if (meter) {
    if (!lock.side) meter->SetSideSpin(0.0f, 0);
    if (!lock.back) meter->SetBackSpin(0.0f, 0);
  }
  HideGameCursor();
  gArcCamera = gMainCamera;
  const bool right = (buttons & MOUSE_RIGHT) != 0;

  if (!right) {
    const OffscreenBuffer& drawn = gOffscreens[gDrawnOffscreen];
    // The depth rows start after the window's header, as its row table says.
    const uint16_t* z = drawn.zbuffer ? reinterpret_cast<const uint16_t*>(GetBitmapBits(drawn.zbuffer)) : nullptr;
    const int32_t pitch = drawn.zbuffer ? drawn.zbuffer->pitch : 0;
    const Vec3 k = Camera::Unperspective(&gMainCamera, Camera::PixelToCamera(&gMainCamera, x, y, z, pitch));
    gAimPoint = Camera::CameraToWorld(&gMainCamera, k);
    gAimPoint.z = GetTerrainHeight(gAimPoint.x, gAimPoint.y);
    aimCorrection = 1;
    Refresh(AutoClub() ? 1 : 0, 0);
    aimCorrection = 0;
  } else {
    Refresh(0, 0);
  }

  // The loop ends on the release, and on a closing window or a lost focus
  // (the held state is cleared then), so a lost release never holds it.
  const uint32_t start = os::ticks();
  bool insetShown = false;
  int16_t cx = int16_t(x), cy = int16_t(y), px = cx, py = cy;
  int32_t releases = 0;
  while (PollMouseButtons(&releases) && !QuitPending()) {
    if (!insetShown && os::ticks() - start > kInsetDelayMs) {
      UpdateInsetView();
      insetShown = true;
    }
    if (cx != px || cy != py) {
      const int32_t dx = cx - px, dy = cy - py;
      if (!right) {
        TurnAim(dx);
        StretchAim(dy);
        Refresh(AutoClub() ? 1 : 0, 1);
      } else {
        if (meter && p->club != CLUB_PUTTER) {
          if (lock.side && dx != 0) meter->SetSideSpin(ClampSide(meter->sideSpin - float(dx) / 10.0f), 0);
          if (lock.back && CarriesBackSpin(p->club) && dy != 0)
            meter->SetBackSpin(ClampBack(meter->GetBackSpin() + float(dy)), 0);
        }
        Refresh(0, 1);
      }
      px = cx;
      py = cy;
    }
    GetMousePosition(&cx, &cy);
    if (cx >= gScreenWidth - kEdge || cx <= kEdge || cy >= gScreenHeight - kEdge || cy <= kEdge) {
      if (WarpToCentre(&cx, &cy)) {
        px = cx;
        py = cy;
      }
    }
    KeepGoing();
    os::sleepms(1);
  }
  TakeRelease(releases);

  HideInsetView();
  if (CurrentTargetPip()) {
    Erase(0);
    Draw(0);
  }
  UpdateShotInfo(0);
  DrawShotInfo();
  RedrawMap();
  int32_t lx = 0, ly = 0;
  Camera::ProjectToScreen(&gMainCamera, landingPoint, &lx, &ly);
  SetMousePosition(int16_t(lx), int16_t(ly));
  ShowGameCursor();
  TraceAim(right ? "spin" : "view");
  return true;
}

namespace {
// A held arrow key's steps: one a frame.
constexpr uint32_t kKeyStepMs = 16;
}  // namespace

bool TargetArc::KeyDown(int16_t key) {
  if (!MatchKey(key) || !RoundRunning() || !Enabled()) return false;
  Player* p = gCurPlayer;
  if (!p || !p->IsHuman() || !CurrentGameIsLocalTurn()) return false;
  PowerMeter* meter = gPowerMeter;
  const Vec3 b = p->GetBallState()->position;
  float d = Length(gAimPoint - b);
  const uint32_t vk = uint32_t(key - 0x100);
  // The key's own press is one step even when it is up again already; a
  // held key steps once a frame, at the same pace on every machine.
  bool first = true;
  uint32_t stepAt = 0;
  do {
    if (!first) {
      const int32_t early = int32_t(stepAt + kKeyStepMs - os::ticks());
      if (early > 0) os::sleepms(uint32_t(early));
    }
    first = false;
    stepAt = os::ticks();
    const bool ctrl = (os::getasynckeystate(os::VK_CONTROL) & 0x8000) != 0;
    const bool shift = (os::getasynckeystate(os::VK_SHIFT) & 0x8000) != 0;
    if (ctrl) {
      if (key == KEY_LEFT || key == KEY_RIGHT) {
        Camera::Turn(&gMainCamera, key == KEY_LEFT ? -kViewTurn : kViewTurn);
        RefreshHoleView();
        RefreshInRoundScreen(0);
        Predict(0);
        // The view was drawn afresh: the arc again, where the turned camera
        // sees the flight.
        Draw(0);
        FlushScreen();
      } else {
        Refresh(0, 1);
      }
      break;
    }
    if (shift) {
      if (meter && p->club != CLUB_PUTTER) {
        const SpinLock lock = KeySpins(p->GetBallState()->GetLie());
        float side = meter->sideSpin, back = meter->GetBackSpin();
        if (key == KEY_LEFT) side += 2.0f;
        if (key == KEY_RIGHT) side -= 2.0f;
        if (key == KEY_UP) back -= 2.0f;
        if (key == KEY_DOWN) back += 2.0f;
        if (lock.side) meter->SetSideSpin(ClampSide(side), 0);
        if (lock.back && CarriesBackSpin(p->club)) meter->SetBackSpin(ClampBack(back), 0);
      }
      Refresh(0, 1);
    } else {
      float direction = 0.0f, r = 0.0f;
      AimPolar(b, &direction, &r);
      if (key == KEY_LEFT) direction += kKeyTurn;
      if (key == KEY_RIGHT) direction -= kKeyTurn;
      if (key == KEY_UP) r += d / 100.0f;
      if (key == KEY_DOWN) r -= 2.0f * d / 100.0f;
      if (r < kMinimumAim) r = kMinimumAim;
      ArcPointAt(b, direction, r, &gAimPoint);
      Refresh(AutoClub() ? 1 : 0, 1);
    }
    d = Length(gAimPoint - b);
    KeepGoing();
  } while ((os::getasynckeystate(vk) & 0x8000) && !QuitPending());

  HideInsetView();
  if (CurrentTargetPip()) {
    Erase(0);
    Draw(0);
  }
  FlushInput();
  WaitForInput(kKeyInputWaitMs);
  RedrawMap();
  UpdateShotInfo(0);
  DrawShotInfo();
  TraceAim("keys");
  return true;
}
