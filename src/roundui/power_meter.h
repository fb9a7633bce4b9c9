// The swing meter of the in-round screen: a round dial at (630, 520). The
// first press starts the backswing, the second takes the power, the third
// the accuracy; the needle runs on the millisecond clock inside a modal loop
// of the input handler, and the finished swing is turned into the ball's
// launch (ComputeShot) and played.
//
// Needle positions and marks are binary angles, 65536 to a turn and 182 to
// a degree; 0 points straight down, 0x8000 straight up, increasing through
// the dial's left side.
#pragma once
#include <cstdint>

#include "app/ui/control.h"
#include "app/util/rect.h"
#include "app/util/memory.h"
#include "round/physics/swing.h"

struct BallState;
struct Window;
class Player;

// The lower bound of the back-spin setting that aiming gives; nothing
// stores into it.
extern float gMinBackSpin;

enum MeterState : uint8_t {
  METER_IDLE = 0,
  METER_ARMED = 1,
  METER_BACKSWING = 4,
  METER_POWER_SET = 5,
  METER_DOWNSWING = 6,
  METER_FOLLOW_THROUGH = 7,
};

constexpr int32_t kMeterDegree = 182;           // 0xB6
constexpr int32_t kNeedleUnset = 0xC000;        // also the unset mark
constexpr int32_t kNeedleLowest = -6553;        // -36 degrees
constexpr int32_t kNeedleHighest = 39320;       // 216 degrees
constexpr int32_t kAutomaticPower = 36044;      // 198 degrees, 1.1 x 0x8000
constexpr int32_t kAccuracyWindow = 6553;       // a third press counts at or below 36 degrees
constexpr int32_t kFullScale = 0x8000;          // full power on a normal swing
constexpr int32_t kShortGameScale = 0x6000;     // on a pitch, chip or punch
constexpr int32_t kSlowestPace = 0x320000;      // 50.0 ms a degree
constexpr uint32_t kLongestTick = 180;          // ms one tick accounts for at most
constexpr int32_t kLongestStep = 0xB60;         // 16 degrees
// Start paces (16.16 ms per degree) of the Stiff, Regular and Flex shafts.
constexpr int32_t kShaftStartPace[3] = {0x2F0F0, 0x3D89D, 0x50000};
// How fast the pace grows (per millisecond) after the power and shrinks on
// the way down, by shaft: a stiffer shaft turns faster.
constexpr float kPaceGrowth[3] = {1.02f, 1.015f, 1.01f};
constexpr float kPaceDecay[3] = {0.98f, 0.985f, 0.99f};

// Bank entries of "powrmetr.fsh".
enum MeterImage : int32_t {
  METER_FACE_COLOURS = 0,
  METER_RISK_COLOURS = 1,
  METER_FACE = 2,
  METER_FACE_LIT = 3,
  METER_RISK = 4,
  METER_RISK_LIT = 5,
  METER_HUB = 6,
  METER_SHORT_FACE = 7,
  METER_SHORT_FACE_LIT = 8,
  kMeterImages = 9,
};
constexpr int32_t kDialCentreX = 630, kDialCentreY = 520;
constexpr int kRiskLines = 18;
constexpr uint16_t kPowerMarkerColour = 0xEF40;
constexpr uint16_t kPerfectMarkerColour = 0x0FC0;
constexpr uint16_t kGuideMarkerColour = 0xBDD7;
constexpr uint16_t kEarlyPressColour = 0xF800;

// The needle advance in binary-angle units for dt milliseconds at a pace
// (16.16 ms per degree): dt capped at 180 ms, the step at 16 degrees; 0 for
// a clock that has not moved (dt of 0 or a wrapped "negative" difference).
int32_t NeedleStep(uint32_t dt, int32_t pace);
// The start pace of the golfer's swing: the shaft's, one row slower for the
// putter and the short game.
int32_t SwingStartPace(const Player* p);
// The shaft byte as a row of the three-shaft tables.
int ShaftRow(const Player* p);

struct RiskSegment {
  int32_t x1, y1, x2, y2;
};

class PowerMeter : public Control, public GameAllocated {
 public:
  PowerMeter();
  ~PowerMeter() override;

  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool MouseUp(int32_t x, int32_t y, uint8_t buttons) override;
  bool KeyDown(int16_t key) override;
  bool HitTest(int32_t x, int32_t y, uint8_t buttons) override;
  bool MatchKey(int16_t key) override;
  // Whether a click on the dial or the space bar starts a swing now.
  bool TakesSwing();
  // The needle's tick; every frame from the screen and every pass of the
  // swing loop.
  bool Idle() override;
  // The tick as of the time now (ms).
  bool Tick(uint32_t now);
  // The dial with its decorations into the Drawn buffer; with toDisplay
  // straight to the display too.
  void Draw(int32_t toDisplay) override;
  // Puts back what lies under the dial and idles the meter.
  void Erase(int32_t toDisplay) override;
  void HighlightChanged() override;
  // Loads the bank (once), lays the dial out at its centre, resets the
  // settings and builds the snapshots; false when the bank or a snapshot
  // cannot be had.
  virtual bool Init();

  // Settings. Side spin and the guide are ignored while a swing runs; the
  // back spin is taken in every state.
  void SetPowerGuide(float fraction);
  void SetSideSpin(float value, int flag = 0);
  void SetBackSpin(float value, int flag = 0);
  // 0 for the putter and the woods (clubs 0, 1, 4, 7) and without a player.
  float GetBackSpin() const;
  // The settings and the last swing's results as the launch reads them.
  Swing GetSwing() const;
  int32_t GetGuidedMaximum() const;
  // Re-arms for a new shot; 1 when the overlay must be composed again.
  bool PrepareShot();

  // The swing: the modal loop, and its steps.
  void RunSwing();
  // Its start: marks unset, the start pace of the shaft and shot, the
  // needle waiting one degree's time before it rises.
  void BeginSwing();
  void HandleSwingPress();
  // The next pending press of the swing (a button or the space key), taken
  // with the needle where it stood at the press's time; with ignore it is
  // only taken. False when none is pending.
  bool TakePendingPress(bool ignore, int32_t* releases);
  // The needle's tick as of a press's time, when that is after its last
  // move.
  void TickTo(uint32_t at);
  void TakePower();
  void TakeAccuracy();
  void StartDownswing();
  void FinishSwing();
  // 1 when the needle crossed a whole degree (and was repainted).
  int RaiseNeedle(int32_t step);
  int LowerNeedle(int32_t step);
  // The launch of the finished swing, then the player's shot.
  void ComputeShot(BallState* ball, Player* player);

  // The dial: the two snapshots (unlit and lit) rebuilt, the unlit face
  // left drawn; false when a snapshot cannot be made.
  bool DrawAll();
  // The face, lit (with the hub) or not, re-armed for the shot first when
  // asked.
  void DrawFace(bool lit, bool rearm);
  // A snapshot put back where the face is, the rest of the square untouched.
  void PutSnapshotOnDial(const Window* snapshot);
  // The hub when lit, the shot label, the power guide and the risk meter.
  void DrawDecorations(bool lit);
  void DrawRiskMeter();
  // Stamps the dial's footprint into a 16-bit depth window.
  void DrawIntoView(Window* depth, uint16_t value);
  // The one-degree strip from position to position + 1 degree, copied from
  // a snapshot; its box in *out when asked.
  void PaintNeedleStrip(int32_t position, const Window* source, Rect* out);
  // A one-pixel line along the ray of a position (nothing for the unset
  // mark), written into the Drawn buffer.
  void DrawMarker(int32_t position, uint16_t colour);
  // A line between two points given from the dial's centre, a square of
  // thickness pixels at every step.
  void DrawDialLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour, int32_t thickness);
  // Copies into the Drawn buffer the source's pixels between two segments
  // (screen points).
  void CopyBand(const RiskSegment& one, const RiskSegment& two, const Window* source);
  // The repainting of a needle move from old to now: the strips crossed,
  // the markers near them, the painted area marked dirty.
  void RepaintRaised(int32_t old, int32_t now);
  void RepaintLowered(int32_t old, int32_t now);
  // At the top of the swing: the needle's strip unlit, the power marker.
  void RepaintTurn();
  // The colour of the accuracy marker: green for a perfect swing.
  uint16_t AccuracyColour() const { return accuracyMark == 0 ? kPerfectMarkerColour : kPowerMarkerColour; }
  // Whether the meter is drawn for the current golfer: a human's turn on
  // this machine.
  static bool ForTheGolfer();

  bool IsOnDial(int32_t x, int32_t y) const;
  // For the putter the golfer's putting-caddie flag, else its risk-meter flag.
  bool IsRiskMeterShown() const;
  // The screen point at radius r along the ray of a needle position.
  static void DialRay(int32_t position, float r, int32_t* x, int32_t* y);
  void FreeSnapshots();
  // The image of the bank, or null.
  const uint8_t* Image(int32_t index) const;

  uint8_t state = METER_IDLE;
  int32_t pace = 0;
  int32_t startPace = 0;
  int32_t minPace = 0;
  uint32_t lastTick = 0;
  int32_t needle = kNeedleUnset;
  // Where a third press came too early in the downswing; unset when none.
  int32_t earlyPress = kNeedleUnset;
  int32_t guideScale = kFullScale;
  int32_t powerMark = kNeedleUnset;
  int32_t accuracyMark = kNeedleUnset;
  float powerFactor = 1.0f;     // launch power fraction of the last swing
  float sideSpinResult = 0.0f;  // its side spin
  float accuracyError = 0.0f;   // |accuracy mark| / 6553
  float powerGuide = 1.0f;
  float sideSpin = 0.0f;
  float backSpin = 0.0f;
  float mishitPowerScale = 1.0f;
  float mishitLoftScale = 1.0f;
  MemHandle bankHandle = 0;
  const uint8_t* bank = nullptr;
  uint32_t bankBytes = 0;
  float innerRadius = 0.0f, outerRadius = 0.0f;
  int32_t faceImage = METER_FACE;
  char shotLabel[8] = "Swing";
  Window* baseSnapshot = nullptr;
  Window* litSnapshot = nullptr;
  RiskSegment riskSegments[kRiskLines] = {};
  int32_t inOverlay = 0;
};

// The in-round screen's meter; null while there is none.
extern PowerMeter* gPowerMeter;

// The meter's swing, or a swing of no settings without a meter.
Swing MeterSwing();
// After a planned launch: the guide it asks for goes to the meter, and the
// club panel shows the club in hand.
void ShowPlannedLaunch(const Swing& swing);
// A launch on the meter's swing: a guided one only when there is a meter;
// a planned one shows its guide and club as above.
void LaunchFromMeter(BallState* ball, int autoClub, int struck, int useGuide);
