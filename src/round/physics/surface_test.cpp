/*
 * Checks the surface table from its defaults through course materials to the values scaled by a
 * player's conditions. Each test starts from freshly built defaults copied into the working table,
 * because the table and the current player are globals that one test could leave changed for the
 * next. Expected rows are written out here a second time, so a changed default has to be changed
 * in both places.
 */
#include "round/physics/surface.h"

#include <gtest/gtest.h>

#include <cstring>

#include "round/player/player.h"

namespace {

class Surfaces : public testing::Test {
 protected:
  void SetUp() override {
    // The constants come first: a reset before them would copy stop speeds that are not yet filled
    // in.
    InitPhysicsConstants();
    ResetSurfaceTable();
  }
  void TearDown() override {
    // ConditionFactors points this global at a Player on its own stack, which is gone by now, so
    // the pointer must not outlive the test.
    gCurPlayer = nullptr;
    ResetSurfaceTable();
  }
  // Exact float comparison works because both sides come from the same literals and the same
  // division by 36.
  static bool RowIs(const SurfaceRow& r, const SurfaceRow& want) {
    return r.bounce == want.bounce && r.roll == want.roll && r.friction == want.friction &&
           r.stopSpeed == want.stopSpeed && r.playable == want.playable;
  }
};

TEST_F(Surfaces, TheDefaultRows) {
  const struct {
    float bounce, roll, friction, stopInches;
    uint32_t playable;
  } rows[kLieClasses] = {
      {0.0f, 1.0f, 1.0f, 8, 1},     {0.31f, 0.43f, 0.36f, 8, 1}, {0.05f, 0.7f, 1.5f, 9, 1},
      {0.25f, 0.5f, 1.0f, 12, 1},   {0.2f, 0.7f, 1.5f, 15, 1},   {0.0f, 0.0f, 5.0f, 15, 0},
      {0.3f, 0.45f, 0.4f, 6, 1},    {0.28f, 0.55f, 0.15f, 4, 1}, {0.12f, 0.4f, 1.5f, 9, 1},
      {0.05f, 0.55f, 1.5f, 9, 1},   {0.5f, 0.35f, 0.05f, 2, 0},  {0.14f, 0.43f, 0.26f, 6, 1},
      {0.14f, 0.55f, 1.5f, 9, 0},   {0.31f, 0.43f, 0.36f, 8, 1}, {0.31f, 0.43f, 0.36f, 8, 1},
      {0.31f, 0.43f, 0.36f, 8, 1},
  };
  for (int c = 0; c < kLieClasses; ++c) {
    const SurfaceRow& r = GetSurfaceRow(uint8_t(c << 4));
    EXPECT_TRUE(RowIs(r, {rows[c].bounce, rows[c].roll, rows[c].friction, rows[c].stopInches / 36.0f,
                          rows[c].playable}))
        << "class " << c;
  }
  // 0x7F >> 4 is 7, the green's class. Comparing addresses also shows that the getter returns the
  // working table's own row and not a copy.
  EXPECT_EQ(&GetSurfaceRow(0x7F), &gSurfaceTable.rows[LIE_GREEN]) << "the low nibble is not the class";
  EXPECT_NEAR(gRad5Degrees, 0.0872665f, 1e-6f);
  EXPECT_NEAR(gRad1_5Degrees, 0.0261799f, 1e-6f);
  EXPECT_NEAR(gRad7Degrees, 0.122173f, 1e-6f);
}

TEST_F(Surfaces, MaterialsOfTheCourseDescription) {
  const SurfaceRow plank{0.4f, 0.35f, 0.1f, 0.2f / 36.0f, 0};
  const SurfaceRow cartpath = gDefaultSurfaces.rows[LIE_CARTPATH];
  const SurfaceRow water = gDefaultSurfaces.rows[LIE_WATER];
  const struct {
    uint8_t index;
    const char* name;
    // A null want covers names that differ in case from the exact "Water", names that match no
    // material, even that of a lie class such as "Sand", the empty name and the null pointer.
    const SurfaceRow* want;  // null: the row stays as it was
  } cases[] = {
      {3, "Plank", &plank},      {3, "PLANK", &plank},       {13, "plank", &plank},   {2, "Hazard", &cartpath},
      {2, "hAzArD", &cartpath},  {1, "Water", &water},       {1, "WATER", nullptr},   {1, "water", nullptr},
      {4, "Sand", nullptr},      {4, "", nullptr},           {4, nullptr, nullptr},   {15, "Water", &water},
      {3, "Planks", nullptr},
  };
  for (const auto& c : cases) {
    // Without a reset for each case, the patches of earlier cases would show up in the check of
    // the other rows below.
    ResetSurfaceTable();
    SetSurfaceMaterial(c.index, c.name);
    const SurfaceRow& want = c.want ? *c.want : gDefaultSurfaces.rows[c.index];
    EXPECT_TRUE(RowIs(gSurfaceTable.rows[c.index], want)) << int(c.index) << " " << (c.name ? c.name : "(null)");
    for (int k = 0; k < kLieClasses; ++k)
      if (k != c.index) {
        EXPECT_TRUE(RowIs(gSurfaceTable.rows[k], gDefaultSurfaces.rows[k])) << k;
      }
  }
}

TEST_F(Surfaces, AnIndexPastTheTableChangesNothing) {
  // 16 is the first index past the table and 255 the largest a uint8_t holds. A row is four floats
  // and a uint32_t without padding, so comparing the tables byte by byte compares just their
  // values.
  for (int index : {16, 17, 200, 255}) {
    SetSurfaceMaterial(uint8_t(index), "Plank");
    SetSurfaceMaterial(uint8_t(index), "Water");
    EXPECT_EQ(std::memcmp(&gSurfaceTable, &gDefaultSurfaces, sizeof gSurfaceTable), 0) << index;
  }
}

TEST_F(Surfaces, ResetUndoesTheCoursesMaterials) {
  SetSurfaceMaterial(LIE_FAIRWAY, "Plank");
  ResetSurfaceTable();
  EXPECT_EQ(std::memcmp(&gSurfaceTable, &gDefaultSurfaces, sizeof gSurfaceTable), 0);
}

// The factors are relative to the default row, so the cases hold for whichever numbers that row
// has. Each case sets both conditions, and several give the one that should be ignored a value
// that would change the result if it were read: the fringe case has fairway 0 and green 2 and must
// follow the 2.
TEST_F(Surfaces, ConditionFactors) {
  const struct {
    uint8_t lie;
    uint8_t fairway, green;
    float bounce, roll, friction;  // factors on the row
  } cases[] = {
      {0x70, 1, 0, 1.05f, 0.85f, 0.75f},  // fast green
      {0x70, 1, 1, 1.0f, 1.0f, 1.0f},
      {0x70, 1, 2, 0.75f, 1.05f, 1.3f},   // slow green
      {0xB0, 0, 2, 0.75f, 1.05f, 1.3f},   // the fringe follows the green
      {0x10, 0, 1, 1.05f, 0.85f, 1.0f},   // dry fairway
      {0x10, 1, 1, 1.0f, 1.0f, 1.3f},     // normal fairway
      {0x10, 2, 1, 0.75f, 1.05f, 1.5f},   // damp fairway
      {0x10, 7, 1, 1.0f, 1.0f, 1.3f},     // out of range: normal
      {0x70, 1, 9, 1.0f, 1.0f, 1.0f},
      {0xD0, 2, 2, 1.0f, 1.0f, 1.0f},     // fairway rows 13-15 take no factor
      {0xF0, 0, 0, 1.0f, 1.0f, 1.0f},
      {0x30, 0, 0, 1.0f, 1.0f, 1.0f},     // rough
      {0x60, 2, 2, 1.0f, 1.0f, 1.0f},     // tee
  };
  Player player;
  gCurPlayer = &player;
  for (const auto& c : cases) {
    player.fairway = c.fairway;
    player.green = c.green;
    const SurfaceRow& r = gDefaultSurfaces.rows[c.lie >> 4];
    // Equality is exact, so the getter has to do the same single float multiplication of row value
    // and factor.
    EXPECT_EQ(GetSurfaceBounce(c.lie), r.bounce * c.bounce) << int(c.lie) << " " << int(c.fairway) << int(c.green);
    EXPECT_EQ(GetSurfaceFactor1(c.lie), r.roll * c.roll) << int(c.lie) << " " << int(c.fairway) << int(c.green);
    EXPECT_EQ(GetSurfaceFactor2(c.lie), r.friction * c.friction)
        << int(c.lie) << " " << int(c.fairway) << int(c.green);
  }
  player.green = 0;
  // These two checks use plain numbers in place of the table's rows, tying the scaled friction to
  // absolute values: 0.1125 for a fast green and 0.468 for a normal fairway.
  EXPECT_EQ(GetSurfaceFactor2(0x70), 0.15f * 0.75f);
  player.fairway = 1;
  EXPECT_EQ(GetSurfaceFactor2(0x10), 0.36f * 1.3f);
}

// SetUp does not touch the current player; this test relies on the pointer being null already, as
// TearDown leaves it. The fairway still gets its 1.3 friction factor here.
TEST_F(Surfaces, WithoutAPlayerTheConditionsAreNormal) {
  EXPECT_EQ(GetSurfaceFactor2(0x70), 0.15f);
  EXPECT_EQ(GetSurfaceFactor2(0x10), 0.36f * 1.3f);
  EXPECT_EQ(GetSurfaceBounce(0x10), 0.31f);
}

}  // namespace
