// The terrain view's per-hole scratch: the colour and depth display lists,
// the two sprite staging lists, the projection tables and the row flags.
// Made once per hole after the grid is known, freed before the next hole
// and at the end of the round. Primary thread only.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"

struct RenderScratch {
  uint8_t* colourList;
  uint8_t* depthList;
  uint8_t* spriteStaging;
  uint8_t* depthStaging;
  int32_t* columnTable;  // (W + 1) pairs {x, depth}, 16.16
  int32_t* rowTable;     // (H + 1) pairs
  uint8_t* rowFlags;     // W + H bytes
  // Where the frame flushes; the bytes from each limit to its block's end
  // hold the records of the row under way.
  uint32_t colourBytes, colourLimit;
  uint32_t depthBytes, depthLimit;
  uint32_t spriteBytes, spriteLimit;
  uint32_t depthStagingBytes, depthStagingLimit;
  uint32_t rowFlagCount;
  int32_t width, height;  // the grid the tables were made for
};
extern RenderScratch gRenderScratch;

// The bytes the records of one terrain cell can take in each list (a
// pattern record and a decal; a depth mask record).
constexpr uint32_t kCellColourBytes = 56 + 24;
constexpr uint32_t kCellDepthBytes = 36;

// All seven blocks for the grid InitHoleGrid set; ERR_MEMORY_FULL when any
// fails, and then none is kept.
ErrorCode AllocRenderScratch();
void FreeRenderScratch();
// How the scratch gets and returns its blocks: the utility layer's pointer
// blocks, unless a test puts its own pair here.
struct ScratchAllocator {
  void* (*alloc)(uint32_t bytes);
  void (*free)(void* block);
};
void SetScratchAllocator(const ScratchAllocator* allocator);  // null: the usual one
// Lowers the colour and depth flush limits (0 puts the usual ones back);
// for tests that make a frame flush often.
void SetRenderListLimits(uint32_t colourLimit, uint32_t depthLimit);
