#include "course/load/hole_objects.h"

#include <gtest/gtest.h>

#include "course/load/hole_testing.h"

namespace {

// A type with an image of its own and the given reaches.
void GiveImage(uint8_t id, uint8_t left, uint8_t right) {
  HoleObject& o = gHoleObjectTable[id];
  o.image.image = AllocHandle(16, MEM_ZERO);
  o.leftReach = left;
  o.rightReach = right;
}

// The link a footprint cell (ii, jj) holds toward home (i, j).
uint8_t LinkToward(int i, int j, int ii, int jj) {
  return static_cast<uint8_t>(0x80 | (jj < j ? 1 : 0) | (jj > j ? 2 : 0) | (ii < i ? 4 : 0) | (ii > i ? 8 : 0));
}

TEST(Footprints, ReachesTwoAndThreeClaimEveryFreeCellWithinFour) {
  HeldHole hole(15, 13);
  GiveImage(0x22, 2, 3);
  hole.C(7, 6).object = 0x22;
  hole.C(9, 6).object = 0x8A;  // already claimed: keeps its byte
  ASSERT_EQ(MarkObjectFootprints(), ERR_NONE);
  for (int j = 0; j < 13; ++j)
    for (int i = 0; i < 15; ++i) {
      const int d2 = (i - 7) * (i - 7) + (j - 6) * (j - 6);
      uint8_t want = d2 <= 16 ? LinkToward(7, 6, i, j) : 0;
      if (i == 7 && j == 6) want = 0x22;
      if (i == 9 && j == 6) want = 0x8A;
      EXPECT_EQ(hole.C(i, j).object, want) << i << "," << j;
    }
  EXPECT_EQ(hole.C(5, 5).object, 0x85) << "(i - 2, j - 1)";
  EXPECT_EQ(gObjectIdLimit, 0x23);

  ASSERT_TRUE(hole.Publish());
  for (int j = 0; j < 13; ++j)
    for (int i = 0; i < 15; ++i) {
      const uint8_t b = hole.C(i, j).object;
      if ((b & 0x80) && !(i == 9 && j == 6)) {
        EXPECT_EQ(FindObjectCell(i + j * 15), 7 + 6 * 15) << i << "," << j;
      }
    }
}

TEST(Footprints, OverlapsGoToTheLowerHomeIndex) {
  HeldHole hole(16, 9);
  GiveImage(0x20, 2, 2);  // radius 3
  GiveImage(0x21, 1, 2);
  hole.C(10, 4).object = 0x21;  // the higher index, met second
  hole.C(5, 4).object = 0x20;
  hole.C(12, 4).object = 0x20;  // a third tree, inside the second's footprint
  ASSERT_EQ(MarkObjectFootprints(), ERR_NONE);
  EXPECT_EQ(hole.C(7, 4).object, 0x88) << "within 3 of both: toward (5, 4)";
  EXPECT_EQ(hole.C(8, 4).object, 0x88);
  EXPECT_EQ(hole.C(9, 4).object, 0x84) << "only the second tree reaches it";
  EXPECT_EQ(hole.C(12, 4).object, 0x20) << "a home cell keeps its id";
  EXPECT_EQ(hole.C(11, 4).object, 0x88) << "the second tree's, claimed before the third's";
  ASSERT_TRUE(hole.Publish());
  EXPECT_EQ(FindObjectCell(7 + 4 * 16), 5 + 4 * 16);
  EXPECT_EQ(FindObjectCell(9 + 4 * 16), 10 + 4 * 16);
}

TEST(Footprints, ATypeWithoutAnImageMarksOnlyItsHomeCell) {
  HeldHole hole(9, 9);
  gHoleObjectTable[0x57].leftReach = 5;  // "NULL": no image, whatever its reaches
  hole.C(4, 4).object = 0x57;
  ASSERT_EQ(MarkObjectFootprints(), ERR_NONE);
  int marked = 0;
  for (int k = 0; k < 81; ++k) marked += hole.Cells()[k].object != 0;
  EXPECT_EQ(marked, 1);
  EXPECT_EQ(gObjectIdLimit, 0x58);
}

TEST(Footprints, TheBoundTheTeeAimsAndThePinFlags) {
  HeldHole hole(8, 8);
  gObjectIdLimit = 0x54;  // as stored in the header
  hole.C(1, 1).object = TEE_AIM_2;  // equal to the bound: raised by one
  hole.C(5, 5).object = PIN_FLAG3;  // the cup is marked later: no footprint, no bound
  GiveImage(PIN_FLAG3, 3, 3);
  ASSERT_EQ(MarkObjectFootprints(), ERR_NONE);
  EXPECT_EQ(gObjectIdLimit, TEE_AIM_2 + 1);
  EXPECT_EQ(hole.Info()->teeAimCells[1], 1 + 1 * 8);
  EXPECT_EQ(hole.C(5, 4).object, 0);

  PlaceObjectFootprint(hole.Info(), hole.Cells(), 3, 0x20);
  EXPECT_EQ(gObjectIdLimit, TEE_AIM_2 + 1) << "an id below the bound leaves it";
  PlaceObjectFootprint(hole.Info(), hole.Cells(), 2 + 6 * 8, TEE_AIM_4);
  EXPECT_EQ(hole.Info()->teeAimCells[3], 2 + 6 * 8);
  EXPECT_EQ(gObjectIdLimit, TEE_AIM_4 + 1);
}

TEST(Footprints, FootprintsStopAtTheGridsEdge) {
  HeldHole hole(4, 3);
  GiveImage(0x30, 6, 1);  // reaches far past every edge
  hole.C(0, 0).object = 0x30;
  ASSERT_EQ(MarkObjectFootprints(), ERR_NONE);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i)
      if (i || j) {
        EXPECT_EQ(hole.C(i, j).object, LinkToward(0, 0, i, j));
      }
  // Past the last cell, before the first, an id past the table: nothing.
  PlaceObjectFootprint(hole.Info(), hole.Cells(), 12, 0x30);
  PlaceObjectFootprint(hole.Info(), hole.Cells(), -1, 0x30);
  PlaceObjectFootprint(hole.Info(), hole.Cells(), 5, 0x90);
  EXPECT_EQ(hole.C(1, 1).object, LinkToward(0, 0, 1, 1));
}

TEST(Footprints, RefusedWithoutTheCellsOrTheHeader) {
  HeldHole hole(6, 6);
  FreeHeldHandle(&gHoleInfoHandle);
  EXPECT_EQ(MarkObjectFootprints(), ERR_INVALID_HANDLE);
  HeldHole other(6, 6);
  SetHandleSize(gHoleData.cells[0], 6 * 5 * 4, 0);
  EXPECT_EQ(MarkObjectFootprints(), ERR_INVALID_HANDLE);
}

TEST(HoleObjects, ReleaseFreesOwnImagesAndForgetsSharedOnes) {
  HeldHole hole(2, 2);
  HoleObject& own = gHoleObjectTable[0x20];
  HoleObject& shared = gHoleObjectTable[0x21];
  own.image.image = AllocHandle(8, 0);
  own.insetImage.image = AllocHandle(8, 0);
  own.mapImage.packedImage = AllocHandle(8, 0);
  shared.image = own.image;
  shared.alias = 0x20;
  shared.mapImage = own.mapImage;
  shared.mapAlias = 0x20;
  const MemHandle image = own.image.image, inset = own.insetImage.image, map = own.mapImage.packedImage;
  ReleaseHoleObject(&shared);
  EXPECT_TRUE(IsValidHandle(image));
  EXPECT_TRUE(IsValidHandle(map));
  EXPECT_EQ(shared.image.image, 0);
  EXPECT_EQ(shared.alias, 0);
  EXPECT_EQ(shared.mapAlias, 0);
  ReleaseHoleObject(&own);
  EXPECT_FALSE(IsValidHandle(image));
  EXPECT_FALSE(IsValidHandle(inset));
  EXPECT_FALSE(IsValidHandle(map));
  EXPECT_EQ(own.mapImage.packedImage, 0);
}

}  // namespace
