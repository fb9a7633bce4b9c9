// Decoder for ".uv" still pictures and movie frames: 16x16 macroblocks in
// YCbCr 4:2:0, each flat DC colours or six quantised 8x8 DCT blocks. The
// callers walk the macroblocks; this module turns one block into output words.
#pragma once
#include <cstdint>

constexpr int UV_HEADER_BYTES = 16;
constexpr int UV_MACROBLOCK = 16;

// Builds the luma, Cb and Cr tables for 15, 16 or (any other value) 32 bits
// per pixel. top is the byte placed in bits 24-31 of 32-bit luma entries.
void uvinitvideodecoder(int bpp, uint8_t top);
// Builds the quantiser from a quality of 0 to 100.
void uvsetquality(int quality);
// Q(u, v) of the current quantiser (16.16), u horizontal, v vertical.
int32_t uvquantiser(int u, int v);
// A colour table entry from its (R, G, B) contributions at the given depth.
uint32_t uvpackcolour(int bpp, int r, int g, int b, uint8_t top);

// Writes a 16x16 macroblock of DC colours: y0 top-left, y1 top-right, y2
// bottom-left, y3 bottom-right. pitch is in bytes.
void uvdecodedcblock(int y0, int y1, int y2, int y3, int cb, int cr, void* destination, int pitch);
// Decodes the size-byte bit stream of a DCT macroblock and writes it. Never
// reads past size bytes; a malformed stream gives some picture, never more.
void uvdecodeblock(const uint8_t* payload, int size, void* destination, int pitch);

// Zig-zag position n (0..63) to the coefficient index v * 8 + u.
extern const uint8_t uvzigzag[64];
