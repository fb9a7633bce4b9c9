/*
 * Builds the mouse pointer from rows of text and the wait animation from a ring of square dots,
 * both as 16-bit shapes in which pixels left at 0 are the background. The writer at the end calls
 * both builders and stores each result as its own bank under the menus folder.
 */
#include "tools/mkdata/cursor_art.h"

#include <cstdio>

namespace mkdata {

namespace {

// ' ' is left out when drawn, 'B' the outline, 'W' the fill.
const char* const kArrowRows[] = {
    "B           ", "BB          ", "BWB         ", "BWWB        ", "BWWWB       ",
    "BWWWWB      ", "BWWWWWB     ", "BWWWWWWB    ", "BWWWWWWWB   ", "BWWWWWWWWB  ",
    "BWWWWWWWWWB ", "BWWWWWWBBBBB", "BWWWBWWB    ", "BWWBBWWB    ", "BWB  BWWB   ",
    "BB   BWWB   ", "B     BWWB  ", "      BWWB  ", "       BB   ",
};
// Every row must hold at least this many characters, since the drawing loop reads that far without
// checking the length.
constexpr uint16_t kArrowWidth = 12;
constexpr uint16_t kArrowHeight = sizeof kArrowRows / sizeof kArrowRows[0];

constexpr uint16_t kWaitSize = 15;
// Dots reach 5 pixels out plus 1 for their own half width, so they cover 1 to 13 of 0 to 14; a
// larger radius needs a larger picture.
constexpr int kWaitCentre = 7;
// The ring's dots, clockwise from the top, radius 5.
constexpr int kDotAt[kWaitFrames][2] = {{0, -5}, {4, -4}, {5, 0}, {4, 4}, {0, 5}, {-4, 4}, {-5, 0}, {-4, -4}};

}  // namespace

ShapeImage cursorarrow() {
  std::vector<uint16_t> px;
  px.reserve(size_t(kArrowWidth) * kArrowHeight);
  for (const char* row : kArrowRows)
    for (int x = 0; x < kArrowWidth; ++x)
      px.push_back(row[x] == 'B' ? kCursorOutline : row[x] == 'W' ? kCursorFill : 0);
  ShapeImage im = shape16("grfx", kArrowWidth, kArrowHeight, px);
  im.centrex = 0;  // the tip is where the pointer is
  im.centrey = 0;
  im.translucent = true;
  return im;
}

std::vector<ShapeImage> waitframes() {
  std::vector<ShapeImage> frames;
  for (int f = 0; f < kWaitFrames; ++f) {
    std::vector<uint16_t> px(size_t(kWaitSize) * kWaitSize, 0);
    for (int d = 0; d < kWaitFrames; ++d) {
      // The trail is the dot before the lead; adding the count first keeps frame 0 from going
      // negative, so with eight dots it trails at 7.
      const uint16_t colour = d == f ? kWaitLead : d == (f + kWaitFrames - 1) % kWaitFrames ? kWaitTrail : kWaitDot;
      const int cx = kWaitCentre + kDotAt[d][0], cy = kWaitCentre + kDotAt[d][1];
      for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x) px[size_t(y) * kWaitSize + size_t(x)] = colour;
    }
    char name[8];
    std::snprintf(name, sizeof name, "wt%02d", f + 1);
    ShapeImage im = shape16(name, kWaitSize, kWaitSize, px);
    im.translucent = true;
    frames.push_back(im);
  }
  return frames;
}

bool writecursorart(const std::string& outdir) {
  const std::string menus = outdir + "/DATA/MENUS/";
  for (const auto& [name, images] : {std::pair{"mouseptr.fsh", std::vector<ShapeImage>{cursorarrow()}},
                                     std::pair{"animwait.fsh", waitframes()}}) {
    // Stops at the first failure, so the pointer's bank may already be written when the second one
    // fails.
    if (!writeshapebank(menus + name, images)) {
      std::fprintf(stderr, "mkdata: cannot write %s%s\n", menus.c_str(), name);
      return false;
    }
  }
  return true;
}

}  // namespace mkdata
