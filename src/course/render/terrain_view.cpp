#include "course/render/terrain_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/util/app_globals.h"
#include "app/util/log.h"
#include "app/util/offscreen.h"
#include "app/util/rand_table.h"
#include "course/anim/flag_sprites.h"
#include "course/load/hole_description.h"
#include "course/render/render_scratch.h"
#include "course/render/terrain_frame.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "lib/sys/fixed.h"
#include "round/player/player.h"

namespace {

constexpr int32_t kNever = -1024 * 65536;  // a band limit no depth falls below
constexpr int32_t kFocusMargin = 0x24ccd;  // 2.3 yards
constexpr int32_t kFarDepth = 0x15e0000;   // 350 yards: the largest depth code
constexpr int64_t kFarOffset = 30000;      // farthest screen offset a vertex keeps

int16_t Sat16(int64_t v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(v);
}

// a x b / 65536 rounded by bit 15, as fixmul, but in 64 bits so that a
// huge scale cannot wrap.
int64_t Mul16(int64_t a, int64_t b) { return (a * b + 0x8000) >> 16; }

}  // namespace

TerrainFrameStats gTerrainFrameStats;
SpriteScaleHold gSpriteScale = {};

namespace {

void TraceSpriteScale(const char* what, int32_t focal) {
  char line[64];
  std::snprintf(line, sizeof line, "sprite scale: %s %.2f", what, double(focal) / 65536.0);
  DebugOutput(line);
}

}  // namespace

void CaptureSpriteScale() { gSpriteScale.capture = true; }

void FreezeSpriteScale() {
  if (!gSpriteScale.frozen && gSpriteScale.focal > 0) TraceSpriteScale("frozen at", gSpriteScale.focal);
  gSpriteScale.frozen = true;
}

void ResetSpriteScale() {
  if (gSpriteScale.frozen) DebugOutput("sprite scale: released");
  gSpriteScale = {};
}

int HeadingOctant(int32_t heading) {
  // Degrees + 22.5 in tenths of a binary unit: (h * 360 + 22.5 * 65536) / 65536.
  int64_t deg = static_cast<int64_t>(heading & 0xFFFF) * 360 + 22 * 65536 + 32768;
  deg %= 360LL * 65536;
  return static_cast<int>(deg / (45LL * 65536));
}

ScreenVertex ProjectVertex(const CameraPointFixed& p, int32_t centreX, int32_t centreY, int32_t eyeHeight,
                           int32_t focal) {
  if (p.depth <= 0) {
    const int32_t w = gScreenWidth > 0 ? gScreenWidth : 800, h = gScreenHeight > 0 ? gScreenHeight : 600;
    return {static_cast<int16_t>(p.x <= 0 ? -1 : w + 1), static_cast<int16_t>(h + 1)};
  }
  const int32_t s = fixfromdouble(static_cast<double>(focal) / static_cast<double>(p.depth));
  int64_t dx = Mul16(p.x, s) >> 16;
  int64_t dy = Mul16(static_cast<int64_t>(p.height) - eyeHeight, s) >> 16;
  // A vertex just in front of the eye lands far off the screen. Bring it
  // back along its ray from the centre into the int16 range, so that the
  // edges toward it keep their direction instead of wrapping or bending.
  const int64_t m = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  if (m > kFarOffset) {
    dx = dx * kFarOffset / m;
    dy = dy * kFarOffset / m;
  }
  return {Sat16(centreX + dx), Sat16(centreY - dy)};
}

uint16_t DepthCode(int32_t d, uint16_t bias) {
  if (d <= 0) return 0;
  if (d >= kFarDepth) return static_cast<uint16_t>(0x7ffe | bias);
  return static_cast<uint16_t>(((d / 700) & ~1) | bias);
}

bool OutsideGuardBand(int32_t x, int32_t y, const Rect& v) {
  return !(x >= -400 && x <= v.right + 400 && y >= -400 && y <= v.bottom + 400);
}

// ---------------------------------------------------------------- walk

namespace {

struct OctantSetUp {
  int kind;
  int32_t di, dj, d2i, d2j;
  bool firstAtMaxI, firstAtMaxJ;  // the first cell's corner
  bool endAtMaxI, endAtMaxJ;      // the row-end bounds
  bool turnAtMaxI, turnAtMaxJ;    // the turning corner of diagonals
  int32_t rewind;
};

const OctantSetUp kOctants[8] = {
    {1, +1, +1, 0, 0, false, false, true, true, false, false, 2},
    {4, +1, +1, -1, +1, true, false, true, true, false, true, 3},
    {2, -1, +1, 0, 0, true, false, false, true, false, false, 3},
    {6, -1, +1, -1, -1, true, true, false, true, false, false, 4},
    {1, -1, -1, 0, 0, true, true, false, false, false, false, 3},
    {5, -1, -1, +1, -1, false, true, false, false, true, false, 3},
    {2, +1, -1, 0, 0, false, true, true, false, false, false, 2},
    {3, +1, -1, +1, +1, false, false, true, false, true, true, 2},
};

int32_t Bound(int32_t step, int32_t side) { return (side - 2 - (step - 1)) & ~(step - 1); }

bool InRange(int32_t v, int32_t hi) { return v >= 0 && v <= hi; }

int32_t Clamp(int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; }

}  // namespace

void SetUpWalk(TerrainWalk* w, int octant, int32_t width, int32_t height, int32_t step) {
  const OctantSetUp& o = kOctants[octant & 7];
  *w = TerrainWalk{};
  w->kind = o.kind;
  w->di = o.di * step;
  w->dj = o.dj * step;
  w->d2i = o.d2i * step;
  w->d2j = o.d2j * step;
  w->maxI = Bound(step, width);
  w->maxJ = Bound(step, height) - (step > 1 ? step : 0);
  if (w->maxI < 0) w->maxI = 0;
  if (w->maxJ < 0) w->maxJ = 0;
  w->ci = o.firstAtMaxI ? w->maxI : 0;
  w->cj = o.firstAtMaxJ ? w->maxJ : 0;
  w->ei = o.endAtMaxI ? w->maxI : 0;
  w->ej = o.endAtMaxJ ? w->maxJ : 0;
  w->ti = o.turnAtMaxI ? w->maxI : 0;
  w->tj = o.turnAtMaxJ ? w->maxJ : 0;
  w->si = w->ci;
  w->sj = w->cj;
  if (octant == 1 || octant == 5) w->si = w->ci + w->d2i;
  if (octant == 3 || octant == 7) w->sj = w->cj + w->d2j;
  w->rewind = o.rewind;
  w->lastVisible = -1;
  w->done = false;
}

bool AdvanceCell(TerrainWalk* w, int32_t width) {
  if (w->done) return true;
  switch (w->kind) {
    case 1:
      if (w->ci != w->ei) {
        w->ci += w->di;
        return false;
      }
      if (w->lastVisible < 0) w->lastVisible = w->ci + w->cj * width;
      w->ci = w->si;
      w->cj += w->dj;
      w->done = !InRange(w->cj, w->maxJ);
      return true;
    case 2:
      if (w->cj != w->ej) {
        w->cj += w->dj;
        return false;
      }
      if (w->lastVisible < 0) w->lastVisible = w->ci + w->cj * width;
      w->cj = w->sj;
      w->ci += w->di;
      w->done = !InRange(w->ci, w->maxI);
      return true;
    default:
      if (w->ci != w->ei && w->cj != w->ej) {
        w->ci += w->di;
        w->cj += w->dj;
        return false;
      }
      if (w->lastVisible < 0) w->lastVisible = w->ci + w->cj * width;
      w->ci = w->si;
      w->cj = w->sj;
      if (w->kind == 4 || w->kind == 5) {
        if (w->si == w->ti) w->sj += w->d2j;
        else w->si += w->d2i;
      } else {
        if (w->sj == w->tj) w->si += w->d2i;
        else w->sj += w->d2j;
      }
      w->done = !InRange(w->ci, w->maxI) || !InRange(w->cj, w->maxJ);
      return true;
  }
}

void StartRowAtVisibleCell(TerrainWalk* w) {
  switch (w->kind) {
    case 1:
      if (InRange(w->ci - w->di, w->maxI)) w->si = w->ci - w->di;
      break;
    case 2:
      if (InRange(w->cj - w->dj, w->maxJ)) w->sj = w->cj - w->dj;
      break;
    case 4:
    case 5:
      if (InRange(w->ci - w->di, w->maxI)) {
        w->si = w->ci - w->di;
        w->sj = w->cj;
      }
      break;
    default:
      if (InRange(w->cj - w->dj, w->maxJ)) {
        w->sj = w->cj - w->dj;
        w->si = w->ci;
      }
      break;
  }
}

void SkipToRowEnd(TerrainWalk* w, int32_t width) {
  w->lastVisible = w->ci + w->cj * width;
  // Every kind but rows of constant j ends its row on reaching ej.
  if (w->kind == 1) w->ci = w->ei;
  else w->cj = w->ej;
}

void JumpToRowEnd(TerrainWalk* w) {
  if (w->kind == 1) {
    w->ci = w->ei;
  } else if (w->kind == 2) {
    w->cj = w->ej;
  } else {
    const int32_t a = w->ei > w->ci ? w->ei - w->ci : w->ci - w->ei;
    const int32_t b = w->ej > w->cj ? w->ej - w->cj : w->cj - w->ej;
    const int32_t stepAbs = w->di > 0 ? w->di : -w->di;
    const int32_t n = (a < b ? a : b) / (stepAbs ? stepAbs : 1);
    w->ci += n * w->di;
    w->cj += n * w->dj;
  }
}

void StepToFinerLevel(TerrainWalk* w, int32_t width, int32_t height) {
  w->di >>= 1;
  w->dj >>= 1;
  w->d2i >>= 1;
  w->d2j >>= 1;
  const int32_t step = w->di > 0 ? w->di : -w->di;
  w->maxI = Bound(step, width);
  w->maxJ = Bound(step, height) - (step > 1 ? step : 0);
  const auto widen = [](int32_t& v, int32_t newMax) {
    if (v != 0) v = newMax;
  };
  widen(w->ei, w->maxI);
  widen(w->ti, w->maxI);
  widen(w->ej, w->maxJ);
  widen(w->tj, w->maxJ);
  const int32_t r = w->rewind;
  if (w->kind == 1) {
    w->cj -= r * w->dj;
  } else if (w->kind == 2) {
    w->ci -= r * w->di;
  } else {
    const int32_t cj = w->cj;
    w->cj -= r * w->d2j;
    w->sj -= r * w->d2j;
    if (!InRange(w->cj, w->maxJ)) {
      w->cj = cj;
      w->ci -= r * w->d2i;
      w->si -= r * w->d2i;
    }
  }
  w->ci = Clamp(w->ci, w->maxI);
  w->cj = Clamp(w->cj, w->maxJ);
  w->si = Clamp(w->si, w->maxI);
  w->sj = Clamp(w->sj, w->maxJ);
  w->done = false;
}

// ------------------------------------------------------------ emitters

namespace {

bool HasTexture(uint32_t c) { return c < kRasterClasses && gRasterInputs.classTextures[c] != nullptr; }
bool HasDetail(uint32_t c) { return c < kRasterClasses && gRasterInputs.classDetail[c] != 0; }

// The class of a lie nibble at column ci, with the fairway's mowing
// stripes; at steps 4 and 8 the stripe takes its blend class of that step.
uint8_t StripeClass(uint8_t lieClass, const CellEmitState& s) {
  if (lieClass != LIE_FAIRWAY || !s.stripes || (s.ci & 2)) return lieClass;
  return s.step >= 8 ? 18 : s.step == 4 ? 17 : kStripeClass;
}

// The level cell of the walk's cell, or its neighbour toward +i or +j. The
// walk's last column can be the level's last one (a grid whose width is not
// a multiple of the step), so a neighbour past the level's edge takes the
// edge cell's values instead of reading past the array.
const TerrainCell& LevelCell(const CellEmitState& s, int32_t di, int32_t dj) {
  int32_t i = (s.ci >> s.shift) + di, j = (s.cj >> s.shift) + dj;
  if (i >= s.rowWidth) i = s.rowWidth - 1;
  if (s.rowCount > 0 && j >= s.rowCount) j = s.rowCount - 1;
  return s.cells[i + j * s.rowWidth];
}

void Shades(const CellEmitState& s, uint8_t shade[4]) {
  shade[0] = LevelCell(s, 0, 0).lie & 15;
  shade[1] = LevelCell(s, 1, 0).lie & 15;
  shade[2] = LevelCell(s, 0, 1).lie & 15;
  shade[3] = LevelCell(s, 1, 1).lie & 15;
}

void SwapCorners(ScreenVertex* p) {
  std::swap(p[0], p[1]);
  std::swap(p[2], p[3]);
}

void SwapShades(uint8_t* shade) {
  std::swap(shade[0], shade[1]);
  std::swap(shade[2], shade[3]);
}

// The fill routine of a class: textured close up when the class has a
// detail word, noise otherwise; a class with no texture is drawn as the
// lie class it stands for, else fairway, else the first class that has
// one, so that it never leaves a hole in the ground.
uint8_t DrawnClass(uint8_t c) {
  if (HasTexture(c)) return c;
  if (HasTexture(c & 15)) return c & 15;
  if (HasTexture(LIE_FAIRWAY)) return LIE_FAIRWAY;
  for (uint8_t k = 0; k < kRasterClasses; ++k)
    if (HasTexture(k)) return k;
  return c;
}

uint32_t FillQuad(const CellEmitState& s, uint8_t c, uint8_t* at) {
  auto* r = reinterpret_cast<TerrainQuadRecord*>(at);
  c = DrawnClass(c);
  // The stripe blends of steps 4 and 8 are always texture-mapped; the
  // stripe itself takes the fairway's routine.
  const bool textured = c == 17 || c == 18 || (s.nearFill && HasDetail(c == kStripeClass ? static_cast<uint8_t>(LIE_FAIRWAY) : c));
  uint8_t shade[4];
  Shades(s, shade);
  r->textureClass = c;
  r->shade[0] = shade[0];
  const bool flat = shade[0] == shade[1] && shade[0] == shade[2] && shade[0] == shade[3];
  if (flat) {
    r->routine = static_cast<uint32_t>(textured ? Routine::DrawTexturedQuad : Routine::DrawNoiseQuad);
  } else {
    r->shade[1] = shade[1];
    r->shade[2] = shade[2];
    r->shade[3] = shade[3];
    if (textured)
      r->routine = static_cast<uint32_t>(s.nearFill ? Routine::DrawShadedTexturedQuadDithered : Routine::DrawShadedTexturedQuad);
    else
      r->routine = static_cast<uint32_t>(s.nearFill ? Routine::DrawShadedNoiseQuadDithered : Routine::DrawShadedNoiseQuad);
  }
  return sizeof(TerrainQuadRecord);
}

// The detail entry of a cell, or null when its number is out of the map.
const uint8_t* DetailEntry(const CellEmitState& s, uint16_t n) {
  if (n == 0 || !s.detail) return nullptr;
  const uint64_t at = static_cast<uint64_t>(n - 1) * kLieRecordBytes;
  if (at + kLieRecordBytes > s.detailBytes) return nullptr;
  return s.detail + at;
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

bool MaskOk(uint32_t offset) { return gLieMasks && offset > 0 && offset < gLieMaskBytes; }

bool IsWaterClass(uint32_t c) {
  const uint8_t code = static_cast<uint8_t>(c * 16);
  return code == (LIE_WATER << 4) || code == gWaterLie;
}

}  // namespace

bool CellSplitTest(int32_t ci, int32_t cj, int32_t step) {
  const int32_t w = gGridWidth;
  const auto h = [&](int32_t i, int32_t j) { return gHeights[i + j * w]; };
  const int64_t a = h(ci, cj), b = h(ci + step, cj), e = h(ci, cj + step), d = h(ci + step, cj + step);
  if (b - a > 0 && b - d > 0) return false;
  if (b - a < 0 && b - d < 0) return false;
  if (e - d > 0 && e - a > 0) return false;
  if (e - d < 0 && e - a < 0) return false;
  return true;
}

uint32_t EmitCellColour(const CellEmitState& s, uint8_t* at) {
  auto* quad = reinterpret_cast<TerrainQuadRecord*>(at);
  const TerrainCell& cell = LevelCell(s, 0, 0);
  const uint8_t c0 = StripeClass(cell.LieClass(), s);
  quad->overlay = kOverlayNone;
  const uint8_t* entry = DetailEntry(s, cell.Record());
  if (!entry) return FillQuad(s, c0, at);

  const ScreenVertex* p = quad->p;
  const auto ad = [](int a, int b) { return a > b ? a - b : b - a; };
  const int xExtent = std::max(ad(p[0].x, p[3].x), ad(p[1].x, p[2].x));
  const int yExtent = std::max(ad(p[0].y, p[3].y), ad(p[1].y, p[2].y));
  const uint8_t classA = entry[0], classB = entry[1];
  const uint16_t pattern = static_cast<uint16_t>(entry[2] | entry[3] << 8);
  const uint32_t overlayWord = Le32(entry + 4);

  uint32_t bytes = 0;
  int orientation = -1;  // none chosen by a pattern
  // A pattern only when its classes and masks are sound; otherwise plain.
  bool patterned = classA != 0 && classA < kColourClasses && classB < kColourClasses;
  uint32_t mask1 = 0, mask2 = 0;
  if (patterned) {
    const uint64_t pat = static_cast<uint64_t>(pattern) * kPatternBytes;
    patterned = gLiePatterns && pat + kPatternBytes <= gLiePatternBytes;
    if (patterned) {
      mask1 = Le32(gLiePatterns + pat);
      mask2 = classB ? Le32(gLiePatterns + pat + 4) : 0;
      patterned = MaskOk(mask1) && (classB == 0 || MaskOk(mask2));
    }
  }
  if (!patterned) {
    bytes = FillQuad(s, c0, at);
  } else {
    auto* r = reinterpret_cast<PatternQuadRecord*>(at);
    const uint8_t c1 = StripeClass(classA, s), c2 = classB ? StripeClass(classB, s) : 0;
    r->mask1 = mask1;
    r->mask2 = mask2;
    const uint8_t cls[3] = {c0, c1, c2};
    for (int k = 0; k < 3; ++k) {
      r->classes[k] = cls[k];
      r->textures[k] = (k < 2 || classB) ? cls[k] : kNoClass;
    }
    const bool stripe0 = c0 == kStripeClass || c0 == 17 || c0 == 18;
    bool detail = false;
    if ((s.step == 1 && yExtent > 2) || (s.step >= 4 && stripe0))
      detail = ((gRasterInputs.classDetail[c0] | gRasterInputs.classDetail[c1] |
                 (classB ? gRasterInputs.classDetail[c2] : 0)) & 0xFF) != 0;
    uint8_t kind;
    if (!detail) kind = xExtent < 16 ? 0 : xExtent < 32 ? (yExtent < 16 ? 1 : 2) : (yExtent < 16 ? 3 : 4);
    else kind = xExtent < 16 ? 5 : yExtent < 16 ? 6 : 7;
    r->kind = kind;
    uint8_t shade[4];
    Shades(s, shade);
    const bool flat = shade[0] == shade[1] && shade[0] == shade[2] && shade[0] == shade[3];
    r->shade[0] = shade[0];
    r->routine = static_cast<uint32_t>(flat ? Routine::DrawPatternQuad
                                            : s.nearFill ? Routine::DrawShadedPatternQuadDithered
                                                         : Routine::DrawShadedPatternQuad);
    orientation = CellSplitTest(s.ci, s.cj, s.step) ? 0 : 1;
    if (orientation) {
      SwapCorners(r->p);
      if (!flat) SwapShades(shade);
    }
    if (!flat) {
      r->shade[0] = shade[0];
      r->shade[1] = shade[1];
      r->shade[2] = shade[2];
      r->shade[3] = shade[3];
    }
    r->orientation = static_cast<uint8_t>(orientation);
    r->spare[0] = r->spare[1] = r->spare[2] = 0;
    bytes = sizeof(PatternQuadRecord);
  }

  if (overlayWord == kFullOverlay) {
    quad->overlay = kOverlayShadow;
  } else if (overlayWord != 0 && MaskOk(overlayWord)) {
    quad->overlay = kOverlayDecal;
    auto* d = reinterpret_cast<DecalOverlayRecord*>(at + bytes);
    std::memcpy(d->p, quad->p, sizeof d->p);
    d->mask = overlayWord;
    d->kind = static_cast<uint8_t>(yExtent > 16 ? 2 : 1);
    if (orientation < 0) {
      orientation = CellSplitTest(s.ci, s.cj, s.step) ? 0 : 1;
      if (orientation) {
        SwapCorners(d->p);
        std::memcpy(quad->p, d->p, sizeof d->p);
      }
    }
    d->orientation = static_cast<uint8_t>(orientation);
    d->spare[0] = d->spare[1] = 0;
    bytes += sizeof(DecalOverlayRecord);
  }
  return bytes;
}

uint32_t EmitCellDepth(const CellEmitState& s, const uint8_t* colour, int32_t depth, uint8_t* out) {
  const auto* first = reinterpret_cast<const TerrainQuadRecord*>(colour);
  const uint16_t c = DepthCode(depth, s.depthBias);
  const bool pattern = first->routine == static_cast<uint32_t>(Routine::DrawPatternQuad) ||
                       first->routine == static_cast<uint32_t>(Routine::DrawShadedPatternQuad) ||
                       first->routine == static_cast<uint32_t>(Routine::DrawShadedPatternQuadDithered);
  if (s.waterMarking && pattern) {
    const auto* r = reinterpret_cast<const PatternQuadRecord*>(colour);
    const bool w0 = IsWaterClass(r->classes[0]), w1 = IsWaterClass(r->classes[1]);
    const bool three = r->classes[2] != 0;
    const bool w2 = three && IsWaterClass(r->classes[2]);
    const bool edge = three ? (w0 || w1 || w2) : (w0 != w1);
    if (edge) {
      auto* m = reinterpret_cast<DepthMaskQuadRecord*>(out);
      m->routine = static_cast<uint32_t>(Routine::DrawDepthMaskQuad);
      std::memcpy(m->p, r->p, sizeof m->p);
      const uint16_t wet = static_cast<uint16_t>(c | 1);
      m->depthA = w0 ? wet : c;
      m->depthB = w0 ? c : wet;
      // Which masks cut the water from the land, by the classes that are water.
      uint32_t mA, mB;
      if (w0 && w1) mA = r->mask2, mB = 0;
      else if (w0 && w2) mA = r->mask1, mB = 0;
      else if (w0) mA = r->mask1, mB = r->mask2;
      else if (w1 && w2) mA = r->mask1, mB = r->mask2;
      else if (w1) mA = r->mask1, mB = 0;
      else mA = r->mask2, mB = 0;
      m->mask1 = mA;
      m->mask2 = mB;
      m->orientation = r->orientation;
      m->kind = r->kind;
      m->spare[0] = m->spare[1] = 0;
      return sizeof(DepthMaskQuadRecord);
    }
  }
  auto* d = reinterpret_cast<DepthQuadRecord*>(out);
  d->routine = static_cast<uint32_t>(Routine::DrawDepthQuad);
  std::memcpy(d->p, first->p, sizeof d->p);
  uint16_t code = c;
  if (s.waterMarking) {
    const TerrainCell& cell = LevelCell(s, 0, 0);
    if (IsWaterClass(StripeClass(cell.LieClass(), s) % 16)) code |= 1;
  }
  d->depth = code;
  d->spare = 0;
  return sizeof(DepthQuadRecord);
}

// --------------------------------------------------------------- frame

namespace {

TerrainFrame& f = gTerrainFrame;

// Selects the arrays of a level (0..3) in the emitter state.
void UseLevel(int level) {
  f.step = kLevelStep[level];
  f.shift = level;
  f.emit.step = f.step;
  f.emit.shift = level;
  f.emit.cells = level == 0 ? gCells : gCoarseCells[level - 1];
  f.emit.rowWidth = gLevelExtents[level].columns;
  f.emit.rowCount = gLevelExtents[level].rows;
  f.emit.detail = level == 0 ? gLieDetail : gLieCoarseDetail;
  f.emit.detailBytes = level == 0 ? gLieDetailBytes : gLieCoarseDetailBytes;
}

// Projects the cell at the walk's position into the record at the colour
// cursor; the depth of its first corner.
// Grid points projected in this frame and zone, by a hash of their index:
// a cell shares two corners with the cell before it in its row and two
// with the cells of the row before, and a point projects the same every
// time. Emptied at the start of a frame and when the walk leaves the far
// zone (the height clamp changes).
struct ProjectedPoint {
  int32_t key;  // grid point index + 1; 0 none
  ScreenVertex v;
};
constexpr int kPointCacheBits = 11;
ProjectedPoint gPointCache[1 << kPointCacheBits];
bool gPointCacheFarZone;

void EmptyPointCache() {
  std::memset(gPointCache, 0, sizeof gPointCache);
  gPointCacheFarZone = f.farZone;
}

int32_t ProjectCell() {
  auto* r = reinterpret_cast<TerrainQuadRecord*>(f.colourCursor);
  const int32_t i = f.walk.ci, j = f.walk.cj, s = f.step;
  const int32_t ci[4] = {i, i + s, i, i + s}, cj[4] = {j, j, j + s, j + s};
  if (gPointCacheFarZone != f.farZone) EmptyPointCache();
  for (int k = 0; k < 4; ++k) {
    const int32_t point = ci[k] + cj[k] * f.W;
    ProjectedPoint& slot = gPointCache[(static_cast<uint32_t>(point) * 2654435761u) >> (32 - kPointCacheBits)];
    if (slot.key == point + 1) {
      r->p[k] = slot.v;
      continue;
    }
    const int32_t* col = f.column + 2 * ci[k];
    const int32_t* rw = f.row + 2 * cj[k];
    CameraPointFixed p{col[0] + rw[0], gHeights[point], col[1] + rw[1]};
    // Ground between the eye and the focus never rises above the focus,
    // so it cannot hide the ball or the golfer.
    if (!f.farZone && p.depth <= f.nearDepth && p.height > f.focusHeight) p.height = f.focusHeight;
    r->p[k] = ProjectVertex(p, f.centreX, f.centreY, f.eyeHeight, f.focal);
    slot = ProjectedPoint{point + 1, r->p[k]};
  }
  f.emit.ci = i;
  f.emit.cj = j;
  return f.column[2 * i + 1] + f.row[2 * j + 1];
}

bool AllLeft(const ScreenVertex* p) {
  for (int k = 0; k < 4; ++k)
    if (p[k].x >= f.view.left) return false;
  return true;
}
// Unsigned, so that a negative x (the behind-the-eye marker) counts as right.
bool AllRight(const ScreenVertex* p) {
  for (int k = 0; k < 4; ++k)
    if (static_cast<uint32_t>(static_cast<int32_t>(p[k].x)) < static_cast<uint32_t>(f.view.right)) return false;
  return true;
}
bool AllBelow(const ScreenVertex* p) {
  for (int k = 0; k < 4; ++k)
    if (p[k].y < f.view.bottom) return false;
  return true;
}
bool OneRow(const ScreenVertex* p) { return p[0].y == p[1].y && p[0].y == p[2].y && p[0].y == p[3].y; }

void RecordHorizon(int32_t y) {
  if (gHorizonMode == 2) {
    f.horizonSum += y;
    ++f.horizonCount;
  } else if (y > f.horizonLine) {
    f.horizonLine = y;
  }
}

void DrawBackdrop() {
  f.backdropDrawn = true;
  int32_t line;
  if (gHorizonMode == 2 && f.horizonCount > 0) line = f.horizonSum / f.horizonCount;
  else if (gHorizonMode != 2 && f.horizonLine != -5000) line = f.horizonLine;
  else {
    // Nothing recorded: the ball's lie point, else the focus.
    const Vec3 at = gCurPlayer ? gCurPlayer->ballLiePoint : f.camera->focus;
    int32_t x = 0;
    Camera::ProjectToScreen(f.camera, at, &x, &line);
    line += f.view.top;
  }
  const int32_t v[4] = {f.view.left, f.view.top, f.view.right, f.view.bottom};
  // The panorama's water is marked in the depth codes as the terrain's is.
  Window* depth = f.depth && f.depthMode == 2 ? f.depth->zbuffer : nullptr;
  DrawHorizon(f.camera, f.colour ? f.colour->window : nullptr, depth, v, 1, line);
}

void InstallNear() {
  f.emit.nearFill = true;
  f.fineLimit = kNever;
}

void Flush() {
  ++gTerrainFrameStats.flushes;
  gColourList.base = gRenderScratch.colourList;
  gColourList.end = f.colourCursor;
  RunColourList(f.camera, f.colour, &f.view);
  if (f.depth) {
    gDepthList.base = gRenderScratch.depthList;
    gDepthList.end = f.depthCursor;
    RunDepthList(f.camera, f.depth, &f.view, f.inset);
  }
  f.colourCursor = gRenderScratch.colourList;
  f.depthCursor = gRenderScratch.depthList;
  CompactSpriteStaging();
}

void EmitCell(int32_t depth) {
  gTerrainFrameStats.stepsDrawn |= static_cast<uint32_t>(f.step);
  ++gTerrainFrameStats.cells;
  uint8_t* at = f.colourCursor;
  f.colourCursor += EmitCellColour(f.emit, at);
  if (f.depth) f.depthCursor += EmitCellDepth(f.emit, at, depth + f.extent, f.depthCursor);
}

// Switches to the next finer level and steps the walk back over rows that
// the coarse level drew too far.
void FinerLevel() {
  const int level = f.shift - 1;
  UseLevel(level);
  StepToFinerLevel(&f.walk, f.W, f.H);
  f.limit = f.next1;
  f.next1 = f.next2;
  f.next2 = kNever;
  f.extent >>= 1;
  if (f.step <= 2) f.camera->spriteMinSize = 1;
}

// The walk of one frame, far to near.
void Walk() {
  while (!f.walk.done) {
    f.walk.lastVisible = -1;
    if (!f.farZone) f.nearVisible = false;
    int32_t depth = ProjectCell();
    const auto rec = [] { return reinterpret_cast<TerrainQuadRecord*>(f.colourCursor); };
    // Skip phase: cells wholly left of the view.
    while (AllLeft(rec()->p)) {
      f.record1 = false;
      if (AdvanceCell(&f.walk, f.W)) {
        SkipObjectRows();
        if (f.walk.done) return;
        if (!f.farZone) {
          f.walk.done = true;  // a near row with no visible cell
          return;
        }
      }
      depth = ProjectCell();
    }
    StartRowAtVisibleCell(&f.walk);
    f.firstVisibleI = f.walk.ci;
    f.firstVisibleJ = f.walk.cj;
    const int32_t firstDepth = depth;
    if (f.record1) RecordHorizon(rec()->p[0].y);
    int32_t lastDepth = depth, lastY = 0;
    // Emit phase.
    for (;;) {
      if (f.walk.done) return;
      depth = ProjectCell();
      lastDepth = depth;
      const ScreenVertex* p = rec()->p;
      lastY = p[0].y;
      if (AllRight(p)) {
        SkipToRowEnd(&f.walk, f.W);
        f.record2 = false;
      } else {
        if (f.firstRow && gHorizonMode != 0) RecordHorizon(p[0].y);
        bool draw = true;
        if (!f.farZone) {
          if (AllBelow(p)) draw = false;
          else f.nearVisible = true;
        }
        if (draw && !OneRow(p)) EmitCell(depth);
      }
      if (AdvanceCell(&f.walk, f.W)) break;
    }
    // Row end.
    if (!f.farZone && !f.nearVisible) f.walk.done = true;
    if (f.walk.done) return;
    const bool stay = (lastDepth >= f.limit && firstDepth >= f.limit) || f.firstRow;
    if (!stay && f.step > 1) {
      // The finer level walks these rows again, objects and figures too.
      FinerLevel();
    } else {
      WalkRowObjects();
      EmitSceneFigures();
    }
    if (lastDepth < f.fineLimit || firstDepth < f.fineLimit) InstallNear();
    const int32_t nearEdge = f.nearDepth + kFocusMargin;
    if (f.farZone && (lastDepth <= nearEdge || firstDepth <= nearEdge)) {
      f.farZone = false;
      f.nearVisible = false;
    }
    f.firstRow = false;
    if (f.record2 && lastY != 0) RecordHorizon(lastY);
    if (!f.record1 && !f.record2 && !f.backdropDrawn) DrawBackdrop();
    // Overflow: the lists run at a row end, never mid-row.
    const bool full = f.colourCursor >= gRenderScratch.colourList + gRenderScratch.colourLimit ||
                      (f.depth && f.depthCursor >= gRenderScratch.depthList + gRenderScratch.depthLimit) ||
                      f.stageW >= f.stageLimit;
    if (full) {
      if (!f.backdropDrawn) DrawBackdrop();
      Flush();
    }
  }
}

// The first row that reaches into the view; false when the walk leaves the
// grid on the way.
bool SeekFirstRow() {
  auto* rec = reinterpret_cast<TerrainQuadRecord*>(f.colourCursor);
  for (;;) {
    ProjectCell();
    if (!AllLeft(rec->p) && !AllRight(rec->p)) return true;
    if (AdvanceCell(&f.walk, f.W)) SkipObjectRows();
    if (f.walk.done) return false;
  }
}

}  // namespace

void FlushTerrainLists() {
  if (!f.backdropDrawn) DrawBackdrop();
  Flush();
}

void RenderTerrainView(Camera* camera, OffscreenBuffer* colour, OffscreenBuffer* depth, const Rect* rect,
                       uint8_t keepFlag, uint8_t inset, uint8_t figureFlags, uint8_t depthMode) {
  if (!camera || !rect) return;
  const uint8_t savedIndex = gRandIndex;
  gRandIndex = 37;
  f = TerrainFrame{};
  gTerrainFrameStats = TerrainFrameStats{};
  f.camera = camera;
  f.colour = colour;
  f.depth = depth && depth->zbuffer ? depth : nullptr;
  f.view = *rect;
  f.keepFlag = keepFlag;
  f.inset = inset;
  f.depthMode = depthMode;
  f.figureFlags = figureFlags;
  f.horizonLine = -5000;
  f.farZone = true;
  f.firstRow = true;
  EmptyPointCache();
  f.record1 = f.record2 = gHorizonMode != 0;
  f.backdropDrawn = gHorizonMode == 0;
  camera->flagScreenX = camera->flagScreenY = -2048;
  camera->flagDepth = 0xfffe;
  // The view's waving flag goes until the walk meets the pin again: a view
  // turned away from it must not leave the flag where it last stood.
  if (camera == gViewCamera) gMainFlag.Hide();
  if (camera == gInsetCamera) gInsetFlag.Hide();
  if (gSpriteScale.capture) {
    gSpriteScale.capture = false;
    gSpriteScale.focal = camera->focalFixed;
    TraceSpriteScale("kept", gSpriteScale.focal);
  }

  const RenderScratch& sc = gRenderScratch;
  const bool ready = sc.colourList && gHeights && gCells && sc.width == gGridWidth && sc.height == gGridHeight &&
                     gGridWidth >= 3 && gGridHeight >= 3;
  f.colourCursor = sc.colourList;
  f.depthCursor = sc.depthList;
  if (f.depth) ClearDepthTarget(camera, f.depth, rect, inset, depthMode);
  SetupRasterContext(camera, colour, f.depth, rect, keepFlag, depthMode);
  if (ready) {
    f.W = gGridWidth;
    f.H = gGridHeight;
    f.focusHeight = fixfromdouble(camera->focus.z);
    f.eyeHeight = fixfromdouble(camera->eyeHeight);
    f.focal = camera->focalFixed;
    // Frozen before anything was kept (no frame drew the hole), the sprites
    // follow the camera rather than vanish at a focal of 0.
    f.spriteFocal = gSpriteScale.frozen && gSpriteScale.focal > 0 ? gSpriteScale.focal : camera->focalFixed;
    f.nearDepth = camera->eyeDistanceFixed;
    f.centreX = camera->screenCentreX + rect->left;
    f.centreY = camera->screenCentreY + rect->top;
    f.emit.stripes = gHoleInfo && (gHoleInfo->flags & HOLE_MOWING_STRIPES);
    f.emit.waterMarking = f.depth && depthMode == 2;
    f.emit.depthBias = inset ? 0 : 0x8000;

    // The projection tables: camera-space {x, depth} of grid point (i, j)
    // at height 0 is column[i] + row[j].
    const auto at = [&](int32_t i, int32_t j) {
      const Vec3 k = Camera::WorldToCamera(camera, Vec3{gGridCentreX - static_cast<float>(i),
                                                         static_cast<float>(j) - gGridCentreY, 0.0f});
      return CameraPointFixed{fixfromdouble(k.x), 0, fixfromdouble(k.z)};
    };
    const CameraPointFixed p0 = at(0, 0), pw = at(f.W, 0), ph = at(0, f.H);
    const int32_t colX = (pw.x - p0.x) / f.W, colZ = (pw.depth - p0.depth) / f.W;
    const int32_t rowX = (ph.x - p0.x) / f.H, rowZ = (ph.depth - p0.depth) / f.H;
    for (int32_t i = 0; i <= f.W; ++i) {
      sc.columnTable[2 * i] = p0.x + i * colX;
      sc.columnTable[2 * i + 1] = p0.depth + i * colZ;
    }
    for (int32_t j = 0; j <= f.H; ++j) {
      sc.rowTable[2 * j] = j * rowX;
      sc.rowTable[2 * j + 1] = j * rowZ;
    }
    f.column = sc.columnTable;
    f.row = sc.rowTable;
    if (sc.rowFlags) std::memset(sc.rowFlags, 0, sc.rowFlagCount);
    // The depth extent of cell (0, 0): its largest corner depth past the first.
    {
      const int32_t d[4] = {f.column[1], f.column[3], f.column[1] + f.row[3], f.column[3] + f.row[3]};
      int32_t m = d[0];
      for (int32_t v : d) m = v > m ? v : m;
      f.extent = m - d[0];
    }

    const int octant = HeadingOctant(camera->heading);
    const bool coarse = gCoarseCells[0] && gCoarseCells[1] && gCoarseCells[2];
    const int32_t L2 = camera->lodDistance[0], L4 = camera->lodDistance[1], L8 = camera->lodDistance[2];
    // The starting level from the depth of the walk's first cell.
    SetUpWalk(&f.walk, octant, f.W, f.H, 1);
    const int32_t firstDepth = f.column[2 * f.walk.ci + 1] + f.row[2 * f.walk.cj + 1];
    int level = 0;
    if (coarse && L2 > 0) level = firstDepth >= L8 ? 3 : firstDepth >= L4 ? 2 : firstDepth >= L2 ? 1 : 0;
    if (level > 0) SetUpWalk(&f.walk, octant, f.W, f.H, kLevelStep[level]);
    UseLevel(level);
    gTerrainFrameStats.firstStep = f.step;
    f.extent *= f.step;
    f.limit = level == 3 ? L8 : level == 2 ? L4 : level == 1 ? L2 : kNever;
    f.next1 = level == 3 ? L4 : level == 2 ? L2 : kNever;
    f.next2 = level == 3 ? L2 : kNever;
    if (!f.depth) f.extent = 0;

    BeginFrameObjects();
    if (SeekFirstRow()) {
      StartRowAtVisibleCell(&f.walk);
      const int32_t seen = ProjectCell();
      f.fineLimit = camera->lodDistance[3];
      if (seen < f.fineLimit) InstallNear();
      Walk();
    }
    EndFrameObjects();
  }
  if (!f.backdropDrawn) DrawBackdrop();
  gColourList.base = sc.colourList;
  gColourList.end = f.colourCursor;
  RunColourList(camera, colour, rect);
  if (f.depth) {
    gDepthList.base = sc.depthList;
    gDepthList.end = f.depthCursor;
    RunDepthList(camera, f.depth, rect, inset);
  }
  if (ready) UnlockFrameObjects();
  EndRasterContext(depthMode);
  gRandIndex = savedIndex;
}
