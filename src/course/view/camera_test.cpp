/*
 * Checks the camera's arithmetic against values worked out by hand: heading wrap, eye placement,
 * viewport choices, projections and depth reading. Most tests build a zeroed local Camera, call
 * the static methods in the order they depend on each other, and compare the fields left behind.
 * The shared state they change is the random index and the hole's detail distances, which the
 * fixture saves and restores. Cases with mode 0 or an inexact FacePoint count on there being no
 * current golfer.
 */
#include "course/view/camera.h"

#include <gtest/gtest.h>

#include "app/util/rand_table.h"
#include "course/load/hole_description.h"
#include "lib/sys/fixed.h"

namespace {

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedIndex_ = gRandIndex;
    for (int k = 0; k < 3; ++k) savedOverride_[k] = gHoleCameraOverride[k];
    // With the overrides at zero, SetFocal derives the detail distances from the focal, whatever
    // hole data was loaded before.
    gHoleCameraOverride[0] = gHoleCameraOverride[1] = gHoleCameraOverride[2] = 0;
  }
  // Needed because some tests move the random index or write overrides, which later tests in the
  // same program would otherwise inherit.
  void TearDown() override {
    gRandIndex = savedIndex_;
    for (int k = 0; k < 3; ++k) gHoleCameraOverride[k] = savedOverride_[k];
  }
  uint8_t savedIndex_ = 0;
  int32_t savedOverride_[3] = {};
};

TEST_F(CameraTest, HeadingWrapsIntoOneTurn) {
  const struct {
    // One step below zero, several whole turns either way, and exactly one turn, which must become
    // 0 and not 65536.
    int32_t angle, stored;
  } cases[] = {{-1, 65535}, {65536 * 3 + 5, 5}, {0, 0}, {65536, 0}, {-65536 * 2 - 3, 65533}};
  for (const auto& c : cases) {
    // A copy, so the global camera keeps its starting state.
    Camera cam = gSecondCamera;
    Camera::SetHeading(&cam, c.angle);
    EXPECT_EQ(cam.heading, c.stored) << c.angle;
    int32_t s = 0, co = 0;
    fixsincos(c.stored, &s, &co);
    EXPECT_EQ(cam.sinFixed, s);
    EXPECT_EQ(cam.cosFixed, co);
    // Exact equality holds because SetHeading makes the float by this same division.
    EXPECT_EQ(cam.sinHeading, static_cast<float>(s) / 65536.0f);
  }
}

TEST_F(CameraTest, StartsCentredOnAWideDefault) {
  // Reads the globals themselves, so it holds only while nothing run earlier in the program has
  // changed them.
  for (const Camera* c : {&gMainCamera, &gSecondCamera, &gThirdCamera, &gArcCamera}) {
    EXPECT_EQ(c->screenCentreX, 400);
    EXPECT_EQ(c->screenCentreY, 242);
    EXPECT_FLOAT_EQ(c->eyeDistance, 10.35f);
    EXPECT_EQ(c->focal, 0.0f);
  }
  EXPECT_EQ(gViewCamera, &gMainCamera);
  EXPECT_EQ(gInsetCamera, &gSecondCamera);
}

TEST_F(CameraTest, EyeStandsBehindAndAboveTheFocus) {
  Camera c{};
  c.eyeDistance = 10.35f;
  Camera::SetHeadingAndUpdate(&c, 0);
  EXPECT_FLOAT_EQ(c.eye[0], 0.0f);
  EXPECT_FLOAT_EQ(c.eye[1], 10.35f);
  EXPECT_FLOAT_EQ(c.eyeHeight, 2.453f);
  // Seen from the level eye, the focus is straight ahead at the eye distance and lower by the
  // eye's rise, hence the negative y.
  const Vec3 k = Camera::WorldToCamera(&c, c.focus);
  EXPECT_NEAR(k.x, 0.0f, 1e-5f);
  EXPECT_NEAR(k.y, -2.453f, 1e-5f);
  EXPECT_NEAR(k.z, 10.35f, 1e-5f);
}

TEST_F(CameraTest, WorldToCameraAndBackReturnThePoint) {
  const Vec3 points[] = {{1, 2, 3}, {-40.5f, 120.25f, -2}, {0, 0, 0}};
  // Includes no turn, an exact quarter turn and the last step before a full turn, with two
  // headings off the axes.
  for (int32_t h : {0, 5000, 16384, 40000, 65535}) {
    Camera c{};
    c.focus = {3, -7, 1};
    c.eyeDistance = 20.7f;
    Camera::SetHeadingAndUpdate(&c, h);
    for (const Vec3& p : points) {
      // The table's sine and cosine are 16.16 values, so the turn is
      // unit length only to about 2e-5.
      const Vec3 q = Camera::CameraToWorld(&c, Camera::WorldToCamera(&c, p));
      EXPECT_NEAR(q.x, p.x, 1e-2f);
      EXPECT_NEAR(q.y, p.y, 1e-2f);
      // Height is only subtracted and added back, never rotated, so it gets a much tighter
      // tolerance than x and y.
      EXPECT_NEAR(q.z, p.z, 1e-5f);
    }
  }
}

TEST_F(CameraTest, PointsAtOrBehindTheEyeGetTheFixedResults) {
  Camera c{};
  c.eyeDistance = 10.35f;
  // Mode 1 replaces the eye distance with 20.7, so it must run before the eye is placed; the
  // expected row at the end divides by that value.
  Camera::SetViewport(&c, Rect{0, 0, 800, 600}, 0, 1);
  Camera::SetHeadingAndUpdate(&c, 0);
  int32_t x = 0, y = 0;
  // At heading 0 depth runs along y alone, so sharing the eye's y gives depth 0 whatever x is.
  Camera::ProjectToScreen(&c, Vec3{5.0f, c.eye[1], 0.0f}, &x, &y);  // depth exactly 0
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 2000);
  Camera::CameraToScreen(&c, Vec3{1, 1, 0}, &x, &y);
  EXPECT_EQ(x, -2000);
  EXPECT_EQ(y, -2000);
  // The focus of a level camera lies on the centre column, below the horizon.
  Camera::ProjectToScreen(&c, c.focus, &x, &y);
  EXPECT_EQ(x, 400);
  // The drop is about 251.8 pixels, rounded to 252, so the focus lands on row 494.
  EXPECT_EQ(y, 242 + fixround(2.453 * 2125.0 / 20.7));
}

TEST_F(CameraTest, CameraToScreenRoundsHalvesToEven) {
  Camera c{};
  c.screenCentreXf = 100.0f;
  c.screenCentreYf = 50.0f;
  // The offset is added to x but subtracted from y before rounding: sx 0.5 gives 100.5 and goes to
  // 100, while sy 1.5 gives 48.5 and goes to 48.
  const struct {
    float sx, sy;
    int32_t x, y;
  } cases[] = {{0.5f, 0.5f, 100, 50}, {1.5f, -0.5f, 102, 50}, {-0.5f, 1.5f, 100, 48}, {2.4f, 2.6f, 102, 47}};
  for (const auto& t : cases) {
    int32_t x = 0, y = 0;
    Camera::CameraToScreen(&c, Vec3{t.sx, t.sy, 1.0f}, &x, &y);
    EXPECT_EQ(x, t.x) << t.sx;
    EXPECT_EQ(y, t.y) << t.sy;
  }
}

TEST_F(CameraTest, PlacementDrawsTwoTableBytesOrStoresTheValues) {
  // Starts two entries before the end of the table, so the first draw takes the last two bytes and
  // the second must wrap to entries 0 and 1.
  gRandIndex = 254;
  Camera c{};
  Camera::SetPlacement(&c, kPlacementNotSet, kPlacementNotSet);
  EXPECT_FLOAT_EQ(c.sideOffset, -1.5f + gRandTable[254] * 3.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.heightOffset, -7.0f + gRandTable[255] * 7.0f / 255.0f);
  Camera::SetPlacement(&c, kPlacementNotSet, kPlacementNotSet);
  EXPECT_FLOAT_EQ(c.sideOffset, -1.5f + gRandTable[0] * 3.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.heightOffset, -7.0f + gRandTable[1] * 7.0f / 255.0f);
  EXPECT_EQ(gRandIndex, 2);
  // Only one marker: it is stored as a plain number and the index doesn't move.
  Camera::SetPlacement(&c, kPlacementNotSet, 0.0f);
  EXPECT_EQ(c.sideOffset, kPlacementNotSet);
  EXPECT_EQ(c.heightOffset, 0.0f);
  EXPECT_EQ(gRandIndex, 2);
}

TEST_F(CameraTest, PlaceBehindRaisesAndPullsBackAndMovesTheHorizonEachTime) {
  Camera c{};
  Camera::SetViewport(&c, Rect{0, 0, 800, 600}, 0, 1);
  Camera::SetHeading(&c, 0);
  Camera::SetPlacement(&c, 0.0f, -7.0f);
  Camera::PlaceBehind(&c);
  // The normal focal doubles the height offset, so -7 pulls the eye back by 14.
  EXPECT_FLOAT_EQ(c.eye[1], 20.7f + 14.0f);
  // The eye rises by 0.4 of the offset: 0.4 * 7 = 2.8.
  EXPECT_FLOAT_EQ(c.eyeHeight, 2.453f + 2.8f);
  // 0.032 * 600 * -7 is -134.4, and the cast drops the fraction.
  EXPECT_EQ(c.screenCentreY, 242 - 134);
  EXPECT_EQ(c.screenCentreYf, 108.0f);
  // Nothing resets the centre between the calls, so the row moves by 134 again and ends at -26,
  // above the view.
  Camera::PlaceBehind(&c);
  EXPECT_EQ(c.screenCentreY, 242 - 268);
  // A wide focal pulls back by the offset itself; a side offset moves right.
  Camera w{};
  // Focal 1062.5 differs from the normal 2125 for this width, so the pull-back isn't doubled.
  Camera::SetViewport(&w, Rect{0, 0, 800, 600}, 0, 2);
  Camera::SetHeading(&w, 0);
  Camera::SetPlacement(&w, 1.0f, -1.0f);
  Camera::PlaceBehind(&w);
  EXPECT_FLOAT_EQ(w.eye[1], 10.35f + 1.0f);
  EXPECT_FLOAT_EQ(w.eye[0], -1.0f);  // the right of heading 0 is -x
}

TEST_F(CameraTest, ViewportsChooseFocalCentreAndDistances) {
  // The 220 x 165 window tests scaling and truncation together: 220 * 2125 / 800 = 584.375, and
  // 165 * 0.40333334 = 66.55 gives row 66. Mode 0 expects the normal view, which also needs the
  // wide-camera option to be off.
  const struct {
    Rect rect;
    int scaled, mode;
    float focal;
    int32_t cx, cy;
    float eyeDistance;
  } cases[] = {
      {{562, 20, 782, 185}, 1, 1, 584.375f, 110, 66, 20.7f},
      {{562, 20, 782, 185}, 1, 2, 292.1875f, 110, 66, 10.35f},
      {{0, 0, 800, 600}, 0, 1, 2125.0f, 400, 242, 20.7f},
      {{0, 0, 800, 600}, 0, 0, 2125.0f, 400, 242, 20.7f},  // no golfer: normal
      {{0, 0, 800, 600}, 0, 2, 1062.5f, 400, 242, 10.35f},
  };
  for (const auto& t : cases) {
    Camera c{};
    Camera::SetViewport(&c, t.rect, t.scaled, t.mode);
    // Exact comparison works because these focals are representable as floats without rounding.
    EXPECT_EQ(c.focal, t.focal);
    EXPECT_EQ(c.focalFixed, fixfromdouble(t.focal));
    EXPECT_EQ(c.screenCentreX, t.cx);
    EXPECT_EQ(c.screenCentreY, t.cy);
    EXPECT_FLOAT_EQ(c.eyeDistance, t.eyeDistance);
    EXPECT_EQ(c.eyeDistanceFixed, fixfromdouble(t.eyeDistance));
    EXPECT_EQ(c.spriteMinSize, 1);
    EXPECT_EQ(c.lodDistance[0], fixdiv(c.focalFixed, 24 << 16));
    EXPECT_EQ(c.lodDistance[2], 4 * c.lodDistance[0]);
    EXPECT_EQ(c.lodDistance[3], c.lodDistance[0]);
  }
  Camera c{};
  Camera::SetViewport(&c, Rect{0, 0, 800, 600}, 0, 1);
  EXPECT_NEAR(c.lodDistance[0] / 65536.0, 2125.0 / 24.0, 1e-4);
}

TEST_F(CameraTest, TheHoleCanSetTheDetailDistances) {
  // The values are deliberately not in the 1 : 2 : 4 ratio SetFocal would derive, so a derived set
  // could not pass; the fourth distance must still copy the first.
  gHoleCameraOverride[0] = 50 << 16;
  gHoleCameraOverride[1] = 90 << 16;
  gHoleCameraOverride[2] = 200 << 16;
  Camera c{};
  Camera::SetViewport(&c, Rect{0, 0, 800, 600}, 0, 1);
  EXPECT_EQ(c.lodDistance[0], 50 << 16);
  EXPECT_EQ(c.lodDistance[1], 90 << 16);
  EXPECT_EQ(c.lodDistance[2], 200 << 16);
  EXPECT_EQ(c.lodDistance[3], 50 << 16);
}

TEST_F(CameraTest, TurnDollyAndFacePoint) {
  Camera c{};
  c.eyeDistance = 10.0f;
  Camera::SetHeadingAndUpdate(&c, 65000);
  // 66000 passes one turn and wraps to 464.
  Camera::Turn(&c, 1000);
  EXPECT_EQ(c.heading, 464);
  Camera::SetHeadingAndUpdate(&c, 0);
  Camera::Dolly(&c, 5.0f);  // heading 0 looks along -y
  // The focus moves from y 0 to -5, and the eye, 10 behind it, from 10 to 5.
  EXPECT_NEAR(c.focus.y, -5.0f, 1e-6f);
  EXPECT_NEAR(c.eye[1], 5.0f, 1e-5f);
  // Directions count from the focus, now at (0, -5), which FacePoint leaves in place. Heading 0
  // looks along -y and a quarter turn along -x, so the target at x -100 needs 16384.
  const struct {
    Vec3 target;
    int32_t heading;
  } faces[] = {{{0, -100, 0}, 0}, {{-100, -5, 0}, 16384}, {{0, 95, 0}, 32768}, {{100, -5, 0}, 49152}};
  for (const auto& f : faces) {
    Camera::FacePoint(&c, f.target, 0);  // no golfer: exact either way
    EXPECT_NEAR(c.heading, f.heading, 2) << f.target.x << "," << f.target.y;
  }
}

TEST_F(CameraTest, PixelToCameraSmoothsARunOfEqualDepths) {
  Camera c{};
  // Two columns of 16-bit codes make a pitch of 4 bytes, the last argument of the calls below.
  c.viewportWidth = 2;
  c.viewportHeight = 8;
  c.screenCentreX = 1;
  c.screenCentreY = 3;
  uint16_t depth[8][2];
  // Column 0 holds a single code from top to bottom, so its run touches both edges and no slope
  // applies.
  for (auto& row : depth) row[0] = row[1] = 0x8100;
  // Column 1: rows 0-1 code 0x8200, rows 2-5 code 0x8100, rows 6-7 0x8000.
  depth[0][1] = depth[1][1] = 0x8200;
  depth[6][1] = depth[7][1] = 0x8000;
  const Vec3 flat = Camera::PixelToCamera(&c, 0, 4, &depth[0][0], 4);
  EXPECT_EQ(flat.x, -1.0f);
  EXPECT_EQ(flat.y, -1.0f);
  // The mask removes the top bit of 0x8100, leaving 256, or about 2.73 yards.
  EXPECT_FLOAT_EQ(flat.z, static_cast<float>(0x0100 * 700) / 65536.0f);
  // Row 4: rA = 1, rB = 6 (code 0x8000): d = 0x8100 + (-0x100 / 5) * 3.
  const Vec3 s = Camera::PixelToCamera(&c, 1, 4, &depth[0][0], 4);
  // -256 / 5 truncates to -51, and three rows down from rA that makes 33024 - 153 = 32871; masked
  // it is 102, about 1.09 yards.
  const int32_t d = 0x8100 + (-0x100 / 5) * 3;
  EXPECT_FLOAT_EQ(s.z, static_cast<float>((d & 0x7FFE) * 700) / 65536.0f);
  // Outside the viewport the pixel is clamped.
  const Vec3 q = Camera::PixelToCamera(&c, 9, -4, &depth[0][0], 4);
  // Pixel (9, -4) is clamped to (1, 0), which lies 0 right of the centre and 3 above it.
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.y, 3.0f);
}

TEST(FixRound, HalvesGoToEvenAndTheRangeSaturates) {
  // Pairs of ties on either side of zero tell rounding to even from rounding up or away from zero;
  // the last two values lie outside 32 bits and must stop at its limits.
  const struct {
    double v;
    int32_t r;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {0.49999, 0}, {-3.7, -4},
               {1e12, INT32_MAX}, {-1e12, INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(fixround(c.v), c.r) << c.v;
}

}  // namespace
