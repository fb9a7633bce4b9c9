/*
 * Locks a loaded hole's memory blocks and hands their pointers to the terrain queries and the
 * rasteriser, and draws the horizon behind the terrain. LockHoleGrids and UnlockHoleGrids share a
 * list of locked handles and a published flag, so a failed lock can be undone by the same call
 * that ends a hole. PrepareHorizon must run before DrawHorizon, which draws nothing while the
 * width total is 0. DrawHorizon turns the camera heading into a starting piece, finds the horizon
 * row, then walks the pieces, calling FillHorizonGround under each.
 */
#include "course/terrain/hole_render.h"

#include <cmath>
#include <cstring>

#include "app/util/app_globals.h"
#include "course/load/hole_data.h"
#include "course/load/hole_description.h"
#include "course/load/hole_objects.h"
#include "course/render/noise_fill.h"
#include "course/terrain/terrain.h"
#include "course/render/raster_context.h"
#include "course/view/camera.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"

LieTextureSet gLieTextures = {};
uint32_t gLieMapColours[kColourClasses][kShadeLevels] = {};
Brush gPinFlagBrush = {};
HorizonGround gHorizonGround[kHorizonPieces] = {};
char gHorizonName[kHorizonNameSize] = "horiz";
int32_t gHorizonMode = 0;
Brush gHorizonPieces[kHorizonPieces] = {};
HorizonTotals gHorizon = {};
HorizonLevel gHorizonLevel = {};

namespace {

// Every handle LockHoleGrids locked, so that the unlock releases exactly those.
constexpr int kMaxLocked = 12;
// Needs room for the hole info, the heights, one block per detail level and four lie maps; each
// further block locked through LockForPublish takes another entry.
MemHandle gLockedHandles[kMaxLocked];
int gLockedCount = 0;
// Kept apart from the count because a lock that fails midway holds handles although nothing was
// published.
bool gPublished = false;

// A null handle or a failed lock gives null and size 0 and is not recorded, so the caller decides
// which blocks are required.
uint8_t* LockForPublish(MemHandle h, uint32_t* bytes) {
  *bytes = 0;
  if (!h) return nullptr;
  auto* p = static_cast<uint8_t*>(LockHandle(h));
  if (!p) return nullptr;
  gLockedHandles[gLockedCount++] = h;
  *bytes = GetHandleSize(h);
  return p;
}

// The eye's height above the focus: the camera's eye stands 2.453 yards up.
constexpr float kEyeRise = 2.453f;
// Depth of the point that places the horizon, and its scale.
constexpr float kHorizonDepth = 500.0f;
constexpr float kElevationScale = 2125.0f;

}  // namespace

void UnlockHoleGrids() {
  // Pointers are withdrawn before the handles are unlocked, so no published pointer outlasts its
  // lock.
  if (gPublished) {
    WithdrawHoleGrids();
    WithdrawRasterInputs();
  }
  gPublished = false;
  for (int k = 0; k < gLockedCount; ++k) UnlockHandle(gLockedHandles[k]);
  gLockedCount = 0;
}

bool HoleGridsLocked() { return gPublished; }

ErrorCode LockHoleGrids() {
  UnlockHoleGrids();
  // Without the lie maps the renderer and the lie query would read nothing.
  if (!gHoleData.masks || !gHoleData.detail || !gHoleData.coarseDetail || !gHoleData.patterns) return ERR_INVALID_HANDLE;
  HoleGridArrays a;
  uint32_t bytes = 0;
  a.info = reinterpret_cast<HoleInfo*>(LockForPublish(gHoleInfoHandle, &bytes));
  // The size is checked here because width and height are read from this block further down.
  if (!a.info || bytes < sizeof(HoleInfo)) {
    UnlockHoleGrids();
    return ERR_INVALID_HANDLE;
  }
  // Heights and cells go unchecked here: PublishHoleGrids refuses missing or short heights and
  // finest cells, while a coarser level may be null.
  a.heights = reinterpret_cast<int32_t*>(LockForPublish(gHoleData.heights, &a.heightBytes));
  for (int k = 0; k < kDetailLevels; ++k)
    a.cells[k] = reinterpret_cast<TerrainCell*>(LockForPublish(gHoleData.cells[k], &a.cellBytes[k]));
  a.masks = LockForPublish(gHoleData.masks, &a.maskBytes);
  a.detail = LockForPublish(gHoleData.detail, &a.detailBytes);
  a.coarseDetail = LockForPublish(gHoleData.coarseDetail, &a.coarseDetailBytes);
  a.patterns = LockForPublish(gHoleData.patterns, &a.patternBytes);
  a.objects = gHoleObjectTable;
  a.pictures = gObjectPictureTable;
  // The grid size is the one InitHoleGrid set, so that call must come first, with the same width
  // and height. Publishing stands last so that it runs only once the other checks have passed.
  if (!a.masks || !a.detail || !a.coarseDetail || !a.patterns || a.info->width != gGridWidth ||
      a.info->height != gGridHeight || !PublishHoleGrids(a)) {
    UnlockHoleGrids();
    return ERR_INVALID_HANDLE;
  }
  gPublished = true;
  PublishRasterInputs();
  return ERR_NONE;
}

ErrorCode PrepareHorizon() {
  ErrorCode err = ERR_NONE;
  int32_t sum = 0;
  gHorizon = HorizonTotals{};
  // With pieces 100 wide, before[3] is 300, through[3] is 400 and the total 1200. A failed lock
  // ends the loop, leaving the total at the sum of the pieces before it.
  for (int k = 0; k < kHorizonPieces && err == ERR_NONE; ++k) {
    err = Brush::Lock(&gHorizonPieces[k]);
    if (err != ERR_NONE) break;
    gHorizon.before[k] = sum;
    sum += gHorizonPieces[k].width > 0 ? gHorizonPieces[k].width : 0;
    gHorizon.through[k] = sum;
  }
  gHorizon.total = sum;
  gHorizon.height = gHorizonPieces[0].height;
  if (err == ERR_NONE) {
    const Brush& b = gHorizonPieces[0];
    const uint8_t* shape = b.lockedShape;
    if (shape && b.width > 0 && b.height > 0) {
      if (shapebpp(shape) == 16) {
        gHorizon.sky = getle16(shape + SHAPE_HEADER_BYTES);
      } else if (shapebpp(shape) == 8 && b.colourTable && b.colourTable != shape) {
        uint32_t argb[256] = {};
        readclut32(b.colourTable, argb, 256);
        const uint32_t c = argb[shape[SHAPE_HEADER_BYTES]];
        // Keeps the top 5, 6 and 5 bits of red, green and blue: 0x80C040 becomes 0x8000 | 0x0600 |
        // 0x0008 = 0x8608.
        gHorizon.sky = static_cast<uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
      }
    }
  }
  return err;
}

void CaptureHorizonLevel() { gHorizonLevel.capture = true; }
// Holds whatever elevation is stored, be it from an earlier capture or the initial 0.
void FreezeHorizonLevel() { gHorizonLevel.frozen = true; }
void ResetHorizonLevel() {
  gHorizonLevel.capture = false;
  gHorizonLevel.frozen = false;
}

void FillHorizonGround(Window* colour, Window* depth, int k, const int32_t band[4], const int32_t view[4],
                       int fullWidth) {
  if (band[1] >= view[3]) return;
  const int32_t left = band[0] > view[0] ? band[0] : view[0];
  const int32_t right = band[2] < view[2] ? band[2] : view[2];
  const int32_t top = band[1] > view[1] ? band[1] : view[1];
  const int32_t bottom = view[3];
  if (left >= right || top >= bottom) return;
  int cls = 0, shade = 0;
  if (k >= 0 && k < kHorizonPieces && gHorizonGround[k].colourClass != 0) {
    cls = gHorizonGround[k].colourClass;
    shade = gHorizonGround[k].shade;
  } else if (gHoleInfo) {
    cls = gHoleInfo->groundTexture;
    shade = gHoleInfo->groundPalette;
  }
  // Both values index fixed tables below, so anything out of range falls back to entry 0.
  if (cls < 0 || cls >= kColourClasses) cls = 0;
  if (shade < 0 || shade >= kShadeLevels) shade = 0;
  // The rectangle includes its last column and row, unlike band and view: 80 to 180 becomes
  // 80..179.
  const int32_t rect[4] = {left, top, right - 1, bottom - 1};
  const uint8_t* texture = gLieTextures.classes[cls].texture;
  if (texture && gLieTextures.palettes[shade])
    FillNoiseRect(colour, rect, texture + SHAPE_HEADER_BYTES, gLieTextures.palettes[shade]);
  // The water lie carries its class in the high four bits. 0xFF is excluded first, as its shift
  // would give 15 and turn class 15 into water.
  const bool water = cls == LIE_WATER || (gWaterLie != 0xFF && cls == (gWaterLie >> 4));
  if (depth && water && depth->base && depth->rowtable && depth->coltable && depth->bpp == 16) {
    const uint16_t code = fullWidth ? 0xFFFF : 0x7FFF;
    // Bounded by the depth window's own size, which may be smaller than the view.
    for (int32_t y = top < 0 ? 0 : top; y < bottom && y < depth->height; ++y)
      for (int32_t x = left < 0 ? 0 : left; x < right && x < depth->width; ++x)
        putle16(depth->base + depth->rowtable[y] + depth->coltable[x], code);
  }
}

void DrawHorizon(const Camera* camera, Window* colour, Window* depth, const int32_t view[4], int useGivenLine,
                 int32_t givenY) {
  const int32_t T = gHorizon.total;
  const int32_t sw = gScreenWidth > 0 ? gScreenWidth : 800;
  const int32_t sh = gScreenHeight > 0 ? gScreenHeight : 600;
  if (!colour || !camera || T <= 0 || gHorizon.height <= 0) return;
  setwindow(colour);
  // The pieces stay inside the view; the caller's clip comes back after.
  const int32_t clip[4] = {currentwindow.minx, currentwindow.miny, currentwindow.maxx, currentwindow.maxy};
  setclip(view[0] > clip[0] ? view[0] : clip[0], view[1] > clip[1] ? view[1] : clip[1],
          view[2] < clip[2] ? view[2] : clip[2], view[3] < clip[3] ? view[3] : clip[3]);

  // Where in the panorama the view's left edge falls.
  const int32_t heading = camera->heading & 0xFFFF;
  // The product is 64-bit because heading times T can pass the 32-bit range. With T 1200 and a
  // screen 800 wide, heading 16384 gives 300 - 80 = 220, so the walk below stops at piece 2 and
  // xStart is 200 - 220 = -20. Heading 0 gives -80, wrapped to 1120.
  int32_t off = static_cast<int32_t>(static_cast<int64_t>(heading) * T / 65536) - (sw - 640) / 2;
  if (off < 0) off += T;
  const int first = gHoleInfo ? gHoleInfo->firstHorizonPiece % kHorizonPieces : 0;
  off += gHorizon.before[first];
  if (off >= T) off -= T;
  if (off < 0) off = 0;
  int p = 0;
  while (p < kHorizonPieces - 1 && gHorizon.through[p] < off) ++p;
  const int32_t xStart = gHorizon.before[p] - off;

  const float e = gHorizonLevel.frozen ? gHorizonLevel.elevation
                                       : (gHoleInfo ? gHoleInfo->horizonElevation / 65536.0f : 0.0f);
  const int32_t w = view[2] - view[0];
  // Zero when the eye stands at its usual height above the focus; otherwise it shifts the horizon
  // point by the difference.
  const float lift = camera->focus.z + kEyeRise - camera->eyeHeight;
  int32_t y;
  if (useGivenLine && !gHorizonLevel.frozen) {
    // The elevation raises the given line by 3 rows per unit at full width and proportionally less
    // in a narrower view.
    y = givenY - static_cast<int32_t>(std::floor(static_cast<float>(w) * e / static_cast<float>(sw) * 3.0f)) - view[1];
  } else {
    float b = lift;
    if (camera->focal != 0.0f) b += (static_cast<float>(w) * kElevationScale / static_cast<float>(sw)) * e / camera->focal;
    const Vec3 s = Camera::Perspective(camera, {0.0f, b, kHorizonDepth});
    int32_t sx;
    Camera::CameraToScreen(camera, s, &sx, &y);
  }
  // Runs after y is known: the row is projected back to a height at the same depth, and the
  // elevation formula above is solved for e. Later draws then reproduce this level from the camera
  // and ignore a given line.
  if (gHorizonLevel.capture) {
    const Vec3 s = {0.0f, camera->screenCentreYf - static_cast<float>(y), kHorizonDepth};
    const Vec3 k = Camera::Unperspective(camera, s);
    if (w > 0) gHorizonLevel.elevation = (k.y - lift) * (static_cast<float>(sw) * camera->focal) / (static_cast<float>(w) * kElevationScale);
    gHorizonLevel.frozen = true;
    gHorizonLevel.capture = false;
  }

  int32_t top;
  // Pieces of no width add nothing; a bounded walk cannot run forever.
  const int kMaxPieces = kHorizonPieces * (sw / T + 3);
  if (view[0] == 0 && view[2] == sw) {
    top = y - gHorizon.height;
    int32_t x = xStart;
    for (int n = 0; n < kMaxPieces && x < sw; ++n, p = (p + 1) % kHorizonPieces) {
      const Brush& b = gHorizonPieces[p];
      if (b.lockedShape) putshape(b.lockedShape, x, top);
      // The ground starts at this piece's own lower edge, since top comes from piece 0's height
      // and the others may differ.
      const int32_t band[4] = {x, top + b.height, x + b.width, view[3]};
      FillHorizonGround(colour, depth, p, band, view, 1);
      x += b.width;
    }
  } else {
    const float s = static_cast<float>(view[3] - view[1]) / static_cast<float>(sh);
    // Floor rather than a cast, because xStart is often negative: -21 at half scale must give -11,
    // not -10.
    int32_t x = static_cast<int32_t>(std::floor(static_cast<float>(xStart) * s)) + view[0];
    top = y + view[1] - static_cast<int32_t>(std::floor(static_cast<float>(gHorizon.height) * s));
    for (int n = 0; n < kMaxPieces && x < view[2]; ++n, p = (p + 1) % kHorizonPieces) {
      const Brush& b = gHorizonPieces[p];
      const int32_t pw = static_cast<int32_t>(static_cast<float>(b.width) * s);
      const int32_t ph = static_cast<int32_t>(static_cast<float>(b.height) * s);
      if (b.lockedShape && pw > 0 && ph > 0) scaleshape(pw, ph, b.lockedShape, x, top);
      const int32_t band[4] = {x, top + ph, x + pw, view[3]};
      FillHorizonGround(colour, depth, p, band, view, 0);
      // Advancing by the truncated width that was drawn keeps neighbouring pieces touching.
      x += pw;
    }
  }
  // Sky fills only the rows above the pieces: a line at 242 with pieces 50 high leaves rows 0 to
  // 191. It stops at the view's bottom when the panorama lies below it.
  if (top > view[1]) {
    const int32_t bottom = top < view[3] ? top : view[3];
    fillrect(view[0], view[1], view[2] - view[0], bottom - view[1], gHorizon.sky);
  }
  setclip(clip[0], clip[1], clip[2], clip[3]);
}
