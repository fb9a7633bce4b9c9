#include "course/render/raster_context.h"

#include <cstddef>
#include <cstring>

#include "app/util/offscreen.h"
#include "course/render/mask_patterns.h"
#include "course/render/triangle_fill.h"
#include "course/terrain/hole_render.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/window.h"

DisplayList gColourList;
DisplayList gDepthList;
RasterInputs gRasterInputs;
SpriteEntry gSpriteEntries[kSpriteEntrySlots];
SpriteDepthEntry gSpriteDepthEntries[kSpriteEntrySlots];
Brush* gRecordBrushes[kRecordImageSlots];
const uint8_t* gRecordShapes[kRecordImageSlots];
RasterContext gRaster;
uint8_t gPatternSource0[4096];
uint8_t gPatternSource1[4096];
const ShadeBlock* gShadeBlock;

namespace {

// The slot of the depth list's replaced colour table, its saved entries and
// the dummy it points at when no table is replaced, so that restoring is
// always safe.
uint8_t gClutDummy[kColourTableBytes];
uint8_t gClutSaved[kColourTableBytes];
uint8_t* gClutSlot = gClutDummy;

ShadeBlock gShadeBlockStore;

// The palettes as they are now, side by side; null when one is missing.
const ShadeBlock* CopyShadeBlock() {
  for (const uint16_t* p : gRasterInputs.shadePalettes)
    if (!p) return nullptr;
  for (int l = 0; l <= kRasterShadeLevels; ++l)
    std::memcpy(gShadeBlockStore.px + 256 * l, gRasterInputs.shadePalettes[l], 512);
  return &gShadeBlockStore;
}

using RecordRoutine = uint32_t (*)(const uint8_t*);

struct RoutineEntry {
  RecordRoutine run;
  uint32_t bytes;  // the record's own length, before any overlay
};

const RoutineEntry kRoutines[static_cast<int>(Routine::Count)] = {
    {nullptr, 0},
    {DrawNoiseQuad, sizeof(TerrainQuadRecord)},
    {DrawTexturedQuad, sizeof(TerrainQuadRecord)},
    {DrawShadedNoiseQuad, sizeof(TerrainQuadRecord)},
    {DrawShadedNoiseQuadDithered, sizeof(TerrainQuadRecord)},
    {DrawShadedTexturedQuad, sizeof(TerrainQuadRecord)},
    {DrawShadedTexturedQuadDithered, sizeof(TerrainQuadRecord)},
    {DrawPatternQuad, sizeof(PatternQuadRecord)},
    {DrawShadedPatternQuad, sizeof(PatternQuadRecord)},
    {DrawShadedPatternQuadDithered, sizeof(PatternQuadRecord)},
    {DrawSpriteBatch, sizeof(SpriteBatchRecord)},
    {DrawPinFlag, sizeof(PinFlagRecord)},
    {DrawBrushRecord, sizeof(BrushRecord)},
    {DrawAlphaShapeRecord, sizeof(AlphaShapeRecord)},
    {DrawDepthQuad, sizeof(DepthQuadRecord)},
    {DrawDepthMaskQuad, sizeof(DepthMaskQuadRecord)},
    {DrawSpriteBatchDepth, sizeof(SpriteBatchRecord)},
    {DrawPinFlagDepth, sizeof(PinFlagDepthRecord)},
};

// A quad's overlay data must fit in the list too.
uint32_t OverlayBytes(const uint8_t* record, uint32_t routine) {
  if (routine < static_cast<uint32_t>(Routine::DrawNoiseQuad) ||
      routine > static_cast<uint32_t>(Routine::DrawShadedPatternQuadDithered))
    return 0;
  uint32_t overlay;
  std::memcpy(&overlay, record + offsetof(TerrainQuadRecord, overlay), 4);
  return overlay == kOverlayDecal ? sizeof(DecalOverlayRecord) : 0;
}

}  // namespace

uint8_t* ReplacedColourTable() { return gClutSlot; }

void RestoreColourTable() {
  std::memcpy(gClutSlot + 16, gClutSaved + 16, 512);
  gClutSlot = gClutDummy;
}

void TakeColourTable(uint8_t* table) {
  std::memcpy(gClutSaved + 16, table + 16, 512);
  gClutSlot = table;
}

uint32_t RunDisplayList(const uint8_t* base, const uint8_t* end) {
  // The fillers step their edges in single-precision float with SSE, so no
  // precision mode needs setting around the run.
  const uint8_t* p = base;
  while (p && p < end) {
    const size_t left = static_cast<size_t>(end - p);
    if (left < 4) break;
    uint32_t routine;
    std::memcpy(&routine, p, 4);
    if (routine == 0 || routine >= static_cast<uint32_t>(Routine::Count)) break;
    const RoutineEntry& r = kRoutines[routine];
    if (left < r.bytes || left < r.bytes + OverlayBytes(p, routine)) break;
    const uint32_t len = r.run(p);
    if (len == 0) break;
    p += len;
  }
  return static_cast<uint32_t>(p ? p - base : 0);
}

void ClearDepthTarget(const Camera*, OffscreenBuffer* target, const Rect* view, int inset, uint8_t depthMode) {
  if (target && target->zbuffer && view) {
    setwindow(target->zbuffer);
    fillrect(view->left, view->top, view->right - view->left, view->bottom - view->top,
             inset ? kClearDepthInset : kClearDepthMain);
    gClutSlot = gClutDummy;
    releasewindow();
  }
  if (depthMode == 2) {
    std::memset(gPatternSource0, 0, sizeof gPatternSource0);
    std::memset(gPatternSource1, 1, sizeof gPatternSource1);
  }
}

void SetupRasterContext(const Camera* camera, OffscreenBuffer* colourTarget, OffscreenBuffer* depthTarget,
                        const Rect* view, uint8_t keepFlag, uint8_t depthMode) {
  gRaster.targetBuffer = colourTarget;
  gRaster.targetWindow = colourTarget ? colourTarget->window : nullptr;
  if (view) gRaster.view = *view;
  gRaster.keepFlag = keepFlag;
  ResetPatternImages();
  // Without a horizon line from the walk the panorama is placed from the
  // camera alone, behind everything the lists will draw. Its water goes
  // into the depth codes only where the view marks water (the main view).
  if (gHorizonMode == 0 && camera && view && colourTarget && colourTarget->window) {
    const int32_t v[4] = {view->left, view->top, view->right, view->bottom};
    Window* depth = depthMode == 2 && depthTarget ? depthTarget->zbuffer : nullptr;
    DrawHorizon(camera, colourTarget->window, depth, v, 0, 0);
  }
}

void PublishRasterInputs() {
  for (int c = 0; c < kRasterClasses; ++c) {
    gRasterInputs.classTextures[c] = gLieTextures.classes[c].texture;
    gRasterInputs.classDetail[c] = gLieTextures.classes[c].detail;
  }
  // The palettes are little-endian RGB565, the order of every machine the
  // game builds for.
  for (int l = 0; l <= kRasterShadeLevels; ++l)
    gRasterInputs.shadePalettes[l] = reinterpret_cast<const uint16_t*>(gLieTextures.palettes[l]);
  gRasterInputs.pinFlagBrush = &gPinFlagBrush;
}

void WithdrawRasterInputs() { gRasterInputs = RasterInputs{}; }

void RunColourList(const Camera*, OffscreenBuffer* colourTarget, const Rect*) {
  if (!colourTarget || !colourTarget->window) return;
  gRaster.targetBuffer = colourTarget;
  gRaster.targetWindow = colourTarget->window;
  setwindow(gRaster.targetWindow);
  gShadeBlock = CopyShadeBlock();
  RunDisplayList(gColourList.base, gColourList.end);
  gShadeBlock = nullptr;
  releasewindow();
}

void RunDepthList(const Camera*, OffscreenBuffer* depthTarget, const Rect*, int) {
  if (!depthTarget || !depthTarget->zbuffer) return;
  gRaster.targetBuffer = depthTarget;
  gRaster.targetWindow = depthTarget->zbuffer;
  setwindow(gRaster.targetWindow);
  RunDisplayList(gDepthList.base, gDepthList.end);
  RestoreColourTable();
  releasewindow();
}

void EndRasterContext(uint8_t) {}
