// Conversion of shapes between pixel formats: row converters for drawing,
// and whole-shape conversion through a chain of steps.
#pragma once
#include <cstdint>

// (source pixels, destination pixels, count of pixels)
using RowConverter = void (*)(const uint8_t* src, uint8_t* dst, int32_t count);

// Format index of a type code (0 4-bit .. 7 15-bit swapped), -1 when the
// type cannot be converted.
int convertformat(uint8_t type);
// Format index of a depth: 4, 8, 15, 16, 24, 32; anything else 0.
int depthformat(int bpp);

// Single-step converter from the shape's type to the target type, with its
// palette tables prepared; 0 when the conversion takes more than one step.
RowConverter findrowconverter(const uint8_t* shape, uint8_t target, int keepkey);

// A new shape block of the given type; the caller frees it with gfxpurge.
uint8_t* convertshapetype(const uint8_t* shape, uint8_t type, int useremap, int keepkey);
uint8_t* convertshapeto(const uint8_t* shape, uint8_t type);
uint8_t* convertshapebpp(const uint8_t* shape, int bpp);

// The 32-bit palette prepared for palette shapes: the shape's colour table
// read as A8R8G8B8 (entry 255 0 unless the table sets it), or the library
// palette when the shape has none.
void shapepalette32(const uint8_t* shape, uint32_t out[256]);

// 32-bit colour to 16 and 15 bits; the key-keeping forms turn alpha below
// 64 into 0 and a black result into 1.
uint16_t argb32to16(uint32_t c, int keepkey);
uint16_t argb32to15(uint32_t c, int keepkey);
