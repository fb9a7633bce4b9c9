// The score card and the statistics dialog over the built installation on
// the live 800 x 600 screen, answered by keys posted to the queue: which
// nine and page they open on, the buttons' keys, Stats and back, the end of
// the game, the display and preview modes.
#include "front/score_card.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "round/game/course_folders.h"
#include "app/res/vfile.h"
#include "app/util/app_globals.h"
#include "course/anim/anim_list.h"
#include "course/load/course_list.h"
#include "course/load/scorecard.h"
#include "front/dialog_image_button.h"
#include "front/front_testing.h"
#include "front/statistics_dialog.h"
#include "front/tee_off.h"
#include "os/message.h"
#include "os/msgbox.h"
#include "os/time.h"
#include "os/window.h"
#include "round/game/game.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/scorecard_page.h"

namespace {

class ScoreCard : public fronttest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    LoadDefaultGolferProfiles();
    if (GetCourseCount() == 0) {
      ASSERT_EQ(BuildCourseList(), ERR_NONE);
    }
    os::setmessageboxcapture([](const char*, const char*, unsigned) { return 1; });
    ASSERT_TRUE(SetUpDefaultRound());
    ASSERT_EQ(CreateGame(GAME_TYPE_STROKE), 1);
    gGame->header.holeCount = 18;
    gGame->header.firstHole = 0;
    SetCourseDataPaths();
    // The card block of an earlier test went with its memory.
    gScorecardData = 0;
    ASSERT_EQ(LoadScoreCard(&gCourseDir), ERR_NONE);
    for (int32_t i = 0; i < kRosterSlots; ++i) Slot(i)->flags = 0;
    Slot(0)->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    gCurPlayer = Slot(0);
    Fill(Drawn(), {0, 0, fronttest::kW, fronttest::kH}, 0);
    Fill(EraseBuffer(), {0, 0, fronttest::kW, fronttest::kH}, 0);
    gScorecardFrontNine = 1;
    gScorecardPutts = 0;
    SetAnimationsSuspended(0);
    Drain();
  }
  void TearDown() override {
    Drain();
    gCurPlayer = nullptr;
    delete gGame;
    gGame = nullptr;
    FreeHandle(gScorecardData);
    gScorecardData = 0;
    os::setmessageboxcapture({});
    DialogTest::TearDown();
  }
  static ::Player* Slot(int32_t i) { return gGame->roster->GetPlayer(i); }
  static void Post(const std::string& keys) {
    for (char c : keys) os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(uint8_t(c)), 0);
  }
  // Keys typed one after the other, as a person would: a button's click
  // acts once its sound is over, so the next key waits a while.
  class Typist {
   public:
    explicit Typist(const std::string& keys) {
      if (keys.empty()) return;
      Post(keys.substr(0, 1));
      thread_ = std::thread([rest = keys.substr(1)] {
        for (char c : rest) {
          os::sleepms(300);
          Post(std::string(1, c));
        }
      });
    }
    ~Typist() {
      if (thread_.joinable()) thread_.join();
    }

   private:
    std::thread thread_;
  };
  // The golf messages left queued, taken.
  static int EndGameMessages() {
    int n = 0;
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, WM_GOLF_MESSAGE, WM_GOLF_MESSAGE, os::PM_REMOVE))
      n += m.wp == GM_END_GAME ? 1 : 0;
    return n;
  }
  static void Drain() {
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0xFFFF, os::PM_REMOVE)) {
    }
  }
  static bool KeysLeft() {
    os::Msg m;
    return os::peekmessage(&m, 0, os::WM_CHAR, os::WM_CHAR, os::PM_NOREMOVE);
  }
  // A dialog as RunScoreCardDialog builds it, unrun.
  static ScoreCardDialog* Make(int32_t mode, int32_t stats = 1) {
    const bool pushed = PushBigFile(&gUiDir, kScoreCardArchive) == ERR_NONE;
    EXPECT_TRUE(pushed);
    auto* d = new ScoreCardDialog(gScorecardFrontNine, gScorecardPutts, stats, mode, kScoreCardBackground);
    if (pushed) PopBigFile();
    return d;
  }
  static int White(const Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += Pixel(Drawn(), x, y) == 0xFFFF;
    return n;
  }
  // The cell of a hole column (0 to 8) in a golfer's row, on the screen.
  static Rect Cell(int column, int slot) {
    const int32_t cx = gScorecardX + kScoreCardColumnX[column];
    const int32_t top = gScorecardY + kScoreCardFirstGolferY + kScoreCardRowStep * slot;
    return Rect{cx - 14, top, cx + 14, top + kScoreCardRowStep - 4};
  }
};

// The card's title names its page whatever the course's name: a long one
// is cut with "..." before ": Scores" or ": Putts".
TEST_F(ScoreCard, ALongCourseNameKeepsThePagesWordInTheTitle) {
  GameHeader& header = gGame->header;
  std::snprintf(header.courseEntry.name, sizeof header.courseEntry.name, "%s",
                "The Hollow Glen Golf and Country Club of the Western Highlands Championship Links");
  char title[80];
  FormatScoreCardTitle(title, 0);
  const std::string scores = title;
  FormatScoreCardTitle(title, 1);
  const std::string putts = title;
  EXPECT_LT(scores.size(), sizeof title);
  EXPECT_EQ(scores.substr(scores.size() - 11), "...: Scores") << scores;
  EXPECT_EQ(putts.substr(putts.size() - 10), "...: Putts") << putts;
  EXPECT_EQ(scores.substr(0, 15), "The Hollow Glen");
  std::snprintf(header.courseEntry.name, sizeof header.courseEntry.name, "%s", "Marven Bay^Links");
  FormatScoreCardTitle(title, 0);
  EXPECT_STREQ(title, "Marven Bay: Scores");
}

TEST_F(ScoreCard, OpensOnTheNineOfTheCurrentHoleAndSkinsOnTheStrokesPage) {
  struct Case {
    uint32_t type;
    uint16_t hole;
    int32_t puttsBefore;
    int32_t front, putts;
  } cases[] = {
      {GAME_TYPE_STROKE, 0, 0, 1, 0},  {GAME_TYPE_STROKE, 8, 0, 1, 0}, {GAME_TYPE_STROKE, 9, 0, 0, 0},
      {GAME_TYPE_STROKE, 17, 1, 0, 1},  // the page chosen last time stays
      {GAME_TYPE_SKINS, 3, 1, 1, 0},    // skins always opens on the strokes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", hole index " << c.hole);
    gGame->gameType = c.type;
    gGame->header.currentHole = c.hole;
    gScorecardPutts = c.puttsBefore;
    gScorecardFrontNine = 1 - c.front;
    Post("e");
    EXPECT_EQ(RunScoreCardDialog(SCORE_CARD_MODAL), SCORE_CARD_EXIT);
    EXPECT_EQ(gScorecardFrontNine, c.front);
    EXPECT_EQ(gScorecardPutts, c.putts);
    EXPECT_FALSE(KeysLeft());
  }
  Post("\x1b");
  EXPECT_EQ(RunScoreCardDialog(SCORE_CARD_MODAL), 0) << "Esc";
}

TEST_F(ScoreCard, TheButtonsSwitchTheNineAndThePageAndShowTheOtherOfTheirPair) {
  gGame->header.currentHole = 2;
  ScoreCardDialog* d = Make(SCORE_CARD_MODAL);
  auto shown = [&](uint32_t i) { return d->buttons[i] && d->buttons[i]->Visible() && d->buttons[i]->Enabled(); };
  // Front nine and strokes: the buttons to the back nine and to the putts.
  EXPECT_TRUE(shown(SCORE_CARD_STATS));
  EXPECT_TRUE(shown(SCORE_CARD_EXIT));
  EXPECT_NE(std::strstr(d->titleText, ": Scores"), nullptr) << d->titleText;
  EXPECT_EQ(std::strchr(d->titleText, '^'), nullptr) << "the course's title is cut at its caret";
  struct Step {
    uint32_t button;  // clicked; SCORE_CARD_BUTTONS for none
    int32_t front, putts;
  } steps[] = {{SCORE_CARD_BUTTONS, 1, 0},
               {SCORE_CARD_BACK_NINE, 0, 0},
               {SCORE_CARD_PUTTS, 0, 1},
               {SCORE_CARD_FRONT_NINE, 1, 1},
               {SCORE_CARD_STROKES, 1, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.button);
    if (s.button < SCORE_CARD_BUTTONS) d->buttons[s.button]->Fire();
    EXPECT_EQ(gScorecardFrontNine, s.front);
    EXPECT_EQ(gScorecardPutts, s.putts);
    EXPECT_EQ(shown(SCORE_CARD_FRONT_NINE), s.front == 0);
    EXPECT_EQ(shown(SCORE_CARD_BACK_NINE), s.front == 1);
    EXPECT_EQ(shown(SCORE_CARD_STROKES), s.putts == 1);
    EXPECT_EQ(shown(SCORE_CARD_PUTTS), s.putts == 0);
    EXPECT_NE(std::strstr(d->titleText, s.putts ? ": Putts" : ": Scores"), nullptr) << d->titleText;
  }
  delete d;
  // Out of range or not made: left alone.
  d = Make(SCORE_CARD_DISPLAY);
  d->ShowButton(SCORE_CARD_EXIT, 1);
  d->EnableButton(6, 1);
  EXPECT_EQ(d->buttons[SCORE_CARD_EXIT], nullptr);
  delete d;
}

TEST_F(ScoreCard, TheKeysActAsTheButtonsThatCarryThem) {
  struct Case {
    uint16_t hole;
    const char* keys;
    int32_t result, front, putts;
  } cases[] = {
      {2, "be", SCORE_CARD_EXIT, 0, 0},  {2, "pe", SCORE_CARD_EXIT, 1, 1},
      {2, "re", SCORE_CARD_EXIT, 1, 0},  // on the putts page, "r" goes back to the strokes
      {12, "fe", SCORE_CARD_EXIT, 1, 0}, {12, "xe", SCORE_CARD_EXIT, 0, 0},
      {12, "be", SCORE_CARD_EXIT, 0, 0},  // "b" is the hidden button's on the back nine
  };
  gScorecardPutts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hole index " << c.hole << ", keys " << c.keys);
    gGame->header.currentHole = c.hole;
    {
      Typist typist(c.keys);
      EXPECT_EQ(RunScoreCardDialog(SCORE_CARD_MODAL), c.result);
    }
    EXPECT_EQ(gScorecardFrontNine, c.front);
    EXPECT_EQ(gScorecardPutts, c.putts);
    EXPECT_FALSE(KeysLeft());
  }
  // "s" ends the dialog with its id, which the routine turns into the
  // statistics.
  ScoreCardDialog* d = Make(SCORE_CARD_MODAL);
  Post("s");
  EXPECT_EQ(d->RunModal(), SCORE_CARD_STATS);
  delete d;
}

// The practice round's last card closes by itself after a while; a player
// still switching its pages keeps it open, and it closes once left alone.
TEST_F(ScoreCard, ACardThatClosesByItselfWaitsWhileItIsUsed) {
  constexpr uint32_t kCardMs = 1500;
  gGame->header.currentHole = 2;
  gScorecardPutts = 0;
  {
    // Eight keys 300 ms apart: the last comes well after the card's time.
    Typist typist("prprprpe");
    const uint32_t start = os::ticks();
    EXPECT_EQ(RunScoreCardDialog(SCORE_CARD_MODAL, kCardMs), SCORE_CARD_EXIT);
    EXPECT_GE(os::ticks() - start, 2000u);
  }
  EXPECT_FALSE(KeysLeft());
  EXPECT_EQ(gScorecardPutts, 1);
  // Nobody touches it: it goes at its time, as after Esc.
  const uint32_t start = os::ticks();
  EXPECT_EQ(RunScoreCardDialog(SCORE_CARD_MODAL, kCardMs / 3), 0);
  EXPECT_GE(os::ticks() - start, kCardMs / 3);
}

TEST_F(ScoreCard, StatsAndBackBringTheCardAgainOnThePageItShowed) {
  gGame->header.currentHole = 4;
  // Back nine, putts, Stats; "continue" closes the statistics; the card
  // comes back where it was and Exit closes it.
  {
    Typist typist("bps\x1b" "e");  // Esc leaves the statistics
    EXPECT_EQ(RunScoreCardDialog(SCORE_CARD_MODAL), SCORE_CARD_EXIT);
  }
  EXPECT_FALSE(KeysLeft()) << "every key was taken, by the card twice and the statistics once";
  EXPECT_EQ(gScorecardFrontNine, 0);
  EXPECT_EQ(gScorecardPutts, 1);
  EXPECT_EQ(gCurrentScreen, nullptr) << "the screen below is current again";
  EXPECT_EQ(GetAnimationsSuspended(), 0);
  EXPECT_EQ(CurrentBigFile(), nullptr) << "the card's archive is current only while it runs";
}

// The screen below a card: the round's panels, drawn over the view by
// blending, so a draw over one not erased first stacks them.
class PanelScreen : public Screen {
 public:
  int draws = 0, erases = 0, stackedDraws = 0;
  bool drawn = true;
  void Draw(int32_t) override {
    ++draws;
    if (drawn) ++stackedDraws;
    drawn = true;
  }
  void Erase(int32_t) override {
    ++erases;
    drawn = false;
  }
};

TEST_F(ScoreCard, TheScreenBelowIsDrawnOnceOverTheViewWhateverTheCardAndTheStatisticsOpen) {
  for (const char* keys : {"e", "s\x1b" "e", "s\x1b" "s\x1b" "e"}) {
    SCOPED_TRACE(keys);
    PanelScreen below;
    gCurrentScreen = &below;
    {
      Typist typist(keys);
      OpenScoreCardDialog(SCORE_CARD_MODAL);
    }
    EXPECT_FALSE(KeysLeft());
    EXPECT_EQ(gCurrentScreen, &below);
    EXPECT_GT(below.draws, 0);
    EXPECT_EQ(below.stackedDraws, 0) << "every draw of the screen below followed its erase";
    EXPECT_TRUE(below.drawn) << "the panels are back once the card is gone";
    gCurrentScreen = nullptr;
  }
}

TEST_F(ScoreCard, AComputerProfessionalsTurnHidesStats) {
  Slot(0)->flags |= GOLFER_COMPUTER;
  {
    Typist typist("se");
    EXPECT_EQ(RunScoreCardDialog(SCORE_CARD_MODAL), SCORE_CARD_EXIT);
  }
  EXPECT_FALSE(KeysLeft());
  ScoreCardDialog* d = Make(SCORE_CARD_MODAL, 0);
  EXPECT_FALSE(d->buttons[SCORE_CARD_STATS]->Visible());
  delete d;
}

TEST_F(ScoreCard, ClosingTheCardOfAFinishedGameEndsTheGameOnce) {
  for (int32_t over : {0, 1}) {
    SCOPED_TRACE(over);
    gGame->gameOver = over;
    {
      Typist typist("s\x1b" "e");
      EXPECT_EQ(RunScoreCardDialog(SCORE_CARD_MODAL), SCORE_CARD_EXIT);
    }
    EXPECT_EQ(EndGameMessages(), over);
    EXPECT_EQ(RunScoreCardDialog(SCORE_CARD_DISPLAY), SCORE_CARD_EXIT);
    EXPECT_EQ(EndGameMessages(), over);
  }
}

TEST_F(ScoreCard, TheDisplayCardStaysOnTheScreenWithTheHolesScore) {
  // The ninth hole played in four, two of them putts.
  gGame->header.currentHole = 8;
  ASSERT_EQ(Slot(0)->SetHoleScore(0, 8, 4, 2), ERR_NONE);
  EXPECT_EQ(RunScoreCardDialog(SCORE_CARD_DISPLAY), SCORE_CARD_EXIT);
  EXPECT_EQ(gCurrentScreen, nullptr);
  const int withScore = White(Cell(8, 0));
  EXPECT_GT(withScore, 6) << "the figure in the ninth column";
  EXPECT_EQ(White(Cell(7, 0)), 0) << "no figure for a hole not played";
  EXPECT_EQ(White(Cell(8, 1)), 0) << "no row for an empty slot";
  // The card's picture is there around the grid.
  int card = 0;
  for (int x = 100; x < 700; x += 10) card += Pixel(Drawn(), x, 300) != 0 ? 1 : 0;
  EXPECT_GT(card, 50);
  // The putts page shows the 2 instead of the 4: other pixels.
  std::vector<uint16_t> strokes;
  const Rect cell = Cell(8, 0);
  for (int y = cell.top; y < cell.bottom; ++y)
    for (int x = cell.left; x < cell.right; ++x) strokes.push_back(Pixel(Drawn(), x, y));
  gScorecardPutts = 1;
  RunScoreCardDialog(SCORE_CARD_DISPLAY);
  std::vector<uint16_t> putts;
  for (int y = cell.top; y < cell.bottom; ++y)
    for (int x = cell.left; x < cell.right; ++x) putts.push_back(Pixel(Drawn(), x, y));
  EXPECT_NE(strokes, putts);
  EXPECT_GT(White(cell), 6);
}

TEST_F(ScoreCard, ThePreviewDrawsWithoutARoundAndHidesExit) {
  Game* game = gGame;
  gGame = nullptr;
  ScoreCardDialog* d = Make(SCORE_CARD_PREVIEW);
  EXPECT_EQ(d->x, 110);
  EXPECT_EQ(d->y, 113);
  EXPECT_FALSE(d->buttons[SCORE_CARD_EXIT]->Visible());
  EXPECT_FALSE(d->buttons[SCORE_CARD_EXIT]->Enabled());
  EXPECT_STREQ(d->titleText, " ");
  d->Present(0);
  int card = 0;
  for (int x = d->x + 20; x < d->x + d->width - 20; x += 10) card += Pixel(Drawn(), x, d->y + 200) != 0 ? 1 : 0;
  EXPECT_GT(card, 40);
  delete d;
  gGame = game;
}

// ---- The statistics dialog --------------------------------------------

TEST_F(ScoreCard, TheStatisticsStepThroughTheActiveHumanGolfers) {
  struct Case {
    uint32_t flags[4];
    int32_t first;
    bool next;
    std::vector<int32_t> steps;  // the golfer shown after each "next..."
  } cases[] = {
      {{GOLFER_ACTIVE | GOLFER_HUMAN, 0, 0, 0}, 0, false, {}},
      {{GOLFER_ACTIVE | GOLFER_HUMAN, 0, GOLFER_ACTIVE | GOLFER_HUMAN, 0}, 0, true, {2, 0}},
      // A human who left is counted for the button but skipped by it.
      {{GOLFER_ACTIVE | GOLFER_HUMAN, GOLFER_HUMAN, GOLFER_ACTIVE | GOLFER_HUMAN, 0}, 0, true, {2, 0}},
      // Only computer professionals: the first place.
      {{GOLFER_ACTIVE | GOLFER_COMPUTER, GOLFER_ACTIVE | GOLFER_COMPUTER | GOLFER_HUMAN, 0, 0}, 0, false, {}},
      {{GOLFER_ACTIVE | GOLFER_COMPUTER, GOLFER_ACTIVE | GOLFER_HUMAN, 0, GOLFER_ACTIVE | GOLFER_HUMAN}, 1, true,
       {3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << c.first);
    for (int32_t i = 0; i < kRosterSlots; ++i) Slot(i)->flags = c.flags[i];
    ASSERT_EQ(PushBigFile(&gUiDir, kScoreCardArchive), ERR_NONE);
    auto* d = new StatisticsDialog;
    PopBigFile();
    EXPECT_EQ(d->hasBackground, 1u) << "bgstats.fsh from the card's archive";
    EXPECT_EQ(d->currentGolfer, c.first);
    EXPECT_EQ(d->buttons[1] != nullptr, c.next);
    for (int32_t want : c.steps) {
      d->buttons[1]->Fire();
      EXPECT_EQ(d->currentGolfer, want);
    }
    delete d;
  }
  Post("\x1b");
  EXPECT_EQ(OpenStatisticsDialog(), 0);
  EXPECT_FALSE(KeysLeft());
}

}  // namespace
