#include "app/res/course_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/res/testfiles.h"
#include "os/files.h"
#include "tests/support/box_capture.h"

namespace {

class CourseData : public restest::TempInstall {
 protected:
  void TearDown() override {
    SetCourseDataHooks(CourseDataHooks{});
    SetCurrentCourseKey("");
    restest::TempInstall::TearDown();
  }
  std::string Host(const FileSpec& spec) {
    return os::hostpath(std::string(spec.root) + (spec.root[2] ? "" : "\\") + spec.path);
  }
};

TEST_F(CourseData, TheDiscIsFoundByItsFolderAndResolvedToItsDrive) {
  LocateGameDisc();
  EXPECT_EQ(gDiscDir.label[0], 0) << "no disc folder: the disc spec stays empty";
  Put("disc/README", "not the game disc");
  LocateGameDisc();
  EXPECT_EQ(gDiscDir.label[0], 0) << "a disc without QRFPRO is not the game disc";
  Put("disc/QRFPRO/x", "");
  LocateGameDisc();
  EXPECT_STREQ(gDiscDir.root, "D:\\");
  EXPECT_STREQ(gDiscDir.path, "\\QRFPRO");
  EXPECT_STREQ(gDiscDir.label, os::DISC_LABEL);
}

TEST_F(CourseData, TheInstalledCourseWinsAndTheDiscServesWhatIsMissing) {
  Put("install/DATA/COURSES/MARVEN/COURSE.DAT", "x");
  Put("disc/QRFPRO/DATA/COURSES/MARVEN/COURSE.DAT", "x");
  Put("disc/QRFPRO/DATA/COURSES/MARVEN/VIDEO/a", "");
  Put("install/DATA/COURSES/OTHER/readme", "");  // installed without COURSE.DAT
  Put("disc/QRFPRO/DATA/COURSES/OTHER/COURSE.DAT", "x");
  Put("install/DATA/COURSES/OTHER/VIDEO/a", "");

  SetCurrentCourseKey("MARVEN");
  SetCourseDataPaths();
  EXPECT_EQ(Host(gCourseDir), dir_ + "/install/DATA/COURSES/MARVEN");
  // No installed VIDEO folder: the disc's, taken without a test.
  EXPECT_EQ(Host(gCourseVideoDir), dir_ + "/disc/QRFPRO/DATA/COURSES/MARVEN/VIDEO");

  SetCurrentCourseKey("OTHER");
  SetCourseDataPaths();
  EXPECT_EQ(Host(gCourseDir), dir_ + "/disc/QRFPRO/DATA/COURSES/OTHER");
  EXPECT_STREQ(gCourseDir.label, os::DISC_LABEL);

  // On neither: the installed folder all the same.
  SetCurrentCourseKey("NOWHERE");
  SetCourseDataPaths();
  EXPECT_STREQ(gCourseDir.label, gInstallDir.label);
  EXPECT_STREQ(gCourseDir.path, "\\DATA\\COURSES\\NOWHERE");

  // Video folder without any disc: the path is still set.
  std::filesystem::remove_all(dir_ + "/disc");
  SetCurrentCourseKey("MARVEN");
  SetCourseDataPaths();
  EXPECT_EQ(gDiscDir.label[0], 0);
  EXPECT_STREQ(gCourseVideoDir.path, "\\DATA\\COURSES\\MARVEN\\VIDEO");
}

TEST_F(CourseData, PromptTextsFollowTheCourseKey) {
  const std::string course = "Please insert the Fairmoor Links Marven Bay Course Disc";
  struct Case {
    const char* key;
    bool courseDisc;
  };
  const Case cases[] = {
      {"MARVEN", true}, {"marven.viv", true}, {"Marven.a.b", false}, {"MARVENX", false},
      {"MARV", false},  {nullptr, false},     {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DiscPromptText(c.key), c.courseDisc ? course : std::string(kGameDiscPrompt)) << (c.key ? c.key : "null");
  std::string longKey(400, 'M');
  EXPECT_STREQ(DiscPromptText(longKey.c_str()), kGameDiscPrompt);
}

TEST_F(CourseData, EnsureCourseDataPromptsUntilTheDiscComesOrThePlayerCancels) {
  SetCurrentCourseKey("MARVEN");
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
  static CourseData* self;
  self = this;
  static int blockedDuringBox, soundDuringBox, blocked = 1, sound = 1, shown = 0;
  CourseDataHooks hooks;
  hooks.showMessageBox = [](const char*, int buttons) {
    EXPECT_EQ(buttons, 2);
    blockedDuringBox = blocked;
    soundDuringBox = sound;
    ++shown;
    self->Put("disc/QRFPRO/DATA/COURSES/MARVEN/COURSE.DAT", "x");
    return 1;
  };
  hooks.swapInputBlocked = [](int b) { return std::exchange(blocked, b); };
  hooks.setSoundLoading = [](int on) { sound = on; };
  SetCourseDataHooks(hooks);
  EXPECT_EQ(EnsureCourseData(1), 1);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(blockedDuringBox, 0);
  EXPECT_EQ(soundDuringBox, 0);
  EXPECT_EQ(blocked, 1) << "the input block is put back";
  EXPECT_EQ(sound, 1);
  EXPECT_STREQ(gCourseDir.label, os::DISC_LABEL);
}

TEST_F(CourseData, PromptInsertDiscAnswers) {
  fmtest::BoxCapture boxes(os::IDOK);
  EXPECT_EQ(PromptInsertDisc(nullptr, 0), 0);
  boxes.answer(os::IDCANCEL);
  EXPECT_EQ(PromptInsertDisc("MARVEN", 1), PROMPT_CANCELLED);
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[0].text, kGameDiscPrompt);
  EXPECT_EQ(boxes.boxes()[0].style & os::MB_TYPEMASK, os::MB_OK);
}

TEST_F(CourseData, UninstallLogRecords) {
  const std::string log = dir_ + "/install/ungolf.dat";
  EXPECT_EQ(AppendUninstallLog("C:\\X"), 0) << "the log is never created";
  EXPECT_FALSE(std::filesystem::exists(log));
  Put("install/ungolf.dat", "ab");
  EXPECT_EQ(AppendUninstallLog("C:\\X"), 1);
  EXPECT_EQ(AppendUninstallLog(std::string(255, 'p').c_str()), 0) << "no room in the length byte";
  EXPECT_EQ(AppendUninstallLog(std::string(254, 'p').c_str()), 1);

  FileSpec spec = gInstallDir;
  FileSpec::SetPath(&spec, "PROG|DATA");
  AppendCourseUninstallLog(&spec, "A:\\TMP\\H01.MIS");
  FileSpec lost{};
  std::strcpy(lost.label, "NOSUCHDISK");
  AppendCourseUninstallLog(&lost, "H02.MIS");  // volume not found: nothing

  std::ifstream in(log, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string want = std::string("ab") + '\x05' + "C:\\X" + '\0';
  want += char(255) + std::string(254, 'p') + '\0';
  want += std::string(1, char(21)) + "C:\\PROG\\DATA\\H01.MIS" + '\0';
  EXPECT_EQ(bytes, want);
}

}  // namespace
