// The rasterizer's records over what the builder writes for Marven Bay: the
// lie texture bank's class textures and shade palettes, and a hole's masks
// and lie-map records.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "app/util/offscreen.h"
#include "course/render/mask_patterns.h"
#include "course/render/raster_context.h"
#include "course/render/render_testing.h"
#include "course/terrain/terrain.h"
#include "lib/sys/byteorder.h"
#include "tools/mkdata/course_art.h"
#include "tools/mkdata/marven_holes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lays an image out as the fixture hands it to the rasterizer: a 16-byte header with the type at
// byte 0, width at 4 and height at 6, the other header bytes zero, then the pixels. This is why
// pixel data is read from offset 16 below.
Bytes ShapeBytes(const mkdata::ShapeImage& s) {
  Bytes b(16, 0);
  b[0] = s.type;
  putle16(&b[4], s.width);
  putle16(&b[6], s.height);
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  return b;
}

// Whether cells of a mask are inside, decoded by hand; false when the mask
// is not exactly 256 cells of runs 1 to 127.
bool Decode(const Bytes& qmd, uint32_t offset, std::vector<bool>* cells) {
  cells->clear();
  // Each byte is one run: the top bit says inside, the low seven bits give the length, so 0x83
  // adds three inside cells and 0x05 five outside. A run that passes 256, or data that ends early,
  // fails the final size test.
  for (uint32_t i = offset; i < qmd.size() && cells->size() < 256; ++i) {
    const int n = qmd[i] & 0x7f;
    if (n == 0) return false;
    cells->insert(cells->end(), static_cast<size_t>(n), (qmd[i] & 0x80) != 0);
  }
  return cells->size() == 256;
}

// The raster globals borrow pointers into shapes_ and hole_, so those buffers must stay unchanged
// while a test draws. TearDown puts the saved globals back before the members are destroyed.
class MarvenRender : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    saved_ = gRasterInputs;
    hole_ = mkdata::generatehole(9);
    for (const mkdata::ShapeImage& s : mkdata::lietexturebank()) shapes_.push_back(ShapeBytes(s));
    const auto bank = mkdata::lietexturebank();
    for (size_t k = 0; k < bank.size(); ++k) {
      // Palette names count from 1: "pl1" fills level 0 and "pl16" level 15. The index k also
      // picks the bytes in shapes_, so both calls for the bank must give the same order.
      if (bank[k].name.rfind("pl", 0) == 0 && bank[k].height == 1) {
        const int level = std::stoi(bank[k].name.substr(2)) - 1;
        ASSERT_TRUE(level >= 0 && level < 16);
        gRasterInputs.shadePalettes[level] = reinterpret_cast<const uint16_t*>(shapes_[k].data() + 16);
        for (int e = 0; e < 256; ++e) paletteValues_.insert(getle16(shapes_[k].data() + 16 + 2 * e));
      }
    }
    // The bank fills levels 0 to 15 only, so slot 16 repeats the last one.
    gRasterInputs.shadePalettes[16] = gRasterInputs.shadePalettes[15];
    for (int t = 0; t < mkdata::kLieTextureCount; ++t)
      for (size_t k = 0; k < bank.size(); ++k)
        if (bank[k].name == mkdata::kLieTextures[t].name)
          gRasterInputs.classTextures[mkdata::kLieTextures[t].colourClass] = shapes_[k].data();
    // Classes without a texture of their own borrow class 1's, which the loop above must already
    // have set.
    for (int c = 0; c < kRasterClasses; ++c)
      if (!gRasterInputs.classTextures[c]) gRasterInputs.classTextures[c] = gRasterInputs.classTextures[1];
    gRasterInputs.classDetail[1] = gRasterInputs.classDetail[7] = 1;
    savedMasks_ = gLieMasks;
    savedBytes_ = gLieMaskBytes;
    gLieMasks = hole_.grid.qmd.data();
    gLieMaskBytes = static_cast<uint32_t>(hole_.grid.qmd.size());
  }
  void TearDown() override {
    gRasterInputs = saved_;
    gLieMasks = savedMasks_;
    gLieMaskBytes = savedBytes_;
    // The lists point into vectors local to a test body, which are gone by now.
    gColourList = gDepthList = {};
    RenderTest::TearDown();
  }
  struct LieRecord {
    uint8_t classA, classB;
    uint32_t mask1, mask2, overlay;
  };
  // Joins the two record tables. An 8-byte qmt record holds two classes, a 16-bit pair index and
  // an overlay offset; index 3 leads to byte 24 of qm2, with mask1 at 24 and mask2 at 28. A mask2
  // of 0 stands for no second mask.
  std::vector<LieRecord> Records() const {
    std::vector<LieRecord> out;
    const Bytes& qmt = hole_.grid.qmt;
    const Bytes& qm2 = hole_.grid.qm2;
    for (size_t r = 0; r + 8 <= qmt.size(); r += 8) {
      LieRecord l{qmt[r], qmt[r + 1], 0, 0, getle32(&qmt[r + 4])};
      const size_t p = size_t{getle16(&qmt[r + 2])} * 8;
      // Records of class 0 and those whose mask pair would run past the end of qm2 are left out.
      if (l.classA == 0 || p + 8 > qm2.size()) continue;
      l.mask1 = getle32(&qm2[p]);
      l.mask2 = l.classB ? getle32(&qm2[p + 4]) : 0;
      out.push_back(l);
    }
    return out;
  }
  mkdata::GeneratedHole hole_;
  std::vector<Bytes> shapes_;
  std::set<uint16_t> paletteValues_;
  RasterInputs saved_{};
  const uint8_t* savedMasks_ = nullptr;
  uint32_t savedBytes_ = 0;
};

TEST_F(MarvenRender, PatternsOfTheHolesMasksPutEachClassInItsCells) {
  const auto records = Records();
  ASSERT_GT(records.size(), 20u) << "a hole with bunkers, a green and water has boundary cells";
  uint8_t t1[4096], t2[4096], t3[4096];
  // Three distinct fill bytes let each output pixel tell which texture it came from.
  std::memset(t1, 0x11, sizeof t1), std::memset(t2, 0x22, sizeof t2), std::memset(t3, 0x33, sizeof t3);
  ResetPatternImages();
  for (const LieRecord& r : records) {
    std::vector<bool> first, second;
    ASSERT_TRUE(Decode(hole_.grid.qmd, r.mask1, &first)) << r.mask1;
    if (r.mask2) {
      ASSERT_TRUE(Decode(hole_.grid.qmd, r.mask2, &second)) << r.mask2;
    }
    PatternInputs in{};
    in.mask1 = gLieMasks + r.mask1;
    // The size passed is what remains from the mask's start to the end of all masks, not the
    // length of this one mask.
    in.mask1Bytes = gLieMaskBytes - r.mask1;
    if (r.mask2) {
      in.mask2 = gLieMasks + r.mask2;
      in.mask2Bytes = gLieMaskBytes - r.mask2;
    }
    in.texels[0] = t1, in.texels[1] = t2, in.texels[2] = r.mask2 ? t3 : nullptr;
    const uint8_t* image = TerrainPatternMakers[3](in, nullptr);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // A mask cell covers 4 by 4 pixels, 16 cells to a row: pixel (10, 5) falls in cell 1 * 16
        // + 2 = 18.
        const int cell = (y / 4) * 16 + x / 4;
        // Where both masks hold a cell the second wins; outside both, the first texture shows.
        const uint8_t expected = r.mask2 && second[cell] ? 0x33 : first[cell] ? 0x22 : 0x11;
        ASSERT_EQ(image[16 + y * 64 + x], expected) << x << "," << y;
      }
    // These images are not compared; the loop only runs every maker over the hole's real masks.
    for (int kind = 0; kind < 8; ++kind) TerrainPatternMakers[kind](in, nullptr);
    // An overlay of 0 or all ones is passed over, and the bound keeps the pointer inside the mask
    // bytes.
    if (r.overlay && r.overlay != 0xffffffffu && r.overlay < gLieMaskBytes)
      for (int kind = 0; kind < 3; ++kind) DecalMakers[kind](gLieMasks + r.overlay, gLieMaskBytes - r.overlay, 0, nullptr);
  }
}

TEST_F(MarvenRender, EveryQuadRoutineDrawsTheBuiltPalettesOverTheBuiltTextures) {
  const auto records = Records();
  Window* colour = Target(800, 600, 0);
  Window* depth = Target(800, 600, 0);
  OffscreenBuffer target{};
  target.window = colour;
  target.zbuffer = depth;
  Rect view{0, 0, 800, 600};
  ClearDepthTarget(nullptr, &target, &view, 0, 2);
  SetupRasterContext(nullptr, &target, &target, &view, 0, 2);

  // Words keep the start of each list aligned for its records. Each holds 64 KiB and the loop
  // below has no bound check: it writes 300 quads, 150 of them plain and 150 patterned, so a finer
  // grid or larger records need the size checked again.
  std::vector<uint32_t> colourWords(16384), depthWords(16384);
  auto* cl = reinterpret_cast<uint8_t*>(colourWords.data());
  auto* dl = reinterpret_cast<uint8_t*>(depthWords.data());
  uint8_t* ce = cl;
  uint8_t* de = dl;
  const Routine quads[] = {Routine::DrawNoiseQuad, Routine::DrawTexturedQuad, Routine::DrawShadedNoiseQuad,
                           Routine::DrawShadedNoiseQuadDithered, Routine::DrawShadedTexturedQuad,
                           Routine::DrawShadedTexturedQuadDithered};
  const Routine patterns[] = {Routine::DrawPatternQuad, Routine::DrawShadedPatternQuad,
                              Routine::DrawShadedPatternQuadDithered};
  int n = 0;
  for (int y = 0; y + 40 <= 600; y += 40)
    for (int x = 0; x + 40 <= 800; x += 40, ++n) {
      // A slightly skewed quad, as a view's cells are.
      const ScreenVertex p[4] = {{int16_t(x + 3), int16_t(y)}, {int16_t(x + 40), int16_t(y + 2)},
                                 {int16_t(x), int16_t(y + 38)}, {int16_t(x + 37), int16_t(y + 40)}};
      // The different multipliers give the corners unequal shades within 0 to 15: quad 5 gets 5,
      // 15, 3 and 9.
      const uint8_t shade[4] = {uint8_t(n % 16), uint8_t((n * 3) % 16), uint8_t((n * 7) % 16), uint8_t((n * 5) % 16)};
      if (n % 2 == 0 || records.empty()) {
        TerrainQuadRecord t{};
        // Only even n come here, so halving it first steps through all six routines; n % 6 would
        // reach just three.
        t.routine = static_cast<uint32_t>(quads[(n / 2) % 6]);
        std::copy(p, p + 4, t.p);
        t.textureClass = static_cast<uint32_t>(n % kRasterClasses);
        std::memcpy(t.shade, shade, 4);
        std::memcpy(ce, &t, sizeof t);
        ce += sizeof t;
      } else {
        const LieRecord& r = records[static_cast<size_t>(n / 2) % records.size()];
        PatternQuadRecord q{};
        q.routine = static_cast<uint32_t>(patterns[(n / 2) % 3]);
        std::copy(p, p + 4, q.p);
        std::memcpy(q.shade, shade, 4);
        q.mask1 = r.mask1;
        q.mask2 = r.mask2;
        // Slot 0 is the ground outside both masks. Without a second mask the third texture must be
        // marked kNoClass, while classes keeps the record's own classB.
        q.textures[0] = 1, q.textures[1] = r.classA, q.textures[2] = r.mask2 ? r.classB : kNoClass;
        q.classes[0] = 1, q.classes[1] = r.classA, q.classes[2] = r.classB;
        q.orientation = static_cast<uint8_t>((n / 2) & 1);
        // Kind and orientation both follow n / 2, so odd kinds are drawn with orientation 1 and
        // even kinds with 0.
        q.kind = static_cast<uint8_t>((n / 2) % 8);
        std::memcpy(ce, &q, sizeof q);
        ce += sizeof q;
        // Each pattern quad gets a depth record with the same corners, masks, kind and
        // orientation. Its two depth values differ from each other and from the cleared 0xfffe, so
        // the check below can name every value allowed.
        DepthMaskQuadRecord d{};
        d.routine = static_cast<uint32_t>(Routine::DrawDepthMaskQuad);
        std::copy(p, p + 4, d.p);
        d.depthA = 0x8100;
        d.depthB = 0x8201;
        d.mask1 = r.mask1;
        d.mask2 = r.mask2;
        d.kind = q.kind;
        d.orientation = q.orientation;
        std::memcpy(de, &d, sizeof d);
        de += sizeof d;
      }
    }
  // Each list is a start and an end pointer, the end being the cursor just past the last record
  // written.
  gColourList = {cl, ce};
  gDepthList = {dl, de};
  gRandIndex = 37;
  RunColourList(nullptr, &target, &view);
  RunDepthList(nullptr, &target, &view, 0);
  EndRasterContext(2);
  int drawn = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const uint16_t c = Px(colour, x, y), d = Px(depth, x, y);
      if (c != 0) {
        ++drawn;
        // Every drawn colour must be an entry of some built palette, so a wrong palette pointer or
        // a stray blend shows up here. Pixels of value 0 count as undrawn.
        ASSERT_TRUE(paletteValues_.count(c)) << x << "," << y << " " << c;
      }
      ASSERT_TRUE(d == 0xfffe || d == 0x8100 || d == 0x8201) << x << "," << y << " " << d;
    }
  // At least nine tenths of the view must be covered, more than 432000 of its 480000 pixels.
  EXPECT_GT(drawn, 800 * 600 * 9 / 10);

  // The same list drawn again from the same random index is the same view.
  const auto first = gfxtest::pixelsof(colour);
  gRandIndex = 37;
  SetupRasterContext(nullptr, &target, &target, &view, 0, 2);
  // Only the colour list runs again, with no clear asked for in between, so the comparison says
  // nothing about the depth window.
  RunColourList(nullptr, &target, &view);
  EXPECT_EQ(gfxtest::pixelsof(colour), first);
}

}  // namespace
