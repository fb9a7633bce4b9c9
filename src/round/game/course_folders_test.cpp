/*
 * Runs the course folder code against a temporary install and disc tree, with message boxes
 * captured instead of shown. The fixture publishes its own Game through gGame, so the code under
 * test reads and changes the same header the tests look at. Writing and removing COURSE.DAT makes
 * the course present or missing.
 */
#include "round/game/course_folders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/audio/game_audio.h"
#include "app/res/testfiles.h"
#include "app/util/input_poll.h"
#include "course/load/course_list.h"
#include "os/files.h"
#include "os/msgbox.h"
#include "round/game/game.h"
#include "tests/support/box_capture.h"
#include "tools/mkdata/marven.h"
#include "tools/mkdata/writers/course_files.h"

namespace {

class CourseFolders : public restest::TempInstall {
 protected:
  void SetUp() override {
    restest::TempInstall::SetUp();
    gGame = &game_;
  }
  void TearDown() override {
    // gGame points at a member of the fixture, so it must be cleared before the fixture goes.
    gGame = nullptr;
    FreeCourseList();
    restest::TempInstall::TearDown();
  }

 public:
  // Public because the box callback calls it through a CourseFolders pointer, by which a test's
  // derived class cannot reach protected members.
  std::string MarvenDat() {
    const std::vector<uint8_t> b = mkdata::coursedatbytes(mkdata::marvendescriptor());
    return std::string(b.begin(), b.end());
  }

 protected:
  Game game_;
};

TEST_F(CourseFolders, TheFoldersAreThoseOfTheGamesCourse) {
  Put("install/DATA/COURSES/MARVEN/COURSE.DAT", "x");
  std::strncpy(game_.header.courseEntry.folder, "MARVEN", sizeof game_.header.courseEntry.folder - 1);
  SetCourseDataPaths();
  EXPECT_STREQ(gCourseDir.path, "\\DATA\\COURSES\\MARVEN");
  gGame = nullptr;
  SetCourseDataPaths();
  EXPECT_STREQ(gCourseDir.path, "\\DATA\\COURSES\\") << "no game, no course: the folder of none";
}

TEST_F(CourseFolders, EnsureCourseDataPromptsUntilTheDiscComesOrThePlayerCancels) {
  // The course is listed from the disc, and the disc is then taken out.
  Put("disc/QRFPRO/DATA/COURSES/MARVEN/COURSE.DAT", MarvenDat());
  ASSERT_EQ(BuildCourseList(), ERR_NONE);
  ASSERT_EQ(GetCourseCount(), 1);
  // The list still holds the course, so selecting index 0 works and only the file check fails.
  std::filesystem::remove(dir_ + "/disc/QRFPRO/DATA/COURSES/MARVEN/COURSE.DAT");
  game_.header.courseIndex = 0;
  {
    fmtest::BoxCapture boxes(os::IDCANCEL);
    EXPECT_EQ(EnsureCourseData(0), 0);
    EXPECT_TRUE(boxes.boxes().empty()) << "without prompt no box is shown";
    EXPECT_EQ(EnsureCourseData(1), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Please insert the Fairmoor Links Marven Bay Course Disc");
    EXPECT_EQ(boxes.boxes()[0].style & os::MB_TYPEMASK, os::MB_OKCANCEL);
  }

  // The player inserts the disc and confirms: the second check finds it.
  // The box gets input even while the game blocks it, and sound files wait.
  static CourseFolders* self;
  // The callback captures nothing and reaches the test through statics. They are assigned here,
  // not in their declarations, so that a repeated run in one process starts afresh.
  self = this;
  static int blockedDuringBox, soundDuringBox, shown;
  // -1 tells a callback that never ran from the 0 expected below.
  blockedDuringBox = soundDuringBox = -1;
  shown = 0;
  gInputBlocked = 1;
  gSoundLoadsAllowed = true;
  os::setmessageboxcapture([](const char*, const char*, unsigned style) {
    EXPECT_EQ(style & os::MB_TYPEMASK, os::MB_OKCANCEL);
    blockedDuringBox = gInputBlocked;
    soundDuringBox = gSoundLoadsAllowed;
    ++shown;
    // The file is back before the box answers, so the next pass of the loop finds it and shown
    // stays at 1.
    self->Put("disc/QRFPRO/DATA/COURSES/MARVEN/COURSE.DAT", self->MarvenDat());
    return os::IDOK;
  });
  EXPECT_EQ(EnsureCourseData(1), 1);
  // Left in place, the callback would keep using self after this fixture is gone.
  os::setmessageboxcapture({});
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(blockedDuringBox, 0);
  EXPECT_EQ(soundDuringBox, 0);
  EXPECT_EQ(gInputBlocked, 1) << "the input block is put back";
  EXPECT_TRUE(gSoundLoadsAllowed);
  gInputBlocked = 0;
  EXPECT_STREQ(game_.header.courseEntry.folder, "MARVEN") << "the course's strings are the game's";
  EXPECT_STREQ(gCourseDir.label, os::DISC_LABEL);
}

TEST_F(CourseFolders, PromptInsertDiscAnswers) {
  fmtest::BoxCapture boxes(os::IDOK);
  EXPECT_EQ(PromptInsertDisc(nullptr, 0), 0);
  boxes.answer(os::IDCANCEL);
  EXPECT_EQ(PromptInsertDisc("MARVEN", 1), PROMPT_CANCELLED);
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[0].text, kGameDiscPrompt);
  EXPECT_EQ(boxes.boxes()[0].style & os::MB_TYPEMASK, os::MB_OK);
}

}  // namespace
