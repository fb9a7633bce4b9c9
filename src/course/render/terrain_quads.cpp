// The terrain quad routines: a cell of one colour class, or a boundary
// pattern of two or three, as two triangles, with the record's overlay run
// between and after them so that a shadow darkens only what its own quad
// has just drawn.
#include <cstring>

#include "course/render/mask_patterns.h"
#include "course/render/raster_context.h"
#include "course/render/triangle_fill.h"
#include "course/terrain/terrain.h"
#include "lib/gfx/window.h"

namespace {

// Draws one ground cell from a packed list record and returns how many bytes the record and its
// overlay take up. The public routines only choose a fill and a dither flag; TerrainQuad looks up
// a class texture, PatternQuad has an image composed from masks, and both end in DrawQuad.
// Palettes, textures and the target window come from globals that must be set up beforehand. The
// decal image and coordinates also pass through globals, so DecalOverlayFirst must run before
// DecalOverlaySecond for the same record.
enum class Fill { noise, textured, shadedNoise, shadedTextured };

// Views the vertices as a flat x, y, x, y list, which relies on ScreenVertex being two adjacent
// int16 values.
const int16_t* Corners(const ScreenVertex* p) { return &p->x; }

// Shades past the last level use the last palette. The entry itself may be null, which
// PalettesReady checks.
const uint16_t* FlatPalette(uint8_t shade) { return gRasterInputs.shadePalettes[shade < kRasterShadeLevels ? shade : kRasterShadeLevels - 1]; }

const uint8_t* ClassTexture(uint32_t c) { return c < kRasterClasses ? gRasterInputs.classTextures[c] : nullptr; }

// A mask of the hole by its .QMD offset, with the bytes from there to the
// end; null for an offset outside.
const uint8_t* MaskAt(uint32_t offset, uint32_t* bytes) {
  *bytes = 0;
  if (!gLieMasks || offset >= gLieMaskBytes) return nullptr;
  *bytes = gLieMaskBytes - offset;
  return gLieMasks + offset;
}

// Decal image and coordinates kept from the first part to the second.
const uint8_t* gDecalImage;
// Meaningful only while gDecalImage is set; a rejected decal leaves the old pointer here.
const int32_t* gDecalCoords;

void Triangle(Fill fill, const int16_t* v, const uint8_t* texture, const int32_t* coords, const int32_t* shades,
              uint8_t flatShade, int dither) {
  Window* w = &currentwindow;
  switch (fill) {
    case Fill::noise:
      FillNoiseTriangle(w, v, texture, FlatPalette(flatShade));
      break;
    case Fill::textured:
      FillTexturedTriangle(w, v, texture, coords, FlatPalette(flatShade), 0);
      break;
    case Fill::shadedNoise:
      // A set gShadeBlock replaces the shared palettes for shaded fills only; flat fills keep
      // using gRasterInputs.
      if (gShadeBlock) FillShadedNoiseTriangle(w, v, shades, texture, *gShadeBlock, dither);
      else FillShadedNoiseTriangle(w, v, shades, texture, gRasterInputs.shadePalettes, dither);
      break;
    case Fill::shadedTextured:
      if (gShadeBlock) FillShadedTexturedTriangle(w, v, shades, texture, coords, *gShadeBlock, dither);
      else FillShadedTexturedTriangle(w, v, shades, texture, coords, gRasterInputs.shadePalettes, dither);
      break;
  }
}

// A flat fill needs just its own palette, but a shaded fill is handed the whole set, so one
// missing entry stops it.
bool PalettesReady(Fill fill, uint8_t flatShade) {
  if (fill == Fill::noise || fill == Fill::textured) return FlatPalette(flatShade) != nullptr;
  for (const uint16_t* p : gRasterInputs.shadePalettes)
    if (!p) return false;
  return true;
}

// The two triangles and the overlay parts in their order; returns the
// record's length with its overlay.
uint32_t DrawQuad(const uint8_t* record, uint32_t recordBytes, const ScreenVertex* p, uint32_t overlay,
                  const uint8_t* shade, Fill fill, const uint8_t* texture, const int32_t* coords, int dither) {
  // Shades become 16.16 fixed point: 5 turns into 327680. The emitters write only shade[0] for a
  // flat cell, so the other three may be stale; the flat fills ignore this array.
  const int32_t shades[4] = {shade[0] * 65536, shade[1] * 65536, shade[2] * 65536, shade[3] * 65536};
  // Without a texture or palette the ground is skipped, yet overlays still run and the full length
  // is still returned.
  const bool draw = texture && PalettesReady(fill, shade[0]);
  // A decal's record sits directly behind the quad's, where EmitCellColour wrote it.
  const uint8_t* overlayData = record + recordBytes;
  if (draw) Triangle(fill, Corners(p), texture, coords, shades, shade[0], dither);
  if (overlay == kOverlayShadow) ShadowOverlayFirst(p);
  else if (overlay == kOverlayDecal) DecalOverlayFirst(overlayData);
  // Corners 1, 2 and 3, sharing the edge 1-2 with the first triangle. Coordinates are pairs, so
  // one corner on means two entries, while shades move by one.
  if (draw) Triangle(fill, Corners(p + 1), texture, coords ? coords + 2 : nullptr, shades + 1, shade[0], dither);
  uint32_t length = recordBytes;
  if (overlay == kOverlayShadow) length += ShadowOverlaySecond(p);
  else if (overlay == kOverlayDecal) length += DecalOverlaySecond(overlayData);
  return length;
}

uint32_t TerrainQuad(const uint8_t* record, Fill fill, int dither) {
  const auto* r = reinterpret_cast<const TerrainQuadRecord*>(record);
  const bool mapped = fill == Fill::textured || fill == Fill::shadedTextured;
  return DrawQuad(record, sizeof *r, r->p, r->overlay, r->shade, fill, ClassTexture(r->textureClass),
                  mapped ? PatternCoords(64, 0) : nullptr, dither);
}

uint32_t PatternQuad(const uint8_t* record, Fill fill, int dither) {
  const auto* r = reinterpret_cast<const PatternQuadRecord*>(record);
  PatternInputs in{};
  in.mask1 = MaskAt(r->mask1, &in.mask1Bytes);
  // Offset 0 means no second mask. An offset outside the masks also leaves null, and the cell is
  // then treated as a two-class pattern.
  if (r->mask2) in.mask2 = MaskAt(r->mask2, &in.mask2Bytes);
  bool ready = in.mask1 != nullptr && r->kind < 8;
  const int used = in.mask2 ? 3 : 2;
  // With two classes the third texture slot holds kNoClass, so it must not be looked up.
  for (int i = 0; i < used; ++i) {
    const uint8_t* t = ClassTexture(r->textures[i]);
    in.texels[i] = t ? t + 16 : nullptr;
    ready = ready && t;
    in.detail[i] = r->classes[i] < kRasterClasses && gRasterInputs.classDetail[r->classes[i]] != 0;
  }
  in.orientation = r->orientation;
  const uint8_t* image = nullptr;
  const int32_t* coords = nullptr;
  // The kind was checked against 8 before indexing this table. If anything was not ready, the null
  // image makes DrawQuad skip both triangles.
  if (ready) image = TerrainPatternMakers[r->kind](in, &coords);
  return DrawQuad(record, sizeof *r, r->p, r->overlay, r->shade, fill, image, coords, dither);
}

}  // namespace

uint32_t DrawNoiseQuad(const uint8_t* r) { return TerrainQuad(r, Fill::noise, 0); }
uint32_t DrawTexturedQuad(const uint8_t* r) { return TerrainQuad(r, Fill::textured, 0); }
uint32_t DrawShadedNoiseQuad(const uint8_t* r) { return TerrainQuad(r, Fill::shadedNoise, 0); }
uint32_t DrawShadedNoiseQuadDithered(const uint8_t* r) { return TerrainQuad(r, Fill::shadedNoise, 1); }
uint32_t DrawShadedTexturedQuad(const uint8_t* r) { return TerrainQuad(r, Fill::shadedTextured, 0); }
uint32_t DrawShadedTexturedQuadDithered(const uint8_t* r) { return TerrainQuad(r, Fill::shadedTextured, 1); }
uint32_t DrawPatternQuad(const uint8_t* r) { return PatternQuad(r, Fill::textured, 0); }
uint32_t DrawShadedPatternQuad(const uint8_t* r) { return PatternQuad(r, Fill::shadedTextured, 0); }
uint32_t DrawShadedPatternQuadDithered(const uint8_t* r) { return PatternQuad(r, Fill::shadedTextured, 1); }

void ShadowOverlayFirst(const ScreenVertex* quad) { DarkenTriangle(&currentwindow, Corners(quad)); }

uint32_t ShadowOverlaySecond(const ScreenVertex* quad) {
  DarkenTriangle(&currentwindow, Corners(quad + 1));
  // A shadow reuses the quad's corners and has no record of its own, so it adds no bytes.
  return 0;
}

void DecalOverlayFirst(const uint8_t* overlay) {
  const auto* d = reinterpret_cast<const DecalOverlayRecord*>(overlay);
  // Cleared first, so that a rejected record cannot make the second part redraw the previous
  // decal.
  gDecalImage = nullptr;
  uint32_t bytes = 0;
  const uint8_t* mask = MaskAt(d->mask, &bytes);
  if (!mask || d->kind > 2) return;
  gDecalImage = DecalMakers[d->kind](mask, bytes, d->orientation, &gDecalCoords);
  FillTexturedTriangle(&currentwindow, Corners(d->p), gDecalImage, gDecalCoords, nullptr, 1);
}

uint32_t DecalOverlaySecond(const uint8_t* overlay) {
  const auto* d = reinterpret_cast<const DecalOverlayRecord*>(overlay);
  if (gDecalImage) FillTexturedTriangle(&currentwindow, Corners(d->p + 1), gDecalImage, gDecalCoords + 2, nullptr, 1);
  // The size counts even when nothing was drawn, because the record still occupies the list.
  return sizeof(DecalOverlayRecord);
}
