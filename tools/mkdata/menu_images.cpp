#include "tools/mkdata/menu_images.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/res/brush_table.h"
#include "os/files.h"
#include "tools/mkdata/dialog_art.h"
#include "tools/mkdata/menus_module_art.h"
#include "tools/mkdata/paint.h"
#include "tools/mkdata/writers/output.h"

namespace mkdata {

const MenuImage kMenuImages[] = {
    // The sparkle plays the frames forward and back: the star grows and
    // shrinks again.
    {7, "twink0.fsh", 44, 44, MenuImageLook::twinkle, 0},
    {8, "twink1.fsh", 44, 44, MenuImageLook::twinkle, 1},
    {9, "twink2.fsh", 44, 44, MenuImageLook::twinkle, 2},
    {10, "twink3.fsh", 44, 44, MenuImageLook::twinkle, 3},
    {11, "twink4.fsh", 44, 44, MenuImageLook::twinkle, 4},
    {12, "twink5.fsh", 44, 44, MenuImageLook::twinkle, 5},
    {13, "twink6.fsh", 44, 44, MenuImageLook::twinkle, 6},
    {14, "twink7.fsh", 44, 44, MenuImageLook::twinkle, 7},
    {15, "twink8.fsh", 44, 44, MenuImageLook::twinkle, 8},
    // Notice plates: in the round (tall, normal), in the front end (tall,
    // normal), each sized to reach from its place to below its OK button.
    {37, "platert.fsh", 390, 176, MenuImageLook::plate, 0},
    {40, "plater.fsh", 510, 420, MenuImageLook::plate, 0},
    {54, "platet.fsh", 264, 232, MenuImageLook::plate, 0},
    {75, "plate.fsh", 434, 214, MenuImageLook::plate, 0},
    {77, "arrupn.fsh", 18, 18, MenuImageLook::arrowup, 0},
    {78, "arrupl.fsh", 18, 18, MenuImageLook::arrowup, 1},
    {79, "arrupp.fsh", 18, 18, MenuImageLook::arrowup, 2},
    {80, "arrdnn.fsh", 18, 18, MenuImageLook::arrowdown, 0},
    {81, "arrdnl.fsh", 18, 18, MenuImageLook::arrowdown, 1},
    {82, "arrdnp.fsh", 18, 18, MenuImageLook::arrowdown, 2},
    {86, "chgdisc.fsh", 300, 215, MenuImageLook::panel, 0},
    {87, "buttonn.fsh", 118, 30, MenuImageLook::button, 0},
    {88, "buttonl.fsh", 118, 30, MenuImageLook::button, 1},
    {89, "buttonp.fsh", 118, 30, MenuImageLook::button, 2},
    {99, "listfrm.fsh", 300, 200, MenuImageLook::listframe, 0},
    {100, "listbar.fsh", 280, 20, MenuImageLook::selectionbar, 0},
};
const int kMenuImageCount = static_cast<int>(sizeof kMenuImages / sizeof kMenuImages[0]);

const MenuImage kListImages[] = {
    {0, "plus.fsh", 9, 9, MenuImageLook::expandbox, 0},
    {1, "minus.fsh", 9, 9, MenuImageLook::expandbox, 1},
    {2, "thumb-t.fsh", kThumbWidth, kScrollCap, MenuImageLook::scrollthumb, 0},
    {3, "thumb-m.fsh", kThumbWidth, 6, MenuImageLook::scrollthumb, 1},
    {4, "thumb-b.fsh", kThumbWidth, kScrollCap, MenuImageLook::scrollthumb, 2},
    {5, "track-t.fsh", kTrackWidth, kScrollCap, MenuImageLook::scrolltrack, 0},
    {6, "track-m.fsh", kTrackWidth, 6, MenuImageLook::scrolltrack, 1},
    {7, "track-b.fsh", kTrackWidth, kScrollCap, MenuImageLook::scrolltrack, 2},
};
const int kListImageCount = static_cast<int>(sizeof kListImages / sizeof kListImages[0]);

// Image 13 of the menus' table is a twinkle: the in-round notice takes its
// pictures from a table of its own.
const MenuImage kRoundImages[] = {
    {13, "roundok.fsh", 96, 40, MenuImageLook::okbutton, 0},
    {14, "roundno.fsh", 96, 40, MenuImageLook::labelbutton, 0, "NO"},
    {15, "roundcan.fsh", 96, 40, MenuImageLook::labelbutton, 0, "CANCEL"},
    {37, "rplatet.fsh", 390, 176, MenuImageLook::plate, 0},
    {40, "rplate.fsh", 510, 420, MenuImageLook::plate, 0},
};
const int kRoundImageCount = static_cast<int>(sizeof kRoundImages / sizeof kRoundImages[0]);

namespace {

// Opaque pixels are never the key colour.
uint16_t to565(Rgb c) {
  const uint16_t v = rgb565(c);
  return v ? v : 0x0020;
}

// A face of the buttons and arrows: a rounded rectangle with a vertical
// gradient, a thin light rim and a soft gloss along its top; dark enough
// behind a white label. Clear outside the corners.
uint16_t facepixel(int x, int y, int w, int h, double radius, int state) {
  const double fx = x + 0.5, fy = y + 0.5;
  const double d = roundedbox(fx, fy, 0, 0, w, h, radius);
  if (d > 0) return 0;
  static const uint32_t tops[3] = {0x2F63B0, 0x4A86D6, 0x0C2558};
  static const uint32_t bottoms[3] = {0x0F2C66, 0x1B4690, 0x27579E};
  static const uint32_t rims[3] = {0xC8DAF0, 0xF4F8FF, 0x6A8AB8};
  const double t = fy / h;
  Rgb c = mix(rgb(tops[state]), rgb(bottoms[state]), t);
  if (state != 2) c = mix(c, rgb(0xFFFFFF), 0.22 * smoothstep(0.22, 0.0, t));
  c = mix(c, rgb(rims[state]), 0.7 * smoothstep(1.6, 0.4, -d));
  return to565(c);
}

// Distance from (px, py) to the segment from a to b.
double segment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// The face of a button with the letters O and K in white strokes across
// its middle, their ink a little soft at the edges.
uint16_t okpixel(int x, int y, int w, int h) {
  const uint16_t face = facepixel(x, y, w, h, 8, 0);
  if (!face) return 0;
  const double fx = x + 0.5, fy = y + 0.5, top = h * 0.25, bottom = h * 0.75, stroke = h * 0.055;
  const double ocx = w * 0.36, ocy = h * 0.5, orx = h * 0.2, ory = h * 0.25;
  const double ring = std::fabs(std::hypot((fx - ocx) / orx, (fy - ocy) / ory) - 1) * std::min(orx, ory);
  const double kx = w * 0.56, kr = w * 0.72, km = h * 0.5;
  const double k = std::min(segment(fx, fy, kx, top, kx, bottom),
                            std::min(segment(fx, fy, kx, km, kr, top), segment(fx, fy, kx + 2, km - 1, kr, bottom)));
  const double ink = smoothstep(stroke + 0.8, stroke - 0.2, std::min(ring, k));
  if (ink <= 0) return face;
  return ink >= 0.99 ? 0xFFFF : to565(mix(rgb(0x0F2C66), rgb(0xFFFFFF), ink));
}

uint16_t arrowpixel(int x, int y, int w, int h, bool up, int state) {
  const uint16_t face = facepixel(x, y, w, h, 4, state);
  if (!face) return 0;
  // The triangle, pushed in when pressed.
  const double shift = state == 2 ? 1 : 0;
  const double fx = x + 0.5 - shift, fy = y + 0.5 - shift;
  const double cx = w / 2.0, apex = up ? h * 0.25 : h * 0.75, base = up ? h * 0.72 : h * 0.28;
  const double along = (fy - apex) / (base - apex);  // 0 at the apex, 1 at the base
  if (along >= 0 && along <= 1 && std::fabs(fx - cx) <= along * w * 0.3) return to565(rgb(0xF0F4FA));
  return face;
}

// A notice's backdrop: deep blue glass, lighter band for the title,
// bevelled edges. Opaque to its edges, since notices draw it so.
uint16_t platepixel(int x, int y, int w, int h) {
  const double t = (y + 0.5) / h;
  Rgb c = mix(rgb(0x1C3A6E), rgb(0x0C1E40), t);
  if (y < 40) c = mix(c, rgb(0x2C5C9C), 0.45 * (1 - y / 40.0));
  const int bevel = 3;
  if (x < bevel || y < bevel) c = mix(c, rgb(0xA8C0E0), 0.75);
  if (x >= w - bevel || y >= h - bevel) c = mix(c, rgb(0x0A1A38), 0.8);
  return to565(c);
}

// The change-disc panel: a rounded plate with a disc on its left half.
uint16_t panelpixel(int x, int y, int w, int h) {
  const double fx = x + 0.5, fy = y + 0.5;
  const double d = roundedbox(fx, fy, 0, 0, w, h, 14);
  if (d > 0) return 0;
  Rgb c = mix(rgb(0x1C3A6E), rgb(0x0C1E40), fy / h);
  c = mix(c, rgb(0xDDE8F4), 0.55 * smoothstep(2.5, 1.0, std::fabs(d + 1.5)));
  const double cx = 80, cy = h * 0.45, r = std::hypot(fx - cx, fy - cy);
  if (r < 58 && r > 9) {
    // Silver, with the colours of the grooves turning round it.
    const double a = std::atan2(fy - cy, fx - cx);
    const Rgb sheen{128 + 127 * std::cos(2 * a), 128 + 127 * std::cos(2 * a + 2.1), 128 + 127 * std::cos(2 * a + 4.2)};
    Rgb disc = mix(rgb(0xC8CCD4), sheen, 0.25 + 0.15 * std::sin(r * 0.7));
    if (r > 56 || r < 11) disc = scale(disc, 0.6);  // the rims
    if (r > 18 && r < 21) disc = scale(disc, 0.85);  // the label ring
    c = disc;
  }
  return to565(c);
}

uint16_t framepixel(int x, int y, int w, int h) {
  const int border = 6;
  const bool inside = x >= border && y >= border && x < w - border && y < h - border;
  if (inside) return 0;
  // Light on the top and left of the frame's outer half and on the bottom
  // and right of its inner half: a raised edge.
  const int top = y, left = x, bottom = h - 1 - y, right = w - 1 - x;
  const int nearest = std::min(std::min(top, left), std::min(bottom, right));
  const bool topOrLeft = nearest == top || nearest == left;
  const bool lit = nearest < border / 2 ? topOrLeft : !topOrLeft;
  return to565(lit ? rgb(0x9CB4D8) : rgb(0x1A3260));
}

// A small square with a light border and a white "+" or "-" across it.
uint16_t expandpixel(int x, int y, int w, int h, bool open) {
  if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return to565(rgb(0x9CB4D8));
  const int cx = w / 2, cy = h / 2;
  const bool across = y == cy && x >= 2 && x <= w - 3;
  const bool down = !open && x == cx && y >= 2 && y <= h - 3;
  return to565(across || down ? rgb(0xFFFFFF) : rgb(0x1A3260));
}

// The scroll bar's pieces are slices of one tall picture of each: rounded
// at both ends, straight between. Top caps are its first rows, bottom caps
// its last, the middle a band from halfway down, where every row is alike.
constexpr int kScrollSlab = 64;
double slabrow(int y, int h, int piece) {
  return piece == 0 ? y : piece == 1 ? kScrollSlab / 2 + y : kScrollSlab - h + y;
}

// Which way a slab's rim faces at a point: below zero up and left, above
// zero down and right; the rounded ends count as facing up or down.
double facing(double fx, double fy, int w, double radius) {
  const double half = kScrollSlab / 2.0;
  const double end = clamp01(std::fabs(fy - half) - (half - radius)) / radius;
  return (fx - w / 2.0) / (w / 2.0) + (fy < half ? -end : end);
}

// The channel the thumb rides in, sunk into the list's panel: darker than
// the panel, shadowed along its top and left rim and lit along its bottom
// and right, as the light falls on the menus' frames.
uint16_t trackpixel(int x, int y, int w, int h, int piece) {
  const double fx = x + 0.5, fy = slabrow(y, h, piece) + 0.5;
  const double d = roundedbox(fx, fy, 0, 0, w, kScrollSlab, kScrollCap);
  if (d > 0.5) return 0;
  Rgb c = mix(rgb(0x050D20), rgb(0x0E2248), fx / w);
  const Rgb rim = facing(fx, fy, w, kScrollCap) > 0 ? rgb(0x6A8AB8) : rgb(0x02050C);
  c = mix(c, rim, 0.85 * smoothstep(1.8, 0.3, -d));
  return to565(c);
}

// The thumb: the buttons' blue, rounded like a bar lit from its left, a
// light rim on its top and left and a dark one on its bottom and right.
uint16_t thumbpixel(int x, int y, int w, int h, int piece) {
  const double fx = x + 0.5, fy = slabrow(y, h, piece) + 0.5;
  const double radius = kScrollCap - 1;
  const double d = roundedbox(fx, fy, 0, 0, w, kScrollSlab, radius);
  if (d > 0.5) return 0;
  const double t = fx / w;
  Rgb c = mix(rgb(0x4A86D6), rgb(0x1B4690), t);
  c = mix(c, rgb(0xFFFFFF), 0.25 * smoothstep(0.45, 0.2, std::fabs(t - 0.3)));
  const Rgb rim = facing(fx, fy, w, radius) < 0 ? rgb(0xC8DAF0) : rgb(0x0A1A38);
  c = mix(c, rim, 0.8 * smoothstep(1.6, 0.4, -d));
  return to565(c);
}

uint16_t barpixel(int x, int y, int w, int h) {
  const double fx = x + 0.5, fy = y + 0.5;
  if (roundedbox(fx, fy, 0, 0, w, h, 6) > 0) return 0;
  Rgb c = mix(rgb(0x3F7FD0), rgb(0x1E4F98), fy / h);
  if (y == 1) c = mix(c, rgb(0xFFFFFF), 0.4);
  return to565(c);
}

// A four-pointed star with a round glow, white-gold; its size grows with
// the frame.
uint32_t twinklepixel(int x, int y, int w, int h, int frame) {
  const double size = (frame + 1) / 9.0;
  const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
  const double reach = 21 * size, r = std::hypot(dx, dy);
  const double glow = std::exp(-r / (2.5 * size + 0.5));
  auto ray = [&](double along, double across) {
    return clamp01(1 - std::fabs(along) / reach) * std::exp(-std::fabs(across) / (0.6 + 0.8 * size));
  };
  const double a = clamp01(std::max(glow, std::max(ray(dx, dy), ray(dy, dx))));
  const uint32_t alpha = static_cast<uint32_t>(std::lround(a * 255));
  if (!alpha) return 0;
  return alpha << 24 | pack(mix(rgb(0xFFE7A0), rgb(0xFFFFFF), a));
}

}  // namespace

ShapeImage menuimage(const MenuImage& m) {
  const int w = m.width, h = m.height;
  if (m.look == MenuImageLook::twinkle) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = twinklepixel(x, y, w, h, m.state);
    return shape32("grfx", uint16_t(w), uint16_t(h), px);
  }
  std::vector<uint16_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint16_t& p = px[size_t(y) * w + x];
      switch (m.look) {
        case MenuImageLook::plate: p = platepixel(x, y, w, h); break;
        case MenuImageLook::panel: p = panelpixel(x, y, w, h); break;
        case MenuImageLook::button: p = facepixel(x, y, w, h, 8, m.state); break;
        case MenuImageLook::arrowup: p = arrowpixel(x, y, w, h, true, m.state); break;
        case MenuImageLook::arrowdown: p = arrowpixel(x, y, w, h, false, m.state); break;
        case MenuImageLook::listframe: p = framepixel(x, y, w, h); break;
        case MenuImageLook::selectionbar: p = barpixel(x, y, w, h); break;
        case MenuImageLook::okbutton: p = okpixel(x, y, w, h); break;
        case MenuImageLook::labelbutton: p = facepixel(x, y, w, h, 8, 0); break;
        case MenuImageLook::expandbox: p = expandpixel(x, y, w, h, m.state == 1); break;
        case MenuImageLook::scrolltrack: p = trackpixel(x, y, w, h, m.state); break;
        case MenuImageLook::scrollthumb: p = thumbpixel(x, y, w, h, m.state); break;
        case MenuImageLook::twinkle: break;
      }
    }
  // Without a font the face stays blank: the writer then refuses it.
  if (m.look == MenuImageLook::labelbutton && !letterface(px, w, h, m.label ? m.label : "", 0)) return {};
  return shape16("grfx", uint16_t(w), uint16_t(h), px);
}

namespace {

bool writeimagetable(const std::filesystem::path& folder, const char* tableName, const MenuImage* images, int count,
                     int entries, bool withMenusModule = false) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::vector<uint8_t> table(size_t(entries) * kBrushNameBytes, 0);
  for (int i = 0; i < count; ++i) {
    const MenuImage& m = images[i];
    const std::filesystem::path path = folder / m.file;
    if (!writeshapebank(path.string(), {menuimage(m)})) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
      return false;
    }
    std::memcpy(&table[size_t(m.index) * kBrushNameBytes], m.file, std::strlen(m.file));
  }
  // The menus module's entries, from the module's own list.
  for (int i = 0; withMenusModule && i < kMenuModuleImageCount; ++i) {
    const MenuModuleImage& m = kMenuModuleImages[i];
    const std::filesystem::path path = folder / m.file;
    const ShapeImage image = menumoduleimage(m);
    if (image.pixels.empty() || !writeshapebank(path.string(), {image})) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
      return false;
    }
    std::memcpy(&table[size_t(m.index) * kBrushNameBytes], m.file, std::strlen(m.file));
  }
  const std::filesystem::path path = folder / tableName;
  if (!writeoutput(path.string(), table.data(), table.size())) {
    std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool writemenuimages(const std::string& root) {
  const std::filesystem::path folder = std::filesystem::path(root) / "DATA" / "MENUS";
  if (!writeimagetable(folder, kMenuImageTable, kMenuImages, kMenuImageCount, kMenuImageEntries, true)) return false;
  for (int i = 0; i < kListImageCount; ++i) {
    const std::filesystem::path path = folder / kListImages[i].file;
    if (!writeshapebank(path.string(), {menuimage(kListImages[i])})) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

bool writeroundimages(const std::string& root) {
  return writeimagetable(std::filesystem::path(root) / "DATA" / "UI", kRoundImageTable, kRoundImages,
                         kRoundImageCount, kRoundImageEntries);
}

}  // namespace mkdata
