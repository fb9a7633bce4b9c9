// Hand-made hole files for the loader's tests: shape banks of palettes,
// class textures and images, hole descriptions and hole data archives,
// byte by byte.
#pragma once
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"

namespace holetest {

using Bytes = std::vector<uint8_t>;

// A keyword of the given directive hash: upper-case letters, twice the
// first plus the others.
inline std::string Word(uint16_t hash) {
  for (int len = 2; len < 40; ++len)
    for (int c0 = 'A'; c0 <= 'Z'; ++c0) {
      int rest = hash - 2 * c0;
      const int n = len - 1;
      if (rest < 'A' * n || rest > 'Z' * n) continue;
      std::string w(1, char(c0));
      rest -= 'A' * n;
      for (int i = 0; i < n; ++i) {
        const int add = rest < 25 ? rest : 25;
        w += char('A' + add);
        rest -= add;
      }
      return w;
    }
  return "";
}

// One shape record: the 16-byte header and its pixels.
inline Bytes Shape(uint8_t type, int w, int h, const Bytes& pixels, int hotX = 0) {
  Bytes s(16, 0);
  s[0] = type;
  putle16(&s[4], uint32_t(w));
  putle16(&s[6], uint32_t(h));
  putle16(&s[8], uint32_t(hotX));
  s.insert(s.end(), pixels.begin(), pixels.end());
  return s;
}
// A palette shape of 256 RGB565 entries, entry k = colour(k): a 16-bit
// picture (SHAPE_16BIT) or a colour table (CLUT_16BIT).
template <typename F>
Bytes Palette(F colour, uint8_t type = SHAPE_16BIT) {
  Bytes px(512);
  for (int k = 0; k < 256; ++k) putle16(&px[size_t(2 * k)], colour(k));
  return Shape(type, 256, 1, px);
}
inline Bytes Texture(uint8_t index) { return Shape(SHAPE_8BIT, 64, 64, Bytes(4096, index)); }
// A 16-bit image of w x h pixels.
inline Bytes Image(int w, int h, int hotX, uint16_t colour = 0x07E0) {
  Bytes px(size_t(w * h * 2));
  for (size_t k = 0; k < px.size(); k += 2) putle16(&px[k], colour);
  return Shape(SHAPE_16BIT, w, h, px, hotX);
}

// "SHPI" bank of named shapes.
inline Bytes Bank(const std::vector<std::pair<std::string, Bytes>>& shapes) {
  Bytes b(16 + 8 * shapes.size(), 0);
  std::memcpy(b.data(), "SHPI", 4);
  putle32(&b[8], uint32_t(shapes.size()));
  std::memcpy(&b[12], "G354", 4);
  for (size_t k = 0; k < shapes.size(); ++k) {
    std::memcpy(&b[16 + 8 * k], shapes[k].first.c_str(), std::min<size_t>(4, shapes[k].first.size()));
    putle32(&b[16 + 8 * k + 4], uint32_t(b.size()));
    b.insert(b.end(), shapes[k].second.begin(), shapes[k].second.end());
    while (b.size() % 4) b.push_back(0);
  }
  putle32(&b[4], uint32_t(b.size()));
  return b;
}
// One image as an object or horizon file.
inline Bytes ImageFile(int w, int h, int hotX, uint16_t colour = 0x07E0) {
  return Bank({{"grfx", Image(w, h, hotX, colour)}});
}

// A lie texture bank: the sixteen shade palettes (palette s gives entry k
// the colour s * 0x0841 + k, stored as paletteType) and textures "fair", "strp" and "gren" of one
// index each.
inline Bytes LieBank(bool withAllPalettes = true, uint8_t paletteType = SHAPE_16BIT) {
  std::vector<std::pair<std::string, Bytes>> shapes;
  for (int s = 1; s <= (withAllPalettes ? 16 : 15); ++s) {
    char name[16];  // room for any int, so the name is never cut
    std::snprintf(name, sizeof name, "pl%02d", s);
    shapes.push_back(
        {name, Palette([s](int k) { return uint32_t(k == 1 ? 0xF800 : (s * 0x0841 + k) & 0xFFFF); }, paletteType)});
  }
  shapes.push_back({"fair", Texture(1)});
  shapes.push_back({"strp", Texture(2)});
  shapes.push_back({"gren", Texture(3)});
  return shapes.empty() ? Bytes{} : Bank(shapes);
}

// The 72-byte header of a W x H hole.
struct HoleHeader {
  char tag[17] = "QRFADV HOLE V1.1";
  int32_t w = 8, h = 8, limit = 0x5B;
  int32_t pins[3] = {9, 18, 27};
  int32_t tees[4] = {50, 51, 52, 53};
  int32_t aims[4] = {36, 36, 36, 36};
  Bytes Bytes72() const {
    Bytes b(72, 0);
    std::memcpy(b.data(), tag, 16);
    putle32(&b[16], uint32_t(w));
    putle32(&b[20], uint32_t(h));
    putle32(&b[24], uint32_t(limit));
    for (int k = 0; k < 3; ++k) putle32(&b[28 + 4 * k], uint32_t(pins[k]));
    for (int k = 0; k < 4; ++k) putle32(&b[40 + 4 * k], uint32_t(tees[k]));
    for (int k = 0; k < 4; ++k) putle32(&b[56 + 4 * k], uint32_t(aims[k]));
    return b;
  }
};

// Points across (or down) of the level of step s on a side of n points.
inline int32_t LevelPoints(int32_t n, int32_t s) { return n / s; }

// The ten members of a hole archive named base.
inline std::vector<std::pair<std::string, Bytes>> HoleMembers(const std::string& base, const HoleHeader& hh) {
  std::vector<std::pair<std::string, Bytes>> m;
  m.push_back({base + ".MIS", hh.Bytes72()});
  const size_t n = size_t(hh.w) * size_t(hh.h);
  Bytes heights(n * 4, 0), cells(n * 4, 0);
  for (size_t k = 0; k < n; ++k) cells[k * 4 + 2] = 0x18;  // fairway, shade 8
  m.push_back({base + ".QZH", heights});
  m.push_back({base + ".QF1", cells});
  for (int s : {2, 4, 8}) {
    const size_t c = size_t(LevelPoints(hh.w, s)) * size_t(LevelPoints(hh.h, s));
    m.push_back({base + ".QF" + std::to_string(s), Bytes(c * 4, 0x10)});
  }
  m.push_back({base + ".QMD", Bytes{0, 0xFF, 0xFF, 0x82}});
  m.push_back({base + ".QMT", Bytes(8, 0)});
  m.push_back({base + ".QMB", Bytes(8, 0)});
  m.push_back({base + ".QM2", Bytes{1, 0, 0, 0, 1, 0, 0, 0}});
  return m;
}

inline Bytes& Member(std::vector<std::pair<std::string, Bytes>>& m, const std::string& name) {
  for (auto& e : m)
    if (e.first == name) return e.second;
  static Bytes none;
  return none;
}

}  // namespace holetest
