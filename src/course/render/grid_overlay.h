// The grid draped over the view's ground, for reading the slope: a square
// grid laid out from the framed ground point along the view, a circular
// grid of rings and spokes round the hole, or a fan of trial putts. Every
// line pixel is tested against the view's depth, so lines go behind hills
// and objects, and the pixels kept are darkened. Primary thread only.
#pragma once
#include <cstdint>

#include "app/util/rect.h"
#include "round/physics/vector.h"

struct Camera;
struct OffscreenBuffer;
class Player;

// The green grid option's values.
constexpr uint32_t GRID_OFF = 0;
constexpr uint32_t GRID_SQUARE = 0x100;
constexpr uint32_t GRID_CIRCULAR = 0x200;
constexpr uint32_t GRID_PUTTING_LINES = 0x400;

// What the last view asked for, whatever was drawn.
struct GridOverlayRequest {
  int32_t made;  // 1 once a view asked for a grid
  uint32_t kind;
  int32_t inset;
  Rect rect;
};
extern GridOverlayRequest gLastGridOverlay;

// Into the target, the Drawn page when none is given (nothing when it has
// no colour or depth window); the rectangle in buffer pixels, the projected
// points relative to it.
void DrawGridOverlay(Camera* camera, uint32_t kind, int inset, const Rect* rect, OffscreenBuffer* target = nullptr);

// A line's depth code in the view (the main view's bit set unless inset)
// for a camera-space depth in yards.
uint16_t GridDepthCode(float depth, int inset);

// The nine trial putts' rolling paths, kept until the ball or the player
// changes. A point {-1, -1, -1} starts a new path.
class PuttLine {
 public:
  PuttLine();
  virtual ~PuttLine();
  PuttLine(const PuttLine&) = delete;
  PuttLine& operator=(const PuttLine&) = delete;

  // 1, or 0 when the points could not be had.
  int Reset();
  bool NeedsRebuild() const;
  void Append(const Vec3& point);
  void Build();
  // Builds when needed, then draws the paths into the current overlay.
  void Draw(Camera* camera);

  Vec3* points = nullptr;
  int32_t tintStart = 0, tintEnd = 0;
  int32_t capacity = 360;
  int32_t count = 0;
  int32_t overflow = 0;
  Vec3 ballPosition{};
  const Player* player = nullptr;

 private:
  void Store(const Vec3& point);
};
extern PuttLine gPuttLine;

// The longest a trial putt rolls, simulated seconds: a ball that never
// comes to rest ends there.
constexpr float kMaxTrialPuttSeconds = 60.0f;
