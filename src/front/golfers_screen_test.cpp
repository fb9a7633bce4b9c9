// The golfers screen over golfer files made for the test: the lists and
// their order, moving golfers onto and off the roster and the buttons that
// follow, professionals known by name in any case, the checks of Main menu
// and Cancel, deleting, the profile view, and the roster written into the
// game (a golfer file that no longer loads never fills a slot).
#include "front/golfers_screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/ui/image_button.h"
#include "app/ui/text_control.h"
#include "app/util/memory.h"
#include "front/front_text.h"
#include "front/golfers_testing.h"
#include "front/main_menu.h"
#include "front/tee_off.h"

namespace {

using golferstest::GolfersTest;

class GolfersScreenTest : public GolfersTest {
 protected:
  void SetUp() override {
    GolfersTest::SetUp();
    MakeGolfer("Ann", 2);
    MakeGolfer("Bob", 1);
    MakeGolfer("marsh", 0);  // a professional's name in other letter case
    MakeGolfer("Netty", 3, GOLFER_NET_IDENTITY);
    PutRawFile("^bad.amt", {0x17, 0, 0, 0, 'B', 'a', 'd'});
  }
  static bool On(ImageButton* b) { return b && b->Enabled(); }
};

TEST_F(GolfersScreenTest, TheListsShowPlayersNewestFirstAndTheProsInTableOrder) {
  OpenGolfersScreen();
  ASSERT_NE(gGolfersScreen, nullptr);
  ASSERT_EQ(gCurrentScreen, gGolfersScreen);
  // Enumerated by file name, each put at the top: the net golfer and the
  // file that does not load are left out.
  EXPECT_EQ(Texts(gPlayersList), (std::vector<std::string>{"marsh", "Bob", "Ann"}));
  std::vector<std::string> pros;
  for (int32_t id = kGenericGolfers; id < GetProfileGolferCount(); ++id) pros.push_back(GetProRecordName(id));
  EXPECT_EQ(Texts(gOpponentsList), pros);
  // Each item shows the portrait of its figure.
  EXPECT_EQ(gPlayersList->FindByText("Ann")->value, 2);
  EXPECT_NE(PortraitOf(gPlayersList->FindByText("Ann")), nullptr) << "the data set has every portrait";
  EXPECT_NE(PortraitOf(gOpponentsList->FindByRow(0)), nullptr);
  EXPECT_TRUE(Texts(gRosterList).empty()) << "the stroke game has no players yet";
  Pick(gPlayersList, "Ann");
  WriteScreen(std::getenv("FM_GOLFERS_SHOT"));
}

TEST_F(GolfersScreenTest, AddingAndRemovingMovesTheGolferAndTheButtonsFollow) {
  OpenGolfersScreen();
  Pick(gPlayersList, "Ann");
  EXPECT_TRUE(On(gAddGolferButton));
  EXPECT_FALSE(On(gRemoveGolferButton));
  EXPECT_TRUE(On(gEditGolferButton) && On(gDeleteGolferButton) && On(gProfileButton));
  OnAddGolfer(gAddGolferButton);
  EXPECT_EQ(Texts(gRosterList), (std::vector<std::string>{"Ann"}));
  ScrollListItem* ann = gPlayersList->FindByText("Ann");
  EXPECT_TRUE(ann->flags & ITEM_DISABLED) << "the same golfer cannot be added twice";
  EXPECT_EQ(gRosterList->selected, gRosterList->FindByText("Ann"));
  EXPECT_EQ(gRosterList->selected->value, 2) << "the roster item has the portrait too";
  EXPECT_TRUE(On(gRemoveGolferButton));
  EXPECT_FALSE(On(gAddGolferButton));

  // A player named like a professional counts as that professional.
  gRosterList->selected = nullptr;
  Pick(gPlayersList, "marsh");
  EXPECT_FALSE(IsPlayerGolferItem(gPlayersList->selected));
  EXPECT_FALSE(On(gEditGolferButton));
  EXPECT_FALSE(On(gDeleteGolferButton));
  EXPECT_TRUE(On(gProfileButton));

  // Four on the roster: Add is off, and a double-click adds nothing.
  for (int row = 0; row < 3; ++row) {
    gPlayersList->selected = gRosterList->selected = nullptr;
    ScrollListItem::Select(gOpponentsList->FindByRow(row));
    OnAddGolfer(gAddGolferButton);
  }
  ASSERT_EQ(gRosterList->itemCount, 4);
  gRosterList->selected = nullptr;
  Pick(gPlayersList, "Bob");
  EXPECT_FALSE(On(gAddGolferButton));
  gPlayersList->lastButtons = 0x08;
  OnPlayersListClick(gPlayersList);
  EXPECT_EQ(gRosterList->itemCount, 4);
  EXPECT_EQ(gRosterList->FindByText("Bob"), nullptr);

  // Removing enables and selects the golfer again in its source list.
  gPlayersList->selected = nullptr;
  Pick(gRosterList, "Ann");
  OnRemoveGolfer(gRemoveGolferButton);
  EXPECT_EQ(gRosterList->FindByText("Ann"), nullptr);
  EXPECT_FALSE(ann->flags & ITEM_DISABLED);
  EXPECT_EQ(gPlayersList->selected, ann);
  EXPECT_TRUE(On(gAddGolferButton));
}

// Up and Down choose a golfer as a click on the row does: the picture and
// name shown, the buttons and the other lists' selections follow the row
// (they stayed with the row clicked last, and Edit or Profile took another
// golfer than the one shown).
TEST_F(GolfersScreenTest, TheArrowsChooseTheGolferShown) {
  OpenGolfersScreen();
  Pick(gOpponentsList, gOpponentsList->FindByRow(0)->text);
  Pick(gPlayersList, "Bob");
  ASSERT_EQ(gOpponentsList->selected, nullptr);
  for (int i = 0; i < 30 && gGolfersScreen->focus != gPlayersList; ++i) gGolfersScreen->KeyDown(KEY_TAB);
  ASSERT_EQ(gGolfersScreen->focus, gPlayersList);
  const struct {
    int16_t key;
    const char* shown;
    bool editable;  // a player's own golfer, not a professional's name
  } steps[] = {{KEY_DOWN, "Ann", true}, {KEY_DOWN, "Ann", true}, {KEY_UP, "Bob", true}, {KEY_UP, "marsh", false}};
  for (const auto& st : steps) {
    SCOPED_TRACE(st.shown);
    EXPECT_TRUE(gGolfersScreen->KeyDown(st.key));
    ASSERT_NE(gPlayersList->selected, nullptr);
    EXPECT_STREQ(gPlayersList->selected->text, st.shown);
    ASSERT_NE(gShownGolferItem, nullptr) << "no golfer shown";
    EXPECT_STREQ(gShownGolferItem->text, st.shown);
    EXPECT_EQ(On(gEditGolferButton), st.editable);
  }
  // From the professionals' list the players' list lets its row go.
  Pick(gOpponentsList, gOpponentsList->FindByRow(0)->text);
  for (int i = 0; i < 30 && gGolfersScreen->focus != gOpponentsList; ++i) gGolfersScreen->KeyDown(KEY_TAB);
  ASSERT_EQ(gGolfersScreen->focus, gOpponentsList);
  EXPECT_TRUE(gGolfersScreen->KeyDown(KEY_DOWN));
  EXPECT_EQ(gShownGolferItem, gOpponentsList->FindByRow(1));
  EXPECT_EQ(gPlayersList->selected, nullptr);
}

// The longest names the editor takes, of its widest letters, are shown
// beside the picture clear of the lists on their left (fifteen W's in the
// large face ran under the professionals' list); a short one as before.
TEST_F(GolfersScreenTest, TheLongestNamesStayClearOfTheLists) {
  for (const char* name : {"WWWWWWWWWWWWWWW", "MMMMMMMMMMMMMMM", "Ann"}) {
    SCOPED_TRACE(name);
    if (std::strcmp(name, "Ann") != 0) MakeGolfer(name, 1);
    OpenGolfersScreen();
    Pick(gPlayersList, name);
    ASSERT_NE(gShownGolferItem, nullptr);
    ASSERT_STREQ(gShownGolferItem->text, name);
    // The name's band, left of the picture: what Enter drew over the
    // background it keeps in the Aux buffer.
    OffscreenBuffer& shown = gOffscreens[gEraseOffscreen];
    OffscreenBuffer& bare = gOffscreens[gAuxOffscreen];
    int drawn = 0, under = 0, left = 500;
    for (int y = 405; y < 450; ++y)
      for (int x = 0; x < 500; ++x) {
        if (Pixel(shown, x, y) == Pixel(bare, x, y)) continue;
        ++drawn;
        left = std::min(left, x);
        if (x <= gOpponentsList->rect.right) ++under;
      }
    EXPECT_GT(drawn, 0) << "no name drawn";
    EXPECT_EQ(under, 0) << "the name reaches x " << left << ", under the lists";
    DeleteScreens();
  }
}

TEST_F(GolfersScreenTest, TheGamesPlayersStartOnTheRosterAndMainMenuChecksItsSize) {
  const char* pro = GetProRecordName(5);
  PutInGame(0, "Bob", 1, 1);
  PutInGame(1, pro, 5, 0);
  OpenGolfersScreen();
  EXPECT_EQ(Texts(gRosterList), (std::vector<std::string>{"Bob", pro}));
  EXPECT_TRUE(gPlayersList->FindByText("Bob")->flags & ITEM_DISABLED);
  EXPECT_TRUE(gOpponentsList->FindByText(pro)->flags & ITEM_DISABLED);
  EXPECT_EQ(gRosterList->selected, gRosterList->FindByRow(0));

  struct {
    uint16_t type;
    int32_t count;
    int row;
  } cases[] = {{GAME_TYPE_SKINS, 1, 98},    {GAME_TYPE_SKINS, 2, 0},    {GAME_TYPE_SHOOTOUT, 3, 99},
               {GAME_TYPE_SHOOTOUT, 4, 0},  {GAME_TYPE_STROKE, 0, 100}, {GAME_TYPE_PRACTICE, 0, 100},
               {GAME_TYPE_TOURNAMENT, 1, 0}, {GAME_TYPE_SKINS, 0, 98}};
  for (const auto& c : cases) EXPECT_EQ(GolfersRosterCheck(c.type, c.count), c.row) << c.type << " " << c.count;
  EXPECT_STREQ(FrontEndTextTable[98], "You need at least two players for a skins game.");

  // In a shoot-out two golfers are too few: the notice, and the screen stays.
  gGame->gameType = GAME_TYPE_SHOOTOUT;
  OnGolfersMainMenu(gGolfersMainMenuButton);
  EXPECT_TRUE(NoticeUp());
  DismissNotice();
  EXPECT_EQ(gCurrentScreen, gGolfersScreen);
}

TEST_F(GolfersScreenTest, TheRosterReachesTheGameAndAnUnreadableFileFillsNoSlot) {
  OpenGolfersScreen();
  const char* pro = GetProRecordName(6);
  for (const char* name : {"Bob", "Ann"}) {
    gRosterList->selected = gOpponentsList->selected = nullptr;
    Pick(gPlayersList, name);
    OnAddGolfer(gAddGolferButton);
  }
  gRosterList->selected = gPlayersList->selected = nullptr;
  Pick(gOpponentsList, pro);
  OnAddGolfer(gAddGolferButton);
  // Bob's file is spoilt after the screen listed him.
  filestest::PutFile(PlayerFile("Bob"), {1, 2, 3});
  int32_t failed = 0;
  EXPECT_EQ(WriteRosterIntoGame(&failed), 2);
  EXPECT_EQ(failed, 1);
  const ::Player* first = gGame->roster->GetPlayer(0);
  const ::Player* second = gGame->roster->GetPlayer(1);
  EXPECT_STREQ(first->name, "Ann") << "Bob's slot is skipped, not filled from another golfer";
  EXPECT_TRUE(first->IsHuman());
  EXPECT_EQ(first->golferId, 0) << "a player golfer plays with the id of its slot";
  EXPECT_STREQ(second->name, pro);
  EXPECT_TRUE(second->flags & GOLFER_COMPUTER);
  EXPECT_EQ(second->golferId, 6);
  for (int i = 2; i < kRosterSlots; ++i) EXPECT_FALSE(gGame->roster->GetPlayer(i)->flags & GOLFER_ACTIVE) << i;

  // Main menu itself: the game goes on with the two that load, the last
  // game is saved, and the main menu says who was left out.
  OnGolfersMainMenu(gGolfersMainMenuButton);
  EXPECT_TRUE(std::filesystem::exists(tmp.path() + "/LastGame.dat"));
  ASSERT_TRUE(NoticeUp());
  auto* notice = static_cast<ConfirmDialog*>(gCurrentScreen);
  EXPECT_NE(dynamic_cast<MainMenuScreen*>(notice->owner), nullptr);
}

TEST_F(GolfersScreenTest, CancelKeepsThePlayersButNotWhenAllOfThemWereDeleted) {
  PutInGame(0, "Ann", 2, 1);
  OpenGolfersScreen();
  Pick(gRosterList, "Ann");
  ASSERT_TRUE(IsPlayerGolferItem(gRosterList->selected));
  OnDeleteGolfer(gDeleteGolferButton);
  ASSERT_TRUE(NoticeUp()) << "Delete asks first";
  EXPECT_NE(static_cast<ConfirmDialog*>(gCurrentScreen)->cancelButton, nullptr);
  ConfirmDialog::OnOk(nullptr);
  EXPECT_FALSE(std::filesystem::exists(PlayerFile("Ann")));
  EXPECT_EQ(gPlayersList->FindByText("Ann"), nullptr);
  EXPECT_EQ(gRosterList->FindByText("Ann"), nullptr);
  EXPECT_TRUE(gGame->roster->GetPlayer(0)->flags & GOLFER_ACTIVE) << "the game's players wait for Cancel";

  OnGolfersCancel(gGolfersCancelButton);
  ASSERT_TRUE(NoticeUp()) << "Cannot cancel -- every player of the last game was deleted";
  EXPECT_EQ(static_cast<ConfirmDialog*>(gCurrentScreen)->cancelButton, nullptr);
  DismissNotice();
  EXPECT_EQ(gCurrentScreen, gGolfersScreen);
  EXPECT_FALSE(gGame->roster->GetPlayer(0)->flags & GOLFER_ACTIVE);
}

// The golfer of the round the program starts with is a player golfer with a
// file: Main menu and Cancel keep it in the game as the person's golfer.
// The round writes the file only where there is none.
TEST_F(GolfersScreenTest, TheDefaultRoundsGolferStaysInTheGame) {
  ASSERT_TRUE(SetUpDefaultRound());
  const std::string file = PlayerFile(kDefaultGolferName);
  ASSERT_TRUE(std::filesystem::exists(file));
  Golfer stored;
  ASSERT_EQ(LoadGolferFile(&stored, kDefaultGolferName), ERR_NONE);
  EXPECT_EQ(stored.golferId, kDefaultRoundGolferId);

  OpenGolfersScreen();
  EXPECT_EQ(Texts(gRosterList), (std::vector<std::string>{kDefaultGolferName}));
  ASSERT_NE(gPlayersList->FindByText(kDefaultGolferName), nullptr);
  EXPECT_TRUE(gPlayersList->FindByText(kDefaultGolferName)->flags & ITEM_DISABLED) << "already on the roster";
  OnGolfersCancel(gGolfersCancelButton);
  EXPECT_FALSE(NoticeUp());
  EXPECT_TRUE(gGame->roster->GetPlayer(0)->flags & GOLFER_ACTIVE) << "Cancel keeps the golfer";

  OpenGolfersScreen();
  const char* pro = GetProRecordName(kFirstProGolferId);
  gRosterList->selected = gPlayersList->selected = nullptr;
  Pick(gOpponentsList, pro);
  OnAddGolfer(gAddGolferButton);
  OnGolfersMainMenu(gGolfersMainMenuButton);
  EXPECT_FALSE(NoticeUp()) << "no golfer was left out";
  const ::Player* first = gGame->roster->GetPlayer(0);
  EXPECT_TRUE(first->flags & GOLFER_ACTIVE);
  EXPECT_STREQ(first->name, kDefaultGolferName);
  EXPECT_TRUE(first->IsHuman());
  EXPECT_STREQ(gGame->roster->GetPlayer(1)->name, pro);

  // A file that is there stays as it is, readable or not.
  for (const std::vector<uint8_t>& bytes : {filestest::GetFile(file), std::vector<uint8_t>{1, 2, 3}}) {
    filestest::PutFile(file, bytes);
    ASSERT_TRUE(SetUpDefaultRound());
    EXPECT_EQ(filestest::GetFile(file), bytes);
  }
}

TEST_F(GolfersScreenTest, TheProfileShowsStatisticsOrTheBiographyAndDoneTakesItAway) {
  OpenGolfersScreen();
  const Rect panel{185, 115, 495, 515};
  const auto whites = [&]() {
    int n = 0;
    for (int y = panel.top; y < panel.bottom; ++y)
      for (int x = panel.left; x < panel.right; ++x) n += Pixel(Drawn(), x, y) == 0xFFFF;
    return n;
  };
  const std::vector<uint16_t> before = Pixels(Drawn());
  Pick(gPlayersList, "Bob");
  const int underneath = whites();  // the screen's own lettering there
  OnShowProfile(gProfileButton);
  EXPECT_FALSE(gPlayersList->Visible());
  EXPECT_TRUE(gProfileDoneButton->Visible());
  const int statistics = whites();
  WriteScreen(std::getenv("FM_PROFILE_SHOT"));
  EXPECT_GT(statistics, 600) << "seventeen lines of text";
  OnProfileDone(gProfileDoneButton);
  EXPECT_TRUE(gPlayersList->Visible());
  EXPECT_FALSE(gProfileDoneButton->Visible());
  EXPECT_LT(whites(), underneath + statistics / 4) << "the panel is gone";

  gPlayersList->selected = nullptr;
  Pick(gOpponentsList, GetProRecordName(4));
  OnShowProfile(gProfileButton);
  EXPECT_GT(whites(), 600) << "the biography";
  OnProfileDone(gProfileDoneButton);
  (void)before;
}

// A golfer of long figures: every value of the statistics stands whole
// inside the profile panel, clear of its frame.
TEST_F(GolfersScreenTest, TheProfilesLongestFiguresFitInsideThePanel) {
  ::Player g;
  ASSERT_EQ(LoadGolferFile(&g, "Bob"), ERR_NONE);
  GolferStats* stats = g.LockStats();
  ASSERT_NE(stats, nullptr);
  uint32_t* c = stats->counters;
  c[0] = 164, c[1] = 7, c[2] = 9, c[3] = 2468, c[4] = 9, c[5] = 18, c[6] = 7, c[7] = 13;
  c[8] = 1234, c[9] = 17, c[16] = 68, c[17] = 5, c[18] = 4, c[19] = 1, c[20] = 2, c[21] = 30;
  c[22] = 12, c[23] = 1234567, c[25] = 40, c[26] = 987654;
  UnlockHandle(g.stats);
  ASSERT_EQ(SaveGolferFile(&g, 1), ERR_NONE);

  OpenGolfersScreen();
  Pick(gPlayersList, "Bob");
  const std::vector<uint16_t> before = Pixels(Drawn());
  OnShowProfile(gProfileButton);
  WriteScreen(std::getenv("FM_PROFILE_SHOT"));
  // The panel's frame is some pixels wide; the text keeps inside it, and
  // every one of the seventeen lines shows a value.
  const Rect panel{185, 115, 495, 515};
  const int32_t inner = panel.right - 8;
  int32_t rightmost = 0;
  for (int y = panel.top; y < panel.bottom; ++y)
    for (int x = panel.left; x < panel.right; ++x)
      if (Pixel(Drawn(), x, y) == 0xFFFF) rightmost = std::max(rightmost, int32_t(x));
  EXPECT_GT(rightmost, 400) << "the values are drawn";
  EXPECT_LT(rightmost, inner) << "a value runs into the frame";
  for (int y = panel.top; y < panel.bottom; ++y)
    for (int x = panel.right; x < fronttest::kW; ++x)
      ASSERT_EQ(Pixel(Drawn(), x, y), before[size_t(y * fronttest::kW + x)]) << "drawn beyond the panel at " << x << ", " << y;
  OnProfileDone(gProfileDoneButton);
}

}  // namespace
