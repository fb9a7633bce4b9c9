#include "tools/mkdata/front_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "os/files.h"
#include "tools/mkdata/dialog_art.h"
#include "tools/mkdata/paint.h"
#include "tools/mkdata/writers/fontwriter.h"
#include "tools/mkdata/writers/patch_writer.h"
#include "tools/mkdata/writers/output.h"

namespace mkdata {

// The main menu's buttons zig-zag down its glass panel; the tee stands at
// the right of the game's panel.
const FrontArtEntry kMainMenuArt[] = {
    {"DATA/MENUS", "butmodes.fsh", FrontArtLook::labelbutton, "MODES", 180, 64, 2, 0},
    {"DATA/MENUS", "butmarve.fsh", FrontArtLook::labelbutton, "MARVEN BAY", 180, 64, 2, 0},
    {"DATA/MENUS", "butcours.fsh", FrontArtLook::labelbutton, "COURSES", 180, 64, 2, 0},
    {"DATA/MENUS", "butgolfr.fsh", FrontArtLook::labelbutton, "GOLFERS", 180, 64, 2, 0},
    {"DATA/MENUS", "animnetb.fsh", FrontArtLook::globe, "NETWORK", 180, 90, 12, 0},
    {"DATA/MENUS", "animnet.fsh", FrontArtLook::globe, "NETWORK", 180, 90, 12, 1},
    {"DATA/MENUS", "buttee.fsh", FrontArtLook::tee, nullptr, 84, 120, 8, 0},
    {"DATA/MENUS", "animtee.fsh", FrontArtLook::tee, nullptr, 84, 120, 8, 1},
};
const int kMainMenuArtCount = static_cast<int>(sizeof kMainMenuArt / sizeof kMainMenuArt[0]);

const FrontArtEntry kModesArt[] = {
    {"DATA/MENUS", "logoprac.fsh", FrontArtLook::logo, "PRACTICE", 330, 130, 1, 0},
    {"DATA/MENUS", "logostro.fsh", FrontArtLook::logo, "STROKE PLAY", 330, 130, 1, 1},
    {"DATA/MENUS", "logotour.fsh", FrontArtLook::logo, "TOURNAMENT", 330, 130, 1, 2},
    {"DATA/MENUS", "logoskin.fsh", FrontArtLook::logo, "SKINS GAME", 330, 130, 1, 3},
    {"DATA/MENUS", "logoshoo.fsh", FrontArtLook::logo, "SHOOT-OUT", 330, 130, 1, 4},
    {"DATA/MENUS", "mode-b.fsh", FrontArtLook::switches, nullptr, 126, 44, 6, 0},
    {"DATA/MENUS", "mode-c.fsh", FrontArtLook::switches, nullptr, 126, 44, 6, 1},
    {"DATA/MENUS", "mode-e.fsh", FrontArtLook::switches, nullptr, 126, 44, 6, 2},
};
const int kModesArtCount = static_cast<int>(sizeof kModesArt / sizeof kModesArt[0]);

const FrontArtEntry kCoursesArt[] = {
    {"DATA/MENUS", "animfilm.fsh", FrontArtLook::filmreel, nullptr, 72, 72, 12, 0},
    {"DATA/COURSES/MARVEN", "theme.pat", FrontArtLook::theme, nullptr, 0, 0, 0, 0},
};
const int kCoursesArtCount = static_cast<int>(sizeof kCoursesArt / sizeof kCoursesArt[0]);

// Hot spot in the middle: COURSE.DAT's map position is the button's centre.
const FrontArtEntry kPracticeArt[] = {
    {"DATA/COURSES/MARVEN", "pracbtna.fsh", FrontArtLook::holeflags, nullptr, 40, 40, 18, 0},
    {"DATA/COURSES/MARVEN", "pracbtnb.fsh", FrontArtLook::holeflags, nullptr, 40, 40, 18, 1},
    {"DATA/MENUS", "pracbtna.fsh", FrontArtLook::holeflags, nullptr, 40, 40, 18, 0},
    {"DATA/MENUS", "pracbtnb.fsh", FrontArtLook::holeflags, nullptr, 40, 40, 18, 1},
};
const int kPracticeArtCount = static_cast<int>(sizeof kPracticeArt / sizeof kPracticeArt[0]);

// The three choices stand as a triangle under the title: modem at the left,
// the local network at the right, the Internet below between them.
const FrontArtEntry kNetConnectionArt[] = {
    {"DATA/MENUS", "netcon-b.fsh", FrontArtLook::netchoice, nullptr, 160, 66, 9, 0},
    {"DATA/MENUS", "netcon-c.fsh", FrontArtLook::netchoice, nullptr, 160, 66, 9, 1},
    {"DATA/MENUS", "netcon-e.fsh", FrontArtLook::netchoice, nullptr, 160, 66, 9, 2},
};
const int kNetConnectionArtCount = static_cast<int>(sizeof kNetConnectionArt / sizeof kNetConnectionArt[0]);

// By frame, from 1: the modem screen's Host, Dial and Cancel, the Net
// Connection screen's Internet and LAN, the phone book's Add and Remove, and
// the Net Connection screen's Modem.
const char* const kNetChoiceLabels[9] = {"HOST", "DIAL", "CANCEL", "INTERNET", "LAN", nullptr, "ADD", "REMOVE", "MODEM"};

const char* const kSwitchLabels[6] = {"ALL 18", "FRONT 9", "BACK 9", "4 ROUNDS", "2 ROUNDS", "1 ROUND"};

// A 16-bit picture with its key colour 0 as a 32-bit one whose clear
// pixels are transparent, so that the menu shows through its corners.
ShapeImage clearshape(const std::string& name, int w, int h, const std::vector<uint16_t>& px) {
  std::vector<uint32_t> argb(px.size());
  for (size_t i = 0; i < px.size(); ++i) {
    const uint16_t p = px[i];
    if (!p) continue;
    const uint32_t r = (p >> 11) << 3, g = ((p >> 5) & 0x3F) << 2, b = (p & 0x1F) << 3;
    argb[i] = 0xFF000000u | (r | r >> 5) << 16 | (g | g >> 6) << 8 | (b | b >> 5);
  }
  return shape32(name, uint16_t(w), uint16_t(h), argb);
}

uint16_t opaque(Rgb c) {
  const uint16_t v = rgb565(c);
  return v ? v : 0x0020;  // opaque pixels are never the key colour
}

const FontImage* fontof(int size, std::string* error) {
  static FontImage fonts[2];
  static int made[2] = {0, 0};  // 0 not yet, 1 made, -1 failed
  const int i = size > 16 ? 1 : 0;
  if (!made[i]) {
    const std::string ttf = dejavupath("DejaVuSans-Bold");
    std::string why = "no DejaVuSans-Bold";
    made[i] = !ttf.empty() && rasterizefont(ttf, i ? 22 : 15, 4, ' ', 'Z', &fonts[i], &why) ? 1 : -1;
    if (made[i] < 0 && error) *error = why;
  }
  if (made[i] < 0 && error && error->empty()) *error = "the lettering font cannot be made";
  return made[i] > 0 ? &fonts[i] : nullptr;
}

// A glossy rounded face: blue, lighter and with a golden rim when lit,
// green when on.
static uint16_t face(double x, double y, int w, int h, int state, double radius) {
  const double d = roundedbox(x, y, 0, 0, w, h, radius);
  if (d > 0) return 0;
  static const uint32_t tops[3] = {0x2F63B0, 0x4A86D6, 0x2E9A48};
  static const uint32_t bottoms[3] = {0x0F2C66, 0x1B4690, 0x125C24};
  static const uint32_t rims[3] = {0xC8DAF0, 0xFFE070, 0xE8FFD0};
  const double t = y / h;
  Rgb c = mix(rgb(tops[state]), rgb(bottoms[state]), t);
  c = mix(c, rgb(0xFFFFFF), 0.25 * smoothstep(0.3, 0.0, t));
  const double rim = state == 1 ? 3.0 : 2.0;
  c = mix(c, rgb(rims[state]), 0.85 * smoothstep(rim, rim - 1.2, -d));
  return opaque(c);
}

std::vector<uint16_t> faceimage(int w, int h, int state, double radius) {
  std::vector<uint16_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = face(x + 0.5, y + 0.5, w, h, state, radius);
  return px;
}

namespace {

// A globe of meridians turning with the frame, over a plate with its label.
std::vector<uint16_t> globeframe(const FrontArtEntry& e, int frame, const FontImage& font, bool* ok) {
  const int w = e.width, h = e.height;
  std::vector<uint16_t> px = faceimage(w, h, e.state, 10);
  const double cx = 40, cy = h / 2.0, r = h * 0.36;
  const double spin = 2 * M_PI * frame / e.frames;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r, rr = dx * dx + dy * dy;
      if (rr > 1) continue;
      const double dz = std::sqrt(1 - rr);
      const double lon = std::atan2(dx, dz) + spin, lat = std::asin(dy);
      const double light = clamp01(0.35 + 0.65 * (-0.4 * dx - 0.5 * dy + 0.77 * dz));
      Rgb c = mix(rgb(0x0E3A8A), rgb(0x3C8CE8), light);
      // Land of a few blobs that turn with the globe.
      const double land = std::sin(lon * 2) * std::cos(lat * 3) + 0.6 * std::sin(lon * 3 + 1) * std::sin(lat * 2);
      if (land > 0.45) c = mix(rgb(0x2F7A2A), rgb(0x8AD060), light);
      const double grid = std::min(std::fabs(std::remainder(lon, M_PI / 4)), std::fabs(std::remainder(lat, M_PI / 6)));
      if (grid < 0.04) c = mix(c, rgb(0xFFFFFF), 0.6);
      if (e.state) c = mix(c, rgb(0xFFFFFF), 0.15);
      px[size_t(y) * w + x] = opaque(c);
    }
  // The label right of the globe.
  std::vector<uint16_t> right(size_t(w - 80) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 80; x < w; ++x) right[size_t(y) * (w - 80) + x - 80] = px[size_t(y) * w + x];
  *ok = letter(right, w - 80, h, e.label, 0, font);
  for (int y = 0; y < h; ++y)
    for (int x = 80; x < w; ++x) px[size_t(y) * w + x] = right[size_t(y) * (w - 80) + x - 80];
  return px;
}

// A white ball on a wooden tee over a patch of turf; struck, the ball
// leaves the tee up and to the right, frame by frame.
std::vector<uint16_t> teeframe(const FrontArtEntry& e, int frame) {
  const int w = e.width, h = e.height;
  std::vector<uint16_t> px(size_t(w) * h, 0);
  const double teex = w * 0.45, teetop = h * 0.70;
  double bx = teex, by = teetop - 11, br = 11;
  if (e.state == 1 && frame > 0) {
    const double t = double(frame) / (e.frames - 1);
    bx = teex + t * (w * 0.5);
    by = (teetop - 11) - t * (h * 0.62);
    br = 11 - 6 * t;
  }
  const double glint = e.state == 0 ? 0.5 + 0.5 * std::sin(2 * M_PI * frame / e.frames) : 0.5;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double fx = x + 0.5, fy = y + 0.5;
      // Turf.
      const double tu = std::hypot((fx - w / 2.0) / (w * 0.48), (fy - h * 0.86) / (h * 0.12));
      if (tu < 1) px[size_t(y) * w + x] = opaque(mix(rgb(0x3E8A2E), rgb(0x1E5A18), clamp01(tu)));
      // The tee's cup and peg.
      if (fy > teetop && fy < teetop + 4 && std::fabs(fx - teex) < 7) px[size_t(y) * w + x] = opaque(rgb(0xE0B070));
      if (fy >= teetop + 4 && fy < h * 0.88 && std::fabs(fx - teex) < 2.5 - (fy - teetop) * 0.04)
        px[size_t(y) * w + x] = opaque(rgb(0xC89050));
      // The lit tee (the struck bank's first frame, which the screens show
      // for the focus) rings its ball in gold.
      if (e.state == 1 && frame == 0) {
        const double d = std::hypot(fx - bx, fy - by);
        if (d >= br + 2 && d < br + 5) px[size_t(y) * w + x] = opaque(rgb(0xF0C040));
      }
      // The ball.
      const double dx = (fx - bx) / br, dy = (fy - by) / br, rr = dx * dx + dy * dy;
      if (rr < 1) {
        const double dz = std::sqrt(1 - rr);
        const double light = clamp01(0.35 + 0.65 * (-0.5 * dx - 0.6 * dy + 0.62 * dz));
        Rgb c = scale(rgb(0xF8F8F4), 0.55 + 0.45 * light);
        if (std::hypot(dx + 0.35, dy + 0.4) < 0.22) c = mix(c, rgb(0xFFFFFF), glint);
        px[size_t(y) * w + x] = opaque(c);
      }
    }
  return px;
}

// A mode's emblem: a plate of its own colour with a flag on a green, and
// its name in large letters.
std::vector<uint16_t> logoimage(const FrontArtEntry& e, const FontImage& font, bool* ok) {
  const int w = e.width, h = e.height;
  static const uint32_t colours[5] = {0x2E7A3A, 0x1E4F9C, 0x8C2424, 0x9C7A1E, 0x5A2E8C};
  std::vector<uint16_t> px(size_t(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double fx = x + 0.5, fy = y + 0.5;
      const double d = roundedbox(fx, fy, 0, 0, w, h, 16);
      if (d > 0) continue;
      Rgb c = mix(rgb(colours[e.state]), scale(rgb(colours[e.state]), 0.45), fy / h);
      c = mix(c, rgb(0xFFFFFF), 0.25 * smoothstep(0.35, 0.0, fy / h));
      c = mix(c, rgb(0xF0E6C0), 0.9 * smoothstep(3.0, 1.5, -d));
      // A green with its flag at the left.
      const double g = std::hypot((fx - 50) / 34, (fy - 96) / 12);
      if (g < 1) c = mix(rgb(0x4CB040), rgb(0x2A7A22), g);
      if (std::fabs(fx - 52) < 1.3 && fy > 30 && fy < 96) c = rgb(0xF4F4F0);
      if (fx > 53 && fx < 53 + 26 * (1 - std::fabs((fy - 30) / 12 - 1)) && fy > 30 && fy < 54) c = rgb(0xE83030);
      px[size_t(y) * w + x] = opaque(c);
    }
  // The name right of the flag, centred in what is left of the plate
  // inside its rim.
  const int left = 100;
  std::vector<uint16_t> narrow(size_t(w - left - 10) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w - left - 10; ++x) narrow[size_t(y) * (w - left - 10) + x] = px[size_t(y) * w + left + x];
  *ok = letter(narrow, w - left - 10, h, e.label, 0, font);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w - left - 10; ++x) px[size_t(y) * w + left + x] = narrow[size_t(y) * (w - left - 10) + x];
  return px;
}

// A reel of film: a disc with five holes, turning.
std::vector<uint32_t> reelframe(const FrontArtEntry& e, int frame) {
  const int w = e.width, h = e.height;
  std::vector<uint32_t> px(size_t(w) * h, 0);
  const double cx = w / 2.0, cy = h / 2.0, r = w * 0.46;
  const double spin = 2 * M_PI * frame / e.frames / 5;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::hypot(dx, dy);
      if (d > r) continue;
      Rgb c = mix(rgb(0xC8CCD4), rgb(0x6A707C), d / r);
      double a = smoothstep(r, r - 1.2, d);
      if (d < r * 0.12) c = rgb(0x30343C);
      for (int k = 0; k < 5; ++k) {
        const double ang = spin + k * 2 * M_PI / 5;
        const double hx = cx + std::cos(ang) * r * 0.55, hy = cy + std::sin(ang) * r * 0.55;
        if (std::hypot(x + 0.5 - hx, y + 0.5 - hy) < r * 0.2) a = 0;
      }
      if (std::fabs(d - r * 0.92) < 1.0) c = rgb(0x404650);
      const uint32_t alpha = static_cast<uint32_t>(std::lround(a * 255));
      px[size_t(y) * w + x] = alpha ? alpha << 24 | pack(c) : 0;
    }
  return px;
}

// A hole's button: a pin with its flag (white while off, red once on) over
// a plate lettered with the hole's number, lit when on.
std::vector<uint16_t> holeflagframe(const FrontArtEntry& e, int hole, const FontImage& font, bool* ok) {
  const int w = e.width, h = e.height, plateTop = 18;
  std::vector<uint16_t> px(size_t(w) * h, 0);
  std::vector<uint16_t> plate = faceimage(w, h - plateTop, e.state ? 2 : 0, 8);
  *ok = letter(plate, w, h - plateTop, std::to_string(hole).c_str(), 0, font);
  std::copy(plate.begin(), plate.end(), px.begin() + ptrdiff_t(plateTop) * w);
  const int pole = 12;
  for (int y = 1; y < plateTop; ++y) px[size_t(y) * w + pole] = opaque(rgb(0x303030));
  const Rgb cloth = e.state ? rgb(0xE02828) : rgb(0xF4F4F0);
  for (int y = 1; y < 13; ++y)
    for (int x = pole + 1; x < pole + 1 + (13 - std::abs(7 - y) * 2); ++x) px[size_t(y) * w + x] = opaque(cloth);
  return px;
}

bool writeentries(const std::filesystem::path& base, const FrontArtEntry* table, int count) {
  for (int i = 0; i < count; ++i) {
    const FrontArtEntry& e = table[i];
    const std::filesystem::path path = base / e.folder / e.name;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    bool ok;
    if (e.look == FrontArtLook::theme) {
      TaggedPatch patch;
      TaggedLayer layer;
      layer.sample = pcmsample(themetune(), 1, 22050);
      patch.layers.push_back(layer);
      const std::vector<uint8_t> bytes = writetaggedpatch(patch);
      ok = writeoutput(path.string(), bytes.data(), bytes.size());
    } else {
      std::string error;
      const std::vector<ShapeImage> images = frontart(e, &error);
      if (images.empty()) {
        std::fprintf(stderr, "mkdata: %s: %s\n", e.name, error.c_str());
        return false;
      }
      ok = writeshapebank(path.string(), images);
    }
    if (!ok) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<ShapeImage> frontart(const FrontArtEntry& e, std::string* error) {
  std::vector<ShapeImage> out;
  const int w = e.width, h = e.height;
  char tag[16];
  const auto name = [&](int f) {
    std::snprintf(tag, sizeof tag, "f%03d", f);
    return std::string(tag);
  };
  switch (e.look) {
    case FrontArtLook::labelbutton: {
      const FontImage* font = fontof(22, error);
      if (!font) return {};
      for (int f = 0; f < e.frames; ++f) {
        std::vector<uint16_t> px = faceimage(w, h, f == 0 ? 0 : 1, 14);
        if (!letter(px, w, h, e.label, 0, *font)) {
          if (error) *error = "no glyph for its label";
          return {};
        }
        out.push_back(clearshape(name(f), w, h, px));
      }
      break;
    }
    case FrontArtLook::globe: {
      const FontImage* font = fontof(15, error);
      if (!font) return {};
      for (int f = 0; f < e.frames; ++f) {
        bool ok = false;
        std::vector<uint16_t> px = globeframe(e, f, *font, &ok);
        if (!ok) {
          if (error) *error = "no glyph for its label";
          return {};
        }
        out.push_back(clearshape(name(f), w, h, px));
      }
      break;
    }
    case FrontArtLook::tee:
      for (int f = 0; f < e.frames; ++f) out.push_back(clearshape(name(f), w, h, teeframe(e, f)));
      break;
    case FrontArtLook::logo: {
      const FontImage* font = fontof(22, error);
      if (!font) return {};
      bool ok = false;
      std::vector<uint16_t> px = logoimage(e, *font, &ok);
      if (!ok) {
        if (error) *error = "no glyph for its name";
        return {};
      }
      out.push_back(clearshape("grfx", w, h, px));
      break;
    }
    case FrontArtLook::switches: {
      const FontImage* font = fontof(15, error);
      if (!font) return {};
      for (int f = 0; f < e.frames; ++f) {
        std::vector<uint16_t> px = faceimage(w, h, e.state, 10);
        if (!letter(px, w, h, kSwitchLabels[f], 0, *font)) {
          if (error) *error = "no glyph for a switch's label";
          return {};
        }
        out.push_back(clearshape(name(f), w, h, px));
      }
      break;
    }
    case FrontArtLook::filmreel:
      for (int f = 0; f < e.frames; ++f) out.push_back(shape32(name(f), uint16_t(w), uint16_t(h), reelframe(e, f)));
      break;
    case FrontArtLook::holeflags: {
      const FontImage* font = fontof(15, error);
      if (!font) return {};
      for (int f = 0; f < e.frames; ++f) {
        bool ok = false;
        std::vector<uint16_t> px = holeflagframe(e, f + 1, *font, &ok);
        if (!ok) {
          if (error) *error = "no glyph for a hole's number";
          return {};
        }
        ShapeImage image = clearshape(name(f), w, h, px);
        image.centrex = int16_t(w / 2);
        image.centrey = int16_t(h / 2);
        out.push_back(std::move(image));
      }
      break;
    }
    case FrontArtLook::netchoice: {
      const FontImage* font = fontof(22, error);
      // The narrow faces' words in the smaller letters, as the club-house's
      // Add and Remove: in the large ones REMOVE ran into the face's ends.
      const FontImage* small = fontof(15, error);
      if (!font || !small) return {};
      for (int f = 0; f < e.frames; ++f) {
        // The phone book's Add and Remove stand 130 pixels left of Host and
        // Dial, so they are narrower than the other choices.
        const bool narrow = f == 6 || f == 7;
        const int fw = narrow ? kNetChoiceNarrowWidth : w;
        std::vector<uint16_t> px = faceimage(fw, h, e.state == 2 ? 1 : 0, 14);
        const char* label = f < 9 ? kNetChoiceLabels[f] : nullptr;
        if (label && !letter(px, fw, h, label, 0, narrow ? *small : *font)) {
          if (error) *error = "no glyph for a choice's label";
          return {};
        }
        if (e.state == 0)
          for (uint16_t& p : px)
            if (p) {
              // Greyed: the mean of the channels at half strength.
              const double r = ((p >> 11) & 31) / 31.0, g = ((p >> 5) & 63) / 63.0, b = (p & 31) / 31.0;
              const double grey = 255 * (r + g + b) / 6;
              p = opaque(Rgb{grey, grey, grey});
            }
        out.push_back(clearshape(name(f), fw, h, px));
      }
      break;
    }
    case FrontArtLook::theme:
      break;
  }
  return out;
}

// A short bright tune: a rising arpeggio and a held chord, plucked tones
// with a soft decay.
std::vector<int16_t> themetune() {
  constexpr int rate = 22050;
  static const double notes[] = {523.25, 659.25, 783.99, 1046.5, 783.99, 880.0, 1046.5};
  const double step = 0.22;
  const int total = int(rate * (step * 7 + 1.2));
  std::vector<double> mixbuf(size_t(total), 0.0);
  for (int n = 0; n < 7; ++n) {
    const int start = int(rate * step * n);
    const double len = n == 6 ? 1.4 : 0.5;
    for (int i = 0; i < int(rate * len) && start + i < total; ++i) {
      const double t = double(i) / rate;
      const double env = std::exp(-t * (n == 6 ? 2.5 : 6.0)) * std::min(1.0, t * 200);
      const double f = notes[n];
      mixbuf[size_t(start + i)] += env * (std::sin(2 * M_PI * f * t) + 0.3 * std::sin(4 * M_PI * f * t));
    }
  }
  std::vector<int16_t> out(static_cast<size_t>(total), 0);
  for (int i = 0; i < total; ++i) out[size_t(i)] = int16_t(std::lround(std::clamp(mixbuf[size_t(i)] * 9000, -32000.0, 32000.0)));
  return out;
}

bool writefrontart(const std::string& root) {
  const std::filesystem::path base(root);
  return writeentries(base, kMainMenuArt, kMainMenuArtCount) && writeentries(base, kModesArt, kModesArtCount) &&
         writeentries(base, kCoursesArt, kCoursesArtCount) && writeentries(base, kPracticeArt, kPracticeArtCount) &&
         writeentries(base, kNetConnectionArt, kNetConnectionArtCount);
}

}  // namespace mkdata
