/*
 * Builds small course folders for an installation and a disc in a temporary tree, has the course
 * list read them, and checks the result through its lookups. CourseDat writes the descriptor text
 * that the Put calls store, so a folder's expected name and description are the strings passed to
 * it. Later tests check that the list is gone after a restart of the memory manager, then run the
 * line splitter, the column dropper and the path copy on plain buffers.
 */
#include "course/load/course_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/res/course_data.h"
#include "app/res/testfiles.h"
#include "lib/sys/memman.h"
#include "os/files.h"

namespace {

// A "COURSE.DAT" as the course tools write it, with its own label and
// description, and optionally empty lines between the lines.
std::string CourseDat(const std::string& name, const std::string& description, bool blanks = false,
                      int lines = 30) {
  std::string out;
  auto line = [&](const std::string& s) {
    out += s + "\r\n";
    if (blanks) out += "\r\n";
  };
  line("640 480");
  line("0 0");
  // Hole 1 gives "20 290" and hole 18 gives "360 120".
  for (int h = 1; h <= 18; ++h) line(std::to_string(20 * h) + " " + std::to_string(300 - 10 * h));
  line("unused");
  line(name);
  line(description);
  for (int i = 24; i <= lines; ++i) line("More about it, line " + std::to_string(i));
  return out;
}

class CourseList : public restest::TempInstall {
 protected:
  void TearDown() override {
    FreeCourseList();
    restest::TempInstall::TearDown();
  }
};

TEST_F(CourseList, InstalledCoursesFirstThenThoseOnlyOnTheDisc) {
  Put("install/DATA/COURSES/MARVEN/COURSE.DAT", CourseDat("Marven Bay", "A links course by the sea."));
  Put("install/DATA/COURSES/Glen/COURSE.DAT", CourseDat("Glen Hollow", "Parkland.", true));
  std::string shortDat = CourseDat("Short", "Cut", false, 23);
  shortDat.resize(shortDat.size() - 5);  // 22 lines: no description
  Put("install/DATA/COURSES/SHORT/COURSE.DAT", shortDat);
  Put("install/DATA/COURSES/NODAT/readme.txt", "no descriptor here");
  Put("install/DATA/COURSES/LOOSE.DAT", "a file, not a folder");
  // The same folder with other text on the disc shows which copy wins: the entry must keep the
  // installed label, name and description.
  Put("disc/QRFPRO/DATA/COURSES/MARVEN/COURSE.DAT", CourseDat("Marven Bay (disc)", "On the disc."));
  Put("disc/QRFPRO/DATA/COURSES/disconly/COURSE.DAT", CourseDat("Disc Only", "Only on the disc."));

  ASSERT_EQ(BuildCourseList(), ERR_NONE);
  ASSERT_EQ(GetCourseCount(), 3);
  struct Want {
    const char* folder;
    const char* label;
    const char* name;
    const char* description;
    int onDisc;
  };
  // MARVEN is written before Glen above but expected after it; the course found on the disc alone
  // comes last.
  const Want want[] = {
      {"GLEN", os::INSTALL_LABEL, "Glen Hollow", "Parkland.", 0},
      {"MARVEN", os::INSTALL_LABEL, "Marven Bay", "A links course by the sea.", 0},
      {"DISCONLY", os::DISC_LABEL, "Disc Only", "Only on the disc.", 1},
  };
  for (int i = 0; i < 3; ++i) {
    CourseListEntry e;
    ASSERT_EQ(GetCourseEntry(i, &e), ERR_NONE);
    EXPECT_STREQ(e.folder, want[i].folder);
    EXPECT_STREQ(e.label, want[i].label);
    EXPECT_STREQ(e.name, want[i].name);
    EXPECT_STREQ(e.description, want[i].description);
    EXPECT_EQ(IsCourseOnDisc(i), want[i].onDisc) << e.folder;
    EXPECT_EQ(FindCourse(want[i].folder), i);
  }
  EXPECT_EQ(FindCourse("Glen"), -1) << "keys are matched exactly, upper-cased";
  EXPECT_EQ(FindCourse("SHORT"), -1) << "fewer than 23 lines: not a course";
  EXPECT_FALSE(CourseExists("NODAT"));
  EXPECT_TRUE(CourseExists("DISCONLY"));
  CourseListEntry e;
  EXPECT_EQ(GetCourseEntry(3, &e), ERR_INVALID_HANDLE);
  EXPECT_EQ(GetCourseEntry(-1, &e), ERR_INVALID_HANDLE);
  EXPECT_EQ(IsCourseOnDisc(3), 0);

  FreeCourseList();
  EXPECT_EQ(GetCourseCount(), 0);
  EXPECT_EQ(GetCourseEntry(0, &e), ERR_INVALID_HANDLE);
  EXPECT_EQ(FindCourse("MARVEN"), -1);
}

TEST_F(CourseList, WithoutADiscOnlyTheInstallationCounts) {
  Put("install/DATA/COURSES/MARVEN/COURSE.DAT", CourseDat("Marven Bay", "By the sea."));
  ASSERT_EQ(BuildCourseList(), ERR_NONE);
  EXPECT_EQ(GetCourseCount(), 1);
  EXPECT_EQ(IsCourseOnDisc(0), 0);
  // Built again: the old list goes, nothing doubles.
  ASSERT_EQ(BuildCourseList(), ERR_NONE);
  EXPECT_EQ(GetCourseCount(), 1);
}

// A restart of the memory manager takes the list with it: the blocks of the
// new start that get the list's old handles are never read as the list, nor
// freed when the list is built again.
TEST_F(CourseList, ARestartOfTheMemoryManagerTakesTheList) {
  Put("install/DATA/COURSES/MARVEN/COURSE.DAT", CourseDat("Marven Bay", "By the sea."));
  ASSERT_EQ(BuildCourseList(), ERR_NONE);
  ASSERT_EQ(GetCourseCount(), 1);
  restorememman();
  InitMemorySystem();
  // Blocks of the new start may get handle numbers the lost list used. Their 0x5A pattern shows
  // later whether the list wrote into them.
  std::vector<MemHandle> blocks;
  for (int i = 0; i < 16; ++i) {
    const MemHandle h = AllocHandle(64, 0);
    ASSERT_NE(h, 0);
    std::memset(LockHandle(h), 0x5A, 64);
    UnlockHandle(h);
    blocks.push_back(h);
  }
  EXPECT_EQ(GetCourseCount(), 0);
  EXPECT_EQ(FindCourse("MARVEN"), -1);
  CourseListEntry e;
  EXPECT_EQ(GetCourseEntry(0, &e), ERR_INVALID_HANDLE);
  ASSERT_EQ(BuildCourseList(), ERR_NONE);
  EXPECT_EQ(GetCourseCount(), 1);
  // Had the build or this free acted on a stale handle, a block below would be invalid or have
  // lost its pattern.
  FreeCourseList();
  for (MemHandle h : blocks) {
    ASSERT_TRUE(IsValidHandle(h)) << h;
    const auto* p = static_cast<const uint8_t*>(LockHandle(h));
    EXPECT_EQ(std::count(p, p + 64, 0x5A), 64) << h;
    UnlockHandle(h);
    FreeHandle(h);
  }
}

TEST(CourseDatLines, TokensAreTheNonEmptyLines) {
  // CR LF pairs, a lone CR, a lone LF and doubled line ends surround the words; none of them may
  // yield an empty token.
  const std::string text = "\r\n\r\none\r\n\ntwo\rthree\n\n";
  char out[8];
  struct Case {
    int n;
    bool found;
    const char* want;
  };
  // 4 asks for one token too many and 0 lies below the first. Both must leave out empty, not
  // holding the token before.
  const Case cases[] = {{1, true, "one"}, {2, true, "two"}, {3, true, "three"}, {4, false, ""}, {0, false, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(CourseDatLine(text.data(), uint32_t(text.size()), c.n, out, sizeof out), c.found) << c.n;
    EXPECT_STREQ(out, c.want) << c.n;
  }
  const std::string longLine(20, 'x');
  ASSERT_TRUE(CourseDatLine(longLine.data(), uint32_t(longLine.size()), 1, out, sizeof out));
  EXPECT_STREQ(out, "xxxxxxx") << "cut to the field and terminated";
  // No terminator at the end of the buffer: the length bounds the scan.
  const char unterminated[3] = {'a', 'b', 'c'};
  ASSERT_TRUE(CourseDatLine(unterminated, 3, 1, out, sizeof out));
  EXPECT_STREQ(out, "abc");
}

}  // namespace

namespace {

TEST(CourseListHelpers, DropLastColumnAndPathCopy) {
  // Three rows of 2 + 1 values: -1, -2 and -3 are the dropped column, and 99 at index 9 lies just
  // past the nine values.
  int16_t v[] = {1, 2, -1, 3, 4, -2, 5, 6, -3, 99};
  DropLastColumn16(v, 2, 3);
  const int16_t want[] = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], want[i]) << i;
  EXPECT_EQ(v[9], 99) << "nothing beyond the n rows is touched";

  char out[16];
  // The path has 14 characters, so with its terminator it fits 16 bytes but not 8; the refusal
  // must leave an empty string.
  EXPECT_TRUE(RemapPathByResources(out, sizeof out, "D:\\QRFPRO\\DATA"));
  EXPECT_STREQ(out, "D:\\QRFPRO\\DATA");
  EXPECT_FALSE(RemapPathByResources(out, 8, "D:\\QRFPRO\\DATA"));
  EXPECT_STREQ(out, "");
}

}  // namespace
