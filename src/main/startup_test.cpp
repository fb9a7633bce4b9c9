#include "main/startup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>
#include <string>
#include <thread>

#include "main/app_main.h"
#include "app/ui/screen.h"
#include "app/res/brush_table.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/cursor_testing.h"
#include "app/util/file_spec.h"
#include "app/util/handle_list.h"
#include "app/util/input_poll.h"
#include "app/util/log.h"
#include "app/util/rand_table.h"
#include "app/util/random.h"
#include "os/time.h"
#include "os/window.h"
#include "round/files/files_testing.h"
#include "round/files/preferences.h"
#include "round/files/saved_shot.h"
#include "front/menu_object.h"
#include "round/game/game.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "tools/mkdata/writers/round_files.h"

namespace fs = std::filesystem;

namespace {

class StartUp : public cursortest::CursorScreen {
 protected:
  StartUp() : CursorScreen(64, 48) {}
  void SetUp() override {
    CursorScreen::SetUp();
    saved_[0] = gInstallDir, saved_[1] = gFontsDir, saved_[2] = gUiDir, saved_[3] = gIntroDir,
    saved_[4] = gPlayersDir;
    for (const char* f : {"DATA/FONTS", "DATA/UI"}) fs::create_directories(dir_ + "/" + f);
  }
  void TearDown() override {
    gInstallDir = saved_[0], gFontsDir = saved_[1], gUiDir = saved_[2], gIntroDir = saved_[3],
    gPlayersDir = saved_[4];
    CursorScreen::TearDown();
  }
  FileSpec saved_[5]{};
};

std::string FolderOf(FileSpec spec) {
  std::string p = spec.path;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

}  // namespace

TEST_F(StartUp, FindsTheMenusFolderThatTheCursorsArrowComesFrom) {
  WriteArrow(cursortest::Arrow(3, 2, 1, 1, {0xA001, 0x0000, 0xA003, 0xA004, 0xA005, 0xA006}));
  gInstallDir = gMenusDir = FileSpec{};
  ASSERT_EQ(SetUpDataFolders(), 0);
  InitGameCursor();
  Paint(Drawn(), 0x100);
  MovePointer(30, 20);
  FlushScreen();
  EXPECT_EQ(cursortest::pixelof(display_, 29, 19), 0xA001u);
  EXPECT_EQ(cursortest::pixelof(display_, 31, 20), 0xA006u);
}

// MENUS, FONTS and UI must be there; INTRO need not be, and Players is made.
TEST_F(StartUp, TheDataFoldersThatMustBeThereAndThoseThatNeedNot) {
  const struct {
    const char* missing;
    int code;
  } cases[] = {
      {"DATA/MENUS", ERR_FILE_NOT_FOUND},
      {"DATA/FONTS", ERR_FILE_NOT_FOUND},
      {"DATA/UI", ERR_FILE_NOT_FOUND},
      {"DATA/INTRO", 0},
      {"Players", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    for (const char* f : {"DATA/MENUS", "DATA/FONTS", "DATA/UI", "DATA/INTRO", "Players"})
      fs::create_directories(dir_ + "/" + f);
    fs::remove_all(dir_ + "/" + c.missing);
    EXPECT_EQ(SetUpDataFolders(), c.code);
    if (c.code != 0) continue;
    EXPECT_TRUE(fs::is_directory(dir_ + "/Players"));
    EXPECT_EQ(FolderOf(gPlayersDir).substr(FolderOf(gPlayersDir).size() - 8), "/Players");
    // Without an installed INTRO the disc's is taken.
    const std::string intro = FolderOf(gIntroDir);
    EXPECT_EQ(intro.substr(intro.size() - 11), "/DATA/INTRO");
    EXPECT_EQ(std::string(gIntroDir.label) == std::string(gInstallDir.label),
              std::string(c.missing) != "DATA/INTRO")
        << gIntroDir.label << " " << gInstallDir.label;
  }
}

// A Players folder that cannot be made (here a file of that name; a full
// disk or an installation the player may not write alike) does not stop the
// start: the game plays without golfer files, and says why.
TEST_F(StartUp, APlayersFolderThatCannotBeMadeIsExplained) {
  for (const char* f : {"DATA/MENUS", "DATA/INTRO"}) fs::create_directories(dir_ + "/" + f);
  fs::remove_all(dir_ + "/Players");
  std::ofstream(dir_ + "/Players") << "not a folder";
  ForgetNotes();
  testing::internal::CaptureStderr();
  EXPECT_EQ(SetUpDataFolders(), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("the Players folder could not be made in"), std::string::npos) << said;
  EXPECT_TRUE(fs::is_regular_file(dir_ + "/Players"));
  fs::remove(dir_ + "/Players");
}

// What saves of a killed run left half-way (their temporary files, named as
// the file layer names them) goes at the next start; the files stay.
TEST_F(StartUp, LeftoversOfInterruptedSavesAreRemoved) {
  for (const char* f : {"DATA/MENUS", "DATA/INTRO", "Players", "Games", "SAVESHOT"})
    fs::create_directories(dir_ + "/" + f);
  ASSERT_EQ(SetUpDataFolders(), 0);
  const std::vector<std::string> kept = {"qrfpro.dat", "Players/^zed.amt", "Games/game0001.dat",
                                         "SAVESHOT/SHOT0001.DAT", "Players/.hidden"};
  const std::vector<std::string> left = {".qrfpro.dat.123.0.fmtmp", "Players/.^zed.amt.123.1.fmtmp",
                                         "Games/.game0001.dat.99.4.fmtmp", "SAVESHOT/.SHOT0002.DAT.7.0.fmtmp"};
  for (const auto& n : kept) std::ofstream(dir_ + "/" + n) << "x";
  for (const auto& n : left) std::ofstream(dir_ + "/" + n);
  RemoveSaveLeftovers();
  for (const auto& n : kept) EXPECT_TRUE(fs::exists(dir_ + "/" + n)) << n;
  for (const auto& n : left) EXPECT_FALSE(fs::exists(dir_ + "/" + n)) << n;
}

// The legal notice stays two seconds, and four unless a key is held.
TEST_F(StartUp, TheLegalNoticeWaitsTwoSecondsWithAKeyHeldElseFour) {
  const os::hwnd saved = gMainWindow;
  gMainWindow = os::createwindow("start-up test", os::defwindowproc, 0, 0, 0, 0, 10, 10);
  ASSERT_NE(gMainWindow, 0u);
  const struct {
    bool keyHeld;
    uint32_t startAt;  // ms after the notice when the wait begins
    uint32_t endsBy;   // it has ended at least this long after the notice
  } cases[] = {
      {true, 2000, 2000},   // a key held ends it once two seconds have passed
      {true, 1960, 2000},   // but never before them
      {false, 2000, 4000},  // without one it runs to four seconds
      {false, 3950, 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keyHeld << " " << c.startAt);
    gKeyDown = 0;
    os::settickoffset(0);
    const uint32_t t1 = os::ticks();
    if (c.keyHeld) os::postmessage(gMainWindow, os::WM_KEYDOWN, 'A', 1);
    // The fake clock: the wait begins startAt after the notice was drawn.
    os::settickoffset(c.startAt);
    const uint32_t wallStart = os::ticks() - c.startAt;
    const uint32_t ended = WaitLegalNotice(t1);
    EXPECT_GE(ended - t1, c.endsBy);
    // It did not wait for time it had not to: a little past its end.
    EXPECT_LT(ended - t1, c.endsBy + 400u) << "real ms: " << (os::ticks() - c.startAt - wallStart);
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE)) {
    }
  }
  os::settickoffset(0);
  gKeyDown = 0;
  os::destroywindow(gMainWindow);
  gMainWindow = saved;
}

TEST_F(StartUp, ASecondShutdownDoesNothing) {
  gShutDownDone = 0;
  gGame = new Game;
  gCurrentScreen = new Screen;
  ShutdownGame();
  EXPECT_EQ(gGame, nullptr);
  EXPECT_EQ(gCurrentScreen, nullptr);
  EXPECT_EQ(gShutDownDone, 1);
  // Objects made after it are not the shutdown's to free.
  Game* later = new Game;
  gGame = later;
  ShutdownGame();
  EXPECT_EQ(gGame, later);
  delete later;
  gGame = nullptr;
  // The display it let go is not disposed again at the end.
  DisposeDisplayOnce();
}

// What the shutdown frees besides the game and the screen: the front end's
// menu object and its image table, and the listed saved shots.
TEST_F(StartUp, ShutdownFreesTheMenusObjectsAndTheSavedShotList) {
  gShutDownDone = 0;
  gMenuObject = new MenuObject;
  gMenuScreen = new BrushTable(nullptr, &gInstallDir);
  gSavedShots = HandleListNew(4, 376, nullptr);
  ASSERT_NE(gSavedShots, 0);
  const uint8_t header[376] = {};
  ASSERT_EQ(HandleListAppend(gSavedShots, header, 1), ERR_NONE);
  const MemHandle list = gSavedShots;
  ShutdownGame();
  EXPECT_EQ(gMenuObject, nullptr);
  EXPECT_EQ(gMenuScreen, nullptr);
  EXPECT_EQ(gSavedShots, 0);
  EXPECT_EQ(GetSavedShotCount(), 0u);
  EXPECT_FALSE(IsValidHandle(list));
  DisposeDisplayOnce();
}

// At shutdown a single game's running round gives the golfers' files their
// totals and the last game's set-up the golfers' settings, and the
// preferences are saved; a network game or a replay saves no preferences,
// and a network game writes this machine's player to "NetPlayr.dat".
TEST_F(StartUp, ShutdownWritesWhatTheGameLeavesBehind) {
  using Bytes = std::vector<uint8_t>;
  auto read = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
  };
  auto write = [](const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  };
  const struct {
    const char* what;
    int network, replay;
  } cases[] = {{"a single game", 0, 0}, {"a network game", 1, 0}, {"a replay", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* f : {"DATA/MENUS", "DATA/FONTS", "DATA/UI", "Players"}) fs::create_directories(dir_ + "/" + f);
    for (const char* f : {"qrfpro.dat", "NetPlayr.dat"}) fs::remove(dir_ + "/" + f);
    ASSERT_EQ(SetUpDataFolders(), 0);
    mkdata::SavedGameFacts last;
    last.roster.players[0].name = "Ann";
    write(dir_ + "/LastGame.dat", mkdata::savedgamebytes(last));
    write(dir_ + "/Players/^ann.amt", mkdata::golferfilebytes(last.roster.players[0]));
    const Bytes lastBefore = read(dir_ + "/LastGame.dat");
    const Bytes golferBefore = read(dir_ + "/Players/^ann.amt");

    gShutDownDone = 0;
    ASSERT_TRUE(filestest::MakeGame(GAME_TYPE_STROKE));
    if (c.replay) gGame->gameType = GAME_TYPE_SAVED_SHOT;
    gGame->networkGame = c.network;
    Player* ann = gGame->roster->GetPlayer(0);
    ann->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    std::strcpy(ann->name, "Ann");
    ann->club = 7;
    ann->money = 300;
    gGame->roundRunning = 1;
    gPrefs.options = PREF_SOUND_EFFECTS | PREF_COMMENTARY;
    ShutdownGame();
    filestest::ForgetGame();
    EXPECT_EQ(gGame, nullptr);

    const Bytes prefs = read(dir_ + "/qrfpro.dat");
    const Bytes lastAfter = read(dir_ + "/LastGame.dat");
    if (c.network || c.replay) {
      EXPECT_TRUE(prefs.empty()) << "no preferences are saved";
      EXPECT_EQ(lastAfter, lastBefore);
    } else {
      mkdata::PrefsFacts want;
      want.options = PREF_SOUND_EFFECTS | PREF_COMMENTARY;
      EXPECT_EQ(prefs, mkdata::prefsfilebytes(want));
      // Slot 0's settings tail took the club; the scores before it stayed.
      ASSERT_EQ(lastAfter.size(), lastBefore.size());
      EXPECT_EQ(lastAfter[836 + 906], 7);
      EXPECT_EQ(Bytes(lastAfter.begin(), lastAfter.begin() + 836 + 906),
                Bytes(lastBefore.begin(), lastBefore.begin() + 836 + 906));
    }
    EXPECT_NE(read(dir_ + "/Players/^ann.amt"), golferBefore) << "the golfer's file takes its totals";
    EXPECT_EQ(fs::exists(dir_ + "/NetPlayr.dat"), c.network != 0);
    if (c.network) {
      EXPECT_EQ(read(dir_ + "/NetPlayr.dat").size(), 932u);
    }
  }
  SetDefaultPreferences();
}

// The seeds of the game's random numbers, taken as the program starts,
// differ from one start to the next: otherwise every start plays the same
// wind on the first tee and the same errors of the computer golfers. Each
// start is this test program started again with only this test, which then
// seeds as the start-up does and says what it got.
TEST(StartUpSeeds, DifferFromOneStartOfTheProgramToTheNext) {
  if (std::getenv("FM_SEED_PROBE")) {
    SeedGameRandom();
    std::printf("SEED %u %u %d\n", unsigned(gRandIndex), unsigned(gRandIndex2), std::rand());
    return;
  }
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  const std::string command =
      "env -u GTEST_OUTPUT FM_SEED_PROBE=1 '" + std::string(self) + "' --gtest_filter=StartUpSeeds.* 2>/dev/null";
  std::set<std::string> seen;
  std::string all;
  for (int start = 0; start < 6; ++start) {
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    char line[256];
    while (std::fgets(line, sizeof line, child))
      if (std::strncmp(line, "SEED ", 5) == 0) {
        seen.insert(line);
        all += line;
      }
    EXPECT_EQ(pclose(child), 0);
    // Starts a person makes are never in the same moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_GT(seen.size(), 1u) << "every start seeded alike:\n" << all;
}
