// Type codes of shapes and of their colour-table blocks: the first byte of
// every shape header. The low 7 bits are the code; bit 7 marks packed pixel
// data. They sit this low because bpptotype (byteorder.h) maps depths to them.
#pragma once
#include <cstdint>

constexpr uint8_t SHAPE_PACKED = 0x80;     // pixel data is one packed block
constexpr uint8_t SHAPE_TYPE_MASK = 0x7F;  // the code without the packed bit

// Pixel formats that windows have too (the results of bpptotype).
constexpr uint8_t SHAPE_1BIT = 0x79;   // eight pixels a byte
constexpr uint8_t SHAPE_4BIT = 0x7A;   // two palette indices a byte
constexpr uint8_t SHAPE_8BIT = 0x7B;   // one palette index a byte
constexpr uint8_t SHAPE_15BIT = 0x7E;  // x1R5G5B5
constexpr uint8_t SHAPE_16BIT = 0x78;  // R5G6B5
constexpr uint8_t SHAPE_24BIT = 0x7F;  // blue, green, red bytes
constexpr uint8_t SHAPE_32BIT = 0x7D;  // A8R8G8B8

// Pixel formats found only in shape data, converted when drawn. The _WORD
// ones are the formats above with rows padded to whole 16-bit words; that
// family runs from SHAPE_4BIT_WORD to SHAPE_1BIT_WORD, SHAPE_15BIT_SWAPPED
// among them.
constexpr uint8_t SHAPE_4444 = 0x6D;  // A4R4G4B4
constexpr uint8_t SHAPE_4BIT_WORD = 0x40;
constexpr uint8_t SHAPE_8BIT_WORD = 0x41;
constexpr uint8_t SHAPE_15BIT_SWAPPED = 0x42;  // red and blue exchanged, word rows
constexpr uint8_t SHAPE_24BIT_WORD = 0x43;
constexpr uint8_t SHAPE_1BIT_WORD = 0x44;

// Colour-table (CLUT) blocks: the palette of a 4- or 8-bit shape, with the
// entry count as the block's width.
constexpr uint8_t CLUT_RGB666 = 0x22;       // 3 bytes: red, green, blue, each 0..63
constexpr uint8_t CLUT_15SWAPPED = 0x23;    // 2 bytes: 16-bit, red and blue exchanged
constexpr uint8_t CLUT_RGB888 = 0x24;       // 3 bytes: red, green, blue, each 0..255
constexpr uint8_t CLUT_16BIT = 0x29;        // 2 bytes: R5G6B5
constexpr uint8_t CLUT_32BIT = 0x2A;        // 4 bytes: A8R8G8B8
constexpr uint8_t CLUT_16BIT_ALPHA = 0x2C;  // 4 bytes: R5G6B5 low, alpha in the top byte
