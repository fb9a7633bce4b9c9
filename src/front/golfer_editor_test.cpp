// The golfer editor over the golfers screen: the option rows' mappings and
// the Amateur presets of a new golfer, Custom after a preset row but not
// after Tap-ins, the level cycle, the name checks and the name field's
// bounds, saving a new golfer and renaming one (in other letter case too),
// a failed write that keeps the old file whole, and an editor opened on a
// file that does not load.
#include "front/golfer_editor.h"

#include <filesystem>

#include "app/ui/adv_dialog.h"
#include "app/ui/edit_field.h"
#include "app/ui/image_button.h"
#include "front/golfer_text.h"
#include "front/golfers_testing.h"

namespace os {
void notepointer(int x, int y);
}  // namespace os

namespace {

using golferstest::GolfersTest;

class GolferEditorTest : public GolfersTest {
 protected:
  void SetUp() override {
    GolfersTest::SetUp();
    MakeGolfer("Ann", 2);
    MakeGolfer("Bob", 1);
    OpenGolfersScreen();
    ASSERT_NE(gGolfersScreen, nullptr);
  }
  static uint32_t Choice(int row) { return gGolferOptionButtons[row]->GetChoice(); }
  static void Type(const char* text) {
    for (const char* p = text; *p; ++p) gGolferNameField->KeyDown(int16_t(static_cast<unsigned char>(*p)));
  }
  static void Rename(const char* name) {
    std::snprintf(gGolferNameField->buffer, sizeof gGolferNameField->buffer, "%s", name);
  }
};

TEST_F(GolferEditorTest, TheRowsMapToTheGolferRecordAsListed) {
  struct {
    int row;
    uint32_t choice;
    uint8_t Golfer::*field;
    uint8_t stored;
  } bytes[] = {
      {1, 0, &Golfer::shaft, 2},      {1, 1, &Golfer::shaft, 1},      {1, 2, &Golfer::shaft, 0},
      {2, 3, &Golfer::teeSet, 3},     {3, 2, &Golfer::wind, 2},       {4, 0, &Golfer::fairway, 1},
      {4, 1, &Golfer::fairway, 2},    {4, 2, &Golfer::fairway, 0},    {5, 1, &Golfer::green, 2},
      {5, 2, &Golfer::green, 0},      {6, 1, &Golfer::rough, 1},      {9, 0, &Golfer::shotCaddie, 2},
      {9, 1, &Golfer::shotCaddie, 1}, {10, 0, &Golfer::powerGuide, 1}, {10, 1, &Golfer::powerGuide, 0},
  };
  for (const auto& c : bytes) {
    Golfer g;
    StoreGolferOption(&g, c.row, c.choice);
    EXPECT_EQ(g.*c.field, c.stored) << "row " << c.row << " choice " << c.choice;
    EXPECT_EQ(GolferOptionChoice(g, c.row), c.choice) << "read back, row " << c.row;
  }
  struct {
    int row;
    uint32_t bit;
  } flags[] = {{7, GOLFER_TAP_INS}, {8, GOLFER_RISK_METER}, {11, GOLFER_PUTTING_LINES}, {12, GOLFER_PUTTING_CADDIE}};
  for (const auto& f : flags) {
    Golfer g;
    StoreGolferOption(&g, f.row, 0);
    EXPECT_TRUE(g.flags & f.bit) << f.row;
    StoreGolferOption(&g, f.row, 1);
    EXPECT_FALSE(g.flags & f.bit) << f.row;
    EXPECT_EQ(GolferOptionChoice(g, f.row), 1u);
  }
  const uint8_t rules[] = {1, 0, 2};  // Yes, No, 1 per 9
  for (uint32_t choice = 0; choice < 3; ++choice) {
    Golfer g;
    StoreGolferOption(&g, 13, choice);
    EXPECT_EQ(g.GetMulliganRule(), rules[choice]);
    EXPECT_EQ(GolferOptionChoice(g, 13), choice);
  }
}

TEST_F(GolferEditorTest, ANewGolferStartsAsAnAmateurAndAPresetRowMakesItCustom) {
  OnNewGolfer(gNewGolferButton);
  ASSERT_NE(gGolferEditor, nullptr);
  EXPECT_EQ(gCurrentScreen, gGolferEditor);
  EXPECT_FALSE(gPlayersList->Visible()) << "the golfers screen's controls are hidden under the editor";
  EXPECT_STREQ(gGolferNameField->buffer, "");
  EXPECT_EQ(gFigureList->GetSelectedRow(), 0);
  EXPECT_EQ(gCaddieList->GetSelectedRow(), 0);
  // Amateur, Regular, White, Breezy, Normal, Normal, Light, Yes, On, Lie,
  // Off, On, On, and Mulligans Yes.
  const uint32_t amateur[14] = {1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0};
  for (int r = 0; r < 14; ++r) EXPECT_EQ(Choice(r), amateur[r]) << GolferOptionRows[r][0];

  gGolferOptionButtons[7]->Fire();  // Tap-ins
  EXPECT_EQ(Choice(0), 1u) << "Tap-ins never changes the level";
  gGolferOptionButtons[1]->Fire();  // Shaft
  EXPECT_EQ(Choice(0), 4u) << "Custom";
  EXPECT_EQ(gEditedGolfer->level, CUSTOM);
  // Level goes on from Custom to Novice, then Amateur with its presets.
  gGolferOptionButtons[0]->Fire();
  EXPECT_EQ(Choice(0), 0u);
  gGolferOptionButtons[0]->Fire();
  EXPECT_EQ(Choice(0), 1u);
  EXPECT_EQ(Choice(1), 1u) << "Regular again";
  for (uint32_t want : {2u, 3u, 0u}) {
    gGolferOptionButtons[0]->Fire();
    EXPECT_EQ(Choice(0), want);
  }
}

TEST_F(GolferEditorTest, TheLevelCycleSkipsSimulationInNetMode) {
  struct {
    uint32_t choice;
    bool net;
    uint8_t level;
  } cases[] = {{0, false, NOVICE}, {1, false, AMATEUR}, {2, false, PRO},  {3, false, SIMULATION},
               {4, false, NOVICE}, {3, true, NOVICE},   {2, true, PRO},   {4, true, NOVICE}};
  for (const auto& c : cases) {
    uint32_t shown = 9;
    EXPECT_EQ(LevelForChoice(c.choice, c.net, &shown), c.level) << c.choice << " " << c.net;
    EXPECT_EQ(shown, c.level);
  }
}

TEST_F(GolferEditorTest, NamesAreCheckedBeforeAnythingIsWritten) {
  MakeGolfer("Netty", 3, GOLFER_NET_IDENTITY);
  const char* pro = GetProRecordName(4);
  std::string proUpper;
  for (const char* p = pro; *p; ++p) proUpper += char(std::toupper(static_cast<unsigned char>(*p)));
  struct {
    const char* oldName;
    const char* newName;
    bool net;
    int row;
  } cases[] = {
      {"", "   ", false, 28},          {"", "", false, 28},           {"", "ANN", false, 30},
      {"", proUpper.c_str(), false, 29}, {"Ann", "aNN", false, 0},   {"", "netty", false, 31},
      {"", "Carl", false, 0},          {"", "Operator", true, 34},    {"", "xoperatorx", true, 34},
      {"", "O P E R A T O R", true, 34}, {"", "opera", true, 0},     {"", "bob", true, 30},
      {"", pro, true, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckGolferName(c.oldName, c.newName, c.net), c.row) << "'" << c.newName << "' net " << c.net;

  // A refused name leaves the editor open and writes nothing.
  OnNewGolfer(gNewGolferButton);
  Type("ann");
  SaveEditedGolfer();
  EXPECT_TRUE(NoticeUp());
  DismissNotice();
  EXPECT_EQ(gCurrentScreen, gGolferEditor);
  EXPECT_EQ(Texts(gPlayersList).size(), 2u);
}

// Accented capitals name the file of the accented small letters: a second
// golfer under them would write over the first one's file.
TEST_F(GolferEditorTest, AccentedNamesInOtherCaseAreTheSameGolfer) {
  MakeGolfer("Zo\xEB", 2);
  MakeGolfer("N\xE9tty", 3, GOLFER_NET_IDENTITY);
  AddGolferFileToList("Zo\xEB", gPlayersList);  // as the screen lists it
  const struct {
    const char* oldName;
    const char* newName;
    bool net;
    int row;
  } cases[] = {
      {"", "ZO\xCB", false, 30}, {"Zo\xEB", "ZO\xCB", false, 0}, {"", "N\xC9TTY", false, 31},
      {"", "ZO\xCB", true, 30},  {"", "Zoe", false, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckGolferName(c.oldName, c.newName, c.net), c.row) << "'" << c.newName << "' net " << c.net;

  const std::vector<uint8_t> before = filestest::GetFile(PlayerFile("Zo\xEB"));
  OnNewGolfer(gNewGolferButton);
  Type("ZO\xCB");
  SaveEditedGolfer();
  EXPECT_TRUE(NoticeUp());
  DismissNotice();
  EXPECT_EQ(gCurrentScreen, gGolferEditor);
  EXPECT_EQ(filestest::GetFile(PlayerFile("Zo\xEB")), before) << "the first golfer's file is untouched";
}

TEST_F(GolferEditorTest, TheNameFieldKeepsFifteenCharactersAndNoFileNameSeparators) {
  OnNewGolfer(gNewGolferButton);
  Type("a/b\\c:d*e?f\"g<h>i|j");
  EXPECT_STREQ(gGolferNameField->buffer, "abcdefghij");
  Type("ABCDEFG");
  EXPECT_EQ(std::strlen(gGolferNameField->buffer), 15u) << gGolferNameField->buffer;
  EXPECT_STREQ(gGolferNameField->buffer, "abcdefghijABCDE");
}

// Escape belongs to the name field, which every key reaches first: it puts
// back the name the editor opened with and never leaves the editor, also
// when the focus has been walked on to another control.
TEST_F(GolferEditorTest, EscapePutsBackTheOpenedNameAndStaysInTheEditor) {
  struct Case {
    const char* golfer;  // null: a new golfer
    int tabs;            // focus steps before Escape
    const char* expect;
  };
  const Case cases[] = {{"Ann", 0, "Ann"}, {"Ann", 2, "Ann"}, {nullptr, 0, ""}, {nullptr, 3, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.golfer ? c.golfer : "new") + " tabs " + std::to_string(c.tabs));
    if (c.golfer) {
      gRosterList->selected = nullptr;
      Pick(gPlayersList, c.golfer);
      OnEditGolfer(gEditGolferButton);
    } else {
      OnNewGolfer(gNewGolferButton);
    }
    ASSERT_EQ(gCurrentScreen, gGolferEditor);
    for (const char* p = "xyz"; *p; ++p) gCurrentScreen->KeyDown(int16_t(*p));
    EXPECT_NE(std::string(gGolferNameField->buffer), c.expect);
    for (int i = 0; i < c.tabs; ++i) gCurrentScreen->KeyDown(KEY_TAB);
    gCurrentScreen->KeyDown(KEY_ESCAPE);
    ASSERT_EQ(gCurrentScreen, gGolferEditor);
    EXPECT_STREQ(gGolferNameField->buffer, c.expect);
    LeaveGolferEditorAfter(1);
    ASSERT_EQ(gCurrentScreen, gGolfersScreen);
  }
  EXPECT_EQ(Texts(gPlayersList).size(), 2u) << "nothing was saved";
}

// The golfers screen takes up the pointer where the editor left it: the
// editor's Cancel and the golfers screen's lie on one spot, and a person who
// leaves the editor there and clicks again without moving the mouse expects
// the golfers screen's Cancel to answer. It answers a click only while lit,
// and it was never lit: the screen went on taking the pointer as seen.
TEST_F(GolferEditorTest, TheGolfersScreenLightsWhatLiesUnderAPointerAtRestAfterTheEditor) {
  for (const bool saved : {false, true}) {  // left by Save changes, else by Cancel
    SCOPED_TRACE(saved ? "saved" : "cancelled");
    const Point edit{(gEditGolferButton->rect.left + gEditGolferButton->rect.right) / 2,
                     (gEditGolferButton->rect.top + gEditGolferButton->rect.bottom) / 2};
    const Point cancel{(gGolfersCancelButton->rect.left + gGolfersCancelButton->rect.right) / 2,
                       (gGolfersCancelButton->rect.top + gGolfersCancelButton->rect.bottom) / 2};
    auto pointAt = [](Point p) {
      os::notepointer(p.x, p.y);
      gMouseX = int16_t(p.x);
      gMouseY = int16_t(p.y);
    };
    Pick(gPlayersList, "Ann");
    pointAt(edit);
    gCurrentScreen->Idle();
    ASSERT_TRUE(gEditGolferButton->Highlighted());
    OnEditGolfer(gEditGolferButton);
    ASSERT_EQ(gCurrentScreen, gGolferEditor);
    pointAt(cancel);  // to the editor's own Cancel, or Save changes's row
    gCurrentScreen->Idle();
    if (saved)
      SaveEditedGolfer();
    else
      LeaveGolferEditorAfter(1);
    ASSERT_EQ(gCurrentScreen, gGolfersScreen);
    gCurrentScreen->Idle();  // the pointer has not moved since the editor
    EXPECT_TRUE(gGolfersCancelButton->Highlighted()) << "the button under the pointer takes the next click";
    EXPECT_FALSE(gEditGolferButton->Highlighted()) << "the button that opened the editor lost the pointer";
  }
}

TEST_F(GolferEditorTest, SavingANewGolferWritesItsFileAndListsItFirst) {
  OnNewGolfer(gNewGolferButton);
  Type("Tester");
  ScrollListItem::Select(gFigureList->FindByRow(5));
  SaveEditedGolfer();
  ASSERT_EQ(gCurrentScreen, gGolfersScreen) << "the editor closed";
  EXPECT_TRUE(gPlayersList->Visible());
  EXPECT_EQ(Texts(gPlayersList).front(), "Tester");
  EXPECT_EQ(gPlayersList->selected, gPlayersList->FindByText("Tester"));
  EXPECT_EQ(gPlayersList->selected->value, 5) << "the chosen figure's portrait";
  ::Player back;
  ASSERT_EQ(LoadGolferFile(&back, "Tester"), ERR_NONE);
  EXPECT_STREQ(back.name, "Tester");
  EXPECT_EQ(back.golferId, 5);
  EXPECT_EQ(back.level, AMATEUR);
  EXPECT_EQ(back.bag, kDefaultBag);
}

TEST_F(GolferEditorTest, ARenameMovesTheFileAndTheItemsAndOtherCaseKeepsTheFile) {
  gRosterList->selected = nullptr;
  Pick(gPlayersList, "Bob");
  OnAddGolfer(gAddGolferButton);
  Pick(gRosterList, "Bob");
  OnEditGolfer(gEditGolferButton);
  ASSERT_EQ(gCurrentScreen, gGolferEditor);
  EXPECT_STREQ(gGolferNameField->buffer, "Bob");
  Rename("Robert");
  SaveEditedGolfer();
  ASSERT_EQ(gCurrentScreen, gGolfersScreen);
  EXPECT_TRUE(std::filesystem::exists(PlayerFile("Robert")));
  EXPECT_FALSE(std::filesystem::exists(PlayerFile("Bob")));
  EXPECT_EQ(Texts(gPlayersList).front(), "Robert");
  EXPECT_EQ(Texts(gRosterList), (std::vector<std::string>{"Robert"}));
  EXPECT_EQ(gRosterList->selected, gRosterList->FindByText("Robert"));
  // On the roster under the old name, so out of reach in the players list
  // under the new one: Add cannot be offered for it.
  ASSERT_NE(gPlayersList->FindByText("Robert"), nullptr);
  EXPECT_TRUE(gPlayersList->FindByText("Robert")->flags & ITEM_DISABLED);
  EXPECT_EQ(gPlayersList->selected, nullptr);

  // Only the letters' case: one file, which must not be deleted after it
  // was written.
  gRosterList->selected = nullptr;
  Pick(gPlayersList, "Ann");
  OnEditGolfer(gEditGolferButton);
  Rename("ANN");
  SaveEditedGolfer();
  ASSERT_EQ(gCurrentScreen, gGolfersScreen);
  EXPECT_EQ(gPlayersList->FindByText("Ann"), nullptr);
  EXPECT_NE(gPlayersList->FindByText("ANN"), nullptr);
  ::Player back;
  ASSERT_EQ(LoadGolferFile(&back, "ann"), ERR_NONE) << "the golfer's file is still there";
  EXPECT_STREQ(back.name, "ANN");
}

TEST_F(GolferEditorTest, AFailedWriteKeepsTheOldFileByteForByte) {
  const std::vector<uint8_t> before = filestest::GetFile(PlayerFile("Bob"));
  ASSERT_EQ(before.size(), kGolferFileBytes);
  Pick(gPlayersList, "Bob");
  OnEditGolfer(gEditGolferButton);
  Rename("Robert");
  os::setwritefault(0);
  SaveEditedGolfer();
  os::setwritefault(-1);
  EXPECT_EQ(gCurrentScreen, gGolferEditor) << "the editor stays with the golfer";
  EXPECT_FALSE(boxes.empty()) << "and says the write failed";
  EXPECT_EQ(filestest::GetFile(PlayerFile("Bob")), before);
  EXPECT_FALSE(std::filesystem::exists(PlayerFile("Robert")));
  EXPECT_NE(gPlayersList->FindByText("Bob"), nullptr);

  // A change of settings in place under a failing rename keeps it too.
  Rename("Bob");
  gGolferOptionButtons[2]->Fire();
  os::setrenamefault(true);
  SaveEditedGolfer();
  os::setrenamefault(false);
  EXPECT_EQ(filestest::GetFile(PlayerFile("Bob")), before);
}

TEST_F(GolferEditorTest, AFileRemovedWhileTheEditorIsOpenIsWrittenAgainBySave) {
  Pick(gPlayersList, "Bob");
  OnEditGolfer(gEditGolferButton);
  ASSERT_EQ(gCurrentScreen, gGolferEditor);
  ASSERT_TRUE(gEditedGolferLoaded);
  gGolferOptionButtons[2]->Fire();
  const uint32_t chosen = Choice(2);
  std::filesystem::remove(PlayerFile("Bob"));
  SaveEditedGolfer();
  ASSERT_EQ(gCurrentScreen, gGolfersScreen);
  ASSERT_TRUE(std::filesystem::exists(PlayerFile("Bob"))) << "the edits are not lost";
  ::Player back;
  ASSERT_EQ(LoadGolferFile(&back, "Bob"), ERR_NONE);
  Pick(gPlayersList, "Bob");
  OnEditGolfer(gEditGolferButton);
  ASSERT_EQ(gCurrentScreen, gGolferEditor);
  EXPECT_EQ(Choice(2), chosen);
}

TEST_F(GolferEditorTest, AnEditorOnAFileThatDoesNotLoadSaysWhySaveDoesNothing) {
  Pick(gPlayersList, "Ann");
  filestest::PutFile(PlayerFile("Ann"), {9, 9, 9});
  const std::vector<uint8_t> spoilt = filestest::GetFile(PlayerFile("Ann"));
  OnEditGolfer(gEditGolferButton);
  ASSERT_EQ(gCurrentScreen, gGolferEditor);
  EXPECT_FALSE(gEditedGolferLoaded);
  Rename("Annie");
  SaveEditedGolfer();
  EXPECT_TRUE(NoticeUp());
  DismissNotice();
  EXPECT_EQ(gCurrentScreen, gGolferEditor);
  EXPECT_EQ(filestest::GetFile(PlayerFile("Ann")), spoilt);
  EXPECT_FALSE(std::filesystem::exists(PlayerFile("Annie")));
  LeaveGolferEditor(reinterpret_cast<GenericControl*>(1));
  EXPECT_EQ(gCurrentScreen, gGolfersScreen);
}

}  // namespace
