// The saved-shot replay's refusals, over a test's own installation: a record
// whose course is not installed, a damaged record, the wind it shows. The
// replay of a real shot on the built course is a round test.
#include "round/game/saved_shot_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/util/handle_list.h"
#include "course/load/course_list.h"
#include "round/files/files_fixture.h"
#include "round/files/saved_shot.h"
#include "round/player/clubs.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "tools/mkdata/writers/round_files.h"

namespace {

// Angles are binary, 65536 to the turn. For +x the plane angle is 0, so -(0 + 16384) = -16384, and
// one added turn gives 49152; for +y it is 16384, giving -32768 and then 32768.
TEST(SavedShotWind, TheGameViewsDirectionOfTheStoredWind) {
  EXPECT_EQ(WindDirectionOfVector(4.8889f, 0.0f), 49152) << "+x";
  EXPECT_EQ(WindDirectionOfVector(0.0f, 9.7778f), 32768) << "+y";
  EXPECT_EQ(WindDirectionOfVector(-3.0f, 0.0f), 16384) << "-x";
  EXPECT_EQ(WindDirectionOfVector(0.0f, -2.0f), 0) << "-y";
}

// Each test gets a folder with one listed course, MARVEN, and an empty place for saved shots, so
// any other course folder counts as not installed.
class SavedShotReplay : public filestest::InstallFolder {
 protected:
  void SetUp() override {
    InstallFolder::SetUp();
    ASSERT_EQ(CreateCourseList(), ERR_NONE);
    CourseListEntry entry{};
    std::snprintf(entry.folder, sizeof entry.folder, "MARVEN");
    HandleListAppend(gCourseList, &entry, 1);
    std::filesystem::create_directories(Home() + kSavedShotFolder);
    // The constructor refuses a golferId at or above the profile count, so the profiles are loaded
    // before any record is read.
    LoadDefaultGolferProfiles();
  }
  void TearDown() override {
    FreeCourseList();
    InstallFolder::TearDown();
  }
  // The name on disk comes from the argument alone; f.fileName is not used to place the file.
  void Put(const std::string& name, const mkdata::SavedShotFacts& f) {
    filestest::PutFile(Home() + kSavedShotFolder + "/" + name, mkdata::savedshotbytes(f));
  }
};

TEST_F(SavedShotReplay, RefusedRecordsLeaveTheGameAndPlayerInPlace) {
  Game* game = filestest::MakeGame(GAME_TYPE_STROKE);
  ::Player* player = game->roster->GetPlayer(0);
  // The replay's destructor puts gCurPlayer back, while gGame is only replaced once a record has
  // loaded.
  gCurPlayer = player;
  mkdata::SavedShotFacts f;
  f.fileName = "SHOT0001.DAT";
  f.courseFolder = "NOWHERE";
  Put("SHOT0001.DAT", f);
  EXPECT_EQ(StartSavedShotReplay("SHOT0001.DAT"), ERR_VOLUME_NOT_FOUND) << "the course is not installed";
  EXPECT_EQ(gGame, game);
  EXPECT_EQ(gCurPlayer, player);
  f.courseFolder = "MARVEN";
  f.club = 30;
  Put("SHOT0002.DAT", f);
  EXPECT_EQ(StartSavedShotReplay("SHOT0002.DAT"), ERR_UNKNOWN) << "no such club";
  // The club is valid again, leaving the golfer id as the only cause of the next refusal.
  f.club = 3;
  f.golferId = 900;
  Put("SHOT0003.DAT", f);
  EXPECT_EQ(StartSavedShotReplay("SHOT0003.DAT"), ERR_UNKNOWN) << "no such golfer";
  EXPECT_EQ(StartSavedShotReplay("SHOT0009.DAT"), ERR_UNKNOWN) << "no such file";
  EXPECT_EQ(StartSavedShotReplay(nullptr), ERR_UNKNOWN);
  EXPECT_EQ(gGame, game);
  EXPECT_EQ(gCurPlayer, player);
}

TEST_F(SavedShotReplay, ALoadedRecordStandsTheGolferWithItsSettings) {
  mkdata::SavedShotFacts f;
  f.fileName = "SHOT0001.DAT";
  f.courseFolder = "MARVEN";
  f.hole = 6;
  f.strokes = 2;
  f.putts = 1;
  f.club = 9;
  f.pinPlacement = 2;
  f.golferName = "Rook";
  // The constructor adds GOLFER_HUMAN after InitFromGolfer, so these computer flags must not
  // decide who plays.
  f.golferFlags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  f.golferId = kFirstProGolferId;
  f.green = 2;
  f.shaft = 1;
  BallState b;
  b.Init();
  b.position = {10.0f, 20.0f, 1.5f};
  b.velocity = {0.0f, -50.0f, 15.0f};
  // WriteBallStateImage writes through a bare pointer, so the buffer needs its full size first.
  f.ball.resize(kBallStateImageBytes);
  WriteBallStateImage(b, f.ball.data());
  Put("SHOT0001.DAT", f);
  // Building the game directly applies the record without StartRound, so no hole or screen is
  // loaded.
  SavedShotGame replay("SHOT0001.DAT");
  ASSERT_EQ(replay.loaded, 1u);
  EXPECT_EQ(replay.gameType, GAME_TYPE_SAVED_SHOT);
  EXPECT_EQ(replay.header.currentHole, 6);
  EXPECT_EQ(replay.pinPlacement, 2);
  ASSERT_NE(replay.shooter, nullptr);
  EXPECT_EQ(gCurPlayer, replay.shooter);
  ::Player* p = replay.shooter;
  EXPECT_TRUE(p->IsHuman()) << "a professional's shot replays as a human's";
  EXPECT_EQ(p->golferId, kFirstProGolferId);
  EXPECT_EQ(p->club, 9);
  EXPECT_EQ(p->bag, kAllClubsBag) << "a record without a bag gets every club";
  EXPECT_EQ(p->green, 2);
  EXPECT_EQ(p->shaft, 1);
  // The lie point is taken from the stored ball's position, not from the record's own liePoint.
  EXPECT_EQ(p->ballLiePoint.y, 20.0f);
  EXPECT_EQ(p->GetBallState()->velocity.y, -50.0f);
  uint32_t strokes = 0, putts = 0;
  // The score was stored under the header's current round, here 0, and the record's hole.
  ASSERT_EQ(p->Golfer::GetHoleScore(0, 6, &strokes, &putts), ERR_NONE);
  EXPECT_EQ(strokes, 2u);
  EXPECT_EQ(putts, 1u);
}

}  // namespace
