/*
 * Checks how the game picks between installed and disc course data, which disc prompt it shows,
 * and how uninstall records are written. Each test builds a small tree under the temporary
 * directory, with "install" and "disc" standing for the two drives, and then calls the code under
 * test. The results are read back from the shared specs gDiscDir, gCourseDir and gCourseVideoDir,
 * or from the bytes of the log. Tests change the tree between calls, so the order of Put, remove
 * and lookup matters.
 */
#include "app/res/course_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/res/testfiles.h"
#include "os/files.h"

namespace {

class CourseData : public restest::TempInstall {
 protected:
  // Turns a spec into a host path for comparison with dir_. root[2] is the character after the
  // drive letter and colon; when it is zero a backslash is added, so "D:" and "D:\" give the same
  // result.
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
  // Put needs a file to make the folder exist; its name and empty content do not matter to the
  // lookup.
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
  // OTHER has an installed folder, even with videos, so only the missing COURSE.DAT can send the
  // course lookup to the disc.
  Put("install/DATA/COURSES/OTHER/VIDEO/a", "");

  SetCourseDataPathsFor("MARVEN");
  EXPECT_EQ(Host(gCourseDir), dir_ + "/install/DATA/COURSES/MARVEN");
  // No installed VIDEO folder: the disc's, taken without a test.
  EXPECT_EQ(Host(gCourseVideoDir), dir_ + "/disc/QRFPRO/DATA/COURSES/MARVEN/VIDEO");

  SetCourseDataPathsFor("OTHER");
  EXPECT_EQ(Host(gCourseDir), dir_ + "/disc/QRFPRO/DATA/COURSES/OTHER");
  EXPECT_STREQ(gCourseDir.label, os::DISC_LABEL);

  // On neither: the installed folder all the same.
  SetCourseDataPathsFor("NOWHERE");
  EXPECT_STREQ(gCourseDir.label, gInstallDir.label);
  EXPECT_STREQ(gCourseDir.path, "\\DATA\\COURSES\\NOWHERE");

  // Video folder without any disc: the path is still set.
  std::filesystem::remove_all(dir_ + "/disc");
  // LocateGameDisc is not called here, so the empty disc label below shows that setting the course
  // paths looks for the disc again.
  SetCourseDataPathsFor("MARVEN");
  EXPECT_EQ(gDiscDir.label[0], 0);
  EXPECT_STREQ(gCourseVideoDir.path, "\\DATA\\COURSES\\MARVEN\\VIDEO");
}

TEST_F(CourseData, PromptTextsFollowTheCourseKey) {
  const std::string course = "Please insert the Fairmoor Links Marven Bay Course Disc";
  struct Case {
    const char* key;
    bool courseDisc;
  };
  // Case is ignored and one extension is accepted, but a second one is not. "MARVENX" and "MARV"
  // show that the whole name must match, not just a prefix.
  const Case cases[] = {
      {"MARVEN", true}, {"marven.viv", true}, {"Marven.a.b", false}, {"MARVENX", false},
      {"MARV", false},  {nullptr, false},     {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DiscPromptText(c.key), c.courseDisc ? course : std::string(kGameDiscPrompt)) << (c.key ? c.key : "null");
  std::string longKey(400, 'M');
  EXPECT_STREQ(DiscPromptText(longKey.c_str()), kGameDiscPrompt);
}

TEST_F(CourseData, UninstallLogRecords) {
  const std::string log = dir_ + "/install/ungolf.dat";
  EXPECT_EQ(AppendUninstallLog("C:\\X"), 0) << "the log is never created";
  EXPECT_FALSE(std::filesystem::exists(log));
  Put("install/ungolf.dat", "ab");
  EXPECT_EQ(AppendUninstallLog("C:\\X"), 1);
  // The length byte also counts the closing zero: 255 characters need 256, which a byte cannot
  // hold, while 254 need exactly 255.
  EXPECT_EQ(AppendUninstallLog(std::string(255, 'p').c_str()), 0) << "no room in the length byte";
  EXPECT_EQ(AppendUninstallLog(std::string(254, 'p').c_str()), 1);

  FileSpec spec = gInstallDir;
  FileSpec::SetPath(&spec, "PROG|DATA");
  // Only the file name of the second argument survives; its drive and folder are replaced by those
  // of the spec.
  AppendCourseUninstallLog(&spec, "A:\\TMP\\H01.MIS");
  FileSpec lost{};
  std::strcpy(lost.label, "NOSUCHDISK");
  AppendCourseUninstallLog(&lost, "H02.MIS");  // volume not found: nothing

  std::ifstream in(log, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The zero is appended as a character because a string literal would end at it. "C:\X" is 4
  // characters, plus the zero gives 5.
  std::string want = std::string("ab") + '\x05' + "C:\\X" + '\0';
  want += char(255) + std::string(254, 'p') + '\0';
  // "C:\PROG\DATA\H01.MIS" has 20 characters, so its length byte is 21.
  want += std::string(1, char(21)) + "C:\\PROG\\DATA\\H01.MIS" + '\0';
  EXPECT_EQ(bytes, want);
}

TEST_F(CourseData, AFullDiskLeavesNoTornUninstallRecord) {
  const std::string log = dir_ + "/install/ungolf.dat";
  // The literal is split after \x02 because "a" is a hex digit and would otherwise be read as part
  // of the escape.
  Put("install/ungolf.dat", std::string("\x02" "a") + '\0');
  // The record would take 1 + 39 + 1 = 41 bytes, so a limit of 20 falls inside it.
  os::setwritefault(20);  // the disk fills in the middle of the next record
  const int torn = AppendUninstallLog(std::string(39, 'q').c_str());
  // The fault is lifted before the checks, since the later append has to succeed.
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
