/*
 * Builds a small picture of the hole from the terrain grid and shows it over the 3D view, with the
 * ball marker, player dots and aim line on top. World points become grid cells, then picture
 * pixels, then screen pixels; a mouse drag runs the same path backwards to set gAimPoint. The
 * picture, its scale and its place on screen live in the global gHoleMap, which the static
 * methods, the free functions and the OverheadMap control share. Build must set the scale before a
 * conversion means anything. Overlays go to the Drawn buffer and not into the picture, so they are
 * undone by copying picture pixels back, over the erase buffer where the picture is empty. Zero in
 * the picture means transparent throughout.
 */
#include "roundui/overhead_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/audio/game_audio.h"
#include "app/res/brush.h"
#include "app/ui/golf_button.h"
#include "app/util/bitmap_buffer.h"
#include "app/util/cursor.h"
#include "app/util/input_poll.h"
#include "app/util/memory.h"
#include "course/anim/anim_list.h"
#include "course/load/hole_description.h"
#include "course/load/hole_objects.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"
#include "course/view/blimp_cam.h"
#include "course/view/camera.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/shapebank.h"
#include "lib/gfx/window.h"
#include "os/time.h"
#include "round/game/game_queries.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "round/physics/launch.h"
#include "roundui/hole_info.h"
#include "roundui/in_round_screen.h"
#include "roundui/target_arc.h"

OverheadMapImage gHoleMap;
// Copy of gHoleMap.screenRect.top that Build refreshes; ScreenOfWorld adds it to turn a picture
// row into a screen row.
int32_t gMapTop = 0;
OverheadMap* gOverheadMap = nullptr;

namespace {

constexpr uint16_t kMapMemClass = 0x300;

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }
OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }

// A 16-bit window's pixel; the caller keeps (x, y) inside it.
uint16_t* Px(Window* w, int32_t x, int32_t y) {
  return reinterpret_cast<uint16_t*>(w->base + w->rowtable[y] + w->coltable[x]);
}
// Guard for Px, which checks nothing itself: a null window, a depth other than 16 bits or a point
// outside the window is refused.
bool Inside(const Window* w, int32_t x, int32_t y) {
  return w && w->bpp == 16 && x >= 0 && y >= 0 && x < w->width && y < w->height;
}

bool MapOptionOn() { return CurrentOverheadMap(); }

// A nonzero flush copies the rectangle to the display at once; otherwise it is just marked
// invalid. Empty or inverted rectangles are dropped, so callers may pass a marker rectangle that
// was never set.
void EndDraw(const Rect& r, int32_t flush) {
  if (r == kEmptyRect || r.right <= r.left || r.bottom <= r.top) return;
  if (flush)
    CopyRectToDisplay(r);
  else
    InvalidateScreenRect(&r);
}

// The cell under a world point, rounded; false off the grid.
bool CellOfPoint(const Vec3& p, int32_t* i, int32_t* j) {
  // Columns grow as world x falls, while rows grow with y. With the grid centre at (60, 138), the
  // point (-20, 112) is column 80, row 250. The outputs are written even when the result is false.
  const int32_t ci = int32_t(std::lround(gGridCentreX - p.x));
  const int32_t cj = int32_t(std::lround(p.y + gGridCentreY));
  *i = ci;
  *j = cj;
  return ci >= 0 && ci <= gGridWidth - 1 && cj >= 0 && cj <= gGridHeight - 1;
}

bool CellTargetable(int32_t i, int32_t j) {
  if (!gCells || i < 0 || j < 0 || i >= gGridWidth || j >= gGridHeight) return false;
  return gLieTargetable[gCells[i + j * gGridWidth].LieClass()] != 0;
}

// WorldToMapPixel counts from the picture's corner, so the picture's place on screen is added
// here.
Point ScreenOfWorld(const Vec3& p) {
  const Point m = WorldToMapPixel(p);
  return Point{m.x + gHoleMap.screenRect.left, m.y + gMapTop};
}

// Fills a square of the Drawn buffer, clipped to the map's rectangle.
void FillMapSquare(Point topLeft, int32_t side, uint16_t colour) {
  Window* w = Drawn()->window;
  const Rect& m = gHoleMap.screenRect;
  for (int32_t y = topLeft.y; y < topLeft.y + side; ++y)
    for (int32_t x = topLeft.x; x < topLeft.x + side; ++x)
      if (x >= m.left && x < m.right && y >= m.top && y < m.bottom && Inside(w, x, y)) *Px(w, x, y) = colour;
}

// The points of a line as the map walks it: n + 1 points, n its length in
// whole pixels.
template <typename Fn>
void WalkLine(Point from, Point to, Fn fn) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  // The length is truncated, but both ends are still visited. From (0, 0) to (3, 4), n is 5, k = 2
  // gives (1, 1) and k = 5 gives (3, 4). The walk depends on nothing but its two ends, which lets
  // EraseAimLine retrace a line exactly.
  const int32_t n = int32_t(std::sqrt(dx * dx + dy * dy));
  // Whole-pixel ends that differ are at least one pixel apart, so n is 0 just when both ends
  // coincide; this also avoids the division by zero below.
  if (n <= 0) {
    fn(from);
    return;
  }
  for (int32_t k = 0; k <= n; ++k)
    fn(Point{from.x + int32_t(dx * k / n), from.y + int32_t(dy * k / n)});
}

Player* CurrentPlayer() { return gCurPlayer; }

bool HumanAtTheBall() {
  Player* p = CurrentPlayer();
  return p && p->IsHuman();
}

}  // namespace

// Packs the slot's colour into 5-6-5 bits. Slot 1, (170, 0, 0), keeps the top five bits of red,
// 168, and shifts them to 0xA800. A slot outside 0 to 3 gives 0.
uint16_t MapPlayerColour(int32_t slot) {
  static const uint8_t kRgb[4][3] = {{255, 255, 80}, {170, 0, 0}, {0, 0, 170}, {255, 255, 255}};
  if (slot < 0 || slot > 3) return 0;
  const uint8_t* c = kRgb[slot];
  return uint16_t(((c[0] & 0xF8) << 8) | ((c[1] & 0xFC) << 3) | (c[2] >> 3));
}

// Reads as 0, the transparent value, outside the picture or when there is none, so callers can
// pass unclipped points.
uint16_t OverheadMapImage::PictureAt(int32_t x, int32_t y) const {
  if (!mapPicture || x < 0 || y < 0 || x >= width || y >= height) return 0;
  return *Px(mapPicture, x, y);
}

// Works on gHoleMap whatever object it is called through. Several exits leave no picture, so
// callers test mapPicture afterwards instead of expecting a result.
void OverheadMapImage::Build(const TerrainCell* cells, int32_t w, int32_t h) {
  OverheadMapImage& m = gHoleMap;
  const uint16_t course = gGame ? CurrentGameHeader()->courseIndex : kNoneBuilt;
  const uint16_t hole = gGame ? CurrentGameHeader()->currentHole : kNoneBuilt;
  // The picture is reused while course and hole match. A changed grid under the same numbers is
  // not noticed: FreeBitmap must be called first to force a new picture.
  if (m.mapPicture && m.builtCourse == course && m.builtHole == hole) return;
  if (!cells || w <= 0 || h <= 0) return;
  // The scale that fits the height is tried first and replaced if the width would then be too
  // great, so both limits hold and cells stay square. A grid of 120 by 276 comes to one cell per
  // pixel, one of 400 by 100 is limited by its width.
  m.cellsPerPixel = float(h) / float(kMapMaxHeight);
  if (float(w) / m.cellsPerPixel > float(kMapMaxWidth)) m.cellsPerPixel = float(w) / float(kMapMaxWidth);
  m.pixelsPerCell = 1.0f / m.cellsPerPixel;
  // The pin's flag: a pole in column 1 with a two-pixel pennant.
  for (uint16_t& p : m.flagIcon) p = 0;
  for (int k : {1, 2, 6, 7, 11, 16, 21}) m.flagIcon[k] = kMapAimColour;
  FreeBitmap();
  // With the option off the old picture is already gone, but the scale above is set, so the
  // conversions between world and map still work.
  if (!MapOptionOn()) return;

  const int32_t tw = int32_t(float(w) * m.pixelsPerCell), th = int32_t(float(h) * m.pixelsPerCell);
  // The margin leaves room for the shadow, which falls 4 pixels right and down: 120 by 276 cells
  // at one pixel each make a picture of 124 by 280.
  m.width = uint16_t(tw + kMapMargin);
  m.height = uint16_t(th + kMapMargin);
  m.mapPicture = CreateBitmapBuffer(int16_t(m.width), int16_t(m.height), 16, 0, kMapMemClass, nullptr);
  if (!m.mapPicture) return;
  // Wraps the picture as a drawing target, which DrawMapObject needs to let the brush code paint
  // into it.
  m.buffer = OffscreenBuffer{};
  m.buffer.window = m.mapPicture;
  m.buffer.rect = Rect{0, 0, m.width, m.height};

  // Terrain, top to bottom and left to right, so that later ground covers
  // the shadow of earlier ground. The cell is held to the grid: the
  // accumulated steps may round past its last row or column.
  float rowCell = 0.0f;
  // Stopping at height - 5, and at width - 5 for columns, keeps the shadow write at r + 4, c + 4
  // inside the picture; its last possible place is the bottom right pixel.
  for (int32_t r = 0; r <= m.height - 5; ++r, rowCell += m.cellsPerPixel) {
    const int32_t j = std::min(int32_t(rowCell), h - 1);
    float colCell = 0.0f;
    for (int32_t c = 0; c <= m.width - 5; ++c, colCell += m.cellsPerPixel) {
      const int32_t i = std::min(int32_t(colCell), w - 1);
      const TerrainCell& cell = cells[i + j * w];
      uint16_t* px = Px(m.mapPicture, c, r);
      // Ground takes the colour for its lie class (high four bits) and shade (low four bits) and
      // casts a shadow. Other cells become transparent unless ground above and to the left has
      // already shaded them.
      if (gLieTargetable[cell.LieClass()]) {
        *px = uint16_t(gLieMapColours[cell.lie >> 4][cell.lie & 0x0F]);
        *Px(m.mapPicture, c + 4, r + 4) = kMapShadow;
      } else if (*px != kMapShadow) {
        *px = 0;
      }
    }
  }
  // Objects at their home cells on targetable ground.
  const int32_t n = w * h;
  for (int32_t k = 0; k < n; ++k) {
    const uint8_t o = cells[k].object;
    if (o == 0 || (o & kFootprintFlag) || !gLieTargetable[cells[k].LieClass()]) continue;
    const int32_t i = k % w, j = k / w;
    DrawMapObject(o, int32_t(std::lround(i * m.pixelsPerCell)), int32_t(std::lround(j * m.pixelsPerCell)));
  }
  // The flag is drawn after the objects so that none of them covers it.
  if (gGame) {
    Vec3 pin{};
    CurrentPinPosition(&pin);
    const Point p = WorldToMapPixel(pin);
    DrawMapObject(-1, p.x, p.y);
  }
  // Recorded once the picture is complete, so an earlier exit cannot pass for a finished hole.
  m.builtCourse = course;
  m.builtHole = hole;
  m.screenRect.left = kMapLeft;
  // Centres the picture on a fixed row: with the centre at 208, a height of 280 puts the top at
  // 68.
  m.screenRect.top = kMapCentreRow - m.height / 2;
  m.screenRect.right = kMapLeft + m.width;
  m.screenRect.bottom = m.screenRect.top + m.height;
  gMapTop = m.screenRect.top;
  // Keeps an existing control's hit area in step when the picture is built late. During the
  // control's own construction the global may not point to it yet, so the constructor copies the
  // rectangle itself.
  if (gOverheadMap) gOverheadMap->rect = m.screenRect;
}

// The buffer holds a pointer to the picture, so both are cleared together. Scale, size and screen
// rectangle keep their old values; mapPicture alone tells whether there is a picture.
void OverheadMapImage::FreeBitmap() {
  OverheadMapImage& m = gHoleMap;
  if (m.mapPicture) FreeBitmapBuffer(m.mapPicture);
  m.mapPicture = nullptr;
  m.buffer = OffscreenBuffer{};
  m.builtCourse = m.builtHole = kNoneBuilt;
}

void OverheadMapImage::Release() {
  OverheadMapImage& m = gHoleMap;
  // A markerFrame of -1 means no sprite is open, so a second Release skips the close. The bank is
  // not freed here, just forgotten.
  if (m.markerFrame != -1) {
    Sprite::Close(&m.markerSprite);
    m.markerSprite = Sprite{};
    m.markerBank = nullptr;
    m.markerFrame = -1;
  }
  FreeBitmap();
}

// Builds the picture on first use, then copies its nonzero pixels, shadow included, leaving the
// view visible elsewhere.
void OverheadMapImage::Draw(int32_t flush) {
  OverheadMapImage& m = gHoleMap;
  if (!m.enabled || !MapOptionOn()) return;
  if (!m.mapPicture) Build(gCells, gGridWidth, gGridHeight);
  if (!m.mapPicture) return;
  Window* d = Drawn()->window;
  for (int32_t y = 0; y < m.height; ++y)
    for (int32_t x = 0; x < m.width; ++x) {
      const uint16_t p = *Px(m.mapPicture, x, y);
      const int32_t sx = m.screenRect.left + x, sy = m.screenRect.top + y;
      if (p && Inside(d, sx, sy)) *Px(d, sx, sy) = p;
    }
  EndDraw(m.screenRect, flush);
}

void OverheadMapImage::Reset() {
  OverheadMapImage& m = gHoleMap;
  // Stays -1 if there is no bank or the sprite fails to open; DrawMarkers then leaves the marker
  // out.
  m.markerFrame = -1;
  if (SpriteBank* bank = BlimpCam::GetSpinBank(1)) {
    if (Sprite::Open(Drawn(), bank, 1, &m.markerSprite, 0x10000, 0, 0, nullptr, 0, 0, 0, 0) == ERR_NONE) {
      m.markerBank = bank;
      m.markerFrame = 1;
    }
  }
  Draw(0);
}

// Draws the ball in flight or at rest. The old marker and shadow are both removed before anything
// new is drawn, since they may overlap, and their rectangles are emptied before the early returns,
// so a holed or drowned ball leaves no stale area behind.
void OverheadMapImage::DrawMarkers(const Vec3& ball) {
  OverheadMapImage& m = gHoleMap;
  if (!m.mapPicture) Build(gCells, gGridWidth, gGridHeight);
  if (!m.mapPicture) return;
  RestoreMapArea(m.markerRect, 0);
  RestoreMapArea(m.shadowRect, 0);
  m.markerRect = m.shadowRect = kEmptyRect;
  // Restoring the areas may have wiped other players' dots, so these are drawn again. The current
  // player is left out because the marker stands for that ball.
  if (gOverheadMap) DrawPlayerDots(1);

  Player* p = CurrentPlayer();
  if (!p) return;
  const BallState& b = *p->GetBallState();
  int32_t ci = 0, cj = 0;
  if (!CellOfPoint(ball, &ci, &cj)) return;
  if (b.flags & BALL_HOLED) return;
  const uint8_t lie = b.GetLie();
  const bool onGround = (b.flags & BALL_ON_GROUND) != 0;
  // The high four bits of gWaterLie name a further class that counts as water; at 0xFF it is not
  // compared.
  if (onGround && (lie == LIE_WATER || (gWaterLie != 0xFF && lie == (gWaterLie >> 4)))) return;
  if (b.IsStopped() && !gLieTargetable[lie & 0x0F]) return;

  Vec3 pin{};
  CurrentPinPosition(&pin);
  // Height above the pin in whole units, held to 0 to 13. It moves the shadow that many pixels to
  // the right and picks the marker's frame.
  const int32_t hp = std::clamp(int32_t(ball.z - pin.z), 0, 13);
  const Point s = ScreenOfWorld(ball);

  if (!onGround) {
    const MemHandle shadows = GetBallShape(1);
    const uint8_t* bank = shadows ? static_cast<const uint8_t*>(LockHandle(shadows)) : nullptr;
    const uint8_t* icon = bank ? shapebankentry(bank, 2) : nullptr;
    // The shadow needs targetable ground beneath it. setwindowq comes last in the chain so that
    // releasewindow runs exactly when it succeeded.
    if (icon && IsDrawableImage(icon) && gOverheadMap && gOverheadMap->HitTest(s.x + hp, s.y, 0) &&
        setwindowq(Drawn()->window)) {
      drawshapealpha(icon, s.x + hp, s.y);
      releasewindow();
      // The icon's width and height are stored low byte first; they give the area the next call
      // must put back.
      const int32_t iw = int32_t(icon[4] | icon[5] << 8), ih = int32_t(icon[6] | icon[7] << 8);
      m.shadowRect = Rect{s.x + hp, s.y, s.x + hp + iw, s.y + ih};
      EndDraw(m.shadowRect, 0);
    }
    if (bank) UnlockHandle(shadows);
  }
  if (m.markerFrame >= 1 && m.markerBank) {
    Sprite::SetShading(&m.markerSprite, Drawn(), nullptr, 0);
    // Each two units of height move on by one group of three frames. At height 13 the offset is 3
    // * 6 = 18, so frames 19, 20 and 21 take turns; at height 0 it is frames 1 to 3.
    if (Sprite::SetFrame(&m.markerSprite, int16_t(m.markerFrame + 3 * (hp / 2))) == ERR_NONE) {
      Sprite::SetPosition(&m.markerSprite, s);
      Rect r = kEmptyRect;
      if (Sprite::Draw(&m.markerSprite, &r) == ERR_NONE) {
        m.markerRect = r;
        EndDraw(r, 0);
      }
    }
    // Steps 1, 2, 3 and back to 1, even when this frame could not be drawn.
    m.markerFrame = m.markerFrame % 3 + 1;
  }
}

// Clears bit 15 of the depth value under each nonzero picture pixel, so 0xFFFF becomes 0x7FFF;
// depth beside the ground and its shadow is untouched.
void OverheadMapImage::DrawTransparent() {
  OverheadMapImage& m = gHoleMap;
  if (!m.enabled || !MapOptionOn()) return;
  if (!m.mapPicture) Build(gCells, gGridWidth, gGridHeight);
  Window* z = Drawn()->zbuffer;
  if (!m.mapPicture || !z) return;
  for (int32_t y = 0; y < m.height; ++y)
    for (int32_t x = 0; x < m.width; ++x) {
      const int32_t sx = m.screenRect.left + x, sy = m.screenRect.top + y;
      if (*Px(m.mapPicture, x, y) && Inside(z, sx, sy)) *Px(z, sx, sy) &= 0x7FFF;
    }
}

// Rounds to the nearest cell first, then scales and truncates. The result is not limited to the
// picture, so callers clip or clamp it.
Point WorldToMapPixel(const Vec3& world) {
  const int32_t i = int32_t(std::lround(gGridCentreX - world.x));
  const int32_t j = int32_t(std::lround(world.y + gGridCentreY));
  return Point{int32_t(float(i) * gHoleMap.pixelsPerCell), int32_t(float(j) * gHoleMap.pixelsPerCell)};
}

Vec3 MapPixelToWorld(Point pixel) {
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  const int32_t i = std::clamp(int32_t(float(pixel.x) * gHoleMap.cellsPerPixel), 0, std::max(gGridWidth, 0));
  const int32_t j = std::clamp(int32_t(float(pixel.y) * gHoleMap.cellsPerPixel), 0, std::max(gGridHeight, 0));
  Vec3 out{};
  GetCellPoint(&out, CellCoord{i, j});
  return out;
}

// Changes the caller's pixel as well as returning its world point, so that DragAim can move the
// pointer to the snapped place.
Vec3 SnapToMapTerrain(Point* pixel) {
  const OverheadMapImage& m = gHoleMap;
  if (m.width > 0 && m.height > 0) {
    pixel->x = std::clamp(pixel->x, 0, int32_t(m.width) - 1);
    pixel->y = std::clamp(pixel->y, 0, int32_t(m.height) - 1);
  }
  // m is a reference bound to the global map, so the lambda needs no capture.
  const auto ground = [](int32_t x, int32_t y) {
    const uint16_t v = m.PictureAt(x, y);
    return v != 0 && v != kMapShadow;
  };
  if (m.mapPicture && !ground(pixel->x, pixel->y)) {
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < m.width; ++x)
      if (ground(x, pixel->y)) {
        if (first < 0) first = x;
        last = x;
      }
    // The row is kept and x goes two pixels inside the nearer outer end of that row's ground. With
    // ground in columns 20 to 119, x = 5 becomes 22 and x = 122 becomes 117. A tie goes to the
    // right end, and a row without ground leaves the pixel where it is.
    if (first >= 0) pixel->x = std::abs(pixel->x - first) < std::abs(pixel->x - last) ? first + 2 : last - 2;
  }
  return MapPixelToWorld(*pixel);
}

// Puts back the view from the erase buffer, then the picture over it. Dots and the aim line are in
// neither, so they vanish from the area and must be redrawn by the caller if wanted.
void RestoreMapArea(const Rect& r, int32_t flush) {
  const OverheadMapImage& m = gHoleMap;
  if (r == kEmptyRect || !m.enabled || !MapOptionOn()) return;
  // The buffer copy takes its rectangles by pointer, and r may refer to gHoleMap.markerRect
  // itself, so a local copy is passed.
  Rect copy = r;
  CopyBufferRect(Drawn(), &copy, EraseBuffer(), &copy);
  Window* d = Drawn()->window;
  if (m.mapPicture) {
    const int32_t x0 = std::max(r.left, m.screenRect.left), x1 = std::min(r.right, m.screenRect.right);
    const int32_t y0 = std::max(r.top, m.screenRect.top), y1 = std::min(r.bottom, m.screenRect.bottom);
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) {
        const uint16_t p = m.PictureAt(x - m.screenRect.left, y - m.screenRect.top);
        if (p && Inside(d, x, y)) *Px(d, x, y) = p;
      }
  }
  EndDraw(r, flush);
}

// The counterpart of OverheadMapImage::Draw: view pixels return just where the picture is nonzero.
void EraseMap(int32_t flush) {
  const OverheadMapImage& m = gHoleMap;
  if (!m.mapPicture) return;
  Window* d = Drawn()->window;
  Window* e = EraseBuffer()->window;
  for (int32_t y = 0; y < m.height; ++y)
    for (int32_t x = 0; x < m.width; ++x) {
      const int32_t sx = m.screenRect.left + x, sy = m.screenRect.top + y;
      if (*Px(m.mapPicture, x, y) && Inside(d, sx, sy) && Inside(e, sx, sy)) *Px(d, sx, sy) = *Px(e, sx, sy);
    }
  EndDraw(m.screenRect, flush);
}

void EraseAimLine() {
  OverheadMapImage& m = gHoleMap;
  if (!m.mapPicture) return;
  Window* d = Drawn()->window;
  // Walks the stored ends again, so it meets the same pixels DrawAimLine coloured. It also paints
  // over dots the line crossed, which is why DrawAimFromTo redraws them next.
  WalkLine(m.lineFrom, m.lineTo, [&](Point p) {
    const uint16_t v = m.PictureAt(p.x - m.screenRect.left, p.y - m.screenRect.top);
    if (v && Inside(d, p.x, p.y)) *Px(d, p.x, p.y) = v;
  });
}

void DrawAimLine(Point from, Point to) {
  OverheadMapImage& m = gHoleMap;
  // The ends are kept for EraseAimLine, even if no picture exists to draw on.
  m.lineFrom = from;
  m.lineTo = to;
  if (!m.mapPicture) return;
  Window* d = Drawn()->window;
  WalkLine(from, to, [&](Point p) {
    if (!PointInRect(&m.screenRect, p)) return;
    if (m.PictureAt(p.x - m.screenRect.left, p.y - m.screenRect.top) && Inside(d, p.x, p.y))
      *Px(d, p.x, p.y) = kMapAimColour;
  });
}

void DrawMapObject(int32_t id, int32_t x, int32_t y) {
  OverheadMapImage& m = gHoleMap;
  if (!m.mapPicture) return;
  if (id < 0) {
    for (int32_t k = 0; k < 25; ++k) {
      // Entry 1 lands on (x, y - 5) and entry 21 on (x, y - 1), so the pole stands in the pin's
      // column and ends just above its pixel.
      const int32_t px = x - 1 + k % 5, py = y - 5 + k / 5;
      if (m.flagIcon[k] && px >= 0 && py >= 0 && px < m.width && py < m.height)
        *Px(m.mapPicture, px, py) = m.flagIcon[k];
    }
    return;
  }
  if (id >= kHoleObjectTypes || !gHoleObjects) return;
  HoleObject& o = gHoleObjects[id];
  if (!o.mapImage.image && !o.mapImage.packedImage) return;
  // Height and width factor are 16.16 fixed point; their product is a size in cells, scaled to
  // pixels. One that rounds to 0 is not drawn.
  const double s = (o.height / 65536.0) * (o.widthFactor / 65536.0) * m.pixelsPerCell;
  const int32_t size = int32_t(std::lround(s));
  if (size <= 0) return;
  const Rect clip{0, 0, m.width, m.height};
  Rect out;
  // Locks the image only if it is not locked already and undoes just its own lock, so a lock held
  // elsewhere survives the call.
  const bool locked = o.mapImage.lockedShape != nullptr;
  if (!locked && Brush::Lock(&o.mapImage) != ERR_NONE) return;
  Brush::DrawScaledIfLoaded(&o.mapImage, &m.buffer, &out, size, size, x, y, &clip);
  if (!locked) Brush::Unlock(&o.mapImage);
}

void DrawAimFromTo(const Vec3& from, const Vec3& to, int32_t flush) {
  OverheadMapImage& m = gHoleMap;
  // The aim is drawn over the composed view too: aiming happens while the
  // panels are composed, and the line erases itself from the picture.
  if (!MapOptionOn() || !HumanAtTheBall()) return;
  if (!m.mapPicture) OverheadMapImage::Build(gCells, gGridWidth, gGridHeight);
  if (!m.mapPicture) return;
  const Point a = ScreenOfWorld(from), b = ScreenOfWorld(to);
  EraseAimLine();
  DrawPlayerDots(0);
  DrawAimLine(a, b);
  InvalidateScreenRect(&m.screenRect);
  EndDraw(gOverheadMap ? gOverheadMap->rect : m.screenRect, flush);
}

// Draws a 2 by 2 square at the ball of each player in play. With skipCurrent set, the current
// player is recognised by pointer or by the slot in the game header.
void DrawPlayerDots(int32_t skipCurrent) {
  if (!CurrentRoster() || !gHoleMap.mapPicture) return;
  for (int32_t slot = 0; slot < kRosterSlots; ++slot) {
    Player* p = CurrentRoster()->GetPlayer(slot);
    if (!p || !p->InPlay()) continue;
    if (skipCurrent && (p == gCurPlayer || slot == CurrentGameHeader()->currentPlayer)) continue;
    const Point s = ScreenOfWorld(p->GetBallState()->position);
    FillMapSquare(s, 2, MapPlayerColour(slot));
  }
}

OverheadMap::OverheadMap() : Control(CONTROL_ENABLED | CONTROL_VISIBLE, kMapControlId, 0, 0, nullptr) {
  OverheadMapImage::Build(gCells, gGridWidth, gGridHeight);
  rect = gHoleMap.screenRect;
  // Starts the clock now, so the first blink waits a full interval.
  lastBlink = os::ticks();
}

OverheadMap::~OverheadMap() {
  // Clears the global only if it still names this control. The picture is not freed here; it
  // belongs to gHoleMap.
  if (gOverheadMap == this) gOverheadMap = nullptr;
}

// Decides by the terrain grid, not by the picture's colours: the pixel goes to a world point, then
// to a cell, whose lie class must be targetable.
bool OverheadMap::HitTest(int32_t x, int32_t y, uint8_t) {
  if (!MapOptionOn() || !gHoleMap.mapPicture) return false;
  if (!PointInRect(&rect, Point{x, y})) return false;
  const Vec3 w = MapPixelToWorld(Point{x - rect.left, y - rect.top});
  int32_t i = 0, j = 0;
  if (!CellOfPoint(w, &i, &j)) return false;
  return CellTargetable(i, j);
}

bool OverheadMap::MouseDown(int32_t x, int32_t y, uint8_t) {
  if (!gGame) return false;
  // True means the press is taken. During another machine's turn it is swallowed before the hit
  // test; when the player at the ball is not human it is taken further down without a drag.
  if (!CurrentGameIsLocalTurn()) return true;
  if (!CurrentRoundRunning() || !MapOptionOn() || !Enabled() || !HitTest(x, y, 0)) return false;
  if (HumanAtTheBall()) DragAim(x, y);
  return true;
}

namespace {

// Holds a map pixel to the 45-degree cone on either side of the main
// camera's heading about the shot's start point.
Point HoldToCone(Point pixel, const Vec3& start) {
  const Vec3 p = MapPixelToWorld(pixel);
  const int32_t h = GetHeadingTo(&start, &p) & 0xFFFF;
  const int32_t c = gMainCamera.heading & 0xFFFF;
  // The cast to 16 bits signed finds the shorter way round the circle: heading 0xF000 against
  // camera 0x1000 gives -0x2000, just inside the cone, not a large positive turn.
  const int32_t diff = int16_t(uint16_t(h - c));
  if (std::abs(diff) <= 0x2000) return pixel;
  // Outside the cone, the point moves to the nearer edge at its old distance from the start. With
  // the camera at 0 and the pointer at 0x3000, the edge is 0x2000, or 45 degrees.
  const int32_t edge = diff < 0 ? c - 0x2000 : c + 0x2000;
  const Vec3 d3{p.x - start.x, p.y - start.y, p.z - start.z};
  const float d = std::sqrt(d3.x * d3.x + d3.y * d3.y + d3.z * d3.z);
  const double a = edge * (2.0 * M_PI / 65536.0);
  const Vec3 q{start.x - float(std::sin(a)) * d, start.y - float(std::cos(a)) * d, p.z};
  return WorldToMapPixel(q);
}

}  // namespace

// Runs its own loop until the button is released or the program is ending, so it does not return
// to the caller's loop meanwhile.
void OverheadMap::DragAim(int32_t x, int32_t y) {
  Player* player = CurrentPlayer();
  if (!player) return;
  HideGameCursor();
  // Differs from cur by one pixel so that the first pass counts as a move and the aim is set by a
  // press alone.
  Point prev{x + 1, y};
  Point cur{x, y};
  Point last{x, y};
  int32_t releases = 0;
  for (;;) {
    if (!PointInRect(&rect, cur)) {
      // Outside the map, the pointer returns to the last position handled, and the aim stays as it
      // was.
      SetMousePosition(int16_t(prev.x), int16_t(prev.y));
      cur = prev;
    }
    if (cur.x != prev.x || cur.y != prev.y) {
      // The cone comes first and the snap second, because the cone's edge may fall on empty pixels
      // or beyond the picture.
      Point pixel = HoldToCone(Point{cur.x - rect.left, cur.y - rect.top}, player->ballLiePoint);
      gAimPoint = SnapToMapTerrain(&pixel);
      if (gTargetArc)
        gTargetArc->Refresh(0, 0);
      else
        DrawAimFromTo(player->ballLiePoint, gAimPoint, 0);
      last = Point{pixel.x + rect.left, pixel.y + rect.top};
      SetMousePosition(int16_t(last.x), int16_t(last.y));
      prev = cur;
    }
    // The drag ends with the button, or when the program is asked to end:
    // a lost release never holds it.
    if (!PollMouseButtons(&releases) || QuitPending()) break;
    int16_t mx = 0, my = 0;
    GetMousePosition(&mx, &my);
    cur = Point{mx, my};
    // The drag holds up normal processing, so animations and sounds are kept going from here.
    TickAnimations();
    UpdateAllSoundObjects(1, CurrentBallDescending());
    // A short sleep between looks at the pointer: the drag must not keep a
    // core busy.
    os::sleepms(1);
  }
  TakeRelease(releases);
  UpdateShotInfo(0);
  SetMousePosition(int16_t(last.x), int16_t(last.y));
  ShowGameCursor();
  DrawShotInfo();
  TraceAim("map");
}

bool OverheadMap::Idle() {
  if (!MapOptionOn() || !Enabled() || !gHoleMap.enabled || !gHoleMap.mapPicture) return true;
  const uint32_t now = os::ticks();
  // Unsigned subtraction gives the right elapsed time even when the tick counter wraps past zero.
  if (now - lastBlink < kMapBlinkMs) return true;
  lastBlink = now;
  blinkOn ^= 1;
  Player* p = CurrentPlayer();
  if (!p) return true;
  const Point s = ScreenOfWorld(p->GetBallState()->position);
  // One pixel out from the ball's point on each side, so this 3 by 3 square covers the whole 2 by
  // 2 dot and the off phase removes it.
  const Rect square{s.x - 1, s.y - 1, s.x + 2, s.y + 2};
  if (blinkOn)
    FillMapSquare(Point{square.left, square.top}, 3, kMapBlinkColour);
  else
    RestoreMapArea(square, 0);
  // Copied at once because neither branch above puts the square on the display itself.
  CopyRectToDisplay(square);
  return true;
}

// Removes the map before drawing it again, so old dots and lines do not remain on its pixels. A
// disabled control shows the bare picture. DrawAimFromTo draws the dots as well as the line when a
// human is at the ball.
void OverheadMap::Draw(int32_t flush) {
  if (!MapOptionOn()) return;
  Erase(0);
  OverheadMapImage::Draw(0);
  if (Enabled()) {
    Player* p = CurrentPlayer();
    if (p && gTargetArc && gTargetArc->Visible() && gTargetArc->shown)
      DrawAimFromTo(p->GetBallState()->position, gAimPoint, 0);
    else
      DrawPlayerDots(0);
  }
  EndDraw(rect, flush);
}

void OverheadMap::Erase(int32_t flush) {
  EraseMap(0);
  EndDraw(rect, flush);
}
