// The pictures of Marven Bay's holes: the lie texture bank (16 shade
// palettes and a 64 x 64 texture for every lie class the holes use), the
// object images (trees, tee markers, the flag and the cup) and the twelve
// horizon pieces of sea, cliffs, dunes and sky.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

// A colour class of the bank: its class number (0..15 the lie classes, 16
// the mowing stripes), its 4-character texture name and the label the
// description gives it.
struct LieTexture {
  uint8_t colourClass;
  const char* name;
  const char* label;
};
extern const LieTexture kLieTextures[];
extern const int kLieTextureCount;

// "pl01" .. "pl16" (256 R5G6B5 entries, shade 0 dark to 15 light), then the
// class textures of kLieTextures (8-bit indices into those palettes).
std::vector<ShapeImage> lietexturebank();

// An object image: the file in the course folder, the type it is declared
// for, its height in yards.
struct ObjectArt {
  const char* file;
  const char* typeName;
  double heightYards;
  const char* mapFile = nullptr;  // its picture on the overhead map, or none
};
extern const ObjectArt kObjectArt[];
extern const int kObjectArtCount;
// The bank of one entry of kObjectArt: an 8-bit "grfx" and its 16-bit
// "!pal"; index 0 is the clear key colour.
std::vector<ShapeImage> objectimagebank(int index);
// The overhead map's picture of an entry of kObjectArt that has a mapFile:
// a 16-bit "grfx" seen from above, its hot spot in the middle, clear (0)
// around it; empty for an entry without one.
std::vector<ShapeImage> objectmapbank(int index);
// "pinflag.fsh": the flag the round draws over the pin.
std::vector<ShapeImage> pinflagbank();

// The panorama: twelve pieces of one height that together span a full turn
// at the main view's focal length (2125 pixels a radian).
constexpr int kHorizonPieces = 12;
constexpr int kHorizonHeight = 96;
int32_t horizonpiecewidth(int piece);
// Piece k (0..11), "horiz01.fsh" for k = 0: an 8-bit "grfx" and its "!pal".
std::vector<ShapeImage> horizonbank(int piece);

}  // namespace mkdata
