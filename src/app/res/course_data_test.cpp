#include "app/res/course_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/audio/game_audio.h"
#include "app/res/testfiles.h"
#include "course/load/course_list.h"
#include "os/files.h"
#include "os/msgbox.h"
#include "round/game/game.h"
#include "roundui/screen_root.h"
#include "tests/support/box_capture.h"
#include "tools/mkdata/marven.h"
#include "tools/mkdata/writers/course_files.h"

namespace {

class CourseData : public restest::TempInstall {
 protected:
  void SetUp() override {
    restest::TempInstall::SetUp();
    gGame = &game_;
  }
  void TearDown() override {
    gGame = nullptr;
    FreeCourseList();
    restest::TempInstall::TearDown();
  }
  // The game's course, by its key alone.
  void SetCourseKey(const char* key) {
    std::strncpy(game_.header.courseEntry.folder, key, sizeof game_.header.courseEntry.folder - 1);
  }

 public:
  std::string MarvenDat() {
    const std::vector<uint8_t> b = mkdata::coursedatbytes(mkdata::marvendescriptor());
    return std::string(b.begin(), b.end());
  }

 protected:
  Game game_;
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

  SetCourseKey("MARVEN");
  SetCourseDataPaths();
  EXPECT_EQ(Host(gCourseDir), dir_ + "/install/DATA/COURSES/MARVEN");
  // No installed VIDEO folder: the disc's, taken without a test.
  EXPECT_EQ(Host(gCourseVideoDir), dir_ + "/disc/QRFPRO/DATA/COURSES/MARVEN/VIDEO");

  SetCourseKey("OTHER");
  SetCourseDataPaths();
  EXPECT_EQ(Host(gCourseDir), dir_ + "/disc/QRFPRO/DATA/COURSES/OTHER");
  EXPECT_STREQ(gCourseDir.label, os::DISC_LABEL);

  // On neither: the installed folder all the same.
  SetCourseKey("NOWHERE");
  SetCourseDataPaths();
  EXPECT_STREQ(gCourseDir.label, gInstallDir.label);
  EXPECT_STREQ(gCourseDir.path, "\\DATA\\COURSES\\NOWHERE");

  // Video folder without any disc: the path is still set.
  std::filesystem::remove_all(dir_ + "/disc");
  SetCourseKey("MARVEN");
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
  // The course is listed from the disc, and the disc is then taken out.
  Put("disc/QRFPRO/DATA/COURSES/MARVEN/COURSE.DAT", MarvenDat());
  ASSERT_EQ(BuildCourseList(), ERR_NONE);
  ASSERT_EQ(GetCourseCount(), 1);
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
  static CourseData* self;
  self = this;
  static int blockedDuringBox, soundDuringBox, shown;
  blockedDuringBox = soundDuringBox = -1;
  shown = 0;
  gInputBlocked = 1;
  gSoundLoadsAllowed = true;
  os::setmessageboxcapture([](const char*, const char*, unsigned style) {
    EXPECT_EQ(style & os::MB_TYPEMASK, os::MB_OKCANCEL);
    blockedDuringBox = gInputBlocked;
    soundDuringBox = gSoundLoadsAllowed;
    ++shown;
    self->Put("disc/QRFPRO/DATA/COURSES/MARVEN/COURSE.DAT", self->MarvenDat());
    return os::IDOK;
  });
  EXPECT_EQ(EnsureCourseData(1), 1);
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

TEST_F(CourseData, AFullDiskLeavesNoTornUninstallRecord) {
  const std::string log = dir_ + "/install/ungolf.dat";
  Put("install/ungolf.dat", std::string("\x02" "a") + '\0');
  os::setwritefault(20);  // the disk fills in the middle of the next record
  const int torn = AppendUninstallLog(std::string(39, 'q').c_str());
  os::setwritefault(-1);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(std::filesystem::file_size(log), 3u);
  // The next record follows the last whole one, so the log reads as records.
  EXPECT_EQ(AppendUninstallLog("C:\\B"), 1);
  std::ifstream in(log, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("\x02" "a") + '\0' + '\x05' + "C:\\B" + '\0');
}

}  // namespace
