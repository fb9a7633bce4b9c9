// The shape-bank writer of the data-set builder (".fsh" files).
//
// A bank is 16 header bytes ("SHPI", the bank's size, the entry count, 0;
// little-endian), a directory of four-byte names and offsets, then each
// record on a 4-byte boundary: its 16-byte header, its pixel rows (or one
// packed block of them), then its attached blocks (extra blocks first, the
// colour table last), each header's next-block offset leading to the next.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct ShapeImage {
  std::string name;  // four bytes in the directory: cut or padded with spaces
  uint8_t type = 0;  // a SHAPE_ or CLUT_ code (lib/sys/shape_types.h)
  uint16_t width = 0, height = 0;
  int16_t centrex = 0, centrey = 0;  // the hot spot
  int16_t posx = 0, posy = 0;        // the stored position
  bool translucent = false;          // bit 6 of header byte 13
  bool packed = false;               // pixels stored as one code 0x10 block
  std::vector<uint8_t> pixels;       // rows as the type lays them out
  // An attached colour table (type 0 for none): its type and entry bytes.
  uint8_t cluttype = 0;
  uint16_t clutcount = 0;
  std::vector<uint8_t> clutentries;
  // Other attached blocks, each given from its type byte on; the writer
  // fills in their next-block offsets.
  std::vector<std::vector<uint8_t>> extrablocks;
};

// Row bytes of a type: what the game's shaperowbytes gives.
size_t rowbytes(uint8_t type, uint16_t width);

// Images of the types the game uses. Pixels are given row by row, left to
// right, one value a pixel.
ShapeImage shape16(const std::string& name, uint16_t w, uint16_t h, const std::vector<uint16_t>& rgb565);
ShapeImage shape32(const std::string& name, uint16_t w, uint16_t h, const std::vector<uint32_t>& argb);
// 8-bit indices with the image's own colour table (CLUT_32BIT, A8R8G8B8 entries);
// an empty palette leaves the image to the bank's "!pal" entry, which must
// then come after it in the bank.
ShapeImage shape8(const std::string& name, uint16_t w, uint16_t h, const std::vector<uint8_t>& index,
                  const std::vector<uint32_t>& palette);
// 4-bit values 0..15. Shapes and windows keep the left pixel in the low
// nibble; font glyph sheets keep it in the high nibble.
enum class Nibbles { lowfirst, highfirst };
ShapeImage shape4(const std::string& name, uint16_t w, uint16_t h, const std::vector<uint8_t>& value, Nibbles order);
// 1-bit pixels (0 or not), the leftmost in the high bit of each byte.
ShapeImage shape1(const std::string& name, uint16_t w, uint16_t h, const std::vector<uint8_t>& bit);
// A palette entry ("!pal"): a colour-table record of CLUT_32BIT entries.
ShapeImage paletteshape(const std::string& name, const std::vector<uint32_t>& argb);
// The same with CLUT_16BIT (R5G6B5) entries.
ShapeImage palette16shape(const std::string& name, const std::vector<uint16_t>& rgb565);

// One record with its attached blocks.
std::vector<uint8_t> shaperecord(const ShapeImage& image);
// The whole bank; empty when an image's pixels do not match its size.
std::vector<uint8_t> shapebankbytes(const std::vector<ShapeImage>& images);
// Writes the bank (temporary name, then renamed); false on any failure.
bool writeshapebank(const std::string& path, const std::vector<ShapeImage>& images);

}  // namespace mkdata
