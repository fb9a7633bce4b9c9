#include "app/ui/advmenu.h"

#include <cstring>

#include "app/util/memory.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/uv.h"
#include "lib/sys/byteorder.h"

uint8_t* unpackuv(const uint8_t* data, uint32_t size) {
  if (!data || size < UV_HEADER_BYTES) return nullptr;
  if (getle32(data) != 0x54475170u && getbe32(data) != 0x4D555666u) return nullptr;
  const int width = getle16(data + 8);
  const int height = getle16(data + 10);
  const int quality = data[12];
  const uint32_t bytes = SHAPE_HEADER_BYTES + static_cast<uint32_t>(width) * height * 4;
  uint8_t* shape = static_cast<uint8_t*>(AllocPtr(bytes, 0));
  if (!shape) return nullptr;
  std::memset(shape, 0, SHAPE_HEADER_BYTES);
  shape[0] = bpptotype(32);
  putle16(shape + 4, static_cast<uint32_t>(width));
  putle16(shape + 6, static_cast<uint32_t>(height));
  uvinitvideodecoder(32, 0xFF);
  uvsetquality(quality);

  uint8_t* pixels = shape + SHAPE_HEADER_BYTES;
  const int pitch = width * 4;
  uint32_t block[UV_MACROBLOCK * UV_MACROBLOCK];
  uint32_t at = UV_HEADER_BYTES;
  for (int y = 0; y < height; y += UV_MACROBLOCK) {
    for (int x = 0; x < width; x += UV_MACROBLOCK) {
      // A file cut short ends the walk: never read past what was given.
      if (at >= size) return shape;
      const int m = data[at];
      if (size - at - 1 < static_cast<uint32_t>(m)) return shape;
      const uint8_t* p = data + at + 1;
      at += 1 + m;
      // Blocks cut by the picture's edge go through a scratch block so that
      // only their pixels inside the picture are stored.
      const bool whole = x + UV_MACROBLOCK <= width && y + UV_MACROBLOCK <= height;
      uint8_t* dst = whole ? pixels + static_cast<size_t>(y) * pitch + x * 4 : reinterpret_cast<uint8_t*>(block);
      const int dpitch = whole ? pitch : UV_MACROBLOCK * 4;
      auto s8 = [](uint8_t b) { return static_cast<int>(static_cast<int8_t>(b)); };
      if (m > 12)
        uvdecodeblock(p, m, dst, dpitch);
      else if (m == 3)
        uvdecodedcblock(s8(p[0]), s8(p[0]), s8(p[0]), s8(p[0]), s8(p[1]), s8(p[2]), dst, dpitch);
      else if (m == 6)
        uvdecodedcblock(s8(p[0]), s8(p[1]), s8(p[2]), s8(p[3]), s8(p[4]), s8(p[5]), dst, dpitch);
      else if (m == 12)
        uvdecodedcblock(s8(p[0]), s8(p[2]), s8(p[4]), s8(p[6]), s8(p[8]), s8(p[10]), dst, dpitch);
      else
        continue;
      if (!whole) {
        const int w = width - x < UV_MACROBLOCK ? width - x : UV_MACROBLOCK;
        const int h = height - y < UV_MACROBLOCK ? height - y : UV_MACROBLOCK;
        for (int r = 0; r < h; ++r)
          std::memcpy(pixels + static_cast<size_t>(y + r) * pitch + x * 4, block + r * UV_MACROBLOCK, w * 4);
      }
    }
  }
  return shape;
}
