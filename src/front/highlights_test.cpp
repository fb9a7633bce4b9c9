// The highlights screen over an installation of the test's own (the data
// set's folders linked in, a SAVESHOT folder of fixture shots from the
// builder's writer): the panel's lines, the buttons that need a shot, the
// deletions by the folder's own entry names, and the game kept aside.
#include "front/highlights.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ui/image_button.h"
#include "app/ui/scroll_list.h"
#include "app/util/app_globals.h"
#include "course/load/course_list.h"
#include "front/confirm_dialog.h"
#include "front/front_testing.h"
#include "front/main_menu.h"
#include "os/msgbox.h"
#include "round/files/saved_shot.h"
#include "round/game/game.h"
#include "round/player/golfer_profiles.h"
#include "tests/support/game_process.h"
#include "tools/mkdata/writers/round_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

mkdata::SavedShotFacts Facts(const std::string& name, const std::string& comment) {
  mkdata::SavedShotFacts f;
  f.fileName = name;
  f.description = comment;
  f.courseFolder = "MARVEN";
  f.hole = 8;
  f.strokes = 0;
  f.club = 0;
  f.lieCode = 2 << 4;
  f.displayName = "Ashcombe";
  f.golferName = "Ashcombe";
  return f;
}

TEST(HighlightsInfo, TheLinesNameTheCourseTheShotTheGolferAndTheFile) {
  struct Case {
    const char* what;
    uint32_t strokes, club, holed, lieClass, professional;
    const char* shot;
    const char* golfer;
  } cases[] = {
      {"a drive to the sand", 0, 0, 0, 2, 0, "1st shot, driver to sand", "Ashcombe"},
      {"holed from the rough", 2, 11, 1, 3, 0, "3rd shot, 8 iron to the cup", "Ashcombe"},
      {"holed whatever the lie", 1, 16, 1, 12, 0, "2nd shot, putter to the cup", "Ashcombe"},
      {"class 11", 1, 13, 0, 11, 0, "2nd shot, p wedge to green", "Ashcombe"},
      {"class 12", 3, 9, 0, 12, 0, "4th shot, 6 iron to out of bounds", "Ashcombe"},
      {"a professional", 10, 1, 0, 1, 1, "11th shot, 3 wood to fairway", "as Ashcombe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SavedShotRecord r;
    std::snprintf(r.courseFolder, sizeof r.courseFolder, "NOWHERE");
    std::snprintf(r.displayName, sizeof r.displayName, "Ashcombe");
    r.hole = 4;
    r.strokes = c.strokes;
    r.club = c.club;
    r.holed = c.holed;
    r.lieCode = c.lieClass << 4;
    r.professional = c.professional;
    char out[512];
    FormatShotInfo(r, "SHOT0003.DAT", out, sizeof out);
    // A course that is not installed is named by its folder.
    EXPECT_EQ(std::string(out), std::string("NOWHERE - hole #5\n") + c.shot + "\n" + c.golfer + "\nfile: SHOT0003.DAT");
  }
}

TEST(HighlightsInfo, OnlyTheFoldersOwnShotNamesAreTaken) {
  for (const char* good : {"SHOT0001.DAT", "shot9999.dat", "SHOTBEST.DAT", "ShotPutt.Dat"}) EXPECT_TRUE(IsSavedShotFileName(good)) << good;
  for (const char* bad : {"../../qrfpro.dat", "SHOT001.DAT", "SHOT00011.DAT", "SHOTABCD.DAT", "SHOT0001.EXE", "",
                          "SHOT0001.DAT/..", "..\\SHOT0001.DAT"})
    EXPECT_FALSE(IsSavedShotFileName(bad)) << bad;
  EXPECT_FALSE(IsSavedShotFileName(nullptr));
}

class HighlightsTest : public fronttest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The folders resolve through the installation drive: this one has the
    // data set's folders and a SAVESHOT of its own.
    setenv("FAIRMOOR_HOME", home.dir().c_str(), 1);
    setenv("FAIRMOOR_DISC", (home.dir() + "/no-disc").c_str(), 1);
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
    std::filesystem::create_directories(Folder());
    gGame = nullptr;
    gHighlightsKeptGame = nullptr;
  }
  void TearDown() override {
    Screen* s = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete s;
    delete gGame;
    gGame = nullptr;
    delete gHighlightsKeptGame;
    gHighlightsKeptGame = nullptr;
    FreeSavedShotList();
    os::setmessageboxcapture({});
    unsetenv("FAIRMOOR_DISC");
    DialogTest::TearDown();
  }
  std::string Folder() const { return home.dir() + "/SAVESHOT/"; }
  void Put(const std::string& name, const Bytes& b) {
    std::ofstream out(Folder() + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  void PutShot(const std::string& name, const std::string& comment) { Put(name, mkdata::savedshotbytes(Facts(name, comment))); }
  HighlightsScreen* Open() {
    OpenHighlightsScreen();
    return dynamic_cast<HighlightsScreen*>(gCurrentScreen);
  }
  // The list's rows: text and the file its header came from.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (ScrollListItem* i = gHighlightList ? gHighlightList->head : nullptr; i; i = i->next) {
      char name[64] = {};
      GetSavedShotEntryName(uint32_t(i->value), name, sizeof name);
      rows.push_back(std::string(i->text) + "=" + name);
    }
    return rows;
  }
  static bool Enabled(ImageButton* b) { return b && b->Enabled(); }
  static void Select(int row) {
    ScrollListItem* i = gHighlightList->head;
    for (int n = 0; n < row && i; ++n) i = i->next;
    ScrollListItem::Select(i);
  }

  fmtest::Installation home;
  std::vector<std::string> boxes;
};

TEST_F(HighlightsTest, AnEmptyFolderShowsNoShotAndDisablesDeleteAndPlay) {
  HighlightsScreen* s = Open();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(gHighlightList, nullptr);
  EXPECT_EQ(gHighlightList->head, nullptr);
  EXPECT_FALSE(Enabled(s->deleteButton));
  EXPECT_FALSE(Enabled(s->playButton));
  EXPECT_FALSE(DeleteSelectedShot());
  // No game was current: "Main menu" still leaves one.
  HighlightsScreen::OnMainMenu(nullptr);
  ASSERT_NE(gGame, nullptr);
  EXPECT_NE(dynamic_cast<MainMenuScreen*>(gCurrentScreen), nullptr);
  EXPECT_EQ(gHighlightsKeptGame, nullptr);
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(HighlightsTest, DeletingKeepsTheOtherRowsOnTheirOwnFilesAndTheLastDisablesTheButtons) {
  PutShot("SHOT0001.DAT", "First");
  PutShot("SHOT0002.DAT", "Middle");
  PutShot("SHOT0003.DAT", "Last");
  HighlightsScreen* s = Open();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"First=SHOT0001.DAT", "Middle=SHOT0002.DAT", "Last=SHOT0003.DAT"}));
  EXPECT_TRUE(Enabled(s->deleteButton));
  EXPECT_TRUE(Enabled(s->playButton));

  Select(1);
  ASSERT_TRUE(DeleteSelectedShot());
  EXPECT_FALSE(std::filesystem::exists(Folder() + "SHOT0002.DAT"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"First=SHOT0001.DAT", "Last=SHOT0003.DAT"}));
  ASSERT_NE(gHighlightList->selected, nullptr);
  EXPECT_STREQ(gHighlightList->selected->text, "Last") << "the next row is selected";
  SavedShotRecord h;
  ASSERT_TRUE(GetSavedShotHeader(uint32_t(gHighlightList->selected->value), &h));
  EXPECT_STREQ(h.description, "Last");

  ASSERT_TRUE(DeleteSelectedShot());
  ASSERT_TRUE(DeleteSelectedShot());
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(std::filesystem::is_empty(Folder()));
  EXPECT_FALSE(Enabled(s->deleteButton));
  EXPECT_FALSE(Enabled(s->playButton));
  EXPECT_FALSE(DeleteSelectedShot());
}

// The list shades its panel over what lies below it: the screen after the
// question, answered either way, shows it as it was before, not shaded once
// more over itself (black after Cancel).
TEST_F(HighlightsTest, TheListLooksTheSameAfterTheDeleteQuestionWhateverTheAnswer) {
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    PutShot("SHOT0001.DAT", "First");
    PutShot("SHOT0002.DAT", "Second");
    HighlightsScreen* s = Open();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(gHighlightList, nullptr);
    Select(1);
    s->Leave();
    s->Enter();
    const Rect r = gHighlightList->rect;
    OffscreenBuffer& drawn = gOffscreens[gDrawnOffscreen];
    // Inside the panel below the rows, which no deletion of the last row
    // changes.
    const int32_t x = (r.left + r.right) / 2 - 40, y = r.bottom - 12;
    const uint16_t before = Pixel(drawn, x, y);
    HighlightsScreen::OnDelete(nullptr);
    ASSERT_NE(dynamic_cast<ConfirmDialog*>(gCurrentScreen), nullptr);
    if (ok)
      ConfirmDialog::OnOk(nullptr);
    else
      ConfirmDialog::OnCancel(nullptr);
    ASSERT_EQ(gCurrentScreen, s);
    EXPECT_EQ(Pixel(drawn, x, y), before);
    EXPECT_EQ(Rows().size(), ok ? 1u : 2u);
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
  }
}

// The arrow keys move the selection without firing the list; the panel must
// still describe the shot that Delete and Play would take.
TEST_F(HighlightsTest, ThePanelFollowsTheArrowKeysSoDeleteTakesTheShotShown) {
  PutShot("SHOT0001.DAT", "First");
  PutShot("SHOT0002.DAT", "Middle");
  PutShot("SHOT0003.DAT", "Last");
  struct Case {
    std::vector<int16_t> keys;
    const char* shown;  // the file the panel names after the keys
  };
  const Case cases[] = {
      {{KEY_DOWN}, "SHOT0002.DAT"},
      {{KEY_DOWN, KEY_DOWN}, "SHOT0003.DAT"},
      {{KEY_DOWN, KEY_DOWN, KEY_DOWN}, "SHOT0003.DAT"},  // stops on the last row
      {{KEY_DOWN, KEY_DOWN, KEY_UP}, "SHOT0002.DAT"},
      {{KEY_UP}, "SHOT0001.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    HighlightsScreen* s = Open();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(gHighlightList, nullptr);
    s->SetFocus(gHighlightList);
    gHighlightList->SetHighlight(1);
    testing::internal::CaptureStderr();
    for (int16_t key : c.keys) {
      EXPECT_TRUE(s->KeyDown(key));
      s->Idle();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(s->shownItem, nullptr);
    EXPECT_EQ(s->shownItem, gHighlightList->selected);
    char name[64] = {};
    GetSavedShotEntryName(uint32_t(s->shownItem->value), name, sizeof name);
    EXPECT_STREQ(name, c.shown);
    if (std::string(c.shown) != "SHOT0001.DAT") {
      EXPECT_NE(said.rfind(std::string("highlight: ") + c.shown), std::string::npos) << said;
    }
  }
  // Delete takes the shot on the panel, and the panel then shows the next.
  HighlightsScreen* s = gHighlightsScreen;
  s->KeyDown(KEY_DOWN);
  s->Idle();
  ASSERT_TRUE(DeleteSelectedShot());
  EXPECT_FALSE(std::filesystem::exists(Folder() + "SHOT0002.DAT"));
  EXPECT_TRUE(std::filesystem::exists(Folder() + "SHOT0001.DAT"));
  s->Idle();
  ASSERT_NE(s->shownItem, nullptr);
  EXPECT_STREQ(s->shownItem->text, "Last");
}

TEST_F(HighlightsTest, ARecordNamingAnotherPathDeletesOnlyItsOwnFile) {
  const Bytes keep{'k', 'e', 'e', 'p', 0, 1, 2};
  {
    std::ofstream out(home.dir() + "/qrfpro.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(keep.data()), std::streamsize(keep.size()));
  }
  mkdata::SavedShotFacts crafted = Facts("../../qrfpro.dat", "Crafted");
  Put("SHOT0001.DAT", mkdata::savedshotbytes(crafted));
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(Rows(), (std::vector<std::string>{"Crafted=SHOT0001.DAT"}));
  ASSERT_TRUE(DeleteSelectedShot());
  EXPECT_FALSE(std::filesystem::exists(Folder() + "SHOT0001.DAT"));
  std::ifstream in(home.dir() + "/qrfpro.dat", std::ios::binary);
  EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), keep);
}

TEST_F(HighlightsTest, AnUnterminatedCommentIsCut) {
  Bytes b = mkdata::savedshotbytes(Facts("SHOT0001.DAT", "x"));
  // The comment's 16 bytes all letters, the course's folder right after.
  std::memset(b.data() + 0x11, 'C', 16);
  Put("SHOT0001.DAT", b);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"CCCCCCCCCCCCCCC=SHOT0001.DAT"}));
}

TEST_F(HighlightsTest, MainMenuGivesBackTheGameOfTheFirstVisitAfterAReplaysReturn) {
  ASSERT_EQ(CreateGame(GAME_TYPE_SKINS), 1);
  Game* prepared = gGame;
  prepared->header.holeCount = 9;
  PutShot("SHOT0001.DAT", "One");
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(gHighlightsKeptGame, prepared);
  ASSERT_NE(gGame, nullptr);
  EXPECT_NE(gGame, prepared);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_STROKE) << "a blank stroke game stands in";
  // A replay that ends opens the screen again: the kept game stays kept.
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(gHighlightsKeptGame, prepared);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"One=SHOT0001.DAT"})) << "the list is read again";
  HighlightsScreen::OnMainMenu(nullptr);
  EXPECT_EQ(gGame, prepared);
  EXPECT_EQ(gGame->header.holeCount, 9);
  EXPECT_EQ(gHighlightsKeptGame, nullptr);
}

TEST_F(HighlightsTest, AReplayThatCannotStartComesBackWithItsReason) {
  mkdata::SavedShotFacts f = Facts("SHOT0001.DAT", "Elsewhere");
  f.courseFolder = "NOWHERE";
  Put("SHOT0001.DAT", mkdata::savedshotbytes(f));
  ASSERT_NE(Open(), nullptr);
  HighlightsScreen::OnPlay(nullptr);
  EXPECT_NE(dynamic_cast<HighlightsScreen*>(gCurrentScreen), nullptr) << "back on the list";
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Elsewhere=SHOT0001.DAT"}));
  EXPECT_NE(gGame, nullptr);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_STROKE);
}

// A shot whose file was taken out of the folder while the list was up: the
// box says the file was not found (not an unknown error), and the list read
// again no longer offers it.
TEST_F(HighlightsTest, AShotWhoseFileWentSinceTheListWasReadIsReportedNotFound) {
  PutShot("SHOT0001.DAT", "Gone");
  PutShot("SHOT0002.DAT", "Kept");
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(std::filesystem::remove(Folder() + "SHOT0001.DAT"));
  HighlightsScreen::OnPlay(nullptr);
  EXPECT_NE(dynamic_cast<HighlightsScreen*>(gCurrentScreen), nullptr) << "back on the list";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "file was not found");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Kept=SHOT0002.DAT"}));
  ASSERT_NE(gGame, nullptr);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_STROKE);
}

// A refused replay comes back on the shot it was asked for, not the first
// row: Delete right after it must take the shot the person chose.
TEST_F(HighlightsTest, AReplayThatCannotStartComesBackOnItsOwnRow) {
  PutShot("SHOT0001.DAT", "Good");
  mkdata::SavedShotFacts f = Facts("SHOT0002.DAT", "Spoilt");
  f.courseFolder = "NOWHERE";
  Put("SHOT0002.DAT", mkdata::savedshotbytes(f));
  PutShot("SHOT0003.DAT", "Other");
  ASSERT_NE(Open(), nullptr);
  Select(1);
  HighlightsScreen::OnPlay(nullptr);
  auto* s = dynamic_cast<HighlightsScreen*>(gCurrentScreen);
  ASSERT_NE(s, nullptr) << "back on the list";
  ASSERT_NE(gHighlightList->selected, nullptr);
  EXPECT_STREQ(gHighlightList->selected->text, "Spoilt");
  s->Idle();
  ASSERT_NE(s->shownItem, nullptr);
  EXPECT_STREQ(s->shownItem->text, "Spoilt") << "the panel describes it";
  ASSERT_TRUE(DeleteSelectedShot());
  EXPECT_FALSE(std::filesystem::exists(Folder() + "SHOT0002.DAT"));
  EXPECT_TRUE(std::filesystem::exists(Folder() + "SHOT0001.DAT"));
  EXPECT_TRUE(std::filesystem::exists(Folder() + "SHOT0003.DAT"));
  // Opened afresh from the menu, the list starts at its first row again.
  ASSERT_NE(Open(), nullptr);
  ASSERT_NE(gHighlightList->selected, nullptr);
  EXPECT_STREQ(gHighlightList->selected->text, "Good");
}

}  // namespace
