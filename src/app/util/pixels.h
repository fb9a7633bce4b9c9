// Direct pixel work on plain 16-bit (RGB 5-6-5) and 8-bit bitmaps: the blits
// of small images, the bit-15 marks the overlay code uses, nearest palette
// colours, and the byte cursors records are packed with.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/util/rect.h"

struct PaletteEntry {
  uint8_t red, green, blue, spare;
};
static_assert(sizeof(PaletteEntry) == 4, "palettes are 256 entries of 4 bytes");

// Copies every non-zero source pixel to (x, y) onwards, clipped to the
// destination on all four sides. Rows are packed (pitch = width).
void BlitTransparent16(const uint16_t* src, int32_t srcWidth, int32_t srcHeight, int32_t x, int32_t y,
                       uint16_t* dst, int32_t dstWidth, int32_t dstHeight);

// Writes the colour wherever the mask byte is not 0xFF, clipped likewise.
void BlitMaskColour16(const uint8_t* mask, int32_t width, int32_t height, int32_t x, int32_t y,
                      uint16_t* dst, int32_t dstWidth, int32_t dstHeight, uint16_t colour);

// Index of the entry nearest to the colour by the sum of squared
// differences; the first of equal distances wins, an exact match ends the
// search.
int FindNearestColour(const PaletteEntry* palette, int count, int red, int green, int blue);
// The same, never choosing an index from first to last inclusive.
int FindNearestColourOutside(const PaletteEntry* palette, int count, int first, int last, int red,
                             int green, int blue);

// Sets (on) or clears bit 15 of every pixel of the rectangle.
void MarkPixelsRect(uint16_t* pixels, int32_t pitch, const Rect* r, int on);

// Over the common size of the two rectangles (right and bottom inclusive
// here), sets or clears bit 15 of each destination pixel whose source byte
// is not the key. Pitches are in pixels.
void MarkPixelsByMask(const uint8_t* src, int32_t srcPitch, const Rect* srcRect, uint16_t* dst,
                      int32_t dstPitch, const Rect* dstRect, uint8_t key, int on);

// Byte cursors: copy count bytes to or from the cursor and advance it.
void PutBytes(uint8_t** cursor, const void* src, size_t count);
void GetBytes(const uint8_t** cursor, void* dst, size_t count);
