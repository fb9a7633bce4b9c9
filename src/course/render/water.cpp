/*
 * Blends mirrored scenery into the water pixels of a rendered view, then keeps that water moving.
 * DrawWaterReflection works in place on the colour window, finds water through the depth codes and
 * leaves its bounds in gWaterBox, which the later steps take as their working area.
 * InitWaterAnimation then draws one full wave frame, and UpdateWaterAnimation draws partial frames
 * through DrawWaterWaves, which calls DrawRipple part of the way down the page. Wave frames read a
 * clean page and write to others, so the distortion does not build up from frame to frame. The
 * passes share gWater and the global random index, whose sequence the reflection pass deliberately
 * advances and the full redraws restore.
 */
#include "course/render/water.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/res/brush.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "app/util/random.h"
#include "course/anim/anim_list.h"
#include "course/load/hole_description.h"
#include "course/terrain/hole_render.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"
#include "round/player/player.h"
#include "roundui/in_round_screen.h"
#include "roundui/wind_indicator.h"

Rect gWaterBox = kEmptyRect;
Rect gWaterRefreshRect = {0, 0, 0, 0};

namespace {

constexpr uint16_t kWaterBit = 0x0001;
constexpr uint16_t kMainViewBit = 0x8000;
// The main view bit with all the others set but the water bit. The reflection's upward search
// charges such pixels three units of its allowance instead of one.
constexpr uint16_t kClearedMain = 0xfffe;
constexpr int kWaterClass = 5;

// Wave displacement in rows by phase, calm, light and strong.
constexpr int8_t kWaveRows[3][32] = {
    {1, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, -1, -1, -2, -1, -1, 0, 0, 0, 0, 1, 1},
    {1, 0, 1, 2, 2, 2, 4, 2, 4, 2, 2, 2, 2, 1, 0, 1, 0, 0, -1, 0, -1, -2, -2, -2, -2, -2, 0, -1, 0, 0, 1, 0},
};
// Brightness by phase: the first half, the second is the same negated.
constexpr int8_t kCalmBright[64] = {1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0,
                                    1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1,
                                    1, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
constexpr int8_t kWindyBright[64] = {0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1,
                                     0, 1, 1, 0, 1, 1, 1, 0, 1, 2, 1, 2, 1, 2, 1, 1, 1, 1, 0, 1, 1, 1,
                                     0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1};
constexpr int8_t kRippleProfile[16] = {-4, -7, -5, -3, 5, 7, 4, 1, -2, -5, -6, -3, 2, 6, 3, 1};

// Phase runs from 0 to 127. In the calm table phase 68 gives -half[4], which is -1.
int Brightness(const int8_t* half, int phase) { return phase < 64 ? half[phase] : -half[phase - 64]; }

// The mask drops the low bit of each 5-6-5 field so that the shift cannot push it into the field
// below: 0xffff becomes 0x7bef. Quarter and Eighth drop two and three bits for the same reason.
uint16_t Half(uint16_t p) { return uint16_t((p & 0xf7de) >> 1); }
uint16_t Quarter(uint16_t p) { return uint16_t((p & 0xe79c) >> 2); }
uint16_t Eighth(uint16_t p) { return uint16_t((p & 0xc718) >> 3); }

// Adds to the three fields, each held to its range.
uint16_t Brighten(uint16_t p, int red, int green, int blue) {
  const int r = std::clamp(int(p >> 11) + red, 0, 31);
  const int g = std::clamp(int((p >> 5) & 63) + green, 0, 63);
  const int b = std::clamp(int(p & 31) + blue, 0, 31);
  return uint16_t((r << 11) | (g << 5) | b);
}

// What lasts from frame to frame. The period must be a power of two, because the phase wraps with
// a mask of period - 1; a period of 1 means that all rows are drawn. A ripple radius of 0 means
// that no ring is running.
struct WaterState {
  int overlayMode = 0;
  uint8_t lean = 0;
  int32_t waveShift = 0;
  int32_t period = 8;
  int32_t phase = 0;
  uint32_t nextUpdate = 0, nextRefresh = 0;
  WaterRipple ripple{0, 0, 0, 1};
  // The reflection distance last used at each row, sized to the view.
  std::vector<uint16_t> rowMemory;
  // Per row, the first and one past the last water column (none: equal).
  std::vector<int16_t> spanLeft, spanRight;
};
WaterState gWater;

// A 16-bit window's pixels with bounds known to the caller.
struct Pixels {
  uint8_t* base = nullptr;
  const int32_t* rows = nullptr;  // byte offsets of the rows from base
  int32_t width = 0, height = 0;
  explicit operator bool() const { return base != nullptr; }
  uint16_t* Row(int32_t y) const { return reinterpret_cast<uint16_t*>(base + rows[y]); }
};

// Gives an empty Pixels, which tests false, for a missing window, one that is not 16-bit or one
// without area. Callers test the result before they use Row, which checks nothing.
Pixels PixelsOf(const Window* w) {
  Pixels p;
  if (!w || !w->base || !w->rowtable || w->bpp != 16 || w->width <= 0 || w->height <= 0) return p;
  p.base = w->base;
  p.rows = w->rowtable;
  p.width = w->width;
  p.height = w->height;
  return p;
}

// Held to 0..2 because the result indexes three-entry tables; without a current player it is calm.
int WindSetting() {
  const int s = gCurPlayer ? gCurPlayer->GetWindSetting() : 0;
  return std::clamp(s, 0, 2);
}

// The level does two jobs: it selects the blend weights and it is the bit mask for the sideways
// jitter. Level 3 allows shifts of 0 to 3 and level 7 of 0 to 7, while 13 lacks bit 1 and gives 0,
// 1, 4, 5, 8, 9, 12 or 13. An override outside 1..3 leaves the choice to the wind.
int BlendLevel(int wind) {
  static constexpr int kLevels[3] = {3, 7, 13};
  if (gWaterBlendOverride >= 1 && gWaterBlendOverride <= 3) return kLevels[gWaterBlendOverride - 1];
  return kLevels[wind];
}

int32_t BottomPanelHeight() {
  const Brush* bar = GetUiShapeBank(0);
  return bar ? bar->height : 0;
}

bool BoxEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The ripple's share of a wave frame.
struct WaveFrame {
  Pixels clean, target, target2, depth;
  int32_t W, H;
};

// The caller must have x and y inside W and H. With a second target, a pixel that differs between
// the two pages counts as covered by a panel, so Put has to write both pages alike or the water
// would stop moving there.
bool Animatable(const WaveFrame& f, int32_t x, int32_t y) {
  const uint16_t z = f.depth.Row(y)[x];
  if ((z & (kWaterBit | kMainViewBit)) != (kWaterBit | kMainViewBit)) return false;
  // The panels composed over the view are left alone.
  return !f.target2 || f.target.Row(y)[x] == f.target2.Row(y)[x];
}

void Put(const WaveFrame& f, int32_t x, int32_t y, uint16_t p) {
  f.target.Row(y)[x] = p;
  if (f.target2) f.target2.Row(y)[x] = p;
}

// Advances the ring by one step and draws it as two short runs per row, left and right of the
// centre. The radius wraps at 256, and reaching 0 ends the ripple. The height grows with the
// screen row as well as the radius: y 200 and radius 128 give q = 50, so rows 194 to 207, with the
// runs 25 pixels either way from the centre at dy 0.
void DrawRipple(const WaveFrame& f) {
  WaterRipple& rp = gWater.ripple;
  if (!gWaterRipples || rp.radius == 0) return;
  rp.radius = (rp.radius + rp.growth) & 255;
  if (rp.radius == 0) return;
  const int32_t q = (rp.y * rp.radius) >> 9;
  const int32_t first = rp.y - ((q + 2) >> 3);
  if (first < 0) return;
  const int32_t rows = ((q + 2) >> 2) + 1;
  const Rect& box = gWaterBox;
  for (int32_t yy = first; yy < first + rows; ++yy) {
    if (yy < box.top) continue;
    if (yy > box.bottom || yy >= f.H) break;
    const int32_t dy = std::abs(yy - rp.y);
    const int32_t s = (q - dy) >> 1;
    int32_t c = (dy * dy) >> 1;
    if (q > 100) c = (dy * dy) >> 3;
    else if (q > 55) c = (dy * dy) >> 2;
    const int32_t e = s - c;
    for (const int32_t x : {rp.x - 8 - e, rp.x - 8 + e}) {
      const int32_t n = std::min<int32_t>(15, f.W - x - 1);
      if (n < 0) break;
      for (int32_t i = 0; i < n; ++i) {
        const int32_t px = x + i;
        if (px < 0) continue;
        const int v = kRippleProfile[i];
        if (v == 0 || !Animatable(f, px, yy)) continue;
        // Starts from the clean page, so a ring replaces the wave pixel instead of adding to it.
        // Green has six bits, so v there weighs about as much as v >> 1 in red, and blue changes
        // about twice as strongly.
        Put(f, px, yy, Brighten(f.clean.Row(yy)[px], v >> 1, v, v));
      }
    }
  }
}

}  // namespace

void SetWaterOverlayMode(int mode) { gWater.overlayMode = mode; }
int GetWaterOverlayMode() { return gWater.overlayMode; }
WaterRipple GetWaterRipple() { return gWater.ripple; }
int32_t GetWaterRowPeriod() { return gWater.period; }

// Bad arguments return before gWaterBox is touched, so the old box survives them; past that point
// a return of 0 leaves it empty. The columns are walked left to right and top to bottom, and that
// order matters: pixels are blended in place, and the random index, lastDiff and rowMemory carry
// over from column to column.
int DrawWaterReflection(OffscreenBuffer* colour, Window* depthWindow, uint8_t depthMode) {
  if (depthMode == 0 || !colour || !colour->window || !depthWindow) return 0;
  const Pixels col = PixelsOf(colour->window), dep = PixelsOf(depthWindow);
  if (!col || !dep) return 0;
  gWaterBox = kEmptyRect;
  int32_t w = 0, h = 0;
  GetWindowSize(colour->window, &w, &h);
  // Never past either window.
  w = std::min({w, col.width, dep.width});
  h = std::min({h, col.height, dep.height}) - BottomPanelHeight();
  if (w <= 0 || h <= 0) return 0;
  // Starts inside out so that min and max can grow it. If no water turns up it stays that way,
  // which sends all columns down the dry path below and makes BoxEmpty true at the end.
  Rect box{w, h, 0, 0};
  gWater.rowMemory.assign(size_t(h), 0);
  uint16_t* rowMemory = gWater.rowMemory.data();

  const int wind = WindSetting();
  const int level = BlendLevel(wind);
  const uint16_t* palette = reinterpret_cast<const uint16_t*>(gLieTextures.palettes[gWaterShades[wind] & 15]);
  const uint8_t* texture = gLieTextures.classes[kWaterClass].texture;
  const uint8_t* texels = texture ? texture + SHAPE_HEADER_BYTES : nullptr;
  const uint16_t sky = gHorizon.sky;

  auto Z = [&](int32_t x, int32_t y) { return int32_t(dep.Row(y)[x]); };

  // The water's columns in each row, found along the rows (the depth window's
  // own order), so that the column walk below reads the depth window only
  // where a row holds water: everything else is the same count of random
  // steps whatever it holds.
  gWater.spanLeft.assign(size_t(h), 0);
  gWater.spanRight.assign(size_t(h), 0);
  int16_t* spanLeft = gWater.spanLeft.data();
  int16_t* spanRight = gWater.spanRight.data();
  for (int32_t y = 0; y < h; ++y) {
    const uint16_t* zr = dep.Row(y);
    uint16_t any = 0;
    for (int32_t x = 0; x < w; ++x) any |= zr[x];
    // Past this test the row holds at least one water bit, which is what stops the two scans below
    // without a bounds check.
    if (!(any & kWaterBit)) continue;
    int32_t l = 0, r = w;
    while (!(zr[l] & kWaterBit)) ++l;
    while (!(zr[r - 1] & kWaterBit)) --r;
    spanLeft[y] = int16_t(l);
    spanRight[y] = int16_t(r);
    box.left = std::min(box.left, l);
    box.right = std::max(box.right, r);
    box.top = std::min(box.top, y);
    box.bottom = y + 1;
  }

  // Lives outside the column loop on purpose: the first water pixel of a column tests the value
  // left by the column before.
  int32_t lastDiff = 0;
  for (int32_t x = 0; x < w; ++x) {
    gRandIndex = gRandTable[gRandIndex];
    if (x < box.left || x >= box.right) {
      // A column without water: one step a pixel, nothing else changes.
      gRandIndex = uint8_t(gRandIndex + h);
      continue;
    }
    // The distance up to the mirrored row, carried down the column. It grows by two per water row,
    // once in the search and once at the end of the loop: with the shore's foot at row 23, water
    // row 24 uses k = 1 (row 23), row 25 uses k = 3 (row 22) and row 26 uses k = 5 (row 21).
    int32_t k = 0;
    int32_t previous = 0;
    // Dry pixels not yet accounted: they step the random index, may clear k
    // (the last difference does not change over them), and the last of
    // them is the depth a water pixel below compares with.
    int32_t dry = box.top;
    for (int32_t y = box.top; y < box.bottom; ++y) {
      if (x < spanLeft[y] || x >= spanRight[y] || !(Z(x, y) & kWaterBit)) {
        ++dry;
        continue;
      }
      const int32_t z = Z(x, y);
      if (dry > 0) {
        gRandIndex = uint8_t(gRandIndex + dry);
        if (lastDiff < 30) k = 0;
        // Row y - 1 exists, since a dry count above zero means that at least one row lies above
        // this one.
        previous = Z(x, y - 1);
        dry = 0;
      }
      if (previous != 0) {
        lastDiff = previous - z;
        // The water meets the foot of what stands above it.
        if (lastDiff > -46) k = 0, previous = 0;
      }

      uint16_t R;
      // Up to the first thing above that is neither water nor well in front
      // of it.
      for (;;) {
        R = sky;
        ++k;
        if (k > y) break;
        const int32_t c = Z(x, y - k);
        if (c & kWaterBit) continue;
        lastDiff = c - z;
        if (lastDiff >= -92) break;
      }
      if (k < y) {
        int allowance = 32;
        // A depth gap of more than 220 per row climbed is too steep for this distance, so the
        // search goes on upwards. The allowance ends it after 32 ordinary pixels or 11 cleared
        // ones, and k < y keeps it on the page.
        while (allowance > 0 && std::abs(lastDiff) > 220 * k && k < y) {
          ++k;
          const int32_t c = Z(x, y - k);
          allowance -= c == kClearedMain ? 3 : 1;
          lastDiff = c - z;
        }
      }
      if (k <= y) {
        const int32_t m = rowMemory[y];
        // Evens out jumps between neighbouring columns: a remembered 10 and a new 40 give 25. Both
        // values are at most y, so the average still names a row on the page. The changed k also
        // carries on to the next row down.
        if (m != 0 && std::abs(m - k) > 16) k = (k + m) / 2;
        rowMemory[y] = uint16_t(k);
        const uint16_t* mirrored = col.Row(y - k);
        R = mirrored[x];
        if (level < x) {
          const bool left = gRandIndex != 0;
          const int32_t r = Random15() & level;
          // Within the mirrored pixel's own row.
          const int32_t sx = std::clamp(left ? x - r : x + r, 0, w - 1);
          R = uint16_t(Half(R) + Half(mirrored[sx]));
        }
        gRandIndex = uint8_t(gRandIndex + (R & 0xff));
      }
      const uint8_t texel = NextRandByte();
      const uint16_t W = palette && texels ? palette[texels[texel]] : sky;
      uint16_t* row = col.Row(y);
      const uint16_t P = row[x];
      // The weights of mirror, texture and old pixel add up to one, so no field can overflow: 1/2,
      // 1/4, 1/4 for level 3, then 3/8, 3/8, 1/4 for level 7, and 1/4, 1/2, 1/4 otherwise.
      switch (level) {
        case 3:
          row[x] = uint16_t(Half(R) + Quarter(W) + Quarter(P));
          break;
        case 7:
          row[x] = uint16_t(Half(R) - Eighth(R) + Eighth(W) + Quarter(W) + Quarter(P));
          break;
        default:
          row[x] = uint16_t(Quarter(R) + Half(W) + Quarter(P));
          break;
      }
      ++k;  // the next row down looks one row higher
    }
    // Accounts for the dry pixels under the last water and the rows below the box. A column inside
    // the box that has no water thus adds h in total, the same as one outside it.
    gRandIndex = uint8_t(gRandIndex + dry + (h - box.bottom));
  }
  if (BoxEmpty(box)) return 0;
  gWaterBox = box;
  return 1;
}

// Draws the rows phase, phase + period and so on inside gWaterBox, which callers may swap for a
// smaller area. In overlay mode 0 the erase page is the clean source; otherwise the Aux page is,
// and in mode 1 the erase page becomes a second target.
void DrawWaterWaves(OffscreenBuffer* erase, OffscreenBuffer* drawn, Window* depthWindow) {
  const Rect box = gWaterBox;
  if (BoxEmpty(box) || !erase || !drawn) return;
  WaveFrame f;
  OffscreenBuffer* cleanBuffer = gWater.overlayMode == 0 ? erase : &gOffscreens[gAuxOffscreen];
  f.clean = PixelsOf(cleanBuffer->window);
  f.target = PixelsOf(drawn->window);
  if (gWater.overlayMode == 1) f.target2 = PixelsOf(erase->window);
  f.depth = PixelsOf(depthWindow);
  if (!f.clean || !f.target || !f.depth || (gWater.overlayMode == 1 && !f.target2)) return;
  int32_t W = 0, H = 0;
  GetBitmapSize(drawn->window, &W, &H);
  // Every page must hold the rows the frame touches.
  for (const Pixels* p : {&f.clean, &f.target, &f.depth}) W = std::min(W, p->width), H = std::min(H, p->height);
  if (f.target2) W = std::min(W, f.target2.width), H = std::min(H, f.target2.height);
  if (W <= 0 || H <= 0) return;
  f.W = W;
  f.H = H;

  const int wind = WindSetting();
  const int8_t* offsets = kWaveRows[wind];
  const int8_t* bright = wind == 0 ? kCalmBright : kWindyBright;
  WaterRipple& rp = gWater.ripple;
  const int32_t q = (rp.y * rp.radius) >> 9;
  // A block of eight rows at least eight past the ring's estimated lower edge. Drawing the ring
  // when the sweep gets there keeps this frame's waves from painting over it: y 200 and q 50 give
  // 216, below a ring that ends at 207.
  const int32_t ringRow = ((((q + 2) >> 3) + rp.y + 15) & ~7);
  const int32_t period = gWater.period;
  if (period != 1) {
    gWater.phase = (gWater.phase + 1) & (period - 1);
    // The drift moves when the phase returns to 0, so the eight partial frames that make up the
    // whole surface share one shift.
    if (gWater.phase == 0) {
      const int32_t d = gWater.lean ? 4 : -4;
      gWater.waveShift = (gWater.waveShift + (wind >= 2 ? 2 * d : d)) & 127;
    }
  }
  for (int32_t i = 0; i < H / period; ++i) {
    const int32_t y = gWater.phase + i * period;
    if (period != 1 && (y & ~7) == ringRow) DrawRipple(f);
    if (y < box.top) continue;
    if (y > box.bottom || y >= H) {
      if (period != 1 && (y & ~7) <= ringRow) DrawRipple(f);
      break;
    }
    // Lower rows get a larger d and so longer waves. In calm wind row 100 has d = 89 and step 736,
    // or 2.9 phases a pixel, and row 300 has d = 389 and step 168, or 0.66.
    int32_t d = wind == 0 ? ((3 * y) >> 1) - 61 : wind == 1 ? y - 41 : ((5 * y) >> 3) - 21;
    if (d < 10) d = std::abs(d) + y / 3;
    if (d == 0) d = 1;
    const uint32_t step = 65536u / uint32_t(d);
    // The phase has eight fraction bits. Unsigned wrap of a negative start is harmless because
    // just the low phase bits are read. Counting from column 0 rather than the box edge gives a
    // narrower box the same wave pattern.
    uint32_t a = uint32_t((gWater.waveShift - y) * 256) + uint32_t(box.left) * step;
    const int32_t x1 = std::min(box.right, W);
    for (int32_t x = std::max(box.left, 0); x < x1; ++x, a += step) {
      if (!Animatable(f, x, y)) continue;
      const int32_t o = offsets[(a >> 8) & 31];
      const int32_t sy = y + o;
      // The displaced row is used if it is on the page and is water in this column; otherwise the
      // pixel takes its own row, so that the shore is not dragged into the lake.
      const bool shifted = sy >= 0 && sy < H && (f.depth.Row(sy)[x] & kWaterBit);
      const uint16_t src = f.clean.Row(shifted ? sy : y)[x];
      int v;
      if (!gWaterGlint) {
        v = Brightness(bright, int((a >> 8) & 127));
      } else {
        gRandIndex = uint8_t(gRandIndex + (src & 0xff));
        // Index values 0 to 15 darken by 3, the other multiples of 16 brighten by 6, and the rest
        // leave the pixel as it is.
        v = (gRandIndex >> 4) == 0 ? -3 : (gRandIndex & 15) == 0 ? 6 : 0;
        gRandIndex = uint8_t(gRandIndex + ((step >> 8) & 0xff));
      }
      // Green gets twice the change because its field has one bit more, which keeps the hue
      // roughly steady.
      Put(f, x, y, v ? Brighten(src, v, 2 * v, v) : src);
    }
  }
  InvalidateScreenRect(&box);
}

// A period of 1 covers all rows without moving the phase or drawing a ripple. The random index
// starts from a fixed value, so the glint does not depend on earlier draws, and it is put back so
// that the shared sequence goes on undisturbed.
void InitWaterAnimation(OffscreenBuffer* drawn, Window* depthWindow, OffscreenBuffer* erase) {
  const int32_t sector = GetWindDirectionSector();
  gWater.lean = sector >= 2 && sector <= 8 ? 1 : 0;
  gWater.ripple.radius = 0;
  gWaterRefreshRect = Rect{0, 0, 0, 0};
  const uint8_t savedIndex = gRandIndex;
  const int32_t savedPeriod = gWater.period;
  gRandIndex = 50;
  gWater.period = 1;
  DrawWaterWaves(erase, drawn, depthWindow);
  gRandIndex = savedIndex;
  gWater.period = savedPeriod;
}

// Replaces a ring that is already running. From 52 in steps of 4 the radius wraps to 0 on the 51st
// advance.
void StartWaterRipple(int32_t x, int32_t y) { gWater.ripple = WaterRipple{x, y, 52, 4}; }

bool IsWaterAnimationDue(uint32_t now) {
  if (GetAnimationsSuspended()) return false;
  const Rect& b = gWaterBox;
  if (b.right - b.left < 4 || b.bottom - b.top < 4) return false;
  // The signed difference survives the clock's wrap: with now = 5 and a due time of 0xFFFFFFF0 it
  // is 21, so the update is due.
  return int32_t(now - gWater.nextUpdate) >= 0;
}

uint32_t NextWaterAnimationDue(uint32_t now) {
  if (GetAnimationsSuspended()) return kNeverDue;
  const Rect& b = gWaterBox;
  if (b.right - b.left < 4 || b.bottom - b.top < 4) return kNeverDue;
  return int32_t(now - gWater.nextUpdate) >= 0 ? now : gWater.nextUpdate;
}

void UpdateWaterAnimation(uint32_t now) {
  if (!IsWaterAnimationDue(now)) return;
  // Counted from now and not from the missed due time, so a late update is not followed by a burst
  // of catching up.
  gWater.nextUpdate = now + 33;
  OffscreenBuffer* erase = &gOffscreens[gEraseOffscreen];
  OffscreenBuffer* drawn = &gOffscreens[gDrawnOffscreen];
  if (gWater.overlayMode == 0 && int32_t(now - gWater.nextRefresh) >= 0) {
    Rect part{};
    IntersectRect(&gWaterBox, &gWaterRefreshRect, &part);
    if (!BoxEmpty(part)) {
      gWater.nextRefresh = now + 33;
      const Rect savedBox = gWaterBox;
      const int32_t savedPeriod = gWater.period, savedPhase = gWater.phase;
      const uint8_t savedIndex = gRandIndex;
      // DrawWaterWaves takes its area and row spacing from shared state, so these are swapped for
      // the full redraw of the part and restored before the regular frame below.
      gWaterBox = part;
      gWater.period = 1;
      gWater.phase = 0;
      gRandIndex = 50;
      DrawWaterWaves(erase, drawn, drawn->zbuffer);
      gWaterBox = savedBox;
      gWater.period = savedPeriod;
      gWater.phase = savedPhase;
      gRandIndex = savedIndex;
    }
  }
  DrawWaterWaves(erase, drawn, drawn->zbuffer);
  if (gWater.ripple.radius == 0) {
    // The lower limit of 1 keeps the remainder from dividing by zero on a tiny screen. A width of
    // 640 gives x from 64 to 638. The new ring is first drawn in the next frame.
    const int32_t sw = std::max(gScreenWidth - 65, 1), sh = std::max(gScreenHeight - 65, 1);
    const int32_t x = Random15() % sw + 64;
    const int32_t y = Random15() % sh + 64;
    gWater.ripple = WaterRipple{x, y, 1, 1};
  }
}
