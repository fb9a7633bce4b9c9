// The colour list's scenery and figures (object sprites, the pin flag, a
// scaled brush, an alpha image) and the depth list's records (depth quads,
// mask-split depth quads, sprite and flag silhouettes).
//
// A silhouette reuses the sprite's own image: the object's colour table is
// filled with the depth code for the draw and restored afterwards. At most
// one table is replaced at a time; consecutive entries of one object pay for
// one save and one restore.
#include <cstring>

#include "app/res/brush.h"
#include "app/util/bitmap_buffer.h"
#include "app/util/cursor.h"
#include "course/load/hole_objects.h"
#include "course/render/mask_patterns.h"
#include "course/render/raster_context.h"
#include "course/render/triangle_fill.h"
#include "course/terrain/terrain.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/fixed.h"

namespace {

constexpr uint32_t kFlagstickRgb = 0xd9c111;

// The object's image for an entry; null when there is none to draw.
Brush* ObjectImage(uint32_t ref) {
  const uint32_t id = ref & 0xff;
  if (!gHoleObjects || id >= static_cast<uint32_t>(kHoleObjectTypes)) return nullptr;
  HoleObject& o = gHoleObjects[id];
  Brush* b = (ref & kInsetImage) ? &o.insetImage : &o.image;
  return b->lockedShape && b->colourTable ? b : nullptr;
}

int32_t CentreX(const uint8_t* shape) { return getle16s(shape + 8); }
int32_t CentreY(const uint8_t* shape) { return getle16s(shape + 10); }

// rotateshape: the library's filtered draw into the rectangle whose top left
// is the hot spot less the scaled centre.
void DrawFiltered(const uint8_t* shape, int32_t x, int32_t y, int32_t width, int32_t height, int32_t scale) {
  scaleshapesmooth(shape, x - fixmul(scale, CentreX(shape)), y - fixmul(scale, CentreY(shape)), width, height);
}

// Puts back the replaced table and takes the new one's colours aside.
void ReplaceColourTable(uint8_t* table, uint16_t depth) {
  uint8_t* current = ReplacedColourTable();
  if (current != table) {
    RestoreColourTable();
    TakeColourTable(table);
  }
  FillClut16(table, depth);
}

bool EntriesInPool(const SpriteBatchRecord* r) {
  return r->first < kSpriteEntrySlots && r->count <= kSpriteEntrySlots - r->first;
}

}  // namespace

uint32_t DrawSpriteBatch(const uint8_t* record) {
  const auto* r = reinterpret_cast<const SpriteBatchRecord*>(record);
  StepWaitCursor();
  if (!EntriesInPool(r)) return sizeof *r;
  for (uint32_t i = 0; i < r->count; ++i) {
    const SpriteEntry& e = gSpriteEntries[r->first + i];
    Brush* b = ObjectImage(e.object);
    if (!b) continue;
    if (e.scale == 0) scaleshapetranshot(e.width, e.height, b->lockedShape, e.x, e.y);
    else DrawFiltered(b->lockedShape, e.x, e.y, e.width, e.height, e.scale);
  }
  return sizeof *r;
}

uint32_t DrawSpriteBatchDepth(const uint8_t* record) {
  const auto* r = reinterpret_cast<const SpriteBatchRecord*>(record);
  StepWaitCursor();
  if (!EntriesInPool(r)) return sizeof *r;
  for (uint32_t i = 0; i < r->count; ++i) {
    const SpriteDepthEntry& e = gSpriteDepthEntries[r->first + i];
    Brush* b = ObjectImage(e.object);
    if (!b) continue;
    ReplaceColourTable(b->colourTable, static_cast<uint16_t>(e.depth));
    // Silhouettes are always drawn unfiltered.
    scaleshapetranshot(e.width, e.height, b->lockedShape, e.x, e.y);
  }
  return sizeof *r;
}

uint32_t DrawPinFlag(const uint8_t* record) {
  const auto* r = reinterpret_cast<const PinFlagRecord*>(record);
  const uint8_t* shape = nullptr;
  int32_t width = r->width;
  Brush* brush = gRasterInputs.pinFlagBrush;
  if ((gRaster.keepFlag == 1 || gRaster.keepFlag == 2) && brush) {
    if (!brush->lockedShape || brush->height <= 0) return sizeof *r;
    shape = brush->lockedShape;
    width = static_cast<int32_t>(static_cast<uint32_t>(r->height) * static_cast<uint32_t>(brush->width) /
                                 static_cast<uint32_t>(brush->height));
  } else if (Brush* b = ObjectImage(PIN_FLAG1)) {
    shape = b->lockedShape;
  }
  if (!shape) return sizeof *r;
  if (r->scale != 0) {
    DrawFiltered(shape, r->x, r->y, width, r->height, r->scale);
    return sizeof *r;
  }
  scaleshapetranshot(width, r->height, shape, r->x, r->y);
  drawline(r->x, r->y - 1, r->x, r->y - r->height + 1, argbtopixel(kFlagstickRgb));
  return sizeof *r;
}

uint32_t DrawPinFlagDepth(const uint8_t* record) {
  const auto* r = reinterpret_cast<const PinFlagDepthRecord*>(record);
  Brush* b = ObjectImage(PIN_FLAG1);
  if (!b) return sizeof *r;
  const auto depth = static_cast<uint16_t>(r->depth);
  RestoreColourTable();
  ReplaceColourTable(b->colourTable, depth);
  const int32_t width = fixmul(r->height * 65536, gHoleObjects[PIN_FLAG1].widthFactor) >> 16;
  scaleshapetranshot(width, r->height, b->lockedShape, r->x, r->y);
  drawline(r->x, r->y - 1, r->x, r->y - r->height + 1, depth);
  return sizeof *r;
}

uint32_t DrawBrushRecord(const uint8_t* record) {
  const auto* r = reinterpret_cast<const BrushRecord*>(record);
  Brush* b = r->brush < kRecordImageSlots ? gRecordBrushes[r->brush] : nullptr;
  if (b && gRaster.targetBuffer) {
    Rect drawn;
    Brush::DrawScaledIfLoaded(b, gRaster.targetBuffer, &drawn, r->width, r->height, r->x, r->y, &gRaster.view);
    // The brush drawing selects windows of its own.
    setwindow(gRaster.targetWindow);
  }
  return sizeof *r;
}

uint32_t DrawAlphaShapeRecord(const uint8_t* record) {
  const auto* r = reinterpret_cast<const AlphaShapeRecord*>(record);
  const uint8_t* shape = r->shape < kRecordImageSlots ? gRecordShapes[r->shape] : nullptr;
  if (shape) drawshapealpha(shape, r->x, r->y);
  return sizeof *r;
}

uint32_t DrawDepthQuad(const uint8_t* record) {
  const auto* r = reinterpret_cast<const DepthQuadRecord*>(record);
  FillFlatTriangle(&currentwindow, &r->p[0].x, r->depth);
  FillFlatTriangle(&currentwindow, &r->p[1].x, r->depth);
  return sizeof *r;
}

uint32_t DrawDepthMaskQuad(const uint8_t* record) {
  const auto* r = reinterpret_cast<const DepthMaskQuadRecord*>(record);
  // Kinds 5, 6 and 7 are the detail kinds; in depth they have the sizes and
  // edges of 0, 3 and 4.
  static const uint8_t kMakers[8] = {0, 1, 2, 3, 4, 0, 3, 4};
  PatternInputs in{};
  if (!gLieMasks || r->mask1 >= gLieMaskBytes || r->kind > 7) return sizeof *r;
  in.mask1 = gLieMasks + r->mask1;
  in.mask1Bytes = gLieMaskBytes - r->mask1;
  if (r->mask2 && r->mask2 < gLieMaskBytes) {
    in.mask2 = gLieMasks + r->mask2;
    in.mask2Bytes = gLieMaskBytes - r->mask2;
  }
  in.texels[0] = gPatternSource0;
  in.texels[1] = gPatternSource1;
  in.texels[2] = in.mask2 ? gPatternSource1 : nullptr;
  in.orientation = r->orientation;
  const int32_t* coords = nullptr;
  const uint8_t* image = TerrainPatternMakers[kMakers[r->kind]](in, &coords);
  uint16_t palette[256] = {};
  palette[0] = r->depthA;
  palette[1] = r->depthB;
  FillTexturedTriangle(&currentwindow, &r->p[0].x, image, coords, palette, 0);
  FillTexturedTriangle(&currentwindow, &r->p[1].x, image, coords + 2, palette, 0);
  return sizeof *r;
}
