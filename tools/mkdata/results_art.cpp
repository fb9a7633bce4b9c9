#include "tools/mkdata/results_art.h"

#include <cstdio>
#include <filesystem>

#include "tools/mkdata/dialog_art.h"
#include "tools/mkdata/paint.h"

namespace mkdata {

// Rows in screen y: the leader board's from 142, 22 apart; the skins
// board's from 186, 40 apart; the shoot-out board's from 142, 44 apart.
const ResultsArtEntry kResultsArt[] = {
    {"bgleader.fsh", ResultsArtLook::board, nullptr, kBoardWidth, kBoardHeight, 142 - kBoardTop, 22},
    {"bgskins.fsh", ResultsArtLook::board, nullptr, kBoardWidth, kBoardHeight, 186 - 10 - kBoardTop, 40},
    {"bgshoot.fsh", ResultsArtLook::board, nullptr, kBoardWidth, kBoardHeight, 142 - 10 - kBoardTop, 44},
    {"redbar.fsh", ResultsArtLook::redbar, nullptr, 256, 30, 0, 0},
    {"bargray.fsh", ResultsArtLook::greybar, nullptr, 620, 4, 0, 0},
    {"btnconti.fsh", ResultsArtLook::button, "CONTINUE", 112, 28, 0, 0},
    {"btnmore.fsh", ResultsArtLook::button, "MORE", 112, 28, 0, 0},
};
const int kResultsArtCount = static_cast<int>(sizeof kResultsArt / sizeof kResultsArt[0]);

namespace {

uint16_t to565(Rgb c) {
  const uint16_t v = rgb565(c);
  return v ? v : 0x0020;  // opaque pixels are never the key colour
}

// A deep green board with a gold rim, a darker band for the title and the
// column heads, and faint rules between the rows.
uint16_t boardpixel(const ResultsArtEntry& e, int x, int y) {
  const double fx = x + 0.5, fy = y + 0.5;
  const double d = roundedbox(fx, fy, 0, 0, e.width, e.height, 14);
  if (d > 0) return 0;
  Rgb c = mix(rgb(0x1B4A2E), rgb(0x0E2A19), fy / e.height);
  if (y < 56) c = mix(c, rgb(0x06170C), 0.55);                  // the title band
  if (y >= 56 && y < 98) c = mix(c, rgb(0x0A2414), 0.45);       // the column heads
  const int ry = y - e.firstRowY;
  if (y >= 98 && ry >= 0 && ry / e.rowStep % 2 == 1) c = mix(c, rgb(0x2A5E3E), 0.35);  // every other row
  if (y >= 98 && ry >= 0 && ry % e.rowStep == e.rowStep - 2 && x > 20 && x < e.width - 20)
    c = mix(c, rgb(0x4C7C5C), 0.5);
  c = mix(c, rgb(0xE8C860), smoothstep(-5.5, -4.0, d) * (1 - smoothstep(-1.5, 0.0, d)));
  return to565(c);
}

uint16_t redbarpixel(const ResultsArtEntry& e, int x, int y) {
  const double d = roundedbox(x + 0.5, y + 0.5, 0, 0, e.width, e.height, 8);
  if (d > 0) return 0;
  Rgb c = mix(rgb(0xC8242A), rgb(0x6A0C10), (y + 0.5) / e.height);
  c = mix(c, rgb(0xFFD8C0), 0.6 * smoothstep(-1.8, -0.4, d));
  return to565(c);
}

uint16_t greybarpixel(const ResultsArtEntry& e, int, int y) {
  return to565(mix(rgb(0xC8C8C8), rgb(0x707070), (y + 0.5) / e.height));
}

}  // namespace

std::vector<ShapeImage> resultsart(const ResultsArtEntry& e, std::string* error) {
  if (e.look == ResultsArtLook::button) {
    // The dialogs' push buttons: the same faces and lettering.
    const DialogArtEntry button{"DATA/UI", nullptr, e.name, DialogArtLook::button, e.label, e.width, e.height};
    return dialogart(button, error);
  }
  std::vector<uint16_t> px(size_t(e.width) * e.height);
  for (int y = 0; y < e.height; ++y)
    for (int x = 0; x < e.width; ++x)
      px[size_t(y) * e.width + x] = e.look == ResultsArtLook::board    ? boardpixel(e, x, y)
                                    : e.look == ResultsArtLook::redbar ? redbarpixel(e, x, y)
                                                                       : greybarpixel(e, x, y);
  ShapeImage image = shape16("grfx", uint16_t(e.width), uint16_t(e.height), px);
  // The board's and the red bar's rounded corners are the key: the view
  // under them shows.
  image.translucent = e.look != ResultsArtLook::greybar;
  return {image};
}

bool writeresultsart(const std::string& root) {
  const std::filesystem::path folder = std::filesystem::path(root) / "DATA/UI";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (int i = 0; i < kResultsArtCount; ++i) {
    std::string error;
    const std::vector<ShapeImage> images = resultsart(kResultsArt[i], &error);
    if (images.empty()) {
      std::fprintf(stderr, "mkdata: %s\n", error.c_str());
      return false;
    }
    const std::filesystem::path path = folder / kResultsArt[i].name;
    if (!writeshapebank(path.string(), images)) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace mkdata
