// The font writer of the data-set builder: FNT images with a 1-bit or 4-bit
// glyph sheet, and glyphs rasterized with FreeType from TrueType fonts.
//
// Image layout (little-endian): "FNT" and a version character; the record
// count at 0x0A; flags at 0x0E; x and y offsets, the two line-height parts
// at 0x10..0x13; the offset of the 11-byte character records (sorted by
// code) at 0x14; the offset of the glyph sheet shape at 0x1C.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct FontGlyph {
  uint16_t code = 0;
  uint8_t width = 0, height = 0;
  uint16_t sheetx = 0, sheety = 0;
  int8_t advance = 0, xoffset = 0, yoffset = 0;
};

struct FontImage {
  char version = 'A';
  uint16_t flags = 0;  // (flags & 3) == 2: double-byte strings
  int8_t xoffset = 0, yoffset = 0;
  int8_t lineheight1 = 0, lineheight2 = 0;
  int depth = 1;  // 1 or 4 bits a pixel
  uint16_t sheetwidth = 0, sheetheight = 0;
  std::vector<uint8_t> sheet;  // one value a pixel, row by row: 0/1, or 0..15
  std::vector<FontGlyph> glyphs;
};

// The image's bytes; empty when it is inconsistent (unsorted codes, a glyph
// off the sheet or not on its byte boundary, a sheet of the wrong size).
std::vector<uint8_t> fontbytes(const FontImage& font);
// Writes it (temporary name, then renamed); false on any failure.
bool writefont(const std::string& path, const FontImage& font);

// Rasterizes the characters first..last of a TrueType font at pixelsize
// into a font image of the given depth. False with a message in error when
// FreeType is missing, the file cannot be read or a glyph does not fit.
bool rasterizefont(const std::string& ttf, int pixelsize, int depth, uint16_t first, uint16_t last, FontImage* out,
                   std::string* error);

// The DejaVu font file of the system for a family ("DejaVuSans",
// "DejaVuSans-Bold", ...), or "" when it is not installed.
std::string dejavupath(const std::string& family);

// The game's fonts: DATA/FONTS/<name> for each, and the main font at the
// installation root. False after a message on standard error.
bool writegamefonts(const std::string& root);

}  // namespace mkdata
