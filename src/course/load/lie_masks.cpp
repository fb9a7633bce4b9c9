/*
 * Turns a cell's sub-cell picture into run codes and back, and keeps the encoded masks in one
 * growing byte pool. A pool lives from ResetMaskPool through any number of AddMask calls to
 * FinishMaskPool, and its block stays locked all that time because gMaskPool.bytes points into it.
 * The block itself is held in gHoleData.masks, so whoever frees that handle must first close the
 * pool with FinishMaskPool or ReleaseMaskPool.
 */
#include "course/load/lie_masks.h"

#include <cstring>

#include "app/util/memory.h"
#include "course/load/hole_data.h"
#include "course/terrain/terrain.h"

MaskPool gMaskPool = {};

namespace {

// Greedy encoder shared by both public forms, which differ only in the test they pass as inside. A
// run is cut at 127 because its length has seven bits, and the next code carries on with the same
// flag: 200 set sub-cells become 127 + 73, the codes FF C9.
template <typename Kind>
int32_t EncodeRuns(const uint8_t* picture, uint8_t* output, Kind inside) {
  int32_t n = 0;
  for (int k = 0; k < kSubCells;) {
    const bool set = inside(picture[k]);
    int run = 1;
    while (k + run < kSubCells && run < 127 && inside(picture[k + run]) == set) ++run;
    output[n++] = static_cast<uint8_t>(run | (set ? 0x80 : 0));
    k += run;
  }
  return n;
}

}  // namespace

int32_t EncodeMask(const uint8_t* picture, uint8_t value, uint8_t* output) {
  return EncodeRuns(picture, output, [value](uint8_t b) { return b == value; });
}

int32_t EncodePresenceMask(const uint8_t* picture, uint8_t* output) {
  return EncodeRuns(picture, output, [](uint8_t b) { return b != 0; });
}

void DecodeMask(uint8_t* picture, const uint8_t* codes, uint32_t codeBytes, uint8_t value) {
  // Sub-cells outside the set runs are not written, so the caller must fill the picture beforehand
  // if it needs a known background.
  ForEachMaskRun(codes, codeBytes, [&](uint32_t start, uint32_t n) { std::memset(picture + start, value, n); });
}

uint32_t MaskLength(const uint8_t* codes, uint32_t available) {
  uint32_t done = 0;
  for (uint32_t k = 0; k < available; ++k) {
    // Bit 7 is dropped because set and clear runs both cover sub-cells. A code of length 0 adds
    // nothing to the sum but still counts as a byte of the mask.
    done += codes[k] & 0x7F;
    if (done >= kSubCells) return k + 1;
  }
  return 0;
}

ErrorCode ResetMaskPool() {
  // Both blocks are obtained before anything old is freed, which is what lets a failure leave the
  // current masks and offsets in place.
  const MemHandle pool = AllocHandle(kPoolStartBytes, MEM_ZERO);
  auto* offsets = static_cast<int32_t*>(AllocPtr(kPoolStartOffsets * sizeof(int32_t), MEM_ZERO));
  auto* bytes = static_cast<uint8_t*>(LockHandle(pool));
  if (!bytes || !offsets) {
    if (pool) FreeHandle(pool);
    FreePtr(offsets);
    return ERR_MEMORY_FULL;
  }
  FreeHeldHandle(&gHoleData.masks);
  FreePtr(gMaskPool.offsets);
  gHoleData.masks = pool;
  gMaskPool.open = true;
  gMaskPool.bytes = bytes;
  // Byte 0 is skipped, so the first mask is stored at offset 1 and a result of 0 from AddMask can
  // never be a real offset.
  gMaskPool.used = 1;
  gMaskPool.capacity = kPoolStartBytes;
  gMaskPool.offsets = offsets;
  gMaskPool.offsetCapacity = kPoolStartOffsets;
  gMaskPool.maskCount = 0;
  gMaskPool.reuseCount = 0;
  return ERR_NONE;
}

int32_t AddMask(const uint8_t* codes, int32_t n) {
  MaskPool& p = gMaskPool;
  if (!p.open || n <= 0) return 0;
  // A linear search, so its cost rises with the number of stored masks. It compares n bytes from
  // each stored start, and the bound on at + n keeps the comparison within the used bytes.
  for (int32_t k = 0; k < p.maskCount; ++k) {
    const int32_t at = p.offsets[k];
    if (at + n <= p.used && std::memcmp(p.bytes + at, codes, static_cast<size_t>(n)) == 0) {
      ++p.reuseCount;
      return at;
    }
  }
  // The >= keeps at least one byte spare. With masks of 18 bytes, the 4167th would bring the use
  // to 1 + 75006 = 75007, so the pool first grows to 100000.
  if (p.used + n >= p.capacity) {
    int32_t capacity = p.capacity;
    while (p.used + n >= capacity) capacity += kPoolGrowthBytes;
    const MemHandle grown = AllocHandle(static_cast<uint32_t>(capacity), MEM_ZERO);
    auto* bytes = static_cast<uint8_t*>(LockHandle(grown));
    if (!bytes) {
      if (grown) FreeHandle(grown);
      return 0;
    }
    std::memcpy(bytes, p.bytes, static_cast<size_t>(p.used));
    FreeHandle(gHoleData.masks);
    gHoleData.masks = grown;
    // The old block is gone by now, so the cached address has to change together with the handle.
    p.bytes = bytes;
    p.capacity = capacity;
  }
  if (p.maskCount == p.offsetCapacity) {
    auto* offsets = static_cast<int32_t*>(AllocPtr(static_cast<uint32_t>(p.offsetCapacity) * 2 * sizeof(int32_t), 0));
    // Giving up here loses nothing: used and maskCount have not moved yet, and a pool enlarged
    // just above remains valid.
    if (!offsets) return 0;
    std::memcpy(offsets, p.offsets, static_cast<size_t>(p.maskCount) * sizeof(int32_t));
    FreePtr(p.offsets);
    p.offsets = offsets;
    p.offsetCapacity *= 2;
  }
  const int32_t at = p.used;
  p.offsets[p.maskCount++] = at;
  std::memcpy(p.bytes + at, codes, static_cast<size_t>(n));
  p.used += n;
  return at;
}

void FinishMaskPool() {
  MaskPool& p = gMaskPool;
  if (!p.open) return;
  // A refused copy keeps the larger pool, which holds the same masks.
  const MemHandle trimmed = AllocHandle(static_cast<uint32_t>(p.used), 0);
  auto* bytes = static_cast<uint8_t*>(LockHandle(trimmed));
  if (bytes) {
    std::memcpy(bytes, p.bytes, static_cast<size_t>(p.used));
    UnlockHandle(trimmed);
    FreeHandle(gHoleData.masks);
    gHoleData.masks = trimmed;
    p.capacity = p.used;
  } else {
    if (trimmed) FreeHandle(trimmed);
    UnlockHandle(gHoleData.masks);
  }
  // The extra entry keeps the request above zero bytes when no mask was stored. If the allocation
  // fails, the longer list simply stays in use.
  auto* offsets = static_cast<int32_t*>(AllocPtr(static_cast<uint32_t>(p.maskCount + 1) * sizeof(int32_t), 0));
  if (offsets) {
    std::memcpy(offsets, p.offsets, static_cast<size_t>(p.maskCount) * sizeof(int32_t));
    FreePtr(p.offsets);
    p.offsets = offsets;
    p.offsetCapacity = p.maskCount + 1;
  }
  // From here AddMask returns 0, while used, maskCount and the offsets remain readable until the
  // pool is reset or released.
  p.open = false;
  p.bytes = nullptr;
}

void ReleaseMaskPool() {
  if (gMaskPool.open) UnlockHandle(gHoleData.masks);
  FreePtr(gMaskPool.offsets);
  gMaskPool = MaskPool{};
}
