#include "course/render/render_scratch.h"

#include <algorithm>

#include "app/util/memory.h"
#include "course/terrain/terrain.h"

RenderScratch gRenderScratch;

namespace {

// The usual block sizes and flush limits.
constexpr uint32_t kColourBlock = 0x32000, kColourLimit = 0x29cc0;
constexpr uint32_t kDepthBlock = 0x23000, kDepthLimit = 0x20120;
constexpr uint32_t kSpriteBlock = 0x7800, kSpriteLimit = 0x6b80;
constexpr uint32_t kDepthStagingBlock = 0x5000, kDepthStagingLimit = 0x46a0;
// A staged object sprite takes 16 bytes of each staging list; the walk
// stages the objects of at most eight grid rows between two tests.
constexpr uint32_t kStagedBytes = 16;

void* UsualAlloc(uint32_t bytes) { return AllocPtr(bytes, 0); }
void UsualFree(void* p) { FreePtr(p); }
const ScratchAllocator kUsual = {UsualAlloc, UsualFree};
const ScratchAllocator* gAllocator = &kUsual;

uint32_t gUsualColourLimit = kColourLimit, gUsualDepthLimit = kDepthLimit;

// A block of at least the usual size whose bytes after the limit hold
// one row's records.
void Size(uint32_t usualBlock, uint32_t usualLimit, uint64_t rowBytes, uint32_t* bytes, uint32_t* limit) {
  const uint64_t headroom = std::max<uint64_t>(usualBlock - usualLimit, rowBytes);
  *limit = usualLimit;
  *bytes = static_cast<uint32_t>(std::max<uint64_t>(usualBlock, usualLimit + headroom));
}

template <class T>
void Release(T*& p) {
  if (p) gAllocator->free(p);
  p = nullptr;
}

}  // namespace

ErrorCode AllocRenderScratch() {
  FreeRenderScratch();
  RenderScratch& s = gRenderScratch;
  const int32_t w = gCellArrayWidth > 0 ? gCellArrayWidth : 0, h = gCellArrayHeight > 0 ? gCellArrayHeight : 0;
  s.width = w;
  s.height = h;
  // The longest row of any walk is the grid's longer side.
  const uint64_t longest = static_cast<uint64_t>(std::max(w, h)) + 1;
  Size(kColourBlock, kColourLimit, longest * kCellColourBytes, &s.colourBytes, &s.colourLimit);
  Size(kDepthBlock, kDepthLimit, longest * kCellDepthBytes, &s.depthBytes, &s.depthLimit);
  // Most objects of any eight grid rows: every point of them.
  const uint64_t objects = 8 * longest * kStagedBytes;
  Size(kSpriteBlock, kSpriteLimit, objects, &s.spriteBytes, &s.spriteLimit);
  Size(kDepthStagingBlock, kDepthStagingLimit, objects, &s.depthStagingBytes, &s.depthStagingLimit);
  gUsualColourLimit = s.colourLimit;
  gUsualDepthLimit = s.depthLimit;
  s.rowFlagCount = static_cast<uint32_t>(w + h);
  s.colourList = static_cast<uint8_t*>(gAllocator->alloc(s.colourBytes));
  s.depthList = static_cast<uint8_t*>(gAllocator->alloc(s.depthBytes));
  s.spriteStaging = static_cast<uint8_t*>(gAllocator->alloc(s.spriteBytes));
  s.depthStaging = static_cast<uint8_t*>(gAllocator->alloc(s.depthStagingBytes));
  s.columnTable = static_cast<int32_t*>(gAllocator->alloc(static_cast<uint32_t>(w + 1) * 8));
  s.rowTable = static_cast<int32_t*>(gAllocator->alloc(static_cast<uint32_t>(h + 1) * 8));
  s.rowFlags = static_cast<uint8_t*>(gAllocator->alloc(std::max<uint32_t>(s.rowFlagCount, 1)));
  if (!s.colourList || !s.depthList || !s.spriteStaging || !s.depthStaging || !s.columnTable || !s.rowTable ||
      !s.rowFlags) {
    // A part-way failure keeps nothing: what was had goes back at once.
    FreeRenderScratch();
    return ERR_MEMORY_FULL;
  }
  return ERR_NONE;
}

void FreeRenderScratch() {
  RenderScratch& s = gRenderScratch;
  Release(s.colourList);
  Release(s.depthList);
  Release(s.spriteStaging);
  Release(s.depthStaging);
  Release(s.columnTable);
  Release(s.rowTable);
  Release(s.rowFlags);
  s = RenderScratch{};
}

void SetScratchAllocator(const ScratchAllocator* a) { gAllocator = a ? a : &kUsual; }

void SetRenderListLimits(uint32_t colourLimit, uint32_t depthLimit) {
  RenderScratch& s = gRenderScratch;
  s.colourLimit = colourLimit ? std::min(colourLimit, gUsualColourLimit) : gUsualColourLimit;
  s.depthLimit = depthLimit ? std::min(depthLimit, gUsualDepthLimit) : gUsualDepthLimit;
}
