// The power meter's settings, input and swing: the modal loop and the
// needle's time-based pace.
#include "roundui/power_meter.h"
#include "roundui/screen_root.h"

#include <cmath>
#include <cstdio>

#include "app/audio/game_audio.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/log.h"
#include "app/util/offscreen.h"
#include "course/view/game_view.h"
#include "lib/gfx/window.h"
#include "os/message.h"
#include "os/time.h"
#include "round/game/golf_codes.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "round/player/swing_error.h"
#include "roundui/club_panel.h"
#include "roundui/overhead_map.h"
#include "roundui/settings_menu.h"
#include "roundui/tear_off_menu.h"
#include "roundui/toolbar.h"

// A space key or a press on the dial enters RunSwing, which returns only after the shot has been
// played. Its loop handles one queued press or one tick per pass, and these carry the state from
// backswing through power set, downswing and follow-through back to idle. Presses and ticks share
// the needle, the pace and lastTick, so BeginSwing has to set them before the first tick.
// FinishSwing computes the launch from the marks and ends the loop, and RunSwing then plays the
// shot. Outside a swing the setters keep the guide and the spins, which GetSwing bundles with the
// last results for a launch.
PowerMeter* gPowerMeter = nullptr;
float gMinBackSpin = 0.0f;

namespace {

bool IsShortGameShot(uint32_t shotType) {
  return shotType == SHOT_TYPE_PITCH || shotType == SHOT_TYPE_CHIP || shotType == SHOT_TYPE_PUNCH;
}

}  // namespace

int32_t NeedleStep(uint32_t dt, int32_t pace) {
  if (dt == 0 || dt > 0x7FFFFFFFu) return 0;
  if (dt > kLongestTick) dt = kLongestTick;
  // A pace of zero or less takes the longest step, which also keeps the division below from
  // dividing by zero.
  if (pace <= 0) return kLongestStep;
  // At a pace of 0x50000, or 5.0 ms a degree, a dt of 10 ms gives 10 * 182 / 5 = 364 units, or two
  // degrees.
  const int64_t step = int64_t(dt) * kMeterDegree * 65536 / pace;
  return step > kLongestStep ? kLongestStep : int32_t(step);
}

int ShaftRow(const Player* p) { return p->shaft > 2 ? 2 : p->shaft; }

// The putter takes the slowest row whatever the shaft, while a short-game shot moves down one row:
// a Stiff shaft (row 0) chips at row 1 but putts at row 2. Row 2 is left alone because there is no
// slower row to index.
int32_t SwingStartPace(const Player* p) {
  int shaft = ShaftRow(p);
  if (shaft != 2) {
    if (p->club == CLUB_PUTTER) shaft = 2;
    else if (IsShortGameShot(p->shotType)) ++shaft;
  }
  return kShaftStartPace[shaft];
}

PowerMeter::PowerMeter() : Control(0, 0, 0, ' ', nullptr) { rect = Rect{0, 0, 0, 0}; }

PowerMeter::~PowerMeter() {
  FreeSnapshots();
  if (bankHandle) {
    UnlockHandle(bankHandle);
    FreeHandle(bankHandle);
  }
  // Cleared only when it still points here, so destroying an old meter cannot drop a newer one.
  if (gPowerMeter == this) gPowerMeter = nullptr;
}

void PowerMeter::SetPowerGuide(float fraction) {
  if (state >= METER_BACKSWING) return;
  powerGuide = fraction > 1.1f ? 1.1f : fraction < 0.0f ? 0.0f : fraction;
  // Both comparisons in the clamp are false for a NaN, so it passes through unchanged and needs
  // this negated test.
  if (!(powerGuide >= 0.0f)) powerGuide = 0.0f;  // NaN
  const Player* p = gCurPlayer;
  guideScale = kFullScale;
  if (p && p->club != CLUB_PUTTER && IsShortGameShot(p->shotType)) guideScale = kShortGameScale;
}

void PowerMeter::SetSideSpin(float value, int flag) {
  if (state >= METER_BACKSWING) return;
  sideSpin = ClampSideSpin(value);
  SetSpinIndicator(sideSpin, GetBackSpin(), flag);
}

void PowerMeter::SetBackSpin(float value, int flag) {
  backSpin = ClampBackSpin(value);
  SetSpinIndicator(sideSpin, GetBackSpin(), flag);
}

// The stored setting stays as it was given and the club is applied on each read, so changing clubs
// does not lose the back spin.
float PowerMeter::GetBackSpin() const { return gCurPlayer ? ClubBackSpin(backSpin, gCurPlayer->club) : 0.0f; }

Swing PowerMeter::GetSwing() const {
  Swing s;
  s.powerGuide = powerGuide;
  s.sideSpin = sideSpin;
  s.backSpin = backSpin;
  s.powerFactor = powerFactor;
  s.sideSpinResult = sideSpinResult;
  s.accuracyError = accuracyError;
  s.mishitPowerScale = mishitPowerScale;
  s.mishitLoftScale = mishitLoftScale;
  s.wind = CurrentWind();
  return s;
}

Swing MeterSwing() { return gPowerMeter ? gPowerMeter->GetSwing() : Swing{}; }

void LaunchFromMeter(BallState* ball, int autoClub, int struck, int useGuide) {
  Swing swing = MeterSwing();
  ball->Launch(swing, autoClub, struck, useGuide && gPowerMeter ? 1 : 0);
  if (!struck) ShowPlannedLaunch(swing);
}

void ShowPlannedLaunch(const Swing& swing) {
  if (!gCurPlayer) return;
  if (gPowerMeter) gPowerMeter->SetPowerGuide(swing.powerGuide);
  ClubPanel::ShowCurrentClub();
}

// A guide of 0.5 gives 16384 (90 degrees) on the full scale but 12288 on the short-game scale.
int32_t PowerMeter::GetGuidedMaximum() const { return int32_t(float(guideScale) * powerGuide); }

bool PowerMeter::PrepareShot() {
  state = METER_ARMED;
  // Setting the guide to its own value recomputes guideScale for the current shot type. The state
  // has to be armed first, because the setter ignores calls from the backswing on.
  SetPowerGuide(powerGuide);
  const int32_t before = faceImage;
  const Player* p = gCurPlayer;
  const uint32_t type = p ? p->shotType : uint32_t(SHOT_TYPE_AUTO);
  if (IsShortGameShot(type)) {
    faceImage = METER_SHORT_FACE;
    std::snprintf(shotLabel, sizeof shotLabel, "%s",
                  type == SHOT_TYPE_PITCH ? "Pitch" : type == SHOT_TYPE_CHIP ? "Chip" : "Punch");
  } else {
    faceImage = METER_FACE;
    std::snprintf(shotLabel, sizeof shotLabel, "Swing");
    guideScale = kFullScale;
    if (type == SHOT_TYPE_PUTT || (p && p->club == CLUB_PUTTER)) std::snprintf(shotLabel, sizeof shotLabel, "Putt");
  }
  return inOverlay && faceImage != before;
}

bool PowerMeter::KeyDown(int16_t key) {
  if (!Enabled() || !Visible() || !ForTheGolfer()) return false;
  if (key != ' ') return false;
  if (!IsDiskBusy() && gGolfState == GM_TAKE_TURN && state < METER_BACKSWING) RunSwing();
  // The space key counts as handled even when no swing can start, so it is not offered further as
  // an unused key.
  return true;
}

bool PowerMeter::MouseUp(int32_t x, int32_t y, uint8_t buttons) {
  (void)buttons;
  if (!Enabled() || !Visible() || !ForTheGolfer()) return false;
  if (!IsOnDial(x, y)) return false;
  if (gGolfState == GM_TAKE_TURN && !IsDiskBusy()) RunSwing();
  return true;
}

bool PowerMeter::MouseDown(int32_t x, int32_t y, uint8_t buttons) {
  if (!Enabled() || !Visible()) return false;
  return MouseUp(x, y, buttons);
}

bool PowerMeter::HitTest(int32_t x, int32_t y, uint8_t buttons) {
  (void)buttons;
  return IsOnDial(x, y) && !IsDiskBusy();
}

bool PowerMeter::TakesSwing() {
  return !gInputBlocked && Enabled() && Visible() && ForTheGolfer() && gGolfState == GM_TAKE_TURN &&
         !IsDiskBusy() && state < METER_BACKSWING;
}

bool PowerMeter::MatchKey(int16_t key) {
  (void)key;
  return false;
}

namespace {

// The Settings tear-off and the overhead map, off for the swing.
void EnableSwingLockedControls(int on) {
  if (TearOffMenu* settings = SettingsMenu()) settings->Enable(on, 0);
  if (gOverheadMap) gOverheadMap->Enable(on, 0);
}

}  // namespace

void PowerMeter::RunSwing() {
  Player* p = gCurPlayer;
  if (!p) return;
  // At the simulation level BeginSwing passes these settings to ApplySwingError to be altered, so
  // the player's own values are kept here.
  const float savedGuide = powerGuide, savedSide = sideSpin, savedBack = backSpin;
  BeginSwing();
  const bool automatic = p->level == SIMULATION;

  int32_t releases = 0;
  bool closing = false;
  while (state != METER_IDLE && !(closing = QuitPending())) {
    // Each press is taken from its own message, at its own time: the
    // needle is brought to where it stood then, so that no press is lost
    // or late however short it was. At the simulation level the needle
    // runs alone and presses only go.
    if (!TakePendingPress(automatic, &releases)) Idle();
  }
  if (closing && state != METER_IDLE) {
    // The window is closing: the swing ends as one without a third press.
    if (state == METER_BACKSWING) TakePower();
    accuracyMark = kNeedleLowest;
    state = METER_FOLLOW_THROUGH;
    FinishSwing();
  }
  // Nothing of the swing's presses may reach another control: the last
  // press is waited out and its release taken.
  while (!closing && PollMouseButtons(&releases) && !(closing = QuitPending())) os::sleepms(1);
  if (closing) PollMouseButtons(&releases);
  else TakeRelease(releases);

  // A third press that came before the needle was back in the window did
  // not count; the player sees where it came.
  if (earlyPress != kNeedleUnset) DrawMarker(earlyPress, kEarlyPressColour);
  DrawMarker(accuracyMark, AccuracyColour());
  InvalidateScreenRect(&rect);
  FlushScreen();
  if (!closing) os::sleepms(500);
  FreeSnapshots();
  char line[96];
  std::snprintf(line, sizeof line, "swing: power mark %d accuracy mark %d", int(powerMark), int(accuracyMark));
  DebugOutput(line);
  p->PlayShot();
  // Restored only after PlayShot, so the settings used for this swing stay in place until the shot
  // has been played.
  powerGuide = savedGuide;
  sideSpin = savedSide;
  backSpin = savedBack;
}

void PowerMeter::BeginSwing() {
  Player* p = gCurPlayer;
  if (!p) return;
  powerMark = accuracyMark = earlyPress = kNeedleUnset;
  inOverlay = 0;
  // Nothing may end the game or move the aim while the swing is taken.
  EnableSwingLockedControls(0);
  if (p->level == SIMULATION) ApplySwingError(p->club, &powerGuide, &sideSpin, &backSpin);

  startPace = minPace = pace = SwingStartPace(p);
  state = METER_BACKSWING;
  needle = kNeedleUnset;
  // This lies in the future by one degree's time, 5 ms at a pace of 0x50000. Until then Tick sees
  // a difference of zero or less and only sleeps.
  lastTick = os::ticks() + uint32_t(pace >> 16);
  FlushScreen();
}

void PowerMeter::HandleSwingPress() {
  // A press in the downswing above the window does not stop the needle; only the first one is
  // remembered, for its marker. Presses while the needle is unset, at or below straight down in
  // the backswing, or still rising after the power are dropped.
  if (state == METER_DOWNSWING && needle <= kAccuracyWindow) TakeAccuracy();
  else if (state == METER_BACKSWING && needle > 0 && needle != kNeedleUnset) TakePower();
  else if (state == METER_DOWNSWING && earlyPress == kNeedleUnset) earlyPress = needle;
}

bool PowerMeter::TakePendingPress(bool ignore, int32_t* releases) {
  uint32_t at = 0;
  if (!TakePressEvent(os::VK_SPACE, &at, releases)) return false;
  if (ignore) return true;
  TickTo(at);
  if (releases) *releases = 0;  // counted from this press on
  // The tick just made may have finished the swing, in which case the press has nothing left to
  // act on.
  if (state != METER_IDLE) HandleSwingPress();
  FlushScreen();
  return true;
}

void PowerMeter::TickTo(uint32_t at) {
  // The signed difference stays right when the millisecond clock wraps. A press older than the
  // last move uses the needle as it stands, since the needle is never moved back.
  if (int32_t(at - lastTick) > 0) Tick(at);
}

void PowerMeter::TakePower() {
  // Reaching full scale makes the downswing faster by lowering the pace it may shrink to: 5.0 ms a
  // degree becomes 3.9.
  if (needle >= guideScale && needle != kNeedleUnset) minPace = int32_t(float(minPace) * 0.78f);
  state = METER_POWER_SET;
  const int32_t at = needle == kNeedleUnset ? kNeedleLowest : needle;
  powerMark = at < 0 ? 0 : at > kAutomaticPower ? kAutomaticPower : at;
}

void PowerMeter::TakeAccuracy() {
  state = METER_FOLLOW_THROUGH;
  const int32_t at = needle == kNeedleUnset ? kNeedleLowest : needle;
  // Less than one degree either side of straight down counts as perfect, so a needle at 181 gives
  // 0 while 182 is kept as an error.
  accuracyMark = (at > -kMeterDegree && at < kMeterDegree) ? 0 : at;
}

void PowerMeter::StartDownswing() {
  state = METER_DOWNSWING;
  RepaintTurn();
}

void PowerMeter::FinishSwing() {
  EnableSwingLockedControls(1);
  Player* p = gCurPlayer;
  if (p) ComputeShot(p->GetBallState(), p);
  // Going idle ends RunSwing's loop. It comes after ComputeShot, so the guide and side-spin
  // setters still ignore calls while the launch is computed.
  state = METER_IDLE;
}

bool PowerMeter::Idle() {
  if (state == METER_IDLE || state == METER_ARMED) {
    SampleDiskRate();
    return true;
  }
  return Tick(os::ticks());
}

bool PowerMeter::Tick(uint32_t now) {
  const uint32_t dt = now - lastTick;
  if (int32_t(dt) <= 0) {
    // Before the needle's first step too the loop waits, never spins.
    os::sleepms(1);
    return true;
  }
  const uint32_t capped = dt > kLongestTick ? kLongestTick : dt;
  const int32_t step = NeedleStep(capped, pace);
  // Due repeats wait while the swing is taken: no gust over the needle.
  UpdateAllSoundObjects(0, CurrentBallDescending());
  // A short sleep, not a yield: the loop must not keep a core busy.
  os::sleepms(1);

  const Player* p = gCurPlayer;
  const int shaft = p ? ShaftRow(p) : 0;
  const bool automatic = p && p->level == SIMULATION;
  int moved = 0;
  switch (state) {
    case METER_BACKSWING:
      if (needle == kNeedleUnset) needle = kNeedleLowest;
      moved = RaiseNeedle(step);
      if (moved) {
        if (needle >= kAutomaticPower) {
          TakePower();
        } else if (automatic && needle >= GetGuidedMaximum() - kMeterDegree) {
          // The needle snaps to the guide from up to a degree below, so the power does not depend
          // on where a tick happened to land. With a full guide, a needle at 32586 becomes 32768,
          // which also counts as full scale in TakePower.
          needle = GetGuidedMaximum();
          TakePower();
        }
      }
      break;
    case METER_POWER_SET:
      moved = RaiseNeedle(step);
      if (moved) {
        // After the power is taken the needle keeps rising while it slows, and it turns only once
        // the pace has reached 50 ms a degree.
        if (pace >= kSlowestPace) {
          StartDownswing();
        } else {
          // The exponent is elapsed time, so two ticks of 5 ms slow the needle as much as one of
          // 10 ms, apart from rounding.
          const float grown = float(pace) * powf(kPaceGrowth[shaft], float(capped));
          pace = grown >= float(kSlowestPace) ? kSlowestPace : int32_t(grown);
        }
      }
      break;
    case METER_DOWNSWING:
    case METER_FOLLOW_THROUGH:
      moved = LowerNeedle(step);
      if (moved) {
        if (state == METER_DOWNSWING && needle <= kNeedleLowest) {
          needle = kNeedleLowest;
          TakeAccuracy();
        } else if (state == METER_DOWNSWING && automatic && needle <= kMeterDegree) {
          // The simulation level takes a perfect accuracy mark; its error was already applied to
          // the settings in BeginSwing.
          needle = 0;
          TakeAccuracy();
        } else if (state == METER_FOLLOW_THROUGH && needle <= kNeedleLowest) {
          FinishSwing();
        } else if (minPace < pace) {
          const float shrunk = float(pace) * powf(kPaceDecay[shaft], float(capped));
          pace = shrunk <= float(minPace) ? minPace : int32_t(shrunk);
        }
      }
      break;
    default:
      return false;
  }
  // Without a move lastTick stays put, so short ticks add up until a degree is crossed. Updating
  // it here would lose that time and could hold the needle still.
  if (!moved) return true;
  gTickNow = now;
  lastTick = now;
  UpdateAllSoundObjects(0, CurrentBallDescending());
  FlushScreen();
  return true;
}

int PowerMeter::RaiseNeedle(int32_t step) {
  const int32_t old = needle;
  int32_t next = old + step;
  if (next / kMeterDegree <= old / kMeterDegree) return 0;
  // The clamp follows the crossing test, so a needle held at the top still reports a move.
  // Otherwise the pace would stop growing there and the downswing would never begin.
  if (next > kNeedleHighest) next = kNeedleHighest;
  RepaintRaised(old, next);
  needle = next;
  return 1;
}

int PowerMeter::LowerNeedle(int32_t step) {
  const int32_t old = needle;
  int32_t next = old - step;
  // Division truncates toward zero, so -181 to 181 share degree 0 and a needle at 100 next moves
  // at -182 or below. At the lowest point a further step still counts as a move, which lets the
  // follow-through finish.
  if (next / kMeterDegree >= old / kMeterDegree) return 0;
  if (next < kNeedleLowest) next = kNeedleLowest;
  RepaintLowered(old, next);
  needle = next;
  return 1;
}
