// The course menu, the highlights menu and the saved-games menu in a
// throw-away installation (the data set's pictures linked in, its own
// course folder, saved shots and saved games) with a course disc of the
// builder's fixture course: installing from the disc with enough space, too
// little and a copy that fails half-way; NEXT and the disc change; listing
// and deleting highlights; stepping through, deleting and resuming saved
// games.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/res/brush_table.h"
#include "app/res/course_data.h"
#include "front/change_disc.h"
#include "app/ui/graphic_button.h"
#include "course/load/course_list.h"
#include "course/load/scorecard.h"
#include "course/view/blimp_cam.h"
#include "front/golfers_testing.h"
#include "front/menus/course_menu.h"
#include "front/menus/highlights_menu.h"
#include "front/menus/menu_images.h"
#include "front/menus/saved_games_menu.h"
#include "front/save_date.h"
#include "round/files/saved_game.h"
#include "round/files/saved_shot.h"
#include "round/player/golfer_profiles.h"
#include "roundui/overhead_map.h"
#include "tools/mkdata/fixture_disc.h"
#include "tools/mkdata/writers/round_files.h"
#include "os/files.h"
#include "tests/support/paths.h"

namespace {

namespace fs = std::filesystem;

class InstallMenus : public golferstest::GolfersTest {
 protected:
  static void SetUpTestSuite() {
    disc_ = new fmtest::TempDir("fm-disc");
    ASSERT_TRUE(mkdata::writefixturedisc(disc_->path()));
  }
  static void TearDownTestSuite() {
    delete disc_;
    disc_ = nullptr;
  }
  void SetUp() override {
    GolfersTest::SetUp();
    // The installation: the data set's folders and root files linked in,
    // but a COURSES folder of its own holding only the default course.
    const fs::path data(fmtest::DataDir());
    fs::create_directories(Home() / "DATA" / "COURSES");
    for (const auto& e : fs::directory_iterator(data / "DATA"))
      if (e.path().filename() != "COURSES") fs::create_symlink(e.path(), Home() / "DATA" / e.path().filename());
    fs::create_symlink(data / "DATA" / "COURSES" / "MARVEN", Home() / "DATA" / "COURSES" / "MARVEN");
    for (const auto& e : fs::directory_iterator(data))
      if (e.is_regular_file() && e.path().extension() != ".reg" && e.path().extension() != ".dat")
        fs::create_symlink(e.path(), Home() / e.path().filename());
    setenv("FAIRMOOR_HOME", Home().c_str(), 1);
    setenv("FAIRMOOR_DISC", disc_->path().c_str(), 1);
    gInstallDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    gPlayersDir = gInstallDir;
    ASSERT_EQ(BuildCourseList(), ERR_NONE);
    ASSERT_EQ(FindCourse("MARVEN"), 0);
    ASSERT_GT(FindCourse(mkdata::kFixtureCourse), 0);
    ASSERT_EQ(SetCurrentCourse(&gGame->header, "MARVEN", 0), 1);
    // The course's card block of an earlier test went with its memory.
    gScorecardData = 0;
    UseOwnMenuImageTable();
  }
  void TearDown() override {
    DeleteScreens();
    if (gSavedGamesKeptGame) {
      delete gGame;
      gGame = gSavedGamesKeptGame;
      gSavedGamesKeptGame = nullptr;
    }
    MenuImageTableDone();
    os::setfreespace(-1);
    // The list's handle would outlive the memory of this test.
    FreeSavedShotList();
    FreeHandle(gScorecardData);
    gScorecardData = 0;
    // The next suite lists the courses of its own installation.
    FreeCourseList();
    // A resumed game's hole left its map pictures, whose blocks go with
    // this test's memory; the next hole loaded would free them again.
    BlimpCam::FreeMap();
    OverheadMapImage::FreeBitmap();
    GolfersTest::TearDown();
  }
  fs::path Home() const { return fs::path(tmp.path()) / "home"; }
  fs::path Installed() const { return Home() / "DATA" / "COURSES" / mkdata::kFixtureCourse; }
  static fs::path OnDisc() { return fs::path(disc_->path()) / "QRFPRO" / "DATA" / "COURSES" / mkdata::kFixtureCourse; }
  static bool Key(int16_t k) {
    const bool taken = gCurrentScreen && gCurrentScreen->KeyDown(k);
    RunClicks();
    return taken;
  }
  static std::string Label(const char* course) {
    CourseListEntry e{};
    return GetCourseEntry(FindCourse(course), &e) == ERR_NONE ? e.label : "";
  }
  static bool Usable(Control* c) { return c && c->Enabled() && c->Visible(); }
  // The game's notices are modal: a key posted first answers the next one.
  // Each is written to standard error as it is shown, which Watch collects
  // until Boxed looks.
  static void AnswerBox() { os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(13), 0); }
  static void Watch() { testing::internal::CaptureStderr(); }
  static bool Boxed(const std::string& text) {
    return testing::internal::GetCapturedStderr().find("box: " + text) != std::string::npos;
  }
  // The fixture course, current, and its menu open.
  void OpenOnFixture() {
    ASSERT_EQ(SetCurrentCourse(&gGame->header, mkdata::kFixtureCourse, 0), 1);
    OpenCourseMenu();
    ASSERT_EQ(gCurrentScreen, gCourseMenu);
    ASSERT_TRUE(Usable(gCourseMenu->installButton)) << "the course is read from the disc";
  }
  static std::set<std::string> Files(const fs::path& folder) {
    std::set<std::string> out;
    if (fs::is_directory(folder))
      for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
  }
  static fmtest::TempDir* disc_;
};
fmtest::TempDir* InstallMenus::disc_ = nullptr;

TEST_F(InstallMenus, AnInstallWithRoomAsksAndOnlyYesCopiesTheWholeCourse) {
  OpenOnFixture();
  os::setfreespace(int64_t(1) << 32);
  ASSERT_TRUE(Key('i'));
  ASSERT_TRUE(NoticeUp()) << "the question about the space";
  ConfirmDialog::OnCancel(nullptr);
  EXPECT_FALSE(fs::exists(Installed())) << "no copies nothing";
  EXPECT_EQ(gCurrentScreen, gCourseMenu);

  ASSERT_TRUE(Key('i'));
  ASSERT_TRUE(NoticeUp());
  ConfirmDialog::OnOk(nullptr);
  EXPECT_EQ(gCurrentScreen, gCourseMenu);
  EXPECT_EQ(Files(Installed()), Files(OnDisc()));
  for (const std::string& f : Files(OnDisc()))
    EXPECT_EQ(fs::file_size(Installed() / f), fs::file_size(OnDisc() / f)) << f;
  EXPECT_FALSE(fs::exists(Home() / "DATA" / "CRSINST.TMP"));
  EXPECT_EQ(Label(mkdata::kFixtureCourse), os::INSTALL_LABEL) << "listed with the installation's label";
  char label[kLabelSize] = {};
  FileSpec::GetVolumeLabel(&gCourseDir, label);
  EXPECT_STREQ(label, os::INSTALL_LABEL) << "the course is read from the hard drive now";
  EXPECT_STREQ(gGame->header.courseEntry.folder, mkdata::kFixtureCourse);
  EXPECT_FALSE(gCourseMenu->installButton->Enabled());
}

// The question shows the free space the volume tells; a volume that tells
// none (a FAT disk through FUSE) shows no made-up amount.
TEST(InstallSpaceQuestion, ShowsTheFreeSpaceOnlyWhereTheVolumeTellsIt) {
  struct Case {
    uint64_t needed, free;
    const char* question;
  };
  const Case cases[] = {
      {3 * 1048576, 10 * 1048576, "You need 3.0MB and have 10.0MB free, do you want to continue?"},
      {1572864, uint64_t(1) << 32, "You need 1.5MB and have 4096.0MB free, do you want to continue?"},
      {3 * 1048576, os::FREESPACE_UNKNOWN, "You need 3.0MB, do you want to continue?"},
  };
  for (const Case& c : cases) EXPECT_EQ(InstallSpaceQuestion(c.needed, c.free), c.question);
}

TEST_F(InstallMenus, TooLittleSpaceRefusesBeforeAnythingIsWritten) {
  OpenOnFixture();
  FileSpec folder = gCourseDir;
  const uint64_t needed = CourseFolderBytes(&folder);
  ASSERT_GT(needed, mkdata::kFixtureFillerBytes);
  // Exactly the space needed is too little as well; a query that fails
  // counts as no space at all.
  for (int64_t space : {int64_t(0), int64_t(needed / 2), int64_t(needed)}) {
    SCOPED_TRACE(space);
    os::setfreespace(space);
    AnswerBox();
    Watch();
    Key('i');
    EXPECT_TRUE(Boxed("Not enough hard drive space."));
    EXPECT_FALSE(NoticeUp()) << "no question";
    EXPECT_FALSE(fs::exists(Installed()));
    EXPECT_FALSE(fs::exists(Home() / "DATA" / "CRSINST.TMP"));
  }
}

TEST_F(InstallMenus, ACopyFailingHalfWayLeavesNothingAndTheListAsItWas) {
  OpenOnFixture();
  os::setfreespace(int64_t(1) << 32);
  ASSERT_TRUE(Key('i'));
  ASSERT_TRUE(NoticeUp());
  os::setwritefault(100 * 1024);
  AnswerBox();
  Watch();
  ConfirmDialog::OnOk(nullptr);
  os::setwritefault(-1);
  EXPECT_TRUE(Boxed("Error installing!"));
  EXPECT_FALSE(fs::exists(Installed())) << "no half course, no COURSE.DAT that would mark one";
  EXPECT_FALSE(fs::exists(Home() / "DATA" / "CRSINST.TMP"));
  EXPECT_EQ(Label(mkdata::kFixtureCourse), os::DISC_LABEL);
  ASSERT_EQ(BuildCourseList(), ERR_NONE);
  EXPECT_EQ(Label(mkdata::kFixtureCourse), os::DISC_LABEL) << "the list built again still reads it from the disc";
  EXPECT_TRUE(gCourseMenu->installButton->Enabled());

  // The next try, with the disk room again, installs it whole.
  ASSERT_TRUE(Key('i'));
  ConfirmDialog::OnOk(nullptr);
  EXPECT_EQ(Files(Installed()), Files(OnDisc()));
}

TEST_F(InstallMenus, NextStepsRoundTheCoursesAndTheDiscChangeFindsTheDiscsCourse) {
  OpenCourseMenu();
  ASSERT_EQ(gCurrentScreen, gCourseMenu);
  EXPECT_FALSE(gCourseMenu->installButton->Enabled()) << "the default course is installed";
  const Brush* marvenPicture = gCourseMenu->background->image;
  ASSERT_TRUE(marvenPicture && marvenPicture->loaded);
  EXPECT_EQ(marvenPicture->width, kCoursePictureWidth);
  gCurrentScreen->Idle();
  WriteScreen(std::getenv("FM_COURSE_MENU_SHOT"));
  ASSERT_TRUE(Key('n'));
  EXPECT_STREQ(gGame->header.courseEntry.folder, mkdata::kFixtureCourse);
  EXPECT_TRUE(gCourseMenu->installButton->Enabled());
  Key('n');
  EXPECT_STREQ(gGame->header.courseEntry.folder, "MARVEN") << "past the last course, the first";

  // COURSE CD, OK: the disc's course becomes current.
  ASSERT_TRUE(Key('c'));
  ASSERT_NE(dynamic_cast<ChangeDiscDialog*>(gCurrentScreen), nullptr);
  OnChangeDiscOk(nullptr);
  EXPECT_EQ(gCurrentScreen, gCourseMenu);
  EXPECT_STREQ(gGame->header.courseEntry.folder, mkdata::kFixtureCourse);
  EXPECT_TRUE(gCourseMenu->installButton->Enabled());

  // COURSE CD, CANCEL: the course of before, again.
  Key('n');
  ASSERT_STREQ(gGame->header.courseEntry.folder, "MARVEN");
  ASSERT_TRUE(Key('c'));
  OnChangeDiscCancel(nullptr);
  EXPECT_EQ(gCurrentScreen, gCourseMenu);
  EXPECT_STREQ(gGame->header.courseEntry.folder, "MARVEN");
  EXPECT_STREQ(gCourseBeforeDisc, "MARVEN");
}

TEST_F(InstallMenus, TheDiscsCourseBringsItsOwnFieldOfProfessionalsAndMarvenTheFirstBack) {
  const ProStats marvenPro = *GetProStats(kGenericGolfers);
  const int32_t marvenGolfers = GetProfileGolferCount();
  const ProStats& second = AltGolferProfiles().stats[0];
  ASSERT_NE(std::memcmp(&marvenPro, &second, sizeof second), 0) << "the two fields differ";

  ASSERT_EQ(SetCurrentCourse(&gGame->header, mkdata::kFixtureCourse, 0), 1);
  EXPECT_EQ(GetProfileGolferCount(), kGenericGolfers + AltGolferProfiles().header[1]);
  ASSERT_NE(GetProStats(kGenericGolfers), nullptr);
  EXPECT_EQ(GetProStats(kGenericGolfers)->drivingDistance, second.drivingDistance);
  EXPECT_EQ(std::memcmp(GetProStats(kGenericGolfers), &second, sizeof second), 0);
  EXPECT_EQ(gGolferProfiles.figure[kGenericGolfers][5], AltGolferProfiles().figure[kGenericGolfers][5]);

  ASSERT_EQ(SetCurrentCourse(&gGame->header, "MARVEN", 0), 1);
  EXPECT_EQ(GetProfileGolferCount(), marvenGolfers);
  EXPECT_EQ(std::memcmp(GetProStats(kGenericGolfers), &marvenPro, sizeof marvenPro), 0);
}

// Saved shots written by the builder into the installation's SAVESHOT.
class HighlightsMenuTest : public InstallMenus {
 protected:
  void PutShot(const std::string& file, const std::string& description) {
    mkdata::SavedShotFacts s;
    s.fileName = file;
    s.description = description;
    s.courseFolder = "MARVEN";
    s.hole = 4;
    s.displayName = "Ann";
    fs::create_directories(Home() / kSavedShotFolder);
    ASSERT_TRUE(mkdata::writebytesfile((Home() / kSavedShotFolder / file).string(), mkdata::savedshotbytes(s)));
  }
  static std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int32_t r = 0; gHighlightsMenu && r < gHighlightsMenu->shots->Count(); ++r) {
      char text[kListTextBytes];
      gHighlightsMenu->shots->GetItemText(r, text, sizeof text);
      out.push_back(text);
    }
    return out;
  }
  bool ShotThere(const std::string& file) const { return fs::exists(Home() / kSavedShotFolder / file); }
};

TEST_F(HighlightsMenuTest, ListsTheShotsAndDeletesOnlyAfterYesUntilTheLastClosesIt) {
  PutShot("SHOT0001.DAT", "Long drive");
  PutShot("SHOT0002.DAT", "Chip in");
  PutShot("SHOT0003.DAT", "Eagle putt");
  OpenHighlightsMenu();
  ASSERT_EQ(gCurrentScreen, gHighlightsMenu);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Long drive", "Chip in", "Eagle putt"}));
  EXPECT_STREQ(gHighlightsMenu->details[0], "Long drive");
  gCurrentScreen->Idle();
  WriteScreen(std::getenv("FM_HIGHLIGHTS_MENU_SHOT"));
  EXPECT_NE(std::string(gHighlightsMenu->details[1]).find("HOLE 5"), std::string::npos);

  // The last row, asked about: no keeps it, yes deletes it and the new
  // last row is chosen.
  gHighlightsMenu->SelectShot(2);
  EXPECT_STREQ(gHighlightsMenu->shotName, "SHOT0003.DAT");
  ASSERT_TRUE(Key('d'));
  ASSERT_TRUE(NoticeUp());
  ConfirmDialog::OnCancel(nullptr);
  EXPECT_TRUE(ShotThere("SHOT0003.DAT"));
  ASSERT_TRUE(Key('d'));
  ConfirmDialog::OnOk(nullptr);
  EXPECT_FALSE(ShotThere("SHOT0003.DAT"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Long drive", "Chip in"}));
  EXPECT_EQ(gHighlightsMenu->shots->current, 1);
  EXPECT_STREQ(gHighlightsMenu->shotName, "SHOT0002.DAT");

  ASSERT_TRUE(Key('d'));
  ConfirmDialog::OnOk(nullptr);
  ASSERT_TRUE(Key('d'));
  ConfirmDialog::OnOk(nullptr);
  EXPECT_FALSE(ShotThere("SHOT0001.DAT"));
  EXPECT_EQ(gHighlightsMenu, nullptr) << "the last shot gone closes the menu";
  EXPECT_NE(gCurrentScreen, nullptr) << "the main menu";
  EXPECT_EQ(GetSavedShotCount(), 0u);
}

TEST_F(HighlightsMenuTest, AFileThatIsNoShotsNameIsNeitherListedNorDeleted) {
  // A file of the folder that begins like a shot but is not named like one
  // (a copy a killed save left, say): the list is only of shots' names.
  PutShot("NOTES.TXT", "Odd one");
  PutShot("SHOT0001.DAT", "Long drive");
  OpenHighlightsMenu();
  ASSERT_EQ(gCurrentScreen, gHighlightsMenu);
  ASSERT_EQ(Rows(), std::vector<std::string>{"Long drive"});
  ASSERT_TRUE(Key('d'));
  ConfirmDialog::OnOk(nullptr);
  EXPECT_FALSE(ShotThere("SHOT0001.DAT"));
  EXPECT_TRUE(ShotThere("NOTES.TXT"));
}

// Saved games written by the builder into the installation's "Games".
class SavedGamesMenuTest : public InstallMenus {
 protected:
  void PutGame(const std::string& file, uint16_t type, uint16_t hole, uint32_t time, const char* course = "MARVEN") {
    mkdata::SavedGameFacts s;
    s.gameType = type;
    s.hole = uint16_t(hole - 1);
    s.holeCount = 18;
    s.course = {course, os::INSTALL_LABEL, "Marven Bay"};
    mkdata::GolferFacts& g = s.roster.players[0];
    g.flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    g.name = "Ann";
    g.bag = kDefaultBag;
    g.viewOptions = DEFAULT_VIEW_OPTIONS;
    s.savedTime = time;
    fs::create_directories(Home() / kSavedGameFolder);
    ASSERT_TRUE(mkdata::writebytesfile((Home() / kSavedGameFolder / file).string(), mkdata::savedgamebytes(s)));
  }
  static std::vector<std::string> Card() {
    char lines[10][96];
    SavedGameCardLines(lines, 10);
    std::vector<std::string> out;
    for (auto& l : lines) out.push_back(l);
    return out;
  }
  static bool Shown(CaptionButton* b) { return b && b->Visible() && b->Enabled(); }
  bool GameThere(const std::string& file) const { return fs::exists(Home() / kSavedGameFolder / file); }
  void SetUp() override {
    InstallMenus::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
    held_ = gGame;
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
    InstallMenus::TearDown();
  }
  Game* held_ = nullptr;
};

// 2001-07-01 12:00 UTC: a time stamp whose years since 1900 are 101.
constexpr uint32_t k2001 = 993988800u;

TEST_F(SavedGamesMenuTest, StepsThroughThreeGamesDeletesTheMiddleOneAndShowsTheFullYear) {
  PutGame("game0001.dat", GAME_TYPE_STROKE, 3, k2001);
  PutGame("game0002.dat", GAME_TYPE_SKINS, 5, k2001);
  PutGame("game0003.dat", GAME_TYPE_TOURNAMENT, 10, k2001);
  OpenSavedGamesMenu();
  ASSERT_EQ(gCurrentScreen, gSavedGamesMenu);
  EXPECT_EQ(gSavedGamesKeptGame, held_);
  EXPECT_EQ(gSavedGameCount, 3);
  EXPECT_EQ(Card()[0], "GAME 1 OF 3");
  EXPECT_EQ(Card()[1], "7/1/2001") << "the year in full, never 101";
  EXPECT_EQ(Card()[2], "STROKE PLAY - HOLE #3");
  EXPECT_EQ(Card()[4], "HOLE 1 2 3 4 5 6 7 8 9");
  EXPECT_EQ(Card()[5], "ANN - - - - - - - - -") << "no strokes yet";
  gCurrentScreen->Idle();
  WriteScreen(std::getenv("FM_SAVED_GAMES_MENU_SHOT"));
  EXPECT_FALSE(Shown(gSavedGamesMenu->previousButton));
  EXPECT_TRUE(Shown(gSavedGamesMenu->nextButton));

  ASSERT_TRUE(Key('n'));
  EXPECT_EQ(Card()[0], "GAME 2 OF 3");
  EXPECT_EQ(Card()[2], "SKINS GAME - HOLE #5");
  Key('n');
  EXPECT_EQ(Card()[0], "GAME 3 OF 3");
  EXPECT_EQ(Card()[1], "7/1/2001  ROUND 1");
  EXPECT_FALSE(Shown(gSavedGamesMenu->nextButton));
  EXPECT_TRUE(Shown(gSavedGamesMenu->previousButton));
  Key('n');
  EXPECT_EQ(gSavedGameIndex, 3) << "nothing past the last";
  ASSERT_TRUE(Key('p'));
  EXPECT_EQ(Card()[0], "GAME 2 OF 3");

  // DELETE asks: no keeps the game, yes removes it and shows the next.
  ASSERT_TRUE(Key('d'));
  ASSERT_TRUE(NoticeUp());
  ConfirmDialog::OnCancel(nullptr);
  EXPECT_TRUE(GameThere("game0002.dat"));
  ASSERT_TRUE(Key('d'));
  ConfirmDialog::OnOk(nullptr);
  EXPECT_FALSE(GameThere("game0002.dat"));
  EXPECT_TRUE(GameThere("game0001.dat"));
  EXPECT_TRUE(GameThere("game0003.dat"));
  EXPECT_EQ(gCurrentScreen, gSavedGamesMenu);
  EXPECT_EQ(Card()[0], "GAME 2 OF 2");
  EXPECT_EQ(gGame->gameType, GAME_TYPE_TOURNAMENT);

  // Back: the kept game again.
  Key(KEY_ESCAPE);
  EXPECT_EQ(gSavedGamesMenu, nullptr);
  EXPECT_EQ(gGame, held_);
}

TEST_F(SavedGamesMenuTest, ResumeAsksForTheDiscOfACourseNotInstalledAndPlaysAnInstalledOne) {
  PutGame("game0001.dat", GAME_TYPE_STROKE, 3, k2001, "NOWHERE");
  AnswerBox();  // should a notice come
  OpenSavedGamesMenu();
  ASSERT_EQ(gCurrentScreen, gSavedGamesMenu) << "the game of a course not installed loads";
  ASSERT_TRUE(Key('r'));
  EXPECT_NE(dynamic_cast<ChangeDiscDialog*>(gCurrentScreen), nullptr) << "the course is on no disc";
  OnChangeDiscCancel(nullptr);
  EXPECT_EQ(gCurrentScreen, gSavedGamesMenu);
  Key(KEY_ESCAPE);
  EXPECT_EQ(gGame, held_);

  PutGame("game0002.dat", GAME_TYPE_STROKE, 3, k2001);
  fs::remove(Home() / kSavedGameFolder / "game0001.dat");
  AnswerBox();
  OpenSavedGamesMenu();
  ASSERT_EQ(gCurrentScreen, gSavedGamesMenu);
  Game* saved = gGame;
  ASSERT_TRUE(Key('r'));
  EXPECT_EQ(gSavedGamesMenu, nullptr);
  EXPECT_EQ(gGame, saved) << "the saved game is played";
  EXPECT_EQ(gGame->header.currentHole, 2);
  EXPECT_EQ(gSavedGamesKeptGame, nullptr);
}

TEST_F(SavedGamesMenuTest, NoGameThatLoadsLeavesTheMenuWithItsNotice) {
  fs::create_directories(Home() / kSavedGameFolder);
  std::ofstream(Home() / kSavedGameFolder / "game0001.dat") << "not a game";
  AnswerBox();
  Watch();
  OpenSavedGamesMenu();
  EXPECT_EQ(gSavedGamesMenu, nullptr);
  EXPECT_TRUE(Boxed("All saved games are wrong version!"));
  EXPECT_EQ(gGame, held_);
}

}  // namespace
