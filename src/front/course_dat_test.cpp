// The course descriptor: its text as a table of cases (signs and stray
// characters before the numbers, joined and empty description lines, a
// file cut at every line), the builder's own file, and the search from the
// installation to the disc and the disc prompt.
#include "front/course_dat.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/res/course_data.h"
#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "course/load/course_list.h"
#include "front/menu_object.h"
#include "lib/sys/fatal.h"
#include "os/files.h"
#include "os/msgbox.h"
#include "round/game/game.h"
#include "tests/support/temp_dir.h"
#include "tests/support/paths.h"

namespace {

// A descriptor: the heading, the two ignored pairs, the holes' pairs from
// the maker, the two display lines and the description lines.
std::string Descriptor(const std::vector<std::string>& description,
                       std::string (*pair)(int hole) = [](int h) { return std::to_string(10 + h) + " " +
                                                                          std::to_string(300 - h); }) {
  // The heading holds no digit, since the parser looks for its first pair at the first digit in
  // the text; a number here would be taken as the first ignored pair and shift the rest.
  std::string t = "Fairmoor course\r\n1 2\r\n3 4\r\n";
  for (int h = 0; h < kCourseMapHoles; ++h) t += pair(h) + "\r\n";
  // The digit in the first display line does no harm: by then the parser only steps over line
  // feeds and no longer looks for numbers.
  t += "Seaside Links^2\r\nSeaside\r\n";
  for (const std::string& line : description) t += line + "\r\n";
  return t;
}

struct Parsed {
  ErrorCode err;
  CourseMapPos pos[kCourseMapHoles];
  char description[kCourseDescriptionSize];
};
Parsed Parse(const std::string& text) {
  Parsed p{};
  // The filler tells a description that was never written from one written as empty; the closing
  // NUL keeps it a readable string in both cases.
  std::memset(p.description, '#', sizeof p.description);
  p.description[sizeof p.description - 1] = 0;
  // Exactly the file's bytes, so that a read past them would show under the
  // sanitizers.
  std::vector<char> bytes(text.begin(), text.end());
  // For an empty text data() may be null, which the parser treats as length 0.
  p.err = ParseCourseDat(bytes.data(), uint32_t(bytes.size()), p.pos, p.description);
  return p;
}

// Each row is parsed whole and compared at hole 1 and hole 18. In the row with minus signs "-5 -6"
// gives 5 and 6: the first sign is passed over on the way to a digit, the second dropped after the
// blank. In the next-line row "0", line end, "7" gives 0 and 7, because line ends count as blanks
// between the two numbers.
TEST(CourseDatText, NumbersDescriptionsAndCutsReadAsTheyShould) {
  struct Case {
    const char* what;
    std::string text;
    ErrorCode err;
    const char* description;  // null: not looked at
    CourseMapPos first, last;
  } cases[] = {
      {"plain", Descriptor({"A windy course", "by the sea."}), ERR_NONE, "A windy course by the sea.", {10, 300},
       {27, 283}},
      {"minus signs are skipped",
       Descriptor({"x"}, [](int h) { return "-" + std::to_string(5 + h) + " -" + std::to_string(6 + h); }), ERR_NONE,
       "x", {5, 6}, {22, 23}},
      {"letters before the pair and after it",
       Descriptor({"x"},
                  [](int h) { return "at (" + std::to_string(10 + h) + " " + std::to_string(300 - h) + ") px"; }),
       ERR_NONE, "x", {10, 300}, {27, 283}},
      {"the second number on the next line", Descriptor({"x"}, [](int h) { return std::to_string(h) + "\r\n7"; }),
       ERR_NONE, "x", {0, 7}, {17, 7}},
      {"an empty line gives a second blank", Descriptor({"A", "", "B"}), ERR_NONE, "A  B", {10, 300}, {27, 283}},
      {"no description", Descriptor({}), ERR_NONE, "", {10, 300}, {27, 283}},
      {"eight lines at most", Descriptor({"1", "2", "3", "4", "5", "6", "7", "8", "9"}), ERR_NONE,
       "1 2 3 4 5 6 7 8", {10, 300}, {27, 283}},
      {"a last line without its CR is not taken", Descriptor({"A"}) + "B", ERR_NONE, "A", {10, 300}, {27, 283}},
      {"the description is cut at 639", Descriptor({std::string(400, 'a'), std::string(400, 'b')}), ERR_NONE,
       nullptr, {10, 300}, {27, 283}},
      {"huge numbers are held", Descriptor({}, [](int) { return std::string("99999999999 1"); }), ERR_NONE, "",
       {INT32_MAX, 1}, {INT32_MAX, 1}},
      {"empty", "", ERR_READ, nullptr, {}, {}},
      {"no digits", "just words\r\nand more\r\n", ERR_READ, nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed p = Parse(c.text);
    EXPECT_EQ(p.err, c.err);
    // The parser fills its outputs only after the whole text was accepted, so a refused row must
    // still show the filler, and its positions are not compared.
    if (c.err != ERR_NONE) {
      EXPECT_EQ(p.description[0], '#') << "untouched";
      continue;
    }
    // Where the maker counts with the hole, the two ends differ (10 300 and 27 283), so a pair
    // lost or read twice would show at one of them.
    EXPECT_EQ(p.pos[0].x, c.first.x);
    EXPECT_EQ(p.pos[0].y, c.first.y);
    EXPECT_EQ(p.pos[kCourseMapHoles - 1].x, c.last.x);
    EXPECT_EQ(p.pos[kCourseMapHoles - 1].y, c.last.y);
    if (c.description) {
      EXPECT_STREQ(p.description, c.description);
    }
    EXPECT_LT(std::strlen(p.description), kCourseDescriptionSize);
  }
  // 400 letters and one blank use 401 places, which leaves 639 - 401 = 238 for the second line.
  // The text is then full, so no blank follows it and none is trimmed.
  const Parsed cut = Parse(Descriptor({std::string(400, 'a'), std::string(400, 'b')}));
  EXPECT_EQ(std::strlen(cut.description), kCourseDescriptionSize - 1);
  EXPECT_EQ(cut.description[400], ' ');
}

TEST(CourseDatText, AFileCutAtAnyLineIsRefusedUntilItsHolesAndTitlesAreThere) {
  const std::string whole = Descriptor({"One", "Two"});
  // The descriptor is usable from the end of its second display line on.
  const size_t titlesEnd = whole.find("Seaside\r\n") + std::strlen("Seaside\r\n");
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    // Tried are the cuts just before each CR and each LF, the whole text, and each seventh
    // position, which also falls inside numbers and words.
    if (cut != whole.size() && whole[cut] != '\n' && whole[cut] != '\r' && cut % 7 != 0) continue;
    SCOPED_TRACE(cut);
    const Parsed p = Parse(whole.substr(0, cut));
    // The second display line counts only with its line feed, so a cut one byte short of titlesEnd
    // is still refused. A cut exactly there is accepted with an empty description.
    EXPECT_EQ(p.err, cut < titlesEnd ? ERR_READ : ERR_NONE);
    if (p.err == ERR_NONE) {
      EXPECT_EQ(p.pos[kCourseMapHoles - 1].x, 27);
      // Only lines ended by their CR are taken.
      const std::string d = p.description;
      // A cut between CR and LF already yields the line, as the LF after it is optional; "One"
      // without its CR yields nothing.
      EXPECT_TRUE(d.empty() || d == "One" || d == "One Two") << d;
    }
  }
}

TEST(CourseDatText, TheBuildersDescriptorsReadWithTheirHolesOnTheMap) {
  const std::filesystem::path courses = std::filesystem::path(fmtest::DataDir()) / "DATA" / "COURSES";
  ASSERT_TRUE(std::filesystem::exists(courses / "MARVEN" / "COURSE.DAT")) << "the data set is built by the data target";
  int read = 0;
  for (const auto& e : std::filesystem::directory_iterator(courses)) {
    const auto file = e.path() / "COURSE.DAT";
    if (!std::filesystem::exists(file)) continue;
    SCOPED_TRACE(file.string());
    // Binary mode keeps the CRs, without which no description line would be taken.
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Parsed p = Parse(text);
    ASSERT_EQ(p.err, ERR_NONE);
    // The bounds are those of an 800 by 600 screen. A y of 0 is also what the parser stores when
    // no second number follows the first, so the lower bound catches a lone number too.
    for (const CourseMapPos& pos : p.pos) {
      EXPECT_GT(pos.x, 0);
      EXPECT_LT(pos.x, 800);
      EXPECT_GT(pos.y, 0);
      EXPECT_LT(pos.y, 600);
    }
    EXPECT_GT(std::strlen(p.description), 20u);
    ++read;
  }
  // Guards against a loop that skipped all folders and so checked nothing.
  EXPECT_GE(read, 1);
}

// ---- The search ---------------------------------------------------------

class CourseDatSearch : public testing::Test {
 protected:
  void SetUp() override {
    setenv("FAIRMOOR_HOME", fmtest::DataDir(), 1);
    // The list outlives a single test, so it is built only when still empty.
    if (GetCourseCount() == 0) {
      ASSERT_EQ(BuildCourseList(), ERR_NONE);
    }
    const int32_t marven = FindCourse("MARVEN");
    ASSERT_GE(marven, 0);
    // LoadCourseDat takes the course from the current game's header, so the index must be set and
    // gGame must point here before a test calls it.
    game_.header.courseIndex = uint16_t(marven);
    gGame = &game_;
    savedInstall_ = gInstallDir;
    savedDisc_ = gDiscDir;
    savedCourse_ = gCourseDir;
    // The disc is the test's folder; the installation a folder on it.
    setenv("FAIRMOOR_DISC", tmp_.path().c_str(), 1);
    std::filesystem::create_directories(tmp_.path() + "/INST");
    gInstallDir = FileSpec{};
    std::strcpy(gInstallDir.root, "D:\\");
    ASSERT_EQ(FileSpec::SetVolumeLabel(&gInstallDir, os::DISC_LABEL), ERR_NONE);
    ASSERT_TRUE(FileSpec::ResolveVolume(&gInstallDir));
    ASSERT_EQ(FileSpec::AppendPath(&gInstallDir, "INST"), ERR_NONE);
    // Boxes are recorded instead of shown and answered with Cancel, which ends the search at the
    // first disc prompt; any other answer could keep it asking.
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      prompts.push_back(text ? text : "");
      return os::IDCANCEL;
    });
    // The parser drops signs, so it can never store -1 itself; a -1 found later means the position
    // was not written.
    for (CourseMapPos& p : gCourseMapPos) p = {-1, -1};
    std::strcpy(gCourseDescription, "before");
  }
  void TearDown() override {
    // The capture holds a pointer to this fixture and has to go before the fixture does.
    os::setmessageboxcapture({});
    gGame = nullptr;
    gInstallDir = savedInstall_;
    gDiscDir = savedDisc_;
    gCourseDir = savedCourse_;
    unsetenv("FAIRMOOR_DISC");
    unsetenv("FAIRMOOR_HOME");
  }
  // Writes the descriptor where the search looks, DATA/COURSES and the course's folder, below
  // "INST" for the installation or "QRFPRO" for the disc. The stream is a temporary, so the file
  // is closed before the test goes on.
  void Put(const std::string& below, const std::string& text) {
    const std::string folder = tmp_.path() + "/" + below + "/DATA/COURSES/MARVEN";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/COURSE.DAT", std::ios::binary) << text;
  }
  // Works on a copy, so resolving the volume leaves the caller's gCourseDir as it was.
  static std::string Folder(FileSpec spec) {
    FileSpec::ResolveVolume(&spec);
    return std::string(spec.root) + spec.path;
  }

  Game game_;
  fmtest::TempDir tmp_{"fm-coursedat"};
  std::vector<std::string> prompts;
  FileSpec savedInstall_{}, savedDisc_{}, savedCourse_{};
};

// With a file only on the disc, attempt 0 misses and attempt 1 finds it, before the prompt that
// starts at attempt 2. Once the installation has one too, attempt 0 finds it and the disc's is not
// read.
TEST_F(CourseDatSearch, TheInstallationComesFirstThenTheDisc) {
  Put("QRFPRO", Descriptor({"On the disc."}));
  EXPECT_EQ(LoadCourseDat(), ERR_NONE);
  EXPECT_STREQ(gCourseDescription, "On the disc.");
  EXPECT_EQ(gCourseMapPos[0].x, 10);
  EXPECT_NE(Folder(gCourseDir).find("QRFPRO"), std::string::npos) << Folder(gCourseDir);
  EXPECT_TRUE(prompts.empty());
  EXPECT_EQ(gErrorContext, 4);

  Put("INST", Descriptor({"Installed."}));
  EXPECT_EQ(LoadCourseDat(), ERR_NONE);
  EXPECT_STREQ(gCourseDescription, "Installed.");
  EXPECT_NE(Folder(gCourseDir).find("INST"), std::string::npos) << Folder(gCourseDir);
}

// Both folders fail, then the prompt is cancelled, which leaves the loop before anything is read.
TEST_F(CourseDatSearch, AMissingCourseAsksForTheDiscAndEscGivesUp) {
  EXPECT_EQ(LoadCourseDat(), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(prompts.size(), 1u) << "asked once, then given up";
  EXPECT_EQ(gCourseMapPos[0].x, -1) << "left as it was";
  EXPECT_STREQ(gCourseDescription, "before");
}

// The search stops at the first folder that has the file, even if its text is refused: no prompt
// follows and gCourseDir still moves there. Here the first ignored pair reads and the second finds
// no digit.
TEST_F(CourseDatSearch, AShortFileIsAReadErrorAndTheFolderIsStillTaken) {
  Put("QRFPRO", "Fairmoor\r\n1 2\r\n");
  EXPECT_EQ(LoadCourseDat(), ERR_READ);
  EXPECT_STREQ(gCourseDescription, "before");
  EXPECT_NE(Folder(gCourseDir).find("QRFPRO"), std::string::npos);
  // An empty one too.
  Put("QRFPRO", "");
  // A size of 0 is turned into a read error before memory is asked for.
  EXPECT_EQ(LoadCourseDat(), ERR_READ);
  EXPECT_TRUE(prompts.empty());
}

// No memory for the file's bytes: the notice, then the fatal memory box and
// the end of the program (as the front end has it, where the menu object
// keeps the in-round dialog away). The address space is held to what the
// process has, so the buffer's pages cannot be had.
TEST_F(CourseDatSearch, NoMemoryForTheFileEndsTheProgramWithTheMemoryBox) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow needs the address space";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  // The inner test stands on its own line because a compiler without __has_feature could not parse
  // it in the #elif.
  GTEST_SKIP() << "the address sanitizer's shadow needs the address space";
#endif
#endif
  Put("INST", Descriptor({"Installed."}));
  // The fast style forks without starting the program anew, so the child keeps the fixture's
  // folders and game, and the lowered limit stays in the child.
  GTEST_FLAG_SET(death_test_style, "fast");
  const auto starved = [] {
    // The child's boxes go to stderr, the only output the death test can match.
    os::setmessageboxcapture([](const char* text, const char*, unsigned) {
      std::fprintf(stderr, "box: %s\n", text ? text : "");
      return os::IDOK;
    });
    MenuObject menu;
    gMenuObject = &menu;
    // The one-page blocks the memory layer keeps from earlier frees are
    // taken first, so that the file's block is the system's to refuse.
    for (int i = 0; i < 256; ++i) AllocPtr(1, 0);
    std::ifstream status("/proc/self/status");
    std::string line;
    unsigned long kb = 0;
    while (std::getline(status, line))
      if (std::sscanf(line.c_str(), "VmSize: %lu kB", &kb) == 1) break;
    // VmSize is in kB and the limit in bytes, hence the 1024. With the limit at the present size,
    // a request that needs new address space fails.
    rlimit held{};
    held.rlim_cur = held.rlim_max = rlim_t(kb) * 1024;
    setrlimit(RLIMIT_AS, &held);
    LoadCourseDat();
    // Reached only if the load returns; _Exit then ends the child at once, without the memory
    // box's text in its output.
    std::fprintf(stderr, "went on\n");
    std::_Exit(0);
  };
  const std::string box = std::string("box: ") + ErrorMessage(ERR_MEMORY_FULL);
  EXPECT_EXIT(starved(), testing::ExitedWithCode(FATAL_EXIT_STATUS), box);
}

}  // namespace
