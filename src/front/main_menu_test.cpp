// The main menu, the modes and courses screens over the built installation
// on the live 800 x 600 screen: the panel's title, the default round's
// set-up, the demonstration and its end, the screens' choices and the last
// game's file.
#include "front/main_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "round/game/course_folders.h"
#include "app/ui/image_button.h"
#include "app/ui/scroll_list.h"
#include "app/ui/text_control.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "course/load/course_list.h"
#include "app/util/file_spec.h"
#include "course/load/scorecard.h"
#include "front/course_dat.h"
#include "front/courses_screen.h"
#include "front/front_testing.h"
#include "front/front_text.h"
#include "front/modes_screen.h"
#include "front/tee_off.h"
#include "os/files.h"
#include "os/msgbox.h"
#include "os/time.h"
#include "os/window.h"
#include "round/files/golfer_file.h"
#include "round/files/saved_game.h"
#include "round/game/game.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "tests/support/temp_dir.h"
#include "tests/support/paths.h"

namespace {

class MainMenuTest : public fronttest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    LoadDefaultGolferProfiles();
    if (GetCourseCount() == 0) {
      ASSERT_EQ(BuildCourseList(), ERR_NONE);
    }
    ASSERT_GE(FindCourse("MARVEN"), 0);
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes.push_back(text ? text : "");
      return 1;
    });
    gDemoMode = 0;
    gNoDemo = 0;
    ASSERT_EQ(CreateGame(GAME_TYPE_PRACTICE), 1);
    gGame->ChooseCourse();
    SetCourseDataPaths();
    savedInstall_ = gInstallDir;
    setenv("FAIRMOOR_DISC", (std::string(fmtest::DataDir()) + "/no-disc").c_str(), 1);
  }
  void TearDown() override {
    Screen* s = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete s;
    DrainClicks();
    delete gGame;
    gGame = nullptr;
    gDemoMode = 0;
    gNoDemo = 0;
    gInstallDir = savedInstall_;
    os::setmessageboxcapture({});
    unsetenv("FAIRMOOR_DISC");
    DialogTest::TearDown();
  }
  // The install folder is the data set's own: the last game goes to a
  // folder of the test's instead, the "disc" drive's (the courses are not
  // found there).
  void SaveIntoTestFolder() {
    setenv("FAIRMOOR_DISC", tmp.path().c_str(), 1);
    gInstallDir = FileSpec{};
    std::strcpy(gInstallDir.root, "D:\\");
    ASSERT_EQ(FileSpec::SetVolumeLabel(&gInstallDir, os::DISC_LABEL), ERR_NONE);
    ASSERT_TRUE(FileSpec::ResolveVolume(&gInstallDir));
  }
  static void DrainClicks() {
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, WM_DEFERRED_CLICK, WM_DEFERRED_CLICK, os::PM_REMOVE)) {
    }
  }
  // A stroke game of the default golfer and a second human, as the modes
  // and golfers screens would leave it.
  static void PrepareStrokeGame(uint16_t holes, uint16_t first) {
    ASSERT_TRUE(SetUpDefaultRound());
    ASSERT_EQ(CreateGame(GAME_TYPE_STROKE), 1);
    gGame->header.holeCount = holes;
    gGame->header.firstHole = gGame->header.currentHole = first;
  }
  MainMenuScreen* Menu() { return dynamic_cast<MainMenuScreen*>(gCurrentScreen); }
  // A course "LONGTITLE" of a title too long for any one line, on the disc
  // beside the installed course, until the returned guard goes.
  static constexpr const char* kLongTitle =
      "The Hollow Glen Golf and Country Club of the Western Highlands Championship Links";
  struct DiscCourse {
    ~DiscCourse() {
      unsetenv("FAIRMOOR_DISC");
      BuildCourseList();
    }
  };
  void AddLongTitledCourse() {
    const std::string folder = tmp.path() + "/QRFPRO/DATA/COURSES/LONGTITLE";
    std::filesystem::create_directories(folder);
    std::string text = "1 18\r\n0 0\r\n";
    for (int h = 0; h < 18; ++h) text += "100 100\r\n";
    text += std::string("LONGTITLE\r\n") + kLongTitle + "\r\nA description.\r\n";
    std::ofstream(folder + "/COURSE.DAT", std::ios::binary) << text;
    setenv("FAIRMOOR_DISC", tmp.path().c_str(), 1);
    ASSERT_EQ(BuildCourseList(), ERR_NONE);
    ASSERT_GE(FindCourse("LONGTITLE"), 0);
  }
  std::string Title() {
    char buffer[256] = "unchanged";
    FormatGameTitle(buffer);
    return buffer;
  }
  static std::vector<uint16_t> DrawnPixels() { return Pixels(Drawn()); }

  fmtest::TempDir tmp{"fm-mainmenu"};
  std::vector<std::string> boxes;
  FileSpec savedInstall_{};
};

TEST_F(MainMenuTest, ThePanelsTitleFollowsTheModeAndItsLength) {
  struct Case {
    uint16_t type, holes, first, rounds;
    const char* title;
  } cases[] = {
      {GAME_TYPE_STROKE, 18, 9, 1, "Stroke Play -- All 18"},
      {GAME_TYPE_STROKE, 9, 0, 1, "Stroke Play -- Front 9"},
      {GAME_TYPE_STROKE, 9, 9, 1, "Stroke Play -- Back 9"},
      {GAME_TYPE_SKINS, 18, 0, 1, "Skins Game -- All 18"},
      {GAME_TYPE_SKINS, 9, 9, 1, "Skins Game -- Back 9"},
      {GAME_TYPE_PRACTICE, 1, 8, 1, "Practice"},
      {GAME_TYPE_TOURNAMENT, 18, 0, 1, "Tournament -- 1 round"},
      {GAME_TYPE_TOURNAMENT, 18, 0, 2, "Tournament -- 2 rounds"},
      {GAME_TYPE_TOURNAMENT, 18, 0, 3, "Tournament -- 4 rounds"},
      {GAME_TYPE_TOURNAMENT, 18, 0, 4, "Tournament -- 4 rounds"},
      {GAME_TYPE_SHOOTOUT, 3, 0, 1, "Shoot-Out -- 3 holes"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(CreateGame(c.type), 1);
    gGame->header.holeCount = c.holes;
    gGame->header.firstHole = c.first;
    gGame->header.rounds = c.rounds;
    EXPECT_EQ(Title(), c.title) << c.type << " " << c.holes << " " << c.first << " " << c.rounds;
  }
  gGame->gameType = 9;
  EXPECT_EQ(Title(), "unchanged");
}

TEST_F(MainMenuTest, TheDefaultRoundIsOnePracticeHoleForTheDefaultGolfer) {
  Roster* roster = gGame->roster;
  for (int i = 0; i < kRosterSlots; ++i) roster->GetPlayer(i)->flags |= GOLFER_ACTIVE;
  ASSERT_TRUE(SetUpDefaultRound());
  Game* g = gGame;
  EXPECT_EQ(g->gameType, GAME_TYPE_PRACTICE);
  EXPECT_EQ(static_cast<PracticeGame*>(g)->holeMask, 0x100u);
  EXPECT_EQ(g->header.holeCount, 1);
  EXPECT_EQ(g->header.currentHole, 8);
  EXPECT_EQ(g->header.firstHole, 8);
  EXPECT_STREQ(g->header.courseEntry.folder, "MARVEN");
  const ::Player* first = g->roster->GetPlayer(0);
  EXPECT_TRUE(first->flags & GOLFER_ACTIVE);
  EXPECT_TRUE(first->IsHuman());
  EXPECT_FALSE(first->flags & GOLFER_OUT);
  EXPECT_EQ(first->golferId, kDefaultRoundGolferId);
  EXPECT_STREQ(first->name, kDefaultGolferName);
  for (int i = 1; i < kRosterSlots; ++i) EXPECT_FALSE(g->roster->GetPlayer(i)->flags & GOLFER_ACTIVE) << i;
  EXPECT_EQ(g->header.currentPlayer, 0);

  // Without the default course in the list the game keeps its own.
  std::strcpy(g->header.courseEntry.folder, "ELSEWHERE");
  FreeCourseList();
  ASSERT_TRUE(SetUpDefaultRound());
  EXPECT_STREQ(gGame->header.courseEntry.folder, "ELSEWHERE");
  ASSERT_EQ(BuildCourseList(), ERR_NONE);
}

TEST_F(MainMenuTest, TheMenuShowsTheGameOnItsPanelAndTheMarvenButton) {
  PrepareStrokeGame(18, 0);
  OpenMainMenu();
  MainMenuScreen* menu = Menu();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(gTeeButton, nullptr);
  // Five pictures and four words, in the focus order of the menu.
  int images = 0, texts = 0;
  for (uint32_t i = 0; Control* c = menu->ControlAt(i); ++i) {
    if (dynamic_cast<ImageButton*>(c)) ++images;
    if (auto* t = dynamic_cast<TextControl*>(c)) {
      EXPECT_STREQ(t->text, FrontEndTextTable[29 + texts]);
      ++texts;
    }
  }
  EXPECT_EQ(images, 5);
  EXPECT_EQ(texts, 4);
  // The panel has white letters on it now; blank, it has none.
  const auto whiteIn = [](const std::vector<uint16_t>& px, const Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += px[size_t(y) * fronttest::kW + x] == 0xFFFF;
    return n;
  };
  const Rect lines{kTodaysGameTextX, kTodaysGameTextY, 650, 380};
  EXPECT_GT(whiteIn(DrawnPixels(), lines), 200) << "the title, the course and the golfer";
  EXPECT_EQ(whiteIn(Pixels(EraseBuffer()), lines), 0) << "the clean panel";
  // The course button's picture is the default course's own ("MARVEN BAY").
  std::strcpy(gGame->header.courseEntry.folder, "marven");
  OpenMainMenu();
  ImageButton* course = dynamic_cast<ImageButton*>(Menu()->ControlAt(1));
  ASSERT_NE(course, nullptr);
  ASSERT_NE(course->normalImage, nullptr);
  EXPECT_GT(course->normalImage->frameCount, 0) << "butmarve.fsh";
}

// Every active golfer has a line of its own on the panel, however wide its
// name: a name too wide for the room beside "With golfers: " is shortened,
// never left out.
TEST_F(MainMenuTest, EveryGolferOfTheGameHasALineOnThePanel) {
  struct Case {
    const char* names[kRosterSlots];
  } cases[] = {
      {{"Ashcombe", "Marsh", nullptr, nullptr}},
      {{"Ashcombe", "Penhallow Rowe", "Marsh", nullptr}},
      {{"WWWWWWWWWWWWWWW", "Ashcombe", "MMMMMMMMMMMMMMM", nullptr}},
  };
  for (const Case& c : cases) {
    PrepareStrokeGame(18, 0);
    int golfers = 0;
    for (int i = 0; i < kRosterSlots; ++i) {
      ::Player* p = gGame->roster->GetPlayer(i);
      p->flags &= ~GOLFER_ACTIVE;
      if (!c.names[i]) continue;
      std::snprintf(p->name, sizeof p->name, "%s", c.names[i]);
      p->flags |= GOLFER_ACTIVE;
      ++golfers;
    }
    OpenMainMenu();
    ASSERT_NE(Menu(), nullptr);
    // Bands of rows with white letters across the panel below its title
    // bar, the tee's picture left out: the title, the course, then one per
    // golfer (the first beside "With golfers: ").
    ASSERT_NE(gTeeButton, nullptr);
    const Rect tee = *gTeeButton->GetRectPtr();
    const std::vector<uint16_t> px = DrawnPixels();
    int bands = 0;
    bool inBand = false;
    for (int y = kTodaysGameTextY; y < kTodaysGamePanel.bottom; ++y) {
      bool white = false;
      for (int x = kTodaysGameTextX; x < kTodaysGamePanel.right && !white; ++x)
        white = px[size_t(y) * fronttest::kW + x] == 0xFFFF &&
                !(x >= tee.left && x < tee.right && y >= tee.top && y < tee.bottom);
      if (white && !inBand) ++bands;
      inBand = white;
    }
    EXPECT_EQ(bands, 2 + golfers) << c.names[0] << " " << c.names[1];
  }
}

// A course title too long for the panel is cut to the lines the golfers
// leave: "With golfers: " with the first name, a line for each other golfer,
// and nothing below the panel.
TEST_F(MainMenuTest, ALongCourseTitleLeavesEveryGolferALine) {
  const char* const names[] = {"Ashcombe", "Marsh", "Keller"};
  const DiscCourse gone;
  AddLongTitledCourse();
  for (int golfers = 1; golfers <= 3; ++golfers) {
    SCOPED_TRACE(golfers);
    PrepareStrokeGame(18, 0);
    if (golfers == 1) gGame->gameType = GAME_TYPE_PRACTICE;
    for (int i = 0; i < kRosterSlots; ++i) {
      ::Player* p = gGame->roster->GetPlayer(i);
      p->flags &= ~GOLFER_ACTIVE;
      if (i >= golfers) continue;
      std::snprintf(p->name, sizeof p->name, "%s", names[i]);
      p->flags |= GOLFER_ACTIVE;
    }
    ASSERT_TRUE(SetCurrentCourse(&gGame->header, "LONGTITLE", 0));
    OpenMainMenu();
    ASSERT_STREQ(gGame->header.courseEntry.name, kLongTitle);
    ASSERT_NE(Menu(), nullptr);
    ASSERT_NE(gTeeButton, nullptr);
    SetFfnFont(Menu()->font, &Drawn(), kAlignLeft, 0xFFFF, 0, 0, 1);
    const int32_t namesX = kTodaysGameTextX + GetTextWidth(FrontEndTextTable[24], 255);
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
    const Rect tee = *gTeeButton->GetRectPtr();
    const std::vector<uint16_t> px = DrawnPixels();
    auto white = [&](int y, int from, int to) {
      for (int x = from; x < to; ++x)
        if (px[size_t(y) * fronttest::kW + x] == 0xFFFF && !(x >= tee.left && x < tee.right && y >= tee.top && y < tee.bottom))
          return true;
      return false;
    };
    // Bands of rows with white letters: whether each has letters left and
    // right of where the names start.
    struct Band {
      bool left = false, right = false;
    };
    std::vector<Band> bands;
    bool inBand = false, below = false;
    for (int y = kTodaysGameTextY; y < kTodaysGamePanel.bottom + 40; ++y) {
      const bool l = white(y, kTodaysGameTextX, namesX), r = white(y, namesX, kTodaysGamePanel.right);
      if ((l || r) && !inBand) bands.push_back({});
      if (l || r) {
        below |= y >= kTodaysGamePanel.bottom;
        bands.back().left |= l;
        bands.back().right |= r;
      }
      inBand = l || r;
    }
    EXPECT_FALSE(below) << "letters below the panel";
    ASSERT_GE(bands.size(), size_t(2 + golfers));
    const Band& label = bands[bands.size() - size_t(golfers)];
    EXPECT_TRUE(label.left && label.right) << "With golfers: and the first name";
    for (size_t k = bands.size() - size_t(golfers) + 1; k < bands.size(); ++k)
      EXPECT_TRUE(bands[k].right && !bands[k].left) << "a name's line";
  }
}

// The tee's animation repaints its rectangle: a line of text that reaches
// into it loses what lies there ("Ashcombe" read "Ashcompe" below a title
// of one line with four golfers). Every line that comes into the tee's
// columns starts below it, for every mode and number of golfers, and each
// golfer keeps a line.
TEST_F(MainMenuTest, NoLineOfThePanelReachesIntoTheTee) {
  const char* const names[kRosterSlots] = {"Ashcombe", "Marsh", "Keller", "Vale"};
  struct Case {
    uint16_t type, rounds;
    int golfers;
  } cases[] = {
      {GAME_TYPE_PRACTICE, 1, 1},   {GAME_TYPE_PRACTICE, 1, 2},   {GAME_TYPE_PRACTICE, 1, 3},
      {GAME_TYPE_PRACTICE, 1, 4},   {GAME_TYPE_STROKE, 1, 4},     {GAME_TYPE_SKINS, 1, 4},
      {GAME_TYPE_TOURNAMENT, 4, 4}, {GAME_TYPE_TOURNAMENT, 1, 2},
  };
  for (const Case& c : cases) {
    PrepareStrokeGame(18, 0);
    ASSERT_EQ(CreateGame(c.type), 1);
    gGame->header.rounds = c.rounds;
    for (int i = 0; i < kRosterSlots; ++i) {
      ::Player* p = gGame->roster->GetPlayer(i);
      p->flags &= ~GOLFER_ACTIVE;
      if (i >= c.golfers) continue;
      std::snprintf(p->name, sizeof p->name, "%s", names[i]);
      p->flags |= GOLFER_ACTIVE;
    }
    OpenMainMenu();
    ASSERT_NE(Menu(), nullptr);
    ASSERT_NE(gTeeButton, nullptr);
    const Rect tee = *gTeeButton->GetRectPtr();
    const std::vector<uint16_t> px = DrawnPixels();
    // Bands of rows with white letters outside the tee's rectangle; a band
    // with letters in the tee's columns must start at or below its bottom.
    int bands = 0, top = 0;
    bool inBand = false, underTee = false;
    for (int y = kTodaysGameTextY; y <= kTodaysGamePanel.bottom; ++y) {
      bool white = false, teeColumns = false;
      for (int x = kTodaysGameTextX; y < kTodaysGamePanel.bottom && x < kTodaysGamePanel.right; ++x) {
        if (x >= tee.left && x < tee.right && y >= tee.top && y < tee.bottom) continue;
        if (px[size_t(y) * fronttest::kW + x] != 0xFFFF) continue;
        white = true;
        teeColumns = teeColumns || (x >= tee.left && x < tee.right);
      }
      if (white && !inBand) {
        ++bands;
        top = y;
        underTee = false;
      }
      underTee = underTee || teeColumns;
      if (inBand && !white) {
        EXPECT_FALSE(underTee && top < tee.bottom)
            << "type " << c.type << ", " << c.golfers << " golfers: the line at " << top
            << " reaches into the tee, which ends at " << tee.bottom;
      }
      inBand = white;
    }
    // A title too wide beside the tee wraps there into a line more.
    EXPECT_GE(bands, 2 + c.golfers) << "type " << c.type << ", " << c.golfers << " golfers";
    EXPECT_LE(bands, 3 + c.golfers) << "type " << c.type << ", " << c.golfers << " golfers";
  }
}

TEST_F(MainMenuTest, TheDemonstrationWaitsTwoQuietMinutesAndItsEndBringsBackTheGame) {
  PrepareStrokeGame(9, 9);
  OpenMainMenu();
  MainMenuScreen* menu = Menu();
  ASSERT_NE(menu, nullptr);
  const uint32_t opened = gTickNow;
  gLastInputTime = opened;
  // Not before the deadline, nor while the player moved lately.
  for (uint32_t at : {opened + 1000, opened + kDemoDelayMs}) {
    gTickNow = at;
    menu->Idle();
    EXPECT_EQ(gDemoMode, 0) << at - opened;
  }
  gLastInputTime = opened + 60000;
  gTickNow = opened + kDemoDelayMs + 1000;
  menu->Idle();
  EXPECT_EQ(gDemoMode, 0) << "input a minute ago";
  // Never with /NODEMO.
  gNoDemo = 1;
  gTickNow = opened + 4 * kDemoDelayMs;
  menu->Idle();
  EXPECT_EQ(gDemoMode, 0);
  gNoDemo = 0;
  DrainClicks();
  EXPECT_TRUE(menu->Idle());
  ASSERT_EQ(gDemoMode, 1);
  // Its own set-up: a professional alone on one practice hole, and the tee
  // fires by a posted click.
  EXPECT_EQ(gGame->gameType, GAME_TYPE_PRACTICE);
  EXPECT_EQ(gGame->header.holeCount, 1);
  const uint16_t hole = gGame->header.currentHole;
  EXPECT_LT(hole, 18);
  EXPECT_EQ(static_cast<PracticeGame*>(gGame)->holeMask, 1u << hole);
  const ::Player* pro = gGame->roster->GetPlayer(0);
  EXPECT_TRUE(pro->flags & GOLFER_ACTIVE);
  EXPECT_FALSE(pro->IsHuman());
  EXPECT_GE(pro->golferId, 4);
  os::Msg m;
  ASSERT_TRUE(os::peekmessage(&m, gMainWindow, WM_DEFERRED_CLICK, WM_DEFERRED_CLICK, os::PM_REMOVE));
  EXPECT_EQ(m.wp, DEFERRED_CLICK_FIRE);
  EXPECT_EQ(m.lp, os::lparam(gTeeButton));
  // The press that ends it: the menu again, with the game prepared before.
  LeaveRoundOrExit();
  EXPECT_EQ(gDemoMode, 0);
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_STROKE);
  EXPECT_EQ(gGame->header.holeCount, 9);
  EXPECT_EQ(gGame->header.firstHole, 9);
  const ::Player* back = gGame->roster->GetPlayer(0);
  EXPECT_TRUE(back->IsHuman());
  EXPECT_STREQ(back->name, kDefaultGolferName);
  EXPECT_EQ(gQuitRequested, 0);
}

TEST_F(MainMenuTest, AFailedSaveOfTheLastGameKeepsTheFileThatWasThere) {
  PrepareStrokeGame(18, 0);
  SaveIntoTestFolder();
  SaveLastGame();
  const std::string path = tmp.path() + "/LastGame.dat";
  const auto read = [&] {
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
  };
  const std::vector<char> before = read();
  ASSERT_FALSE(before.empty());
  gGame->header.holeCount = 9;
  os::setrenamefault(true);
  SaveLastGame();
  os::setrenamefault(false);
  EXPECT_EQ(read(), before);
  for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
    EXPECT_EQ(e.path().filename(), "LastGame.dat") << "no temporary left";
}

// ---- entering and returning

// The last game goes to the test's folder, which also holds the course's
// descriptor as an installation would.
class MenuEntry : public MainMenuTest {
 protected:
  void SetUp() override {
    MainMenuTest::SetUp();
    // The course's card block of an earlier test went with its memory.
    gScorecardData = 0;
    SaveIntoTestFolder();
    const std::string folder = tmp.path() + "/DATA/COURSES/MARVEN";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(fmtest::DataDir()) + "/DATA/COURSES/MARVEN/COURSE.DAT", folder + "/COURSE.DAT");
    last_ = tmp.path() + "/LastGame.dat";
  }
  std::vector<char> Last() const {
    std::ifstream f(last_, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
  }
  // A single-player stroke game of the back nine saved as the last game,
  // the set-up a network game must leave behind it; its file's bytes.
  std::vector<char> SaveSinglePlayerSetUp() {
    PrepareStrokeGame(9, 9);
    SaveLastGame();
    return Last();
  }
  // A network stroke game of all 18 ends, back to the main menu.
  static void EndANetworkStrokeGame() {
    ASSERT_EQ(CreateGame(GAME_TYPE_STROKE), 1);
    gGame->header.holeCount = 18;
    gGame->header.firstHole = 0;
    gGame->SetNetworkGame(1);
    ReturnToMainMenu();
  }
  std::string last_;
};

TEST_F(MenuEntry, StartUpSettlesTheGameWritesTheLastGameAndReadsTheCourse) {
  PrepareStrokeGame(9, 9);
  gGame->header.currentHole = 14;
  gGame->header.currentRound = 1;
  gGame->roundRunning = 1;
  gDemoMode = 1;
  gCourseDescription[0] = 0;
  EnterMainMenuAtStartup();
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(gDemoMode, 0);
  EXPECT_EQ(gGame->roundRunning, 0);
  EXPECT_EQ(gGame->header.currentHole, 9);
  EXPECT_EQ(gGame->header.currentRound, 0);
  EXPECT_FALSE(Last().empty()) << "LastGame.dat written";
  EXPECT_GT(std::strlen(gCourseDescription), 20u) << "the course's description read";
  EXPECT_GT(gCourseMapPos[8].x, 0);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(MenuEntry, AfterANetworkGameTheSinglePlayerSetUpComesBackElseAPracticeGame) {
  const std::vector<char> saved = SaveSinglePlayerSetUp();
  ASSERT_FALSE(saved.empty());
  struct Case {
    const char* what;
    std::string file;  // "" keeps the saved one, "-" removes it
    uint32_t type;
  } cases[] = {{"the saved set-up", "", GAME_TYPE_STROKE},
               {"unreadable", "not a saved game", GAME_TYPE_PRACTICE},
               {"missing", "-", GAME_TYPE_PRACTICE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file == "-")
      std::filesystem::remove(last_);
    else if (!c.file.empty())
      std::ofstream(last_, std::ios::binary) << c.file;
    ASSERT_NO_FATAL_FAILURE(EndANetworkStrokeGame());
    ASSERT_NE(Menu(), nullptr);
    ASSERT_NE(gGame, nullptr);
    EXPECT_EQ(gGame->gameType, c.type);
    EXPECT_FALSE(gGame->IsNetworkGame());
    if (c.type == GAME_TYPE_STROKE) {
      EXPECT_EQ(gGame->header.holeCount, 9);
      EXPECT_EQ(gGame->header.firstHole, 9);
      EXPECT_EQ(Last(), saved) << "a network game never becomes the last game";
    } else {
      EXPECT_GE(gGame->roster->CountActive(), 1) << "somebody plays the practice game";
    }
  }
}

// The end of a round opens the main menu. A single game stays the game on
// its panel; after a network round the single-player set-up saved before
// it comes back, not the network game's golfers of other machines.
TEST_F(MenuEntry, TheEndOfARoundLeavesTheSinglePlayerSetUpOnTheMenu) {
  const std::vector<char> saved = SaveSinglePlayerSetUp();
  ASSERT_FALSE(saved.empty());
  struct Case {
    const char* what;
    int network;
    uint16_t holes, first;  // the game on the menu's panel after the round
  } cases[] = {{"a network round", 1, 9, 9}, {"a single round", 0, 18, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(CreateGame(GAME_TYPE_STROKE), 1);
    gGame->header.holeCount = 18;
    gGame->header.firstHole = 0;
    gGame->SetNetworkGame(c.network);
    LeaveRoundOrExit();
    ASSERT_NE(Menu(), nullptr);
    ASSERT_NE(gGame, nullptr);
    EXPECT_FALSE(gGame->IsNetworkGame());
    EXPECT_EQ(gGame->header.holeCount, c.holes);
    EXPECT_EQ(gGame->header.firstHole, c.first);
    if (c.network) {
      EXPECT_EQ(Last(), saved) << "a network game never becomes the last game";
    }
  }
}


// A single round that ends on the main menu is the menu's game from then
// on, and so the last game: a network game (or a replay) left later brings
// it back, not the older set-up saved before that round was played (at
// start-up, the default round's practice hole takes the menu while the
// set-up saved before it names a professional).
TEST_F(MenuEntry, ANetworkGameAfterASingleRoundBringsBackThatRoundsSetUp) {
  const std::vector<char> older = SaveSinglePlayerSetUp();
  ASSERT_FALSE(older.empty());
  // The practice hole 9 alone, as the default round plays it, ends.
  ASSERT_EQ(CreateGame(GAME_TYPE_PRACTICE), 1);
  gGame->header.holeCount = 1;
  gGame->header.firstHole = gGame->header.currentHole = 8;
  LeaveRoundOrExit();
  ASSERT_NE(Menu(), nullptr);
  EXPECT_NE(Last(), older) << "the round on the menu is the last game";
  // Then a network game is left.
  ASSERT_NO_FATAL_FAILURE(EndANetworkStrokeGame());
  ASSERT_NE(Menu(), nullptr);
  ASSERT_NE(gGame, nullptr);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_PRACTICE);
  EXPECT_EQ(gGame->header.holeCount, 1);
  EXPECT_EQ(gGame->header.firstHole, 8);
}
TEST_F(MenuEntry, ReturningFromASingleGameSavesItAsTheLastGame) {
  PrepareStrokeGame(18, 0);
  std::filesystem::remove(last_);
  ReturnToMainMenu();
  ASSERT_NE(Menu(), nullptr);
  EXPECT_FALSE(Last().empty());
  EXPECT_EQ(gGame->gameType, GAME_TYPE_STROKE);
}

// Who a round put out (the shoot-out's losers, a missed cut) is out of that
// round only: the game the menu keeps after it and the next mode made from
// it have every golfer playing again, with no error box and no professional
// filling the place of one who is out.
TEST_F(MenuEntry, TheGolfersARoundPutOutPlayTheNextGameSetUpOnTheMenu) {
  struct Case {
    const char* what;
    uint16_t played, next;
    int golfers;  // in the roster, slot 0 the person's
    uint32_t out;  // slots put out by the round, by bit
  } cases[] = {
      {"a shoot-out, then skins", GAME_TYPE_SHOOTOUT, GAME_TYPE_SKINS, 4, 0x7},
      {"a shoot-out, then another", GAME_TYPE_SHOOTOUT, GAME_TYPE_SHOOTOUT, 4, 0xE},
      {"a cut alone, then stroke play", GAME_TYPE_TOURNAMENT, GAME_TYPE_STROKE, 1, 0x1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    ASSERT_TRUE(SetUpDefaultRound());
    ASSERT_EQ(CreateGame(c.played), 1);
    for (int i = 1; i < c.golfers; ++i) {
      Golfer g;
      g.InitDefaults(uint32_t(kFirstProGolferId + i), 0);
      ASSERT_EQ(gGame->roster->GetPlayer(i)->InitFromGolfer(uint32_t(kFirstProGolferId + i), g), 0);
    }
    for (int i = 0; i < kRosterSlots; ++i)
      if (c.out & (1u << i)) gGame->roster->GetPlayer(i)->flags |= GOLFER_OUT;
    gGame->gameOver = 1;
    gExitAfterRound = 0;
    LeaveRoundOrExit();
    ASSERT_NE(Menu(), nullptr);

    OpenModesScreen();
    SelectMode(c.next);
    ApplyModes();
    ASSERT_NE(Menu(), nullptr);
    ASSERT_EQ(gGame->gameType, c.next);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    int active = 0;
    for (int i = 0; i < kRosterSlots; ++i) active += (gGame->roster->GetPlayer(i)->flags & GOLFER_ACTIVE) ? 1 : 0;
    EXPECT_EQ(active, c.golfers) << "nobody added";
    EXPECT_EQ(gGame->roster->CountActive(), c.golfers) << "all of them play";
  }
}

// A resumed saved game plays on the settings saved with it, and its golfer
// files are then read and written for their statistics only. Once its round
// has ended on the main menu it is the menu's game like any other: the
// golfers screen's choice reads each golfer's name and settings from the
// file again (else four chosen golfers came out nameless), and a golfer's
// changed settings are written.
TEST_F(MenuEntry, AResumedGameEndedOnTheMenuReadsAndWritesWholeGolferFilesAgain) {
  PrepareStrokeGame(18, 0);
  const FileSpec players = gPlayersDir;
  gPlayersDir = gInstallDir;
  ::Player tess;
  std::strcpy(tess.name, "Tess");
  tess.golferId = 2;
  tess.teeSet = 1;
  ASSERT_EQ(SaveGolferFile(&tess, 1), ERR_NONE);
  gGame->holeRestarted = 1;  // as resuming the saved game's hole leaves it
  gGame->roundRunning = 0;
  LeaveRoundOrExit();
  ASSERT_NE(Menu(), nullptr);
  ASSERT_NE(gGame, nullptr);

  ::Player chosen;
  ASSERT_EQ(LoadGolferFile(&chosen, "Tess"), ERR_NONE);
  EXPECT_STREQ(chosen.name, "Tess");
  EXPECT_EQ(chosen.golferId, 2);
  EXPECT_EQ(chosen.teeSet, 1);

  chosen.teeSet = 3;
  ASSERT_EQ(SaveGolferFile(&chosen, 0), ERR_NONE);
  ::Player back;
  ASSERT_EQ(LoadGolferFile(&back, "Tess"), ERR_NONE);
  EXPECT_EQ(back.teeSet, 3) << "the changed tee is kept";
  gPlayersDir = players;
}

// The two ways from a round back to the main menu: its end, and leaving it.
struct WayBack {
  const char* what;
  void (*leave)();
};
const WayBack kWaysBack[] = {{"the round ends", LeaveRoundOrExit}, {"the round is left", ReturnToMainMenu}};

// A game ended (or left) on a later hole or round is the set-up of the next
// one: the tee starts it on its first hole of its first round, as the
// menu's panel says, and the last game is saved so.
TEST_F(MenuEntry, AGameEndedOnALaterHoleStartsAgainOnItsFirstHole) {
  for (const WayBack& c : kWaysBack) {
    SCOPED_TRACE(c.what);
    PrepareStrokeGame(9, 0);
    gGame->header.rounds = 1;
    gGame->header.currentHole = 4;
    gGame->header.currentRound = 1;
    c.leave();
    ASSERT_NE(Menu(), nullptr);
    ASSERT_NE(gGame, nullptr);
    EXPECT_EQ(gGame->header.currentHole, 0);
    EXPECT_EQ(gGame->header.currentRound, 0);
    EXPECT_EQ(gGame->header.firstHole, 0);
    EXPECT_EQ(gGame->header.holeCount, 9);
    ASSERT_EQ(LoadSavedGame(&gInstallDir, "LastGame.dat"), 0);
    EXPECT_EQ(gGame->header.currentHole, 0) << "the last game starts on its first hole";
  }
}

// A saved game resumed on its hole keeps its golfers' settings while it is
// played; once it has ended on the main menu, or been left for it, it is
// the set-up of the next round, and the golfer files count again: the
// golfers screen shows each golfer's own figure, not the first one.
TEST_F(MenuEntry, AResumedGameLeftForTheMenuReadsTheGolferFilesAgain) {
  for (const WayBack& c : kWaysBack) {
    SCOPED_TRACE(c.what);
    PrepareStrokeGame(18, 0);
    const FileSpec players = gPlayersDir;
    gPlayersDir = gInstallDir;
    ::Player* p = gGame->roster->GetPlayer(0);
    p->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    std::memset(p->name, 0, sizeof p->name);
    std::strcpy(p->name, "Tess");
    p->golferId = 14;
    ASSERT_EQ(SaveGolferFile(p, 1), ERR_NONE);
    gGame->holeRestarted = 1;  // as the saved-games screen's resume leaves it
    c.leave();
    ASSERT_NE(Menu(), nullptr);
    ::Player read;
    EXPECT_EQ(LoadGolferFile(&read, "Tess"), ERR_NONE);
    EXPECT_EQ(read.golferId, 14) << "the golfer's figure comes from its file";
    EXPECT_STREQ(read.name, "Tess");
    gPlayersDir = players;
  }
}

TEST_F(MenuEntry, NamesThatAreNoGolferNamesAreNeverLookedUp) {
  PrepareStrokeGame(18, 0);
  const FileSpec players = gPlayersDir;
  gPlayersDir = gInstallDir;
  ::Player* p = gGame->roster->GetPlayer(0);
  p->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
  // Tess's file, with her seven holes in one.
  std::memset(p->name, 0, sizeof p->name);
  std::strcpy(p->name, "Tess");
  GolferStats* stats = p->LockStats();
  ASSERT_NE(stats, nullptr);
  stats->counters[19] = 7;
  UnlockHandle(p->stats);
  ASSERT_EQ(SaveGolferFile(p, 1), ERR_NONE);
  struct Case {
    const char* name;
    int ok;
    uint32_t holesInOne;
  } cases[] = {{"Tess", 1, 7},      {"../Tess", 0, 0}, {"a/../Tess", 0, 0}, {"\\Tess", 0, 0},
               {"Tess2", 0, 0},     {"", 0, 0},        {"Nobody Here", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(p->name, 0, sizeof p->name);
    std::strncpy(p->name, c.name, sizeof p->name - 1);
    stats = p->LockStats();
    stats->counters[19] = 0;
    UnlockHandle(p->stats);
    EXPECT_EQ(gGame->ReloadHumanGolfers(), c.ok);
    stats = p->LockStats();
    EXPECT_EQ(stats->counters[19], c.holesInOne) << "read from the file only for a golfer's name";
    UnlockHandle(p->stats);
  }
  gPlayersDir = players;
}

// ---- the modes screen

TEST_F(MainMenuTest, ModesShowTheLengthOfTheGameAndMainMenuMakesTheChoice) {
  PrepareStrokeGame(18, 9);
  OpenModesScreen();
  ASSERT_NE(dynamic_cast<ModesScreen*>(gCurrentScreen), nullptr);
  ASSERT_NE(gModes.holesSwitches[0], nullptr);
  EXPECT_TRUE(gModes.holesSwitches[0]->On()) << "All 18";
  EXPECT_TRUE(gModes.holesSwitches[0]->Visible());
  EXPECT_FALSE(gModes.roundsSwitches[0]->Visible());
  EXPECT_EQ(gModes.firstHole, 0);

  // The mode shown again draws nothing.
  const std::vector<uint16_t> shown = DrawnPixels();
  SelectMode(GAME_TYPE_STROKE);
  EXPECT_EQ(DrawnPixels(), shown);
  SelectMode(GAME_TYPE_TOURNAMENT);
  EXPECT_NE(DrawnPixels(), shown);
  EXPECT_TRUE(gModes.roundsSwitches[2]->On()) << "1 round";
  EXPECT_TRUE(gModes.roundsSwitches[2]->Visible());
  EXPECT_FALSE(gModes.holesSwitches[0]->Visible());

  SelectMode(GAME_TYPE_SHOOTOUT);
  SaveIntoTestFolder();
  ApplyModes();
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_SHOOTOUT);
  EXPECT_EQ(gGame->header.holeCount, 3);
  EXPECT_EQ(gGame->header.rounds, 1);
  EXPECT_TRUE(std::filesystem::exists(tmp.path() + "/LastGame.dat"));
}

// Every mode's description in the data set's menu font stays on its panel,
// so that the next mode's leaving takes all of it away: nothing is drawn
// between the panel's foot and the Cancel row, whatever mode was shown.
TEST_F(MainMenuTest, EachModesDescriptionStaysOnItsPanelAndGoesWithIt) {
  PrepareStrokeGame(18, 9);
  OpenModesScreen();
  ASSERT_NE(dynamic_cast<ModesScreen*>(gCurrentScreen), nullptr);
  // Below the description's panel, above the Cancel row.
  auto below = [&] {
    std::vector<uint16_t> v;
    for (int y = 539; y < 562; ++y)
      for (int x = 79; x <= 399; ++x) v.push_back(Pixel(Drawn(), x, y));
    return v;
  };
  const std::vector<uint16_t> bare = below();
  const uint16_t modes[] = {GAME_TYPE_SHOOTOUT, GAME_TYPE_TOURNAMENT, GAME_TYPE_SKINS,   GAME_TYPE_SHOOTOUT,
                            GAME_TYPE_PRACTICE, GAME_TYPE_SHOOTOUT,   GAME_TYPE_STROKE};
  for (uint16_t mode : modes) {
    SCOPED_TRACE(mode);
    SelectMode(mode);
    EXPECT_EQ(below(), bare);
  }
}

TEST_F(MainMenuTest, PracticeKeepsTheLengthAndCancelKeepsTheGame) {
  PrepareStrokeGame(9, 9);
  gGame->header.rounds = 1;
  Game* before = gGame;
  OpenModesScreen();
  SelectMode(GAME_TYPE_SKINS);
  OpenMainMenu();  // Cancel
  EXPECT_EQ(gGame, before);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_STROKE);
  OpenModesScreen();
  EXPECT_TRUE(gModes.holesSwitches[2]->On()) << "Back 9";
  SelectMode(GAME_TYPE_PRACTICE);
  SaveIntoTestFolder();
  ApplyModes();
  EXPECT_EQ(gGame->gameType, GAME_TYPE_PRACTICE);
  EXPECT_EQ(gGame->header.holeCount, 9);
  EXPECT_EQ(gGame->header.firstHole, 9);
}

// ---- the courses screen

TEST_F(MainMenuTest, CoursesListTheInstalledCoursesWithTheirDescriptions) {
  OpenCoursesScreen();
  auto* screen = dynamic_cast<CoursesScreen*>(gCurrentScreen);
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->list, nullptr);
  ASSERT_EQ(screen->list->itemCount, GetCourseCount());
  CourseListEntry entry{};
  ASSERT_EQ(GetCourseEntry(FindCourse("MARVEN"), &entry), ERR_NONE);
  char title[kCourseFieldSize];
  CourseTitle(entry.name, title, sizeof title);
  EXPECT_NE(screen->list->FindByText(title), nullptr);
  EXPECT_GT(std::strlen(gCourseDescription), 20u);
  const std::string description = gCourseDescription;
  const uint16_t index = gGame->header.courseIndex;
  // Cancel: the course and its description as the screen found them.
  gCourseDescription[0] = 0;
  gGame->header.courseIndex = uint16_t(index + 1);
  gCoursesOpenedWith = int16_t(index);
  static_cast<GenericControl*>(screen->ControlAt(0))->Fire();
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(gGame->header.courseIndex, index);
  EXPECT_EQ(gCourseDescription, description);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A course of a long title, on the disc beside the installed one: the list
// stays on its panel, the title cut on its row.
TEST_F(MainMenuTest, ALongCourseTitleStaysOnTheListsPanel) {
  const DiscCourse gone;
  AddLongTitledCourse();
  OpenCoursesScreen();
  auto* screen = dynamic_cast<CoursesScreen*>(gCurrentScreen);
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->list, nullptr);
  EXPECT_EQ(screen->list->itemCount, 2);
  EXPECT_LE(screen->list->list.right, 740) << "the panel's edge";
  EXPECT_GT(screen->list->list.right, 534 + 100) << "room for the titles";
  // It has no picture of its own: the one shown stays, its panels shaded
  // once however often the courses are chosen.
  const std::vector<uint16_t> shown = DrawnPixels();
  for (int k = 0; k < 3; ++k) {
    SelectCourse(screen->list->FindByRow(FindCourse("LONGTITLE")));
    SelectCourse(screen->list->FindByRow(FindCourse("MARVEN")));
  }
  EXPECT_TRUE(DrawnPixels() == shown);
  SelectCourse(screen->list->FindByRow(FindCourse("LONGTITLE")));
  const Rect corner{kCourseDescriptionPanel.left + 2, kCourseDescriptionPanel.bottom - 4, 0, 0};
  const std::vector<uint16_t> now = DrawnPixels();
  EXPECT_EQ(now[size_t(corner.top) * fronttest::kW + size_t(corner.left)],
            shown[size_t(corner.top) * fronttest::kW + size_t(corner.left)])
      << "the description's panel no darker";
}

TEST(CourseDat, HolePlacesAndTheDescriptionAreReadAndCutToWhatHolds) {
  std::string text = "10 20\r\n30 40\r\n";
  for (int h = 0; h < 18; ++h) text += std::to_string(100 + h) + " " + std::to_string(200 + h) + "\r\n";
  text += "unused\r\nSeaside Links^v2\r\nA windy course\r\nby the sea.\r\n";
  CourseMapPos places[kCourseMapHoles];
  char description[kCourseDescriptionSize];
  ASSERT_EQ(ParseCourseDat(text.data(), uint32_t(text.size()), places, description), ERR_NONE);
  EXPECT_EQ(places[0].x, 100);
  EXPECT_EQ(places[17].y, 217);
  EXPECT_STREQ(description, "A windy course by the sea.");
  char title[8];
  CourseTitle("Seaside Links^v2", title, sizeof title);
  EXPECT_STREQ(title, "Seaside") << "cut at the buffer";
  char full[64];
  CourseTitle("Seaside Links^v2", full, sizeof full);
  EXPECT_STREQ(full, "Seaside Links");
  // Long lines fill the description up to its end, terminated.
  std::string longer = text.substr(0, text.find("A windy"));
  for (int i = 0; i < 8; ++i) longer += std::string(250, char('a' + i)) + "\r\n";
  ASSERT_EQ(ParseCourseDat(longer.data(), uint32_t(longer.size()), places, description), ERR_NONE);
  EXPECT_EQ(std::strlen(description), kCourseDescriptionSize - 1);
  // A file cut before the holes' places is refused, and changes nothing.
  EXPECT_NE(ParseCourseDat("1 2\r\n", 5, places, description), ERR_NONE);
  EXPECT_EQ(std::strlen(description), kCourseDescriptionSize - 1);
}

}  // namespace
