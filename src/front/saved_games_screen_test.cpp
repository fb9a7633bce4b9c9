// The saved-games screen over the live screen with the data set's pictures
// and a "Games" folder of builder-written saved games in a throw-away
// installation: which files are listed, the preview and its description,
// deleting after the question, and the held game on the way out.
#include "front/saved_games_screen.h"

#include "app/res/ffn_font.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <strings.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/res/course_data.h"
#include "app/ui/image_button.h"
#include "app/ui/scroll_list.h"
#include "app/ui/text_control.h"
#include "app/util/app_globals.h"
#include "app/util/memory.h"
#include "course/load/course_list.h"
#include "course/load/scorecard.h"
#include "front/confirm_dialog.h"
#include "front/front_testing.h"
#include "front/main_menu.h"
#include "front/save_date.h"
#include "lib/sys/byteorder.h"
#include "os/files.h"
#include "os/message.h"
#include "os/msgbox.h"
#include "round/files/saved_game.h"
#include "round/game/game.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/scorecard_page.h"
#include "tests/support/temp_dir.h"
#include "tools/mkdata/writers/round_files.h"
#include "tests/support/paths.h"

namespace {

// A saved game of a course not installed (its title is kept as the file
// has it): type, round and hole from 1, the time.
mkdata::SavedGameFacts Facts(uint16_t type, uint16_t round, uint16_t rounds, uint16_t hole, uint32_t time) {
  mkdata::SavedGameFacts s;
  s.gameType = type;
  s.rounds = rounds;
  s.round = uint16_t(round - 1);
  s.hole = uint16_t(hole - 1);
  s.holeCount = 18;
  s.course = {"NOWHERE", "FAIRMOOR", "Nowhere Links^The Old Course"};
  mkdata::GolferFacts& g = s.roster.players[0];
  g.flags = GOLFER_ACTIVE | GOLFER_HUMAN;
  g.name = "Ann";
  g.bag = kDefaultBag;
  g.viewOptions = DEFAULT_VIEW_OPTIONS;
  s.savedTime = time;
  return s;
}

// 2001-07-01 12:00 and 1997-04-02 12:00 UTC.
constexpr uint32_t k2001 = 993988800u, k1997 = 860000000u;

class SavedGamesTest : public fronttest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
    savedInstall_ = gInstallDir;
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    LoadDefaultGolferProfiles();
    if (GetCourseCount() == 0) {
      ASSERT_EQ(BuildCourseList(), ERR_NONE);
    }
    ASSERT_GE(FindCourse("MARVEN"), 0);
    // The installation whose "Games" the screen lists is the test's own
    // folder, its DATA the data set's.
    std::filesystem::create_symlink(std::string(fmtest::DataDir()) + "/DATA", tmp_.path() + "/DATA");
    setenv("FAIRMOOR_HOME", tmp_.path().c_str(), 1);
    gInstallDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes.push_back(text ? text : "");
      return 1;
    });
    // The course's card block of an earlier test went with its memory.
    gScorecardData = 0;
    ASSERT_EQ(CreateGame(GAME_TYPE_PRACTICE), 1);
    held_ = gGame;
  }
  void TearDown() override {
    while (gCurrentScreen) {
      Screen* s = gCurrentScreen;
      gCurrentScreen = nullptr;
      if (s == gSavedGamePreview) gSavedGamePreview = nullptr;
      delete s;
    }
    delete gSavedGamesScreen;
    gSavedGamesScreen = nullptr;
    if (gGame != gSavedGamesHeldGame) delete gSavedGamesHeldGame;
    gSavedGamesHeldGame = nullptr;
    delete gGame;
    gGame = nullptr;
    FreeHandle(gScorecardData);
    gScorecardData = 0;
    gInstallDir = savedInstall_;
    os::setmessageboxcapture({});
    unsetenv("TZ");
    tzset();
    DialogTest::TearDown();
  }

  std::string Games() const { return tmp_.path() + "/Games/"; }
  void Put(const std::string& name, std::vector<uint8_t> bytes, size_t keep = SIZE_MAX) {
    std::filesystem::create_directories(Games());
    if (keep < bytes.size()) bytes.resize(keep);
    std::ofstream(Games() + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // game0001.dat to game0003.dat, stroke games told apart by their holes,
  // 1 to 3.
  void PutGamesOnHoles1To3() {
    for (uint16_t n = 1; n <= 3; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "game%04u.dat", unsigned(n));
      Put(name, mkdata::savedgamebytes(Facts(GAME_TYPE_STROKE, 1, 1, n, k2001)));
    }
  }
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int32_t r = 0; gSavedGamesList && r < gSavedGamesList->itemCount; ++r)
      if (ScrollListItem* item = gSavedGamesList->FindByRow(r)) rows.push_back(item->text ? item->text : "");
    return rows;
  }
  static std::string Selected() {
    return gSavedGamesList && gSavedGamesList->selected && gSavedGamesList->selected->text
               ? gSavedGamesList->selected->text
               : "";
  }
  static bool Usable(ImageButton* b) { return b && b->Enabled(); }
  static std::string Description() {
    char text[512];
    DescribeSavedGameText(text, sizeof text);
    return text;
  }
  // A key to the screen on top, then the deferred clicks the main loop
  // would run, until the screen on top changed.
  void Press(int16_t key) {
    Screen* top = gCurrentScreen;
    ASSERT_NE(top, nullptr);
    top->KeyDown(key);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (gCurrentScreen == top && std::chrono::steady_clock::now() < until) {
      // The click sounds of the stand-in library never end by themselves.
      soundLibrary_.FinishAll();
      top->Idle();
      os::Msg m;
      while (gCurrentScreen == top && os::peekmessage(&m, 0, WM_DEFERRED_CLICK, WM_DEFERRED_CLICK, os::PM_REMOVE))
        DispatchDeferredClick(m.wp, m.lp);
      os::sleepms(1);
    }
  }

  fmtest::TempDir tmp_{"fm-saved"};
  FileSpec savedInstall_{};
  Game* held_ = nullptr;
  std::vector<std::string> boxes;
};

TEST_F(SavedGamesTest, TwoGoodFilesAndATruncatedOneListTwoGames) {
  Put("game0001.dat", mkdata::savedgamebytes(Facts(GAME_TYPE_STROKE, 1, 1, 3, k1997)));
  const auto good = mkdata::savedgamebytes(Facts(GAME_TYPE_SKINS, 1, 1, 5, k1997));
  Put("game0002.dat", good, good.size() - 30);
  Put("game0003.dat", mkdata::savedgamebytes(Facts(GAME_TYPE_TOURNAMENT, 2, 4, 10, k2001)));
  Put("notes.txt", {'h', 'i'});
  OpenSavedGames();
  ASSERT_EQ(gCurrentScreen, gSavedGamePreview);
  EXPECT_EQ(gSavedGamesHeldGame, held_);
  ASSERT_EQ(Rows(), (std::vector<std::string>{"Game #1", "Game #2"}));
  // The last one listed is shown: the third file.
  EXPECT_EQ(Selected(), "Game #2");
  EXPECT_EQ(gSavedGamesList->selected->value, 3);
  ASSERT_NE(gGame, nullptr);
  EXPECT_NE(gGame, held_);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_TOURNAMENT);
  EXPECT_EQ(Description(), "Tournament at Nowhere Links\nRound 2 of 4, Hole 10, 7/1/2001");
  EXPECT_TRUE(Usable(gSavedGamesScreen->deleteButton));
  EXPECT_TRUE(Usable(gSavedGamesScreen->resumeButton));
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  // The first one previews as a stroke game on its third hole.
  ScrollListItem::Select(gSavedGamesList->FindByRow(0));
  gSavedGamesList->Fire();
  ASSERT_NE(gGame, nullptr);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_STROKE);
  EXPECT_EQ(Description(), "Stroke play at Nowhere Links\nHole 3, 4/2/1997");
}

// The description of a late round's late hole, in the screen's own font:
// every line it draws fits the panel, and together they say all of it.
TEST_F(SavedGamesTest, ALateRoundsDescriptionStaysOnItsPanel) {
  constexpr uint32_t kDecember2001 = 1008849600u;  // 2001-12-20 12:00 UTC: the widest date
  Put("game0001.dat", mkdata::savedgamebytes(Facts(GAME_TYPE_TOURNAMENT, 4, 4, 18, kDecember2001)));
  Put("game0002.dat", mkdata::savedgamebytes(Facts(GAME_TYPE_STROKE, 1, 1, 3, k1997)));
  OpenSavedGames();
  ASSERT_NE(gSavedGamesScreen, nullptr);
  ASSERT_NE(gSavedGamesScreen->font, nullptr);
  const struct {
    int row;
    std::vector<std::string> lines;
  } cases[] = {
      {0, {"Tournament at Nowhere Links", "Round 4 of 4, Hole 18,", "12/20/2001"}},
      {1, {"Stroke play at Nowhere Links", "Hole 3, 4/2/1997"}},  // short: as it was
  };
  for (const auto& c : cases) {
    ScrollListItem::Select(gSavedGamesList->FindByRow(c.row));
    gSavedGamesList->Fire();
    // Measured as the screen draws it (the drawing leaves no font chosen).
    SetFfnFont(gSavedGamesScreen->font, &gOffscreens[gDrawnOffscreen], kAlignLeft, 0xFFFF, 0, 0, 1);
    const std::string text = Description();
    const std::vector<std::string> lines = SavedGameDescriptionLines(text.c_str());
    EXPECT_EQ(lines, c.lines) << c.row;
    if (c.row == 0) {
      // Whole, its second line would have run past the panel.
      const std::string whole = text.substr(text.find('\n') + 1);
      EXPECT_GT(GetTextWidth(whole.c_str(), int32_t(whole.size())), SavedGameDescriptionWidth());
    }
    for (const std::string& l : lines)
      EXPECT_LE(GetTextWidth(l.c_str(), int32_t(l.size())), SavedGameDescriptionWidth()) << l;
  }
  SetFfnFont(nullptr, nullptr, kAlignLeft, 0, 0, 0, 0);
}

// Leftovers of killed saves (this run's naming and an older one's, whole
// or empty) are no games: one game is listed and nothing is reported.
TEST_F(SavedGamesTest, LeftoversOfAKilledSaveAreNoGames) {
  const auto game = mkdata::savedgamebytes(Facts(GAME_TYPE_STROKE, 1, 1, 3, k1997));
  Put("game0001.dat", game);
  Put(".game0001.dat.55.0.fmtmp", game);
  Put("game0001.dat.tmp55.1", game);
  Put(".game0002.dat.55.2.fmtmp", {});
  Put("game0002.dat.tmp55.3", {});
  OpenSavedGames();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"Game #1"}));
  EXPECT_EQ(gSavedGamesList->selected->value, 1);
  ASSERT_NE(gGame, nullptr);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_STROKE);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(SavedGamesTest, AnEmptyOrMissingFolderGivesAnEmptyScreenThatStillWorks) {
  OpenSavedGames();
  EXPECT_TRUE(std::filesystem::is_directory(Games())) << "the folder is made";
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(gGame, nullptr);
  EXPECT_FALSE(Usable(gSavedGamesScreen->deleteButton));
  EXPECT_FALSE(Usable(gSavedGamesScreen->resumeButton));
  EXPECT_EQ(Description(), "");
  // Resume without a game only redraws itself.
  ResumeSavedGame(gSavedGamesScreen->resumeButton);
  EXPECT_EQ(gCurrentScreen, gSavedGamePreview);
  // Esc is Main menu: the held game comes back.
  Press(KEY_ESCAPE);
  EXPECT_EQ(gGame, held_);
  EXPECT_EQ(gSavedGamesScreen, nullptr);
  EXPECT_EQ(gSavedGamePreview, nullptr);
  EXPECT_NE(dynamic_cast<MainMenuScreen*>(gCurrentScreen), nullptr);
}

TEST_F(SavedGamesTest, DeleteAsksThenRemovesTheFileAndTheListIsBuiltAgain) {
  for (const char* name : {"game0001.dat", "game0002.dat", "game0003.dat"})
    Put(name, mkdata::savedgamebytes(Facts(GAME_TYPE_STROKE, 1, 1, 2, k2001)));
  OpenSavedGames();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  ASSERT_EQ(Rows().size(), 3u);
  ScrollListItem::Select(gSavedGamesList->FindByRow(1));
  gSavedGamesList->Fire();

  // Cancel keeps it.
  ConfirmDeleteSavedGame(gSavedGamesScreen->deleteButton);
  ASSERT_NE(dynamic_cast<ConfirmDialog*>(gCurrentScreen), nullptr);
  ConfirmDialog::OnCancel(nullptr);
  EXPECT_EQ(gCurrentScreen, gSavedGamePreview);
  EXPECT_TRUE(std::filesystem::exists(Games() + "game0002.dat"));
  EXPECT_EQ(Rows().size(), 3u);

  // OK deletes the second file; the same row, now the third file, is shown.
  ConfirmDeleteSavedGame(gSavedGamesScreen->deleteButton);
  ConfirmDialog::OnOk(nullptr);
  EXPECT_EQ(gCurrentScreen, gSavedGamePreview);
  EXPECT_FALSE(std::filesystem::exists(Games() + "game0002.dat"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Game #1", "Game #2"}));
  EXPECT_EQ(Selected(), "Game #2");
  EXPECT_EQ(gSavedGamesList->selected->value, 2) << "the folder's second file is game0003.dat now";
  EXPECT_NE(gGame, nullptr);

  // The last row deleted: the new last row.
  ConfirmDeleteSavedGame(gSavedGamesScreen->deleteButton);
  ConfirmDialog::OnOk(nullptr);
  EXPECT_FALSE(std::filesystem::exists(Games() + "game0003.dat"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Game #1"}));
  EXPECT_EQ(Selected(), "Game #1");

  // The only one: an empty screen, Delete and Resume off, no game.
  ConfirmDeleteSavedGame(gSavedGamesScreen->deleteButton);
  ConfirmDialog::OnOk(nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(Games()));
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(gGame, nullptr);
  EXPECT_FALSE(Usable(gSavedGamesScreen->deleteButton));
  EXPECT_FALSE(Usable(gSavedGamesScreen->resumeButton));
  // Delete with nothing selected asks nothing.
  ConfirmDeleteSavedGame(gSavedGamesScreen->deleteButton);
  EXPECT_EQ(gCurrentScreen, gSavedGamePreview);

  LeaveSavedGames(nullptr);
  EXPECT_EQ(gGame, held_);
}

TEST_F(SavedGamesTest, AFileRemovedOutsideLeavesTheOtherEntriesOnTheirOwnGames) {
  // Holes 1, 2 and 3 tell the three games apart.
  PutGamesOnHoles1To3();
  OpenSavedGames();
  ASSERT_EQ(Rows().size(), 3u);
  // Another program (or a person in the file manager) removes the first.
  std::filesystem::remove(Games() + "game0001.dat");

  // Game #2 still shows and deletes the second file.
  ScrollListItem::Select(gSavedGamesList->FindByRow(1));
  gSavedGamesList->Fire();
  ASSERT_NE(gGame, nullptr);
  EXPECT_EQ(gGame->header.currentHole, 1) << "Game #2 previews the third file";
  ConfirmDeleteSavedGame(gSavedGamesScreen->deleteButton);
  ConfirmDialog::OnOk(nullptr);
  EXPECT_FALSE(std::filesystem::exists(Games() + "game0002.dat"));
  EXPECT_TRUE(std::filesystem::exists(Games() + "game0003.dat")) << "Delete Game #2 took the third file";
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Game #1"}));
  ASSERT_NE(gGame, nullptr);
  EXPECT_EQ(gGame->header.currentHole, 2);
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  // The file of an entry gone before its Delete: the entry goes, the other
  // file stays, and nothing is reported.
  Put("game0004.dat", mkdata::savedgamebytes(Facts(GAME_TYPE_STROKE, 1, 1, 4, k2001)));
  gSavedGamesList->Clear();
  FillSavedGamesList();
  ASSERT_EQ(Rows().size(), 2u);
  std::filesystem::remove(Games() + "game0003.dat");
  ScrollListItem::Select(gSavedGamesList->FindByRow(0));
  gSavedGamesList->Fire();
  EXPECT_EQ(gGame, nullptr) << "an entry whose file is gone shows an empty card";
  ConfirmDeleteSavedGame(gSavedGamesScreen->deleteButton);
  ConfirmDialog::OnOk(nullptr);
  EXPECT_TRUE(std::filesystem::exists(Games() + "game0004.dat"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Game #1"}));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  LeaveSavedGames(nullptr);
}

// Up and Down choose a row as a click on it does: the previewed game, whose
// card and description are shown and which Resume plays, follows the row
// (it stayed the one clicked last, and Resume played it while another row
// was lit).
TEST_F(SavedGamesTest, TheArrowsChooseTheGamePreviewedAndResumed) {
  PutGamesOnHoles1To3();
  OpenSavedGames();
  ASSERT_EQ(Rows().size(), 3u);
  for (int i = 0; i < 20 && gSavedGamePreview->focus != gSavedGamesList; ++i) gSavedGamePreview->KeyDown(KEY_TAB);
  ASSERT_EQ(gSavedGamePreview->focus, gSavedGamesList);
  const struct {
    int16_t key;
    const char* row;
    int hole;  // from 1
  } steps[] = {{KEY_UP, "Game #2", 2}, {KEY_UP, "Game #1", 1}, {KEY_UP, "Game #1", 1},
               {KEY_DOWN, "Game #2", 2}, {KEY_DOWN, "Game #3", 3}, {KEY_DOWN, "Game #3", 3}};
  for (const auto& st : steps) {
    SCOPED_TRACE(st.row);
    EXPECT_TRUE(gSavedGamePreview->KeyDown(st.key));
    EXPECT_EQ(Selected(), st.row);
    ASSERT_NE(gGame, nullptr);
    EXPECT_EQ(gGame->header.currentHole + 1, st.hole) << "the preview is of another row";
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The entry of the highest number the saved games take, Game #9999, is
// shown whole in the list, and the list stays clear of the Delete button
// and of the description (from Game #1000 on the entries were cut to
// "Game #1..." or "Game #9...", all alike).
TEST_F(SavedGamesTest, TheLongestEntryFitsTheList) {
  Put("game0001.dat", mkdata::savedgamebytes(Facts(GAME_TYPE_STROKE, 1, 1, 1, k2001)));
  OpenSavedGames();
  ASSERT_NE(gSavedGamesList, nullptr);
  ASSERT_NE(gSavedGamesScreen->deleteButton, nullptr);
  SetFfnFont(gSavedGamesList->font, &gOffscreens[gDrawnOffscreen], kAlignLeft, 0xFFFF, 0, 0, 1);
  const int32_t wide = GetTextWidth("Game #9999", 255);
  SetFfnFont(nullptr, nullptr, kAlignLeft, 0, 0, 0, 0);
  EXPECT_LE(wide, gSavedGamesList->ItemRight() - gSavedGamesList->list.left) << "the text's room";
  const Rect del = gSavedGamesScreen->deleteButton->rect;
  EXPECT_LT(del.right, gSavedGamesList->rect.left) << "the list's panel over the Delete button";
  // The description's panel and its title's text begin at x 300.
  EXPECT_LE(gSavedGamesList->rect.right, 300) << "the list's panel over the description";
  LeaveSavedGames(nullptr);
}

// Games copied in from another installation with their names in capitals
// or mixed case are games like the game's own: listed in name order,
// previewed, and Delete removes the entry's own file, none beside it.
TEST_F(SavedGamesTest, GamesNamedInOtherCasesAreListedAndDeletedByTheirOwnFile) {
  const char* names[] = {"game0001.dat", "GAME0002.DAT", "Game0003.Dat"};
  for (uint16_t n = 1; n <= 3; ++n)
    Put(names[n - 1], mkdata::savedgamebytes(Facts(GAME_TYPE_STROKE, 1, 1, n, k2001)));
  Put("GAMES.TXT", {1, 2, 3});
  OpenSavedGames();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"Game #1", "Game #2", "Game #3"}));
  for (int32_t row = 0; row < 3; ++row) {
    ScrollListItem::Select(gSavedGamesList->FindByRow(row));
    gSavedGamesList->Fire();
    ASSERT_NE(gGame, nullptr) << names[row];
    EXPECT_EQ(gGame->header.currentHole, row) << names[row];
  }
  ScrollListItem::Select(gSavedGamesList->FindByRow(1));
  gSavedGamesList->Fire();
  ConfirmDeleteSavedGame(gSavedGamesScreen->deleteButton);
  ConfirmDialog::OnOk(nullptr);
  EXPECT_FALSE(std::filesystem::exists(Games() + "GAME0002.DAT"));
  for (const char* kept : {"game0001.dat", "Game0003.Dat", "GAMES.TXT"})
    EXPECT_TRUE(std::filesystem::exists(Games() + kept)) << kept;
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Game #1", "Game #2"}));
  ASSERT_NE(gGame, nullptr);
  EXPECT_EQ(gGame->header.currentHole, 2) << "Game #2 is the third file now";
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  LeaveSavedGames(nullptr);
}

// A game of a course that is not installed is never resumed on another
// course: its disc is asked for, and giving up keeps the screen and the game.
TEST_F(SavedGamesTest, AGameOfACourseNotInstalledAsksForItsDiscAndIsNotPlayedElsewhere) {
  Put("game0001.dat", mkdata::savedgamebytes(Facts(GAME_TYPE_STROKE, 1, 1, 3, k1997)));
  OpenSavedGames();
  ASSERT_NE(gGame, nullptr);
  ASSERT_STREQ(gGame->header.courseEntry.folder, "NOWHERE");
  // The disc prompt, the game's own box: once "inserted" without the course
  // (Enter), then given up (Esc).
  for (int key : {13, 27}) os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(key), 0);
  ResumeSavedGame(gSavedGamesScreen->resumeButton);
  os::Msg m;
  EXPECT_FALSE(os::peekmessage(&m, 0, os::WM_CHAR, os::WM_CHAR, os::PM_NOREMOVE))
      << "asked again after a disc without the course, then given up";
  ASSERT_NE(gSavedGamesScreen, nullptr) << "the screen stays";
  EXPECT_EQ(gCurrentScreen, gSavedGamePreview);
  ASSERT_NE(gGame, nullptr);
  EXPECT_STREQ(gGame->header.courseEntry.folder, "NOWHERE") << "not turned into another course's game";
  EXPECT_EQ(gGame->roundRunning, 0);
}

// A game whose golfer's swing art is not to be had is not played: the disc
// is asked for, and giving up says why and keeps the screen and the game
// (played, the figure would ask for the disc again at every turn).
TEST_F(SavedGamesTest, AGameWhoseGolfersArtIsMissingAsksForItAndIsNotPlayed) {
  mkdata::SavedGameFacts s = Facts(GAME_TYPE_STROKE, 1, 1, 3, k2001);
  s.course[0] = "MARVEN";
  Put("game0001.dat", mkdata::savedgamebytes(s));
  OpenSavedGames();
  ASSERT_NE(gGame, nullptr);
  ASSERT_STRCASEEQ(gGame->header.courseEntry.folder, "MARVEN");
  // The course's own table names the figure the golfer swings as.
  ASSERT_EQ(SetCurrentCourseIndex(&gGame->header, FindCourse("MARVEN")), 1);
  const int32_t row = GetFigureRow(gGame->roster->GetPlayer(0)->golferId);
  const std::string figure = gGolferProfiles.swings[row][0][0].file;
  // The folder as the table writes it ("data\\golfer"), matched as the
  // installation's folders are, without regard to case.
  std::string golfers(gGolferProfiles.golferFolder, strnlen(gGolferProfiles.golferFolder, sizeof gGolferProfiles.golferFolder));
  for (char& c : golfers) c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_FALSE(figure.empty());
  ASSERT_FALSE(golfers.empty());
  // The installation with every file of the data set but that figure.
  namespace fs = std::filesystem;
  const fs::path data = fs::path(fmtest::DataDir()), install = fs::path(tmp_.path());
  fs::remove(install / "DATA");
  size_t left = 0;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(data / "DATA")) {
    const fs::path rel = fs::relative(e.path(), data);
    if (e.is_directory()) {
      fs::create_directories(install / rel);
    } else if (strcasecmp(rel.parent_path().generic_string().c_str(), golfers.c_str()) == 0 &&
               strcasecmp(rel.filename().c_str(), figure.c_str()) == 0) {
      ++left;
    } else {
      fs::create_symlink(e.path(), install / rel);
    }
  }
  ASSERT_EQ(left, 1u) << golfers << "/" << figure;
  // The disc prompt given up (Esc), then the failure's boxes, each with Enter.
  for (int key : {27, 13, 13}) os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(key), 0);
  testing::internal::CaptureStderr();
  ResumeSavedGame(gSavedGamesScreen->resumeButton);
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("box: Golfers not installed, cannot continue!"), std::string::npos) << told;
  ASSERT_NE(gSavedGamesScreen, nullptr) << "the screen stays";
  EXPECT_EQ(gCurrentScreen, gSavedGamePreview);
  ASSERT_NE(gGame, nullptr);
  EXPECT_EQ(gGame->roundRunning, 0);
}

TEST_F(SavedGamesTest, TheMainMenuButtonGivesTheHeldGameBackAfterAPreview) {
  Put("game0001.dat", mkdata::savedgamebytes(Facts(GAME_TYPE_STROKE, 1, 1, 4, k2001)));
  OpenSavedGames();
  ASSERT_NE(gGame, nullptr);
  ASSERT_NE(gGame, held_);
  ASSERT_NE(gSavedGamesScreen->mainMenuButton, nullptr);
  // Its letter with Alt, as the front end's text buttons take letters.
  Press(int16_t('m' | KEY_ALT));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(gGame, held_);
  EXPECT_NE(dynamic_cast<MainMenuScreen*>(gCurrentScreen), nullptr);
}

// A four-golfer skins game saved on its third hole: the preview's card
// marks a hole won alone with "$" for its winner and "-" for the others,
// and a halved hole (its skin carried) with "-" for all four; the strokes
// themselves are not shown for a decided hole.
TEST_F(SavedGamesTest, ASkinsPreviewMarksTheHoleWonAndTheHoleHalved) {
  mkdata::SavedGameFacts s = Facts(GAME_TYPE_SKINS, 1, 1, 3, k2001);
  s.stake = 2;
  s.holesPlayed = 2;
  s.halved[1] = 1;
  // Hole 1 won alone by the third golfer; hole 2 tied at 4 by the first two.
  const uint32_t strokes[4][2] = {{5, 4}, {6, 4}, {4, 5}, {7, 6}};
  const char* names[4] = {"Ann", "Bea", "Cal", "Dee"};
  for (int slot = 0; slot < 4; ++slot) {
    mkdata::GolferFacts& g = s.roster.players[size_t(slot)];
    g.flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    g.name = names[slot];
    g.bag = kDefaultBag;
    g.viewOptions = DEFAULT_VIEW_OPTIONS;
    g.scoreCard.assign(mkdata::kScoreCardSize, 0);
    for (int h = 0; h < 2; ++h) putle32(&g.scoreCard[size_t(4 * h)], strokes[slot][h]);
  }
  s.roster.players[2].skins = 1;
  Put("game0001.dat", mkdata::savedgamebytes(s));
  OpenSavedGames();
  ASSERT_NE(gGame, nullptr);
  ASSERT_EQ(gGame->gameType, GAME_TYPE_SKINS);
  ASSERT_EQ(gGame->header.currentHole, 2);

  struct Cell {
    int32_t x, y;
    std::string text;
  };
  std::vector<Cell> cells;
  LayoutScoreCard([](const ScoreCardText& t, void* c) { static_cast<std::vector<Cell>*>(c)->push_back({t.x, t.y, t.text}); },
                  &cells);
  auto at = [&](int column, int slot) {
    std::string text;
    for (const Cell& c : cells)
      if (c.x == kScoreCardColumnX[column] && c.y == kScoreCardFirstGolferY + kScoreCardRowStep * slot) text += c.text;
    return text;
  };
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(at(0, slot), slot == 2 ? "$" : "-") << "hole 1, slot " << slot;
    EXPECT_EQ(at(1, slot), "-") << "hole 2, slot " << slot;
    EXPECT_EQ(at(2, slot), "") << "hole 3, slot " << slot;
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST(SaveDate, TheYearIsShownInFull) {
  setenv("TZ", "UTC", 1);
  tzset();
  const struct {
    uint32_t time;
    const char* text;
  } cases[] = {
      {k2001, "7/1/2001"},         // years since 1900: 101
      {k1997, "4/2/1997"},
      {0, "1/1/1970"},
      {946684799u, "12/31/1999"},  // the last second before 2000
      {4102444800u, "1/1/2100"},
  };
  for (const auto& c : cases) {
    char out[32];
    EXPECT_TRUE(FormatSaveDate(c.time, out, sizeof out)) << c.text;
    EXPECT_STREQ(out, c.text);
  }
  char small[4] = "x";
  EXPECT_FALSE(FormatSaveDate(k2001, small, sizeof small));
  EXPECT_STREQ(small, "");
  EXPECT_FALSE(FormatSaveDate(k2001, nullptr, 8));
  unsetenv("TZ");
  tzset();
}

}  // namespace
