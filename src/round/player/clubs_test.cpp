/*
 * Checks the club rules against worked figures, mostly as tables of cases run in a loop over one
 * fixture. The fixture makes its own player the current one, since the distance and speed
 * functions read gCurPlayer rather than taking a player. Cases within a loop share that player, so
 * each loop sets the fields its cases depend on before it calls the code under test. Aim distance,
 * power meter and game are globals too; tests set them directly and TearDown resets them.
 */
#include "round/player/clubs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "course/terrain/terrain.h"
#include "course/terrain/terrain_testing.h"
#include "round/game/game.h"
#include "round/physics/launch.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "roundui/power_meter.h"

namespace {

// An id inside the profile table, whose driving distance SetUp overwrites.
constexpr int32_t kTestPro = kFirstProGolferId + 2;

// Starts each test with a human player on the fairway, holding the default bag and no aim
// distance.
class Clubs : public testing::Test {
 protected:
  void SetUp() override {
    // A copy of the whole profile table, because SetUp changes entries that other tests may read.
    saved_ = std::make_unique<GolferProfileTable>(gGolferProfiles);
    gGolferProfiles.header[1] = kMaxPros;
    // Differs from the 275 reference, so that a driver scaled by the profile can be told from an
    // unscaled one: 258 yards against 250.
    gGolferProfiles.stats[kTestPro - kFirstProGolferId].drivingDistance = 284;
    player_.flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    player_.bag = kDefaultBag;
    player_.ball.Init();
    player_.ball.SetLie(LIE_FAIRWAY);
    gCurPlayer = &player_;
    gShotTimeScale = 0.0f;
  }
  // gCurPlayer and gGame may point at fixture members, and gPowerMeter at a test's local, so they
  // are cleared before those objects go away.
  void TearDown() override {
    gCurPlayer = nullptr;
    gPowerMeter = nullptr;
    gGame = nullptr;
    gShotTimeScale = 0.0f;
    gGolferProfiles = *saved_;
  }
  // Replaces the flags outright, which drops GOLFER_HUMAN; the club code treats a current player
  // who is not human as a professional.
  void MakePro(int32_t id) {
    player_.flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
    player_.golferId = id;
  }
  std::unique_ptr<GolferProfileTable> saved_;
  Player player_;
  Game game_;
};

// Pairs the normal and the maximum distance for each club and shaft. The flexible putter shows how
// they part: 27 x 0.8 = 21.6 gives 21, while its maximum takes no shaft and stays 27.
TEST_F(Clubs, Distances) {
  const struct {
    uint32_t club, shaft;
    bool pro;
    uint8_t lie;
    int32_t normal, max;
  } cases[] = {
      {CLUB_6_IRON, 0, false, LIE_FAIRWAY, 160, 170},
      {CLUB_6_IRON, 1, false, LIE_FAIRWAY, 144, 153},
      {CLUB_6_IRON, 2, false, LIE_FAIRWAY, 128, 136},  // flex
      {CLUB_6_IRON, 9, false, LIE_FAIRWAY, 160, 170},  // unknown shafts are stiff
      {CLUB_6_IRON, 2, false, LIE_GREEN, 160, 136},    // the green takes no shaft; the maximum ignores the lie
      {CLUB_PUTTER, 2, false, LIE_FAIRWAY, 21, 27},
      {CLUB_DRIVER, 0, true, LIE_FAIRWAY, 258, 284},   // trunc(250 x 284 / 275), the drive itself
      {CLUB_DRIVER, 2, true, LIE_GREEN, 258, 284},
      {CLUB_7_IRON, 2, true, LIE_FAIRWAY, 120, 128},   // a professional's irons are the table's
      {CLUB_DRIVER, 0, false, LIE_FAIRWAY, 250, 275},
  };
  for (const auto& c : cases) {
    // Undoes MakePro from an earlier case; without it the last driver row would still be scaled to
    // 258.
    if (c.pro) MakePro(kTestPro);
    else player_.flags = GOLFER_HUMAN;
    player_.ball.SetLie(c.lie);
    EXPECT_EQ(GetClubDistance(c.club, &player_.ball, c.shaft), c.normal) << c.club << " shaft " << c.shaft;
    EXPECT_EQ(GetClubMaxDistance(c.club, c.shaft), c.max) << c.club << " shaft " << c.shaft;
  }
}

TEST_F(Clubs, AProfessionalOutsideTheTableDrivesTheReferenceDistance) {
  // Three places past the last profile, so the lookup finds no stats and the reference of 275 is
  // used. The scale is then exactly 1, which is why the speed can be compared for equality.
  MakePro(kFirstProGolferId + kMaxPros + 3);
  EXPECT_EQ(GetClubDistance(CLUB_DRIVER, &player_.ball, 0), 250);
  EXPECT_EQ(GetClubMaxDistance(CLUB_DRIVER, 0), 275);
  EXPECT_EQ(GetClubLaunchSpeed(CLUB_DRIVER, &player_.ball, 0, 0.0f), 72.8f);
}

// Pitch, chip and punch ignore the shaft: the 8 iron's pitch is 132 x 0.75 = 99 with shaft 0 and
// shaft 2 alike. Draw and putt fall through to the ordinary distance, 132 x 0.8 = 105.6, cut to
// 105.
TEST_F(Clubs, ShotTypes) {
  const struct {
    uint32_t club, shaft, type;
    int32_t normal, max;
  } cases[] = {
      {CLUB_8_IRON, 0, SHOT_TYPE_PITCH, 99, 105}, {CLUB_8_IRON, 2, SHOT_TYPE_PITCH, 99, 105},
      {CLUB_8_IRON, 0, SHOT_TYPE_CHIP, 19, 21},   {CLUB_8_IRON, 1, SHOT_TYPE_PUNCH, 46, 49},
      {CLUB_8_IRON, 2, SHOT_TYPE_DRAW, 105, 112}, {CLUB_8_IRON, 2, SHOT_TYPE_PUTT, 105, 112},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetClubDistanceForShot(c.club, &player_.ball, c.shaft, c.type), c.normal) << c.type;
    EXPECT_EQ(GetClubMaxReach(c.club, c.shaft, c.type), c.max) << c.type;
  }
  EXPECT_EQ(GetShotTypeFactor(SHOT_TYPE_CHIP), 0.15f);
  EXPECT_EQ(GetShotTypeFactor(99), 1.0f);
}

// Aims are in yards and bands in feet: 2 yards is 6 feet, in the 8-foot band; 13 yards is 39 feet,
// in the 40-foot band; 30 yards is 90 feet, past the last band, which still applies. The shaft of
// 2 passed in must change nothing.
TEST_F(Clubs, PutterSpeedsByBand) {
  const struct {
    float yards, speed;
  } cases[] = {{1, 2.076f}, {2, 3.29f}, {3, 4.66f}, {6, 4.66f}, {13, 6.63f}, {26, 9.49f}, {30, 9.49f}, {300, 9.49f}};
  for (const auto& c : cases) {
    gShotTimeScale = c.yards;
    EXPECT_EQ(GetClubLaunchSpeed(CLUB_PUTTER, &player_.ball, 2, 0.0f), c.speed) << c.yards;
  }
}

TEST_F(Clubs, LaunchSpeedAndLoftWithTheBackSpinSetting) {
  PowerMeter meter;
  gPowerMeter = &meter;
  meter.SetBackSpin(80.0f);
  EXPECT_EQ(meter.backSpin, 50.0f) << "held at the most";
  const struct {
    uint32_t club, shaft;
    uint8_t lie;
    float speed, loft;
  } cases[] = {
      {CLUB_7_IRON, 0, LIE_FAIRWAY, 38.8f, 38.0f},
      {CLUB_5_WOOD, 0, LIE_FAIRWAY, 61.8f, 14.0f},  // a wood reads no back spin
      {CLUB_7_IRON, 1, LIE_FAIRWAY, 48.5f * 0.94f * 0.8f, 38.0f},
      {CLUB_7_IRON, 2, LIE_GREEN, 48.5f, 38.0f},    // on the green: the table's speed
  };
  for (const auto& c : cases) {
    // Set before the meter is read, because its back spin depends on the club in hand: the 5 wood
    // row keeps its loft of 14, where the 7 iron's 19 doubles to 38.
    player_.club = uint8_t(c.club);
    player_.ball.SetLie(c.lie);
    EXPECT_NEAR(GetClubLaunchSpeed(c.club, &player_.ball, c.shaft, meter.GetBackSpin()), c.speed, 1e-4f) << c.club;
    EXPECT_EQ(GetClubEffectiveLoft(c.club, meter.GetBackSpin()), c.loft) << c.club;
  }
  meter.SetBackSpin(25.0f);
  player_.club = CLUB_9_IRON;
  // Half of the full setting adds half the loft: 23 x 1.5 = 34.5.
  EXPECT_EQ(GetClubEffectiveLoft(CLUB_9_IRON, meter.GetBackSpin()), 34.5f);
  gPowerMeter = nullptr;
  MakePro(kTestPro);
  player_.ball.SetLie(LIE_FAIRWAY);
  // Shaft and driving distance multiply, and the ratio 284 / 275 is not rounded as the distance in
  // yards is.
  EXPECT_NEAR(GetClubLaunchSpeed(CLUB_DRIVER, &player_.ball, 1, 0.0f), 72.8f * 0.94f * 284.0f / 275.0f, 1e-4f);
}

// Lie codes carry the lie in the high nibble. They are passed straight in while the player's own
// ball stays on the fairway, so the shaft keeps shortening the clubs even in the green and fringe
// rows. The row with bits 17 and up set checks that they are masked off, leaving the putter alone.
TEST_F(Clubs, AutomaticChoice) {
  constexpr uint32_t kNoPutter = kDefaultBag & ~kPutterOnlyBag;
  const struct {
    uint8_t lie;
    float distance;
    int useMax;
    uint32_t shaft, bag, club;
  } cases[] = {
      {0x10, 160, 0, 0, kDefaultBag, CLUB_6_IRON},  // 160 reaches 159.95, the 7 iron's 151 does not
      {0x10, 400, 0, 0, kDefaultBag, CLUB_DRIVER},
      {0x10, 5, 0, 0, kDefaultBag, CLUB_SAND_WEDGE},  // no lob wedge; no putter off the fringe
      {0x10, 165, 0, 0, kDefaultBag, CLUB_5_IRON},
      {0x10, 165, 1, 0, kDefaultBag, CLUB_6_IRON},  // by the maximum: 170
      {0x10, 130, 0, 2, kDefaultBag, CLUB_5_IRON},  // flex: 6 iron 128, 5 iron 138
      {0x70, 250, 0, 0, kNoPutter, CLUB_PUTTER},    // the green: the putter, bag or not
      {0x10, 100, 0, 0, kPutterOnlyBag, CLUB_PUTTER},
      {0xB0, 5, 0, 0, kDefaultBag, CLUB_PUTTER},    // the fringe: the putter first
      {0xB0, 50, 0, 0, kDefaultBag, CLUB_SAND_WEDGE},
      {0xB0, 5, 0, 0, kNoPutter, CLUB_SAND_WEDGE},
      {0x77, 5, 0, 0, kDefaultBag, CLUB_PUTTER},    // green by the high nibble: putter a candidate
      {0x10, 5, 0, 0, kDefaultBag | (1u << CLUB_LOB_WEDGE), CLUB_LOB_WEDGE},
      {0x10, 5, 0, 0, 0, CLUB_PUTTER},              // an empty bag
      {0x10, 5, 0, 0, 0xFFFE0000u | kPutterOnlyBag, CLUB_PUTTER},
      {0x10, 300, 0, 0, 1u << CLUB_9_IRON | 1u << CLUB_8_IRON, CLUB_8_IRON},
  };
  for (const auto& c : cases) {
    player_.bag = c.bag;
    player_.shaft = uint8_t(c.shaft);
    EXPECT_EQ(AutoSelectClub(&player_, c.lie, c.distance, c.useMax), c.club)
        << int(c.lie) << " " << c.distance << " bag " << std::hex << c.bag;
  }
  // The loop ends on a bag of two irons, so the default bag has to be put back before the 6 iron
  // can be chosen.
  player_.bag = kDefaultBag;
  player_.shaft = 0;
  player_.ball.SetLie(LIE_ROUGH);
  EXPECT_EQ(AutoSelectClubForAim(160), CLUB_6_IRON);
}

// Covers both directions, gaps in the bag, both ends of it and the putter's special lies. Club 200
// steps to 201, beyond the table, and is refused with the number left as it was.
TEST_F(Clubs, SteppingThroughTheBag) {
  const struct {
    uint8_t club, lie;
    int direction, changed;
    uint8_t after;
  } cases[] = {
      {CLUB_SAND_WEDGE, LIE_FAIRWAY, 1, 0, CLUB_SAND_WEDGE},  // no lob wedge, the putter excluded
      {CLUB_SAND_WEDGE, LIE_FRINGE, 1, 1, CLUB_PUTTER},
      {CLUB_PUTTER, LIE_FRINGE, 1, 0, CLUB_PUTTER},
      {CLUB_PUTTER, LIE_FRINGE, 0, 1, CLUB_SAND_WEDGE},
      {CLUB_DRIVER, LIE_FAIRWAY, 0, 0, CLUB_DRIVER},
      {CLUB_4_IRON, LIE_FAIRWAY, 1, 1, CLUB_5_IRON},  // past the 7 wood
      {CLUB_5_IRON, LIE_FAIRWAY, 0, 1, CLUB_4_IRON},
      {CLUB_5_WOOD, LIE_ROUGH, 0, 1, CLUB_3_WOOD},    // past the two long irons
      {CLUB_6_IRON, LIE_GREEN, 1, 1, CLUB_PUTTER},    // on the green any step takes the putter
      {CLUB_PUTTER, LIE_GREEN, 0, 0, CLUB_PUTTER},
      {200, LIE_FAIRWAY, 1, 0, 200},
  };
  for (const auto& c : cases) {
    player_.club = c.club;
    player_.ball.SetLie(c.lie);
    EXPECT_EQ(ChangeClub(c.direction), c.changed) << int(c.club) << " lie " << int(c.lie) << " dir " << c.direction;
    EXPECT_EQ(player_.club, c.after) << int(c.club) << " lie " << int(c.lie) << " dir " << c.direction;
  }
}

// The club in hand sets the distance and the club asked about sets the category: with a 7 iron in
// hand and a pitching wedge asked about, 50 yards reaches 10 and the wedge test answers 1. The
// putter's third, 9 yards, reaches 1, yet it belongs to neither category.
TEST_F(Clubs, ShortSwings) {
  const struct {
    uint8_t current;
    uint32_t club;
    float aim;
    int nonWedge, wedge;
  } cases[] = {
      {CLUB_7_IRON, CLUB_7_IRON, 50.0f, 1, 0},  // 151 / 3 = 50
      {CLUB_7_IRON, CLUB_7_IRON, 50.5f, 0, 0},
      {CLUB_7_IRON, CLUB_PITCHING_WEDGE, 10.0f, 0, 1},
      {CLUB_SAND_WEDGE, CLUB_SAND_WEDGE, 31.0f, 0, 1},  // 95 / 3 = 31
      {CLUB_SAND_WEDGE, CLUB_SAND_WEDGE, 31.5f, 0, 0},
      {CLUB_PUTTER, CLUB_PUTTER, 1.0f, 0, 0},
  };
  for (const auto& c : cases) {
    player_.club = c.current;
    gShotTimeScale = c.aim;
    EXPECT_EQ(IsShortShotNonWedge(c.club), c.nonWedge) << int(c.current) << " " << c.aim;
    EXPECT_EQ(IsShortWedgeShot(c.club), c.wedge) << int(c.current) << " " << c.aim;
  }
}

TEST_F(Clubs, DefaultLaunchTowardATarget) {
  // The 7 iron's loft of 19 degrees x 0.8 is 15.2.
  const float tan152 = std::tan(15.2f * 3.14159265f / 180.0f);
  const struct {
    Vec3 target;
    float speed;
  } cases[] = {
      {{0, 75.5f, 0}, 48.5f * std::sqrt(0.5f)},  // half the 7 iron's 151
      {{0, 300, 0}, 48.5f},                        // beyond: full speed
      {{-151, 0, 9}, 48.5f},                       // the height of the target does not count
  };
  player_.club = CLUB_7_IRON;
  for (const auto& c : cases) {
    // A spin left over from before, to prove that the aim clears it.
    player_.ball.spin = {1, 2, 3};
    AimBallAt(&player_.ball, c.target, &player_, 0.0f);
    const Vec3 v = player_.ball.velocity;
    EXPECT_NEAR(Length(v), c.speed, 1e-3f) << c.target.x << "," << c.target.y;
    EXPECT_NEAR(v.z / HorizontalLength(v), tan152, 2e-3f) << "at 0.8 of the loft";
    // The cross product of the two horizontal directions is zero when they are parallel.
    EXPECT_NEAR(v.x * c.target.y - v.y * c.target.x, 0.0f, 1e-3f) << "toward the target";
    EXPECT_EQ(player_.ball.spin, (Vec3{0, 0, 0}));
  }
  // Aiming at the ball's own position makes the distance, and with it the speed, zero.
  AimBallAt(&player_.ball, player_.ball.position, &player_, 0.0f);
  EXPECT_EQ(player_.ball.velocity, (Vec3{0, 0, 0})) << "no distance: no launch, and no NaN";
}

TEST_F(Clubs, DefaultAimAtThePin) {
  // No hole is published: the pin stands at the origin.
  Game& game = game_;
  gGame = &game_;
  const struct {
    uint8_t shotCaddie;
    uint16_t gameType;
    uint8_t lie;
    uint8_t club;
  } cases[] = {
      {1, GAME_TYPE_STROKE, LIE_FAIRWAY, CLUB_PITCHING_WEDGE},  // 100 yd
      {0, GAME_TYPE_STROKE, LIE_FAIRWAY, CLUB_3_WOOD},          // the club in hand stays
      {0, GAME_TYPE_STROKE, LIE_GREEN, CLUB_PUTTER},
      {2, GAME_TYPE_SAVED_SHOT, LIE_FAIRWAY, CLUB_3_WOOD},      // no caddie in a replay
  };
  for (const auto& c : cases) {
    // Set afresh for each case, so that a club left alone can be told from one that was chosen.
    player_.club = CLUB_3_WOOD;
    player_.shotCaddie = c.shotCaddie;
    game.gameType = c.gameType;
    // 100 yards from the pin along y. The pitching wedge's 104 reaches it and the sand wedge's 95
    // does not, and the launch must have positive y and no x.
    player_.ballLiePoint = {0, -100, 0};
    player_.ball.position = player_.ballLiePoint;
    player_.ball.SetLie(c.lie);
    player_.ball.spin = {5, 5, 5};
    AimAtPin(nullptr, nullptr);
    EXPECT_EQ(player_.club, c.club) << int(c.shotCaddie) << " " << c.gameType << " " << int(c.lie);
    EXPECT_GT(player_.ball.velocity.y, 0.0f);
    EXPECT_EQ(player_.ball.velocity.x, 0.0f);
    EXPECT_EQ(player_.ball.spin, (Vec3{0, 0, 0}));
  }
}

TEST_F(Clubs, TheGamesPinStandsOnItsCell) {
  TestGrid grid(10, 10);
  // Heights are 16.16 fixed point, so 3 << 16 reads back as 3.0.
  for (int32_t& z : grid.heights) z = 3 << 16;
  HoleInfo info{};
  // A cell is column + row x 10, so this is column 1, row 2; the pin stands at the cell's centre,
  // hence 1.5 and 2.5 below.
  info.pinCells[0] = 1 + 2 * 10;
  info.pinCells[2] = 7 + 8 * 10;
  ASSERT_TRUE(grid.Publish(&info));
  Vec3 pin;
  game_.header.pinPlacement = 2;
  EXPECT_EQ(game_.GetPinPosition(&pin), &pin);
  EXPECT_EQ(pin, (Vec3{grid.X(7.5f), grid.Y(8.5f), 3.0f}));
  game_.header.pinPlacement = 3;  // no such placement: the first
  game_.GetPinPosition(&pin);
  EXPECT_EQ(pin, (Vec3{grid.X(1.5f), grid.Y(2.5f), 3.0f}));

  // The caddie picks the club by the distance to that pin.
  gGame = &game_;
  player_.shotCaddie = 1;
  // The 7 iron's normal distance at the pin's own height, so the caddie's choice and a full-speed
  // launch both follow.
  player_.ballLiePoint = {pin.x, pin.y - 151.0f, 3.0f};
  player_.ball.position = player_.ballLiePoint;
  AimAtPin(nullptr, nullptr);
  EXPECT_EQ(player_.club, CLUB_7_IRON);
  EXPECT_NEAR(Length(player_.ball.velocity), 48.5f, 1e-3f);
}

TEST_F(Clubs, TableReadersAndNames) {
  EXPECT_EQ(GetClubSpin(CLUB_LOB_WEDGE), 55.0f);
  EXPECT_EQ(GetClubRollFactor(CLUB_7_WOOD), 1.4f);
  EXPECT_EQ(GetClubBounceFactor(CLUB_3_WOOD), 0.85f);
  EXPECT_EQ(GetClubFrictionFactor(CLUB_DRIVER), 1.0f);
  EXPECT_EQ(GetClubSpin(250), GetClubSpin(CLUB_PUTTER)) << "past the table: the putter's row";
  EXPECT_STREQ(GetClubLongName(CLUB_PITCHING_WEDGE), "p wedge");
  EXPECT_STREQ(GetClubLongName(CLUB_PUTTER), "putter");
  int clubs = 0;
  // Runs past the 17 clubs to show that higher numbers count as absent. The default bag lacks the
  // 1 iron, 2 iron, 7 wood and lob wedge, which leaves 13.
  for (uint32_t k = 0; k < 32; ++k) clubs += IsClubInBag(kDefaultBag, k);
  EXPECT_EQ(clubs, 13);
}

}  // namespace
