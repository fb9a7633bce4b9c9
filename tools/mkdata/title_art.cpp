/*
 * Paints the two start-up pictures in code and writes such a picture as a shape bank. A pixel
 * function is evaluated for every position into an RGB picture, text is blended over it from
 * rasterized glyphs, and the result is reduced to RGB565 as the last step. Later layers cover
 * earlier ones, so the order of painting matters throughout. If a font cannot be rasterized the
 * picture comes back empty, and the writer refuses it by its size.
 */
#include "tools/mkdata/title_art.h"

#include <cmath>
#include <string>

#include "tools/mkdata/paint.h"
#include "tools/mkdata/writers/fontwriter.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

// The list ends at the null pointer, and its first entry is set as the heading. Empty strings draw
// nothing but still take a row. The heading stands at y = 120 and the ten rows after it run from
// 172 to 442, so there is room for only a few more above the bottom at 600.
const char* const kLegalLines[] = {
    "Fairmoor Links",
    "",
    "Copyright (C) 2026 the Fairmoor Links developers.",
    "",
    "This program comes with ABSOLUTELY NO WARRANTY.",
    "It is provided \"as is\", without warranty of any kind,",
    "express or implied, including the warranties of",
    "merchantability and fitness for a particular purpose.",
    "",
    "The courses, golfers, names and places of this game",
    "are invented; any likeness to real ones is by chance.",
    nullptr,
};

namespace {

using Picture = std::vector<Rgb>;

// A face rasterized for drawing text into a picture.
struct Face {
  FontImage image;
  bool ok = false;
  Face(const char* family, int size) {
    const std::string ttf = dejavupath(family);
    std::string error;
    // Only the codes 32 to 126 are rasterized. Callers must check ok before drawing, as a missing
    // font file or a failed rasterization leaves it false.
    ok = !ttf.empty() && rasterizefont(ttf, size, 4, 32, 126, &image, &error);
  }
  const FontGlyph* glyph(char c) const {
    // The cast keeps bytes above 127 from comparing as negative numbers; a character without a
    // glyph gives null.
    for (const FontGlyph& g : image.glyphs)
      if (g.code == static_cast<unsigned char>(c)) return &g;
    return nullptr;
  }
  // Sums the advances just as draw moves along, skipping characters without a glyph, so text
  // centred by this width lands where expected.
  int width(const std::string& text) const {
    int w = 0;
    for (char c : text)
      if (const FontGlyph* g = glyph(c)) w += g->advance;
    return w;
  }
  // The text with its top at y, coverage blended in colour at the strength.
  void draw(Picture& px, int x, int y, const std::string& text, Rgb colour, double strength = 1) const {
    for (char c : text) {
      const FontGlyph* g = glyph(c);
      if (!g) continue;
      for (int gy = 0; gy < g->height; ++gy)
        for (int gx = 0; gx < g->width; ++gx) {
          // All glyphs share one sheet stored row by row; sheetx and sheety locate this glyph's
          // corner in it.
          const int v = image.sheet[size_t(g->sheety + gy) * image.sheetwidth + g->sheetx + gx];
          const int px0 = x + g->xoffset + gx, py0 = y + g->yoffset + gy;
          // Text that runs over an edge is clipped pixel by pixel, so x and y may be negative.
          if (v == 0 || px0 < 0 || py0 < 0 || px0 >= kTitleWidth || py0 >= kTitleHeight) continue;
          Rgb& p = px[size_t(py0) * kTitleWidth + px0];
          // Coverage runs from 0 to 15, so a full pixel at strength 0.35 takes 35% of the colour.
          p = mix(p, colour, strength * v / 15.0);
        }
      x += g->advance;
    }
  }
};

// A picture of the pixel function's colours.
template <class Pixel>
Picture paintpicture(Pixel pixel) {
  Picture px(size_t(kTitleWidth) * kTitleHeight);
  for (int y = 0; y < kTitleHeight; ++y)
    for (int x = 0; x < kTitleWidth; ++x) px[size_t(y) * kTitleWidth + x] = pixel(x, y);
  return px;
}

std::vector<uint16_t> to565(const Picture& px) {
  std::vector<uint16_t> out(px.size());
  for (size_t i = 0; i < px.size(); ++i) out[i] = rgb565(px[i]);
  return out;
}

// The links: sky over the sea, a lighthouse on the headland, dunes with
// their marram grass, a fairway running down to a green with its flag.
Rgb linkspixel(int px, int py) {
  const double w = kTitleWidth, h = kTitleHeight;
  // Positions are taken at pixel centres and scaled to 0..1, so the shapes below are fractions of
  // the picture; the horizon at 0.47 lies at row 282.
  const double u = (px + 0.5) / w, v = (py + 0.5) / h;
  const double horizon = 0.47;
  Rgb c;
  if (v < horizon) {
    const double t = v / horizon;
    c = mix(rgb(0x2F6DB5), rgb(0xD9ECF5), std::pow(t, 0.9));
    const double n = fbm(u * 7, v * 20, 5);
    // Only noise above 0.58 shows as cloud, and it thins from a weight of 0.75 at the top to 0.225
    // at the horizon.
    c = mix(c, rgb(0xFFFFFF), 0.75 * smoothstep(0.58, 0.78, n) * (1 - t * 0.7));
    // The headland with its lighthouse, far off on the right.
    const double head = horizon - 0.05 * smoothstep(0.70, 0.86, u) * (1 - 0.3 * std::sin(u * 40));
    if (v > head && u > 0.66) c = mix(rgb(0x5E7F6A), rgb(0xB6CCD4), 0.45);
    const double lx = 0.80;
    if (std::fabs(u - lx) < 0.006 && v > horizon - 0.125 && v <= head + 0.004) {
      // Each band is 1/60 of the height, 10 rows, starting with white at the tower's top.
      const bool band = std::fmod((v - (horizon - 0.125)) * 60, 2.0) < 1.0;
      c = band ? rgb(0xF2F0EA) : rgb(0xC8302C);
    }
    if (std::fabs(u - lx) < 0.009 && v > horizon - 0.14 && v < horizon - 0.124) c = rgb(0x3A3A3A);
  } else {
    c = rgb(0x245F8C);
    const double t = (v - horizon) / 0.2;
    c = mix(rgb(0x6A9CC0), rgb(0x1F5A88), clamp01(t));
    c = mix(c, rgb(0xF4FAFF), 0.5 * smoothstep(0.6, 0.95, noise(u * 90, v * 300, 9)) * (1 - clamp01(t)));
  }
  // The shore: sand below the sea, then the dunes rolling in from the left.
  const double shore = 0.56 + 0.025 * std::sin(u * 9.0 + 1.3);
  if (v > shore) c = mix(rgb(0xE6D6A6), rgb(0xCDB985), fbm(u * 50, v * 50, 13, 3));
  // At its highest this line is 0.60 - 0.05 - 0.03 = 0.52, still below the horizon, so the dunes
  // never cover the sky.
  const double dunes = 0.60 + 0.05 * std::sin(u * 5.3 + 0.4) + 0.03 * std::sin(u * 13 + 2);
  if (v > dunes) {
    // Depth on the land: 0 at the dune line, 1 at the bottom edge. It drives the grass, the tufts
    // and the fairway's course, width and stripes.
    const double z = clamp01((v - dunes) / (1 - dunes));
    Rgb grass = mix(rgb(0x8FA45A), rgb(0x55782F), z);
    grass = scale(grass, 0.85 + 0.25 * fbm(u * 120, v * 60, 17, 3));
    // Marram tufts: pale streaks on the dune tops.
    const double tuft = smoothstep(0.65, 0.85, noise(u * 260, v * 40, 21)) * (1 - z);
    c = mix(grass, rgb(0xD8D49A), 0.6 * tuft);
    // The fairway, mown in stripes, widening toward the viewer.
    const double centre = 0.42 + 0.16 * std::sin(z * 2.2 + 0.5);
    const double half = 0.05 + 0.30 * z;
    // The edges are given high to low, so the weight is 1 inside the fairway and falls to 0
    // outside it.
    const double fair = smoothstep(0.012, -0.012, std::fabs(u - centre) - half);
    // The reciprocal gives perspective: the phase drops from 60 at the dune line to about 5.5 at
    // the bottom, packing the stripes close far away and spreading them near the viewer.
    const double stripe = smoothstep(-0.3, 0.3, std::sin(1.0 / (z + 0.1) * 6));
    c = mix(c, scale(rgb(0x7DBB48), 0.92 + 0.12 * stripe), fair);
    // A pot bunker beside it.
    const double bd = std::hypot((u - (centre + half * 1.05)) / 0.05, (v - 0.78) / 0.022);
    c = mix(c, rgb(0xEEDFB0), smoothstep(1.05, 0.9, bd));
  }
  // The green and its flag, where the fairway ends.
  const double gx = 0.53, gy = 0.685;
  const double gd = std::hypot((u - gx) / 0.06, (v - gy) / 0.02);
  c = mix(c, rgb(0x8ED55C), smoothstep(1.05, 0.9, gd));
  const double fx = gx * w, fy = gy * h, pole = 58;
  const double x = px + 0.5, y = py + 0.5;
  if (std::fabs(x - fx) < 1.3 && y < fy && y > fy - pole) c = rgb(0xF4F4EE);
  const double ft = (y - (fy - pole)) / 18;
  // The pennant is 18 rows high; its length grows from 0 to 26 pixels at the middle row and
  // shrinks back to 0.
  if (ft >= 0 && ft <= 1 && x > fx + 1.3 && x < fx + 1.3 + 26 * (1 - std::fabs(ft * 2 - 1))) c = rgb(0xD42A2A);
  // A soft vignette.
  const double vx = u - 0.5, vy = v - 0.5;
  // The squared distance from the centre reaches 0.5 in the corners, which are darkened to 70%.
  return scale(c, 1 - 0.3 * smoothstep(0.15, 0.5, vx * vx + vy * vy));
}

}  // namespace

std::vector<uint16_t> titlepicture() {
  const Face big("DejaVuSerif-Bold", 84);
  const Face small("DejaVuSans-Bold", 22);
  if (!big.ok || !small.ok) return {};
  Picture px = paintpicture(linkspixel);
  // The name, large, with a dark shadow so that it reads on the sky.
  const std::string name = "Fairmoor Links";
  const int nx = (kTitleWidth - big.width(name)) / 2, ny = 58;
  // The five offset copies build up: where all of them cover a pixel, 1 - 0.65^5, about 88%, of it
  // is shadow colour.
  for (int d = 1; d <= 5; ++d) big.draw(px, nx + d, ny + d, name, rgb(0x0A1A30), 0.35);
  big.draw(px, nx, ny, name, rgb(0xFFF8E6));
  const std::string line = "Golf on the links of the north shore";
  const int lx = (kTitleWidth - small.width(line)) / 2;
  small.draw(px, lx + 2, ny + 112, line, rgb(0x0A1A30), 0.6);
  small.draw(px, lx, ny + 110, line, rgb(0xFFE9A8));
  // The corner under the version stamp stays plain.
  for (int y = kStampCornerTop; y < kTitleHeight; ++y)
    for (int x = kStampCornerLeft; x < kTitleWidth; ++x) px[size_t(y) * kTitleWidth + x] = rgb(kStampCornerColour);
  // The corner has been filled after all text and scenery, so it holds one exact colour.
  return to565(px);
}

std::vector<uint16_t> legalpicture() {
  const Face heading("DejaVuSerif-Bold", 40);
  const Face body("DejaVuSans", 20);
  if (!heading.ok || !body.ok) return {};
  Picture px = paintpicture([](int, int y) { return mix(rgb(0x0E2A3C), rgb(0x123820), double(y) / kTitleHeight); });
  int y = 120;
  for (const char* const* l = kLegalLines; *l; ++l) {
    const std::string text = *l;
    // The pointer, not the text, tells the heading from the body lines.
    const Face& f = l == kLegalLines ? heading : body;
    if (!text.empty()) f.draw(px, (kTitleWidth - f.width(text)) / 2, y, text, rgb(l == kLegalLines ? 0xFFE9A8 : 0xF0F0F0));
    y += l == kLegalLines ? 52 : 30;
  }
  return to565(px);
}

bool writepicture(const std::string& path, const std::vector<uint16_t>& rgb565) {
  // This also turns away the empty vector that the picture functions return without their fonts.
  if (rgb565.size() != size_t(kTitleWidth) * kTitleHeight) return false;
  ShapeImage image = shape16("grfx", kTitleWidth, kTitleHeight, rgb565);
  image.packed = true;
  return writeshapebank(path, {image});
}

}  // namespace mkdata
