// Run-length sub-cell masks and the pool that stores each mask once.
//
// A mask covers the 256 sub-cells of a cell (16 rows of 16, rows in rising
// v, sub-cells in rising u) as code bytes of runs: bits 0-6 the length
// (1..127 when encoded), bit 7 set for a run inside the mask. A mask wholly
// inside is FF FF 82, wholly outside 7F 7F 02. Pictures are the 256 bytes
// of one cell's sub-cells.
//
// The pool replaces the hole's .QMD while it is open: its byte 0 is never a
// mask, so that offset 0 can mean "no mask".
#pragma once
#include <cstdint>

#include "app/util/error_box.h"

constexpr int kSubCells = 256;
// Largest code of one mask: a run for every sub-cell.
constexpr int kMaxMaskCodes = 256;

// The runs of bytes equal to value become set runs, the others clear runs.
// Writes at most kMaxMaskCodes bytes; returns how many.
int32_t EncodeMask(const uint8_t* picture, uint8_t value, uint8_t* output);
// The same with nonzero bytes set and zero bytes clear.
int32_t EncodePresenceMask(const uint8_t* picture, uint8_t* output);
// Sets value in every sub-cell of a set run; reads at most codeBytes bytes.
void DecodeMask(uint8_t* picture, const uint8_t* codes, uint32_t codeBytes, uint8_t value);
// The code bytes of one mask: counted until their runs reach 256 sub-cells.
// 0 when the available bytes end first.
uint32_t MaskLength(const uint8_t* codes, uint32_t available);

constexpr int32_t kPoolStartBytes = 75000;
constexpr int32_t kPoolGrowthBytes = 25000;
constexpr int32_t kPoolStartOffsets = 5000;

struct MaskPool {
  bool open;
  uint8_t* bytes;      // the locked pool, the handle gHoleData.masks
  int32_t used;        // bytes in use, 1 when empty
  int32_t capacity;
  int32_t* offsets;    // of every stored mask, in the order stored
  int32_t offsetCapacity;
  int32_t maskCount;
  int32_t reuseCount;  // requests answered with a mask already stored
  int32_t recordedSize;          // the pool's used bytes after the last conversion
  int32_t recordedPatternBytes;  // the size of the .QM2 the last conversion made
};
extern MaskPool gMaskPool;

// Opens an empty pool in place of the current .QMD and offset list.
// ERR_MEMORY_FULL leaves both as they were.
ErrorCode ResetMaskPool();
// The offset of an identical stored mask, else stores the n code bytes and
// returns their offset. 0 when no pool is open or memory runs out.
int32_t AddMask(const uint8_t* codes, int32_t n);
// Trims the pool to its used bytes; it becomes the hole's .QMD (unlocked)
// and the pool closes.
void FinishMaskPool();
// Frees the offset list and forgets the pool and what the last conversion
// recorded (the .QMD handle is the hole's to free).
void ReleaseMaskPool();
