// The object types of a hole (trees, pin flags, tee markers, the tee aiming
// markers) and their footprints on the cell grid.
//
// An object stands on the grid as its type id in the object byte of its
// home cell. After the cells are loaded every object is spread over a round
// footprint of neighbouring cells, each holding a link one step toward the
// home cell, so that ball physics finds the object a ball hits
// (FindObjectCell) while the renderer draws the image at the home cell.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/util/error_box.h"
#include "course/terrain/terrain.h"

constexpr int kHoleObjectTypes = 128;

// Type ids.
constexpr uint8_t TREE_0 = 0x20;  // TREE_0 .. TREE_35 are 0x20 + n
constexpr uint8_t TREE_35 = 0x43;
constexpr uint8_t PIN_FLAG1 = 0x50;
constexpr uint8_t PIN_FLAG2 = 0x51;
constexpr uint8_t PIN_FLAG3 = 0x52;
constexpr uint8_t TEE_AIM_1 = 0x53;
constexpr uint8_t TEE_AIM_2 = 0x54;
constexpr uint8_t TEE_AIM_3 = 0x55;
constexpr uint8_t TEE_AIM_4 = 0x56;
constexpr uint8_t TEE_START_1 = 0x57;
constexpr uint8_t TEE_START_2 = 0x58;
constexpr uint8_t TEE_START_3 = 0x59;
constexpr uint8_t TEE_START_4 = 0x5A;
constexpr uint8_t PIN_HOLE = 0x5B;

inline bool IsPinFlag(uint8_t id) { return id >= PIN_FLAG1 && id <= PIN_FLAG3; }
inline bool IsTeeAim(uint8_t id) { return id >= TEE_AIM_1 && id <= TEE_AIM_4; }

struct HoleObject {
  Brush image;       // the main image, loaded or shared from the alias type
  Brush insetImage;  // drawn instead of the main image in inset views when held
  Brush mapImage;    // the image on the overhead map
  int32_t height;       // 16.16 yards
  int32_t widthFactor;  // 16.16, image width / image height
  int32_t scaleFactor;  // 16.16, yards per pixel
  uint8_t leftReach, rightReach;  // yards from the hot spot to the image's edges
  int32_t alias;     // type whose main image this one shares, 0 for its own
  int32_t mapAlias;  // type whose map image this one shares, 0 for its own
  char name[12];     // image file name without folder and extension
};

// The hole's object types, by id (published as gHoleObjects).
extern HoleObject gHoleObjectTable[kHoleObjectTypes];

// Spreads every object of the loaded .QF1 cells over its footprint: each
// home cell in index order, pin flags left out (the cup is marked later).
// Raises gObjectIdLimit to cover every id met and records the tee aiming
// cells in HoleInfo. ERR_INVALID_HANDLE, with nothing changed, when the
// cells or the HoleInfo block are not held for the whole grid.
ErrorCode MarkObjectFootprints();
// One object: the free cells (object byte 0) within max(left reach, right
// reach) + 1 cells of its home get a link toward it. A type without an
// image has no footprint. A home cell or id outside the grid or the table
// does nothing.
void PlaceObjectFootprint(HoleInfo* info, TerrainCell* cells, int32_t homeCell, uint8_t id);

// Releases a type's images: its own are freed, shared ones only forgotten.
// Its collision picture goes with them.
void ReleaseHoleObject(HoleObject* object);

// The collision pictures of the types by id, published with the types by
// the grid lock: each a copy of its type's own 8-bit image (the key colour
// 0xFF clear), its foot at the image's hot spot. A type without an image of
// its own, or whose image is not a plain 8-bit shape, has none (and then
// never collides, but through the type it shares a picture with).
extern ObjectPicture gObjectPictureTable[kHoleObjectTypes];
// Builds every type's picture from its image; once for each loaded hole,
// after its description.
void BuildObjectPictures();
