#include "course/render/triangle_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "course/render/noise_fill.h"
#include "course/render/render_testing.h"

namespace {

using rendertest::Palettes;
using rendertest::Texture;

class TriangleFill : public rendertest::RenderTest {};

struct PictureCase {
  const char* name;
  int16_t v[6];
  std::vector<std::string> expected;  // 16 rows of 16; '#' drawn
};

const std::string kEmpty(16, '.');

std::vector<std::string> Rows(std::vector<std::string> top) {
  while (top.size() < 16) top.push_back(kEmpty);
  return top;
}

TEST_F(TriangleFill, FlatFillerDrawsTheExpectedPixelsOnA16By16Window) {
  const PictureCase cases[] = {
      {"three vertices on one row draw nothing", {1, 5, 9, 5, 14, 5}, Rows({})},
      {"two vertices on the top row: no first-row spike",
       {2, 2, 10, 2, 2, 10},
       Rows({kEmpty, kEmpty, "..#########.....", "..########......", "..#######.......", "..######........",
             "..#####.........", "..####..........", "..###...........", "..##............",
             "..#.............", kEmpty})},
      // Row 7's span ends at column 0, and so draws nothing.
      {"clipped above: drawn from row 0 with the x it has there",
       {0, -8, 15, -8, 0, 7},
       Rows({"########........", "#######.........", "######..........", "#####...........",
             "####............", "###.............", "##..............", kEmpty})},
      {"a span whose right end is column 0 draws nothing", {-10, 0, 0, 0, 0, 10}, Rows({})},
      {"a span starting at column W - 1 draws one pixel",
       {15, 0, 30, 0, 15, 10},
       Rows({"...............#", "...............#", "...............#", "...............#",
             "...............#", "...............#", "...............#", "...............#",
             "...............#", "...............#", "...............#"})},
      {"entirely below the window", {0, 16, 15, 16, 8, 30}, Rows({})},
      {"entirely above the window", {0, -16, 15, -16, 8, 0}, Rows({})},
  };
  for (const PictureCase& c : cases) {
    Window* w = Target(16, 16);
    FillFlatTriangle(w, c.v, 0x1234);
    EXPECT_EQ(Picture(w), c.expected) << c.name;
  }
}

TEST_F(TriangleFill, DarkenTakesEachPixelToThreeQuartersWithoutBorrow) {
  Window* w = Target(16, 16, 0xffff);
  const int16_t v[6] = {0, 0, 16, 0, 0, 16};
  DarkenTriangle(w, v);
  EXPECT_EQ(Px(w, 0, 0), 0xc618);
  EXPECT_EQ(Px(w, 15, 15), 0xffff);
}

// The fillers step edges in 16.16: a vertex far off the window must still
// give the span the exact edge has at each row inside it.
TEST_F(TriangleFill, AFarVertexDrawsTheSpansOfTheExactEdge) {
  struct Case {
    int32_t x0, y0, x1, y1;
  } const cases[] = {{-30000, 5, 30000, 300}, {-30000, 100, 30000, 110}, {32767, 0, -32000, 400}};
  const auto texture = Texture(64, [](int) { return 7; });
  uint16_t palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = 0x0800;
  for (const Case& c : cases) {
    for (int filler = 0; filler < 2; ++filler) {
      Window* w = Target(800, 420);
      // The long edge is the right side; the left side is far off to the left.
      const int16_t v[6] = {static_cast<int16_t>(c.x0), static_cast<int16_t>(c.y0), static_cast<int16_t>(c.x1),
                            static_cast<int16_t>(c.y1), -32768, static_cast<int16_t>(c.y1)};
      const int32_t coords[6] = {0, 0, 63 << 16, 0, 0, 63 << 16};
      if (filler == 0) FillFlatTriangle(w, v, 0x0800);
      else FillTexturedTriangle(w, v, texture.data(), coords, palette, 0);
      const int32_t top = std::min(c.y0, c.y1), bottom = std::max(c.y0, c.y1);
      for (int32_t y = 0; y < 420; ++y) {
        int32_t expected = -1;  // last column drawn, -1 for none
        if (y >= top && y <= bottom && bottom > top) {
          // floor of an exact edge's x at row y
          auto edgeX = [y](int64_t xa, int64_t ya, int64_t xb, int64_t yb) {
            const int64_t num = xa * (yb - ya) + (xb - xa) * (y - ya), den = yb - ya;
            int64_t q = num / den;
            if (num % den != 0 && (num < 0) != (den < 0)) --q;
            return q;
          };
          const int64_t right = edgeX(c.x0, c.y0, c.x1, c.y1);
          const int64_t left = edgeX(c.x0, c.y0, -32768, c.y1);
          if (left <= 799 && right > 0) expected = static_cast<int32_t>(std::min<int64_t>(right, 799));
        }
        int32_t last = -1;
        for (int32_t x = 0; x < 800; ++x)
          if (Px(w, x, y) != 0) last = x;
        ASSERT_EQ(last, expected) << "edge (" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1
                                  << ") filler " << filler << " row " << y;
      }
    }
  }
}

// Short edges keep the two families' own rounding: the flat family's step
// is the single-precision quotient rounded to 1/2048 (43 / 2046 a little
// less, 1/3 a little more), the integer family's 65536 / dy truncated (a
// little less).
TEST_F(TriangleFill, ShortEdgesStepByTheirFamilysRounding) {
  const auto texture = Texture(64, [](int) { return 9; });
  uint16_t palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = 0x0400;
  const int32_t coords[6] = {0, 0, 0, 0, 0, 0};
  struct Case {
    int filler;
    int16_t dx;
    int row, last;  // last column drawn, -1 for none
  } const cases[] = {
      {0, 43, 2000, 41},  // exactly 42.03
      {0, 682, 3, 1},     // exactly 1, the step a little more
      {1, 682, 3, -1},    // exactly 1: the truncated step stays short of it
      {1, 682, 6, 1},
      {1, 682, 2045, 681},
  };
  for (const Case& c : cases) {
    // The right edge runs from (0, 0) to (dx, 2046).
    const int16_t v[6] = {0, 0, c.dx, 2046, 0, 2046};
    Window* w = Target(800, 2048);
    if (c.filler == 0) FillFlatTriangle(w, v, 0x0400);
    else FillTexturedTriangle(w, v, texture.data(), coords, palette, 0);
    int last = -1;
    for (int x = 0; x < 800; ++x)
      if (Px(w, x, c.row) != 0) last = x;
    EXPECT_EQ(last, c.last) << "filler " << c.filler << " dx " << c.dx << " row " << c.row;
  }
}

TEST_F(TriangleFill, TexelReadsStayInsideTheTexture) {
  // Coordinates beyond the texture are clamped: every pixel reads the
  // corner texel they lie beyond. (Under ASan a read past the texels fails.)
  const auto texture = Texture(64, [](int i) { return 1 + i % 200; });
  Palettes pal;
  Window* w = Target(16, 16);
  const int16_t v[6] = {-20, -20, 40, 0, 0, 40};
  const int32_t coords[6] = {-20 << 16, 200 << 16, -20 << 16, 200 << 16, -20 << 16, 200 << 16};
  FillTexturedTriangle(w, v, texture.data(), coords, pal.identity.data(), 0);
  EXPECT_EQ(Px(w, 0, 0), texture[16 + 63 * 64]);
  EXPECT_EQ(Px(w, 5, 5), texture[16 + 63 * 64]);
  const int32_t shades[3] = {20 << 16, 20 << 16, 20 << 16};
  FillShadedTexturedTriangle(w, v, shades, texture.data(), coords, pal.table, 1);
  EXPECT_EQ(Px(w, 3, 3) & 0xff, texture[16 + 63 * 64]);

  // A texture 40000 texels wide (a shape in a file may say so) keeps its
  // coordinate limit inside int32: the farthest texels 16.16 can name, up
  // to 32767, are read from their own places.
  const int32_t tw = 40000, far = 32767;
  std::vector<uint8_t> broad(16 + size_t{tw} * 2, 0);
  broad[0] = 0x7B;
  broad[4] = uint8_t(tw & 0xff), broad[5] = uint8_t(tw >> 8), broad[6] = 2;
  for (int32_t i = 0; i < 2 * tw; ++i) broad[16 + size_t(i)] = uint8_t(1 + i % 200);
  const int32_t right[6] = {(far - 15) << 16, 0, far << 16, 0, (far - 15) << 16, 1 << 16};
  Window* end = Target(16, 16);
  FillTexturedTriangle(end, v, broad.data(), right, pal.identity.data(), 0);
  for (int x = 0; x < 8; ++x) {
    const uint16_t p = Px(end, x, 0);
    EXPECT_TRUE(p >= 1 + (far - 15) % 200 && p <= 1 + far % 200) << x << ": " << p;
  }
  // The same through the shade palettes, plain and dithered (coordinates
  // this far are stepped apart, not packed in one number).
  for (const int dither : {0, 1}) {
    const int32_t level[3] = {3 << 16, 3 << 16, 3 << 16};
    Window* shaded = Target(16, 16);
    FillShadedTexturedTriangle(shaded, v, level, broad.data(), right, pal.table, dither);
    for (int x = 0; x < 8; ++x) {
      const uint16_t p = Px(shaded, x, 0) & 0xff;
      EXPECT_TRUE(p >= 1 + (far - 15) % 200 && p <= 1 + far % 200) << dither << " " << x << ": " << p;
    }
  }

  // The noise counter wraps at the texel count: a 16 x 16 texture under a
  // row of 800 pixels repeats every 256 pixels.
  const auto small = Texture(16, [](int i) { return i; });
  Window* wide = Target(800, 4);
  const int16_t band[6] = {0, 0, 1600, 0, 0, 8};
  FillNoiseTriangle(wide, band, small.data(), pal.identity.data());
  for (int x = 0; x + 256 < 790; ++x) ASSERT_EQ(Px(wide, x, 0), Px(wide, x + 256, 0)) << x;
}

TEST_F(TriangleFill, ShadedNoiseRepeatsEvery256PixelsAndPlainNoiseDoesNot) {
  const auto texture = Texture(64, [](int i) { return (i + i / 256) & 0xff; });
  Palettes pal;
  const int16_t band[6] = {0, 0, 1600, 0, 0, 8};
  Window* plain = Target(600, 4);
  FillNoiseTriangle(plain, band, texture.data(), pal.identity.data());
  Window* shaded = Target(600, 4);
  const int32_t shades[3] = {2 << 16, 2 << 16, 2 << 16};
  FillShadedNoiseTriangle(shaded, band, shades, texture.data(), pal.table, 0);
  int plainRepeats = 0;
  for (int x = 0; x < 300; ++x) {
    EXPECT_EQ(Px(shaded, x, 1), Px(shaded, x + 256, 1)) << x;
    plainRepeats += Px(plain, x, 1) == Px(plain, x + 256, 1);
  }
  EXPECT_LT(plainRepeats, 300);
}

TEST_F(TriangleFill, ShadowModeDarkensByItsTexelsOnly) {
  struct Case {
    uint8_t texel;
    uint16_t expected;
  } const cases[] = {{0xff, 0xffff}, {0xfe, 0xc618}, {0xfd, 0xe71c}, {0x00, 0xffff}};
  for (const Case& c : cases) {
    const auto texture = Texture(16, [&](int) { return c.texel; });
    Window* w = Target(16, 16, 0xffff);
    const int16_t v[6] = {0, 0, 16, 0, 0, 16};
    const int32_t coords[6] = {0, 0, 15 << 16, 0, 0, 15 << 16};
    FillTexturedTriangle(w, v, texture.data(), coords, nullptr, 1);
    EXPECT_EQ(Px(w, 2, 2), c.expected) << int{c.texel};
    EXPECT_EQ(Px(w, 15, 15), 0xffff);
  }
}

// The shadow mask reads, pixel for pixel, the texel that the palette fill
// reads over the same triangle: coordinates rising and falling in either
// direction (a step that borrows across the other coordinate's bits),
// clipped at the left and top, on rows as long as the window.
TEST_F(TriangleFill, ShadowModeReadsTheTexelsThePaletteFillReads) {
  // No texel 0, so that the palette fill's every pixel shows as drawn.
  const auto texture = Texture(32, [](int i) {
    const int u = i % 32, w = i / 32, k = (3 * u + 5 * w + u * w) % 7;
    return k == 0 ? 0xfe : k == 1 ? 0xfd : 1 + i % 250;
  });
  Palettes pal;
  struct Case {
    const char* name;
    int16_t v[6];
    int32_t coords[6];
  } const cases[] = {
      {"both rising", {0, 0, 40, 2, 5, 30}, {0, 0, 31 << 16, 3 << 16, 2 << 16, 31 << 16}},
      {"u falling, w rising", {0, 0, 40, 2, 5, 30}, {31 << 16, 0, 0, 6 << 16, 29 << 16, 31 << 16}},
      {"u rising, w falling", {2, 1, 38, 9, 0, 33}, {1 << 16, 31 << 16, 30 << 16, 28 << 16, 0, 0}},
      {"clipped at left and top", {-17, -9, 45, 4, 3, 36}, {31 << 16, 31 << 16, 0, 20 << 16, 25 << 16, 0}},
      {"nearly flat in u", {0, 0, 40, 0, 0, 40}, {(7 << 16) + 3, 0, 7 << 16, 31 << 16, (7 << 16) + 9, 31 << 16}},
      // A stray 1/65536 in w on each pixel crosses into the next row.
      {"u falling, w just under a texel's edge",
       {0, 0, 40, 0, 0, 40},
       {31 << 16, (10 << 16) - 4, 0, (10 << 16) - 4, 31 << 16, (10 << 16) - 4}},
  };
  for (const Case& c : cases) {
    Window* texels = Target(40, 40);
    FillTexturedTriangle(texels, c.v, texture.data(), c.coords, pal.identity.data(), 0);
    Window* shadow = Target(40, 40, 0xffff);
    FillTexturedTriangle(shadow, c.v, texture.data(), c.coords, nullptr, 1);
    int darkened = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const uint16_t t = Px(texels, x, y);
        const uint16_t expected = t == 0xfe ? 0xc618 : t == 0xfd ? 0xe71c : 0xffff;
        ASSERT_EQ(Px(shadow, x, y), expected) << c.name << " at " << x << "," << y << " texel " << t;
        darkened += expected != 0xffff;
      }
    EXPECT_GT(darkened, 40) << c.name;
  }
}

TEST_F(TriangleFill, DitheringAShadeOf3MixesLevels2And3Only) {
  const auto texture = Texture(64, [](int i) { return i; });
  Palettes pal;
  const int16_t v[6] = {0, 0, 32, 0, 0, 32};
  const int32_t shades[3] = {3 << 16, 3 << 16, 3 << 16};
  const int32_t coords[6] = {0, 0, 63 << 16, 0, 0, 63 << 16};
  for (int filler = 0; filler < 2; ++filler) {
    for (int dither = 0; dither < 2; ++dither) {
      Window* w = Target(16, 16, 0xffff);
      if (filler == 0) FillShadedNoiseTriangle(w, v, shades, texture.data(), pal.table, dither);
      else FillShadedTexturedTriangle(w, v, shades, texture.data(), coords, pal.table, dither);
      std::set<int> levels;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16 - y; ++x) levels.insert(Px(w, x, y) >> 8);
      EXPECT_EQ(levels, (dither ? std::set<int>{2, 3} : std::set<int>{3})) << filler;
    }
  }
}

// A dithered row takes the noise table's draws in turn from the random
// index, across the table's end and on rows longer than the table, with
// either form of the palettes: each pixel's level is that of its shade
// (the left end a quarter level lower, stepped toward the right end) with
// its draw's share of half a level added.
TEST_F(TriangleFill, ADitheredRowTakesTheDrawsInTurnFromTheRandomIndex) {
  const auto texture = Texture(16, [](int) { return 5; });
  Palettes pal;
  ShadeBlock block;
  for (int l = 0; l < 17; ++l) std::copy(pal.table[l], pal.table[l] + 256, block.px + 256 * l);
  // Level 3 and three quarters: the draws decide between levels 3 and 4.
  const int32_t shade = (3 << 16) + 0xc000;
  const int32_t shades[3] = {shade, shade, shade};
  const int32_t coords[6] = {};
  struct Case {
    uint8_t index;
    int length;
  };
  const Case cases[] = {{0, 2}, {200, 100}, {255, 40}, {0, 256}, {1, 256}, {37, 300}, {250, 300}};
  for (const Case& c : cases) {
    for (int form = 0; form < 2; ++form) {
      // Only the top row shows: from corner to corner at their shade.
      Window* w = Target(320, 1);
      gRandIndex = c.index;
      const int16_t v[6] = {0, 0, static_cast<int16_t>(c.length - 1), 0, 0, 8};
      if (form == 0) FillShadedTexturedTriangle(w, v, shades, texture.data(), coords, pal.table, 1);
      else FillShadedTexturedTriangle(w, v, shades, texture.data(), coords, block, 1);
      const int32_t left = shade - 0x4000, step = 0x4000 / c.length;
      std::string wrong;
      for (int x = 0; x < c.length; ++x) {
        const int32_t level = (left + x * step + gRandTable[static_cast<uint8_t>(c.index + x)] * 128) >> 16;
        if (Px(w, x, 0) != (level << 8 | 5)) wrong += " " + std::to_string(x);
      }
      EXPECT_EQ(wrong, "") << "from " << int{c.index} << ", " << c.length << " pixels, form " << form;
      EXPECT_EQ(Px(w, c.length, 0), 0) << c.length;
      EXPECT_EQ(gRandIndex, static_cast<uint8_t>(c.index + c.length)) << c.length;
    }
  }
}

TEST_F(TriangleFill, TheSameRandomIndexDrawsTheSamePixels) {
  const auto texture = Texture(64, [](int i) { return i * 7; });
  Palettes pal;
  const int16_t v[6] = {1, 0, 15, 3, 4, 15};
  const int32_t shades[3] = {1 << 16, 9 << 16, 4 << 16};
  auto draw = [&](uint8_t index) {
    Window* w = Target(16, 16);
    gRandIndex = index;
    FillNoiseTriangle(w, v, texture.data(), pal.identity.data());
    FillShadedNoiseTriangle(w, v, shades, texture.data(), pal.table, 1);
    return gfxtest::pixelsof(w);
  };
  EXPECT_EQ(draw(37), draw(37));
  EXPECT_NE(draw(37), draw(38));
}

// A window onto a larger picture: a clip rectangle moves the frame, so the
// pixels inside it are those of the unclipped triangle, interpolants
// included (clipped above and on the left).
TEST_F(TriangleFill, AClippedTriangleHasTheInterpolantsOfTheUnclippedOne) {
  const auto texture = Texture(64, [](int i) { return 1 + (i * 13) % 250; });
  Palettes pal;
  const int16_t v[6] = {-4, -6, 30, 3, 10, 29};
  const int32_t shades[3] = {0, 15 << 16, 7 << 16};
  const int32_t coords[6] = {0, 0, 63 << 16, 5 << 16, 20 << 16, 63 << 16};
  Window* full = Target(32, 32);
  Window* part = Target(32, 32);
  setwindowclip(part, 8, 8, 24, 24);
  FillShadedTexturedTriangle(full, v, shades, texture.data(), coords, pal.table, 0);
  FillShadedTexturedTriangle(part, v, shades, texture.data(), coords, pal.table, 0);
  int drawn = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool inside = x >= 8 && x < 24 && y >= 8 && y < 24;
      if (!inside) {
        ASSERT_EQ(Px(part, x, y), 0) << x << "," << y;
      } else if (Px(part, x, y) != 0 || x > 8) {
        ASSERT_EQ(Px(part, x, y), Px(full, x, y)) << x << "," << y;
        drawn += Px(part, x, y) != 0;
      }
    }
  EXPECT_GT(drawn, 100);
}

// The bottom corner's row runs between the corners that end the two edges,
// at their own values: along a flat foot every texel from one corner's to
// the other's (whichever order the corners come in), at a pointed foot the
// corner's texel alone.
TEST_F(TriangleFill, TheBottomRowRunsBetweenItsCornersAtTheirValues) {
  const auto texture = Texture(64, [](int i) { return 1 + i % 64; });  // 1 + its column
  Palettes pal;
  std::vector<int> foot(16);
  for (int x = 0; x < 16; ++x) foot[size_t(x)] = 1 + x;
  std::vector<int> point(16, 0);
  point[6] = 6;
  struct Case {
    const char* name;
    int16_t v[6];
    int32_t u[3];             // texel columns of the corners
    std::vector<int> texels;  // row 8, column by column; 0 undrawn
  } const cases[] = {
      {"flat foot, left corner first", {8, 0, 0, 8, 15, 8}, {8, 0, 16}, foot},
      {"flat foot, right corner first", {8, 0, 15, 8, 0, 8}, {8, 16, 0}, foot},
      {"pointed foot", {0, 0, 15, 4, 6, 8}, {0, 15, 5}, point},
  };
  const int32_t shades[3] = {2 << 16, 2 << 16, 2 << 16};
  for (const Case& c : cases) {
    const int32_t coords[6] = {c.u[0] << 16, 0, c.u[1] << 16, 0, c.u[2] << 16, 0};
    Window* w = Target(16, 16);
    FillShadedTexturedTriangle(w, c.v, shades, texture.data(), coords, pal.table, 0);
    std::vector<int> texels(16);
    for (int x = 0; x < 16; ++x) {
      const uint16_t p = Px(w, x, 8);
      texels[size_t(x)] = p & 0xff;
      if (p) {
        EXPECT_EQ(p >> 8, 2) << c.name << " column " << x;
      }
    }
    EXPECT_EQ(texels, c.texels) << c.name;
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Px(w, x, 9), 0) << c.name << " column " << x;
  }
}

TEST_F(TriangleFill, NoiseRectFillsItsClippedRectangleRightAndBottomIncluded) {
  const auto texture = Texture(64, [](int i) { return 1 + i % 250; });
  Palettes pal;
  std::vector<uint8_t> palette(512);
  for (int i = 0; i < 256; ++i) palette[2 * i] = static_cast<uint8_t>(i), palette[2 * i + 1] = 0x80;
  struct Case {
    int32_t r[4];
    int drawn;
  } const cases[] = {{{2, 3, 5, 4}, 8}, {{2, 3, 5, 3}, 0}, {{-5, -5, 0, 20}, 0}, {{-5, -5, 40, 40}, 256},
                     {{16, 0, 20, 5}, 0}, {{15, 0, 20, 5}, 6}};
  for (const Case& c : cases) {
    Window* w = Target(16, 16);
    gRandIndex = 3;
    FillNoiseRect(w, c.r, texture.data() + 16, palette.data());
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) drawn += Px(w, x, y) != 0;
    EXPECT_EQ(drawn, c.drawn) << c.r[0] << "," << c.r[1] << "," << c.r[2] << "," << c.r[3];
    if (c.drawn) {
      // The first row's texels start at the drawn place, through the palette.
      const int x0 = std::max(0, c.r[0]), y0 = std::max(0, c.r[1]);
      EXPECT_EQ(Px(w, x0, y0), 0x8000 | texture[16 + gRandTable[3] * 8]);
    }
  }
}

// A row of one pixel takes the values of its row's left end, as a wider
// row on the same left edge has them, with every filler: thin triangles
// whose rows are mostly one pixel against wide ones that share their left
// edge (top corner to bottom corner). Values run beyond their limits in
// one case (held there), the top is clipped in one, a corner stands on
// column 1 in another; a triangle one row high has a first row of one
// pixel. The dithered fills take a level of 3 and three quarters, which
// their quarter-level drop and any draw (under half a level) keep at 3
// (without the drop, half the draws reach 4), and advance the random index by every pixel drawn (the
// noise fill by one more a row, its texels' start).
TEST_F(TriangleFill, ARowOfOnePixelTakesItsLeftEndsValues) {
  const auto texture = Texture(32, [](int i) {
    const int u = i % 32, w = i / 32, k = (3 * u + 5 * w + u * w) % 9;
    return k == 0 ? 0xfe : k == 1 ? 0xfd : 1 + (u * 7 + w * 13) % 250;
  });
  const auto plain = Texture(16, [](int) { return 9; });  // the noise fills' texels, alike
  Palettes pal;
  ShadeBlock block;
  for (int l = 0; l < 17; ++l) std::copy(pal.table[l], pal.table[l] + 256, block.px + 256 * l);
  uint16_t mark[256];
  for (uint16_t& m : mark) m = 1;
  struct Case {
    const char* name;
    int16_t thin[6], wide[6];  // corners: top, bottom (the shared left edge), third
    int32_t coords[6];         // the top's and bottom's, then the third's
    int32_t shades[3];
  } const cases[] = {
      {"upright left edge", {5, 0, 5, 13, 7, 6}, {5, 0, 5, 13, 20, 6},
       {2 << 16, 1 << 16, 30 << 16, 29 << 16, 9 << 16, 9 << 16}, {1 << 16, 14 << 16, 6 << 16}},
      {"leaning left edge, values falling", {9, 1, 2, 15, 6, 9}, {9, 1, 2, 15, 24, 9},
       {31 << 16, 28 << 16, 3 << 16, (1 << 16) + 5, 12 << 16, 4 << 16}, {15 << 16, 2 << 16, 8 << 16}},
      {"values beyond their limits", {6, 2, 3, 14, 5, 8}, {6, 2, 3, 14, 22, 8},
       {-(9 << 16), 40 << 16, 45 << 16, -(3 << 16), 5 << 16, 5 << 16}, {-(2 << 16), 19 << 16, 4 << 16}},
      {"clipped above", {4, -6, 8, 12, 7, 3}, {4, -6, 8, 12, 23, 3},
       {0, 0, 31 << 16, 31 << 16, 16 << 16, 0}, {3 << 16, 12 << 16, 7 << 16}},
      {"a corner on column 1", {1, 0, 1, 11, 2, 10}, {1, 0, 1, 11, 18, 10},
       {17 << 16, 3 << 16, 4 << 16, 30 << 16, 0, 0}, {9 << 16, 5 << 16, 5 << 16}},
      {"one row high", {6, 3, 6, 4, 11, 4}, {6, 3, 6, 4, 12, 3},
       {7 << 16, 7 << 16, 20 << 16, 2 << 16, 25 << 16, 25 << 16}, {4 << 16, 10 << 16, 2 << 16}},
  };
  // The wide triangle of "one row high" has a flat top from the same
  // corner: its first row starts there at that corner's values.
  struct Filler {
    const char* name;
    bool dithered, noise;
    void (*fill)(Window*, const int16_t*, const int32_t*, const int32_t*, const rendertest::Palettes&,
                 const ShadeBlock&, const std::vector<uint8_t>&, const std::vector<uint8_t>&);
  } const fillers[] = {
      {"palette textured", false, false,
       [](Window* w, const int16_t* v, const int32_t*, const int32_t* c, const rendertest::Palettes& p,
          const ShadeBlock&, const std::vector<uint8_t>& t, const std::vector<uint8_t>&) {
         FillTexturedTriangle(w, v, t.data(), c, p.identity.data(), 0);
       }},
      {"shadow mask", false, false,
       [](Window* w, const int16_t* v, const int32_t*, const int32_t* c, const rendertest::Palettes&,
          const ShadeBlock&, const std::vector<uint8_t>& t, const std::vector<uint8_t>&) {
         FillTexturedTriangle(w, v, t.data(), c, nullptr, 1);
       }},
      {"shaded textured", false, false,
       [](Window* w, const int16_t* v, const int32_t* s, const int32_t* c, const rendertest::Palettes& p,
          const ShadeBlock&, const std::vector<uint8_t>& t, const std::vector<uint8_t>&) {
         FillShadedTexturedTriangle(w, v, s, t.data(), c, p.table, 0);
       }},
      {"shaded textured, dithered", true, false,
       [](Window* w, const int16_t* v, const int32_t* s, const int32_t* c, const rendertest::Palettes& p,
          const ShadeBlock&, const std::vector<uint8_t>& t, const std::vector<uint8_t>&) {
         FillShadedTexturedTriangle(w, v, s, t.data(), c, p.table, 1);
       }},
      {"shaded textured, dithered, one block", true, false,
       [](Window* w, const int16_t* v, const int32_t* s, const int32_t* c, const rendertest::Palettes&,
          const ShadeBlock& b, const std::vector<uint8_t>& t, const std::vector<uint8_t>&) {
         FillShadedTexturedTriangle(w, v, s, t.data(), c, b, 1);
       }},
      {"shaded noise", false, true,
       [](Window* w, const int16_t* v, const int32_t* s, const int32_t*, const rendertest::Palettes&,
          const ShadeBlock& b, const std::vector<uint8_t>&, const std::vector<uint8_t>& n) {
         FillShadedNoiseTriangle(w, v, s, n.data(), b, 0);
       }},
      {"shaded noise, dithered", true, true,
       [](Window* w, const int16_t* v, const int32_t* s, const int32_t*, const rendertest::Palettes& p,
          const ShadeBlock&, const std::vector<uint8_t>&, const std::vector<uint8_t>& n) {
         FillShadedNoiseTriangle(w, v, s, n.data(), p.table, 1);
       }},
  };
  constexpr uint16_t kBackground = 0xffff;  // no palette gives it; the shadow darkens it
  constexpr int32_t kDitheredShade = (3 << 16) + 0xc000;
  for (const Case& c : cases) {
    // Which rows of the thin triangle are one pixel, and where.
    Window* mask = Target(32, 16);
    FillTexturedTriangle(mask, c.thin, texture.data(), c.coords, mark, 0);
    std::vector<int> single(16, -1);
    int drawn = 0, rows = 0, singles = 0;
    for (int y = 0; y < 16; ++y) {
      int n = 0;
      for (int x = 0; x < 32; ++x)
        if (Px(mask, x, y) != 0) n++, single[size_t(y)] = x;
      if (n != 1) single[size_t(y)] = -1;
      drawn += n;
      rows += n > 0;
      singles += n == 1;
    }
    ASSERT_GE(singles, 1) << c.name;
    for (const Filler& f : fillers) {
      const int32_t dithered[3] = {kDitheredShade, kDitheredShade, kDitheredShade};
      const int32_t* shades = f.dithered ? dithered : c.shades;
      Window* thin = Target(32, 16, kBackground);
      Window* wide = Target(32, 16, kBackground);
      gRandIndex = 200;
      f.fill(thin, c.thin, shades, c.coords, pal, block, texture, plain);
      if (f.dithered) {
        EXPECT_EQ(gRandIndex, static_cast<uint8_t>(200 + drawn + (f.noise ? rows : 0))) << c.name << ", " << f.name;
      }
      f.fill(wide, c.wide, shades, c.coords, pal, block, texture, plain);
      for (int y = 0; y < 16; ++y) {
        const int x = single[size_t(y)];
        if (x < 0) continue;
        EXPECT_EQ(Px(thin, x, y), Px(wide, x, y)) << c.name << ", " << f.name << ", row " << y;
        if (f.dithered) {
          EXPECT_EQ(Px(thin, x, y) >> 8, 3) << c.name << ", " << f.name << ", row " << y;
        }
      }
    }
  }
}

}  // namespace
