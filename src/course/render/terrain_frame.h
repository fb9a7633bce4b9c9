// The state of the terrain view's frame under way, shared by the walk
// (terrain_view.cpp) and the objects and scene figures it stages beside the
// terrain rows (terrain_objects.cpp). Reset at the start of every frame.
// Primary thread only.
#pragma once
#include <cstdint>

#include "app/util/rect.h"
#include "course/render/terrain_view.h"

struct Camera;
struct OffscreenBuffer;

struct TerrainFrame {
  Camera* camera;
  OffscreenBuffer* colour;
  OffscreenBuffer* depth;
  Rect view;
  uint8_t keepFlag, inset, depthMode, figureFlags;
  int32_t centreX, centreY, eyeHeight, focal, nearDepth, focusHeight;
  int32_t spriteFocal;  // what the object sprites' sizes are worked from
  int32_t W, H;
  const int32_t* column;  // pairs {x, depth}
  const int32_t* row;
  int32_t extent;  // the cell depth extent at the current step
  TerrainWalk walk;
  int32_t step, shift;
  int32_t limit, next1, next2, fineLimit;
  bool farZone, firstRow, nearVisible;
  bool record1, record2, backdropDrawn;
  int32_t horizonLine, horizonSum, horizonCount;
  CellEmitState emit;
  uint8_t* colourCursor;
  uint8_t* depthCursor;

  // The objects: the octant and its cell list, the row cursors, the first
  // visible cell of the row under way.
  int octant;
  const uint8_t* cellList;
  uint32_t cellListBytes, cellLines;
  uint32_t objectRow;  // line-table entry of the next grid row
  uint32_t flagRow;    // row-flag byte of the next grid row
  int32_t firstVisibleI, firstVisibleJ;
  int32_t spriteMinSize;
  // Staging generations, as slots of the sprite pools: the write mark and
  // the three older ones (g3 the oldest).
  uint32_t stageW, stageG1, stageG2, stageG3;
  uint32_t stageLimit;
  // Image slots the frame's figure records took.
  uint32_t brushSlots, shapeSlots;
};
extern TerrainFrame gTerrainFrame;

// Runs the lists so far and starts them again (the overflow flush); the
// staged sprites not yet due move down to the start of their pools.
void FlushTerrainLists();

// The walk order's row index of cell (i, j) in an octant's walk.
uint32_t WalkRowIndex(int octant, int32_t i, int32_t j, int32_t width, int32_t height);

// Per frame: the octant's list, the cursors at the walk's first cell, the
// staging marks; marks the figures' rows when the frame carries any.
void BeginFrameObjects();
// After a terrain row: the oldest sprite generation reaches the lists and
// the objects of the row's step grid rows are staged.
void WalkRowObjects();
// The figures of the next step row-flag bytes.
void EmitSceneFigures();
void FlushSpriteRows();
// A row passed over without drawing: the cursors move on by the step.
void SkipObjectRows();
// Before the lists run at the end of the frame: the figures still marked
// and every staged generation.
void EndFrameObjects();
// After a flush: the staged sprites not yet due move to the pools' start.
void CompactSpriteStaging();
void UnlockFrameObjects();
