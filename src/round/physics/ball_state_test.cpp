/*
 * Checks a ball record through its whole life: clearing, physics set-up, copying, spin, placing on
 * terrain, starting and stopping a shot, and the byte image. Most cases fill the flag and motion
 * words with set bits first, so that the expected word shows both what a call clears and what it
 * must leave. Tests that need a lie or a height publish a small grid before they touch the ball,
 * because position, motion start and rest read the terrain. The image tests use a hand-made byte
 * layout as well as a round trip, which alone could not prove the offsets.
 */
#include "round/physics/ball_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "course/terrain/terrain.h"
#include "course/terrain/terrain_testing.h"
#include "course/view/camera.h"
#include "lib/sys/byteorder.h"
#include "round/player/player.h"

namespace {

// The exact bit pattern, for values that must match to the last bit; memcpy reads it without
// breaking the aliasing rules.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

TEST(BallState, InitKeepsTheHighFlagAndMotionBits) {
  BallState b;
  // Flag bits 0-14 and motion bits 0-23 are all set, so whatever Init leaves in them must come
  // from Init itself: only on-ground remains, beside the kept 0xABCD and 0x5A.
  b.flags = 0xABCD7FFFu;
  b.motion = 0x5AFFFFFFu;
  b.lastHitObject = 0x33;
  b.position = {1, 2, 3};
  b.rimContacts = 4;
  b.flightTime = 7.5f;
  b.lastPinDistance = 12.0f;
  EXPECT_EQ(b.Init(), &b);
  EXPECT_EQ(b.flags, 0xABCD0000u | BALL_ON_GROUND);
  EXPECT_EQ(b.motion, 0x5A000000u);
  EXPECT_EQ(b.lastHitObject, 0);
  EXPECT_EQ(b.position, (Vec3{0, 0, 0}));
  EXPECT_EQ(b.rimContacts, 0);
  EXPECT_EQ(b.flightTime, 7.5f) << "left for StartMotion";
  EXPECT_EQ(b.lastPinDistance, 12.0f);
  EXPECT_EQ(b.IsStopped(), 0) << "a fresh ball is at rest";
}

TEST(BallState, InitPhysicsSetsGravityAndTheAerodynamicTerms) {
  BallState b;
  b.Init();
  // These are the bits of -10.7247f, the value of kGravityZ.
  EXPECT_EQ(Bits(b.gravity.z), 0xC12B985Fu);
  EXPECT_EQ(b.gravity.x, 0.0f);
  EXPECT_NEAR(b.airDensity, 0.9266202f, 1e-6f);
  EXPECT_EQ(b.liftCoefficient, 0.0f);
  EXPECT_EQ(b.liftTerm, 0.0f);
  EXPECT_NEAR(b.dragTerm, 0.5f * 0.9266202f * 0.00171f * 0.1f, 1e-10f);
  EXPECT_NEAR(b.windTerm, 0.5f * 0.9266202f * 0.00171f * 7.5f, 1e-9f);
}

TEST(BallState, AssignmentCopiesTheShotAndKeepsTheDestinationsStepValues) {
  BallState src;
  src.Init();
  // Source and destination hold different upper bits, so the result shows where each part came
  // from: motion 0xEE00FF41 over 0x77000000 gives 0x7700FF41, the destination's top byte with the
  // source's lower 24 bits.
  src.flags = 0xFFFF0000u | BALL_HOLED | LIE_GREEN;
  src.motion = 0xEE00FF41u;
  src.lastHitObject = 9;
  src.position = {10, 20, 1};
  src.velocity = {1, 2, 3};
  src.stepVelocity = {9, 9, 9};
  src.spin = {0, 0, 40};
  src.windTerm = 99.0f;
  src.flightTime = 3.0f;
  src.rimContacts = 2;
  src.slowSteps = 6;
  src.swingResult = -1;
  src.launchBackSpin = 45.0f;
  src.power = 0.75f;

  BallState dst;
  dst.Init();
  dst.flags = 0x12340000u;
  dst.motion = 0x77000000u;
  dst.rimContacts = 5;
  dst.slowSteps = 1;
  dst.swingResult = 1;
  dst.stepVelocity = {4, 4, 4};
  const float windTerm = dst.windTerm;
  dst = src;
  EXPECT_EQ(dst.flags, 0x12340000u | BALL_HOLED | LIE_GREEN);
  EXPECT_EQ(dst.motion, 0x7700FF41u);
  EXPECT_EQ(dst.lastHitObject, 9);
  EXPECT_EQ(dst.position, src.position);
  EXPECT_EQ(dst.velocity, src.velocity);
  EXPECT_EQ(dst.spin, src.spin);
  EXPECT_EQ(dst.launchBackSpin, 45.0f);
  EXPECT_EQ(dst.power, 0.75f);
  EXPECT_EQ(dst.rimContacts, 5);
  EXPECT_EQ(dst.slowSteps, 1);
  EXPECT_EQ(dst.swingResult, 1);
  EXPECT_EQ(dst.stepVelocity, (Vec3{4, 4, 4}));
  EXPECT_EQ(dst.windTerm, windTerm);
  // The source holds 3.0; the 0 is the destination's own default.
  EXPECT_EQ(dst.flightTime, 0.0f);

  const BallState copy(src);  // a new record is a whole copy
  EXPECT_EQ(copy.rimContacts, 2);
  EXPECT_EQ(copy.flags, src.flags);
}

TEST(BallState, SpinFromAnAxis) {
  const struct {
    Vec3 direction;
    float side, back;
    Vec3 spin;
  } cases[] = {
      {{0, 0, 1}, 30, 50, {0, 0, 30}},    // vertical travel: side rate alone
      {{0, 0, -2}, -10, 50, {0, 0, -10}},
      {{0, 1, 0}, 0, 50, {50, 0, 0}},     // (0, 1, 0) x up = (1, 0, 0)
      {{0, 3, 4}, 20, 10, {10, 0, 20}},   // the axis is made unit length
      {{-1, 0, 0}, 0, 40, {0, 40, 0}},
  };
  // For (0, 3, 4) the cross product with up is (3, 0, 0), which becomes (1, 0, 0); times the back
  // rate 10, plus the side rate 20 on z, this gives (10, 0, 20).
  for (const auto& c : cases) {
    BallState b;
    b.Init();
    // A recognisable old spin, so that the returned previous value can be told from the new one.
    b.spin = {7, 7, 7};
    EXPECT_EQ(b.SetSpinFromAxis(c.direction, c.side, c.back), (Vec3{7, 7, 7}));
    EXPECT_EQ(b.spin, c.spin) << c.direction.x << "," << c.direction.y << "," << c.direction.z;
  }
}

TEST(BallState, SpinSetsTheLiftTerms) {
  const struct {
    Vec3 spin;
    float lift;
  } cases[] = {{{0, 0, 0}, 0.0f}, {{6, 0, 8}, 0.033f}, {{0, 16.67f, 0}, 0.055f}, {{0, 0, 116.67f}, 0.1496f}};
  // The lift depends on the spin's length alone: (6, 0, 8) has rate 10 and gives 0.0033 x 10 =
  // 0.033. At 16.67 the second formula takes over with 1.1 x 0.05 = 0.055, and 100 units further
  // on it gives 1.1 x (0.05 + 0.086) = 0.1496.
  for (const auto& c : cases) {
    BallState b;
    b.Init();
    b.SetSpin(c.spin);
    EXPECT_NEAR(b.liftCoefficient, c.lift, 1e-5f) << c.spin.x << "," << c.spin.y << "," << c.spin.z;
    EXPECT_NEAR(b.liftTerm, 0.5f * b.airDensity * 0.00171f * c.lift, 1e-8f);
  }
}

TEST(BallState, PlacingTheBall) {
  BallState b;
  b.Init();
  b.flags |= BALL_HOLED | BALL_LEAVING_PIN | BALL_KEEP_AIM | LIE_SAND;
  b.flags &= ~BALL_ON_GROUND;
  b.motion = 0xFFFFFFFFu;
  b.velocity = {1, 1, 1};
  b.spin = {2, 2, 2};
  EXPECT_EQ(b.PlaceAtRest({5, 6, 7}), (Vec3{0, 0, 0}));
  EXPECT_EQ(b.GetLie(), LIE_TEE);
  EXPECT_EQ(b.flags & (BALL_HOLED | BALL_LEAVING_PIN), 0u);
  EXPECT_NE(b.flags & (BALL_ON_GROUND | BALL_KEEP_AIM), 0u);
  // From all ones, placing clears bits 0-7 (both lie details, moving, descending) and rolling,
  // in-water and cup-hop. The contact count and the other bits stay as they were.
  EXPECT_EQ(b.motion, 0xFFCEFF00u);
  EXPECT_EQ(b.velocity, (Vec3{0, 0, 0}));
  EXPECT_EQ(b.spin, (Vec3{0, 0, 0}));
  for (const Vec3& p : {b.position, b.groundPoint, b.stepStart, b.prevGroundPoint, b.shotStart})
    EXPECT_EQ(p, (Vec3{5, 6, 7}));

  EXPECT_EQ(b.PlaceInHole({8, 9, 1}), (Vec3{5, 6, 7}));
  EXPECT_EQ(b.GetLie(), LIE_GREEN);
  EXPECT_NE(b.flags & BALL_HOLED, 0u);
  EXPECT_EQ(b.GetLieByte(), 0x70);

  // Off any grid the terrain answers "OB".
  b.motion |= MOTION_DESCENDING;
  EXPECT_EQ(b.SetPosition({1, 1, 1}), (Vec3{8, 9, 1}));
  EXPECT_EQ(b.GetLie(), LIE_OB);
  EXPECT_EQ(b.motion & MOTION_DESCENDING, 0u);
  EXPECT_EQ(b.shotStart, (Vec3{8, 9, 1})) << "the shot's start stays";
}

TEST(BallState, StartMotionClearsTheShotsFlags) {
  // Level fairway under the ball, so that the start's ground step finds it
  // resting on the grid.
  TestGrid grid(16, 16);
  for (int32_t j = 0; j < 16; ++j)
    for (int32_t i = 0; i < 16; ++i) {
      // Heights are 16.16 fixed point, so this is 3 yards, the same as the ball's z below.
      grid.H(i, j) = 3 << 16;
      grid.C(i, j).lie = LIE_FAIRWAY << 4;
    }
  ASSERT_TRUE(grid.Publish());
  Player player;
  player.ballLiePoint = {3, 4, 5};
  // StartMotion takes lastPlayablePoint from the current player, not from the ball, hence the
  // distinct (3, 4, 5).
  gCurPlayer = &player;
  BallState b;
  b.Init();
  b.flags = 0xFFFFFF00u | LIE_FAIRWAY;
  // At rest, as a launched ball is: its first ground step sets it moving.
  b.motion = 0xFFFFFF00u | LIE_DETAIL_UPHILL;
  b.rimContacts = 3;
  b.position = {1, 2, 3};
  b.StartMotion(gMainCamera);
  // The player lives on this test's stack, so the global must not outlive it.
  gCurPlayer = nullptr;
  EXPECT_EQ(b.flags, 0xFFFF0900u | LIE_FAIRWAY) << "on ground and keep aim stay";
  // The uphill detail, 2, has moved to the previous-shot bits as 2 << 3 = 0x10, and the current
  // detail is 0. The contact count, rim-deflected, fast, in-water and cup-hop are cleared, while
  // moving is set.
  EXPECT_EQ(b.motion, 0xFFC90040u | (LIE_DETAIL_UPHILL << MOTION_PREV_LIE_DETAIL_SHIFT));
  EXPECT_EQ(b.flightTime, 0.0f);
  EXPECT_EQ(b.lastPinDistance, 10000.0f);
  EXPECT_EQ(b.rimContacts, 0);
  EXPECT_EQ(b.shotStart, (Vec3{1, 2, 3}));
  EXPECT_EQ(b.lastPlayablePoint, (Vec3{3, 4, 5}));
  EXPECT_EQ(b.IsStopped(), 1) << "still moving: the name says the opposite";
}

TEST(BallState, PositionAndRestTakeTheTerrainsLie) {
  TestGrid grid(8, 8);
  for (int32_t j = 0; j < 8; ++j)
    for (int32_t i = 0; i < 8; ++i) {
      grid.H(i, j) = 2 << 16;
      // Columns 0-3 are sand and 4-7 fringe, so x at 2.5 and 5.5 falls well inside each half. The
      // sand byte also carries a low nibble of 3, which the lie class must not pick up.
      grid.C(i, j).lie = i < 4 ? (LIE_SAND << 4) | 3 : LIE_FRINGE << 4;
    }
  ASSERT_TRUE(grid.Publish());
  BallState b;
  b.Init();
  b.SetPosition({grid.X(2.5f), grid.Y(3.5f), 9});
  EXPECT_EQ(b.GetLie(), LIE_SAND) << "the shade nibble is not the class";
  // SetPosition reads the lie but keeps the given height; it is Stop that lowers the ball to the
  // ground at 2.
  EXPECT_EQ(b.position.z, 9.0f);
  b.velocity = {1, 2, 3};
  b.spin = {4, 5, 6};
  b.motion |= MOTION_MOVING;
  b.flags &= ~BALL_ON_GROUND;
  // Written directly, past SetPosition, so the lie is still sand until Stop reads the terrain
  // again.
  b.position = {grid.X(5.5f), grid.Y(3.5f), 9};
  b.Stop();
  EXPECT_EQ(b.GetLie(), LIE_FRINGE);
  EXPECT_EQ(b.position.z, 2.0f);
  EXPECT_EQ(b.velocity, (Vec3{0, 0, 0}));
  EXPECT_EQ(b.spin, (Vec3{0, 0, 0}));
  EXPECT_EQ(b.IsStopped(), 0);
  EXPECT_NE(b.flags & BALL_ON_GROUND, 0u);
  b.GroundStep(gMainCamera);
  EXPECT_EQ(b.groundPoint, (Vec3{grid.X(5.5f), grid.Y(3.5f), 2.0f}));
}

TEST(BallState, LieTests) {
  const struct {
    uint8_t lie;
    int rough, fairway;
  } cases[] = {{0x10, 0, 1}, {0x30, 1, 0}, {0x40, 1, 0}, {0xD0, 0, 0}, {0x70, 0, 0}, {0x37, 1, 0}};
  // 0x37 is class 3 with a non-zero low nibble and must still count as rough.
  for (const auto& c : cases) {
    EXPECT_EQ(IsRoughLie(c.lie), c.rough) << int(c.lie);
    EXPECT_EQ(IsFairwayLie(c.lie), c.fairway) << int(c.lie);
  }
}

// The image of a ball, byte by byte as a peer would send it.
std::vector<uint8_t> HandMadeImage() {
  // Bytes not set below stay zero, padding included, so the writer must give zeros there too.
  std::vector<uint8_t> img(kBallStateImageBytes, 0);
  putle32(&img[0], 0x00000917u);  // lie 7 (green), aux 1, on ground, keep aim
  img[4] = 0x42;
  putle32(&img[8], 0x00030245u);  // detail 5, moving, two contacts, rolling, rim deflected
  putle32(&img[20], 0xC12B985Fu);
  putle32(&img[52], 0x41200000u);   // position.x 10.0
  putle32(&img[60], 0xBF800000u);   // position.z -1.0
  putle32(&img[116], 0x40400000u);  // velocity.y 3.0
  putle32(&img[144], 0x42480000u);  // spin.z 50.0
  // The two byte counters sit at 168 and 169, followed by two padding bytes before shotStart at
  // 172.
  img[168] = 2;
  img[169] = 31;
  putle32(&img[180], 0x3F000000u);  // shotStart.z 0.5
  putle32(&img[184], 0xFFFFFFFFu);  // swing result -1
  putle32(&img[188], 0x3F400000u);  // power 0.75
  return img;
}

TEST(BallStateImage, FieldsAtTheirOffsets) {
  const std::vector<uint8_t> img = HandMadeImage();
  BallState b;
  ReadBallStateImage(&b, img.data());
  EXPECT_EQ(b.GetLie(), LIE_GREEN);
  EXPECT_EQ(b.flags, 0x917u);
  EXPECT_EQ(b.lastHitObject, 0x42);
  EXPECT_EQ(b.GetLieDetail(), uint32_t(LIE_DETAIL_SIDEHILL_B));
  EXPECT_EQ(b.GetGroundContacts(), 2u);
  EXPECT_EQ(b.IsStopped(), 1);
  EXPECT_EQ(Bits(b.gravity.z), 0xC12B985Fu);
  EXPECT_EQ(b.position, (Vec3{10, 0, -1}));
  EXPECT_EQ(b.velocity, (Vec3{0, 3, 0}));
  EXPECT_EQ(b.spin, (Vec3{0, 0, 50}));
  EXPECT_EQ(b.rimContacts, 2);
  EXPECT_EQ(b.slowSteps, 31);
  EXPECT_EQ(b.shotStart, (Vec3{0, 0, 0.5f}));
  EXPECT_EQ(b.swingResult, -1);
  EXPECT_EQ(b.power, 0.75f);

  // Filled with a non-zero byte, so that any byte the writer skips, padding included, shows as a
  // difference.
  std::vector<uint8_t> out(kBallStateImageBytes, 0xEE);
  WriteBallStateImage(b, out.data());
  EXPECT_EQ(out, img);
}

TEST(BallStateImage, EveryFieldRoundTrips) {
  BallState b;
  b.Init();
  b.flags = 0xDEADBEEFu;
  b.motion = 0x01234567u;
  b.lastHitObject = 0x81;
  float v = 0.25f;
  // Neighbouring vectors differ by 1 and the three components differ from each other, so a
  // mixed-up field or axis changes the image. The values are multiples of a quarter and exact in
  // float.
  for (Vec3* p : {&b.gravity, &b.position, &b.groundPoint, &b.stepStart, &b.prevGroundPoint, &b.lastPlayablePoint,
                  &b.velocity, &b.stepVelocity, &b.spin, &b.wind, &b.shotStart}) {
    *p = {v, -v, v * 3};
    v += 1.0f;
  }
  for (float* f : {&b.airDensity, &b.liftCoefficient, &b.liftTerm, &b.dragTerm, &b.windTerm, &b.flightTime,
                   &b.lastPinDistance, &b.launchBackSpin, &b.reserved, &b.power}) {
    *f = v;
    v += 0.5f;
  }
  // Above 127, so a counter read as a signed byte would come back as -56.
  b.rimContacts = 200;
  b.slowSteps = 17;
  b.swingResult = 1;
  uint8_t img[kBallStateImageBytes];
  WriteBallStateImage(b, img);
  EXPECT_EQ(img[5] | img[6] | img[7] | img[170] | img[171], 0) << "padding is zero";
  BallState r;
  ReadBallStateImage(&r, img);
  uint8_t again[kBallStateImageBytes];
  WriteBallStateImage(r, again);
  // The images are compared rather than the records, whose in-memory padding has no fixed value.
  // The direct field checks that follow catch what two equal images could hide, such as a field
  // left out by both reader and writer.
  EXPECT_EQ(std::memcmp(img, again, sizeof img), 0);
  EXPECT_EQ(r.wind, b.wind);
  EXPECT_EQ(r.lastPinDistance, b.lastPinDistance);
  EXPECT_EQ(r.rimContacts, 200);
}

}  // namespace
