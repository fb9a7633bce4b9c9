// Drawable bitmaps of the game's own: a library shape (16-byte header, then
// the pixel rows, then for 8-bit buffers an optional palette block) wrapped
// in a library Window so that every drawing routine can target it. The
// picture-in-picture views, the hole map and the scaled-draw scratch use
// them. Also the one-colour tables of the silhouette drawing.
#pragma once
#include <cstdint>

#include "app/util/memory.h"

struct Window;

// Zeroed buffer of width x height at depth bits (8, 16, 24 or 32). An 8-bit
// buffer with a palette depth of 16, 24 or 32 gets a palette block of 256
// zeroed entries after its rows. With handleOut null the memory is an
// AllocPtr block, else a handle (stored through handleOut) that stays
// locked. Null when the memory or the window cannot be had.
Window* CreateBitmapBuffer(int16_t width, int16_t height, int depth, int paletteDepth, uint16_t memClass,
                           MemHandle* handleOut);
// Frees the pixel memory and the window; null is ignored.
void FreeBitmapBuffer(Window* window);

// Sets entries 0 to 254 of the 16-bit colour table that starts 16 bytes into
// a drawing record; entry 255 keeps its value.
void FillClut16(uint8_t* record, uint16_t colour);

// Byte sizes of the two parts, for callers that size their memory up front.
uint32_t BitmapPixelPartBytes(int width, int height, int depth);
uint32_t BitmapPalettePartBytes(int depth, int paletteDepth);
