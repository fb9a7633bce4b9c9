// Shape records: a 16-byte little-endian header (type, offset of the next
// attached block, width, height, centre, stored position) followed by the
// pixel rows and any attached blocks, such as a colour table.
#pragma once
#include <cstdint>

constexpr int SHAPE_HEADER_BYTES = 16;
// Blocks a chain may hold, the record's own header included.
constexpr int kMaxChainBlocks = 256;

// Depth in bits of a type code (low 7 bits); 0 for an invalid code.
int shapetypebpp(uint8_t type);
int shapebpp(const uint8_t* shape);
// Bytes per pixel row; packed shapes are refused (fatal).
int shaperowbytes(const uint8_t* shape);
// The offset from a block to the next block of its chain: the upper three
// bytes of the block's first word, read as a signed 24-bit number (a link
// may point back to a colour table the bank shares; see linkshapeclut).
// 0 ends the chain.
int32_t shapenextblock(const uint8_t* block);
// The first colour-table block in the shape's chain (the shape itself when
// it is one), or 0.
const uint8_t* getshapeclut(const uint8_t* shape);
// Reads up to max entries of a colour-table block as A8R8G8B8.
void readclut32(const uint8_t* clut, uint32_t* out, int max);
