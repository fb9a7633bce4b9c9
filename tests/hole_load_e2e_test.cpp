// A hole that loads despite a fault of its course, in the built program: a
// course folder without its score card, a hole whose description has a
// line its lie bank cannot serve, and one whose description names an
// object image that is not there. One box tells the fault, and the round
// is played all the same: the turn comes, the swing is taken and the shot
// flies.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/util/error_box.h"
#include "tests/support/e2e_game.h"
#include "tests/support/played_round.h"
#include "tools/mkdata/marven_holes.h"
#include "tools/mkdata/writers/bigwriter.h"

namespace {

namespace fs = std::filesystem;

// The installation of the data set with a course folder of its own: the
// built course's files linked in, but for those named, which the test
// writes itself (or leaves out).
void LinkCourse(const std::string& home, const std::vector<std::string>& except) {
  const fs::path data = fs::path(fmtest::DataDir()) / "DATA" / "COURSES";
  const fs::path courses = fs::path(home) / "DATA" / "COURSES";
  fs::create_directories(courses / "MARVEN");
  fs::create_symlink(data / "pinflag.fsh", courses / "pinflag.fsh");
  for (const auto& e : fs::directory_iterator(data / "MARVEN")) {
    const std::string name = e.path().filename();
    bool skip = false;
    for (const std::string& x : except) skip = skip || x == name;
    if (!skip) fs::create_symlink(e.path(), courses / "MARVEN" / name);
  }
}

// The ninth hole's description with a bad line just before its end.
bool WriteBadNinth(const std::string& home, const char* line) {
  const std::vector<uint8_t> own = mkdata::holedescription(9);
  std::string text(own.begin(), own.end());
  const size_t end = text.rfind("END");
  text.insert(end == std::string::npos ? text.size() : end, line);
  mkdata::BigArchive a;
  return a.add("H09.hnf", std::vector<uint8_t>(text.begin(), text.end()), true) &&
         a.write(home + "/DATA/COURSES/MARVEN/H09.viv");
}

}  // namespace

TEST(FaultyCourse, TheHoleLoadsAfterItsBoxAndIsPlayed) {
  const struct {
    const char* what;
    std::vector<std::string> except;
    const char* badLine;  // of the ninth hole's description, or none
    const char* box;
    const char* notTold;  // a box that must not follow, or none
    const char* frame;
  } cases[] = {
      {"no score card", {"SCRCARD.ASC"}, nullptr, ErrorMessage(ERR_FILE_NOT_FOUND), nullptr, "card"},
      {"a bad description line", {"H09.viv"}, "TEXTURE mystery 3 none\r\n", ErrorMessage(ERR_UNKNOWN), nullptr,
       "line"},
      {"a missing object image", {"H09.viv"}, "OBJECT 100 data\\courses\\marven\\nosuch.fsh 10.0\r\n",
       "File was not found: nosuch.fsh", ErrorMessage(ERR_FILE_NOT_FOUND), "image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fmtest::Installation home({"DATA/COURSES"});
    LinkCourse(home.dir(), c.except);
    if (c.badLine) {
      ASSERT_TRUE(WriteBadNinth(home.dir(), c.badLine));
    }
    // Without a display of its own the program's error box takes its OK at
    // once, as a person would.
    fmtest::E2eOptions options;
    options.xserver = false;
    options.home = home.dir();
    fmtest::E2eGame game(options);
    ASSERT_TRUE(game.Start()) << game.Why();
    ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
    fmtest::PlayedRound round(game);
    fmtest::AimLine turn;
    ASSERT_TRUE(round.AwaitTurn(&turn)) << game.Output();
    const std::string out = game.Output();
    const size_t told = out.find(c.box);
    EXPECT_NE(told, std::string::npos) << "the fault was told";
    if (told != std::string::npos) {
      EXPECT_EQ(out.find(c.box, told + 1), std::string::npos) << "once";
    }
    if (c.notTold) {
      EXPECT_EQ(out.find(c.notTold), std::string::npos) << "and by its own box alone";
    }
    EXPECT_NE(game.State().find(" hole=8 "), std::string::npos) << game.State();
    game.KeepFrame(std::string("faulty-course-") + c.frame + ".ppm");
    ASSERT_TRUE(round.Swing(turn)) << game.Output();
    fmtest::ShotLine shot;
    ASSERT_TRUE(fmtest::ParseShot(game.AwaitTrace("shot:", 0, 60000), &shot)) << game.Output();
    EXPECT_EQ(shot.hole, 9u);
    EXPECT_GT(fmtest::Ground(shot.from, shot.rest), 50.0f) << "the drive flew";
    EXPECT_TRUE(game.Close());
    EXPECT_EQ(game.Wait(), 0) << game.Output();
  }
}
