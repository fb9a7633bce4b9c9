#include "course/load/hole_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "course/load/hole_testing.h"
#include "lib/gfx/shape.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"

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

// A type's image as a shape block: the header's type, width and height,
// then the given pixel bytes (which need not fill the rows).
void GiveShape(uint8_t id, uint8_t type, int32_t width, int32_t height, const std::vector<uint8_t>& pixels) {
  HoleObject& o = gHoleObjectTable[id];
  o.image.image = AllocHandle(uint32_t(SHAPE_HEADER_BYTES + pixels.size()), MEM_ZERO);
  auto* p = static_cast<uint8_t*>(LockHandle(o.image.image));
  p[0] = type;
  putle16(p + 4, uint32_t(width));
  putle16(p + 6, uint32_t(height));
  std::copy(pixels.begin(), pixels.end(), p + SHAPE_HEADER_BYTES);
  UnlockHandle(o.image.image);
  o.image.width = width;
  o.image.height = height;
  o.image.hotX = width / 2;
  o.image.hotY = height - 1;
}

TEST(CollisionPictures, ComeFromEachTypesOwnPlainEightBitImageAndGoWithIt) {
  HeldHole hole(4, 4);
  // A 3 x 2 tree whose right column is clear, and its picture.
  GiveShape(0x20, SHAPE_8BIT, 3, 2, {7, 7, 0xFF, 7, 7, 0xFF});
  // Types that cannot stand as a picture: rows past the block's end, a
  // 16-bit image, an image of no size, no image, a shared image.
  GiveShape(0x21, SHAPE_8BIT, 4, 4, {1, 2, 3, 4, 5});
  GiveShape(0x22, SHAPE_16BIT, 2, 2, std::vector<uint8_t>(8, 1));
  GiveShape(0x23, SHAPE_8BIT, 0, 5, {1});
  gHoleObjectTable[0x25].image = gHoleObjectTable[0x20].image;
  gHoleObjectTable[0x25].alias = 0x20;
  BuildObjectPictures();

  const ObjectPicture& tree = gObjectPictureTable[0x20];
  ASSERT_NE(tree.pixels, nullptr);
  EXPECT_EQ(tree.width, 3);
  EXPECT_EQ(tree.height, 2);
  EXPECT_EQ(tree.stride, 3);
  EXPECT_EQ(tree.centreColumn, 1);
  EXPECT_EQ(tree.baseRow, 1);
  EXPECT_EQ(tree.pixelBytes, 6u);
  EXPECT_EQ(tree.pixels[1 * tree.stride + 2], kClearObjectPixel);
  EXPECT_EQ(tree.pixels[1 * tree.stride + 1], 7);
  for (uint8_t id : {0x21, 0x22, 0x23, 0x24, 0x25}) {
    SCOPED_TRACE(int(id));
    EXPECT_EQ(gObjectPictureTable[id].pixels, nullptr);
    EXPECT_EQ(gObjectPictureTable[id].width, 0);
  }
  // The picture is a copy: the image freed, it stays readable until its
  // type is released with it.
  ReleaseHoleObject(&gHoleObjectTable[0x25]);
  EXPECT_NE(gObjectPictureTable[0x20].pixels, nullptr);
  ReleaseHoleObject(&gHoleObjectTable[0x20]);
  EXPECT_EQ(gObjectPictureTable[0x20].pixels, nullptr);
  for (uint8_t id : {0x21, 0x22, 0x23}) ReleaseHoleObject(&gHoleObjectTable[id]);
}

}  // namespace
