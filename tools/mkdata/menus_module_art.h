// The pictures of the game's menus module: its entries of the menu image
// table (backdrop, Back button, list frame, card) and its image containers
// in the menus palette (the banners with their titles, the golfer card and
// its lettering, the four generic portraits and their chosen forms, and a
// portrait of every professional of the profile table). The lists are the
// module's own (front/menus/menu_images.h), which the menus load from.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "front/menus/menu_images.h"
#include "tools/mkdata/writers/imagefiles.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

// The menus palette: colours 48 to 151 as 0xRRGGBB.
std::vector<uint32_t> menuspalette();

// An entry of the image table, 16-bit (key colour 0 where it is clear);
// empty when its lettering cannot be made.
ShapeImage menumoduleimage(const MenuModuleImage& image);

// The pixels (colour indices into the menus palette, 0 clear) of a
// container picture and its size; for a professional's portrait the
// golfer id. False when the lettering cannot be made.
bool menuvanpixels(const MenuVanFile& file, int golferId, std::vector<uint8_t>* pixels, int* width, int* height);

// The whole container of a picture (with its colours) or of the font.
std::vector<uint8_t> menuvanbytes(const MenuVanFile& file, int golferId);

// Writes every container below root (the menus folder, the default
// course's folder and the installation root); false after a message on
// standard error.
bool writemenusmoduleart(const std::string& root);

}  // namespace mkdata
