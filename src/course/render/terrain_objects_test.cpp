// The hole's objects and the scene figures in the terrain view, read back
// from the colour list the frame leaves behind: terrain rows carry their lie
// class, so the list shows after which rows each sprite batch was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/util/memory.h"
#include "course/anim/flag_sprites.h"
#include "course/anim/golfer_animation.h"
#include "course/anim/impact_effects.h"
#include "course/load/hole_objects.h"
#include "course/load/object_cell_lists.h"
#include "course/render/flat_hole_testing.h"
#include "course/render/terrain_frame.h"
#include "course/view/shot_camera.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/fixed.h"
#include "lib/sys/shape_types.h"
#include "round/player/player.h"
#include "tools/mkdata/golfer_art.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace {

// One record of the colour list: its kind and what identifies it.
struct Event {
  char kind;       // 'q' terrain quad, 'b' sprite batch, 'p' pin flag, 'g' brush, 'a' alpha image
  uint32_t value;  // quad: its class; batch: its first slot; pin: its height
  uint32_t count;  // batch: its entries
};

std::vector<Event> ReadColourList() {
  std::vector<Event> out;
  const uint8_t* p = gColourList.base;
  while (p && p + 4 <= gColourList.end) {
    const auto r = static_cast<Routine>(getle32(p));
    if (r == Routine::DrawSpriteBatch) {
      const auto* b = reinterpret_cast<const SpriteBatchRecord*>(p);
      out.push_back({'b', b->first, b->count});
      p += sizeof *b;
    } else if (r == Routine::DrawPinFlag) {
      out.push_back({'p', uint32_t(reinterpret_cast<const PinFlagRecord*>(p)->height), 0});
      p += sizeof(PinFlagRecord);
    } else if (r == Routine::DrawBrushRecord) {
      out.push_back({'g', 0, 0});
      p += sizeof(BrushRecord);
    } else if (r == Routine::DrawAlphaShapeRecord) {
      out.push_back({'a', 0, 0});
      p += sizeof(AlphaShapeRecord);
    } else if (r == Routine::DrawPatternQuad || r == Routine::DrawShadedPatternQuad ||
               r == Routine::DrawShadedPatternQuadDithered) {
      const auto* q = reinterpret_cast<const PatternQuadRecord*>(p);
      out.push_back({'q', q->classes[0], 0});
      p += sizeof *q + (q->overlay == kOverlayDecal ? sizeof(DecalOverlayRecord) : 0);
    } else if (r != Routine::None && r < Routine::DrawSpriteBatch) {
      const auto* q = reinterpret_cast<const TerrainQuadRecord*>(p);
      out.push_back({'q', q->textureClass, 0});
      p += sizeof *q + (q->overlay == kOverlayDecal ? sizeof(DecalOverlayRecord) : 0);
    } else {
      ADD_FAILURE() << "unknown record " << uint32_t(r);
      break;
    }
  }
  return out;
}

class Objects : public rendertest::FlatHole {
 protected:
  // The lie class of grid row j (or coarse row j of a level): five classes
  // in turn, so that neighbouring rows differ.
  static uint8_t RowClass(int32_t j) { return uint8_t(1 + j % 5); }

  void SetUp() override {
    FlatHole::SetUp();
    info_.flags = 0;  // no mowing stripes: a quad's class is its row's
    for (int k = 0; k < 4; ++k) {
      const int32_t cols = W >> k, rows = H >> k;
      for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < cols; ++i) cells_[k][size_t(j * cols + i)].lie = uint8_t(RowClass(j) << 4 | 8);
    }
    savedObjects_ = gHoleObjects;
    std::memset(static_cast<void*>(objects_), 0, sizeof objects_);
    gHoleObjects = objects_;
    // An 8-bit image 4 x 8 with its hot spot at the foot, its colour table
    // linked after the pixels.
    shape_.assign(16 + 32 + kColourTableBytes, 0);
    shape_[0] = 0x7B;
    putle16(&shape_[1], 48);
    putle16(&shape_[4], 4);
    putle16(&shape_[6], 8);
    putle16(&shape_[8], 2);
    putle16(&shape_[10], 8);
    std::fill(shape_.begin() + 16, shape_.begin() + 48, uint8_t(1));
    shape_[48] = CLUT_16BIT;
    putle16(&shape_[48 + 4], 256);
    for (int k = 0; k < 256; ++k) putle16(&shape_[48 + 16 + 2 * k], uint32_t(0x0800 + k));
    for (uint8_t id : {TREE_0, uint8_t(TREE_0 + 1), PIN_FLAG1, PIN_HOLE}) Give(id, 3 * 65536);
    objects_[TREE_0 + 1].height = 2 * 65536;  // a bush
    gViewCamera = &camera_;
    SetRenderListLimits(0, 0);
  }
  void TearDown() override {
    ResetSpriteScale();
    FreeList();
    gHoleObjects = savedObjects_;
    gCurPlayer = nullptr;
    gViewCamera = nullptr;
    FlatHole::TearDown();
  }
  void Give(uint8_t id, int32_t height) {
    HoleObject& o = objects_[id];
    o.image.width = 4;
    o.image.height = 8;
    o.image.hotX = 2;
    o.image.hotY = 8;
    o.image.lockedShape = shape_.data();
    o.image.colourTable = &shape_[48];
    o.height = height;
    o.widthFactor = 0x8000;
    o.scaleFactor = 0x100;
    o.leftReach = o.rightReach = 1;
  }
  struct Placed {
    int32_t i, j;
    uint8_t id;
  };
  // The octant 0 list (rows of constant j, rising i) holding the objects.
  void UseObjects(std::vector<Placed> placed) {
    FreeList();
    std::vector<uint8_t> bytes(size_t(H) * 4);
    for (int32_t j = 0; j < H; ++j) {
      putle32(&bytes[size_t(j) * 4], uint32_t(bytes.size()));
      std::vector<Placed> line;
      for (const Placed& p : placed)
        if (p.j == j) line.push_back(p);
      std::sort(line.begin(), line.end(), [](const Placed& a, const Placed& b) { return a.i < b.i; });
      const size_t at = bytes.size();
      bytes.resize(at + 4 + line.size() * kCellListEntryBytes);
      putle32(&bytes[at], uint32_t(line.size()));
      for (size_t k = 0; k < line.size(); ++k) {
        uint8_t* e = &bytes[at + 4 + k * kCellListEntryBytes];
        putle16(e, uint16_t(line[k].i));
        putle16(e + 2, uint16_t(line[k].j));
        putle32(e + 4, line[k].id);
      }
    }
    gObjectCellLists[0] = AllocHandle(uint32_t(bytes.size()), 0);
    ASSERT_NE(gObjectCellLists[0], 0);
    std::memcpy(LockHandle(gObjectCellLists[0]), bytes.data(), bytes.size());
    UnlockHandle(gObjectCellLists[0]);
  }
  void FreeList() {
    if (gObjectCellLists[0]) FreeHandle(gObjectCellLists[0]);
    gObjectCellLists[0] = 0;
  }
  // The camera 5 yards short of grid row j, looking along it at one step.
  void LookAtRow(int32_t j, int step) {
    camera_.focus = {0.0f, float(j) + 5.5f - gGridCentreY, 0.0f};
    Camera::SetHeadingAndUpdate(&camera_, 0);
    camera_.lodDistance[0] = step == 1 ? 0 : 1 << 16;
    camera_.lodDistance[1] = 2 << 16;
    camera_.lodDistance[2] = 0x7fffffff;
  }
  void Draw(uint8_t keepFlag = 0, uint8_t figures = 0) {
    const Rect r{0, 0, VW, VH};
    RenderTerrainView(&camera_, &buffer_, &buffer_, &r, keepFlag, 0, figures, 2);
    ASSERT_EQ(gTerrainFrameStats.flushes, 0);
    events_ = ReadColourList();
  }
  // The classes of the terrain rows written before the batch holding slot
  // entries of object id, nearest last, and of the first row after it.
  bool RowsAround(uint8_t id, std::vector<uint32_t>* before, uint32_t* after) {
    for (size_t k = 0; k < events_.size(); ++k) {
      const Event& e = events_[k];
      if (e.kind != 'b' || !BatchHolds(e, id)) continue;
      before->clear();
      for (size_t b = k; b-- > 0 && before->size() < 3;)
        if (events_[b].kind == 'q' && (before->empty() || before->front() != events_[b].value))
          before->insert(before->begin(), events_[b].value);
      *after = 0;
      for (size_t a = k + 1; a < events_.size(); ++a)
        if (events_[a].kind == 'q') {
          *after = events_[a].value;
          break;
        }
      return true;
    }
    return false;
  }
  static bool BatchHolds(const Event& e, uint8_t id) {
    for (uint32_t n = 0; n < e.count; ++n)
      if ((gSpriteEntries[e.value + n].object & 0xff) == id) return true;
    return false;
  }
  const SpriteEntry* Staged(uint8_t id) {
    for (const Event& e : events_)
      if (e.kind == 'b')
        for (uint32_t n = 0; n < e.count; ++n)
          if ((gSpriteEntries[e.value + n].object & 0xff) == id) return &gSpriteEntries[e.value + n];
    return nullptr;
  }
  int Count(char kind) {
    int n = 0;
    for (const Event& e : events_) n += e.kind == kind;
    return n;
  }

  HoleObject objects_[kHoleObjectTypes];
  HoleObject* savedObjects_ = nullptr;
  std::vector<uint8_t> shape_;
  std::vector<Event> events_;
};

TEST_F(Objects, AnObjectIsDrawnAfterTheThreeNearerRowsAndBeforeTheFourthAlsoAtStepFour) {
  const int32_t r = 40;
  UseObjects({{128, r, TREE_0}});
  LookAtRow(r, 1);
  Draw();
  EXPECT_EQ(gTerrainFrameStats.stepsDrawn, 1u);
  std::vector<uint32_t> before;
  uint32_t after = 0;
  ASSERT_TRUE(RowsAround(TREE_0, &before, &after));
  EXPECT_EQ(before, (std::vector<uint32_t>{RowClass(r + 1), RowClass(r + 2), RowClass(r + 3)}));
  EXPECT_EQ(after, RowClass(r + 4));

  // At step 4 a terrain row is four grid rows: the tree's is coarse row 10.
  LookAtRow(r + 16, 4);
  Draw();
  EXPECT_EQ(gTerrainFrameStats.firstStep, 4);
  ASSERT_TRUE(RowsAround(TREE_0, &before, &after));
  EXPECT_EQ(before, (std::vector<uint32_t>{RowClass(11), RowClass(12), RowClass(13)}));
  EXPECT_EQ(after, RowClass(14));
}

TEST_F(Objects, AnObjectLeftOrRightOfTheRowIsDrawnWhenItsImageReachesTheView) {
  const int32_t r = 40;
  LookAtRow(r, 1);
  int drawnOutside = 0;
  for (int32_t i = 60; i < 196; ++i) {
    UseObjects({{i, r, TREE_0}});
    Draw();
    const Vec3 centre{gGridCentreX - (float(i) + 0.5f), float(r) + 0.5f - gGridCentreY, 0.0f};
    int32_t x = 0, y = 0;
    Camera::ProjectToScreen(&camera_, centre, &x, &y);
    const SpriteEntry* e = Staged(TREE_0);
    const int32_t w = e ? e->width : 0;
    if (e) {
      // Staged: some of its image lies in the view.
      EXPECT_GE(x + w / 2 + 1, 0) << i;
      EXPECT_LT(x - w / 2 - 1, VW) << i;
      drawnOutside += x < 0 || x >= VW;
    } else {
      // Not staged: its anchor is well out of the view.
      EXPECT_TRUE(x < 2 || x >= VW - 2) << i << " at " << x;
    }
  }
  // Some whose cell is out of the view still reached into it.
  EXPECT_GT(drawnOutside, 0);
}

TEST_F(Objects, ThePinOnTheGreenIsTheCupWithoutItsFlagUnlessTheFlagIsKept) {
  const int32_t r = 40, i = 128;
  UseObjects({{i, r, PIN_FLAG1}});
  LookAtRow(r, 1);
  Player player;
  player.ballLiePoint = camera_.focus;
  const int32_t li = RoundToInt(gGridCentreX - player.ballLiePoint.x), lj = RoundToInt(player.ballLiePoint.y + gGridCentreY);
  for (int32_t dj = -1; dj <= 1; ++dj)
    for (int32_t di = -1; di <= 1; ++di) cells_[0][size_t((lj + dj) * W + li + di)].lie = uint8_t(LIE_GREEN << 4 | 8);
  gCurPlayer = &player;
  ASSERT_EQ(player.IsOnGreen(), 1);

  gMainFlag.SetShown(1);
  Draw(0);
  EXPECT_EQ(Count('p'), 0);
  EXPECT_NE(Staged(PIN_HOLE), nullptr);
  EXPECT_EQ(gMainFlag.IsShown(), 0);
  EXPECT_EQ(camera_.flagScreenX, -2048);

  Draw(1);
  EXPECT_EQ(Count('p'), 1);
  EXPECT_EQ(Staged(PIN_HOLE), nullptr);
  // The waving flag goes where the pin was drawn (its own tests show it).
  EXPECT_NE(camera_.flagScreenX, -2048);

  // A hole without a flagless cup shows nothing in the flag's place.
  objects_[PIN_HOLE] = HoleObject{};
  Draw(0);
  EXPECT_EQ(Count('p') + Count('b'), 0);
}

TEST_F(Objects, AViewThatDoesNotMeetThePinHidesItsOwnWavingFlag) {
  // The pin stands behind the camera: the walk never meets it, so a flag
  // left waving from an earlier frame must go.
  UseObjects({{128, 150, PIN_FLAG1}});
  LookAtRow(40, 1);
  Camera other = camera_;
  const struct {
    const char* role;
    Camera** as;  // the view the drawn camera is, or none
    bool mainHidden, insetHidden;
  } cases[] = {
      {"main view", &gViewCamera, true, false},
      {"inset", &gInsetCamera, false, true},
      {"neither", nullptr, false, false},
  };
  for (const auto& c : cases) {
    gViewCamera = &other;
    gInsetCamera = &other;
    if (c.as) *c.as = &camera_;
    gMainFlag.SetShown(1);
    gInsetFlag.SetShown(1);
    Draw();
    EXPECT_EQ(gMainFlag.IsShown(), c.mainHidden ? 0 : 1) << c.role;
    EXPECT_EQ(gInsetFlag.IsShown(), c.insetHidden ? 0 : 1) << c.role;
    EXPECT_EQ(camera_.flagScreenX, -2048) << c.role;
  }
  gMainFlag.SetShown(0);
  gInsetFlag.SetShown(0);
  gInsetCamera = nullptr;
}

TEST_F(Objects, TallTreesBeforeTheFocusAreLeftOutWhenTheyWouldFillTheViewBushesNever) {
  // The horizon near the top, so that the ground comes close to the eye
  // within the view.
  LookAtRow(40, 1);
  camera_.screenCentreY = 10;
  camera_.screenCentreYf = 10.0f;
  // The nearest row whose middle is in the view, between the eye and the
  // focus.
  int32_t j = 0;
  for (j = H - 2; j > 0; --j) {
    const Vec3 centre{0.5f, float(j) + 0.5f - gGridCentreY, 0.0f};
    int32_t x = 0, y = 0;
    Camera::ProjectToScreen(&camera_, centre, &x, &y);
    const float depth = Camera::WorldToCamera(&camera_, centre).z;
    if (depth > 0.0f && y < VH - 12 && depth < camera_.eyeDistance - 1.0f) break;
  }
  UseObjects({{126, j, TREE_0}, {130, j, uint8_t(TREE_0 + 1)}});
  Draw();
  const SpriteEntry* bush = Staged(uint8_t(TREE_0 + 1));
  ASSERT_NE(bush, nullptr);
  EXPECT_GT(bush->height, VH / 4) << "the bush fills more than a quarter of the view";
  EXPECT_EQ(Staged(TREE_0), nullptr);
}

TEST_F(Objects, SpritesNearerThanFortyYardsAndScaledAboveOnePointOneAreFiltered) {
  const struct {
    float scale;  // the image scale wanted at the object
    float depth;  // yards from the eye
    bool filtered;
  } cases[] = {{1.09f, 30.0f, false}, {1.2f, 30.0f, true}, {1.2f, 40.5f, false}};
  for (const auto& c : cases) {
    const int32_t r = 40;
    LookAtRow(r, 1);
    // Move the eye back so that the tree stands at the depth.
    const float eyeToRow = camera_.eyeDistance + 5.0f;
    camera_.focus.y += c.depth - eyeToRow;
    Camera::SetHeadingAndUpdate(&camera_, 0);
    const float fd = camera_.focal / c.depth;
    objects_[TREE_0].scaleFactor = int32_t(c.scale / fd * 65536.0f);
    UseObjects({{128, r, TREE_0}});
    Draw();
    const SpriteEntry* e = Staged(TREE_0);
    ASSERT_NE(e, nullptr) << c.scale << " " << c.depth;
    EXPECT_EQ(e->scale != 0, c.filtered) << c.scale << " " << c.depth << " scale " << e->scale;
  }
}

TEST_F(Objects, FigureRowsAreMarkedByTheFlagsAndHeldToTheLastRowIndex) {
  LookAtRow(40, 1);
  Player player;
  gCurPlayer = &player;
  player.ballLiePoint = camera_.focus;
  player.ball.position = camera_.focus;
  const auto flags = [&] { return std::vector<uint8_t>(gRenderScratch.rowFlags, gRenderScratch.rowFlags + W + H); };
  Draw(0, 0);
  for (uint8_t b : flags()) ASSERT_EQ(b, 0);
  EXPECT_EQ(Count('g') + Count('a'), 0);

  Draw(0, 0x0C);
  const uint32_t row = uint32_t(RoundToInt(camera_.focus.y + gGridCentreY));
  EXPECT_EQ(flags()[row + 2], 0x04);
  EXPECT_EQ(flags()[row + 1], 0x08);

  // Off the grid, either side: the last row index.
  for (float y : {-500.0f, 500.0f}) {
    player.ballLiePoint = {0.0f, y, 0.0f};
    Draw(0, 0x01);
    EXPECT_EQ(flags()[W + H - 1], 0x01) << y;
  }
}

TEST_F(Objects, TheGolferFigureNeedsAReferenceHeight) {
  LookAtRow(40, 1);
  Player player;
  gCurPlayer = &player;
  player.ballLiePoint = camera_.focus;
  const std::vector<uint8_t> bytes =
      mkdata::shapebankbytes(mkdata::golferswingbank(0, mkdata::GolferView::back, 3, 2, 174));
  MemHandle h = AllocHandle(uint32_t(bytes.size()), 0);
  ASSERT_NE(h, 0);
  std::memcpy(LockHandle(h), bytes.data(), bytes.size());
  UnlockHandle(h);
  ASSERT_EQ(SpriteBank::Adopt(&player.frameBanks[0], h), ERR_NONE);
  ASSERT_EQ(player.animations[0]->Open(&player.frameBanks[0], 0x10000, &camera_, 0, 0), ERR_NONE);
  player.frameScale[0] = 0;
  Draw(0, 0x04);
  EXPECT_EQ(Count('g'), 0);
  player.frameScale[0] = 100 << 16;
  Draw(0, 0x04);
  EXPECT_EQ(Count('g'), 1);
}

// A shot camera's divot and sand stand one row nearer than their points,
// like the ball, in the rows of their slots, and are drawn with their
// current frames; without a shot camera or without the figure flag, or
// with no frame yet, nothing.
TEST_F(Objects, TheShotCamerasImpactEffectsStandOneRowNearerAndDrawTheirFrames) {
  LookAtRow(40, 1);
  Player player;
  gCurPlayer = &player;
  player.ballLiePoint = camera_.focus;
  player.ball.position = camera_.focus;
  ImpactEffect divot, sand;
  for (ImpactEffect* e : {&divot, &sand}) {
    e->viewCamera = &camera_;
    e->sprite.brush.width = 12;
    e->sprite.brush.height = 10;
  }
  const int32_t savedFrames[2] = {gImpactEffectFrames[0], gImpactEffectFrames[1]};
  gImpactEffectFrames[0] = gImpactEffectFrames[1] = 10;
  const Vec3 near{camera_.focus.x, camera_.focus.y - 1.0f, 0.0f};
  ShotCamera::ClearTargets();
  ShotCamera::AddTarget(&divot, camera_.focus, kImpactDivot);
  ShotCamera::AddTarget(&sand, near, kImpactSand);
  const auto flags = [&] { return std::vector<uint8_t>(gRenderScratch.rowFlags, gRenderScratch.rowFlags + W + H); };
  const uint32_t row = uint32_t(RoundToInt(camera_.focus.y + gGridCentreY));
  const uint32_t nearRow = uint32_t(RoundToInt(near.y + gGridCentreY));

  divot.sprite.brush.loaded = sand.sprite.brush.loaded = 1;
  gShotCamera = nullptr;
  Draw(0, 0x20);
  for (uint8_t b : flags()) EXPECT_EQ(b, 0) << "no shot camera";
  gShotCamera = &gTowerCam;
  Draw(0, 0x08);
  EXPECT_EQ(flags()[row + 1], 0x08) << "the ball only";
  EXPECT_EQ(Count('g'), 0);
  Draw(0, 0x20);
  EXPECT_EQ(flags()[row + 1] & 0x20, 0x20);
  EXPECT_EQ(flags()[nearRow + 1] & 0x40, 0x40);
  EXPECT_EQ(Count('g'), 2);
  sand.sprite.brush.loaded = 0;
  Draw(0, 0x20);
  EXPECT_EQ(Count('g'), 1) << "an effect without its frame";

  gShotCamera = nullptr;
  ShotCamera::ClearTargets();
  gImpactEffectFrames[0] = savedFrames[0];
  gImpactEffectFrames[1] = savedFrames[1];
  gCurPlayer = nullptr;
}

}  // namespace

// While the sprite scale is held, the trees and the pin keep the size of the
// frame that kept it whatever focal the camera takes since (the way a
// dialog's preview zooms or moves), and still stand where the camera puts
// them; otherwise their size follows the camera.
TEST_F(Objects, HeldSpritesKeepTheSizeOfTheFrameThatKeptTheScale) {
  const int32_t r = 40;
  UseObjects({{126, r, TREE_0}, {130, r, PIN_FLAG1}});
  const float plain = camera_.focal;
  struct Seen {
    SpriteEntry tree;
    uint32_t pin;
  };
  const auto drawAt = [&](float focal) {
    Camera::SetFocal(&camera_, focal, fixfromdouble(focal));
    LookAtRow(r, 1);
    Draw();
    Seen seen{};
    if (const SpriteEntry* e = Staged(TREE_0)) seen.tree = *e;
    for (const Event& e : events_)
      if (e.kind == 'p') seen.pin = e.value;
    return seen;
  };
  const struct {
    const char* name;
    bool capture, freeze, release;
    bool held;
  } cases[] = {
      {"nothing held", false, false, false, false},
      {"captured and frozen", true, true, false, true},
      {"captured, never frozen", true, false, false, false},
      {"frozen with nothing kept", false, true, false, false},
      {"captured, frozen and released", true, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSpriteScale();
    if (c.capture) CaptureSpriteScale();
    const Seen first = drawAt(plain);
    EXPECT_EQ(gSpriteScale.focal, c.capture ? fixfromdouble(plain) : 0) << "the frame keeps its camera's focal";
    if (c.freeze) FreezeSpriteScale();
    if (c.release) ResetSpriteScale();
    const Seen zoomed = drawAt(2.0f * plain);
    ASSERT_GT(first.tree.height, 10);
    ASSERT_GT(first.pin, 10u);
    if (c.held) {
      EXPECT_EQ(zoomed.tree.height, first.tree.height);
      EXPECT_EQ(zoomed.tree.width, first.tree.width);
      EXPECT_EQ(zoomed.pin, first.pin);
    } else {
      EXPECT_NEAR(zoomed.tree.height, 2 * first.tree.height, 1);
      EXPECT_NEAR(zoomed.pin, 2 * first.pin, 1u);
    }
    EXPECT_NE(zoomed.tree.y, first.tree.y) << "the anchor follows the camera";
  }
}
