// The golfers' statistics after each accepted shot and at the end of a
// round, and the best shot and best putt kept on disk, over a test's own
// installation: the rules' table of cases, the after-shot commands that
// reach them, the records' scores and files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/util/handle_list.h"
#include "app/util/memory.h"
#include "app/util/prefs_record.h"
#include "course/anim/anim_list.h"
#include "course/load/course_list.h"
#include "course/load/scorecard.h"
#include "os/msgbox.h"
#include "round/files/files_fixture.h"
#include "round/files/saved_shot.h"
#include "round/game/shot_results.h"
#include "round/physics/surface.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "roundui/after_shot.h"
#include "tools/mkdata/writers/round_files.h"

namespace {

using filestest::Bytes;

class HoleStats : public filestest::InstallFolder {
 protected:
  void SetUp() override {
    InstallFolder::SetUp();
    os::setmessageboxcapture([](const char*, const char*, unsigned) { return 1; });
    savedCard_ = gScorecardData;
    gScorecardData = AllocHandle(sizeof(ScoreCardData), MEM_ZERO);
    auto* card = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
    for (int h = 0; h < kHoles; ++h) card->par[h] = 4;
    card->par[2] = 3;
    card->par[5] = 5;
    card->par[7] = 6;  // no column for it
    UnlockHandle(gScorecardData);
    ASSERT_EQ(CreateCourseList(), ERR_NONE);
    CourseListEntry entry{};
    std::snprintf(entry.folder, sizeof entry.folder, "MARVEN");
    HandleListAppend(gCourseList, &entry, 1);
  }
  void TearDown() override {
    // The after-shot commands leave the animations suspended until the
    // next turn, which these tests never reach: a later test's animation
    // loop would wait for ever.
    ClearAnimations();
    SetAnimationsSuspended(0);
    FreeCourseList();
    FreeHandle(gScorecardData);
    gScorecardData = savedCard_;
    gLandingPoint = {0.0f, 0.0f, 0.0f};
    os::setmessageboxcapture({});
    InstallFolder::TearDown();
  }
  // A game of the type on the hole, with a human amateur at the ball.
  ::Player* Start(uint16_t type, uint16_t hole) {
    Game* game = filestest::MakeGame(type);
    game->header.currentHole = hole;
    ::Player* p = game->roster->GetPlayer(0);
    ::Golfer g;
    g.InitDefaults(1, 1);
    p->InitFromGolfer(1, g);
    Game::SetCurrentPlayer(&game->header, 0);
    gCurPlayer = p;
    return p;
  }
  // The shot just accepted: from the lie point to the rest point, at the
  // card's counts, in the lie, holed or not.
  static void Shot(::Player* p, Vec3 from, Vec3 to, uint32_t strokes, uint32_t putts, uint32_t lie, bool holed) {
    p->ballLiePoint = from;
    p->GetBallState()->position = to;
    p->GetBallState()->SetLie(lie);
    if (holed)
      p->GetBallState()->flags |= BALL_HOLED;
    else
      p->GetBallState()->flags &= ~BALL_HOLED;
    p->SetHoleScore(gGame->header.currentRound, gGame->header.currentHole, strokes, putts);
    gLandingPoint = to;
  }
  static std::vector<uint32_t> Counters(::Player* p) {
    GolferStats* s = p->LockStats();
    std::vector<uint32_t> out(s->counters, s->counters + 27);
    UnlockHandle(p->stats);
    return out;
  }
  std::string Folder() const { return Home() + kSavedShotFolder + "/"; }
  static float ScoreIn(const Bytes& b) {
    SavedShotRecord r;
    return ReadSavedShotImage(&r, b.data(), b.size()) ? r.score : -1.0f;
  }
  MemHandle savedCard_ = 0;
};

// Counter numbers 1 to 27 and what a case adds to them.
using Adds = std::vector<std::pair<int, uint32_t>>;

TEST_F(HoleStats, TheRulesOfDrivesAndCompletedHoles) {
  const Vec3 tee{0.0f, 0.0f, 0.0f};
  const Vec3 drive{0.0f, -250.3f, 0.0f};
  struct Case {
    const char* what;
    uint16_t type, hole;
    uint32_t strokes, putts, lie;
    bool holed;
    Vec3 to;
    int32_t playoff;
    Adds adds;
  } cases[] = {
      {"a drive on the fairway", GAME_TYPE_STROKE, 0, 1, 0, LIE_FAIRWAY, false, drive, 0,
       {{1, 250}, {2, 1}, {3, 1}, {4, 250}, {5, 1}}},
      {"a drive in the rough: average and accuracy count only", GAME_TYPE_STROKE, 0, 1, 0, LIE_ROUGH, false, drive,
       0, {{3, 1}, {4, 250}, {5, 1}}},
      {"a par-3 tee shot is no drive", GAME_TYPE_STROKE, 2, 1, 0, LIE_FAIRWAY, false, drive, 0, {}},
      {"into the water", GAME_TYPE_STROKE, 0, 1, 0, LIE_WATER, false, drive, 0, {}},
      {"out of bounds", GAME_TYPE_STROKE, 0, 1, 0, LIE_OB, false, drive, 0, {}},
      {"a second shot is no drive", GAME_TYPE_STROKE, 0, 2, 0, LIE_FAIRWAY, false, drive, 0, {}},
      {"an ace on a par 3: no eagle", GAME_TYPE_STROKE, 2, 1, 0, LIE_GREEN, true, drive, 0,
       {{20, 1}, {6, 1}, {7, 1}, {11, 1}, {12, 1}, {18, 1}}},
      {"an albatross: neither eagle nor birdie", GAME_TYPE_STROKE, 5, 2, 0, LIE_GREEN, true, tee, 0,
       {{6, 1}, {7, 1}, {15, 2}, {16, 1}, {18, 1}}},
      {"an eagle", GAME_TYPE_STROKE, 0, 2, 1, LIE_GREEN, true, tee, 0,
       {{6, 1}, {7, 1}, {8, 1}, {13, 2}, {14, 1}, {18, 1}, {21, 1}}},
      {"a birdie", GAME_TYPE_STROKE, 0, 3, 1, LIE_GREEN, true, tee, 0,
       {{6, 1}, {7, 1}, {8, 1}, {13, 3}, {14, 1}, {18, 1}, {22, 1}}},
      {"a par saved without the green in regulation", GAME_TYPE_STROKE, 0, 4, 1, LIE_GREEN, true, tee, 0,
       {{6, 1}, {13, 4}, {14, 1}, {19, 1}}},
      {"a bogey", GAME_TYPE_STROKE, 0, 5, 2, LIE_GREEN, true, tee, 0, {{6, 1}, {13, 5}, {14, 1}}},
      {"a par 6 counts in no column", GAME_TYPE_STROKE, 7, 6, 2, LIE_GREEN, true, tee, 0,
       {{6, 1}, {7, 1}, {8, 2}, {19, 0}}},
      {"skins add only an ace", GAME_TYPE_SKINS, 2, 1, 0, LIE_GREEN, true, drive, 0, {{20, 1}}},
      // A concession puts the ball in the cup: the hole is picked up.
      {"a par 3 conceded after the tee shot is no ace", GAME_TYPE_SKINS, 2, 1 | SCORE_PICKED_UP, 0, LIE_GREEN,
       true, drive, 0, {}},
      {"a par 4 conceded after the tee shot measures no drive to the pin", GAME_TYPE_SKINS, 0, 1 | SCORE_PICKED_UP,
       0, LIE_FAIRWAY, true, drive, 0, {}},
      {"a shoot-out birdie adds nothing", GAME_TYPE_SHOOTOUT, 0, 3, 1, LIE_GREEN, true, tee, 0, {}},
      {"a play-off adds nothing", GAME_TYPE_STROKE, 0, 3, 1, LIE_GREEN, true, tee, 1, {}},
      {"a skins drive is measured", GAME_TYPE_SKINS, 0, 1, 0, LIE_FAIRWAY, false, drive, 0,
       {{1, 250}, {2, 1}, {3, 1}, {4, 250}, {5, 1}}},
      {"practice keeps none", GAME_TYPE_PRACTICE, 0, 1, 0, LIE_FAIRWAY, false, drive, 0, {}},
  };
  for (const Case& c : cases) {
    ::Player* p = Start(c.type, c.hole);
    gGame->playoff = c.playoff;
    Shot(p, tee, c.to, c.strokes, c.putts, c.lie, c.holed);
    std::vector<uint32_t> expected(27, 0);
    for (auto [n, v] : c.adds) expected[n - 1] = v;
    EXPECT_EQ(gGame->RecordHoleStats(), 0) << c.what;
    EXPECT_EQ(Counters(p), expected) << c.what;
    filestest::FreeGame();
  }
}

TEST_F(HoleStats, NoneForProfessionalsOrSimulationAndTheLongestDriveStays) {
  ::Player* p = Start(GAME_TYPE_STROKE, 0);
  p->flags |= GOLFER_COMPUTER;
  Shot(p, {0, 0, 0}, {0, -250, 0}, 1, 0, LIE_FAIRWAY, false);
  gGame->RecordHoleStats();
  EXPECT_EQ(Counters(p), std::vector<uint32_t>(27, 0));
  p->flags &= ~GOLFER_COMPUTER;
  p->level = SIMULATION;
  gGame->RecordHoleStats();
  EXPECT_EQ(Counters(p), std::vector<uint32_t>(27, 0));
  p->level = AMATEUR;
  gGame->RecordHoleStats();
  Shot(p, {0, 0, 0}, {0, -200, 0}, 1, 0, LIE_FAIRWAY, false);
  gGame->RecordHoleStats();
  const std::vector<uint32_t> c = Counters(p);
  EXPECT_EQ(c[0], 250u) << "the longest stays";
  EXPECT_EQ(c[3], 450u);
  EXPECT_EQ(c[4], 2u);
  // Without the course's card nothing is recorded and the code says so.
  MemHandle card = gScorecardData;
  gScorecardData = 0;
  EXPECT_EQ(gGame->RecordHoleStats(), ERR_INVALID_HANDLE);
  gScorecardData = card;
  EXPECT_EQ(Counters(p), c);
}

TEST_F(HoleStats, AcceptedShotsReachTheStatisticsThroughTheAfterShotCommands) {
  ::Player* p = Start(GAME_TYPE_STROKE, 0);
  Shot(p, {0, 0, 0}, {0, -230, 0}, 0, 0, LIE_FAIRWAY, false);
  OnShotOkCommand(0);
  EXPECT_EQ(Counters(p)[4], 1u) << "the tee shot, counted and measured";
  EXPECT_EQ(Counters(p)[3], 230u);
  // A tap-in holes out: the hole is completed in 3 (the tap-in a putt).
  Shot(p, {0, -230, 0}, {0, -380, 0}, 1, 0, LIE_GREEN, false);
  OnTapInCommand(0);
  EXPECT_EQ(Counters(p)[5], 1u);
  EXPECT_EQ(Counters(p)[21], 1u) << "a birdie on the par 4";
  EXPECT_FALSE(std::filesystem::exists(Folder() + kBestPuttFile)) << "a tap-in is never a record";
  filestest::FreeGame();

  // Skins: a golfer who concedes after the tee shot (the concession counts
  // that shot) has played no hole in one, and no drive from the tee to the
  // cup, where the ball is put.
  p = Start(GAME_TYPE_SKINS, 0);
  Shot(p, {0, 300, 0}, {0, 70, 0}, 0, 0, LIE_FAIRWAY, false);
  const uint32_t options = gPrefs.options;
  gPrefs.options &= ~PREF_COMMENTARY;  // no announcer (and no sound) here
  OnConcedeCommand(0);
  gPrefs.options = options;
  EXPECT_EQ(Counters(p), std::vector<uint32_t>(27, 0));
}

TEST_F(HoleStats, AFullRoundGoesIntoTheCountersAndNineHolesDoNot) {
  ::Player* p = Start(GAME_TYPE_STROKE, 17);
  gGame->header.holeCount = 18;
  for (uint32_t h = 0; h < 18; ++h) p->SetHoleScore(0, h, 4, 2);
  EXPECT_EQ(gGame->RoundFinished(), 0);
  EXPECT_EQ(Counters(p)[8], 72u);
  EXPECT_EQ(Counters(p)[9], 1u);
  EXPECT_EQ(Counters(p)[16], 72u);
  p->SetHoleScore(0, 0, 3, 1);
  gGame->RoundFinished();
  EXPECT_EQ(Counters(p)[16], 71u) << "a lower round is the best";
  p->SetHoleScore(0, 0, 9, 1);
  gGame->RoundFinished();
  EXPECT_EQ(Counters(p)[16], 71u);
  EXPECT_EQ(Counters(p)[9], 3u);
  const std::vector<uint32_t> before = Counters(p);
  gGame->header.holeCount = 9;
  gGame->RoundFinished();
  EXPECT_EQ(Counters(p), before) << "counters 9, 10 and 17 untouched";
  // The stroke game's last hole ends the round through NextHole.
  gGame->header.holeCount = 18;
  uint16_t round = 0, hole = 0;
  EXPECT_EQ(gGame->NextHole(&round, &hole), 0);
  EXPECT_EQ(Counters(p)[9], 4u);
}

// A golfer put out by the cut plays no more rounds: the rounds the others
// finish after it are none of his, and never his best round of no strokes.
TEST_F(HoleStats, ARoundAfterTheCutIsNoRoundOfTheGolferWhoMissedIt) {
  ::Player* p = Start(GAME_TYPE_TOURNAMENT, 17);
  gGame->header.holeCount = 18;
  gGame->header.rounds = 4;
  for (uint32_t r = 0; r < 2; ++r)
    for (uint32_t h = 0; h < 18; ++h) p->SetHoleScore(r, h, 5, 2);
  gGame->header.currentRound = 1;
  EXPECT_EQ(gGame->RoundFinished(), 0);
  ASSERT_EQ(Counters(p)[9], 1u);
  ASSERT_EQ(Counters(p)[16], 90u);
  p->flags |= GOLFER_OUT;  // placed below the cut after round 2
  const std::vector<uint32_t> before = Counters(p);
  for (uint16_t r = 2; r < 4; ++r) {
    gGame->header.currentRound = r;
    EXPECT_EQ(gGame->RoundFinished(), 0);
  }
  EXPECT_EQ(Counters(p), before) << "rounds 3 and 4 left out, the best round kept";
}

TEST_F(HoleStats, AHoledApproachIsTheBestShotOnRecord) {
  ::Player* p = Start(GAME_TYPE_STROKE, 0);
  Vec3 pin{};
  gGame->GetPinPosition(&pin);
  // 150 yards out, holed: 150 / 0.02777.
  Shot(p, {pin.x, pin.y + 150.0f, pin.z}, pin, 2, 0, LIE_GREEN, true);
  p->club = CLUB_7_IRON;
  EXPECT_EQ(gGame->CheckBestShot(), 0);
  EXPECT_NEAR(gGame->bestScores[0], 5401.5f, 0.5f);
  const Bytes b = filestest::GetFile(Folder() + kBestShotFile);
  ASSERT_EQ(b.size(), kSavedShotBytes);
  SavedShotRecord r;
  ASSERT_TRUE(ReadSavedShotImage(&r, b.data(), b.size()));
  EXPECT_STREQ(r.description, "BEST SHOT");
  EXPECT_STREQ(r.fileName, kBestShotFile);
  EXPECT_EQ(r.score, gGame->bestScores[0]);
  EXPECT_EQ(r.strokes, 1u) << "one lower than the card";
  // The same length stopping short of the hole does not beat it.
  Shot(p, {pin.x, pin.y + 160.0f, pin.z}, {pin.x, pin.y + 10.0f, pin.z}, 2, 0, LIE_GREEN, false);
  gGame->CheckBestShot();
  EXPECT_EQ(filestest::GetFile(Folder() + kBestShotFile), b);

  // A new game reads the score back.
  filestest::FreeGame();
  Start(GAME_TYPE_STROKE, 0);
  EXPECT_EQ(gGame->bestScores[0], r.score);
  EXPECT_EQ(gGame->bestScores[1], 0.0f);
}

// A holed ball comes to rest somewhere in the cup, not on the pin's own
// point: every holed shot counts as an inch from the pin, so that the longer
// one is the record whichever side of the cup either ball dropped on.
TEST_F(HoleStats, AHoledShotScoresItsLengthWhereverInTheCupItLies) {
  ::Player* p = Start(GAME_TYPE_STROKE, 0);
  p->club = CLUB_7_IRON;
  Vec3 pin{};
  gGame->GetPinPosition(&pin);
  Shot(p, {pin.x, pin.y + 130.0f, pin.z}, {pin.x + 0.015f, pin.y, pin.z}, 1, 0, LIE_GREEN, true);
  EXPECT_EQ(gGame->CheckBestShot(), 0);
  EXPECT_NEAR(gGame->bestScores[0], 130.0f / 0.02777f, 0.5f);
  Shot(p, {pin.x, pin.y + 150.0f, pin.z}, {pin.x, pin.y - 0.05f, pin.z}, 2, 0, LIE_GREEN, true);
  EXPECT_EQ(gGame->CheckBestShot(), 0);
  EXPECT_NEAR(gGame->bestScores[0], 150.05f / 0.02777f, 1.0f) << "the longer holed shot";
}

TEST_F(HoleStats, ABestPuttNeedsAHoleAndNoTapInOrConcession) {
  ::Player* p = Start(GAME_TYPE_STROKE, 0);
  p->club = CLUB_PUTTER;
  Shot(p, {0, 12, 0}, {0, 1, 0}, 3, 1, LIE_GREEN, false);
  gGame->CheckBestShot();
  EXPECT_EQ(gGame->bestScores[1], 0.0f) << "not holed";
  for (int32_t outcome : {OUTCOME_TAP_IN, OUTCOME_CONCEDED}) {
    Shot(p, {0, 12, 0}, {0, 0, 0}, 3, 2, LIE_GREEN, true);
    gGame->lastOutcome = outcome;
    gGame->CheckBestShot();
    EXPECT_EQ(gGame->bestScores[1], 0.0f) << outcome;
  }
  gGame->lastOutcome = OUTCOME_ACCEPTED;
  gGame->CheckBestShot();
  EXPECT_FLOAT_EQ(gGame->bestScores[1], 12.0f);
  const Bytes b = filestest::GetFile(Folder() + kBestPuttFile);
  SavedShotRecord r;
  ASSERT_TRUE(ReadSavedShotImage(&r, b.data(), b.size()));
  EXPECT_STREQ(r.description, "BEST PUTT");
  EXPECT_EQ(r.strokes, 2u);
  EXPECT_EQ(r.putts, 1u);
  EXPECT_FALSE(std::filesystem::exists(Folder() + kBestShotFile)) << "a putt is no shot record";
}

TEST_F(HoleStats, AFailedRecordKeepsTheOldOneAndItsScore) {
  ::Player* p = Start(GAME_TYPE_STROKE, 0);
  Shot(p, {0, 100, 0}, {0, 1, 0}, 2, 0, LIE_GREEN, false);
  ASSERT_EQ(gGame->CheckBestShot(), 0);
  const float kept = gGame->bestScores[0];
  const Bytes old = filestest::GetFile(Folder() + kBestShotFile);
  Shot(p, {0, 200, 0}, {0, 1, 0}, 2, 0, LIE_GREEN, false);
  os::setrenamefault(true);
  EXPECT_EQ(gGame->CheckBestShot(), ERR_DISK_FULL);
  os::setrenamefault(false);
  EXPECT_EQ(gGame->bestScores[0], kept);
  EXPECT_EQ(filestest::GetFile(Folder() + kBestShotFile), old);
  // The second record is written as well as the first.
  EXPECT_EQ(gGame->CheckBestShot(), 0);
  EXPECT_GT(gGame->bestScores[0], kept);
}

TEST_F(HoleStats, RecordsOnDiskAreReadForTheirScoresOnly) {
  std::filesystem::create_directories(Folder());
  mkdata::SavedShotFacts f;
  f.fileName = kBestShotFile;
  f.courseFolder = "MARVEN";
  f.score = 77.25f;
  filestest::PutFile(Folder() + kBestShotFile, mkdata::savedshotbytes(f));
  filestest::PutFile(Folder() + kBestPuttFile, Bytes(300, 0xF9));
  Game* game = filestest::MakeGame(GAME_TYPE_STROKE);
  EXPECT_EQ(game->bestScores[0], 77.25f);
  EXPECT_EQ(game->bestScores[1], 0.0f) << "a short record";
  EXPECT_EQ(game->LoadBestShots(), ERR_READ);
  std::filesystem::remove(Folder() + kBestPuttFile);
  EXPECT_EQ(game->LoadBestShots(), ERR_NONE) << "a missing record is normal";
  // A highlight copied over the best shot puts its 0 on record.
  f.score = 0.0f;
  filestest::PutFile(Folder() + kBestShotFile, mkdata::savedshotbytes(f));
  game->LoadBestShots();
  EXPECT_EQ(game->bestScores[0], 0.0f);
  EXPECT_EQ(ScoreIn(filestest::GetFile(Folder() + kBestShotFile)), 0.0f);
}

}  // namespace
