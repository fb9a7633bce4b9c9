/*
 * Runs the pattern and decal makers on short masks and checks the texels they leave. The fixture
 * gives the three class textures separate value ranges, so a texel's value alone tells its class.
 * Makers may advance the shared gRandIndex and write into scratch images that later calls reuse,
 * so tests set the index where the draws matter, and TexelsOf returns a copy that outlasts the
 * next call.
 */
#include "course/render/mask_patterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/util/rand_table.h"

namespace {

using Mask = std::vector<uint8_t>;

// n must fit the seven length bits: In(10) is 0x8a, but Out(128) would give 0x80, an inside run of
// length 0, which ends the mask.
constexpr uint8_t In(int n) { return static_cast<uint8_t>(0x80 | n); }
constexpr uint8_t Out(int n) { return static_cast<uint8_t>(n); }

const Mask kEmpty = {Out(127), Out(127), Out(2)};
const Mask kFull = {In(127), In(127), In(2)};

// A mask from 16 rows of '#' (inside) and '.', coded in the longest runs.
Mask FromRows(const std::array<const char*, 16>& rows) {
  Mask m;
  // Starting from the first cell's own class keeps the first run from having length 0, which would
  // end the mask at once.
  bool cur = rows[0][0] == '#';
  int n = 0;
  for (const char* r : rows)
    for (int x = 0; x < 16; ++x) {
      const bool in = r[x] == '#';
      // Runs carry on over row ends: a full row followed by one with eight cells inside gives a
      // single In(24). The 128th equal cell starts a new run.
      if (in != cur || n == 127) {
        m.push_back(cur ? In(n) : Out(n));
        cur = in;
        n = 0;
      }
      ++n;
    }
  m.push_back(cur ? In(n) : Out(n));
  return m;
}

// Which cells a well-formed mask holds inside.
std::vector<bool> Cells(const Mask& m) {
  std::vector<bool> cells;
  // A run of length 0 adds nothing here and does not stop the walk, so this agrees with the makers
  // only on masks without one.
  for (uint8_t r : m) cells.insert(cells.end(), r & 0x7f, (r & 0x80) != 0);
  cells.resize(256, false);
  return cells;
}

class MaskPatterns : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random index is global, so it is put back in TearDown to keep these draws from shifting
    // other tests.
    saved_ = gRandIndex;
    ResetPatternImages();
    for (int i = 0; i < 4096; ++i) {
      t1_[i] = static_cast<uint8_t>(i % 100);        // 0..99
      t2_[i] = static_cast<uint8_t>(100 + i % 100);  // 100..199
      t3_[i] = static_cast<uint8_t>(200 + i % 50);   // 200..249
    }
  }
  void TearDown() override { gRandIndex = saved_; }
  // The result points into m1 and m2, so both must outlive it. Detail stays false and the
  // orientation 0.
  PatternInputs Inputs(const Mask& m1, const Mask* m2 = nullptr) {
    PatternInputs in{};
    in.mask1 = m1.data();
    in.mask1Bytes = static_cast<uint32_t>(m1.size());
    if (m2) {
      in.mask2 = m2->data();
      in.mask2Bytes = static_cast<uint32_t>(m2->size());
    }
    in.texels[0] = t1_;
    in.texels[1] = t2_;
    in.texels[2] = m2 ? t3_ : nullptr;
    return in;
  }
  // The side is a little-endian 16-bit number in the shape header, which ResetPatternImages has to
  // write first.
  static int Size(const uint8_t* image) { return image[4] | image[5] << 8; }
  static std::vector<uint8_t> TexelsOf(const uint8_t* image) {
    const int s = Size(image);
    return {image + 16, image + 16 + s * s};
  }
  uint8_t t1_[4096], t2_[4096], t3_[4096];
  uint8_t saved_ = 0;
};

TEST_F(MaskPatterns, AMaskOfOnly256OutsideCellsGivesTheFirstTextureAlone) {
  for (int kind = 0; kind < 8; ++kind) {
    gRandIndex = 10;
    const uint8_t a = gRandTable[10];
    const int32_t* coords = nullptr;
    const auto texels = TexelsOf(TerrainPatternMakers[kind](Inputs(kEmpty), &coords));
    ASSERT_NE(coords, nullptr);
    EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](uint8_t t) { return t < 100; })) << kind;
    if (kind == 0) {
      // Kind 0 reads the texture as a plain run from the first draw, a. The highest index is 255 +
      // 255 = 510, well inside the 4096 texels.
      for (int i = 0; i < 256; ++i) ASSERT_EQ(texels[i], t1_[a + i]) << i;
    }
    if (kind == 4) {
      for (int i = 0; i < 4096; ++i) ASSERT_EQ(texels[i], t1_[i]) << i;
    }
  }
}

TEST_F(MaskPatterns, Kind0IsTheSameForTheSameRandomIndexAndTheHardAndSoft64KindsDrawNothing) {
  const Mask m = FromRows({"################", "########........", "####............", "................",
                           "..######........", "..######........", "................", "................",
                           "...............#", "..............##", ".............###", "................",
                           "#.#.#.#.#.#.#.#.", "................", "################", "........########"});
  // Cells 100 to 119 are inside: the last 12 of row 6 and the first 8 of row 7. The first mask
  // leaves both rows outside, so the two never overlap.
  const Mask second = {Out(100), In(20), Out(127), Out(9)};
  gRandIndex = 77;
  const auto first = TexelsOf(TerrainPatternMakers[0](Inputs(m, &second), nullptr));
  gRandIndex = 77;
  EXPECT_EQ(TexelsOf(TerrainPatternMakers[0](Inputs(m, &second), nullptr)), first);
  EXPECT_EQ(gRandIndex, 80) << "draws a, b and c";
  for (int kind : {3, 4, 6}) {
    gRandIndex = 5;
    TerrainPatternMakers[kind](Inputs(m, &second), nullptr);
    EXPECT_EQ(gRandIndex, 5) << kind;
  }
  // Hard layers: each cell's block takes the class of its mask cell.
  gRandIndex = 0;
  const auto big = TexelsOf(TerrainPatternMakers[3](Inputs(m, &second), nullptr));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // A cell covers 4 x 4 texels: texel (17, 26) falls in row 6, column 4, which is cell 100.
      const int cell = (y / 4) * 16 + x / 4;
      const bool in2 = cell >= 100 && cell < 120;
      const bool in1 = Cells(m)[cell];
      const uint8_t t = big[y * 64 + x];
      if (in2) ASSERT_GE(t, 200) << x << "," << y;
      else if (in1) ASSERT_TRUE(t >= 100 && t < 200) << x << "," << y;
      else ASSERT_LT(t, 100) << x << "," << y;
    }
}

TEST_F(MaskPatterns, Kind2WithAnEmptyMaskCopiesTheFirst1024Texels) {
  const auto texels = TexelsOf(TerrainPatternMakers[2](Inputs(kEmpty), nullptr));
  ASSERT_EQ(texels.size(), 1024u);
  // The copy ignores the texture's 64-texel rows: image row 1 starts at texel 32, not 64.
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(texels[i], t1_[i]) << i;
}

TEST_F(MaskPatterns, TheSoft16DecalHasOneHalfShadowPerRowAtTheFirstOutsideCell) {
  Mask m;
  for (int r = 0; r < 16; ++r) {
    // The count runs from 1 to 14 and starts again at row 14, so each row begins inside and has an
    // outside cell left for the half shadow.
    const int inside = 1 + r % 14;
    m.push_back(In(inside));
    m.push_back(Out(16 - inside));
  }
  const int32_t* coords = nullptr;
  const uint8_t* image = DecalMakers[1](m.data(), static_cast<uint32_t>(m.size()), 0, &coords);
  ASSERT_EQ(Size(image), 16);
  for (int r = 0; r < 16; ++r) {
    const int inside = 1 + r % 14;
    int halves = 0;
    for (int x = 0; x < 16; ++x) {
      const uint8_t t = image[16 + r * 16 + x];
      halves += t == kDecalHalfShadow;
      // Row 3 has 4 cells inside: columns 0-3 are shadow, column 4 is half shadow and 5-15 are
      // none.
      const uint8_t expected = x < inside ? kDecalShadow : x == inside ? kDecalHalfShadow : kDecalNone;
      EXPECT_EQ(t, expected) << r << "," << x;
    }
    EXPECT_EQ(halves, 1) << r;
  }
  // The hard decal of the same mask has no half shadow.
  const uint8_t* hard = DecalMakers[0](m.data(), static_cast<uint32_t>(m.size()), 0, nullptr);
  EXPECT_EQ(std::count(hard + 16, hard + 16 + 256, kDecalHalfShadow), 0);
}

TEST_F(MaskPatterns, ASingleInsideCellUnderAnOutsideOneBecomesAMoundOf8Texels) {
  // Cell (5, 6) inside, all else outside.
  const Mask m = {Out(6 * 16 + 5), In(1), Out(127), Out(256 - 6 * 16 - 6 - 127)};
  // Constant textures make the count independent of which texel a maker picks.
  uint8_t ones[4096], twos[4096];
  std::fill(std::begin(ones), std::end(ones), 1);
  std::fill(std::begin(twos), std::end(twos), 2);
  PatternInputs in{};
  in.mask1 = m.data();
  in.mask1Bytes = static_cast<uint32_t>(m.size());
  in.texels[0] = ones;
  in.texels[1] = twos;
  const auto texels = TexelsOf(TerrainPatternMakers[4](in, nullptr));
  int perRow[4] = {};
  int total = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (texels[y * 64 + x] == 2) {
        ++total;
        // Cell (5, 6) covers x 20-23 and y 24-27. This check also keeps the perRow index below
        // within 0 to 3.
        ASSERT_TRUE(x >= 20 && x < 24 && y >= 24 && y < 28) << x << "," << y;
        ++perRow[y - 24];
      }
  EXPECT_EQ(total, 8);
  EXPECT_EQ(perRow[0], 0);
  EXPECT_EQ(perRow[1], 2);
  EXPECT_EQ(perRow[2], 2);
  EXPECT_EQ(perRow[3], 4);
}

// Masks outside the format end early and never lead a maker outside its
// mask bytes or its image (ASan checks both).
TEST_F(MaskPatterns, AZeroRunOrRunsBeyond256CellsEndTheMask) {
  // insideCells is what the format's end rules leave: 40 runs of 127 are cut at 256, and In(100)
  // after the zero run adds nothing to the 10.
  struct Case {
    const char* name;
    Mask mask;
    int insideCells;
  } const cases[] = {
      {"runs past the 256th cell are cut there", Mask(40, In(127)), 256},
      {"a zero run ends the mask, the rest is outside", {In(10), Out(0), In(100)}, 10},
      {"a mask cut short by the end of the data", {In(127)}, 127},
      {"no bytes at all", {}, 0},
  };
  for (const Case& c : cases) {
    // The mask is the last bytes of its block.
    auto* block = new uint8_t[c.mask.size() + 1];
    std::copy(c.mask.begin(), c.mask.end(), block);
    const Mask view(block, block + c.mask.size());
    PatternInputs in = Inputs(view);
    in.mask1 = block;
    in.mask1Bytes = static_cast<uint32_t>(c.mask.size());
    for (int kind = 0; kind < 8; ++kind) {
      const auto texels = TexelsOf(TerrainPatternMakers[kind](in, nullptr));
      // Texels per cell side: 4096 texels give 64 / 16 = 4.
      const int b = static_cast<int>(std::sqrt(texels.size()) / 16);
      int inside = 0;
      for (int cell = 0; cell < 256; ++cell) {
        // Picks the bottom-right texel of the cell. With b = 4, cell 17 gives 256 + 4 + 192 + 3 =
        // 455, which is texel (7, 7).
        const uint8_t t = texels[(cell / 16) * b * 16 * b + (cell % 16) * b + (b - 1) * 16 * b + (b - 1)];
        inside += t >= 100;
      }
      // The soft kinds round corners, but the bottom-right texel of a cell
      // whose neighbours match stays its class.
      if (kind != 2 && kind != 4 && kind != 7) {
        EXPECT_EQ(inside, c.insideCells) << c.name << " kind " << kind;
      }
    }
    for (int kind = 0; kind < 3; ++kind) DecalMakers[kind](block, static_cast<uint32_t>(c.mask.size()), 1, nullptr);
    delete[] block;
  }
}

TEST_F(MaskPatterns, CoordinateTablesPutTheImageCornersOnTheQuadCorners) {
  const int32_t* t0 = PatternCoords(32, 0);
  const int32_t* t1 = PatternCoords(32, 1);
  // The far corner is the last texel, 31, not 32, so the coordinates stay inside the image.
  // Mirroring swaps u between left and right and leaves v alone.
  const int32_t m = 31 << 16;
  EXPECT_EQ(std::vector<int32_t>(t0, t0 + 8), (std::vector<int32_t>{0, 0, m, 0, 0, m, m, m}));
  EXPECT_EQ(std::vector<int32_t>(t1, t1 + 8), (std::vector<int32_t>{m, 0, 0, 0, m, m, 0, m}));
}

}  // namespace
