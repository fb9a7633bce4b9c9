/*
 * Display-list records are built by hand here, run by the list runners or called directly, and
 * checked by the pixels they leave and the byte lengths they return. The fixture first points the
 * rasterizer's global inputs at textures, palettes, lie masks and 16 x 16 windows whose values are
 * known, and puts the globals back afterwards. A test packs records into a ListBuffer, runs it
 * through the colour runner, the depth runner or the bare display-list runner, and reads pixels
 * back. Sprite and flag tests also compare colour tables before and after, because depth
 * silhouettes borrow them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/res/brush.h"
#include "app/util/offscreen.h"
#include "course/load/hole_objects.h"
#include "course/render/mask_patterns.h"
#include "course/render/raster_context.h"
#include "course/render/render_testing.h"
#include "course/terrain/terrain.h"
#include "lib/gfx/colour.h"

namespace {

using rendertest::Palettes;
using rendertest::Texture;

// A display list in memory the test owns.
struct ListBuffer {
  // Words rather than bytes, so that records read in place through casts are 4-byte aligned. Add
  // does not check for room: a test's records must fit in these 16384 bytes.
  std::vector<uint32_t> words = std::vector<uint32_t>(4096);
  // Must stay declared after words, whose storage it points into. A copied ListBuffer would still
  // point at the source's storage.
  DisplayList list{reinterpret_cast<uint8_t*>(words.data()), reinterpret_cast<uint8_t*>(words.data())};
  template <class R>
  void Add(const R& r) {
    std::memcpy(list.end, &r, sizeof r);
    list.end += sizeof r;
  }
};

uint32_t R(Routine r) { return static_cast<uint32_t>(r); }

ScreenVertex V(int x, int y) { return {static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

// A square quad over the whole 16 x 16 window.
void Square(ScreenVertex* p, int size = 16) {
  // The order is top left, top right, bottom left, bottom right. Quads are filled as triangles
  // p[0..2] and p[1..3], so the shared diagonal runs from top right to bottom left.
  p[0] = V(0, 0), p[1] = V(size, 0), p[2] = V(0, size), p[3] = V(size, size);
}

// Holds the storage behind the global pointers for the length of one test. SetUp saves the globals
// before replacing them, and TearDown must restore them before the vectors go.
class RasterRecords : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    saved_ = gRasterInputs;
    savedMasks_ = gLieMasks;
    savedMaskBytes_ = gLieMaskBytes;
    savedObjects_ = gHoleObjects;
    for (int c = 0; c < kRasterClasses; ++c) {
      // Texels of class c run from c * 10 to c * 10 + 6, so a texel divided by 10 names its class:
      // class 2 has 20 to 26. Growth of the outer vector moves the inner ones without moving their
      // bytes, so the pointers stored below stay valid.
      textures_.push_back(Texture(64, [c](int i) { return (c * 10 + i % 7) & 0xff; }));
      gRasterInputs.classTextures[c] = textures_.back().data();
      gRasterInputs.classDetail[c] = 0;
    }
    // Bright palettes, so that a quarter and an eighth darker differ: level l
    // gives pixel 0xffff - (l * 0x100 + texel).
    for (int l = 0; l < 16; ++l) {
      flat_[l].resize(256);
      for (int i = 0; i < 256; ++i) flat_[l][i] = static_cast<uint16_t>(0xffff - (l * 0x100 + i));
      gRasterInputs.shadePalettes[l] = flat_[l].data();
    }
    gRasterInputs.shadePalettes[16] = gRasterInputs.shadePalettes[15];
    // One filler byte keeps offset 0 out of use, because a record's mask2 of 0 means that there is
    // no second mask.
    masks_ = {0};
    PublishMasks();
    colour_ = Target(16, 16);
    depth_ = Target(16, 16);
    buffer_.window = colour_;
    buffer_.zbuffer = depth_;
    Rect view{0, 0, 16, 16};
    SetupRasterContext(nullptr, &buffer_, &buffer_, &view, 0, 2);
  }
  void TearDown() override {
    gRasterInputs = saved_;
    gLieMasks = savedMasks_;
    gLieMaskBytes = savedMaskBytes_;
    gHoleObjects = savedObjects_;
    // The lists still point into a ListBuffer local to the test, which is gone by now.
    gColourList = {};
    gDepthList = {};
    RenderTest::TearDown();
  }
  // Returns the mask's byte offset in the pool, which is the form a record stores.
  uint32_t AddMask(const std::vector<uint8_t>& m) {
    const auto at = static_cast<uint32_t>(masks_.size());
    masks_.insert(masks_.end(), m.begin(), m.end());
    // The insert may have moved the pool, so the global pointer and size are both set again.
    PublishMasks();
    return at;
  }
  void PublishMasks() {
    gLieMasks = masks_.data();
    gLieMaskBytes = static_cast<uint32_t>(masks_.size());
  }
  void RunColour(ListBuffer& b) {
    gColourList = b.list;
    Rect view{0, 0, 16, 16};
    RunColourList(nullptr, &buffer_, &view);
  }
  void RunDepth(ListBuffer& b) {
    gDepthList = b.list;
    Rect view{0, 0, 16, 16};
    RunDepthList(nullptr, &buffer_, &view, 0);
  }
  // Runs a list without the colour or depth runner's own setup, into a window the caller picks,
  // and returns the bytes consumed.
  uint32_t RunSelected(ListBuffer& b, Window* w) {
    setwindow(w);
    const uint32_t n = RunDisplayList(b.list.base, b.list.end);
    releasewindow();
    return n;
  }

  RasterInputs saved_{};
  const uint8_t* savedMasks_ = nullptr;
  uint32_t savedMaskBytes_ = 0;
  HoleObject* savedObjects_ = nullptr;
  std::vector<std::vector<uint8_t>> textures_;
  std::vector<uint16_t> flat_[16];
  std::vector<uint8_t> masks_;
  Window* colour_ = nullptr;
  Window* depth_ = nullptr;
  OffscreenBuffer buffer_{};
};

const std::vector<uint8_t> kEmptyMask = {0x7f, 0x7f, 0x02};
const std::vector<uint8_t> kFullMask = {0xff, 0xff, 0x82};

TEST_F(RasterRecords, QuadsReturnTheirLengthsWithTheirOverlays) {
  const uint32_t mask = AddMask(kEmptyMask);
  ListBuffer b;
  TerrainQuadRecord t{};
  t.routine = R(Routine::DrawNoiseQuad);
  Square(t.p);
  t.textureClass = 1;
  b.Add(t);  // 32
  t.overlay = kOverlayShadow;
  t.routine = R(Routine::DrawShadedTexturedQuadDithered);
  b.Add(t);  // 32
  PatternQuadRecord p{};
  p.routine = R(Routine::DrawPatternQuad);
  Square(p.p);
  p.mask1 = mask;
  p.textures[0] = 1, p.textures[1] = 2, p.textures[2] = kNoClass;
  p.kind = 2;
  b.Add(p);  // 56
  p.overlay = kOverlayDecal;
  p.routine = R(Routine::DrawShadedPatternQuad);
  b.Add(p);
  DecalOverlayRecord d{};
  Square(d.p);
  d.mask = mask;
  d.kind = 1;
  b.Add(d);  // 56 + 24
  EXPECT_EQ(DrawNoiseQuad(b.list.base), 32u);
  // A shadow overlay adds no bytes to its quad, while a decal overlay adds its own 24-byte record:
  // 56 + 24 = 80.
  EXPECT_EQ(RunSelected(b, colour_), 32u + 32u + 56u + 80u);
  // A list that ends inside a record stops before it.
  b.list.end -= 4;
  // 196 of the 200 bytes are left. The last pattern quad alone would fit, ending at 176, but its
  // decal would end at 200, so the run stops before the pair and returns 120.
  EXPECT_EQ(RunSelected(b, colour_), 32u + 32u + 56u);
}

// The mask clears the low two bits of each 5-6-5 field, so the shift cannot spill into the field
// below. 0xffff loses 0x39e7 and becomes 0xc618.
uint16_t Quarter(uint16_t g) { return static_cast<uint16_t>(g - ((g & 0xe79c) >> 2)); }
// The same with three bits cleared for a shift by three: 0xffff loses 0x18e3 and becomes 0xe71c.
uint16_t Eighth(uint16_t g) { return static_cast<uint16_t>(g - ((g & 0xc718) >> 3)); }

TEST_F(RasterRecords, ShadowOverlayDarkensItsQuadByAQuarterAndDecalsByTheirTexels) {
  auto drawInto = [&](ListBuffer& b) {
    Window* w = Target(16, 16);
    // The noise quad depends on the random index, so each draw starts from the same one; otherwise
    // the two pictures could not be compared pixel by pixel.
    gRandIndex = 37;
    RunSelected(b, w);
    return w;
  };
  TerrainQuadRecord t{};
  t.routine = R(Routine::DrawNoiseQuad);
  Square(t.p);
  t.textureClass = 3;
  t.shade[0] = 2;
  ListBuffer plainList, shadowList;
  plainList.Add(t);
  t.overlay = kOverlayShadow;
  shadowList.Add(t);
  Window* plain = drawInto(plainList);
  Window* shadow = drawInto(shadowList);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint16_t g = Px(plain, x, y);
      // Zero is background the quad did not cover: the fixture's palettes go no lower than 0xf000.
      ASSERT_EQ(Px(shadow, x, y), g == 0 ? 0 : Quarter(g)) << x << "," << y;
    }

  // A soft 16 x 16 decal over a mapped quad: left of each row's half shadow
  // a quarter darker, right of it as drawn.
  std::vector<uint8_t> m;
  for (int r = 0; r < 16; ++r) m.push_back(0x88), m.push_back(0x08);
  const uint32_t mask = AddMask(m);
  TerrainQuadRecord flat{};
  flat.routine = R(Routine::DrawTexturedQuad);
  Square(flat.p);
  flat.textureClass = 0;
  ListBuffer groundList, decalList;
  groundList.Add(flat);
  flat.overlay = kOverlayDecal;
  decalList.Add(flat);
  DecalOverlayRecord d{};
  Square(d.p);
  d.mask = mask;
  d.kind = 1;
  decalList.Add(d);
  EXPECT_EQ(RunSelected(decalList, Target(16, 16)), 56u);
  Window* ground = drawInto(groundList);
  Window* decal = drawInto(decalList);
  for (int y = 0; y < 15; ++y) {
    int stage = 0;  // 0 quarter, 1 eighth, 2 unchanged
    int eighths = 0;
    // Stays inside the first triangle and off the shared diagonal: row y ends at x = 14 - y.
    for (int x = 0; x < 15 - y; ++x) {
      const uint16_t g = Px(ground, x, y), p = Px(decal, x, y);
      const int now = p == Quarter(g) ? 0 : p == Eighth(g) ? 1 : p == g ? 2 : -1;
      // The stage may only rise from left to right. A pixel matching none of the three shades is
      // -1 and fails here too.
      ASSERT_GE(now, stage) << x << "," << y;
      stage = now;
      eighths += now == 1;
    }
    // Only the top four rows must reach the unshadowed part. Row 3 runs to x = 11, well past the
    // middle at 8, while lower rows may end before it.
    EXPECT_EQ(stage, y < 4 ? 2 : stage) << y;
    if (y < 4) {
      EXPECT_GE(eighths, 1) << y;
    }
  }
}

TEST_F(RasterRecords, AMirroredPatternAndTheOtherSplitShowTheSameTexture) {
  // Left half of the cells inside (class 2), right half outside (class 1).
  std::vector<uint8_t> m;
  for (int r = 0; r < 16; ++r) m.push_back(0x88), m.push_back(0x08);
  const uint32_t mask = AddMask(m);
  auto draw = [&](bool swapped) {
    PatternQuadRecord p{};
    p.routine = R(Routine::DrawPatternQuad);
    ScreenVertex sq[4];
    Square(sq, 32);
    if (swapped) {
      // Swapping left and right corners moves the shared diagonal to run from top left to bottom
      // right. Orientation 1 has to undo the mirroring for the picture to match.
      p.p[0] = sq[1], p.p[1] = sq[0], p.p[2] = sq[3], p.p[3] = sq[2];
      p.orientation = 1;
    } else {
      std::copy(sq, sq + 4, p.p);
    }
    p.mask1 = mask;
    p.textures[0] = 1, p.textures[1] = 2, p.textures[2] = kNoClass;
    p.kind = 3;
    ListBuffer b;
    b.Add(p);
    Window* w = Target(32, 32);
    RunSelected(b, w);
    return w;
  };
  Window* a = draw(false);
  Window* b = draw(true);
  int differ = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const uint16_t pa = Px(a, x, y), pb = Px(b, x, y);
      // The class, not the texel: class 1 texels are 10..16, class 2 20..26.
      const int ca = (0xff - (pa & 0xff)) / 10, cb = (0xff - (pb & 0xff)) / 10;
      differ += ca != cb;
      // The boundary lies at x = 16; columns 14 to 17 are left unchecked for rounding at the edge.
      if (x < 14) {
        ASSERT_EQ(cb, 2) << x << "," << y;
      }
      if (x > 17) {
        ASSERT_EQ(cb, 1) << x << "," << y;
      }
    }
  // The two splits may round differently along the boundary, so 32 of the 1024 pixels may
  // disagree.
  EXPECT_LE(differ, 32);
}

TEST_F(RasterRecords, ClearedDepthTargetsHoldTheFarthestCodeOfTheirView) {
  for (int inset = 0; inset < 2; ++inset) {
    Rect view{2, 3, 10, 12};
    ClearDepthTarget(nullptr, &buffer_, &view, inset, 2);
    EXPECT_EQ(Px(depth_, 2, 3), inset ? 0x7ffe : 0xfffe);
    // The view's right and bottom are exclusive: (9, 11) is the last pixel cleared and (10, 12)
    // keeps the 0 from Target.
    EXPECT_EQ(Px(depth_, 9, 11), inset ? 0x7ffe : 0xfffe);
    EXPECT_EQ(Px(depth_, 10, 12), 0);
    EXPECT_EQ(Px(depth_, 1, 3), 0);
  }
  // The depth mask quad uses these bytes as palette indexes, so 0 selects depthA and 1 selects
  // depthB.
  EXPECT_EQ(gPatternSource0[4095], 0);
  EXPECT_EQ(gPatternSource1[0], 1);
}

TEST_F(RasterRecords, AnEmptyMaskDepthQuadWritesCodeAEverywhereAndAFullOneCodeB) {
  Rect view{0, 0, 16, 16};
  ClearDepthTarget(nullptr, &buffer_, &view, 0, 2);
  const uint32_t empty = AddMask(kEmptyMask), full = AddMask(kFullMask);
  for (int kind = 0; kind < 8; ++kind) {
    // The target is not cleared between draws, but the expected code alternates, so a pixel missed
    // by one draw still holds the other code and fails.
    for (uint32_t mask : {empty, full}) {
      ListBuffer b;
      DepthMaskQuadRecord d{};
      d.routine = R(Routine::DrawDepthMaskQuad);
      Square(d.p);
      d.depthA = 0x1234;
      d.depthB = 0x2345;
      d.mask1 = mask;
      d.kind = static_cast<uint8_t>(kind);
      b.Add(d);
      RunDepth(b);
      for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
          ASSERT_EQ(Px(depth_, x, y), mask == empty ? 0x1234 : 0x2345) << kind << " " << x << "," << y;
    }
  }
  ListBuffer b;
  DepthQuadRecord q{};
  q.routine = R(Routine::DrawDepthQuad);
  Square(q.p);
  q.depth = 0x0abc;
  b.Add(q);
  RunDepth(b);
  EXPECT_EQ(Px(depth_, 7, 7), 0x0abc);
}

// Objects with 2 x 2 sprites whose colour tables are known.
struct TestObjects {
  HoleObject objects[kHoleObjectTypes]{};
  std::vector<gfxtest::TestShape> shapes;
  // Add keeps raw pointers into the shapes, so they must not move. Up to eight can be added before
  // the vector would grow.
  TestObjects() { shapes.reserve(8); }
  void Add(int id, uint16_t colour, int w = 2, int h = 2, int32_t widthFactor = 65536) {
    std::vector<uint8_t> rows(static_cast<size_t>(w * h), 1);
    gfxtest::TestShape s = gfxtest::makeshape(0x7B, w, h, rows, 0, h - 1);
    std::vector<uint8_t> clut(512);
    // All 256 entries get the same colour, low byte first, so the drawn pixel does not depend on
    // the texel.
    for (int i = 0; i < 256; ++i) clut[2 * i] = static_cast<uint8_t>(colour), clut[2 * i + 1] = static_cast<uint8_t>(colour >> 8);
    gfxtest::attachclut(s, 0x29, 256, clut);
    shapes.push_back(s);
    Brush& b = objects[id].image;
    b.lockedShape = shapes.back().data();
    // Counted back from the end, 16 + 512 = 528 bytes, which relies on attachclut putting its
    // block last.
    b.colourTable = shapes.back().data() + (shapes.back().bytes.size() - 16 - 512);
    b.width = w, b.height = h;
    objects[id].widthFactor = widthFactor;
  }
  std::vector<uint8_t> Table(int id) {
    const uint8_t* t = objects[id].image.colourTable;
    return {t, t + kColourTableBytes};
  }
};

TEST_F(RasterRecords, SilhouettesOfTwoObjectsLeaveBothColourTablesAsTheyWere) {
  TestObjects o;
  o.Add(0x20, 0x1111);
  o.Add(0x21, 0x2222);
  gHoleObjects = o.objects;
  const auto before20 = o.Table(0x20), before21 = o.Table(0x21);
  // Covers a repeated object, a change to another and a return to the first, so a table is both
  // kept across entries and swapped between them.
  const uint32_t order[] = {0x20, 0x20, 0x21, 0x20};
  for (int i = 0; i < 4; ++i)
    gSpriteDepthEntries[i] = {static_cast<int16_t>(1 + 3 * i), 5, 2, 2, order[i], static_cast<uint32_t>(0x100 + i)};
  ListBuffer b;
  b.Add(SpriteBatchRecord{R(Routine::DrawSpriteBatchDepth), 4, 0});
  b.Add(SpriteBatchRecord{R(Routine::DrawSpriteBatchDepth), 0, 0});
  RunDepth(b);
  EXPECT_EQ(o.Table(0x20), before20);
  EXPECT_EQ(o.Table(0x21), before21);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Px(depth_, 1 + 3 * i, 5), 0x100 + i) << i;
  // The second record starts 12 bytes in and has a count of 0, so it draws nothing yet still
  // returns its length.
  EXPECT_EQ(DrawSpriteBatchDepth(reinterpret_cast<const uint8_t*>(b.list.base) + 12), 12u);

  // A list flushed in the middle of a row of one object's entries: each run
  // puts the table back, and the next takes it again.
  ListBuffer part1, part2;
  part1.Add(SpriteBatchRecord{R(Routine::DrawSpriteBatchDepth), 2, 0});
  part2.Add(SpriteBatchRecord{R(Routine::DrawSpriteBatchDepth), 2, 2});
  RunDepth(part1);
  EXPECT_EQ(o.Table(0x20), before20);
  RunDepth(part2);
  EXPECT_EQ(o.Table(0x20), before20);
  EXPECT_EQ(o.Table(0x21), before21);
  EXPECT_EQ(Px(depth_, 10, 5), 0x103);

  // The colour pass draws the sprites through their own tables.
  for (int i = 0; i < 2; ++i) gSpriteEntries[i] = {static_cast<int16_t>(2 + 4 * i), 8, 2, 2, 0, 0x20u + i};
  ListBuffer c;
  c.Add(SpriteBatchRecord{R(Routine::DrawSpriteBatch), 2, 0});
  RunColour(c);
  // Seeing the object's colour rather than a depth code also shows that the silhouettes gave the
  // table back.
  EXPECT_EQ(Px(colour_, 2, 8), 0x1111);
  EXPECT_EQ(Px(colour_, 6, 8), 0x2222);
}

TEST_F(RasterRecords, PinFlagsDrawTheirStickAndTheBrushWidth) {
  TestObjects o;
  o.Add(PIN_FLAG1, 0x3333, 2, 2, 65536 / 2);
  gHoleObjects = o.objects;
  setwindow(colour_);
  const uint16_t stick = static_cast<uint16_t>(argbtopixel(0xd9c111));
  releasewindow();
  ListBuffer b;
  b.Add(PinFlagRecord{R(Routine::DrawPinFlag), 8, 14, 2, 10, 0});
  RunColour(b);
  for (int y = 0; y < 16; ++y) {
    // The stick runs from y = 13 up to y = 5, leaving out the foot at 14 and the top row at 4. It
    // is drawn only because the record's scale is 0.
    const bool onStick = y >= 14 - 10 + 1 && y <= 14 - 1;
    if (onStick) {
      EXPECT_EQ(Px(colour_, 8, y), stick) << y;
    }
  }
  EXPECT_NE(Px(colour_, 8, 14 - 10), stick);
  EXPECT_NE(Px(colour_, 8, 14), stick);

  // With the keep-flag set, the brush's proportions: 20 x 40 at height 30
  // is 15 wide.
  TestObjects brushShape;
  brushShape.Add(0x22, 0x4444, 20, 40);
  gRasterInputs.pinFlagBrush = &brushShape.objects[0x22].image;
  Window* wide = Target(64, 64);
  OffscreenBuffer wideBuffer{};
  wideBuffer.window = wide;
  Rect view{0, 0, 64, 64};
  SetupRasterContext(nullptr, &wideBuffer, nullptr, &view, 1, 0);
  ListBuffer f;
  // The record's width of 99 must be ignored in favour of 30 * 20 / 40 = 15.
  f.Add(PinFlagRecord{R(Routine::DrawPinFlag), 20, 50, 99, 30, 0});
  gColourList = f.list;
  RunColourList(nullptr, &wideBuffer, &view);
  int columns = 0;
  for (int x = 0; x < 64; ++x) {
    bool any = false;
    // One matching pixel is enough for a column, because the stick is drawn over the flag in
    // column 20.
    for (int y = 0; y < 64; ++y) any = any || Px(wide, x, y) == 0x4444;
    columns += any;
  }
  EXPECT_EQ(columns, 15);

  // The depth silhouette always uses the object's image and its width
  // factor, and puts the object's table back afterwards.
  const auto before = o.Table(PIN_FLAG1);
  ListBuffer d;
  // The width comes from the height and the factor of one half: 10 * 0.5 = 5. The pixel checked
  // below also lies on the stick, which is drawn in the depth code.
  d.Add(PinFlagDepthRecord{R(Routine::DrawPinFlagDepth), 8, 14, 10, 0, 0x0777});
  RunDepth(d);
  EXPECT_EQ(Px(depth_, 8, 8), 0x0777);
  EXPECT_EQ(o.Table(PIN_FLAG1), before);
}

TEST_F(RasterRecords, AnEmptyListChangesNothingAndAZeroRoutineEndsARun) {
  ListBuffer b;
  RunColour(b);
  EXPECT_EQ(gfxtest::pixelsof(colour_), std::vector<uint32_t>(256, 0));
  DepthQuadRecord q{};
  Square(q.p);
  q.depth = 5;
  b.Add(q);  // routine 0
  q.routine = R(Routine::DrawDepthQuad);
  b.Add(q);
  RunDepth(b);
  // The second record is valid but lies behind the zero routine, so the target keeps its initial 0
  // instead of 5.
  EXPECT_EQ(Px(depth_, 4, 4), 0);
}

}  // namespace
