#include "tools/mkdata/ui_archive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "tools/mkdata/paint.h"
#include "tools/mkdata/writers/bigwriter.h"
#include "tools/mkdata/writers/fontwriter.h"

namespace mkdata {

const UiArchiveMember kUiArchiveMembers[] = {
    {"bluebar.fsh", UiLook::bluebar, 800, 36, 0},
    {"tear.fsh", UiLook::tearstrip, 512, 36, 0},
    {"smtear.fsh", UiLook::smalltear, 4, 14, 0},
    {"bgclub.fsh", UiLook::clubplate, 96, 69, 0},
    {"bgclub2.fsh", UiLook::clubplatewind, 96, 69, 0},
    // The display picks wood 3, 2, 1, 4, 5 from the most negative side spin
    // to the most positive, and iron and wedge 5, 4, 1, 2, 3: the poses
    // follow that order, so the head always turns the same way with the spin.
    {"wood01.fsh", UiLook::wood, 96, 69, 0},
    {"wood02.fsh", UiLook::wood, 96, 69, -1},
    {"wood03.fsh", UiLook::wood, 96, 69, -2},
    {"wood04.fsh", UiLook::wood, 96, 69, 1},
    {"wood05.fsh", UiLook::wood, 96, 69, 2},
    {"iron01.fsh", UiLook::iron, 96, 69, 0},
    {"iron02.fsh", UiLook::iron, 96, 69, 1},
    {"iron03.fsh", UiLook::iron, 96, 69, 2},
    {"iron04.fsh", UiLook::iron, 96, 69, -1},
    {"iron05.fsh", UiLook::iron, 96, 69, -2},
    {"wedge01.fsh", UiLook::wedge, 96, 69, 0},
    {"wedge02.fsh", UiLook::wedge, 96, 69, 1},
    {"wedge03.fsh", UiLook::wedge, 96, 69, 2},
    {"wedge04.fsh", UiLook::wedge, 96, 69, -1},
    {"wedge05.fsh", UiLook::wedge, 96, 69, -2},
    {"putter.fsh", UiLook::putter, 96, 69, 0},
    {"ball.fsh", UiLook::ball},
    {"ballshad.fsh", UiLook::ballshadow},
    {"ballroug.fsh", UiLook::ballrough},
    // The target arc's asset table.
    {"targetp.fsh", UiLook::putttarget, kPuttTargetSize, kPuttTargetSize, 0, 8},
    {"pinsmall.fsh", UiLook::pinsmall, 9, 40, 0, 8},
    // The wind indicator's and the push-to-talk button's asset table.
    {"wind.fsh", UiLook::windarrows, kWindArrowW, kWindArrowH, 0},
    {"bgwind.fsh", UiLook::windback, 96, 64, 0},
    {"micbtn.fsh", UiLook::micbutton, kMicButtonSize, kMicButtonSize, 0, 8},
};
const int kUiArchiveMemberCount = int(sizeof(kUiArchiveMembers) / sizeof(kUiArchiveMembers[0]));

namespace {

// Opaque pixels never come out as 0, the clear value.
uint16_t opaque565(Rgb c) {
  const uint16_t v = rgb565(c);
  return v ? v : 0x0020;
}

struct V {
  double x, y;
};

// Whether p lies inside the convex polygon (corners clockwise on screen).
bool inside(const std::vector<V>& poly, V p) {
  for (size_t i = 0; i < poly.size(); ++i) {
    const V a = poly[i], b = poly[(i + 1) % poly.size()];
    if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0) return false;
  }
  return true;
}

double segdist(V p, V a, V b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double t = clamp01(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy));
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

uint16_t barpixel(int x, int y, int w, int h) {
  const double t = (y + 0.5) / h;
  Rgb c = mix(rgb(0x3468C0), rgb(0x0E2A66), t);
  // A faint sheen that fades along the bar.
  c = mix(c, rgb(0x5A8CE0), 0.25 * smoothstep(0.5, 0.0, t) * (1 - double(x) / w * 0.5));
  if (y < 2) c = mix(c, rgb(0xB8D2F6), y == 0 ? 0.9 : 0.5);
  if (y >= h - 1) c = rgb(0x081A40);
  return opaque565(c);
}

// The shot information's strip: dark navy paper torn off at its right end.
uint16_t tearpixel(int x, int y, int w, int h) {
  const double edge = w - 16 + 10 * fbm(0.5, y * 0.35, 71, 3) + 3 * std::sin(y * 1.7);
  if (x + 0.5 > edge) return 0;
  const double t = (y + 0.5) / h;
  Rgb c = mix(rgb(0x1A2E56), rgb(0x0C1A36), t);
  c = scale(c, 0.92 + 0.12 * fbm(x * 0.2, y * 0.2, 5, 2));
  if (y == 0) c = mix(c, rgb(0x8FB0E0), 0.6);
  if (edge - (x + 0.5) < 1.5) c = mix(c, rgb(0xD8E2F2), 0.7);  // the torn fibre
  return opaque565(c);
}

// Three pale dashes: the perforation of a tear-off.
uint16_t smalltearpixel(int x, int y, int, int) {
  if (x == 0 || x == 3) return 0;
  if (y % 5 == 4) return 0;
  return opaque565(y % 5 == 0 ? rgb(0xFFF4B0) : rgb(0xE8D070));
}

// The wind indicator's plate: dark blue glass with a pale rim and the
// ground's ellipse the arrow lies on.
uint16_t windbackpixel(int x, int y, int w, int h) {
  const double fx = x + 0.5, fy = y + 0.5;
  const double d = roundedbox(fx, fy, 0, 0, w, h, 8);
  if (d > 0) return 0;
  Rgb c = mix(rgb(0x23406E), rgb(0x0E1C38), fy / h);
  const double ex = (fx - w / 2.0) / 30.0, ey = (fy - (h / 2.0 - 6)) / 14.0;
  if (std::fabs(std::hypot(ex, ey) - 1.0) < 0.05) c = mix(c, rgb(0x8FB0E0), 0.5);
  c = mix(c, rgb(0xC0D4F0), 0.8 * smoothstep(1.6, 0.3, -d));
  return opaque565(c);
}

uint16_t platepixel(int x, int y, int w, int h, bool wind) {
  const double fx = x + 0.5, fy = y + 0.5;
  const double d = roundedbox(fx, fy, 0, 0, w, h, 9);
  if (d > 0) return 0;
  const double t = fy / h;
  Rgb c = mix(rgb(0x7FA890), rgb(0x3C6450), t);
  if (wind) {
    // Streaks blown across the plate.
    const double s = std::sin((fx * 0.35 - fy * 0.9) * 0.9) * 0.5 + 0.5;
    c = mix(c, rgb(0x7AA8C8), 0.28 * smoothstep(0.82, 0.98, s) * fbm(fx * 0.08, fy * 0.3, 9, 2));
    c = mix(c, rgb(0x5A86A8), 0.35);
  }
  c = mix(c, rgb(0xD8E8D8), 0.75 * smoothstep(1.8, 0.4, -d));
  return opaque565(c);
}

// A club head seen face on at address, its shaft rising from the heel; the
// whole club turned about the head's centre by the pose.
std::optional<Rgb> clubsample(UiLook look, int pose, double px, double py) {
  const double a = pose * 11.0 * M_PI / 180.0;
  const V c{48, 44};
  const V p{c.x + (px - c.x) * std::cos(a) + (py - c.y) * std::sin(a),
            c.y - (px - c.x) * std::sin(a) + (py - c.y) * std::cos(a)};
  const Rgb steel = rgb(0xC8CED6), steelDark = rgb(0x6A727C);
  // The head.
  switch (look) {
    case UiLook::wood: {
      // A deep, round-toed head, black lacquer with a sheen.
      const double ex = (p.x - 52) / 30, ey = (p.y - 46) / (p.x > 52 ? 15.0 : 13.0 + (p.x - 22) * 0.07);
      const double r = std::hypot(ex, ey);
      if (r <= 1 && p.x > 20) {
        Rgb k = mix(rgb(0x3A2A20), rgb(0x0C0A08), clamp01((p.y - 34) / 26));
        k = mix(k, rgb(0xF0E6D8), 0.55 * smoothstep(0.45, 0.0, std::hypot(ex + 0.35, ey + 0.55)));
        if (r > 0.9) k = mix(k, rgb(0xB08A50), 0.6);  // the brass sole plate's rim
        if (std::fabs(p.y - 50) < 0.6 && std::fabs(p.x - 54) < 16) k = mix(k, rgb(0x807060), 0.6);
        return k;
      }
      break;
    }
    case UiLook::iron:
    case UiLook::wedge: {
      const bool wedge = look == UiLook::wedge;
      const double topHeel = wedge ? 36 : 40, topToe = wedge ? 22 : 30;
      const std::vector<V> blade = {{26, topHeel}, {70, topToe}, {76, topToe + 4},
                                    {78, 54},      {74, 58},     {28, 58}};
      if (inside(blade, p)) {
        const double t = clamp01((p.y - topToe) / (58 - topToe));
        Rgb k = wedge ? mix(rgb(0xD8C8B0), rgb(0x8A7A64), t) : mix(rgb(0xEEF2F6), rgb(0x8890A0), t);
        // Grooves across the face, and the sole's darker band.
        const double gap = wedge ? 3.0 : 4.0;
        if (p.x > 34 && p.x < 70 && p.y > topHeel + 2 && p.y < 54 && std::fmod(p.y, gap) < 0.9)
          k = mix(k, rgb(0x404650), 0.7);
        if (p.y > 55) k = scale(k, 0.75);
        return k;
      }
      // The hosel.
      if (segdist(p, {27, topHeel + 2}, {22, 22}) < 3.2) return mix(steel, steelDark, 0.4);
      break;
    }
    case UiLook::putter: {
      const std::vector<V> blade = {{18, 44}, {78, 44}, {80, 46}, {80, 56}, {78, 58}, {18, 58}, {16, 56}, {16, 46}};
      if (inside(blade, p)) {
        Rgb k = mix(rgb(0xE4E8EE), rgb(0x7A8290), clamp01((p.y - 44) / 14));
        if (std::fabs(p.x - 48) < 0.8 && p.y < 48) k = rgb(0xFFFFFF);  // the sight line
        if (p.y > 49 && p.y < 54 && p.x > 30 && p.x < 66) k = mix(k, rgb(0xB02020), 0.5);  // the insert
        return k;
      }
      // The bent neck.
      if (segdist(p, {24, 44}, {24, 36}) < 2.4 || segdist(p, {24, 36}, {20, 30}) < 2.4) return steel;
      break;
    }
    default:
      break;
  }
  // The shaft, up and out of the picture.
  const V heel = look == UiLook::wood ? V{24, 40} : look == UiLook::putter ? V{20, 30} : V{22, 22};
  if (segdist(p, heel, {heel.x - 12, -40}) < 1.8) return mix(steel, rgb(0xFFFFFF), 0.2);
  if (look == UiLook::wood && segdist(p, heel, {22, 30}) < 3.0) return rgb(0x141010);  // the ferrule
  return std::nullopt;
}

uint16_t clubpixel(UiLook look, int pose, int x, int y) {
  // Three by three samples a pixel: smooth edges without blending into a
  // background the picture cannot know.
  Rgb sum{0, 0, 0};
  int n = 0;
  for (int sy = 0; sy < 3; ++sy)
    for (int sx = 0; sx < 3; ++sx)
      if (auto s = clubsample(look, pose, x + (sx + 0.5) / 3, y + (sy + 0.5) / 3)) {
        sum = {sum.r + s->r, sum.g + s->g, sum.b + s->b};
        ++n;
      }
  if (n < 5) return 0;
  return opaque565(scale(sum, 1.0 / n));
}

constexpr int kBallSizes = 9;

uint32_t argb(double a, double r, double g, double b) {
  const auto c = [](double v) { return uint32_t(std::clamp(int(std::lround(v * 255.0)), 0, 255)); };
  return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// Coverage of the pixel (x, y) by a disc of radius r about (cx, cy), from a
// 4 x 4 grid of samples, so that the small sizes stay round.
double cover(int x, int y, double cx, double cy, double rx, double ry) {
  int in = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) {
      const double px = x + (sx + 0.5) / 4.0 - cx, py = y + (sy + 0.5) / 4.0 - cy;
      if ((px * px) / (rx * rx) + (py * py) / (ry * ry) <= 1.0) ++in;
    }
  return in / 16.0;
}

// A white ball n pixels across, shaded from the upper left.
ShapeImage ballimage(int n, bool rough) {
  std::vector<uint32_t> px(size_t(n) * size_t(n), 0);
  const double r = n / 2.0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double a = cover(x, y, r, r, r, r);
      if (a <= 0) continue;
      const double dx = (x + 0.5 - r) / r, dy = (y + 0.5 - r) / r;
      const double light = std::clamp(1.0 - 0.28 * (dx + dy + 0.6) - 0.12 * (dx * dx + dy * dy), 0.55, 1.0);
      double cr = light, cg = light, cb = light * 0.98;
      // In long grass the lower half goes under blades of green.
      if (rough && y >= n / 2) {
        const bool blade = ((x + y) % 2) == 0 || n <= 2;
        if (blade) cr = 0.22, cg = 0.42 + 0.1 * (x % 2), cb = 0.16;
        else a *= 0.35;
      }
      px[size_t(y) * n + x] = argb(a, cr, cg, cb);
    }
  char name[8];
  std::snprintf(name, sizeof name, "b%03d", n);
  ShapeImage im = shape32(name, uint16_t(n), uint16_t(n), px);
  return im;
}

// A soft shadow n pixels wide, half as high (at least one row).
ShapeImage shadowimage(int n) {
  const int h = std::max(1, (n + 1) / 2);
  std::vector<uint32_t> px(size_t(n) * size_t(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < n; ++x) {
      const double c = cover(x, y, n / 2.0, h / 2.0, n / 2.0, h / 2.0);
      const double dx = (x + 0.5 - n / 2.0) / (n / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
      const double soft = std::clamp(1.0 - 0.6 * (dx * dx + dy * dy), 0.25, 1.0);
      px[size_t(y) * n + x] = argb(c * soft * 0.62, 0.04, 0.07, 0.03);
    }
  char name[8];
  std::snprintf(name, sizeof name, "s%03d", n);
  return shape32(name, uint16_t(n), uint16_t(h), px);
}

// The spin ball of frame f: white, shaded from the upper left, with a dark
// seam through its middle at the frame's turn.
ShapeImage spinimage(int kind, int f) {
  const int level = std::clamp(f / 3, 1, 13);
  const int n = 3 + level;
  const double r = n / 2.0;
  // 30 degrees a frame: a quarter turn over three frames.
  const double turn = f * 3.14159265358979323846 / 6.0;
  std::vector<uint16_t> px(size_t(n) * n, 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      if (cover(x, y, r, r, r, r) < 0.5) continue;
      const double dx = (x + 0.5 - r) / r, dy = (y + 0.5 - r) / r;
      const double light = std::clamp(1.0 - 0.28 * (dx + dy + 0.6) - 0.12 * (dx * dx + dy * dy), 0.55, 1.0);
      Rgb c = scale(rgb(0xFFFFFA), light);
      double seam;
      if (kind == 1) {
        // Back spin: the seam rolls over the top toward the viewer, a band
        // that moves down the ball.
        seam = std::fabs(dy - std::cos(turn));
      } else {
        // Side spin: a line through the centre turning in the window.
        const double a = kind == 0 ? turn : -turn;
        seam = std::fabs(dx * std::sin(a) - dy * std::cos(a));
      }
      if (seam < std::max(0.18, 1.2 / n)) c = mix(c, rgb(0x203A8C), 0.8);
      px[size_t(y) * n + x] = opaque565(c);
    }
  char name[8];
  std::snprintf(name, sizeof name, "%c%03d", "dbf"[kind], f);
  ShapeImage im = shape16(name, uint16_t(n), uint16_t(n), px);
  im.translucent = true;
  im.centrex = int16_t(n / 2);
  im.centrey = int16_t(n / 2);
  return im;
}

}  // namespace

const char* const kSpinBankNames[3] = {"drawspin.fsh", "backspin.fsh", "fadespin.fsh"};

std::vector<ShapeImage> spinbank(int kind) {
  std::vector<ShapeImage> bank;
  for (int f = 1; f <= kSpinBankFrames; ++f) bank.push_back(spinimage(std::clamp(kind, 0, 2), f));
  return bank;
}

ShapeImage uiimage(const UiArchiveMember& m) {
  std::vector<uint16_t> px(size_t(m.width) * m.height, 0);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      uint16_t& p = px[size_t(y) * m.width + x];
      switch (m.look) {
        case UiLook::bluebar: p = barpixel(x, y, m.width, m.height); break;
        case UiLook::tearstrip: p = tearpixel(x, y, m.width, m.height); break;
        case UiLook::smalltear: p = smalltearpixel(x, y, m.width, m.height); break;
        case UiLook::clubplate: p = platepixel(x, y, m.width, m.height, false); break;
        case UiLook::clubplatewind: p = platepixel(x, y, m.width, m.height, true); break;
        case UiLook::windback: p = windbackpixel(x, y, m.width, m.height); break;
        default: p = clubpixel(m.look, m.pose, x, y); break;
      }
    }
  ShapeImage img = shape16("grfx", uint16_t(m.width), uint16_t(m.height), px);
  // 0 is clear: the corners of the plates, the ground around the heads.
  img.translucent = true;
  return img;
}

namespace {

// An A8R8G8B8 entry with the colour scaled by its alpha, as the blend adds it.
uint32_t premultiplied(Rgb c, int alpha) {
  const auto ch = [&](double v) { return uint32_t(std::lround(clamp01(v / 255.0) * alpha)); };
  return uint32_t(alpha) << 24 | ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
}

}  // namespace

ShapeImage putttargetimage() {
  const int n = kPuttTargetSize, c = kPuttTargetCentre;
  // 1 white ring, 2 yellow ring, 3 the faint disc, 4 the red centre.
  std::vector<uint32_t> pal(256, 0);
  pal[1] = premultiplied(rgb(0xFFFFFF), 0xC8);
  pal[2] = premultiplied(rgb(0xFFE040), 0xA0);
  pal[3] = premultiplied(rgb(0x203018), 0x40);
  pal[4] = premultiplied(rgb(0xE02020), 0xF0);
  std::vector<uint8_t> px(size_t(n) * n, 255);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
      uint8_t v = 255;
      // Rings a sixth of a yard apart out to half a yard, which every
      // position of the aim within its cell keeps inside the drawn cells.
      if (d < 26.0) v = 3;
      for (double r : {8.7, 17.3, 25.0})
        if (std::fabs(d - r) < 1.1) v = r < 20.0 ? 2 : 1;
      if (d < 2.5) v = 4;
      px[size_t(y) * n + x] = v;
    }
  ShapeImage img = shape8("grfx", uint16_t(n), uint16_t(n), px, pal);
  img.translucent = true;
  return img;
}

ShapeImage pinimage(int w, int h) {
  std::vector<uint32_t> pal(256, 0);
  pal[1] = premultiplied(rgb(0xF4F4F0), 0xFF);  // the pole
  pal[2] = premultiplied(rgb(0x909090), 0xFF);  // its shaded side
  pal[3] = premultiplied(rgb(0xE01818), 0xFF);  // the flag
  pal[4] = premultiplied(rgb(0xA00C0C), 0xFF);  // the flag's fold
  std::vector<uint8_t> px(size_t(w) * h, 255);
  for (int y = 0; y < h; ++y) {
    px[size_t(y) * w + 0] = 1;
    px[size_t(y) * w + 1] = 2;
  }
  // A pennant from the top of the pole, pointing right.
  const int fh = h / 3;
  for (int y = 0; y < fh; ++y) {
    const int len = (w - 2) * (fh - std::abs(2 * y - fh)) / fh;
    for (int x = 2; x < 2 + len && x < w; ++x) px[size_t(y) * w + x] = (x + y) % 5 == 0 ? 4 : 3;
  }
  ShapeImage img = shape8("grfx", uint16_t(w), uint16_t(h), px, pal);
  img.centrex = 0;
  img.centrey = int16_t(h - 1);
  img.translucent = true;
  return img;
}

ShapeImage windarrowimage(int sector) {
  const int w = kWindArrowW, h = kWindArrowH;
  // The arrow in ground units (radius 1), turned clockwise by the sector
  // and squashed into the box as the ground is seen from above and behind.
  const double a = sector * M_PI / 8.0;
  const double dx = std::sin(a), dy = -std::cos(a);  // screen direction of "ahead"
  std::vector<uint16_t> px(size_t(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Four samples a pixel for smooth edges.
      int in = 0, edge = 0;
      for (int s = 0; s < 4; ++s) {
        const double gx = (x + 0.25 + 0.5 * (s & 1) - w / 2.0) / (w / 2.0 - 1);
        const double gy = (y + 0.25 + 0.5 * (s >> 1) - h / 2.0) / (h / 2.0 - 1);
        const double along = gx * dx + gy * dy, across = -gx * dy + gy * dx;
        const bool head = along > 0.3 && along < 0.95 && std::fabs(across) < (0.95 - along) * 0.75;
        const bool shaft = along > -0.9 && along <= 0.32 && std::fabs(across) < 0.16;
        const bool outline = (along > 0.22 && along < 1.05 && std::fabs(across) < (1.05 - along) * 0.75 + 0.02) ||
                             (along > -1.0 && along <= 0.32 && std::fabs(across) < 0.26);
        in += head || shaft;
        edge += outline;
      }
      if (in >= 2)
        px[size_t(y) * w + x] = opaque565(mix(rgb(0xFFE860), rgb(0xFFFFFF), 0.3 * (1 - y / double(h))));
      else if (edge >= 2)
        px[size_t(y) * w + x] = opaque565(rgb(0x101010));
    }
  ShapeImage img = shape16("grfx", uint16_t(w), uint16_t(h), px);
  img.translucent = true;
  return img;
}

ShapeImage micbuttonimage(int frame) {
  const int n = kMicButtonSize;
  // 1 the face, 2 its rim, 3 the microphone, 4 its grille, 5 the level
  // bar's empty slots, 6 the level bar lit, 7 the face while recording.
  std::vector<uint32_t> pal(256, 0);
  const bool lit = frame >= 1, recording = frame >= 2;
  pal[1] = premultiplied(lit ? rgb(0x4A7CC8) : rgb(0x2E4E86), 0xFF);
  pal[2] = premultiplied(rgb(0xC8DAF4), 0xFF);
  pal[3] = premultiplied(rgb(0xE8ECF2), 0xFF);
  pal[4] = premultiplied(rgb(0x5A6270), 0xFF);
  pal[5] = premultiplied(rgb(0x102030), 0xFF);
  pal[6] = premultiplied(rgb(0x40E040), 0xFF);
  pal[7] = premultiplied(rgb(0xB02828), 0xFF);
  std::vector<uint8_t> px(size_t(n) * n, 255);
  const int steps = recording ? frame - 1 : 0;  // 1 to 9 lit slots
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double fx = x + 0.5, fy = y + 0.5;
      const double d = roundedbox(fx, fy, 0, 0, n, n, 8);
      if (d > 0) continue;
      uint8_t v = -d < 1.5 ? 2 : recording ? 7 : 1;
      // The microphone: a capsule on a stand, left of the level bar.
      const double mx = 18, cap = roundedbox(fx, fy, mx - 6, 7, mx + 6, 25, 6);
      if (cap <= 0) v = (int(fy) % 3 == 0 && cap < -1.5) ? 4 : 3;
      const double arc = std::hypot(fx - mx, fy - 21) - 9;
      if (std::fabs(arc) < 1.2 && fy > 21) v = 3;
      if (std::fabs(fx - mx) < 1.2 && fy > 30 && fy < 36) v = 3;
      if (std::fabs(fy - 36) < 1.2 && std::fabs(fx - mx) < 6) v = 3;
      // The level bar: nine slots from the bottom up at the right.
      if (fx > 32 && fx < 39 && fy > 4 && fy < 40) {
        const int slot = int((40 - fy) / 4);
        if (int(fy) % 4 != 0) v = slot < steps ? 6 : 5;
      }
      px[size_t(y) * n + x] = v;
    }
  ShapeImage img = shape8("grfx", uint16_t(n), uint16_t(n), px, pal);
  img.translucent = true;
  return img;
}

std::vector<ShapeImage> uibank(const UiArchiveMember& m) {
  if (m.look == UiLook::windarrows) {
    std::vector<ShapeImage> bank;
    for (int s = 0; s < 16; ++s) bank.push_back(windarrowimage(s));
    return bank;
  }
  if (m.look == UiLook::micbutton) {
    std::vector<ShapeImage> bank;
    for (int f = 0; f < kMicButtonFrames; ++f) bank.push_back(micbuttonimage(f));
    return bank;
  }
  if (m.look == UiLook::putttarget) return {putttargetimage()};
  if (m.look == UiLook::pinsmall) return {pinimage(m.width, m.height)};
  if (m.look != UiLook::ball && m.look != UiLook::ballshadow && m.look != UiLook::ballrough) return {uiimage(m)};
  std::vector<ShapeImage> bank;
  for (int n = 1; n <= kBallSizes; ++n) {
    if (m.look == UiLook::ballshadow) bank.push_back(shadowimage(n));
    else bank.push_back(ballimage(n, m.look == UiLook::ballrough));
  }
  return bank;
}

ShapeImage holepicture(int hole) {
  const int w = kHolePictureWidth, h = kHolePictureHeight;
  std::vector<Rgb> px(size_t(w) * h);
  // A dark plate with the number; the game writes the par to its right.
  // It ends above the overhead map, which stands below it at the left edge.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = roundedbox(x + 0.5, y + 0.5, 0, 0, w, h, 8);
      Rgb c = mix(rgb(0x1E3A6A), rgb(0x0C1E40), double(y) / h);
      if (-d < 1.5) c = rgb(0xC0D4F0);
      px[size_t(y) * w + x] = c;
    }
  // The number, large and white.
  FontImage font;
  std::string error;
  const std::string ttf = dejavupath("DejaVuSans-Bold");
  if (!ttf.empty() && rasterizefont(ttf, 34, 4, '0', '9', &font, &error)) {
    const std::string text = std::to_string(hole);
    int x = 12;
    for (char ch : text) {
      for (const FontGlyph& gl : font.glyphs) {
        if (gl.code != static_cast<unsigned char>(ch)) continue;
        for (int gy = 0; gy < gl.height; ++gy)
          for (int gx = 0; gx < gl.width; ++gx) {
            const int v = font.sheet[size_t(gl.sheety + gy) * font.sheetwidth + gl.sheetx + gx];
            const int x0 = x + gl.xoffset + gx, y0 = 4 + gl.yoffset + gy;
            if (v == 0 || x0 < 0 || y0 < 0 || x0 >= w || y0 >= 44) continue;
            Rgb& p = px[size_t(y0) * w + x0];
            p = mix(p, rgb(0xFFFFFF), v / 15.0);
          }
        x += gl.advance;
      }
    }
  }
  std::vector<uint16_t> out(px.size());
  for (size_t i = 0; i < px.size(); ++i) {
    const int x = int(i % w), y = int(i / w);
    out[i] = roundedbox(x + 0.5, y + 0.5, 0, 0, w, h, 8) > 0 ? 0 : opaque565(px[i]);
  }
  ShapeImage img = shape16("grfx", uint16_t(w), uint16_t(h), out);
  img.translucent = true;  // the rounded corners
  // Drawn at the screen's origin, the hot spot puts the picture at its place.
  img.centrex = int16_t(-kHolePictureLeft);
  img.centrey = int16_t(-kHolePictureTop);
  return img;
}

bool writeuiarchive(const std::string& root) {
  const std::filesystem::path folder = std::filesystem::path(root) / "DATA" / "UI";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  BigArchive archive;
  for (int i = 0; i < kUiArchiveMemberCount; ++i) {
    const std::vector<uint8_t> bank = shapebankbytes(uibank(kUiArchiveMembers[i]));
    if (bank.empty() || !archive.add(kUiArchiveMembers[i].file, bank)) {
      std::fprintf(stderr, "mkdata: cannot make %s\n", kUiArchiveMembers[i].file);
      return false;
    }
  }
  if (!archive.write((folder / kUiArchiveName).string())) {
    std::fprintf(stderr, "mkdata: cannot write %s\n", (folder / kUiArchiveName).string().c_str());
    return false;
  }
  for (int hole = 1; hole <= 18; ++hole) {
    char name[16];
    std::snprintf(name, sizeof name, "hole%02d.fsh", hole);
    if (!writeshapebank((folder / name).string(), {holepicture(hole)})) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", (folder / name).string().c_str());
      return false;
    }
  }
  for (int kind = 0; kind < 3; ++kind) {
    const std::string path = (folder / kSpinBankNames[kind]).string();
    if (!writeshapebank(path, spinbank(kind))) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace mkdata
