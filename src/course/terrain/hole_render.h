// What the renderer reads of a loaded hole: the grids and tables published
// while the hole is played (LockHoleGrids .. UnlockHoleGrids), the colour
// classes and shade palettes that texture the terrain, and the horizon: a
// panorama of twelve pieces behind the terrain, the ground below it and the
// sky above it. The hole description and the hole loader fill the tables.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/util/error_box.h"
#include "app/util/memory.h"

struct Camera;
struct Window;

constexpr int kColourClasses = 19;  // lie classes 0..15, stripes 16, stripe blends 17 and 18
constexpr int kStripeClass = 16;
constexpr int kShadeLevels = 16;
constexpr int kHorizonPieces = 12;
// A class texture: a 64 x 64 shape of palette indices, its 16-byte header
// first.
constexpr int kClassTextureSide = 64;
constexpr uint32_t kClassTextureShapeBytes = 16 + 64 * 64;
// A shade palette: 256 RGB565 entries, little-endian; entry 255 is the key
// colour.
constexpr int kPaletteEntries = 256;
constexpr uint16_t kPaletteKeyColour = 0xF81F;

struct ColourClass {
  const uint8_t* texture;  // the class texture's shape, null when none
  uint32_t detail;         // 1: drawn with its texture close up
  char name[5];            // the texture's four-character name
};

struct LieTextureSet {
  MemHandle bank;        // the lie texture bank, locked while held
  uint8_t* bankData;
  uint8_t* palettes[kShadeLevels + 1];  // entry data of "pl01".."pl16"; the 17th repeats the 16th
  ColourClass classes[kColourClasses];
};
extern LieTextureSet gLieTextures;
// The average colour of each class's texture through each shade palette.
extern uint32_t gLieMapColours[kColourClasses][kShadeLevels];
extern Brush gPinFlagBrush;

// The ground below horizon piece k: class 0 takes the hole's default.
struct HorizonGround {
  uint8_t colourClass, shade;
};
extern HorizonGround gHorizonGround[kHorizonPieces];
constexpr int kHorizonNameSize = 32;
extern char gHorizonName[kHorizonNameSize];
// 0: the panorama placed from the camera alone; 1 and 2: at the horizon line
// the terrain view finds.
extern int32_t gHorizonMode;

extern Brush gHorizonPieces[kHorizonPieces];
struct HorizonTotals {
  int32_t before[kHorizonPieces];   // width of the pieces before piece k
  int32_t through[kHorizonPieces];  // width of the pieces up to and with k
  int32_t total;
  int32_t height;  // the first piece's
  uint16_t sky;    // RGB565 of piece 0's first pixel
};
extern HorizonTotals gHorizon;

// Publishes the loaded hole for the queries and the renderer. 0, or
// ERR_INVALID_HANDLE (nothing published, nothing left locked) when the
// HoleInfo block cannot be locked, a lie map or the object table is
// missing, or the grids do not fit the hole's size.
ErrorCode LockHoleGrids();
void UnlockHoleGrids();
bool HoleGridsLocked();

// Locks the pieces and sums their widths; the first error of a lock.
ErrorCode PrepareHorizon();

// Draws the panorama, its ground and the sky into view {x0, y0, x1, y1} of
// the colour window (and water's depth into the depth window when given).
void DrawHorizon(const Camera* camera, Window* colour, Window* depth, const int32_t view[4], int useGivenLine,
                 int32_t givenY);
// The ground band {left, top, right, bottom} below piece k, clipped to the
// view; bottom is the view's.
void FillHorizonGround(Window* colour, Window* depth, int k, const int32_t band[4], const int32_t view[4],
                       int fullWidth);

// The horizon level: captured at the next draw and then kept until reset.
void CaptureHorizonLevel();
void FreezeHorizonLevel();
void ResetHorizonLevel();
struct HorizonLevel {
  bool capture, frozen;
  float elevation;
};
extern HorizonLevel gHorizonLevel;
