/*
 * Builds a shape in one zeroed block, header and rows first and an optional palette part behind
 * them, and wraps it in a library Window. CreateBitmapBuffer sizes the block with the two part
 * functions, so a caller can work out the same total beforehand. Buffers made in a handle are also
 * entered in a mutex-guarded list, which FreeBitmapBuffer searches to choose between releasing a
 * handle and freeing a pointer.
 */
#include "app/util/bitmap_buffer.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "app/util/offscreen.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"

namespace {

// Buffers made in a handle: the handle is unlocked and freed with the
// buffer, since the block is not a pointer block that FreePtr could take.
struct HandleBuffer {
  Window* window;
  MemHandle handle;
};
std::mutex gHandleLock;
std::vector<HandleBuffer> gHandleBuffers;

uint8_t paletteCode(int paletteDepth) {
  switch (paletteDepth) {
    case 16: return CLUT_16BIT;
    case 24: return CLUT_RGB888;
    default: return CLUT_32BIT;
  }
}

bool hasPalette(int depth, int paletteDepth) {
  return depth == 8 && (paletteDepth == 16 || paletteDepth == 24 || paletteDepth == 32);
}

}  // namespace

uint32_t BitmapPixelPartBytes(int width, int height, int depth) {
  return 16u + static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * static_cast<uint32_t>(depth / 8);
}

// A 16-bit palette takes 16 + 256 * 2 = 528 bytes; without a palette the 0 also tells
// CreateBitmapBuffer to write no palette header.
uint32_t BitmapPalettePartBytes(int depth, int paletteDepth) {
  return hasPalette(depth, paletteDepth) ? 16u + 256u * static_cast<uint32_t>(paletteDepth / 8) : 0u;
}

Window* CreateBitmapBuffer(int16_t width, int16_t height, int depth, int paletteDepth, uint16_t memClass,
                           MemHandle* handleOut) {
  if (width <= 0 || height <= 0 || (depth != 8 && depth != 16 && depth != 24 && depth != 32)) return nullptr;
  const uint32_t pixelPart = BitmapPixelPartBytes(width, height, depth);
  const uint32_t palettePart = BitmapPalettePartBytes(depth, paletteDepth);
  const uint32_t total = pixelPart + palettePart;

  uint8_t* block = nullptr;
  MemHandle handle = 0;
  if (handleOut) {
    handle = AllocHandle(total, memClass);
    if (!handle) return nullptr;
    block = static_cast<uint8_t*>(LockHandle(handle));
    if (!block) {
      FreeHandle(handle);
      return nullptr;
    }
  } else {
    block = static_cast<uint8_t*>(AllocPtr(total, memClass));
    if (!block) return nullptr;
  }
  ZeroBytes(block, static_cast<int32_t>(total));

  block[0] = bpptotype(depth);
  // Offset from the block's start to the palette part: 16 + 4 * 4 = 32 for a 4 x 4 buffer. It
  // stays zero when there is no palette.
  if (palettePart) putleint(block + 1, pixelPart, 3);
  putleint(block + 4, static_cast<uint32_t>(width), 2);
  putleint(block + 6, static_cast<uint32_t>(height), 2);
  if (palettePart) {
    uint8_t* pal = block + pixelPart;
    pal[0] = paletteCode(paletteDepth);
    putleint(pal + 4, 256, 2);
    putleint(pal + 6, 1, 2);
  }

  Window* w = makeshapewindow(block, kBufferMemType);
  if (!w) {
    // No window refers to the block yet, so it must be released here, in the way it was obtained.
    if (handleOut) {
      UnlockHandle(handle);
      FreeHandle(handle);
    } else {
      FreePtr(block);
    }
    return nullptr;
  }
  w->bpp = static_cast<uint8_t>(shapebpp(block));
  w->pitch = shaperowbytes(block);
  w->type = bpptotype(w->bpp);
  // The caller's handle is written only once everything has succeeded; a failed call leaves it
  // untouched.
  if (handleOut) {
    *handleOut = handle;
    std::lock_guard<std::mutex> hold(gHandleLock);
    gHandleBuffers.push_back({w, handle});
  }
  return w;
}

void FreeBitmapBuffer(Window* window) {
  if (!window) return;
  MemHandle handle = 0;
  {
    std::lock_guard<std::mutex> hold(gHandleLock);
    for (auto it = gHandleBuffers.begin(); it != gHandleBuffers.end(); ++it) {
      if (it->window == window) {
        handle = it->handle;
        // The entry goes with its buffer, or a later window at the same address would match a
        // stale handle.
        gHandleBuffers.erase(it);
        break;
      }
    }
  }
  if (window->base) {
    if (handle) {
      UnlockHandle(handle);
      FreeHandle(handle);
    } else {
      FreePtr(window->base);
    }
    window->base = nullptr;
  }
  disposewindow(window);
}

void FillClut16(uint8_t* record, uint16_t colour) {
  if (!record) return;
  // Copied as bytes, so the record needs no 16-bit alignment.
  for (int i = 0; i < 255; ++i) std::memcpy(record + 16 + 2 * i, &colour, 2);
}
