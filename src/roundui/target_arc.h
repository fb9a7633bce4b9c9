// The target arc: the in-round control through which a human golfer aims
// in the 3-D view. Before each swing it flies a windless trial copy of the
// shot as it is set up (club, power guide, spins, shot type, aim) and shows
// the flight as a translucent ribbon from the ball to the first touch-down,
// ending in an arrowhead, hidden where the view's z-buffer holds nearer
// ground or objects; for putts a target laid on the green around the aim
// with a small pin. Left drags turn and stretch the aim, right drags set the
// spins, the arrow keys step the aim (Shift: the spins, Ctrl: the view).
//
// For a computer golfer the prediction only corrects the aim for the shot's
// curve and leaves the risk level; nothing is drawn. Primary thread only.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/ui/control.h"
#include "app/util/memory.h"
#include "app/util/rect.h"
#include "round/physics/vector.h"

struct BallState;
struct Camera;
struct Window;

// One quadrilateral of the ribbon between two trial positions, in screen
// pixels: near-left, near-right, far-right, far-left ("near" toward the
// ball along the flight).
struct ArcSegment {
  int32_t corner[4][2];
  uint32_t depth;    // depth code of the near end
  int32_t falling;   // 2 when the far end is lower than the near end, else 1
  uint8_t kind;      // colour index: 1 flight, 2 collision or lost ground
};

constexpr int kArcSegmentRoom = 100;
// Seconds of every trial step.
constexpr float kArcTimeStep = 0.08f;
// The ribbon's half-width at the ball, pixels.
constexpr int32_t kArcHalfWidth = 8;
constexpr float kArcMarkerScale = 0.35f;
// The putt target: texels to the yard, and the texel at the aim.
constexpr int32_t kPuttTexelsPerYard = 52;
constexpr int32_t kPuttTargetCentre = 82;
constexpr int kPuttNodes = 16;

// The scratch colour indices and their palette entries (alpha in the top
// byte, a 16-bit display colour below).
constexpr uint8_t kArcKindFlight = 1;
constexpr uint8_t kArcKindHazard = 2;
constexpr uint32_t kArcPaletteFlight = 0x40004200u;  // dark olive, a quarter
constexpr uint32_t kArcPaletteHazard = 0x7F007000u;  // dark red, a half
constexpr uint32_t kArcPaletteSpare = 0x20005280u;   // olive
constexpr uint8_t kArcClear = 0xFF;

// The depth code of a camera depth in yards as the main view's z-buffer
// keeps it: 0x8000 at or behind the eye, 0xFFFE from 350 yards, else
// 0x8000 + round(z x 65536) / 700 with bit 0 clear. withBias 0 gives the
// inset view's codes (no 0x8000 term).
uint16_t ArcDepthCode(float z, int withBias = 1);

// The ground-plane direction of (dx, dy) in radians, 0 .. 2 pi, from the
// binary angle of AngleOfVector.
float ArcDirectionOf(float dx, float dy);
// The point at radius and direction (radians) from the centre in x and y,
// through the truncated binary angle and the fixed-point sine table; z is
// left alone.
void ArcPointAt(const Vec3& centre, float angle, float radius, Vec3* point);

class TargetArc : public Control, public GameAllocated {
 public:
  TargetArc();
  ~TargetArc() override;

  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool KeyDown(int16_t key) override;
  // The four arrow keys.
  bool MatchKey(int16_t key) override;
  void Draw(int32_t toDisplay) override;
  void Erase(int32_t toDisplay) override;
  bool IsActive() override { return false; }
  // The segment table, the two images, the scratch palette and the putt
  // nodes; 0 when memory or an image cannot be had.
  virtual int Load();

  // Aims at the point and predicts; the arc stays hidden until the next
  // Refresh. The ball is the current golfer's (unused). resetSpin clears
  // both spins.
  void SetTarget(BallState* ball, const Vec3& point, int resetSpin);
  // Erases, predicts again, re-arms the meter and redraws everything that
  // follows the aim: the map's aim line, the shot information, the club
  // display and the arc.
  void Refresh(int autoClub, int withInset);
  // Turns the aim into the camera's view when it lies off the screen; 1
  // when it moved.
  int KeepAimInView(Camera* camera);
  // The left drag's two steps: across turns the aim about the ball (22
  // pixels a degree), up and down stretches it (0.5 % a pixel).
  void TurnAim(int32_t dx);
  void StretchAim(int32_t dy);

  // The prediction: launch, aim correction, the counting and the recorded
  // flights (target_arc_predict.cpp).
  void Predict(int autoClub);

  // Drawing (target_arc_draw.cpp).
  void DrawPuttTarget();
  void DrawTargetTexture(const Vec3& aim);
  void ErasePuttTarget();
  // The inset view of the landing (target_arc_inset.cpp).
  void UpdateInsetView();
  void HideInsetView();

  int32_t shown = 0;
  Vec3 landingPoint{};
  Brush pinBrush{};
  Brush targetBrush{};
  int32_t (*nodeScreen)[2] = nullptr;
  int32_t (*nodeTexel)[2] = nullptr;
  uint32_t* nodeDepth = nullptr;
  Rect puttRect = kEmptyRect;
  int32_t aimCorrection = 0;
  uint8_t puttMode = 0;
  uint32_t nearestNodeDepth = 0xFFFF;
  int32_t insetSide = 0;  // which side the inset is shown on; 0 while hidden

  using GameAllocated::operator new;
  using GameAllocated::operator delete;
};

// The arrowhead with its tip at (x, y), in the colour index, masked by the
// z window against the depth code; its screen rectangle goes to *out
// whether or not it was drawn.
void DrawArcMarker(Window* window, int32_t x, int32_t y, float scale, uint8_t colour, Rect* out, Window* zWindow,
                   uint32_t depthCode);
// The ribbon's entries in the scratch image's palette.
void SetArcScratchPalette();
// A line of the round's trace on standard error: the current golfer's ball,
// aim and club, the point where the arc comes down, the power the guide
// asks for and the swing's pace; why says what set the aim.
void TraceAim(const char* why);

extern TargetArc* gTargetArc;
extern ArcSegment* gArcSegments;  // room for kArcSegmentRoom, null before Load
extern int32_t gArcSegmentCount;
extern float gArcEndPoint[2];
extern uint32_t gArcEndDepth;
extern uint8_t gArcEndKind;
extern Rect gArcMarkerRect;
// The 8-bit scratch image the arc composes in (the brush layer's).
extern Window* gArcScratch;
// The arrowhead template: tip at point 2.
extern const int32_t gArcMarkerShape[4][2];

// 1 to 15; 4 until a prediction is made.
extern int32_t gPredictionResult;
