#include "tools/mkdata/effect_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tools/mkdata/paint.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

const char* const kFlagBankNames[kFlagBanks] = {"flagsoft.fsh", "flaghn.fsh",  "flaghe.fsh", "flaghs.fsh",
                                                "flaghw.fsh",   "flaghne.fsh", "flaghnw.fsh"};
const char* const kImpactBankNames[kImpactArtBanks] = {"divot.fsh", "sand.fsh", "splash.fsh"};

namespace {

constexpr double kPi = 3.14159265358979323846;

// Never 0, the clear value.
uint16_t solid(Rgb c) {
  const uint16_t v = rgb565(c);
  return v ? v : 0x0020;
}

struct Canvas {
  int w, h;
  std::vector<uint16_t> px;
  Canvas(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height), 0) {}
  void set(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = solid(c);
  }
  void dot(double cx, double cy, double r, Rgb c) {
    for (int y = int(std::floor(cy - r)); y <= int(std::ceil(cy + r)); ++y)
      for (int x = int(std::floor(cx - r)); x <= int(std::ceil(cx + r)); ++x) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        if (dx * dx + dy * dy <= r * r + 0.25) set(x, y, c);
      }
  }
  Canvas& at(int x, int y) {
    hotx = x, hoty = y;
    return *this;
  }
  int hotx = 0, hoty = 0;
};

// The frames as the game's sprite banks hold them: 8-bit pictures over the
// bank's "!pal" (first), index 255 clear. Colours are merged, one bit of
// each field at a time, until they fit the palette.
std::vector<ShapeImage> eightbitbank(const std::vector<Canvas>& frames) {
  uint16_t mask = 0xFFFF;
  std::vector<uint16_t> colours;
  for (;;) {
    colours.clear();
    std::vector<bool> seen(65536, false);
    for (const Canvas& c : frames)
      for (uint16_t p : c.px)
        if (p && !seen[p & mask]) seen[p & mask] = true, colours.push_back(uint16_t(p & mask));
    if (colours.size() <= 254) break;
    // Drop the lowest bit still kept of red, green and blue.
    const uint16_t fields[3] = {0xF800, 0x07E0, 0x001F};
    for (uint16_t f : fields) {
      const uint16_t kept = uint16_t(mask & f);
      mask = uint16_t(mask & ~(kept & uint16_t(-int(kept))));
    }
  }
  std::vector<uint16_t> pal(256, 0);
  std::vector<int> index(65536, 255);
  for (size_t k = 0; k < colours.size(); ++k) {
    pal[k] = colours[k] ? colours[k] : 0x0020;
    index[colours[k]] = int(k);
  }
  std::vector<ShapeImage> bank{palette16shape("!pal", pal)};
  for (size_t f = 0; f < frames.size(); ++f) {
    const Canvas& c = frames[f];
    std::vector<uint8_t> px(c.px.size(), 255);
    for (size_t k = 0; k < c.px.size(); ++k)
      if (c.px[k]) px[k] = uint8_t(index[c.px[k] & mask]);
    char name[8];
    std::snprintf(name, sizeof name, "%04d", int(f + 1));
    ShapeImage im = shape8(name, uint16_t(c.w), uint16_t(c.h), px, {});
    im.translucent = true;
    im.packed = true;
    im.centrex = int16_t(c.hotx);
    im.centrey = int16_t(c.hoty);
    bank.push_back(std::move(im));
  }
  return bank;
}

// --- the flag ------------------------------------------------------------

// How the cloth lies in the picture: how far its free end reaches across
// (negative to the left), how much it climbs or drops there, and how much
// larger or smaller the far end looks.
struct FlagPose {
  double reach, climb, farScale;
};
constexpr FlagPose kFlagPoses[kFlagBanks] = {
    {0, 0, 1},          // limp: hangs by the staff
    {9, -2, 0.78},      // away from the camera: end on, the far end smaller
    {34, 0, 1},         // across, to the right
    {-10, 3, 1.18},     // toward the camera: end on, the near end larger
    {-34, 0, 1},        // across, to the left
    {24, -1, 0.88},     // away and to the right
    {-24, -1, 0.88},    // away and to the left
};
constexpr int kFlagWidth = 46;
constexpr int kClothHeight = 22;
const Rgb kClothDark = rgb(0x8A1010), kClothLight = rgb(0xF03A2A);
const Rgb kStaff = rgb(0xE8E8E0), kStaffShade = rgb(0x9A9A94);

Canvas flagframe(int index, int f) {
  const FlagPose& pose = kFlagPoses[index];
  Canvas c(kFlagWidth, kFlagFrameHeight);
  const int staffX = pose.reach < 0 ? kFlagWidth - 5 : 4;
  const double phase = double(f) / kFlagFrames;
  for (int y = 0; y < c.h; ++y) {
    c.set(staffX, y, kStaff);
    c.set(staffX + 1, y, kStaffShade);
  }
  if (index == 0) {
    // Calm: the cloth hangs from the top of the staff and only stirs.
    const double length = 34;
    for (int y = 2; y < 2 + int(length); ++y) {
      const double v = (y - 2) / length;
      const double off = 1.6 * v * std::sin(2 * kPi * (0.9 * v - phase));
      const double width = 11 * (1 - 0.55 * v);
      for (int x = staffX + 2; x < c.w; ++x) {
        const double d = x + 0.5 - (staffX + 2 + off);
        if (d < 0 || d > width) continue;
        const double fold = 0.5 + 0.5 * std::cos(2 * kPi * (d / 7.0 + 0.7 * v - phase));
        c.set(x, y, mix(kClothDark, kClothLight, 0.35 + 0.5 * fold));
      }
    }
    return c.at(staffX, 0);
  }
  const double reach = pose.reach;
  const int x0 = staffX + (reach > 0 ? 2 : -1);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const double u = (x + 0.5 - x0) / reach;
      if (u < 0 || u > 1) continue;
      // Waves run out along the cloth, larger toward its free end.
      const double arg = 2 * kPi * (1.3 * u - phase);
      const double top = 2 + pose.climb * u + 3.0 * u * std::sin(arg);
      const double height = kClothHeight * (1 + (pose.farScale - 1) * u) * (1 - 0.12 * u);
      const double v = (y + 0.5 - top) / height;
      if (v < 0 || v > 1) continue;
      const double light = 0.5 + 0.45 * std::cos(arg);
      c.set(x, y, mix(kClothDark, kClothLight, std::clamp(light, 0.0, 1.0)));
    }
  return c.at(staffX, 0);
}

// --- the impact effects ------------------------------------------------------

struct Particle {
  double vx, vy, r;
  double tone;
};

// Deterministic particles thrown up from the foot: speeds in the frame's
// own units (canvas widths and heights per unit of time).
std::vector<Particle> particles(int n, uint32_t seed, double spread) {
  std::vector<Particle> out;
  for (int i = 0; i < n; ++i) {
    const double a = lattice(i, 1, seed), b = lattice(i, 2, seed), r = lattice(i, 3, seed);
    out.push_back({(a - 0.5) * spread, 0.55 + 0.45 * b, 0.6 + 0.9 * r, lattice(i, 4, seed)});
  }
  return out;
}

Canvas divotframe(int f) {
  // A clod of turf flung up and forward, turning, and lying on the grass.
  Canvas c(40, 40);
  const double t = std::min(1.0, double(f) / (kImpactFrames - 2));
  const double cx = 14 + 16 * t, cy = 34 - 30 * 4 * t * (1 - t);
  const double turn = t * kPi * 1.5;
  const Rgb soil = rgb(0x5A3A1C), soilLight = rgb(0x8A6034), grass = rgb(0x4E8A2E);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double ax = dx * std::cos(turn) + dy * std::sin(turn), ay = -dx * std::sin(turn) + dy * std::cos(turn);
      if ((ax * ax) / 36 + (ay * ay) / 9 > 1) continue;
      c.set(x, y, ay < -1 ? grass : mix(soil, soilLight, clamp01(0.5 - ax / 12)));
    }
  // Crumbs of soil thrown with it.
  for (const Particle& p : particles(9, 91, 0.8)) {
    const double px = 16 + p.vx * 30 * t, py = 36 - p.vy * 40 * t + 52 * t * t;
    if (py < 38 && f < kImpactFrames - 2) c.dot(px, py, 0.7, mix(soil, soilLight, p.tone));
  }
  return c.at(c.w / 2, c.h - 1);
}

Canvas sandframe(int f) {
  // A fan of sand thrown up and falling back, thinning as it goes.
  Canvas c(64, 48);
  const double t = double(f) / (kImpactFrames - 1);
  const Rgb dark = rgb(0xB09A68), light = rgb(0xF2E2B4);
  for (const Particle& p : particles(140, 81, 1.6)) {
    if (p.tone < t * 0.7) continue;  // settled
    const double px = 32 + p.vx * 40 * t, py = 46 - p.vy * 120 * t + 110 * t * t;
    if (py > 47) continue;
    c.dot(px, py, p.r * (1.0 - 0.4 * t), mix(dark, light, p.tone));
  }
  // The puff at the foot.
  if (f <= 4)
    for (int x = 20; x < 44; ++x)
      for (int y = 40; y < 48; ++y)
        if (lattice(x, y + f * 7, 83) > 0.55 + 0.1 * f) c.set(x, y, light);
  return c.at(c.w / 2, c.h - 1);
}

Canvas splashframe(int f) {
  // A column of white water that rises, spreads into a crown of drops and
  // falls back into a ring of foam.
  Canvas c(48, 48);
  const double t = double(f) / (kImpactFrames - 1);
  const Rgb foam = rgb(0xF4F8FC), blue = rgb(0xB8D4EA);
  const double column = 40 * 4 * t * (1 - t) * (t < 0.5 ? 1.0 : 0.7);
  const double width = 3 + 6 * t;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const double dx = std::fabs(x + 0.5 - 24);
      const double top = 47 - column * (1 - (dx / width) * (dx / width));
      if (dx < width && y + 0.5 > top) c.set(x, y, mix(blue, foam, clamp01(1 - dx / width + 0.3)));
    }
  for (const Particle& p : particles(60, 71, 1.4)) {
    const double px = 24 + p.vx * 30 * t, py = 46 - p.vy * 100 * t + 95 * t * t;
    if (py < 46) c.dot(px, py, p.r * 0.9, mix(blue, foam, p.tone));
  }
  // The ring of foam, spreading.
  const double ring = 6 + 16 * t;
  for (int x = 0; x < c.w; ++x) {
    const double dx = std::fabs(x + 0.5 - 24);
    if (dx < ring && lattice(x, f, 73) > 0.25) {
      c.set(x, 47, foam);
      if (dx > ring - 4) c.set(x, 46, blue);
    }
  }
  return c.at(c.w / 2, c.h - 1);
}

}  // namespace

std::vector<ShapeImage> flagbank(int index) {
  index = std::clamp(index, 0, kFlagBanks - 1);
  std::vector<Canvas> frames;
  // The closing frame repeats the first, so the loop never jumps.
  for (int f = 1; f <= kFlagFrames + 1; ++f) frames.push_back(flagframe(index, f > kFlagFrames ? 1 : f));
  return eightbitbank(frames);
}

std::vector<ShapeImage> impactbank(int kind) {
  std::vector<Canvas> frames;
  for (int f = 1; f <= kImpactFrames + 1; ++f) {
    const int g = std::min(f, kImpactFrames);
    frames.push_back(kind == 0 ? divotframe(g) : kind == 1 ? sandframe(g) : splashframe(g));
  }
  return eightbitbank(frames);
}

bool writeeffectart(const std::string& root) {
  const std::filesystem::path folder = std::filesystem::path(root) / "DATA" / "UI";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (int k = 0; k < kFlagBanks; ++k) {
    const std::string path = (folder / kFlagBankNames[k]).string();
    if (!writeshapebank(path, flagbank(k))) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
      return false;
    }
  }
  for (int k = 0; k < kImpactArtBanks; ++k) {
    const std::string path = (folder / kImpactBankNames[k]).string();
    if (!writeshapebank(path, impactbank(k))) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace mkdata
