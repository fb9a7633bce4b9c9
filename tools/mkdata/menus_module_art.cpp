/*
 * Paints the pictures of the menus module and writes them out as container files. A picture is
 * first drawn as 16-bit pixels in which 0 means clear. The image table's entries keep that form,
 * while container pictures are then reduced to indices into one shared palette, with 0 still
 * clear. Writing goes through the list of containers first and then makes one portrait for each
 * professional, which needs the golfer profiles loaded beforehand. A failure to letter a picture
 * travels upward as false or as an empty result, and the first one ends the writing.
 */
#include "tools/mkdata/menus_module_art.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "os/files.h"
#include "course/terrain/terrain.h"
#include "round/player/golfer_profiles.h"
#include "tools/mkdata/marven_holes.h"
#include "tools/mkdata/dialog_art.h"
#include "tools/mkdata/front_art.h"
#include "tools/mkdata/paint.h"
#include "tools/mkdata/writers/fontwriter.h"
#include "tools/mkdata/writers/output.h"

namespace mkdata {

namespace {

// Black would come out as 0, the clear key, so it becomes 0x0020, the lowest bit of green: nearly
// black, yet opaque.
uint16_t solid(Rgb c) {
  const uint16_t v = rgb565(c);
  return v ? v : 0x0020;
}

// Letters the label, centred, on the opaque pixels of the band from y0 to y1.
bool letterband(std::vector<uint16_t>& px, int w, int y0, int y1, const char* label, const FontImage& font) {
  // The rows y0 up to but not including y1 are lettered as a small picture of their own, so the
  // centring is within the band. They are copied back only on success, so a failure leaves px as
  // it was.
  std::vector<uint16_t> band(px.begin() + ptrdiff_t(y0) * w, px.begin() + ptrdiff_t(y1) * w);
  if (!letter(band, w, y1 - y0, label, 0, font)) return false;
  std::copy(band.begin(), band.end(), px.begin() + ptrdiff_t(y0) * w);
  return true;
}

// A gold-rimmed frame, clear inside above a dark name plate.
std::vector<uint16_t> cardpixels(int w, int h) {
  std::vector<uint16_t> px(size_t(w) * h, 0);
  // The name plate takes the bottom 64 rows, rim included: at a height of 170 it starts at row
  // 106. Pixels in neither rim nor plate keep the 0 they were filled with, which makes the window
  // clear.
  const int rim = 6, plate = h - 64;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Distance to the nearest side, 0 on the outermost pixels, so edge < rim picks a border
      // exactly rim pixels wide.
      const int edge = std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y));
      if (edge < rim) {
        px[size_t(y) * w + x] = solid(mix(rgb(0xF2D27A), rgb(0x8A6A1C), edge / double(rim)));
      } else if (y >= plate) {
        px[size_t(y) * w + x] = solid(mix(rgb(0x1C3A6E), rgb(0x0C1E40), (y - plate) / 64.0));
      }
    }
  return px;
}

// A face in a round frame: hair and shirt colours tell the four apart.
std::vector<uint16_t> portraitpixels(int w, int h, int number, bool chosen, uint32_t seed) {
  static const uint32_t hair[4] = {0x3A2612, 0xC8A048, 0x6A3A1A, 0x202020};
  static const uint32_t shirt[4] = {0xB83030, 0x2F7A3A, 0x2F63B0, 0xD0D0D0};
  std::vector<uint16_t> px(size_t(w) * h, 0);
  // number counts from 1; 0 or less could give a negative index into the two colour tables.
  const int k = (number - 1) % 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double fx = (x + 0.5) / w, fy = (y + 0.5) / h;
      Rgb c = mix(rgb(0x5C8CC8), rgb(0x1C3A6E), fy);
      c = mix(c, rgb(0xFFFFFF), 0.08 * noise(x * 0.2, y * 0.2, seed));
      const double head = std::hypot((fx - 0.5) / 0.2, (fy - 0.42) / 0.25);
      // The shoulders widen downward: half the width is 0.42 of the picture at fy 0.72 and about
      // 0.50 at the bottom.
      if (fy > 0.72 && std::fabs(fx - 0.5) < 0.42 - (fy - 0.72) * -0.3) c = rgb(shirt[k]);
      if (head < 1) c = mix(rgb(0xF0C8A0), rgb(0xC89870), head);
      // Hair comes after the face because it paints over the top of it; the limit of 1.05 lets it
      // stand out slightly beyond the head.
      if (head < 1.05 && fy < 0.3) c = rgb(hair[k]);
      px[size_t(y) * w + x] = solid(c);
    }
  const int rim = chosen ? 4 : 2;
  const Rgb frame = chosen ? rgb(0xF2C840) : rgb(0x9CB4D8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y)) < rim) px[size_t(y) * w + x] = solid(frame);
  return px;
}

// The nearest colour of the menus palette, as its index.
uint8_t nearest(uint16_t p, const std::vector<uint32_t>& palette) {
  // Widens 5, 6 and 5 bits to the 0 to 255 scale of the palette, with the low bits left at zero.
  const int r = (p >> 11) << 3, g = ((p >> 5) & 0x3F) << 2, b = (p & 0x1F) << 3;
  int best = 0;
  long bestd = -1;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int pr = palette[i] >> 16 & 0xFF, pg = palette[i] >> 8 & 0xFF, pb = palette[i] & 0xFF;
    const long d = long(pr - r) * (pr - r) + long(pg - g) * (pg - g) + long(pb - b) * (pb - b);
    // A negative bestd means nothing has been compared yet. The strict comparison keeps the
    // earlier entry on a tie.
    if (bestd < 0 || d < bestd) bestd = d, best = int(i);
  }
  return uint8_t(kMenuPaletteFirst + best);
}

// A hole seen from straight above, drawn from its cells: the lie of each
// cell in its colour, shaded by the slope, trees as dark crowns, the whole
// hole fitted into the picture with the tee at the bottom and the green at
// the top (holes play toward decreasing y), over a dark sea.
std::vector<uint16_t> aerialpixels(int w, int h, int hole) {
  const GeneratedHole g = generatehole(hole);
  const HoleGridFiles& grid = g.grid;
  // Around the hole, the land it lies in: rough with stands of trees.
  std::vector<uint16_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb c = mix(rgb(0x2F7A3A), rgb(0x1E5A26), fbm(x * 0.02, y * 0.02, uint32_t(hole)));
      if (fbm(x * 0.05, y * 0.05, uint32_t(hole) + 7) > 0.64) c = rgb(0x0F3A14);
      px[size_t(y) * w + x] = solid(c);
    }
  // An empty grid leaves just the surrounding land, and the divisions by its width and height
  // below are not reached.
  if (grid.width <= 0 || grid.height <= 0) return px;
  // Below the menu's title and banner.
  const int top = 136;
  // Pixels per cell, the smaller of the two fits so that the hole keeps its proportions. For
  // example, a grid of 100 by 200 in a picture of 640 by 480 gets min(6.4, 344 / 200) = 1.72, is
  // 172 pixels wide and starts at ox = 234, oy = 136.
  const double scale = std::min(double(w) / grid.width, double(h - top) / grid.height);
  const double ox = (w - grid.width * scale) / 2, oy = top + (h - top - grid.height * scale) / 2;
  auto colour = [](int lie) {
    switch (lie) {
      case LIE_FAIRWAY: case LIE_FAIRWAY_13: case LIE_FAIRWAY_14: case LIE_FAIRWAY_15: return rgb(0x4E9A3E);
      case LIE_GREEN: return rgb(0x8AD070);
      case LIE_FRINGE: case LIE_TEE: return rgb(0x6CB85A);
      case LIE_ROUGH: return rgb(0x2F7A3A);
      case LIE_HEAVY_ROUGH: case LIE_ESH: return rgb(0x1E5A26);
      case LIE_SAND: case LIE_BUNKER: return rgb(0xF0DCA0);
      case LIE_WATER: return rgb(0x2F63B0);
      case LIE_CARTPATH: return rgb(0xB0B0B0);
      case LIE_OB: return rgb(0x0F3A14);
      default: return rgb(0x204A24);
    }
  };
  // Turns the list of tree cells into a flag per cell, so the pixel loop needs no search; indices
  // outside the grid are dropped.
  std::vector<uint8_t> tree(size_t(grid.width) * grid.height, 0);
  for (int32_t c : g.treeCells)
    if (c >= 0 && size_t(c) < tree.size()) tree[size_t(c)] = 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Goes backward from the pixel's centre to its cell, so no gaps appear when a cell covers
      // several pixels. Pixels beyond the grid keep the land painted above.
      const int u = int((x + 0.5 - ox) / scale), v = int((y + 0.5 - oy) / scale);
      if (u < 0 || v < 0 || u >= grid.width || v >= grid.height) continue;
      const size_t cell = size_t(v) * grid.width + u;
      // A cell has four entries in grid.cells; the lie is in the upper four bits of the third.
      Rgb c = colour(grid.cells[cell * 4 + 2] >> 4);
      // Light from the upper left: a cell higher than its neighbour
      // toward the light is darker.
      if (u > 0 && v > 0) {
        // Heights are in units of 1/65536. A rise of 0.5 blends in 15 percent black, a fall of 0.5
        // as much white, and the cap of 25 percent is reached at about 0.83. The first row and
        // column have no upper-left neighbour and stay unshaded.
        const double rise = (grid.heights[cell] - grid.heights[cell - grid.width - 1]) / 65536.0;
        c = mix(c, rise > 0 ? rgb(0x000000) : rgb(0xFFFFFF), std::min(0.25, std::fabs(rise) * 0.3));
      }
      // Set after the shading, so crowns keep one flat colour whatever the slope.
      if (tree[cell]) c = rgb(0x0F3A14);
      px[size_t(y) * w + x] = solid(c);
    }
  // The flag on the green's centre.
  const int fx = int(ox + g.greenCentre.u * scale), fy = int(oy + g.greenCentre.v * scale);
  for (int y = fy - 24; y <= fy; ++y)
    for (int x = fx; x < fx + (y < fy - 14 ? 14 : 2); ++x)
      if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = solid(y < fy - 14 ? rgb(0xB83030) : rgb(0xFFFFFF));
  return px;
}

}  // namespace

std::vector<uint32_t> menuspalette() {
  // Position decides the index, so the order of the ramps matters: blues are 48 to 79, greys 80 to
  // 111, golds 112 to 135, skin to red 136 to 143 and greens 144 to 151.
  std::vector<uint32_t> p;
  // Blues for plates and skies, greys to white for lettering, golds for
  // rims and faces, greens for grass.
  for (int i = 0; i < 32; ++i) p.push_back(pack(mix(rgb(0x040A18), rgb(0xB8D0F0), i / 31.0)));
  for (int i = 0; i < 32; ++i) p.push_back(pack(mix(rgb(0x000000), rgb(0xFFFFFF), i / 31.0)));
  for (int i = 0; i < 24; ++i) p.push_back(pack(mix(rgb(0x3A2612), rgb(0xFFE7A0), i / 23.0)));
  for (int i = 0; i < 8; ++i) p.push_back(pack(mix(rgb(0xF0C8A0), rgb(0xB83030), i / 7.0)));
  for (int i = 0; i < 8; ++i) p.push_back(pack(mix(rgb(0x0F3A14), rgb(0x8AD070), i / 7.0)));
  return p;
}

ShapeImage menumoduleimage(const MenuModuleImage& m) {
  const int w = m.width, h = m.height;
  std::vector<uint16_t> px(size_t(w) * h, 0);
  switch (m.look) {
    case MenuModuleLook::background:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Dusk over a fairway: sky above, rolling green below.
          const double fy = double(y) / h;
          // The horizon stays between 0.55 and 0.69 of the height, so neither division below can
          // be by zero.
          const double hill = 0.62 + 0.05 * std::sin(x * 0.008) + 0.02 * std::sin(x * 0.031 + 1.3);
          Rgb c = fy < hill ? mix(rgb(0x10244A), rgb(0x5C8CC8), fy / hill)
                            : mix(rgb(0x2F7A3A), rgb(0x0F3A14), (fy - hill) / (1 - hill));
          c = mix(c, rgb(0x000000), 0.1 * fbm(x * 0.01, y * 0.01, 7));
          px[size_t(y) * w + x] = solid(c);
        }
      break;
    case MenuModuleLook::backbutton: {
      px = faceimage(w, h, m.state == 1 ? 1 : 0, 8);
      std::string error;
      const FontImage* font = fontof(15, &error);
      // A missing font or failed lettering gives an empty image instead of a button without its
      // word.
      if (!font || !letter(px, w, h, "BACK", m.state == 2 ? 1 : 0, *font)) return {};
      break;
    }
    case MenuModuleLook::listframe:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int edge = std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y));
          if (edge < 5) px[size_t(y) * w + x] = solid(mix(rgb(0x9CB4D8), rgb(0x1A3260), edge / 5.0));
        }
      break;
    case MenuModuleLook::card: px = cardpixels(w, h); break;
  }
  return shape16("grfx", uint16_t(w), uint16_t(h), px);
}

bool menuvanpixels(const MenuVanFile& f, int golferId, std::vector<uint8_t>* pixels, int* width, int* height) {
  std::string error;
  // Both fonts are fetched before the look is known, so without either of them even an unlettered
  // picture fails.
  const FontImage* big = fontof(22, &error);
  const FontImage* small = fontof(15, &error);
  if (!big || !small) return false;
  int w = 0, h = 0;
  std::vector<uint16_t> px;
  switch (f.look) {
    case MenuVanLook::banner:
      w = kBannerWidth, h = kBannerHeight;
      px.assign(size_t(w) * h, 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Measured from the pixel's centre: positive lies outside the rounded box and stays
          // clear, and from 0 down to -3 is the gold rim.
          const double d = roundedbox(x + 0.5, y + 0.5, 0, 0, w, h, 12);
          if (d > 0) continue;
          Rgb c = mix(rgb(0x1C3A6E), rgb(0x0C1E40), (y + 0.5) / h);
          if (d > -3) c = rgb(0xF2D27A);
          px[size_t(y) * w + x] = solid(c);
        }
      if (!letter(px, w, h, f.words ? f.words : "", 0, *big)) return false;
      break;
    case MenuVanLook::card:
      w = 248, h = 170;
      px = cardpixels(w, h);
      break;
    case MenuVanLook::portrait:
      w = h = kPortraitSide;
      // Numbers 1 to 4 are the plain portraits and 5 to 8 their chosen forms: 6 draws portrait 2
      // with the thicker gold frame.
      px = portraitpixels(w, h, f.number > 4 ? f.number - 4 : f.number, f.number > 4, uint32_t(f.number));
      break;
    case MenuVanLook::pro: {
      w = kProPortraitWidth, h = kProPortraitHeight;
      // The four looks repeat over the professionals: id 5 gives 5 % 4 + 1 = 2. The seed varies
      // the backdrop between those who share a look.
      px = portraitpixels(w, h, golferId % 4 + 1, false, uint32_t(golferId) * 31u);
      const char* name = GetProRecordName(golferId);
      if (!name) return false;
      // In capitals, as the card letters a pro's name.
      std::string upper(name);
      // The cast matters because toupper is undefined for negative values, which a plain char can
      // hold.
      for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
      if (!letterband(px, w, h - 40, h - 8, upper.c_str(), *small)) return false;
      break;
    }
    case MenuVanLook::aerial:
      w = kCoursePictureWidth, h = kCoursePictureHeight;
      px = aerialpixels(w, h, f.number);
      break;
    // A font has no pixels; menuvanbytes handles that look before it gets here.
    case MenuVanLook::font: return false;
  }
  const std::vector<uint32_t> palette = menuspalette();
  // The outputs are written only from here on, so a false return leaves them untouched. Clear
  // pixels skip nearest, which would otherwise turn them into an opaque dark colour.
  pixels->assign(px.size(), 0);
  for (size_t i = 0; i < px.size(); ++i)
    if (px[i]) (*pixels)[i] = nearest(px[i], palette);
  *width = w;
  *height = h;
  return true;
}

std::vector<uint8_t> menuvanbytes(const MenuVanFile& f, int golferId) {
  if (f.look == MenuVanLook::font) {
    std::string error;
    const FontImage* font = fontof(15, &error);
    if (!font) return {};
    // This container carries the font alone, without colours or an image.
    return vanbytes({}, {vanfont(fontbytes(*font))});
  }
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  if (!menuvanpixels(f, golferId, &pixels, &w, &h)) return {};
  // The colours come from the same menuspalette that the indices were matched against, and are
  // placed from kMenuPaletteFirst on, so the two agree.
  return vanbytes({}, {vancolours(kMenuPaletteFirst, menuspalette()), vanimage(uint16_t(w), uint16_t(h), pixels)});
}

bool writemenusmoduleart(const std::string& root) {
  const std::filesystem::path base(root);
  auto folderof = [&](MenuVanFolder f) {
    switch (f) {
      case MenuVanFolder::menus: return base / "DATA" / "MENUS";
      case MenuVanFolder::course: return base / "DATA" / "COURSES" / "MARVEN";
      case MenuVanFolder::install: break;
    }
    return base;
  };
  auto put = [&](const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Empty bytes mean that the picture could not be made, and are reported just like a failed
    // write.
    if (bytes.empty() || !writeoutput(path.string(), bytes.data(), bytes.size())) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
      return false;
    }
    return true;
  };
  for (const MenuVanFile& f : kMenuVanFiles)
    if (!put(folderof(f.folder) / f.file, menuvanbytes(f, 0))) return false;
  // Must come before the loop below, which takes the number of golfers and their names from the
  // profiles.
  LoadDefaultGolferProfiles();
  // A list entry made up for the portraits: its file name stays null because each id gets its own
  // from ProPortraitName.
  const MenuVanFile pro{MenuVanFolder::install, nullptr, MenuVanLook::pro, nullptr, 0};
  for (int id = kGenericGolfers; id < GetProfileGolferCount(); ++id) {
    char name[16];
    ProPortraitName(id, name);
    if (!put(base / name, menuvanbytes(pro, id))) return false;
  }
  return true;
}

}  // namespace mkdata
