#include "tools/mkdata/ui_archive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tools/mkdata/writers/bigwriter.h"

namespace mkdata {

const UiArchiveMember kUiArchiveMembers[] = {
    {"ball.fsh", UiLook::ball},
    {"ballshad.fsh", UiLook::ballshadow},
    {"ballroug.fsh", UiLook::ballrough},
};
const int kUiArchiveMemberCount = int(sizeof kUiArchiveMembers / sizeof kUiArchiveMembers[0]);

namespace {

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

}  // namespace

std::vector<ShapeImage> uibank(const UiArchiveMember& m) {
  std::vector<ShapeImage> bank;
  for (int n = 1; n <= kBallSizes; ++n) {
    switch (m.look) {
      case UiLook::ball: bank.push_back(ballimage(n, false)); break;
      case UiLook::ballrough: bank.push_back(ballimage(n, true)); break;
      case UiLook::ballshadow: bank.push_back(shadowimage(n)); break;
    }
  }
  return bank;
}

bool writeuiarchive(const std::string& root) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(root) / "DATA" / "UI";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "mkdata: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
    return false;
  }
  BigArchive archive;
  for (int k = 0; k < kUiArchiveMemberCount; ++k) {
    if (!archive.add(kUiArchiveMembers[k].file, shapebankbytes(uibank(kUiArchiveMembers[k])))) {
      std::fprintf(stderr, "mkdata: cannot add %s to %s\n", kUiArchiveMembers[k].file, kUiArchiveName);
      return false;
    }
  }
  const fs::path path = folder / kUiArchiveName;
  if (!archive.write(path.string())) {
    std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace mkdata
