// The practice screen over the built installation: the holes chosen and the
// round they make, the hole buttons at the course map's places with their
// flags from the course's folder or the menus', and their tool-tips from
// the score card.
#include "front/practice_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "round/game/course_folders.h"
#include "app/ui/image_button.h"
#include "app/util/app_globals.h"
#include "course/load/course_list.h"
#include "course/load/scorecard.h"
#include "front/course_dat.h"
#include "front/front_testing.h"
#include "os/files.h"
#include "os/msgbox.h"
#include "round/game/game.h"
#include "round/player/golfer_profiles.h"
#include "tests/support/temp_dir.h"
#include "tests/support/paths.h"

namespace {

// 0x44 has bits 2 and 6, so the count is 2 and the first hole 2. 0xFFFC0000 has bits 18 to 31
// alone: no holes, and 18 as the first.
TEST(PracticeHoles, CountHolesTakesBitsZeroToSeventeenOnly) {
  struct Case {
    uint32_t mask;
    int count, first;
  } cases[] = {
      {0, 0, 18}, {1, 1, 0}, {0x44, 2, 2}, {0x3FFFF, 18, 0}, {0xFFFC0000, 0, 18}, {0xFFFFFFFF, 18, 0}, {1u << 17, 1, 17},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountHoles(c.mask), c.count) << std::hex << c.mask;
    EXPECT_EQ(FirstHole(c.mask), c.first) << std::hex << c.mask;
  }
}

// chosen is what was picked on the screen; mask is what must come back, be held by the game and be
// remembered. first is an index, so holes 3 and 7 (bits 2 and 6) start at 2.
TEST(PracticeHoles, TheChosenHolesMakeTheRound) {
  struct Case {
    const char* what;
    uint32_t chosen, mask;
    uint16_t holes, first;
  } cases[] = {
      {"none on: the first hole", 0, 1, 1, 0},
      {"holes 3 and 7", (1u << 2) | (1u << 6), (1u << 2) | (1u << 6), 2, 2},
      {"bits above 17 ignored", (1u << 18) | (1u << 31) | (1u << 5), 1u << 5, 1, 5},
      {"only bits above 17: the first hole", 1u << 20, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh game for each case, so no count or mask of the last case can pass for this one's.
    ASSERT_EQ(CreateGame(GAME_TYPE_PRACTICE), 1);
    EXPECT_EQ(ApplyPracticeHoles(c.chosen), c.mask);
    EXPECT_EQ(static_cast<PracticeGame*>(gGame)->holeMask, c.mask);
    EXPECT_EQ(gGame->header.holeCount, c.holes);
    EXPECT_EQ(gGame->header.firstHole, c.first);
    EXPECT_EQ(gGame->header.currentHole, c.first);
    EXPECT_EQ(gPracticeHoleMask, c.mask) << "the next opening shows the same holes";
  }
  delete gGame;
  gGame = nullptr;
  // The remembered mask is a global that outlives the game, so it is put back to its starting
  // value for the tests that follow.
  gPracticeHoleMask = 1;
}

TEST(PracticeHoles, TheTipsGiveParAndTheBlueWhiteAndRedTees) {
  ScoreCardData card{};
  for (int n = 0; n < kHoles; ++n) {
    // The numbers differ by tee, so a swapped column shows: index 17 gives par 3 + 17 % 3 = 5 and
    // the lengths 417, 317 and 217.
    card.par[n] = 3 + n % 3;
    card.tee[TEE_BLUE][n] = 400 + n;
    card.tee[TEE_WHITE][n] = 300 + n;
    card.tee[TEE_RED][n] = 200 + n;
    // This tee has no place in the tip; 999 would show up if it were printed.
    card.tee[TEE_KVB][n] = 999;
  }
  char tips[kPracticeHoles][kPracticeTipSize];
  FormatPracticeTips(card, tips);
  EXPECT_STREQ(tips[0], "Par:3  Blue:400y  White:300y  Red:200y");
  EXPECT_STREQ(tips[17], "Par:5  Blue:417y  White:317y  Red:217y");
}

// Makes a practice game on the MARVEN course with hole indexes 1 and 4 remembered, and takes it
// all down again. Message boxes are captured into boxes, so a test can check that none came up.
class PracticeScreenTest : public fronttest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    setenv("FAIRMOOR_DISC", (std::string(fmtest::DataDir()) + "/no-disc").c_str(), 1);
    LoadDefaultGolferProfiles();
    if (GetCourseCount() == 0) {
      ASSERT_EQ(BuildCourseList(), ERR_NONE);
    }
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes.push_back(text ? text : "");
      return 1;
    });
    ASSERT_EQ(CreateGame(GAME_TYPE_PRACTICE), 1);
    ASSERT_TRUE(SetCurrentCourse(&gGame->header, "MARVEN", 0));
    SetCourseDataPaths();
    ASSERT_EQ(LoadCourseDat(), ERR_NONE);
    gPracticeHoleMask = (1u << 1) | (1u << 4);
  }
  void TearDown() override {
    Screen* s = gCurrentScreen;
    // Cleared before the delete, and the screen goes before the game it was opened for.
    gCurrentScreen = nullptr;
    delete s;
    delete gGame;
    gGame = nullptr;
    gPracticeHoleMask = 1;
    os::setmessageboxcapture({});
    unsetenv("FAIRMOOR_DISC");
    DialogTest::TearDown();
  }
  std::vector<std::string> boxes;
};

TEST_F(PracticeScreenTest, TheHoleButtonsStandOnTheMapWithTheRememberedHolesOnAndTheCardsTips) {
  OpenPracticeScreen(1);
  auto* s = dynamic_cast<PracticeScreen*>(gCurrentScreen);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(gGame->header.firstHole, 1) << "the lowest remembered hole";
  EXPECT_EQ(gGame->header.holeCount, 2);
  EXPECT_NE(s->holeImages.handle, 0u);
  EXPECT_EQ(s->holeImages.imageCount, 18u);
  EXPECT_EQ(s->holeOnImages.imageCount, 18u);
  ASSERT_NE(s->tips, nullptr);
  auto* card = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
  ASSERT_NE(card, nullptr);
  for (int n = 0; n < kPracticeHoles; ++n) {
    SCOPED_TRACE(n);
    CheckBox* b = s->holeButtons[n];
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->On(), n == 1 || n == 4);
    // The button's frame is centred on the hole's map place.
    const Rect r = b->GetRect();
    EXPECT_EQ((r.left + r.right) / 2, gCourseMapPos[n].x);
    EXPECT_EQ((r.top + r.bottom) / 2, gCourseMapPos[n].y);
    char tip[kPracticeTipSize];
    // The expected tip is written out here in full, so a change in the text row or in the order of
    // the tees fails the test.
    std::snprintf(tip, sizeof tip, "Par:%d  Blue:%dy  White:%dy  Red:%dy", int(card->par[n]),
                  int(card->tee[TEE_BLUE][n]), int(card->tee[TEE_WHITE][n]), int(card->tee[TEE_RED][n]));
    ASSERT_NE(b->tooltipText, nullptr);
    EXPECT_STREQ(b->tooltipText, tip);
  }
  UnlockHandle(gScorecardData);
  // A toggled hole changes the screen's mask.
  s->holeButtons[6]->Fire();
  s->holeButtons[1]->Fire();
  // Hole 6 came on and hole 1, on at the opening, went off: bits 1 and 4 have become bits 4 and 6.
  EXPECT_EQ(s->holeMask, (1u << 4) | (1u << 6));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(PracticeScreenTest, ACourseWithoutItsOwnFlagsOrCardTakesTheMenusFlagsAndHasNoTips) {
  // A course folder holding the map picture alone.
  const fmtest::TempDir course("fm-practice");
  std::filesystem::copy_file(std::string(fmtest::DataDir()) + "/DATA/COURSES/MARVEN/bgpract.uv", course / "bgpract.uv");
  setenv("FAIRMOOR_DISC", course.path().c_str(), 1);
  // The course folder from SetUp is forgotten, so that the volume is found again, now in the
  // folder with the picture alone.
  gCourseDir = FileSpec{};
  std::snprintf(gCourseDir.root, sizeof gCourseDir.root, "D:\\");
  ASSERT_EQ(FileSpec::SetVolumeLabel(&gCourseDir, os::DISC_LABEL), ERR_NONE);
  ASSERT_TRUE(FileSpec::ResolveVolume(&gCourseDir));
  ASSERT_TRUE(FileSpec::FileExists(&gCourseDir, "bgpract.uv"));
  // Built directly and not through OpenPracticeScreen, so gCurrentScreen is not set and the screen
  // goes at the end of the test, before TearDown.
  PracticeScreen s(nullptr, 1);
  EXPECT_EQ(s.tips, nullptr);
  EXPECT_EQ(s.holeImages.imageCount, 18u) << "from the menus folder";
  EXPECT_EQ(s.holeOnImages.imageCount, 18u);
  ASSERT_NE(s.holeButtons[0], nullptr);
  // Without a card the buttons get a null text, not an empty one.
  EXPECT_EQ(s.holeButtons[0]->tooltipText, nullptr);
  EXPECT_TRUE(s.holeButtons[0]->On());
}

}  // namespace
