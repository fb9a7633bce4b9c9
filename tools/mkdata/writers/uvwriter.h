// The ".uv" still-picture writer of the data-set builder.
//
// A picture is a 16-byte header ("pQGT", 4 unused bytes, u16 width, u16
// height little-endian, the quality byte, 3 unused) and its 16x16
// macroblocks in rows from the top: each a mode byte m and m bytes. Blocks
// with no detail are written as DC colours (m = 3 or 6); the others as six
// quantised 8x8 DCT blocks in YCbCr 4:2:0 (m = 13 to 255).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// Quality the builder's pictures are written at: the quantiser's steps stay
// near those of a fine JPEG, and most detailed blocks fit the 255-byte limit.
constexpr int UV_DEFAULT_QUALITY = 85;

struct UvStats {
  int flatblocks = 0;   // m = 3
  int dcblocks = 0;     // m = 6
  int dctblocks = 0;    // m >= 13
  int trimmedblocks = 0;  // DCT blocks whose top frequencies were dropped to fit
};

// Encodes width x height pixels given as 0xRRGGBB words, row by row.
std::vector<uint8_t> encodeuv(int width, int height, const std::vector<uint32_t>& xrgb,
                              int quality = UV_DEFAULT_QUALITY, UvStats* stats = nullptr);
// Writes the bytes to path (a temporary name, then renamed); false on failure.
bool writeuvfile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace mkdata
