// The grid over the view on a flat hole: what a cleared depth and a hill do
// to its lines, the circle's spokes and rings, far lines that are clipped
// before they are stepped; and the trial putts on the physics hole's green.
#include "course/render/grid_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "course/render/flat_hole_testing.h"
#include "round/game/game.h"
#include "round/physics/launch.h"
#include "round/physics/physics_testing.h"
#include "round/player/player.h"

namespace {

constexpr uint16_t kFill = 0x1234;
constexpr uint16_t Darker(uint16_t p) { return uint16_t(p - ((p & 0xe79c) >> 2)); }
constexpr uint16_t kDark = Darker(kFill);
// Where lines cross a pixel is darkened again.
bool DarkenedFill(uint16_t p) {
  for (uint16_t d = kDark, k = 0; k < 40; d = Darker(d), ++k)
    if (p == d) return true;
  return false;
}

class GridOnFlat : public rendertest::FlatHole {
 protected:
  void SetUp() override {
    rendertest::FlatHole::SetUp();
    saved_ = gOffscreens[gDrawnOffscreen];
    gOffscreens[gDrawnOffscreen] = buffer_;
    Fill(0xfffe);
  }
  void TearDown() override {
    gOffscreens[gDrawnOffscreen] = saved_;
    gGame = nullptr;
    rendertest::FlatHole::TearDown();
  }
  void Fill(uint16_t depth) {
    setwindow(colour_);
    fillrect(0, 0, VW, VH, kFill);
    setwindow(depth_);
    fillrect(0, 0, VW, VH, depth);
    releasewindow();
  }
  void Grid(uint32_t kind, int inset = 0) {
    const Rect r{0, 0, VW, VH};
    DrawGridOverlay(&camera_, kind, inset, &r);
  }
  int Darkened(int y0 = 0, int y1 = VH) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < VW; ++x) {
        const uint16_t p = Px(colour_, x, y);
        EXPECT_TRUE(p == kFill || DarkenedFill(p)) << x << "," << y;
        n += p != kFill;
      }
    return n;
  }
  // Points outside the view pass unchecked; checked_ counts the others.
  bool DarkNear(Vec3 world) {
    int32_t x = 0, y = 0;
    Camera::ProjectToScreen(&camera_, world, &x, &y);
    if (x < 2 || y < 2 || x >= VW - 2 || y >= VH - 2) return true;
    ++checked_;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (x + dx >= 0 && y + dy >= 0 && x + dx < VW && y + dy < VH && DarkenedFill(Px(colour_, x + dx, y + dy)))
          return true;
    return false;
  }
  OffscreenBuffer saved_{};
  int checked_ = 0;
};

TEST_F(GridOnFlat, OnAClearedDepthEveryGridPixelIsDarkenedAndANearerOneHidesIt) {
  Grid(GRID_SQUARE);
  const int all = Darkened();
  EXPECT_GT(all, 300) << "the square grid's lines";
  // Depth 0 is nearer than anything: nothing shows.
  Fill(0x8000);
  Grid(GRID_SQUARE);
  EXPECT_EQ(Darkened(), 0);
  // The inset's cleared value is the largest of its codes.
  Fill(0x7ffe);
  Grid(GRID_SQUARE, 1);
  EXPECT_EQ(Darkened(), all);
  // Other kinds draw nothing.
  Fill(0xfffe);
  Grid(0x800);
  EXPECT_EQ(Darkened(), 0);
}

TEST_F(GridOnFlat, AHillInFrontHidesTheSquareGridBehindIt) {
  Grid(GRID_SQUARE);
  // The rows the grid covers, and a band across their middle.
  int top = VH, bottom = 0;
  for (int y = 0; y < VH; ++y)
    if (Darkened(y, y + 1) > 0) top = std::min(top, y), bottom = std::max(bottom, y);
  ASSERT_GT(bottom - top, 12);
  const int b0 = (top + bottom) / 2 - 4, b1 = b0 + 8;
  ASSERT_GT(Darkened(b0, b1), 0);
  Fill(0xfffe);
  // A ridge across the view, nearer than the ground the grid lies on.
  setwindow(depth_);
  fillrect(0, b0, VW, b1 - b0, GridDepthCode(2.0f, 0));
  releasewindow();
  Grid(GRID_SQUARE);
  EXPECT_EQ(Darkened(b0, b1), 0);
  EXPECT_GT(Darkened(0, b0), 0) << "the grid beyond it still shows";
  EXPECT_GT(Darkened(b1, VH), 0) << "and before it";
}

TEST_F(GridOnFlat, TheCircularGridHasTwentyFourSpokesAndEightRings) {
  // The pin's cell a few yards ahead of the focus.
  Game game;
  gGame = &game;
  const int32_t i = int32_t(gGridCentreX), j = int32_t(gGridCentreY) - 8;
  info_.pinCells[0] = info_.pinCells[1] = info_.pinCells[2] = j * W + i;
  Vec3 C{};
  game.GetPinPosition(&C);
  camera_.focus = {C.x, C.y + 24.0f, 0.0f};
  Camera::SetHeadingAndUpdate(&camera_, 0);
  Grid(GRID_CIRCULAR);
  constexpr float kDeg = 3.14159265f / 180.0f;
  for (int deg = 0; deg < 360; deg += 15) {
    const float t = float(deg) * kDeg, m = (float(deg) + 7.5f) * kDeg;
    for (int k = 1; k <= 8; ++k) {
      EXPECT_TRUE(DarkNear({C.x + k * std::sin(t), C.y + k * std::cos(t), 0})) << deg << " deg, " << k << " yd";
      // Each ring is 24 chords: their middles lie a little inside the circle.
      const float chord = float(k) * std::cos(7.5f * kDeg);
      EXPECT_TRUE(DarkNear({C.x + chord * std::sin(m), C.y + chord * std::cos(m), 0})) << "ring " << k;
    }
    // Spokes run from one yard to eight, between the rings too.
    if (deg == 90 || deg == 270) {
      EXPECT_TRUE(DarkNear({C.x + 4.5f * std::sin(t), C.y, 0})) << deg;
      const int before = checked_;
      const bool past = DarkNear({C.x + 10.0f * std::sin(t), C.y, 0});
      if (checked_ > before) {
        EXPECT_FALSE(past) << "nothing past the last ring";
      }
    }
  }
  EXPECT_GT(checked_, 200) << "most of the circle lies in the view";
}

TEST_F(GridOnFlat, LinesFromFarProjectionsAreClippedBeforeTheyAreStepped) {
  // The camera right down on the ground: grid points behind the eye
  // project far off; the lines that reach the view still show, and the
  // rest cost nothing.
  camera_.focus = {0.0f, 0.0f, 0.0f};
  Camera::SetHeadingAndUpdate(&camera_, 0x2000);
  Camera::SetEyePoint(&camera_, {0.35f, 0.35f, 0.15f});
  Grid(GRID_SQUARE);
  Darkened();  // every pixel is the fill or its darkened self
}

// The trial putts on the physics hole's green, drawn into a view of it.
class PuttPaths : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    rendertest::RenderTest::SetUp();
    hole_ = std::make_unique<PhysicsHole>();
    hole_->player.club = CLUB_PUTTER;
    hole_->PlaceBall({45.5f, -252.0f, 0.0f});
    gAimPoint = {PhysicsHole::kCupX, PhysicsHole::kCupY, 0.0f};
    saved_ = gOffscreens[gDrawnOffscreen];
    colour_ = Target(200, 150, kFill);
    depth_ = Target(200, 150, 0xfffe);
    gOffscreens[gDrawnOffscreen].window = colour_;
    gOffscreens[gDrawnOffscreen].zbuffer = depth_;
    Camera::SetViewport(&camera_, Rect{0, 0, 200, 150}, 1, 1);
    camera_.focus = {45.5f, -246.0f, 0.0f};
    Camera::SetHeadingAndUpdate(&camera_, 0);
    line_ = std::make_unique<PuttLine>();
    gPuttLine.player = nullptr;  // built afresh for this hole
  }
  void TearDown() override {
    line_.reset();
    gOffscreens[gDrawnOffscreen] = saved_;
    hole_.reset();
    rendertest::RenderTest::TearDown();
  }
  int Separators() const {
    int n = 0;
    for (int32_t i = 0; i < line_->count; ++i)
      n += line_->points[i].x == -1.0f && line_->points[i].y == -1.0f && line_->points[i].z == -1.0f;
    return n;
  }
  std::unique_ptr<PhysicsHole> hole_;
  std::unique_ptr<PuttLine> line_;
  OffscreenBuffer saved_{};
  Window* colour_ = nullptr;
  Window* depth_ = nullptr;
  Camera camera_{};
};

TEST_F(PuttPaths, NinePuttsFanOutAndTheMiddleOneIsTinted) {
  line_->Build();
  ASSERT_NE(line_->points, nullptr);
  EXPECT_EQ(Separators(), 9);
  EXPECT_GT(line_->tintEnd, line_->tintStart);
  const Vec3 ball = hole_->player.ball.position;
  // Every path starts at the ball; the middle one rolls toward the cup.
  const Vec3 first = line_->points[line_->tintStart];
  EXPECT_EQ(first.x, ball.x);
  EXPECT_EQ(first.y, ball.y);
  const Vec3 end = line_->points[line_->tintEnd - 1];
  EXPECT_LT(end.y, ball.y - 5.0f) << "rolled along the aim";
  EXPECT_NEAR(end.x, ball.x, 1.0f);
  EXPECT_EQ(gAimPoint.x, PhysicsHole::kCupX) << "the aim point is put back";
  EXPECT_EQ(gAimPoint.y, PhysicsHole::kCupY);

  // Drawn: darkened pixels, the middle path's with the blue bit.
  const Rect r{0, 0, 200, 150};
  DrawGridOverlay(&camera_, GRID_PUTTING_LINES, 0, &r);
  int plain = 0, tinted = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      const uint16_t p = Px(colour_, x, y);
      tinted += (p & 0x0010) && p != kFill;
      plain += DarkenedFill(p);
    }
  EXPECT_GT(plain, 20);
  EXPECT_GT(tinted, 5);
}

TEST_F(PuttPaths, ASecondDrawWithNothingChangedDrawsTheSamePixelsWithoutSimulating) {
  const Rect r{0, 0, 200, 150};
  DrawGridOverlay(&camera_, GRID_PUTTING_LINES, 0, &r);
  std::vector<uint16_t> first;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) first.push_back(Px(colour_, x, y));
  setwindow(colour_);
  fillrect(0, 0, 200, 150, kFill);
  releasewindow();
  DrawGridOverlay(&camera_, GRID_PUTTING_LINES, 0, &r);
  size_t k = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(Px(colour_, x, y), first[k++]) << x << "," << y;
  // The stored paths are kept as they are: a mark put into them stays.
  ASSERT_GT(gPuttLine.count, 2);
  gPuttLine.points[2].x += 0.25f;
  const Vec3 marked = gPuttLine.points[2];
  gPuttLine.Build();
  EXPECT_EQ(gPuttLine.points[2].x, marked.x);
  // A moved ball builds them again.
  hole_->PlaceBall({46.0f, -252.0f, 0.0f});
  gPuttLine.Build();
  EXPECT_NE(gPuttLine.points[2].x, marked.x);
}

TEST_F(PuttPaths, WithTheBallOnTheAimPointEveryPuttAimsAtTheBall) {
  gAimPoint = hole_->player.ball.position;
  line_->Build();
  EXPECT_EQ(Separators(), 9);
  EXPECT_EQ(gAimPoint.x, hole_->player.ball.position.x);
  EXPECT_EQ(gAimPoint.y, hole_->player.ball.position.y);
  // No direction: the nine start where the ball lies.
  for (int32_t i = 0; i + 1 < line_->count; ++i)
    if (line_->points[i].x == -1.0f && line_->points[i].z == -1.0f) {
      EXPECT_EQ(line_->points[i + 1].x, hole_->player.ball.position.x);
      EXPECT_EQ(line_->points[i + 1].y, hole_->player.ball.position.y);
    }
}

TEST_F(PuttPaths, AnOverflowOfNineOrMoreRebuildsWithRoomForItAndTwentyMore) {
  line_->capacity = 12;
  line_->Build();
  EXPECT_EQ(line_->overflow, 0);
  EXPECT_EQ(Separators(), 9);
  EXPECT_GE(line_->capacity, line_->count + 20) << "12 + what overflowed + 20";
  EXPECT_GT(line_->capacity, 12 + 20);
  EXPECT_EQ(line_->player, &hole_->player);
}

// The tinted path is the putt the golfer is about to strike at the guide:
// on greens that fall toward the side, toward and away from the golfer it
// ends where that putt, played as a shot, comes to rest.
TEST_F(PuttPaths, TheMiddlePathEndsWhereAPuttStruckAtTheGuideStops) {
  struct Tilt {
    float x, y;  // rise per yard across and along the hole
  };
  const Vec3 aims[] = {{38.0f, -262.0f, 0.0f}, {45.5f, -257.0f, 0.0f}, {52.0f, -266.0f, 0.0f}};
  for (const Tilt& tilt : {Tilt{0.02f, 0.0f}, Tilt{0.0f, 0.025f}, Tilt{0.0f, -0.025f}, Tilt{-0.015f, 0.015f}}) {
    for (int32_t j = 0; j < PhysicsHole::kHeight; ++j)
      for (int32_t i = 0; i < PhysicsHole::kWidth; ++i) {
        const float x = PhysicsHole::kWidth / 2.0f - i, y = j - PhysicsHole::kHeight / 2.0f;
        hole_->grid.H(i, j) = int32_t(std::lround((x * tilt.x + (y + 250.0f) * tilt.y) * 65536.0f));
      }
    for (const Vec3& aimAt : aims) {
      BallState* b = hole_->PlaceBall({45.5f, -252.0f, 0.0f});
      gAimPoint = {aimAt.x, aimAt.y, GetTerrainHeight(aimAt.x, aimAt.y)};
      const Vec3 aim = gAimPoint;
      gPuttLine.player = nullptr;
      line_->player = nullptr;
      line_->Build();
      ASSERT_GT(line_->tintEnd, line_->tintStart);
      const Vec3 drawn = line_->points[line_->tintEnd - 1];

      // The putt as the meter plays it: planned, then struck at the guide.
      ::Swing plan{};
      gAimPoint = aim;
      b->Launch(plan, 0, 0, 0);
      hole_->Swing(plan.powerGuide);
      gAimPoint = aim;
      b->Launch(hole_->swing, 0, 1, 0);
      BallState putt = *b;
      putt.StartMotion(gMainCamera);
      FlyToRest(&putt, ShotSteps::kPlayed, gMainCamera);
      ASSERT_EQ(putt.flags & BALL_HOLED, 0u);
      EXPECT_LT(HorizontalLength(putt.position - drawn), 0.15f)
          << "tilt (" << tilt.x << ", " << tilt.y << ") toward (" << aimAt.x << ", " << aimAt.y << "): drawn ("
          << drawn.x << ", " << drawn.y << "), rolled (" << putt.position.x << ", " << putt.position.y << ")";
    }
  }
}

TEST_F(PuttPaths, AppendDropsPointsOffTheGridRepeatedOrTooClose) {
  ASSERT_EQ(line_->Reset(), 1);
  const Vec3 a{40.0f, -250.0f, 0.0f};
  line_->Append(a);
  line_->Append(a);
  EXPECT_EQ(line_->count, 1);
  line_->Append({40.05f, -250.0f, 0.0f});
  EXPECT_EQ(line_->count, 2) << "two points are kept however close";
  line_->Append({40.1f, -250.0f, 0.0f});
  EXPECT_EQ(line_->count, 2) << "within a twelfth of a yard of the last";
  line_->Append({5000.0f, 0.0f, 0.0f});
  EXPECT_EQ(line_->count, 2) << "off the grid";
  line_->Append({-1.0f, -1.0f, -1.0f});
  ASSERT_EQ(line_->count, 3);
  EXPECT_FLOAT_EQ(line_->points[2].z, -1.001f) << "never taken for a separator";
}

}  // namespace
