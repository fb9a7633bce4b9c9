// Textures made on the spot from run-length masks: the boundary patterns of
// cells where two or three colour classes meet, and the shadow decals that
// objects throw on the ground.
//
// A mask describes 16 x 16 cells, row by row from the top, each byte one run:
// bit 7 set for cells inside, bits 0-6 the run's length (a run may go on into
// the next row). A mask ends at its 256th cell, at a run of length 0 or at
// the end of its bytes, whichever comes first; cells it does not reach count
// as outside. The makers write only into their scratch images.
#pragma once
#include <cstdint>

// Scratch images: a 16-byte 8-bit shape header, then the texels.
constexpr int kPatternHeaderBytes = 16;

// Decal texels, read by the textured filler's shadow mode.
constexpr uint8_t kDecalShadow = 0xfe;
constexpr uint8_t kDecalHalfShadow = 0xfd;
constexpr uint8_t kDecalNone = 0xff;

// What a pattern maker reads of a pattern record, with its references
// resolved: the masks (each with the bytes available from its start), and
// the texel data of the first, second and third class texture (4096 texels
// each; the third only with a second mask) and whether each class has
// detail.
struct PatternInputs {
  const uint8_t* mask1;
  uint32_t mask1Bytes;
  const uint8_t* mask2;  // null: no second mask
  uint32_t mask2Bytes;
  const uint8_t* texels[3];
  bool detail[3];
  uint8_t orientation;  // 0 as projected, 1 mirrored
};

// Four {u, v} pairs in 16.16 texels, one per quad corner P0..P3, for an
// image of 16, 32 or 64 texels and an orientation.
const int32_t* PatternCoords(int size, int orientation);

// Makes the pattern image of a kind (0-7) in the scratch image of its size
// and returns it (the shape header first); *coords gets the table of its size
// and the orientation. Draws of the shared random table as the kind needs.
using PatternMaker = const uint8_t* (*)(const PatternInputs& in, const int32_t** coords);
extern const PatternMaker TerrainPatternMakers[8];

// Decal kinds 0 (hard 16 x 16), 1 (soft 16 x 16) and 2 (soft 32 x 32).
using DecalMaker = const uint8_t* (*)(const uint8_t* mask, uint32_t maskBytes, int orientation,
                                       const int32_t** coords);
extern const DecalMaker DecalMakers[3];

// Clears the five scratch images and writes their headers.
void ResetPatternImages();
