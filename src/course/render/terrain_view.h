// The terrain view: one view of the loaded hole from a camera, drawn far to
// near into a colour target and, when given, its depth target. The walk
// goes over the grid in an order fixed by the heading's octant so that far
// cells come first (no sorting), picks the level of detail of each band of
// rows by its depth, and writes terrain records into the colour and depth
// display lists, which the rasterizer runs at the end of the frame or when
// a list fills at a row end. Needs the render scratch of the loaded hole.
// Primary thread only.
#pragma once
#include <cstdint>

#include "app/util/rect.h"
#include "course/render/raster_context.h"

struct Camera;
struct OffscreenBuffer;

// Draws the view. rect is already clipped to the targets; depthMode 2 (main
// view) marks water in the depth codes, 0 (inset) does not. Figure flags
// name the scene figures the view may carry.
void RenderTerrainView(Camera* camera, OffscreenBuffer* colour, OffscreenBuffer* depth, const Rect* rect,
                       uint8_t keepFlag, uint8_t inset, uint8_t figureFlags, uint8_t depthMode);

// The focal that object sprites (trees, the pin, the cup) take their size
// from, held while a dialog turns and moves its preview camera, so that the
// hole's scenery keeps one size between the dialog's renders. Capture makes
// the next frame keep its camera's focal; freeze makes every later frame
// size its sprites by the kept focal (once one is kept); reset lets go of
// both. The terrain and the sprites' anchors always follow the camera's own
// focal.
struct SpriteScaleHold {
  bool capture, frozen;
  int32_t focal;  // 16.16; 0 while none is kept
};
extern SpriteScaleHold gSpriteScale;
void CaptureSpriteScale();
void FreezeSpriteScale();
void ResetSpriteScale();

// What the last frame did, for tests and the benchmark.
struct TerrainFrameStats {
  int32_t firstStep;    // the level the walk began at
  uint32_t stepsDrawn;  // OR of the steps that emitted cells
  int32_t cells;        // cells emitted
  int32_t flushes;      // list runs before the frame's end
};
extern TerrainFrameStats gTerrainFrameStats;

// The heading's octant 0..7: octant 0 is 337.5 to 22.5 degrees.
int HeadingOctant(int32_t heading);

// A camera-space point {x, height, depth} (16.16) to a screen point; depth
// 0 or less gives the off-screen markers; the result saturates to int16.
struct CameraPointFixed {
  int32_t x, height, depth;
};
ScreenVertex ProjectVertex(const CameraPointFixed& p, int32_t centreX, int32_t centreY, int32_t eyeHeight,
                           int32_t focal);
// The depth code of a depth in 16.16 yards, with the view's bias.
uint16_t DepthCode(int32_t depth, uint16_t bias);
// False unless -400 <= x <= right + 400 and -400 <= y <= bottom + 400.
bool OutsideGuardBand(int32_t x, int32_t y, const Rect& view);

// The walk over a W x H grid at one level, for tests and the frame.
struct TerrainWalk {
  int kind;  // 1 rows of constant j, 2 of constant i, 3..6 diagonals
  int32_t di, dj, d2i, d2j;
  int32_t ci, cj, si, sj, ei, ej, ti, tj;
  int32_t maxI, maxJ;
  int32_t rewind;
  int32_t lastVisible;  // linear index, -1 when none
  bool done;
};
// The octant's walk at step s (1, 2, 4, 8) over a W x H grid.
void SetUpWalk(TerrainWalk* walk, int octant, int32_t width, int32_t height, int32_t step);
// True when a new row has begun or the walk is done.
bool AdvanceCell(TerrainWalk* walk, int32_t width);
void StartRowAtVisibleCell(TerrainWalk* walk);
void SkipToRowEnd(TerrainWalk* walk, int32_t width);
void JumpToRowEnd(TerrainWalk* walk);
// Halves the steps and moves back the rewind count of rows, for the next
// finer level of a W x H grid.
void StepToFinerLevel(TerrainWalk* walk, int32_t width, int32_t height);

// Emitter inputs of one cell: its walk position and the level in force.
struct CellEmitState {
  int32_t ci, cj, step, shift;
  const struct TerrainCell* cells;  // the level's array
  int32_t rowWidth;                 // its cells across
  int32_t rowCount;                 // its rows (0: not bounded)
  const uint8_t* detail;            // the level's detail map
  uint32_t detailBytes;
  bool stripes;
  bool waterMarking;
  uint16_t depthBias;
  bool nearFill;  // the near fill routines are installed
};
// Writes the colour records of the cell whose four screen points are in
// the record at colour; returns the bytes written (32, 56, +24 for a decal).
uint32_t EmitCellColour(const CellEmitState& s, uint8_t* colour);
// The depth record of the colour records just written; returns its bytes.
uint32_t EmitCellDepth(const CellEmitState& s, const uint8_t* colour, int32_t depth, uint8_t* out);
// True when the quad keeps its corner order (split along corners 1-2).
bool CellSplitTest(int32_t ci, int32_t cj, int32_t step);
