#include "tools/mkdata/course_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/mkdata/paint.h"

namespace mkdata {

const LieTexture kLieTextures[] = {
    {1, "fair", "fairway"}, {3, "rugh", "rough"},  {4, "hvrf", "heavy_rough"}, {5, "watr", "water"},
    {6, "teeb", "tee"},     {7, "gren", "green"},  {8, "bunk", "bunker"},      {11, "frng", "fringe"},
    {16, "strp", "stripes"},
};
const int kLieTextureCount = static_cast<int>(sizeof kLieTextures / sizeof kLieTextures[0]);

const ObjectArt kObjectArt[] = {
    {"pine.fsh", "TREE_0", 12.0, "pinemap.fsh"},
    {"oak.fsh", "TREE_1", 9.0, "oakmap.fsh"},
    {"gorse.fsh", "TREE_2", 1.8, "gorsemap.fsh"},
    {"flag.fsh", "PIN_FLAG1", 2.4},
    // The cup's picture is twice as wide as high: as wide as the circle a
    // slow ball drops into, 0.0667 yards about the pin.
    {"cup.fsh", "PIN_HOLE", 0.0667},
    {"teered.fsh", "TEE_START_1", 0.3, "teermap.fsh"},
    {"teewht.fsh", "TEE_START_2", 0.3, "teewmap.fsh"},
    {"teeblu.fsh", "TEE_START_3", 0.3, "teebmap.fsh"},
    {"teeblk.fsh", "TEE_START_4", 0.3, "teekmap.fsh"},
};
const int kObjectArtCount = static_cast<int>(sizeof kObjectArt / sizeof kObjectArt[0]);

namespace {

constexpr double kPi = 3.14159265358979323846;

// Palette indices given out in ramps of colours, each from dark to light.
// The transparency key of 8-bit shapes.
constexpr uint8_t kClearIndex = 255;

struct Palette {
  std::vector<Rgb> entries{Rgb{0, 0, 0}};  // index 0: the key colour of the objects
  int ramp(Rgb from, Rgb to, int n) {
    const int at = static_cast<int>(entries.size());
    for (int k = 0; k < n; ++k) entries.push_back(mix(from, to, n == 1 ? 0 : double(k) / (n - 1)));
    return at;
  }
  std::vector<uint16_t> rgb565s() const {
    std::vector<uint16_t> out;
    for (size_t k = 0; k < entries.size(); ++k) {
      const uint16_t v = rgb565(entries[k]);
      out.push_back(k == 0 ? 0 : (v ? v : 0x0020));
    }
    out.resize(256, 0);
    return out;
  }
};
uint8_t pick(int start, int n, double t) { return static_cast<uint8_t>(start + std::lround(clamp01(t) * (n - 1))); }

// --- the lie texture bank -------------------------------------------------

constexpr int kTones = 14;  // palette entries of one class texture
constexpr int kTextureSide = 64;

Rgb classcolour(uint8_t c) {
  switch (c) {
    case 1: return rgb(0x5A9A38);
    case 3: return rgb(0x4A7A2C);
    case 4: return rgb(0x6A7434);
    case 5: return rgb(0x2A6A7C);  // blue-green
    case 6: return rgb(0x62A23E);
    case 7: return rgb(0x68B446);
    case 8: return rgb(0xD6C596);
    case 11: return rgb(0x62A840);
    default: return rgb(0x70AE4C);  // the mowing stripes: the fairway a shade lighter
  }
}

// The tone (0 dark .. 1 light) of texture pixel (x, y) of a class.
double texturetone(uint8_t c, int x, int y) {
  const double grain = lattice(x, y, 11u + c);
  switch (c) {
    case 3:  // rough: longer blades, uneven
      return 0.2 + 0.45 * tilednoise(x / 8.0, y / 2.0, 8, 31) + 0.35 * grain;
    case 4:  // heavy rough: clumps of dark and bleached grass
      return 0.1 + 0.6 * tilednoise(x / 16.0, y / 16.0, 4, 41) + 0.3 * grain;
    case 5:  // water: ripples across
      return 0.5 + 0.25 * std::sin(2 * kPi * (y / 8.0 + 0.5 * tilednoise(x / 16.0, y / 16.0, 4, 51))) +
             0.12 * std::sin(2 * kPi * (x / 32.0 + y / 16.0)) + 0.1 * grain;
    case 7:  // green: close and even
      return 0.45 + 0.2 * tilednoise(x / 4.0, y / 4.0, 16, 71) + 0.15 * grain;
    case 8:  // sand: grains
      return 0.3 + 0.2 * tilednoise(x / 16.0, y / 16.0, 4, 81) + 0.5 * grain;
    default:  // fairway, tee, fringe, stripes
      return 0.35 + 0.3 * tilednoise(x / 8.0, y / 8.0, 8, 61u + c) + 0.25 * grain;
  }
}

}  // namespace

std::vector<ShapeImage> lietexturebank() {
  std::vector<ShapeImage> bank;
  for (int s = 0; s < 16; ++s) {
    const double light = 0.40 + 0.05 * s;
    std::vector<uint16_t> entries(256, 0);
    for (int k = 0; k < 255; ++k) {
      const int t = k / kTones, m = k % kTones;
      const Rgb base = t < kLieTextureCount ? classcolour(kLieTextures[t].colourClass) : rgb(0x808080);
      entries[size_t(k)] = rgb565(scale(base, light * (0.8 + 0.4 * m / (kTones - 1))));
    }
    char name[8];
    std::snprintf(name, sizeof name, "pl%02d", s + 1);
    bank.push_back(shape16(name, 256, 1, entries));
  }
  for (int t = 0; t < kLieTextureCount; ++t) {
    std::vector<uint8_t> px(kTextureSide * kTextureSide);
    for (int y = 0; y < kTextureSide; ++y)
      for (int x = 0; x < kTextureSide; ++x)
        px[size_t(y * kTextureSide + x)] = pick(t * kTones, kTones, texturetone(kLieTextures[t].colourClass, x, y));
    bank.push_back(shape8(kLieTextures[t].name, kTextureSide, kTextureSide, px, {}));
  }
  return bank;
}

namespace {

// --- object images --------------------------------------------------------

struct Picture {
  int w, h;
  std::vector<uint8_t> px;
  Picture(int width, int height) : w(width), h(height), px(size_t(width * height), 0) {}
  uint8_t& at(int x, int y) { return px[size_t(y * w + x)]; }
};

// Calls paint(x, y, dx, dy) for the pixels of an ellipse (centre cx, cy,
// half axes rx, ry) whose edge wobbles by noise; dx, dy are the pixel's
// offsets in half axes.
template <typename Paint>
void blob(Picture& p, double cx, double cy, double rx, double ry, double wobble, double grain, uint32_t seed,
          Paint paint) {
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (std::sqrt(dx * dx + dy * dy) + wobble * (fbm(x / grain, y / grain, seed, 3) - 0.5) < 1.0) paint(x, y, dx, dy);
    }
}

std::vector<ShapeImage> bankof(Picture& p, const Palette& pal, int hotx, int hoty) {
  // Drawn clear is index 255, the key of 8-bit shapes; the pictures paint
  // on 0.
  std::vector<uint8_t> px = p.px;
  for (uint8_t& v : px)
    if (v == 0) v = kClearIndex;
  ShapeImage im = shape8("grfx", uint16_t(p.w), uint16_t(p.h), px, {});
  im.centrex = int16_t(hotx);
  im.centrey = int16_t(hoty);
  im.translucent = true;
  return {im, palette16shape("!pal", pal.rgb565s())};
}

std::vector<ShapeImage> pine() {
  Palette pal;
  const int leaf = pal.ramp(rgb(0x12301A), rgb(0x4E7E3A), 24), bark = pal.ramp(rgb(0x3A2414), rgb(0x7A5032), 8);
  Picture p(36, 96);
  const double cx = 17.5;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double dx = x + 0.5 - cx;
      if (y >= 80 || (y >= 70 && std::fabs(dx) < 2.2)) {
        if (std::fabs(dx) < 2.2) p.at(x, y) = pick(bark, 8, 0.7 - dx / 4.4 * 0.6 + 0.2 * lattice(x, y, 5));
        continue;
      }
      // Tiers of boughs, each wider at its foot.
      const double tier = std::fmod(y + 4.0, 14.0) / 14.0;
      const double half = (3 + y * 0.17) * (0.72 + 0.28 * tier) + 1.5 * (noise(x * 0.5, y * 0.5, 7) - 0.5);
      if (std::fabs(dx) > half) continue;
      const double lit = 0.55 - 0.45 * dx / half + 0.25 * (tier - 0.5) + 0.3 * (lattice(x, y, 9) - 0.5);
      p.at(x, y) = pick(leaf, 24, lit);
    }
  return bankof(p, pal, 18, 95);
}

std::vector<ShapeImage> oak() {
  Palette pal;
  const int leaf = pal.ramp(rgb(0x1C3414), rgb(0x6E9440), 28), bark = pal.ramp(rgb(0x34241A), rgb(0x705440), 8);
  Picture p(64, 72);
  for (int y = 40; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      if (std::fabs(x + 0.5 - 32) < 3.0 + (y - 40) * 0.05)
        p.at(x, y) = pick(bark, 8, 0.6 - (x + 0.5 - 32) / 6.0 * 0.5 + 0.2 * lattice(x, y, 23));
  blob(p, 32, 28, 30, 26, 0.25, 7.0, 17, [&](int x, int y, double dx, double dy) {
    p.at(x, y) = pick(leaf, 28, 0.6 - 0.35 * dx - 0.35 * dy + 0.35 * (fbm(x / 3.0, y / 3.0, 19, 2) - 0.5));
  });
  return bankof(p, pal, 32, 71);
}

std::vector<ShapeImage> gorse() {
  Palette pal;
  const int leaf = pal.ramp(rgb(0x1E3616), rgb(0x587A30), 20), bloom = pal.ramp(rgb(0xB89A10), rgb(0xF6DC40), 8);
  Picture p(40, 24);
  blob(p, 20, 24, 19, 22, 0.3, 4.0, 29, [&](int x, int y, double dx, double dy) {
    if (lattice(x, y, 31) > 0.86)
      p.at(x, y) = pick(bloom, 8, lattice(x, y, 37));
    else
      p.at(x, y) = pick(leaf, 20, 0.65 - 0.4 * dx + 0.3 * dy + 0.3 * (lattice(x, y, 33) - 0.5));
  });
  return bankof(p, pal, 20, 23);
}

// A flagstick with its flag: white pole, red flag.
std::vector<ShapeImage> flag() {
  Palette pal;
  const int pole = pal.ramp(rgb(0x9A9A9A), rgb(0xFFFFFF), 6), cloth = pal.ramp(rgb(0x8A1010), rgb(0xF03A2A), 10);
  Picture p(24, 72);
  for (int y = 0; y < p.h; ++y) {
    for (int x = 2; x < 4; ++x) p.at(x, y) = pick(pole, 6, x == 2 ? 1.0 : 0.4);
    if (y >= 2 && y < 16)
      for (int x = 4; x < 23; ++x) {
        const double wave = std::sin((x - 4) / 19.0 * kPi * 1.5);
        if (y - 2 < 14 - (x - 4) * 0.25) p.at(x, y) = pick(cloth, 10, 0.55 + 0.4 * wave);
      }
  }
  return bankof(p, pal, 3, 71);
}

// The flagstick alone: the flag over it is the round's waving sprite.
std::vector<ShapeImage> staff() {
  Palette pal;
  const int pole = pal.ramp(rgb(0x9A9A9A), rgb(0xFFFFFF), 6);
  Picture p(6, 72);
  for (int y = 0; y < p.h; ++y)
    for (int x = 2; x < 4; ++x) p.at(x, y) = pick(pole, 6, x == 2 ? 1.0 : 0.4);
  return bankof(p, pal, 3, 71);
}

std::vector<ShapeImage> cup() {
  Palette pal;
  const int dark = pal.ramp(rgb(0x101010), rgb(0x3A3A30), 4), rim = pal.ramp(rgb(0xC8C8C8), rgb(0xFFFFFF), 2);
  Picture p(10, 5);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double dx = (x + 0.5 - 5) / 5.0, dy = (y + 0.5 - 2.5) / 2.5;
      const double r = dx * dx + dy * dy;
      if (r < 0.55) p.at(x, y) = pick(dark, 4, dy + 0.5);
      else if (r < 1.0) p.at(x, y) = pick(rim, 2, 1 - dy);
    }
  return bankof(p, pal, 5, 4);
}

std::vector<ShapeImage> teemarker(Rgb colour) {
  Palette pal;
  const int body = pal.ramp(scale(colour, 0.35), mix(colour, rgb(0xFFFFFF), 0.35), 10);
  Picture p(10, 10);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double dx = (x + 0.5 - 5) / 4.5, dy = (y + 0.5 - 5) / 4.5;
      if (dx * dx + dy * dy < 1.0) p.at(x, y) = pick(body, 10, 0.75 - 0.45 * dx - 0.45 * dy);
    }
  return bankof(p, pal, 5, 9);
}

}  // namespace

std::vector<ShapeImage> objectimagebank(int index) {
  switch (index) {
    case 0: return pine();
    case 1: return oak();
    case 2: return gorse();
    case 3: return staff();
    case 4: return cup();
    case 5: return teemarker(rgb(0xD02020));
    case 6: return teemarker(rgb(0xF0F0F0));
    case 7: return teemarker(rgb(0x2050D0));
    case 8: return teemarker(rgb(0x303030));
    default: return {};
  }
}

std::vector<ShapeImage> pinflagbank() { return flag(); }

// --- the overhead map's pictures ----------------------------------------------

namespace {

constexpr int kMapSide = 16;

// A round crown seen from above, lit from the top left: a dark rim, a
// lighter middle, leaf texture over it; bloom sprinkles yellow flowers.
ShapeImage crown(Rgb dark, Rgb light, double radius, double bloom, uint32_t seed) {
  std::vector<uint16_t> px(size_t(kMapSide) * kMapSide, 0);
  const double c = kMapSide / 2.0;
  for (int y = 0; y < kMapSide; ++y)
    for (int x = 0; x < kMapSide; ++x) {
      const double dx = (x + 0.5 - c) / radius, dy = (y + 0.5 - c) / radius;
      const double r = std::hypot(dx, dy) + 0.12 * (noise(x * 0.9, y * 0.9, seed) - 0.5);
      if (r > 1.0) continue;
      const double lit = clamp01(0.75 - 0.35 * (dx + dy) - 0.45 * r * r + 0.3 * (lattice(x, y, seed + 1) - 0.5));
      Rgb col = mix(dark, light, lit);
      if (bloom > 0 && lattice(x, y, seed + 2) > 1.0 - bloom) col = rgb(0xF2D23A);
      const uint16_t v = rgb565(col);
      px[size_t(y) * kMapSide + x] = v ? v : 0x0020;
    }
  ShapeImage im = shape16("grfx", kMapSide, kMapSide, px);
  im.centrex = im.centrey = int16_t(kMapSide / 2);
  return im;
}

// A tee marker from above: a small ball of its colour with a light spot.
ShapeImage markertop(Rgb colour) {
  std::vector<uint16_t> px(size_t(kMapSide) * kMapSide, 0);
  const double c = kMapSide / 2.0;
  for (int y = 0; y < kMapSide; ++y)
    for (int x = 0; x < kMapSide; ++x) {
      const double dx = x + 0.5 - c, dy = y + 0.5 - c;
      if (std::hypot(dx, dy) > 5.0) continue;
      const double spot = clamp01(1.0 - std::hypot(dx + 2, dy + 2) / 3.0);
      const uint16_t v = rgb565(mix(scale(colour, 0.75), rgb(0xFFFFFF), 0.6 * spot));
      px[size_t(y) * kMapSide + x] = v ? v : 0x0020;
    }
  ShapeImage im = shape16("grfx", kMapSide, kMapSide, px);
  im.centrex = im.centrey = int16_t(kMapSide / 2);
  return im;
}

}  // namespace

std::vector<ShapeImage> objectmapbank(int index) {
  switch (index) {
    case 0: return {crown(rgb(0x0E2814), rgb(0x3E6E34), 7.8, 0.0, 301)};
    case 1: return {crown(rgb(0x1A3212), rgb(0x6E9A42), 7.9, 0.0, 311)};
    case 2: return {crown(rgb(0x22401A), rgb(0x6A8C38), 7.0, 0.12, 321)};
    case 5: return {markertop(rgb(0xD02020))};
    case 6: return {markertop(rgb(0xF0F0F0))};
    case 7: return {markertop(rgb(0x2050D0))};
    case 8: return {markertop(rgb(0x303030))};
    default: return {};
  }
}

// --- the horizon ----------------------------------------------------------

namespace {

// A full turn at 2125 pixels a radian.
const int32_t kHorizonTotal = static_cast<int32_t>(std::lround(2 * kPi * 2125.0));

struct HorizonPalette {
  Palette pal;
  int sky, cloud, sea, cliff, grass, sand, foam;
  static constexpr int kSky = 48, kCloud = 16, kSea = 32, kCliff = 32, kGrass = 32, kSand = 24, kFoam = 8;
  HorizonPalette() {
    sky = pal.ramp(rgb(0x3E6EB0), rgb(0xC4DAEA), kSky);
    cloud = pal.ramp(rgb(0xB4C0CC), rgb(0xFAFCFE), kCloud);
    sea = pal.ramp(rgb(0x1C3E5E), rgb(0x6C9AB8), kSea);
    cliff = pal.ramp(rgb(0x4A4238), rgb(0xB4A48C), kCliff);
    grass = pal.ramp(rgb(0x3A5A2A), rgb(0x9AAE64), kGrass);
    sand = pal.ramp(rgb(0xA89A74), rgb(0xE6DCBA), kSand);
    foam = pal.ramp(rgb(0xC8D8E0), rgb(0xFFFFFF), kFoam);
  }
};

// Noise along the panorama that closes on itself: over the last stretch
// before the turn is full (band, in noise units) it fades into the noise a
// turn earlier, so the last column meets the first as any two columns meet.
double turnfbm(double x, double turn, double band, double y, uint32_t seed, int octaves) {
  const double a = smoothstep(turn - band, turn, x);
  const double here = fbm(x, y, seed, octaves);
  return a > 0 ? here + (fbm(x - turn, y, seed, octaves) - here) * a : here;
}

// Degrees of the turn (0 at the start of piece 0) to the land's height in
// pixels above the sea line, and whether it is cliff (else dunes).
double landheight(double deg, bool* cliff) {
  deg = std::fmod(deg + 360.0, 360.0);
  *cliff = false;
  const double n = turnfbm(deg / 6.0, 60.0, 2.0, 0.5, 101, 4);
  if (deg >= 200 && deg < 290) {  // the cliffs of the bay's western arm
    *cliff = true;
    const double rise = smoothstep(200, 212, deg) * (1 - smoothstep(278, 290, deg));
    return rise * (22 + 20 * n);
  }
  if (deg >= 290 || deg < 40) {  // the dunes behind the course
    const double d = deg >= 290 ? deg - 290 : deg + 70;
    const double rise = smoothstep(0, 10, d) * (1 - smoothstep(100, 110, d));
    return rise * (8 + 10 * n + 3 * std::sin(d * 0.7));
  }
  if (deg >= 118 && deg < 146) {  // a far headland across the water
    return (smoothstep(118, 126, deg) * (1 - smoothstep(138, 146, deg))) * (4 + 3 * n);
  }
  return 0;
}

}  // namespace

int32_t horizonpiecewidth(int piece) {
  const int32_t w = (kHorizonTotal + kHorizonPieces - 1) / kHorizonPieces;
  return piece < kHorizonPieces - 1 ? w : kHorizonTotal - w * (kHorizonPieces - 1);
}

std::vector<ShapeImage> horizonbank(int piece) {
  static const HorizonPalette hp;
  const int32_t w = horizonpiecewidth(piece);
  int32_t x0 = 0;
  for (int k = 0; k < piece; ++k) x0 += horizonpiecewidth(k);
  const int H = kHorizonHeight;
  const int sealine = H - 12;  // the sea's far edge
  std::vector<uint8_t> px(size_t(w) * H);
  for (int32_t x = 0; x < w; ++x) {
    const double gx = x0 + x;
    const double deg = gx * 360.0 / kHorizonTotal;
    bool cliff = false;
    const double land = landheight(deg, &cliff);
    const double hazy = deg >= 118 && deg < 146 ? 0.55 : 0.0;  // the headland is far off
    for (int y = 0; y < H; ++y) {
      uint8_t& p = px[size_t(y) * w + size_t(x)];
      const double above = sealine - y;  // pixels above the sea line
      if (above > land) {
        // Sky, lighter toward the horizon; clouds in the middle band only,
        // so that the top row is the plain sky the view fills above.
        const double t = double(y) / sealine;
        p = pick(hp.sky, hp.kSky, std::pow(t, 0.9));
        if (y >= 18 && y < sealine - 16) {
          const double c = turnfbm(gx / 90.0, kHorizonTotal / 90.0, 5.0, y / 14.0, 131, 4) - 0.56 + 0.1 * std::sin(y * kPi / 60);
          if (c > 0) p = pick(hp.cloud, hp.kCloud, 0.5 + c * 3 - (y - 18) * 0.01);
        }
      } else if (above >= 0) {
        const double t = land > 0 ? above / land : 0;
        if (cliff) {
          const double strata = 0.5 + 0.3 * std::sin(y * 1.3 + fbm(gx / 20.0, y / 5.0, 141, 3) * 4);
          p = pick(hp.cliff, hp.kCliff, std::min(1.0, strata + hazy));
          if (land - above < 2.5) p = pick(hp.grass, hp.kGrass, 0.4 + 0.3 * lattice(int(gx), y, 143));
        } else if (land - above < land * 0.6) {
          p = pick(hp.grass, hp.kGrass, 0.35 + 0.4 * t + 0.25 * lattice(int(gx), y, 151) + hazy);
        } else {
          p = pick(hp.sand, hp.kSand, 0.45 + 0.3 * t + 0.2 * lattice(int(gx), y, 153));
        }
      } else {
        // The sea: darker toward the viewer, with a white line where it
        // meets the cliffs and dunes.
        const double depth = -above / 12.0;
        p = pick(hp.sea, hp.kSea, 0.85 - 0.5 * depth + 0.15 * (turnfbm(gx / 6.0, kHorizonTotal / 6.0, 20.0, y * 1.5, 161, 1) - 0.5));
        if (land > 0 && above > -2.0) p = pick(hp.foam, hp.kFoam, lattice(int(gx), y, 163));
      }
    }
  }
  ShapeImage im = shape8("grfx", uint16_t(w), uint16_t(H), px, {});
  im.centrex = 0;
  im.centrey = 0;
  return {im, palette16shape("!pal", hp.pal.rgb565s())};
}

}  // namespace mkdata
