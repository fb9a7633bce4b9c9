/*
 * Draws one of three line figures on the ground of a 16-bit page: a square grid around the
 * camera's focus, rings and spokes around the pin, or a fan of simulated putts. DrawGridOverlay
 * checks the windows and fills gOverlay, which the drawing helpers share, so it must be set before
 * they run. ScreenOf puts a world point on the terrain and yields its screen point and depth code,
 * ScreenLine steps between two of these, and Plot tests the depth and darkens the pixel. PuttLine
 * keeps its points between calls and simulates again when the player or the ball's position has
 * changed.
 */
#include "course/render/grid_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "lib/gfx/window.h"
#include "lib/sys/fixed.h"
#include "round/game/game_queries.h"
#include "round/physics/ball_state.h"
#include "round/physics/launch.h"
#include "round/player/player.h"
#include "roundui/power_meter.h"

GridOverlayRequest gLastGridOverlay = {};
PuttLine gPuttLine;

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kPuttStep = 0.065f;
constexpr float kFanAngle = 0.122173f;  // 7 degrees
// Marks a break between paths in PuttLine's list. It is found by exact comparison, so Append
// shifts a rolled point that happens to equal it.
const Vec3 kSeparator{-1.0f, -1.0f, -1.0f};

// What one DrawGridOverlay call draws into.
struct Overlay {
  uint8_t* colour = nullptr;
  uint8_t* depth = nullptr;
  const int32_t* colourRows = nullptr;  // byte offsets of the rows
  const int32_t* depthRows = nullptr;
  int32_t rows = 0, columns = 0;
  Rect view{};
  int inset = 0;
  int tint = 0;
  Camera* camera = nullptr;
  // The end of the polyline being drawn.
  int32_t endX = 0, endY = 0;
  uint16_t endCode = 0;
};
Overlay gOverlay;

// To nearest, ties to even, whatever the rounding mode.
double RoundEven(double v) {
  const double f = std::floor(v);
  const double d = v - f;
  if (d > 0.5) return f + 1;
  if (d < 0.5) return f;
  // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, -1.5 gives -2.
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

void Plot(int32_t x, int32_t y, uint16_t code) {
  const Overlay& o = gOverlay;
  if (x < o.view.left || x >= o.view.right || y < o.view.top || y >= o.view.bottom) return;
  // The view is the caller's rectangle and may reach past the windows, so the row tables need this
  // test of their own.
  if (x < 0 || y < 0 || x >= o.columns || y >= o.rows) return;
  uint8_t* const zp = o.depth + o.depthRows[y] + size_t(x) * 2;
  uint8_t* const cp = o.colour + o.colourRows[y] + size_t(x) * 2;
  uint16_t z, p;
  std::memcpy(&z, zp, 2);
  if (z < code) return;  // behind the ground or an object
  std::memcpy(&p, cp, 2);
  // Takes a quarter off each 5-6-5 colour field. The mask clears the two low bits of each field
  // first, so the shift moves nothing into its neighbour: 0xffff becomes 0xc618. The depth is not
  // written, so a pixel plotted twice gets darker twice.
  p = uint16_t(p - ((p & 0xe79c) >> 2));
  if (o.tint) p |= 0x0010;
  std::memcpy(cp, &p, 2);
}

// The steps i (0 <= i < n) whose point v0 + i s lies in [lo, hi).
void StepRange(double v0, double s, double lo, double hi, int64_t n, int64_t* first, int64_t* last) {
  // A coordinate that does not move is inside for all steps or for none; first = n with last = -1
  // makes the range empty.
  if (s == 0) {
    if (v0 < lo - 1 || v0 > hi) *first = n, *last = -1;
    return;
  }
  // One step of slack at each end allows for rounding, and Plot rejects what falls outside. With
  // v0 = -10, s = 1, lo = 0 and hi = 100, steps 9 to 110 remain, if n allows. A negative s brings
  // the bounds out reversed, hence the swap. The caller runs this for x and then y, each narrowing
  // the same range.
  double a = (lo - 1 - v0) / s, b = (hi - v0) / s;
  if (a > b) std::swap(a, b);
  *first = std::max<int64_t>(*first, int64_t(std::max(0.0, std::floor(a))));
  *last = std::min<int64_t>(*last, int64_t(std::min(double(n - 1), std::ceil(b))));
}

void ScreenLine(int32_t x0, int32_t y0, uint16_t c0, int32_t x1, int32_t y1, uint16_t c1) {
  if ((x0 < 0 && x1 < 0) || (x0 >= gScreenWidth && x1 >= gScreenWidth) || (y0 < 0 && y1 < 0) ||
      (y0 >= gScreenHeight && y1 >= gScreenHeight))
    return;
  if (x0 == x1 && y0 == y1) {
    Plot(x0, y0, c0);
    return;
  }
  // The longer axis sets the step count, so that axis moves one pixel a step and the line has no
  // gaps. The differences are taken in 64 bits, since two far projections can differ by more than
  // an int32_t holds.
  const int64_t n = std::max(std::llabs(int64_t(x1) - x0), std::llabs(int64_t(y1) - y0));
  const double sx = double(int64_t(x1) - x0) / double(n), sy = double(int64_t(y1) - y0) / double(n);
  const double sc = (double(c1) - double(c0)) / double(n);
  // Only the steps that can land in the view: a far projection never makes
  // a line of millions of steps.
  const Rect& v = gOverlay.view;
  // The end point is left out because the next piece of a polyline starts there and would darken
  // it again. From (0,0) to (4,2) the pixels are (0,0), (1,0), (2,1) and (3,2).
  int64_t first = 0, last = n - 1;
  StepRange(x0, sx, v.left, v.right, n, &first, &last);
  StepRange(y0, sy, v.top, v.bottom, n, &first, &last);
  for (int64_t i = first; i <= last; ++i) {
    const double fi = double(i);
    Plot(int32_t(RoundEven(x0 + fi * sx)), int32_t(RoundEven(y0 + fi * sy)), uint16_t(RoundEven(c0 + fi * sc)));
  }
}

bool OnGrid(float x, float y) {
  // For an odd size the limits differ: width 5 allows x from -2 to 2.5. A NaN fails all four
  // comparisons and so counts as on the grid, which is why Append tests for finite values first.
  const float hw = float(gGridWidth) / 2.0f, hh = float(gGridHeight) / 2.0f;
  const float lw = float(gGridWidth / 2), lh = float(gGridHeight / 2);
  return !(x < -lw || x > hw || y < -lh || y > hh);
}

// A world point on the ground: its screen point and depth code.
void ScreenOf(Vec3* p, int32_t* x, int32_t* y, uint16_t* code) {
  // The z passed in is replaced, and in the caller's point; callers that need the old value pass a
  // copy.
  p->z = GetTerrainHeight(p->x, p->y);
  const Vec3 k = Camera::WorldToCamera(gOverlay.camera, *p);
  *code = GridDepthCode(k.z, gOverlay.inset);
  Camera::ProjectToScreen(gOverlay.camera, *p, x, y);
  *x += gOverlay.view.left;
  *y += gOverlay.view.top;
}

void WorldLine(Vec3* a, Vec3* b) {
  int32_t ax, ay, bx, by;
  uint16_t ac, bc;
  ScreenOf(a, &ax, &ay, &ac);
  ScreenOf(b, &bx, &by, &bc);
  ScreenLine(ax, ay, ac, bx, by, bc);
  // Kept so that PuttLine::Draw can go on from here without projecting the point again.
  gOverlay.endX = bx, gOverlay.endY = by, gOverlay.endCode = bc;
}

void Segment(Vec3 a, Vec3 b) {
  if (OnGrid(a.x, a.y) || OnGrid(b.x, b.y)) WorldLine(&a, &b);
}

// The point turned about the centre by a binary angle.
Vec3 Turned(Vec3 p, Vec3 c, int32_t angle) {
  int32_t s = 0, co = 0;
  // The mask wraps an angle, negative ones too, into one turn of 65536.
  fixsincos(angle & 0xFFFF, &s, &co);
  const float sn = float(s) / 65536.0f, cs = float(co) / 65536.0f;
  const float dx = p.x - c.x, dy = p.y - c.y;
  return Vec3{c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs, p.z};
}

void SquareGrid(Camera* camera) {
  const Vec3 F = camera->focus;
  // 12 units out and divided by 24 below, so a grid step is half a unit long.
  const Vec3 ahead{F.x, F.y - 12.0f, F.z};
  auto StepOf = [&](int32_t angle) {
    const Vec3 t = Turned(ahead, F, angle);
    return Vec3{(t.x - F.x) / 24.0f, (t.y - F.y) / 24.0f, 0.0f};
  };
  const Vec3 A = StepOf(65536 - camera->heading);
  const Vec3 B = StepOf(65536 - camera->heading + 0xc000);
  // At(2, 6) is the focus. Along A the grid runs from 2 steps before it to 27 past it, along B 6
  // steps to either side.
  auto At = [&](float r, float c) { return Vec3{F.x - 2 * A.x - 6 * B.x + r * A.x + c * B.x,
                                                F.y - 2 * A.y - 6 * B.y + r * A.y + c * B.y, 0.0f}; };
  // Each cell draws just the two edges that leave its corner P, so that shared edges are not
  // darkened twice. The two loops after this one close the far sides, at c = 12 and r = 29.
  for (int r = 0; r <= 28; ++r)
    for (int c = 0; c <= 11; ++c) {
      const Vec3 P = At(float(r), float(c)), PA = At(float(r + 1), float(c)), PB = At(float(r), float(c + 1));
      if (OnGrid(P.x, P.y) || OnGrid(PA.x, PA.y)) {
        Vec3 p = P, a = PA, q = P, b = PB;
        WorldLine(&p, &a);
        WorldLine(&q, &b);
      }
    }
  for (int r = 0; r <= 28; ++r) Segment(At(float(r), 12), At(float(r + 1), 12));
  for (int c = 0; c <= 11; ++c) Segment(At(29, float(c)), At(29, float(c + 1)));
}

void CircularGrid() {
  Vec3 C{};
  CurrentPinPosition(&C);
  auto Ray = [&](int deg, int k) {
    const float t = float(deg) * kPi / 180.0f;
    return Vec3{C.x + float(k) * std::sin(t), C.y + float(k) * std::cos(t), 0.0f};
  };
  Vec3 previous[9];
  // Starting from the spoke at 345 degrees lets the first pass, at 0 degrees, draw the arcs that
  // close the rings.
  for (int k = 1; k <= 8; ++k) previous[k] = Ray(345, k);
  for (int deg = 0; deg <= 345; deg += 15) {
    Vec3 current[9];
    for (int k = 1; k <= 8; ++k) current[k] = Ray(deg, k);
    for (int k = 2; k <= 8; ++k) {
      if (!OnGrid(current[k - 1].x, current[k - 1].y) && !OnGrid(current[k].x, current[k].y)) continue;
      Vec3 a = current[k - 1], b = current[k];
      WorldLine(&a, &b);
      // The loop starts at 2 because a spoke piece needs two radii; the arc of the innermost ring
      // is therefore drawn along with the second.
      if (k == 2) {
        Vec3 r1 = current[1], p1 = previous[1];
        WorldLine(&r1, &p1);
      }
      Vec3 rk = current[k], pk = previous[k];
      WorldLine(&rk, &pk);
    }
    for (int k = 1; k <= 8; ++k) previous[k] = current[k];
  }
}

bool SamePoint(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

uint16_t GridDepthCode(float depth, int inset) {
  const double d = std::floor(double(depth) * 65536.0);
  // Outside an inset the top bit is set, which puts those codes above all inset codes.
  const uint16_t bias = inset ? 0 : 0x8000;
  // 350 is where the division by 700 would reach 0x8000 and run into the top bit; 0x7ffe is the
  // last even code below it.
  if (d >= 350.0 * 65536.0) return uint16_t((bias | 0x7ffe));
  if (!(d > 0)) return bias;  // at or behind the eye, or no number at all
  // Depth 10 is 655360 in 16.16, and 655360 / 700 gives 936, or 0x3a8; without an inset the code
  // is 0x83a8. The low bit is always cleared.
  return uint16_t(((int64_t(d) / 700) | bias) & 0xfffe);
}

void DrawGridOverlay(Camera* camera, uint32_t kind, int inset, const Rect* rect, OffscreenBuffer* target) {
  // Recorded before the checks, so a call that draws nothing leaves its request here too.
  gLastGridOverlay = GridOverlayRequest{1, kind, inset, rect ? *rect : kEmptyRect};
  OffscreenBuffer* page = target ? target : &gOffscreens[gDrawnOffscreen];
  Window* colour = page->window;
  Window* depth = page->zbuffer;
  if (!camera || !rect || !colour || !depth || !colour->base || !depth->base || !colour->rowtable ||
      !depth->rowtable || colour->bpp != 16 || depth->bpp != 16)
    return;
  Overlay& o = gOverlay;
  // Clears the tint and line end left by the previous call.
  o = Overlay{};
  o.colour = colour->base;
  o.depth = depth->base;
  o.colourRows = colour->rowtable;
  o.depthRows = depth->rowtable;
  // Never past either window.
  o.columns = std::min(colour->width, depth->width);
  o.rows = std::min(colour->height, depth->height);
  o.view = *rect;
  o.inset = inset;
  o.camera = camera;
  switch (kind) {
    case GRID_SQUARE:
      SquareGrid(camera);
      break;
    case GRID_CIRCULAR:
      CircularGrid();
      break;
    case GRID_PUTTING_LINES:
      gPuttLine.Draw(camera);
      break;
    default:
      break;
  }
}

PuttLine::PuttLine() = default;

PuttLine::~PuttLine() {
  delete[] points;
  points = nullptr;
}

bool PuttLine::NeedsRebuild() const {
  if (!points) return true;
  // The paths are keyed by player and exact ball position; the aim point is not part of the key.
  if (gCurPlayer != player || !gCurPlayer) return true;
  return !SamePoint(gCurPlayer->ball.position, ballPosition);
}

int PuttLine::Reset() {
  // overflow is the change wanted in capacity: positive for points that did not fit, negative to
  // shrink. The buffer is replaced when it is not 0. If the allocation fails, capacity and
  // overflow keep their values, so the next call asks for the same size again.
  if (overflow != 0 || !points) {
    delete[] points;
    points = nullptr;
    count = 0;
    const int32_t want = std::max(1, capacity + overflow);
    points = new (std::nothrow) Vec3[size_t(want)];
    if (!points) return 0;
  }
  player = gCurPlayer;
  if (gCurPlayer) ballPosition = gCurPlayer->ball.position;
  capacity = std::max(1, capacity + overflow);
  overflow = 0;
  return 1;
}

void PuttLine::Store(const Vec3& point) {
  // A full list counts what it drops, and Build sizes the next buffer from that.
  if (count >= capacity) {
    ++overflow;
    return;
  }
  points[count++] = point;
}

void PuttLine::Append(const Vec3& point) {
  if (!points || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z) ||
      !OnGrid(point.x, point.y))
    return;
  if (count >= capacity) {
    ++overflow;
    return;
  }
  Vec3 p = point;
  if (count > 0 && SamePoint(points[count - 1], p)) return;
  if (SamePoint(p, kSeparator)) p.z = -1.001f;
  if (count >= 2) {
    const Vec3& last = points[count - 1];
    constexpr float kNear = 0.0834f;
    // Compared with the last stored point, not the last step, so the small steps of a slow ball
    // add up until one is far enough away to be kept.
    if (std::fabs(p.x - last.x) < kNear && std::fabs(p.y - last.y) < kNear && std::fabs(p.z - last.z) < kNear) return;
  }
  points[count++] = p;
}

void PuttLine::Build() {
  for (;;) {
    if (!NeedsRebuild()) return;
    if (!Reset()) return;
    Player* p = gCurPlayer;
    if (!p) return;
    // Each trial putt below moves the global aim point, so it must be restored before any further
    // pass or return.
    const Vec3 savedAim = gAimPoint;
    const Vec3 ball = p->ball.position;
    const Vec3 D = gAimPoint - ball;
    count = 0;
    const float distance = std::sqrt(D.x * D.x + D.y * D.y);
    const float base = distance != 0.0f ? float(AngleOfVector(D.x, D.y)) * 2.0f * kPi / 65536.0f : 0.0f;
    // Nine paths, 7 degrees apart, from 28 degrees on one side of the aim to 28 on the other. The
    // middle one, k = 0, is tinted: tintStart is its first point and tintEnd the index just past
    // its last.
    for (int k = -4; k <= 4; ++k) {
      Store(kSeparator);
      if (k == 0) tintStart = count;
      // A copy of the ball is rolled, so the player's own ball stays where it lies.
      BallState b(p->ball);
      b.SetPosition(ball);
      Append(ball);
      const float angle = base + float(k) * kFanAngle;
      int32_t s = 0, c = 0;
      fixsincos(int32_t(std::lround(angle * 65536.0f / (2.0f * kPi))) & 0xFFFF, &s, &c);
      gAimPoint = Vec3{ball.x + distance * float(s) / 65536.0f, ball.y + distance * float(c) / 65536.0f, ball.z + D.z};
      LaunchFromMeter(&b, 0, 0, 1);
      // Rolled as the struck putt rolls: the planner's quick trial steps
      // drift off on a sloping green, and the path would show a break and
      // a length the putt never has.
      b.motion &= ~MOTION_TRIAL;
      b.StartMotion(gMainCamera);
      // Bounded: a ball that never comes to rest ends here.
      for (float t = 0.0f; b.IsStopped() && t < kMaxTrialPuttSeconds; t += kPuttStep) {
        b.Step(kPuttStep, gMainCamera);
        Append(b.position);
      }
      // Store does not filter, so the exact final position is kept even when Append dropped it as
      // too near.
      Store(b.position);
      if (k == 0) tintEnd = count;
    }
    gAimPoint = savedAim;
    // Clearing player makes NeedsRebuild true, and Reset then enlarges the buffer: capacity 100
    // with 30 points dropped becomes 150. A smaller shortfall is accepted.
    if (overflow >= 9) {
      // Too small: at once again with room for what did not fit.
      player = nullptr;
      overflow += 20;
      continue;
    }
    const int32_t unused = capacity - count;
    // Gives back a quarter of the unused room at the next rebuild; this buffer stays until then.
    // With 200 points in 1000 slots, 800 are unused and the next capacity is 800.
    if (count > 180 && unused / 2 > 200) overflow = -(unused / 4);
    else overflow = 0;
    return;
  }
}

void PuttLine::Draw(Camera* camera) {
  (void)camera;
  Build();
  gOverlay.tint = 0;
  bool start = true;
  for (int32_t i = 0; i < count && points; ++i) {
    if (i == tintStart) gOverlay.tint = 1;
    if (i == tintEnd) gOverlay.tint = 0;
    Vec3 p = points[i];
    if (SamePoint(p, kSeparator)) {
      start = true;
      continue;
    }
    if (start) {
      Vec3 q = p;
      // A line from the point to itself plots one pixel and sets the end from which the next point
      // continues.
      WorldLine(&p, &q);
      start = false;
      continue;
    }
    int32_t x, y;
    uint16_t code;
    ScreenOf(&p, &x, &y, &code);
    // A point with the same pixel and depth code is skipped, as plotting it again would darken
    // that pixel further.
    if (x != gOverlay.endX || y != gOverlay.endY || code != gOverlay.endCode) {
      ScreenLine(gOverlay.endX, gOverlay.endY, gOverlay.endCode, x, y, code);
      gOverlay.endX = x, gOverlay.endY = y, gOverlay.endCode = code;
    }
  }
  gOverlay.tint = 0;
}
