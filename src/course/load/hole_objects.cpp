/*
 * Holds the hole's object types and derives two things from them: a private 8-bit copy of each
 * type's own image for collisions, and the footprints on the cell grid. MarkObjectFootprints walks
 * the fine cells and passes each home cell to PlaceObjectFootprint, which takes the reaches and
 * the image from gHoleObjectTable. The table must therefore be filled before either footprints or
 * pictures are made. Releasing a type drops its picture together with its images.
 */
#include "course/load/hole_objects.h"

#include <vector>

#include "course/load/hole_data.h"
#include "lib/gfx/shape.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"

HoleObject gHoleObjectTable[kHoleObjectTypes];
ObjectPicture gObjectPictureTable[kHoleObjectTypes];

namespace {

// The pixels of each picture, owned here so that no picture points into a
// handle that the memory system may move or free.
std::vector<uint8_t> gPicturePixels[kHoleObjectTypes];

bool HoldsImage(const Brush& b) { return b.image != 0 || b.packedImage != 0; }

// The swap gives the pixel memory back, which clear() need not do. BuildPicture calls this first,
// so each of its early returns leaves the type without a picture.
void ClearPicture(int id) {
  gObjectPictureTable[id] = ObjectPicture{};
  std::vector<uint8_t>().swap(gPicturePixels[id]);
}

// The picture of a type's own unpacked 8-bit image; none when the shape's
// rows do not fit the block that holds it.
void BuildPicture(int id) {
  ClearPicture(id);
  const HoleObject& o = gHoleObjectTable[id];
  if (o.alias != 0 || !o.image.image) return;
  LockedHandle block(o.image.image);
  if (!block.data || block.bytes < SHAPE_HEADER_BYTES || block.data[0] != SHAPE_8BIT) return;
  const int32_t width = getle16(block.data + 4), height = getle16(block.data + 6);
  const uint64_t bytes = uint64_t(width) * uint64_t(height);
  if (width <= 0 || height <= 0 || bytes > block.bytes - SHAPE_HEADER_BYTES) return;
  gPicturePixels[id].assign(block.data + SHAPE_HEADER_BYTES, block.data + SHAPE_HEADER_BYTES + bytes);
  ObjectPicture& pic = gObjectPictureTable[id];
  pic.width = width;
  pic.height = height;
  pic.stride = width;
  pic.centreColumn = o.image.hotX;
  pic.baseRow = o.image.hotY;
  pic.pixels = gPicturePixels[id].data();
  pic.pixelBytes = uint32_t(bytes);
}

}  // namespace

void BuildObjectPictures() {
  for (int id = 0; id < kHoleObjectTypes; ++id) BuildPicture(id);
}

ErrorCode MarkObjectFootprints() {
  LockedHandle info(gHoleInfoHandle);
  if (!FineCellsHeld() || info.bytes < sizeof(HoleInfo)) return ERR_INVALID_HANDLE;
  auto* hole = reinterpret_cast<HoleInfo*>(info.data);
  if (hole->width != gGridWidth || hole->height != gGridHeight) return ERR_INVALID_HANDLE;
  LockedHandle cells(gHoleData.cells[0]);
  TerrainCell* c = cells.Cells();
  const int32_t n = gGridWidth * gGridHeight;
  for (int32_t k = 0; k < n; ++k) {
    const uint8_t b = c[k].object;
    // Links are written into the same cells this loop is still walking. Their flag bit keeps a
    // link ahead of the walk from being taken for another object.
    if (b == 0 || (b & kFootprintFlag) || IsPinFlag(b)) continue;
    PlaceObjectFootprint(hole, c, k, b);
  }
  return ERR_NONE;
}

void PlaceObjectFootprint(HoleInfo* info, TerrainCell* cells, int32_t homeCell, uint8_t id) {
  const int32_t w = info->width, h = info->height;
  if (w < 1 || h < 1 || homeCell < 0 || homeCell >= w * h || id >= kHoleObjectTypes) return;
  if (id >= gObjectIdLimit) gObjectIdLimit = id + 1;
  if (IsTeeAim(id)) info->teeAimCells[id - TEE_AIM_1] = homeCell;
  const HoleObject& type = gHoleObjectTable[id];
  if (!HoldsImage(type.image)) return;

  // Reaches of 2 and 4 give k = 5: a disc of radius 5 cells, cut off at the grid's edges.
  const int32_t k = (type.leftReach > type.rightReach ? type.leftReach : type.rightReach) + 1;
  const int32_t i = homeCell % w, j = homeCell / w;
  const int32_t j0 = j - k < 0 ? 0 : j - k, j1 = j + k > h - 1 ? h - 1 : j + k;
  const int32_t i0 = i - k < 0 ? 0 : i - k, i1 = i + k > w - 1 ? w - 1 : i + k;
  for (int32_t jj = j0; jj <= j1; ++jj)
    for (int32_t ii = i0; ii <= i1; ++ii) {
      if ((i - ii) * (i - ii) + (j - jj) * (j - jj) > k * k) continue;
      TerrainCell& cell = cells[ii + jj * w];
      if (cell.object != 0) continue;  // the home cell, or claimed by an earlier object
      // The bits point back toward the home cell. For a home at column 10, row 10, the cell at
      // column 9, row 12 gets kLinkNextColumn and kLinkPrevRow.
      uint8_t link = kFootprintFlag;
      if (jj < j) link |= kLinkNextRow;
      if (jj > j) link |= kLinkPrevRow;
      if (ii < i) link |= kLinkNextColumn;
      if (ii > i) link |= kLinkPrevColumn;
      cell.object = link;
    }
}

void ReleaseHoleObject(HoleObject* o) {
  if (o >= gHoleObjectTable && o < gHoleObjectTable + kHoleObjectTypes) ClearPicture(int(o - gHoleObjectTable));
  if (o->alias == 0) {
    if (HoldsImage(o->image)) Brush::Free(&o->image);
    if (HoldsImage(o->insetImage)) Brush::Free(&o->insetImage);
  }
  // Shared images belong to the other type.
  o->image = Brush{};
  o->insetImage = Brush{};
  o->alias = 0;
  // The map image has an alias of its own, so it may be owned here even when the main image was
  // shared.
  if (o->mapAlias == 0 && HoldsImage(o->mapImage)) Brush::Free(&o->mapImage);
  o->mapImage = Brush{};
  o->mapAlias = 0;
}
