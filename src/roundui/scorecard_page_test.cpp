// The score card's page read back as texts and their places, from small
// games made here and from the data set's course; and the round's prompts
// of ending and saving the game, answered by keys posted to the queue.
#include "roundui/scorecard_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "round/game/course_folders.h"
#include "app/res/ffn_font.h"
#include "app/util/memory.h"
#include "course/load/course_list.h"
#include "course/load/scorecard.h"
#include "front/front_testing.h"
#include "front/golfers_testing.h"
#include "front/main_menu.h"
#include "app/res/menu_text.h"
#include "front/tee_off.h"
#include "os/files.h"
#include "round/files/golfer_file.h"
#include "app/util/file_spec.h"
#include "os/message.h"
#include "os/time.h"
#include "round/files/saved_game.h"
#include "round/game/game.h"
#include "round/game/match_modes.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "tests/support/paths.h"

namespace {

struct Cell {
  int32_t x, y;
  std::string text;
  bool operator==(const Cell& o) const { return x == o.x && y == o.y && text == o.text; }
};
std::ostream& operator<<(std::ostream& os, const Cell& c) { return os << "(" << c.x << ", " << c.y << ") \"" << c.text << "\""; }

void Collect(const ScoreCardText& t, void* context) {
  static_cast<std::vector<Cell>*>(context)->push_back({t.x, t.y, t.text});
}

int32_t GolferRow(int slot) { return kScoreCardFirstGolferY + kScoreCardRowStep * slot; }
int32_t Column(int c) { return kScoreCardColumnX[c]; }

// Games made in memory: a card of par 4 holes (hole 3 a par 3) and a
// fixed-width font of 7 pixels a character, so that 12 fit in a name.
class Page : public testing::Test {
 protected:
  void SetUp() override {
    font_ = MakeFfnFont(7, 12);
    ASSERT_NE(font_, nullptr);
    gScorecardData = AllocHandle(sizeof(ScoreCardData), MEM_ZERO);
    ASSERT_NE(gScorecardData, 0);
    auto* card = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
    for (int h = 0; h < kHoles; ++h) {
      card->par[h] = 4;
      card->handicap[h] = h + 1;
      for (int t = 0; t < kTeeBlocks; ++t) card->tee[t][h] = 400 - 20 * t + h;
    }
    card->par[2] = 3;
    for (int t = 0; t < kTeeBlocks; ++t) card->rating[t] = (72 - t) << 16 | 0x8000;
    UnlockHandle(gScorecardData);
    gScorecardFrontNine = 1;
    gScorecardPutts = 0;
  }
  void TearDown() override {
    delete gGame;
    gGame = nullptr;
    FreeHandle(gScorecardData);
    gScorecardData = 0;
    FreeFfnFont(&font_);
  }
  void Make(uint16_t type, std::vector<const char*> names) {
    delete gGame;
    gGame = nullptr;
    ASSERT_EQ(CreateGame(type), 1);
    for (int i = 0; i < kRosterSlots; ++i) Slot(i)->flags = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      Slot(int(i))->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
      std::snprintf(Slot(int(i))->name, 16, "%s", names[i]);
    }
    gGame->header.firstHole = 0;
    gGame->header.holeCount = 18;
  }
  static ::Player* Slot(int i) { return gGame->roster->GetPlayer(i); }
  static void Score(int slot, uint32_t hole, uint32_t strokes) {
    ASSERT_EQ(Slot(slot)->Golfer::SetHoleScore(gGame->header.currentRound, hole, strokes, 2), ERR_NONE);
  }
  std::vector<Cell> Cells() {
    std::vector<Cell> cells;
    SetFfnFont(font_, nullptr, kAlignLeft, 0xFFFF, 0, 0, 0);
    LayoutScoreCard(Collect, &cells);
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
    return cells;
  }
  // The texts of a golfer's row, past its name.
  std::vector<Cell> Row(int slot) {
    std::vector<Cell> row;
    for (const Cell& c : Cells())
      if (c.y == GolferRow(slot) && c.x > 15) row.push_back(c);
    return row;
  }
  static std::string NameOf(const std::vector<Cell>& cells, int slot) {
    for (const Cell& c : cells)
      if (c.y == GolferRow(slot) && c.x == 15) return c.text;
    return "<none>";
  }

  FfnFont font_ = nullptr;
};

// A stroke round on hole 3: the strokes, "-" for a picked-up hole, the nine
// total (a picked-up hole counts its strokes) and the score against par
// once the golfer has holed out.
TEST_F(Page, AStrokeRoundShowsFiguresTotalsAndTheScoreAgainstPar) {
  Make(GAME_TYPE_STROKE, {"Ann", "Bob"});
  gGame->header.currentHole = 2;
  Score(0, 0, 4);
  Score(0, 1, 5);
  Score(0, 2, 3);
  Slot(0)->ball.flags |= BALL_HOLED;
  Score(1, 0, 3);
  Score(1, 1, 4 | SCORE_PICKED_UP);
  Score(1, 2, 1);  // on the way, not holed
  EXPECT_EQ(Row(0), (std::vector<Cell>{{Column(0), GolferRow(0), "4 "},
                                       {Column(1), GolferRow(0), "5 "},
                                       {Column(2), GolferRow(0), "3 "},
                                       {kScoreCardNineTotalX, GolferRow(0), "12"},
                                       {kScoreCardToParX, GolferRow(0), "+1"}}));
  EXPECT_EQ(Row(1), (std::vector<Cell>{{Column(0), GolferRow(1), "3 "},
                                       {Column(1), GolferRow(1), "-"},
                                       {Column(2), GolferRow(1), "1 "},
                                       {kScoreCardNineTotalX, GolferRow(1), "8"},
                                       {kScoreCardToParX, GolferRow(1), "-1"}}))
      << "the to-par of the two holes finished";
  // Level with par: "E"; the putts page has no to-par.
  Score(0, 1, 4);
  std::vector<Cell> row = Row(0);
  ASSERT_FALSE(row.empty());
  EXPECT_EQ(row.back(), (Cell{kScoreCardToParX, GolferRow(0), "E"}));
  gScorecardPutts = 1;
  row = Row(0);
  EXPECT_EQ(row.front(), (Cell{Column(0), GolferRow(0), "2 "}));
  for (const Cell& c : row) EXPECT_NE(c.x, kScoreCardToParX) << c;
  gScorecardPutts = 0;
  // The back nine: the round total too.
  gGame->header.currentHole = 10;
  gScorecardFrontNine = 0;
  Score(0, 9, 5);
  const std::vector<Cell> back = Row(0);
  EXPECT_NE(std::find(back.begin(), back.end(), Cell{Column(0), GolferRow(0), "5 "}), back.end());
  EXPECT_NE(std::find(back.begin(), back.end(), Cell{kScoreCardRoundTotalX, GolferRow(0), "16"}), back.end());
}

// The header rows: lengths, par, handicap and ratings with their totals.
TEST_F(Page, TheHeaderRowsComeFromTheCoursesCard) {
  Make(GAME_TYPE_STROKE, {"Ann"});
  const std::vector<Cell> cells = Cells();
  const auto has = [&](Cell c) { return std::find(cells.begin(), cells.end(), c) != cells.end(); };
  EXPECT_TRUE(has({15, 65, "HOLE"}));
  EXPECT_TRUE(has({15, 307, "RATING"}));
  EXPECT_TRUE(has({123, 307, "BLACK 72.5"}));
  EXPECT_TRUE(has({504, 307, "RED 69.5"}));
  EXPECT_TRUE(has({Column(2), 175, "3 "}));
  EXPECT_TRUE(has({Column(8), 285, "9 "}));
  EXPECT_TRUE(has({kScoreCardNineTotalX, 65, "OUT"}));
  EXPECT_TRUE(has({kScoreCardNineTotalX, 175, "35"}));
  EXPECT_TRUE(has({kScoreCardNineTotalX, 87, std::to_string(9 * 400 + 36)}));
  EXPECT_TRUE(has({543, 65, "NET"}));
  gScorecardFrontNine = 0;
  const std::vector<Cell> back = Cells();
  const auto hasBack = [&](Cell c) { return std::find(back.begin(), back.end(), c) != back.end(); };
  EXPECT_TRUE(hasBack({kScoreCardNineTotalX, 65, "IN"}));
  EXPECT_TRUE(hasBack({Column(0), 65, "10"}));
  EXPECT_TRUE(hasBack({kScoreCardRoundTotalX, 175, "71"}));
  EXPECT_TRUE(hasBack({kScoreCardRoundTotalX, 153, std::to_string(18 * 340 + 153)}));
}

// Names are upper case and cut to 84 pixels; a human playing a
// professional is "as" the professional; a network game shows the network
// names, also of golfers who left.
TEST_F(Page, NamesAreCutAndMarked) {
  Make(GAME_TYPE_STROKE, {"Bartholomewzz", "Pat"});
  Slot(1)->flags |= GOLFER_COMPUTER;
  const std::vector<Cell> cells = Cells();
  EXPECT_EQ(NameOf(cells, 0), "BARTHOLOMEWZ") << "12 characters of 7 pixels";
  EXPECT_EQ(NameOf(cells, 1), "AS PAT");
  EXPECT_EQ(NameOf(cells, 2), "<none>");
  std::snprintf(Slot(0)->name, 16, "Zo\xEB M\xFCller");
  EXPECT_EQ(NameOf(Cells(), 0), "ZO\xCB M\xDCLLER") << "accented letters in capitals too";
  gGame->networkGame = 1;
  std::snprintf(Slot(2)->netName, 16, "Gone");
  Slot(2)->flags = GOLFER_LEFT;
  std::snprintf(Slot(0)->netName, 16, "net ann");
  const std::vector<Cell> net = Cells();
  EXPECT_EQ(NameOf(net, 0), "NET ANN");
  EXPECT_EQ(NameOf(net, 1), "<none>") << "no network name";
  EXPECT_EQ(NameOf(net, 2), "GONE");
  gGame->networkGame = 0;
}

// Skins: "$" for the winner of a decided hole and "-" for the others, "-"
// for everybody on a halved hole, the current hole's strokes until it is
// decided, and the skins count in place of the totals.
TEST_F(Page, ASkinsGameMarksTheHolesWon) {
  Make(GAME_TYPE_SKINS, {"Ann", "Bob", "Cy"});
  auto* skins = dynamic_cast<SkinsGame*>(gGame);
  ASSERT_NE(skins, nullptr);
  gGame->header.currentHole = 2;
  gGame->skinsAtStake = 1;
  for (int s = 0; s < 3; ++s) Score(s, 0, 4);
  Score(0, 0, 3);  // Ann wins hole 1
  for (int s = 0; s < 3; ++s) Score(s, 1, 4);
  skins->halved[1] = 1;
  Score(0, 2, 2);
  Slot(0)->skins = 1;
  EXPECT_EQ(Row(0), (std::vector<Cell>{{Column(0), GolferRow(0), "$"},
                                       {Column(1), GolferRow(0), "-"},
                                       {Column(2), GolferRow(0), "2 "},
                                       {kScoreCardRoundTotalX, GolferRow(0), "1 $s"}}));
  EXPECT_EQ(Row(1), (std::vector<Cell>{{Column(0), GolferRow(1), "-"}, {Column(1), GolferRow(1), "-"}}));
  // Decided (the skin taken): the current hole is marked too.
  gGame->skinsAtStake = 0;
  const std::vector<Cell> decided = Row(0);
  ASSERT_GE(decided.size(), 3u);
  EXPECT_EQ(decided[2], (Cell{Column(2), GolferRow(0), "$"}));
  // Drawing the card decides nothing.
  EXPECT_EQ(Slot(0)->skins, 1);
  EXPECT_EQ(skins->halved[2], 0u);
}

// The sudden death after a halved last hole goes over the holes again on
// fresh cards: the hole in play shows its strokes so far, whether or not the
// regulation round halved that hole (its mark is the earlier pass's); the
// hole behind it in this pass, halved, is marked so.
TEST_F(Page, ASkinsPlayOffHoleInPlayShowsItsStrokesWhereTheRoundBeforeHalvedIt) {
  Make(GAME_TYPE_SKINS, {"Ann", "Bob"});
  auto* skins = dynamic_cast<SkinsGame*>(gGame);
  ASSERT_NE(skins, nullptr);
  for (const uint32_t halvedBefore : {0u, 1u}) {
    SCOPED_TRACE(halvedBefore);
    gGame->playoff = 1;
    gGame->skinsAtStake = 2;
    gGame->header.currentHole = 1;
    skins->halved[0] = 1;  // halved in this pass
    skins->halved[1] = halvedBefore;
    Score(0, 0, 4);
    Score(1, 0, 4);
    Score(0, 1, 2);
    Score(1, 1, 3);
    EXPECT_EQ(Row(0), (std::vector<Cell>{{Column(0), GolferRow(0), "-"}, {Column(1), GolferRow(0), "2 "}}));
    EXPECT_EQ(Row(1), (std::vector<Cell>{{Column(0), GolferRow(1), "-"}, {Column(1), GolferRow(1), "3 "}}));
  }
}

// The winner of a hole: the lowest count; a tie is broken by a later lower
// one; a picked-up score never wins.
TEST_F(Page, TheHoleWinnerIsTheLowestCountAlone) {
  Make(GAME_TYPE_STROKE, {"A", "B", "C", "D"});
  struct Case {
    uint32_t s[4];
    uint16_t winner;
  } cases[] = {
      {{4, 4, 4, 3}, 3}, {{3, 4, 4, 4}, 0}, {{4, 3, 3, 5}, kRosterSlots}, {{0, 0, 0, 0}, kRosterSlots},
      {{5, 4 | SCORE_PICKED_UP, 6, 0}, 0},
  };
  for (const Case& c : cases) {
    for (int s = 0; s < 4; ++s) Score(s, 5, c.s[s]);
    EXPECT_EQ(FindHoleWinner(0, 5), c.winner) << c.s[0] << " " << c.s[1] << " " << c.s[2] << " " << c.s[3];
  }
  EXPECT_EQ(SumInts(nullptr, 3), 0);
  const int32_t v[] = {1, 2, 3};
  EXPECT_EQ(SumInts(v, -1), 0);
  EXPECT_EQ(SumInts(v, 3), 6);
}

// Skins: a golfer who concedes picks up, and the last one left is put in
// the cup with the strokes it had, none when it had not teed off yet: that
// golfer took the skin, and the card marks it. A picked-up score loses to
// any other and to none; a counted score beats none.
TEST_F(Page, ASkinsHoleConcededBeforeTheOtherPlayedIsMarkedForTheOther) {
  Make(GAME_TYPE_SKINS, {"Ann", "Bob", "Cy"});
  struct Case {
    uint32_t s[3];
    uint16_t winner;
  } cases[] = {
      {{1 | SCORE_PICKED_UP, 0, 0}, kRosterSlots},
      {{1 | SCORE_PICKED_UP, 0, 2 | SCORE_PICKED_UP}, 1},
      {{0, 3 | SCORE_PICKED_UP, 2 | SCORE_PICKED_UP}, 0},
      {{0, 4, 2 | SCORE_PICKED_UP}, 1},
      {{4, 4, 1 | SCORE_PICKED_UP}, kRosterSlots},
      {{0, 0, 0}, kRosterSlots},
      {{5, 3, 0}, 1},
  };
  for (const Case& c : cases) {
    for (int s = 0; s < 3; ++s) Score(s, 5, c.s[s]);
    EXPECT_EQ(FindHoleWinner(0, 5), c.winner) << std::hex << c.s[0] << " " << c.s[1] << " " << c.s[2];
  }
}

// The data set's course with the dialog's font: every length of the four
// tees of all 18 holes is on the card, inside its column.
class BuiltCard : public fronttest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    savedInstall_ = gInstallDir;
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    if (GetCourseCount() == 0) {
      ASSERT_EQ(BuildCourseList(), ERR_NONE);
    }
    ASSERT_TRUE(SetUpDefaultRound());
    ASSERT_EQ(CreateGame(GAME_TYPE_STROKE), 1);
    SetCourseDataPaths();
    gScorecardData = 0;
    ASSERT_EQ(LoadScoreCard(&gCourseDir), ERR_NONE);
    ASSERT_EQ(LoadFfnFont(&font_, &gFontsDir, "qrfadv.ffn", 0), ERR_NONE);
  }
  void TearDown() override {
    FreeFfnFont(&font_);
    delete gGame;
    gGame = nullptr;
    FreeHandle(gScorecardData);
    gScorecardData = 0;
    gScorecardFrontNine = 1;
    gInstallDir = savedInstall_;
    DialogTest::TearDown();
  }
  FfnFont font_ = nullptr;
  FileSpec savedInstall_{};
};

TEST_F(BuiltCard, EveryLengthOfTheFourTeesIsDrawnInItsColumn) {
  const auto* card = static_cast<const ScoreCardData*>(LockHandle(gScorecardData));
  ASSERT_NE(card, nullptr);
  ScoreCardData course = *card;
  UnlockHandle(gScorecardData);
  const int32_t teeRows[kTeeBlocks] = {87, 109, 131, 153};
  for (int front : {1, 0}) {
    gScorecardFrontNine = front;
    std::vector<Cell> cells;
    SetFfnFont(font_, nullptr, kAlignLeft, 0xFFFF, 0, 0, 0);
    LayoutScoreCard(Collect, &cells);
    for (int c = 0; c < 9; ++c) {
      const int h = (front ? 0 : 9) + c;
      for (int t = 0; t < kTeeBlocks; ++t) {
        SCOPED_TRACE(testing::Message() << "hole " << h + 1 << ", tee " << t);
        ASSERT_GT(course.tee[t][h], 0);
        const Cell want{Column(c), teeRows[t], std::to_string(course.tee[t][h])};
        EXPECT_NE(std::find(cells.begin(), cells.end(), want), cells.end());
        // The figure fits between its neighbours' centres.
        EXPECT_LT(GetTextWidth(want.text.c_str(), 255), 33);
      }
    }
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
    // Drawn, the tee rows light up in every column.
    Fill(Drawn(), {0, 0, fronttest::kW, fronttest::kH}, 0);
    DrawScoreCard(font_);
    for (int c = 0; c < 9; ++c) {
      int lit = 0;
      for (int y = gScorecardY + 87; y < gScorecardY + 170; ++y)
        for (int x = gScorecardX + Column(c) - 14; x < gScorecardX + Column(c) + 14; ++x)
          lit += Pixel(Drawn(), x, y) == 0xFFFF;
      EXPECT_GT(lit, 40) << "column " << c;
    }
  }
}

// Ending the game and saving it, answered as a player answers the boxes,
// in an installation of the test's own (the data set's DATA in it), so that
// the saved games go to a "Games" folder of the test's.
class EndGame : public golferstest::GolfersTest {
 protected:
  void SetUp() override {
    GolfersTest::SetUp();
    for (const auto& entry : std::filesystem::directory_iterator(fmtest::DataDir())) {
      const std::string name = entry.path().filename().string();
      if (name != "Games" && name != "Players") std::filesystem::create_symlink(entry.path(), home_ / name);
    }
    setenv("FAIRMOOR_HOME", home_.path().c_str(), 1);
    gExitAfterRound = 0;
    PutInGame(0, "Alex", 1, 1);
    gGame->roster->GetPlayer(0)->flags |= GOLFER_ACTIVE | GOLFER_HUMAN;
    gCurPlayer = gGame->roster->GetPlayer(0);
    gCurPlayer->ball.SetLie(LIE_FAIRWAY);
    Drain();
  }
  void TearDown() override {
    Drain();
    gCurPlayer = nullptr;
    gExitAfterRound = 0;
    GolfersTest::TearDown();
  }
  // Keys typed as a person answers the boxes one after the other: a
  // button's click acts once its sound is over, so the next key waits.
  class Keys {
   public:
    explicit Keys(std::vector<int> keys) {
      if (keys.empty()) return;
      Post(keys[0]);
      keys.erase(keys.begin());
      thread_ = std::thread([keys] {
        for (int c : keys) {
          os::sleepms(700);
          Post(c);
        }
      });
    }
    ~Keys() {
      if (thread_.joinable()) thread_.join();
    }

   private:
    static void Post(int c) { os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(c), 0); }
    std::thread thread_;
  };
  static std::vector<uint32_t> Drain() {
    std::vector<uint32_t> golf;
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE))
      if (m.message == WM_GOLF_MESSAGE) golf.push_back(uint32_t(m.wp));
    return golf;
  }
  std::string Games() const { return home_ / "Games"; }
  std::vector<std::string> SavedGames() const {
    std::vector<std::string> names;
    const std::filesystem::path games = Games();
    if (std::filesystem::exists(games))
      for (const auto& e : std::filesystem::directory_iterator(games)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fmtest::TempDir home_{"fm-install"};
};

TEST_F(EndGame, TheAnswerDecidesAndNoExitIsLeftBehind) {
  struct Case {
    const char* what;
    uint16_t type;
    bool network;
    std::vector<int> keys;
    bool ends;
    size_t saved;
    bool golferFiled;  // the human golfer's file written as the game ends
  } cases[] = {
      {"practice ends without asking", GAME_TYPE_PRACTICE, false, {}, true, 0, false},
      {"stroke, Cancel", GAME_TYPE_STROKE, false, {'c'}, false, 0, false},
      {"stroke, Esc", GAME_TYPE_STROKE, false, {27}, false, 0, false},
      {"stroke, No ends unsaved", GAME_TYPE_STROKE, false, {'n'}, true, 0, true},
      {"network, Esc", GAME_TYPE_STROKE, true, {27}, false, 0, false},
      {"network, OK", GAME_TYPE_STROKE, true, {'o'}, true, 0, true},
      {"stroke, OK saves first", GAME_TYPE_STROKE, false, {'o', 'o'}, true, 1, true},
  };
  ::Player* alex = gGame->roster->GetPlayer(0);
  const std::string file = GolferFileName(alex->name);
  const auto filed = [&file] {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadFileHead(&gPlayersDir, file.c_str(), kGolferFileBytes, &bytes), ERR_NONE);
    return bytes;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gGame->gameType = c.type;
    gGame->networkGame = c.network ? 1 : 0;
    gGame->gameOver = 0;
    // The file as the game began; the golfer has changed since, so a
    // write shows.
    alex->caddie = 1;
    ASSERT_EQ(SaveGolferFile(alex, 1), ERR_NONE);
    const std::vector<uint8_t> before = filed();
    alex->caddie = 3;
    {
      Keys typed(c.keys);
      ConfirmEndGame();
    }
    const std::vector<uint32_t> golf = Drain();
    EXPECT_EQ(golf, c.ends ? std::vector<uint32_t>{GM_QUIT} : std::vector<uint32_t>{});
    EXPECT_EQ(gGame->gameOver, c.ends ? 1 : 0);
    EXPECT_EQ(gExitAfterRound, 0);
    EXPECT_EQ(SavedGames().size(), c.saved);
    EXPECT_EQ(filed() != before, c.golferFiled);
  }
  gGame->networkGame = 0;
}

// A save that cannot be written is reported, counts as no save and keeps
// the round; the saved game it was to update stays as it was, and a new
// one leaves no file behind.
TEST_F(EndGame, AFailedSaveIsReportedAndKeepsTheRoundAndTheOldFile) {
  gGame->gameType = GAME_TYPE_STROKE;
  gGame->networkGame = 0;
  gGame->gameOver = 0;
  gGame->description[0] = 0;
  {
    Keys typed({'o'});  // the notice of the save
    ASSERT_EQ(SaveGameFromRound(1), 1);
  }
  ASSERT_EQ(SavedGames(), std::vector<std::string>{"game0001.dat"});
  ASSERT_STREQ(gGame->description, "game0001.dat");
  const filestest::Bytes before = filestest::GetFile(Games() + "/game0001.dat");
  ASSERT_FALSE(before.empty());
  Drain();

  struct Case {
    const char* what;
    bool endGame;
    std::vector<int> keys;
  } cases[] = {
      {"Save game, updating the saved one", false, {'o'}},
      {"Save game, as a new one", false, {'n'}},
      {"End game, saved first, updating", true, {'o', 'o'}},
      {"End game, saved first, as a new one", true, {'o', 'n'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // As a person answers: the last box's click is over before the next.
    os::sleepms(700);
    boxes.clear();
    os::setrenamefault(true);
    {
      Keys typed(c.keys);
      if (c.endGame)
        ConfirmEndGame();
      else
        EXPECT_EQ(SaveGameFromRound(1), 0);
    }
    os::setrenamefault(false);
    // The error box took the game out of the foreground; the window system
    // gives it back when the box goes, which there is none here to do.
    SetAppActive(true);
    EXPECT_EQ(boxes, std::vector<std::string>{"Error Writing file"});
    EXPECT_EQ(Drain(), std::vector<uint32_t>{}) << "the round goes on";
    EXPECT_EQ(gGame->gameOver, 0);
    EXPECT_EQ(gExitAfterRound, 0);
    EXPECT_STREQ(gGame->description, "game0001.dat");
    EXPECT_EQ(SavedGames(), std::vector<std::string>{"game0001.dat"});
    EXPECT_EQ(filestest::GetFile(Games() + "/game0001.dat"), before);
  }
}

}  // namespace
