#include "tools/mkdata/menu_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/mkdata/marven.h"
#include "tools/mkdata/paint.h"
#include "tools/mkdata/title_art.h"
#include "tools/mkdata/writers/shapewriter.h"
#include "tools/mkdata/writers/uvwriter.h"

namespace mkdata {

const MenuArtEntry kMenuArt[] = {
    {"DATA/MENUS", "bgmain.uv", MenuArtKind::background},   {"DATA/MENUS", "bgmodes.uv", MenuArtKind::background},
    {"DATA/MENUS", "bgselect.uv", MenuArtKind::background}, {"DATA/MENUS", "bggolfer.uv", MenuArtKind::background},
    {"DATA/MENUS", "bgcreate.uv", MenuArtKind::background}, {"DATA/MENUS", "bghighli.uv", MenuArtKind::background},
    {"DATA/MENUS", "bgsaved.uv", MenuArtKind::background},  {"DATA/MENUS", "bgclubho.uv", MenuArtKind::background},
    {"DATA/MENUS", "bgnetgam.uv", MenuArtKind::background}, {"DATA/MENUS", "bgconfig.uv", MenuArtKind::background},
    {"DATA/MENUS", "bgmodem.uv", MenuArtKind::background},  {"DATA/MENUS", "bgcredit.uv", MenuArtKind::background},
    // The practice screen takes its picture from the course's own folder.
    {"DATA/COURSES/MARVEN", "bgpract.uv", MenuArtKind::background},
    // So does the courses screen, for the course chosen.
    {"DATA/COURSES/MARVEN", "bgselect.uv", MenuArtKind::background},
    {"DATA/MENUS", "blueswat.fsh", MenuArtKind::brush},
    {"DATA/MENUS", "qrfsml.fsh", MenuArtKind::animation},   {"DATA/UI", "butblue.fsh", MenuArtKind::brush},
    // The start-up's title and legal notice.
    {"DATA/MENUS", "QRFADV.FSH", MenuArtKind::picture},     {"DATA/MENUS", "legal.fsh", MenuArtKind::picture},
};
const int kMenuArtCount = static_cast<int>(sizeof kMenuArt / sizeof kMenuArt[0]);

namespace {

// Where a screen's controls sit on its background, in pixels: its panels
// (each with a title band along its top for the title bars) and, inside
// them, the recessed list areas its lists and fields are drawn into.
using Area = PanelBox;
struct Layout {
  const Area* panels;
  int panelCount;
  const Area* wells;
  int wellCount;
};

// The Net Connection screen and the lobby share one picture: one panel that
// holds the Net Connection title and its three buttons, and all of the
// lobby: its two title bars in the panel's band, the players list (20, 175),
// the games tree (330, 175), the chat (330, 375) and its entry line (330,
// 516). It has no list areas of its own: those of the lobby would show as
// empty lists behind the Net Connection buttons, and the lobby's lists and
// entry line draw their own shaded areas, just where they lie. The panel
// stays below the network animation in the top right corner.
const Area kNetGamesPanels[] = {{4, 116, 748, 550}};
const Layout kNetGamesLayout = {kNetGamesPanels, 1, nullptr, 0};
// Configuration: the protocols (300, 200) and the modems (200, 400), four rows
// of the screen font, each in a panel of its own under its title bar.
const Area kConfigPanels[] = {{236, 134, 564, 302}, {168, 334, 632, 504}};
const Area kConfigWells[] = {{291, 191, 509, 290}, {191, 391, 609, 490}};
const Layout kConfigLayout = {kConfigPanels, 2, kConfigWells, 2};

}  // namespace

// The modem screen: one panel for each of its groups of controls.
const PanelBox kModemPanels[] = {
    {96, 118, 564, 328},   // the phone book: its title, the list, Add and Remove
    {72, 352, 424, 496},   // the name and number fields with their title bars (from x 80)
    {440, 344, 762, 540},  // the status title, the status line and Cancel
    {572, 174, 746, 332},  // Host and Dial
};
const int kModemPanelCount = static_cast<int>(sizeof kModemPanels / sizeof kModemPanels[0]);

namespace {

const Layout kModemLayout = {kModemPanels, kModemPanelCount, nullptr, 0};

// The look of one background: its light, sky and course, and where the
// screen's buttons go (the panel, or the layout when there is one).
struct Scene {
  const char* name;
  uint32_t skytop, skyhorizon, hills, grassfar, grassnear;
  double sunx, suny, sunr;  // fractions of the picture; sunr 0: no sun
  uint32_t sun;
  double clouds;   // 0 clear .. 1 overcast
  double horizon;  // fraction of the height
  double panel[4];  // left, top, right, bottom as fractions
  double greenx, greeny;
  double light;
  uint32_t seed;
  const Layout* layout = nullptr;
};

const Scene kScenes[] = {
    {"bgmain.uv", 0x1D4F9C, 0xBFDDF2, 0x6E93A8, 0x6FA64A, 0x2F6E22, 0.80, 0.14, 0.035, 0xFFF6D8, 0.35, 0.42,
     {0.05, 0.22, 0.57, 0.90}, 0.70, 0.56, 1.00, 11},
    // The modes' panel holds the logo (92, 180), the description below it,
    // the mode list (540, 204) and the switches under the list (to x 729,
    // y 524); the green stands in the open glass between the list and the
    // switches, clear of their texts.
    {"bgmodes.uv", 0x2A5DA8, 0xC9E2F0, 0x7A9AAE, 0x78AC52, 0x33722A, 0.18, 0.12, 0.030, 0xFFF3D0, 0.45, 0.40,
     {0.065, 0.2533, 0.945, 0.9267}, 0.87, 0.50, 1.00, 23},
    {"bgselect.uv", 0x3E68A8, 0xF1DDBE, 0x8C97A0, 0x86A854, 0x3C6E28, 0.15, 0.30, 0.040, 0xFFE4B0, 0.25, 0.45,
     {0.52, 0.18, 0.95, 0.90}, 0.25, 0.60, 0.97, 37},
    // The golfers' panel holds both lists from x 8, the roster and its title
    // bar to x 525, and the buttons along its foot.
    {"bggolfer.uv", 0x1F56A4, 0xB8D8EE, 0x6B8FA4, 0x72A84C, 0x2E6C20, 0.88, 0.10, 0.030, 0xFFF8E0, 0.30, 0.38,
     {0.0025, 0.16, 0.665, 0.92}, 0.80, 0.50, 1.00, 41},
    // The golfer editor's panel holds the option rows' shaded panel from x 33
    // with the Setup bar over it, and the preview down to y 555.
    {"bgcreate.uv", 0x25589E, 0xC2DDEE, 0x7093A6, 0x74AA4E, 0x316E24, 0.50, 0.10, 0.028, 0xFFF4D4, 0.55, 0.36,
     {0.0275, 0.1733, 0.94, 0.9367}, 0.86, 0.46, 1.00, 53},
    // The highlights' panel holds their list, Delete, the description box
    // with its title bar (from x 180) and the tee at the box's foot.
    {"bghighli.uv", 0x35508E, 0xF4C98A, 0x8C8A8C, 0x8EA24A, 0x49662A, 0.22, 0.34, 0.050, 0xFFD890, 0.30, 0.46,
     {0.2125, 0.18, 0.94, 0.945}, 0.30, 0.62, 0.95, 67},
    // The saved games' score card (110, 113)-(709, 412) brings its own
    // picture; the panel lies below it and holds Delete, the list, the
    // description and the tee.
    {"bgsaved.uv", 0x5F7894, 0xC4CED6, 0x8898A4, 0x6E9A50, 0x335F2A, 0.00, 0.00, 0.000, 0x000000, 0.85, 0.42,
     {0.0375, 0.7033, 0.89, 0.94}, 0.15, 0.56, 0.92, 71},
    {"bgnetgam.uv", 0x1A2258, 0xB07AA0, 0x4E4A6E, 0x56784A, 0x24422A, 0.12, 0.38, 0.040, 0xFFD0B0, 0.30, 0.43,
     {0.40, 0.16, 0.94, 0.90}, 0.22, 0.58, 0.82, 97, &kNetGamesLayout},
    {"bgconfig.uv", 0x4A6688, 0xB6C4D0, 0x7C8C9A, 0x6C9450, 0x30582A, 0.00, 0.00, 0.000, 0x000000, 0.75, 0.40,
     {0.20, 0.14, 0.80, 0.94}, 0.85, 0.54, 0.94, 101, &kConfigLayout},
    {"bgmodem.uv", 0x0E1640, 0x5A6AA0, 0x3A4466, 0x44663E, 0x1C3424, 0.84, 0.14, 0.022, 0xF0F0FF, 0.20, 0.41,
     {0.06, 0.18, 0.54, 0.90}, 0.78, 0.55, 0.80, 113, &kModemLayout},
    // The credits' panel holds their three columns (centred at x 210, 420
    // and 630) with their longest names.
    {"bgcredit.uv", 0x22417E, 0xD8C4B4, 0x76808E, 0x6C9A4A, 0x2E5E24, 0.86, 0.30, 0.045, 0xFFE0B8, 0.35, 0.44,
     {0.12, 0.08, 0.92, 0.96}, 0.12, 0.58, 0.92, 127},
    // The practice map's panel holds the ring of the course's hole places
    // with their greens (y 66 to 518).
    {"bgpract.uv", 0x2060AE, 0xC6E0F0, 0x7496A8, 0x76AC50, 0x32702A, 0.62, 0.08, 0.030, 0xFFF6DA, 0.40, 0.38,
     {0.04, 0.0833, 0.96, 0.90}, 0.50, 0.47, 1.00, 131},
};

const Scene* findscene(const std::string& name) {
  for (const Scene& s : kScenes)
    if (name == s.name) return &s;
  return nullptr;
}

// What a scene's pixels share along a column (the skyline) and along a
// row (the sky's shade, and the fairway at that distance), worked out once
// for each.
struct SceneColumn {
  double far, trees;
};
struct SceneRow {
  double t, z, centre, half;
  Rgb sky, grass, mown;
};

SceneColumn scenecolumn(const Scene& s, int px, int w) {
  const double u = (px + 0.5) / w;
  SceneColumn col;
  col.far = s.horizon - 0.055 - 0.028 * std::sin(u * 6.3 + s.seed) - 0.016 * std::sin(u * 15.1 + s.seed * 0.7);
  col.trees = s.horizon - 0.012 - 0.030 * fbm(u * 40, 0.5, s.seed + 7, 3);
  return col;
}

SceneRow scenerow(const Scene& s, int py, int h) {
  const double v = (py + 0.5) / h;
  const Rgb skytop = rgb(s.skytop), skyhorizon = rgb(s.skyhorizon);
  SceneRow row{};
  row.t = clamp01(v / s.horizon);
  row.sky = mix(skytop, skyhorizon, std::pow(row.t, 0.8));
  if (v <= s.horizon) return row;
  row.z = (v - s.horizon) / (1 - s.horizon);  // 0 far .. 1 near
  row.grass = mix(mix(rgb(s.grassfar), skyhorizon, 0.12), rgb(s.grassnear), std::pow(row.z, 0.7));
  row.centre = 0.5 + 0.22 * std::sin(row.z * 2.6 + s.seed) * (1 - 0.5 * row.z) + 0.1 * (s.greenx - 0.5);
  row.half = 0.05 + 0.42 * row.z;
  const double stripe = smoothstep(-0.2, 0.2, std::sin(1.0 / (row.z + 0.08) * 5.0));
  row.mown = scale(mix(row.grass, rgb(0xB8E07A), 0.18), 0.94 + 0.10 * stripe);
  return row;
}

Rgb scenepixel(const Scene& s, const SceneColumn& col, const SceneRow& row, int px, int py, int w, int h) {
  const double u = (px + 0.5) / w, v = (py + 0.5) / h;
  const double aspect = double(w) / h;
  const Rgb skytop = rgb(s.skytop), skyhorizon = rgb(s.skyhorizon);
  Rgb c;

  // Sky with its sun and clouds.
  const double t = row.t;
  c = row.sky;
  if (s.sunr > 0) {
    const double dx = (u - s.sunx) * aspect, dy = v - s.suny;
    const double d = std::sqrt(dx * dx + dy * dy);
    c = mix(c, rgb(s.sun), 0.55 * std::exp(-d / (s.sunr * 4)));
    c = mix(c, rgb(s.sun), smoothstep(s.sunr * 1.08, s.sunr * 0.92, d));
  }
  const double n = fbm(u * 5 * aspect, v * 16, s.seed);
  const double cover = smoothstep(0.62 - 0.3 * s.clouds, 0.80 - 0.25 * s.clouds, n) * (0.35 + 0.65 * s.clouds);
  const Rgb cloud = mix(mix(rgb(0xFFFFFF), skyhorizon, 0.35), skytop, 0.25 * smoothstep(0.5, 0.9, n));
  c = mix(c, cloud, cover * (1 - 0.6 * t));

  // Far hills, then the tree line, hazed toward the sky.
  const double far = col.far;
  if (v > far) c = mix(rgb(s.hills), skyhorizon, 0.35 + 0.25 * (1 - (v - far) / 0.1));
  const double trees = col.trees;
  if (v > trees) {
    const double leaf = fbm(u * 120, v * 90, s.seed + 9, 3);
    c = mix(scale(rgb(s.grassnear), 0.55), skyhorizon, 0.18);
    c = scale(c, 0.8 + 0.4 * leaf);
  }

  // The course: rough, the fairway with its mowing stripes, a bunker and
  // the green with its flag.
  if (v > s.horizon) {
    const double z = row.z;
    const Rgb grass = row.grass;
    const double rough = fbm(u * 60, v * 120, s.seed + 3, 3);
    Rgb ground = scale(grass, 0.82 + 0.16 * rough);
    const double centre = row.centre, half = row.half;
    const double edge = std::fabs(u - centre) - half;
    const double fairway = smoothstep(0.01, -0.01, edge);
    ground = mix(ground, row.mown, fairway);
    // A bunker beside the fairway.
    const double bx = centre + half * 0.95, by = s.horizon + (1 - s.horizon) * 0.45;
    const double bd = std::hypot((u - bx) * aspect / (0.06 + 0.05 * z), (v - by) / 0.035);
    ground = mix(ground, mix(rgb(0xE8D8A8), grass, 0.1), smoothstep(1.05, 0.9, bd));
    // The green, flattened by the distance.
    const double gd = std::hypot((u - s.greenx) * aspect / 0.075, (v - s.greeny) / 0.028);
    ground = mix(ground, scale(mix(grass, rgb(0xA8E070), 0.35), 1.05), smoothstep(1.05, 0.9, gd));
    c = ground;
  }
  // The flagstick and its flag stand above the green.
  {
    const double fx = s.greenx * w, fy = s.greeny * h, pole = h * 0.085;
    const double x = px + 0.5, y = py + 0.5;
    if (std::fabs(x - fx) < 1.2 && y < fy && y > fy - pole) c = mix(c, rgb(0xF4F4F0), 0.9);
    const double ft = (y - (fy - pole)) / (pole * 0.3);  // 0..1 down the flag
    if (ft >= 0 && ft <= 1 && x > fx + 1 && x < fx + 1 + h * 0.04 * (1 - std::fabs(ft * 2 - 1)))
      c = rgb(0xD02828);
  }

  c = scale(c, s.light);
  // A soft vignette keeps the eye on the middle.
  const double vx = u - 0.5, vy = v - 0.5;
  c = scale(c, 1 - 0.35 * smoothstep(0.2, 0.55, vx * vx + vy * vy));

  // The panels the screen's buttons sit on: darkened glass with a light rim
  // and a shadow below right.
  const double x = px + 0.5, y = py + 0.5;
  const Area single{s.panel[0] * w, s.panel[1] * h, s.panel[2] * w, s.panel[3] * h};
  const Area* panels = s.layout ? s.layout->panels : &single;
  const int panelCount = s.layout ? s.layout->panelCount : 1;
  for (int i = 0; i < panelCount; ++i) {
    const Area& a = panels[i];
    const double shadow = roundedbox(x - 8, y - 8, a.x0, a.y0, a.x1, a.y1, 14);
    c = scale(c, 1 - 0.35 * smoothstep(10, -4, shadow));
    const double d = roundedbox(x, y, a.x0, a.y0, a.x1, a.y1, 14);
    if (d < 0.5) {
      const double inside = smoothstep(0.5, -0.5, d);
      Rgb glass = mix(scale(c, 0.42), rgb(0x0C1E3C), 0.30);
      // A large panel of a layout lightens a little toward its foot, so that
      // the screen it fills does not turn flat.
      if (s.layout) glass = scale(glass, 0.85 + 0.35 * clamp01((y - a.y0) / (a.y1 - a.y0)));
      if (y < a.y0 + 44) glass = mix(glass, rgb(0x2C5C9C), 0.35 * (1 - (y - a.y0) / 44));  // title band
      c = mix(c, glass, inside);
      const double rim = smoothstep(2.5, 1.0, std::fabs(d + 1.5));
      c = mix(c, rgb(0xDDE8F4), 0.55 * rim);
    }
  }
  // The list areas: recessed into the glass, darker, with a shadowed top
  // and left edge and a light lower and right one.
  for (int i = 0; s.layout && i < s.layout->wellCount; ++i) {
    const Area& a = s.layout->wells[i];
    const double d = roundedbox(x, y, a.x0, a.y0, a.x1, a.y1, 4);
    if (d > 1.5) continue;
    const double inside = smoothstep(0.5, -0.5, d);
    c = mix(c, mix(scale(c, 0.55), rgb(0x050A14), 0.35), inside);
    const double edge = smoothstep(1.5, 0.0, std::fabs(d + 0.75));
    const bool lit = a.x1 - x < 3 || a.y1 - y < 3;
    c = lit ? mix(c, rgb(0xB8C8DC), 0.45 * edge) : mix(c, rgb(0x000000), 0.55 * edge);
  }
  // Kept inside video levels: the picture format's colour conversion wraps
  // rather than clamps, so a dark saturated pixel next to a bright one
  // would otherwise have to be coded with its colours pulled to grey.
  const auto level = [](double v) { return 16 + std::clamp(v, 0.0, 255.0) * (224.0 / 255.0); };
  return {level(c.r), level(c.g), level(c.b)};
}

// The club-house: a panelled room with a window on the course, a tartan
// carpet, and the screen's three panels on the wall: the Pro Shop list on
// the left, On The Tee beside it and the chat strip below that.
Rgb clubhousepixel(int px, int py, int w, int h) {
  const double x = px + 0.5, y = py + 0.5;
  const double u = x / w, v = y / h;
  const uint32_t seed = 83;
  Rgb c;
  const double floorY = 0.80 * h, railY = 0.56 * h;
  if (y < 46) {
    // The ceiling and its beams.
    c = scale(rgb(0x3A2618), 0.75 + 0.25 * fbm(u * 30, v * 8, seed + 1, 3));
    if (std::fmod(x + 40, 160) < 26) c = scale(rgb(0x24160C), 0.9 + 0.2 * fbm(u * 80, v * 4, seed + 2, 2));
    if (y > 40) c = scale(c, 0.6);
  } else if (y < floorY) {
    // Oak planks, their grain running down; a darker wainscot under a rail.
    const double plank = std::fmod(x, 64.0);
    const double grain = fbm(u * 14, v * 90 + std::floor(x / 64) * 3.1, seed + 3, 4);
    Rgb wood = mix(rgb(0x7A4A26), rgb(0xA8703C), grain);
    if (plank < 2) wood = scale(wood, 0.55);
    if (y > railY) wood = scale(mix(wood, rgb(0x4A2A14), 0.45), 0.9);
    if (std::fabs(y - railY) < 5) wood = mix(rgb(0xC08A50), rgb(0x5A3418), smoothstep(-5, 5, y - railY));
    // Lamps over the wall.
    for (double lx : {60.0, 360.0, 700.0}) {
      const double d = std::hypot((x - lx) / 90, (y - 60) / 70);
      wood = mix(wood, rgb(0xFFD890), 0.45 * std::exp(-d * 1.6));
    }
    c = wood;
    // The window on the course, with its frame and mullions.
    const double wx0 = 662, wy0 = 58, wx1 = 786, wy1 = 150;
    if (x > wx0 - 8 && x < wx1 + 8 && y > wy0 - 8 && y < wy1 + 8) c = scale(rgb(0xE8DCC4), 0.85);
    if (x > wx0 && x < wx1 && y > wy0 && y < wy1) {
      const double t = (y - wy0) / (wy1 - wy0);
      Rgb view = mix(rgb(0x3060A8), rgb(0xF2B070), std::pow(t / 0.6, 1.2));
      if (t > 0.6) view = mix(rgb(0x5C8A3C), rgb(0x2E5E22), (t - 0.6) / 0.4);
      if (t > 0.55 && t < 0.62) view = scale(rgb(0x2E4A26), 0.9 + 0.2 * fbm(x / 6, 0, seed + 4, 2));
      c = view;
      if (std::fabs(x - (wx0 + wx1) / 2) < 3 || std::fabs(y - (wy0 + wy1) / 2) < 3) c = rgb(0xE8DCC4);
    }
  } else {
    // The green tartan carpet, darker toward the wall.
    const double tx = std::fmod(x + y * 0.0, 48.0), ty = std::fmod(y * 2.0, 48.0);
    Rgb carpet = rgb(0x1E5A2C);
    if (tx < 8 || ty < 8) carpet = mix(carpet, rgb(0x12381C), 0.6);
    if (std::fabs(tx - 24) < 1.5 || std::fabs(ty - 24) < 1.5) carpet = mix(carpet, rgb(0xB08A30), 0.5);
    carpet = scale(carpet, 0.85 + 0.2 * fbm(u * 200, v * 200, seed + 5, 2));
    c = scale(carpet, 0.7 + 0.3 * (y - floorY) / (h - floorY));
    if (y - floorY < 6) c = scale(rgb(0x2A180C), 1.0);  // the skirting
  }
  // A soft vignette keeps the eye on the middle.
  const double vx = u - 0.5, vy = v - 0.5;
  c = scale(c, 1 - 0.30 * smoothstep(0.2, 0.55, vx * vx + vy * vy));

  // The panels: the two lists with their title bands, and the chat strip.
  struct Box {
    double x0, y0, x1, y1;
    bool title;
  };
  const Box boxes[] = {
      {104, 118, 316, 566, true},   // Pro Shop: its list's eighteen rows in the screen's font
      {432, 118, 644, 286, true},   // On The Tee
      {322, 318, 752, 548, false},  // the chat history and input
  };
  for (const Box& b : boxes) {
    const double shadow = roundedbox(x - 7, y - 7, b.x0, b.y0, b.x1, b.y1, 12);
    c = scale(c, 1 - 0.4 * smoothstep(10, -4, shadow));
    const double d = roundedbox(x, y, b.x0, b.y0, b.x1, b.y1, 12);
    if (d < 0.5) {
      const double inside = smoothstep(0.5, -0.5, d);
      Rgb glass = mix(scale(c, 0.30), rgb(0x0E1A2E), 0.45);
      if (b.title && y < b.y0 + 40) glass = mix(glass, rgb(0x2C5C9C), 0.40 * (1 - (y - b.y0) / 40));
      if (!b.title && y > b.y1 - 44) glass = mix(glass, rgb(0x1C2C44), 0.5);  // the input's row
      c = mix(c, glass, inside);
      const double rim = smoothstep(2.5, 1.0, std::fabs(d + 1.5));
      c = mix(c, rgb(0xE8D8B0), 0.6 * rim);
    }
  }
  const auto level = [](double v) { return 16 + std::clamp(v, 0.0, 255.0) * (224.0 / 255.0); };
  return {level(c.r), level(c.g), level(c.b)};
}

// A horizontal bar with rounded ends: a blue gradient from top to bottom,
// a light line along its top, transparent corners. ends fades the ends out
// over that many pixels (0: solid to the rounded corner).
std::vector<uint32_t> bar(int w, int h, uint32_t top, uint32_t bottom, double ends) {
  std::vector<uint32_t> px(size_t(w) * h);
  const double r = h * 0.45;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double fx = x + 0.5, fy = y + 0.5;
      const double t = fy / h;
      Rgb c = mix(rgb(top), rgb(bottom), t);
      c = mix(c, rgb(0xFFFFFF), 0.45 * smoothstep(0.28, 0.0, t) * (t > 0.06 ? 1 : 0.6));  // gloss
      if (y == h - 1) c = scale(c, 0.6);
      double a = smoothstep(0.5, -0.5, roundedbox(fx, fy, 0, 0, w, h, r));
      if (ends > 0) a *= smoothstep(0, ends, std::min(fx, w - fx));
      const uint32_t alpha = static_cast<uint32_t>(std::lround(a * 255));
      px[size_t(y) * w + x] = alpha << 24 | pack(c);
    }
  return px;
}

}  // namespace

std::vector<PanelBox> menupanels(const std::string& name) {
  const Scene* s = findscene(name);
  if (!s) return {};
  if (s->layout) return {s->layout->panels, s->layout->panels + s->layout->panelCount};
  return {{s->panel[0] * kMenuWidth, s->panel[1] * kMenuHeight, s->panel[2] * kMenuWidth, s->panel[3] * kMenuHeight}};
}

std::vector<uint32_t> menubackground(const std::string& name) {
  std::vector<uint32_t> px(size_t(kMenuWidth) * kMenuHeight);
  if (name == "bgclubho.uv") {
    for (int y = 0; y < kMenuHeight; ++y)
      for (int x = 0; x < kMenuWidth; ++x)
        px[size_t(y) * kMenuWidth + x] = pack(clubhousepixel(x, y, kMenuWidth, kMenuHeight));
    return px;
  }
  const Scene* s = findscene(name);
  if (!s) return {};
  std::vector<SceneColumn> columns(kMenuWidth);
  for (int x = 0; x < kMenuWidth; ++x) columns[size_t(x)] = scenecolumn(*s, x, kMenuWidth);
  for (int y = 0; y < kMenuHeight; ++y) {
    const SceneRow row = scenerow(*s, y, kMenuHeight);
    for (int x = 0; x < kMenuWidth; ++x)
      px[size_t(y) * kMenuWidth + x] = pack(scenepixel(*s, columns[size_t(x)], row, x, y, kMenuWidth, kMenuHeight));
  }
  // The practice screen's course map: a green with its fringe at each of
  // the course's hole places, where the hole buttons stand.
  if (name == "bgpract.uv") {
    const CourseDescriptor course = marvendescriptor();
    for (const auto& at : course.mapPos)
      for (int y = at[1] - kPracticeGreenRadius - 4; y <= at[1] + kPracticeGreenRadius + 4; ++y)
        for (int x = at[0] - kPracticeGreenRadius - 4; x <= at[0] + kPracticeGreenRadius + 4; ++x) {
          if (x < 0 || y < 0 || x >= kMenuWidth || y >= kMenuHeight) continue;
          const double d = std::hypot(x + 0.5 - at[0], y + 0.5 - at[1]);
          if (d > kPracticeGreenRadius + 4) continue;
          const uint32_t fringe = 0x2E6E2A, green = 0x62BE4C;
          px[size_t(y) * kMenuWidth + x] = pack(rgb(d > kPracticeGreenRadius ? fringe : green));
        }
  }
  return px;
}

// A golf ball that spins (its dimples turn with the frame) beside a pennant
// that waves, on a clear background.
std::vector<uint32_t> logoframe(int frame) {
  std::vector<uint32_t> px(size_t(kLogoWidth) * kLogoHeight, 0);
  const double phase = 2 * M_PI * frame / kLogoFrames;
  const double bx = 18, by = 18, br = 15;
  for (int y = 0; y < kLogoHeight; ++y)
    for (int x = 0; x < kLogoWidth; ++x) {
      const double fx = x + 0.5, fy = y + 0.5;
      double a = 0;
      Rgb c{0, 0, 0};
      // The ball, lit from the top left, its dimples on a turning sphere.
      const double dx = (fx - bx) / br, dy = (fy - by) / br, rr = dx * dx + dy * dy;
      if (rr < 1.1) {
        const double dz = std::sqrt(std::max(0.0, 1 - rr));
        const double light = clamp01(0.35 + 0.65 * (-0.5 * dx - 0.6 * dy + 0.62 * dz));
        const double lon = std::atan2(dx, dz) + phase, lat = std::asin(std::clamp(dy, -1.0, 1.0));
        const double dimple = std::pow(std::fabs(std::sin(lon * 5) * std::sin(lat * 5 + 0.7)), 6);
        c = scale(rgb(0xF8F8F4), 0.55 + 0.45 * light - 0.18 * dimple * dz);
        a = smoothstep(1.08, 0.94, rr);
      }
      // The pin and its pennant.
      const double pole = 40;
      if (fx > pole && fx < pole + 2 && fy > 3 && fy < 34) {
        c = rgb(0xE8E4D8);
        a = 1;
      }
      const double len = fx - (pole + 2);
      if (len >= 0 && len < 50) {
        const double wave = 3 * std::sin(len * 0.16 - phase) * (len / 50);
        const double top = 4 + wave, bottom = 18 + wave - 7 * (len / 50);
        if (fy > top && fy < bottom) {
          const double shade = 0.8 + 0.2 * std::cos(len * 0.16 - phase);
          c = scale(mix(rgb(0x1E5FB4), rgb(0x2E8C3C), len / 60), shade);
          if (fy < top + 2) c = mix(c, rgb(0xFFFFFF), 0.35);
          a = std::max(a, smoothstep(top, top + 1, fy) * smoothstep(bottom, bottom - 1, fy));
        }
      }
      const uint32_t alpha = static_cast<uint32_t>(std::lround(clamp01(a) * 255));
      px[size_t(y) * kLogoWidth + x] = alpha ? (alpha << 24 | pack(c)) : 0;
    }
  return px;
}

bool writemenuart(const std::string& root) {
  const std::filesystem::path base(root);
  for (int i = 0; i < kMenuArtCount; ++i) {
    const MenuArtEntry& e = kMenuArt[i];
    const std::filesystem::path path = base / e.folder / e.name;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    bool ok = false;
    const std::string name = e.name;
    if (e.kind == MenuArtKind::background) {
      ok = writeuvfile(path.string(), encodeuv(kMenuWidth, kMenuHeight, menubackground(name)));
    } else if (e.kind == MenuArtKind::animation) {
      std::vector<ShapeImage> frames;
      for (int f = 0; f < kLogoFrames; ++f) {
        char tag[8];
        std::snprintf(tag, sizeof tag, "f%03d", f);
        frames.push_back(shape32(tag, kLogoWidth, kLogoHeight, logoframe(f)));
      }
      ok = writeshapebank(path.string(), frames);
    } else if (e.kind == MenuArtKind::picture) {
      ok = writepicture(path.string(), name == "legal.fsh" ? legalpicture() : titlepicture());
    } else if (name == "blueswat.fsh") {
      // The menus' title bar: stretched behind each title, fading out at
      // both ends.
      ok = writeshapebank(path.string(), {shape32("grfx", 256, 32, bar(256, 32, 0x3A78C8, 0x0E2E6C, 48))});
    } else if (name == "butblue.fsh") {
      // The dialogs' title button.
      ok = writeshapebank(path.string(), {shape32("grfx", 160, 32, bar(160, 32, 0x4C8AD8, 0x123A80, 0))});
    }
    if (!ok) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace mkdata
