// The hole overview dialog over the live screen with the data set: the
// overview's name from the hole alone, the still shown once and the movie
// on every Play, its answers, and the course's theme stopped on every way
// out.
#include "front/hole_overview_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/audio/game_audio.h"
#include "app/res/course_data.h"
#include "app/res/uv_movie.h"
#include "app/res/uv_movie_testing.h"
#include "app/ui/generic_control.h"
#include "course/anim/anim_list.h"
#include "front/dialog_image_button.h"
#include "front/front_testing.h"
#include "os/message.h"
#include "round/files/preferences.h"
#include "round/game/game.h"

namespace {

class HoleOverview : public fronttest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    gCurrentScreen = &below_;
    gGame = &game_;
    std::snprintf(game_.header.courseEntry.folder, sizeof game_.header.courseEntry.folder, "%s", "MARVEN");
    savedOptions_ = gPrefs.options;
    gSoundLoadsAllowed = true;
    savedInstall_ = gInstallDir;
    gInstallDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    gPrefs.options |= PREF_SOUND_EFFECTS;
    InitGameAudio();
    SetAnimationsSuspended(0);
  }
  void TearDown() override {
    gPrefs.options = savedOptions_;
    gSoundLoadsAllowed = false;
    gInstallDir = savedInstall_;
    gGame = nullptr;
    gCurrentScreen = nullptr;
    DialogTest::TearDown();
  }
  static void Post(int c) { os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(c), 0); }
  // The voices the theme played on: it is the sound the dialog sets to
  // volume 64 as it starts it.
  std::vector<std::string> ThemeVoices() const {
    std::vector<std::string> v;
    for (const std::string& l : soundLibrary_.log)
      if (l.rfind("vol ", 0) == 0 && l.size() > 7 && l.compare(l.size() - 3, 3, " 64") == 0)
        v.push_back(l.substr(4, l.size() - 7));
    return v;
  }
  bool Stopped(const std::string& voice) const {
    for (const std::string& l : soundLibrary_.log)
      if (l == "stop " + voice) return true;
    return false;
  }

  Screen below_;
  Game game_;
  uint32_t savedOptions_ = 0;
  FileSpec savedInstall_{};
};

TEST(HoleOverviewNames, TheNameComesFromTheHoleIndexAlone) {
  struct Case {
    uint32_t index;
    const char* name;  // null: none
  } cases[] = {{0, "hole01.uv"}, {8, "hole09.uv"}, {9, "hole10.uv"}, {17, "hole18.uv"}, {18, nullptr}, {65535, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    char out[16] = "x";
    EXPECT_EQ(HoleOverviewName(c.index, out, sizeof out), c.name != nullptr);
    EXPECT_STREQ(out, c.name ? c.name : "");
  }
  char small[5];
  EXPECT_FALSE(HoleOverviewName(0, small, sizeof small)) << "a name that does not fit is no name";
}

TEST_F(HoleOverview, TheNinthHoleFindsItsOverviewInTheCoursesVideoFolder) {
  game_.header.currentHole = 8;
  char path[kOverviewPathSize];
  ASSERT_EQ(FindHoleOverviewPicture(path), 1);
  const std::string p = path;
  EXPECT_NE(p.find("MARVEN"), std::string::npos) << p;
  EXPECT_NE(p.find("VIDEO"), std::string::npos) << p;
  EXPECT_EQ(p.substr(p.size() - 9), "hole09.uv") << p;
  // Past the last hole, or on a course without overviews: nothing.
  game_.header.currentHole = 18;
  EXPECT_EQ(FindHoleOverviewPicture(path), 0);
  EXPECT_STREQ(path, "");
}

TEST_F(HoleOverview, WithoutAnOverviewNoDialogOpens) {
  std::snprintf(game_.header.courseEntry.folder, sizeof game_.header.courseEntry.folder, "%s", "NOWHERE");
  Post(27);
  EXPECT_EQ(OpenHoleOverviewDialog(), 0);
  os::Msg m;
  EXPECT_TRUE(os::peekmessage(&m, 0, os::WM_CHAR, os::WM_CHAR, os::PM_REMOVE)) << "no dialog took the key";
  EXPECT_TRUE(ThemeVoices().empty());
  EXPECT_EQ(gCurrentScreen, &below_);
  EXPECT_EQ(GetAnimationsSuspended(), 0);
  EXPECT_EQ(game_.dialogOpen, 0);
}

TEST_F(HoleOverview, EscapeAnswersNoughtAndOkOneWithTheThemeStoppedEitherWay) {
  struct Case {
    int key;
    int32_t answer;
  } cases[] = {{27, 0}, {13, 1}};
  int plays = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    game_.header.currentHole = 3;
    Post(c.key);
    EXPECT_EQ(OpenHoleOverviewDialog(), c.answer);
    const std::vector<std::string> voices = ThemeVoices();
    ASSERT_EQ(int(voices.size()), ++plays) << "the theme played while the dialog was up";
    EXPECT_TRUE(Stopped(voices.back())) << "and stopped with it";
    EXPECT_EQ(gCurrentScreen, &below_);
    EXPECT_EQ(GetAnimationsSuspended(), 0);
    EXPECT_EQ(game_.dialogOpen, 0);
  }
}

TEST_F(HoleOverview, TheStillIsShownOnceAndPlayReplaysTheMovie) {
  game_.header.currentHole = 0;
  auto* d = new HoleOverviewDialog();
  ASSERT_EQ(FindHoleOverviewPicture(d->path), 1);
  // The 800 x 600 layout: the dialog 560 x 430, Play and OK side by side.
  EXPECT_EQ(d->x, 120);
  EXPECT_EQ(d->y, 85);
  EXPECT_EQ(HoleOverviewButtonPos[OVERVIEW_PLAY].x, 224);
  EXPECT_EQ(HoleOverviewButtonPos[OVERVIEW_OK].x, 317);
  EXPECT_EQ(HoleOverviewButtonPos[OVERVIEW_OK].y, 398);
  EXPECT_EQ(d->focus, d->buttons[OVERVIEW_OK]);
  Fill(EraseBuffer(), {0, 0, fronttest::kW, fronttest::kH}, 0x8410);
  d->Present(0);
  EXPECT_EQ(gUvMovie.shownx, 208);
  EXPECT_EQ(gUvMovie.showny, 156);
  // The still is in the Drawn buffer, framed in black.
  const Rect a = d->OverviewArea();
  EXPECT_EQ(Pixel(Drawn(), a.left - 1, a.top + 20), 0);
  EXPECT_EQ(Pixel(Drawn(), a.left + 20, a.bottom - 1), 0);
  EXPECT_NE(Pixel(Drawn(), a.left + 40, a.top + 40), 0);
  // The picture itself, not the dialog's darkened panel behind it.
  int panel = 0;
  for (int32_t y = a.top + 1; y < a.bottom - 1; ++y)
    for (int32_t x = a.left + 1; x < a.right - 1; ++x) panel += Pixel(Drawn(), x, y) == 0x4208 ? 1 : 0;
  EXPECT_LT(panel, (a.right - a.left) * (a.bottom - a.top) / 10) << "the still is missing";
  d->Present(0);
  EXPECT_EQ(d->stillsShown, 1u) << "the still only at the first presentation";
  for (int i = 1; i <= 2; ++i) {
    // The library clock, one tick each time the player waits.
    uvtest::MovieClock clock;
    clock.install();
    HoleOverviewDialog::OnButton(d->buttons[OVERVIEW_PLAY]);
    clock.remove();
    EXPECT_EQ(d->playsShown, uint32_t(i));
    EXPECT_GT(gUvMovie.framesshown, 1) << "the movie, not the still";
  }
  EXPECT_EQ(d->stillsShown, 1u);
  ASSERT_EQ(ThemeVoices().size(), 1u);
  EXPECT_FALSE(Stopped(ThemeVoices()[0])) << "the theme plays on through the overview";
  delete d;
  EXPECT_TRUE(Stopped(ThemeVoices()[0]));
}

}  // namespace
