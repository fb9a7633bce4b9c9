// The result boards on the live 800 x 600 screen with the data set's
// pictures and fonts: the tournament's leader board (paging, the roster's
// rows, ties, the cut, round scores, the play-off messages, the final
// board and the champion's movie), an Internet board of 80 rows, the skins
// board and the shoot-out board; the network time-outs on a shifted clock,
// and boards that cannot be made. What a board drew is read from the
// texts it noted while painting.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/res/uv_movie.h"
#include "app/res/uv_movie_testing.h"
#include "app/util/app_flags.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "course/view/game_view.h"
#include "lib/gfx/window.h"
#include "course/load/scorecard.h"
#include "front/dialog_image_button.h"
#include "front/front_testing.h"
#include "front/message_box.h"
#include "front/leader_board_dialog.h"
#include "net/comm.h"
#include "os/msgbox.h"
#include "os/time.h"
#include "os/window.h"
#include "round/files/files_testing.h"
#include "round/game/game.h"
#include "round/game/match_modes.h"
#include "round/game/shot_results.h"
#include "round/physics/ball_state.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/leader_board.h"
#include "roundui/match_results.h"

namespace {

constexpr uint32_t kYellow = 0xFFEA;  // RGB 255, 255, 80
constexpr uint32_t kWhite = 0xFFFF;

class Boards : public fronttest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    LoadDefaultGolferProfiles();
    savedCard_ = gScorecardData;
    gScorecardData = AllocHandle(sizeof(ScoreCardData), MEM_ZERO);
    auto* c = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
    for (int k = 0; k < kHoles; ++k) c->par[k] = 4;
    for (int p = 0; p < kTourneyPlaces; ++p) c->tourneyPurse[p] = 100000 / (p + 1);
    for (int r = 0; r < kSkinsPurses; ++r)
      for (int k = 0; k < kHoles; ++k) c->skinsPurse[r][k] = 1000;
    UnlockHandle(gScorecardData);
    ClearMatchPanels();
    ClearBoardTexts();
    ClearLeaderBoardRecord();
    gHeadlessRun = 0;
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes_.push_back(text ? text : "");
      return os::IDOK;
    });
    Posted();
  }
  void TearDown() override {
    os::settickoffset(0);
    os::setmessageboxcapture({});
    filestest::FreeGame();
    FreeHandle(gScorecardData);
    gScorecardData = savedCard_;
    gInternetBoard = InternetBoard{};
    Posted();
    DialogTest::TearDown();
  }
  static std::vector<uint32_t> Posted() {
    std::vector<uint32_t> states;
    os::Msg m;
    while (os::peekmessage(&m, 0, WM_GOLF_MESSAGE, WM_GOLF_MESSAGE, os::PM_REMOVE)) states.push_back(uint32_t(m.wp));
    return states;
  }
  // Keys for the next modal loops, in order.
  static void Keys(const std::string& keys) {
    for (char c : keys) os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(uint8_t(c)), 0);
  }
  static void DropKeys() {
    os::Msg m;
    while (os::peekmessage(&m, 0, os::WM_CHAR, os::WM_CHAR, os::PM_REMOVE)) {
    }
  }
  static ::Player* P(int i) { return gGame->roster->GetPlayer(i); }

  // The round's last hole played out, the standings from the cards: Roster
  // A and B six under, a professional five under, Roster C one under.
  static void TwoPeopleLevelForTheLead(TournamentGame* t) {
    Standings(t, {{3, 0}});
    t->patterns[0][3][0] = -5;
    const int32_t under[3] = {6, 6, 1};
    for (int s = 0; s < 3; ++s) {
      for (uint32_t h = 0; h < kTourHoles; ++h) P(s)->Golfer::SetHoleScore(0, h, h < uint32_t(under[s]) ? 3 : 4, 0);
      P(s)->GetBallState()->flags |= BALL_HOLED;
    }
    t->header.currentHole = 17;
  }

  // The play-off hole (the second round's sixth) played out, Roster A 3
  // and Roster B 4, and the game's end taken as the board's key and the
  // round's end give it.
  static void EndThePlayOffWonByRosterA(TournamentGame* t) {
    P(0)->Golfer::SetHoleScore(1, 5, 3, 1);
    P(1)->Golfer::SetHoleScore(1, 5, 4, 1);
    ASSERT_EQ(t->FindWinner(0), 1);
    t->gameOver = 1;
    t->playoff = 0;
    Posted();
    Keys("c");
    uvtest::MovieClock clock;  // Roster A, a person, won
    clock.install();
    t->OnGameOver();
    clock.remove();
  }

  // A tournament of the given rounds with `humans` people in the roster.
  TournamentGame* Tour(uint16_t rounds, int humans) {
    EXPECT_TRUE(filestest::MakeGame(GAME_TYPE_TOURNAMENT));
    auto* t = dynamic_cast<TournamentGame*>(gGame);
    t->header.rounds = rounds;
    t->header.firstHole = t->header.currentHole = 0;
    t->header.holeCount = 18;
    std::snprintf(t->header.courseEntry.description, sizeof t->header.courseEntry.description, "Marven Open");
    for (int s = 0; s < kRosterSlots; ++s) {
      P(s)->flags = s < humans ? GOLFER_ACTIVE | GOLFER_HUMAN : 0;
      std::snprintf(P(s)->name, sizeof P(s)->name, "Roster %c", 'A' + s);
      std::snprintf(gGolferProfiles.field[kFirstRosterEntrant + s], 30, "Roster %c", 'A' + s);
      t->inField[kFirstRosterEntrant + s] = s < humans ? 1 : 0;
    }
    return t;
  }
  // Standings by hand: entrant and total by position.
  static void Standings(TournamentGame* t, const std::vector<std::pair<int32_t, int32_t>>& rows) {
    t->positions = int32_t(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
      t->order[k] = rows[k].first;
      t->totals[k] = rows[k].second;
      t->inField[rows[k].first] = 1;
    }
    t->AssignPlaces();
  }
  // The whole field and roster, entrant k at position k, three to a total.
  static void FullField(TournamentGame* t) {
    std::vector<std::pair<int32_t, int32_t>> rows;
    for (int32_t e = 0; e < kMaxTourEntrants; ++e) rows.push_back({e, e / 3 - 8});
    Standings(t, rows);
  }
  static std::vector<BoardText> At(int32_t y) {
    std::vector<BoardText> out;
    for (int i = 0; i < gBoardTexts.count; ++i)
      if (gBoardTexts.texts[i].y == y) out.push_back(gBoardTexts.texts[i]);
    return out;
  }
  static const BoardText* Find(const std::string& text) {
    for (int i = 0; i < gBoardTexts.count; ++i)
      if (text == gBoardTexts.texts[i].text) return &gBoardTexts.texts[i];
    return nullptr;
  }
  static const BoardText* FindAt(int32_t x, int32_t y) {
    for (int i = 0; i < gBoardTexts.count; ++i)
      if (gBoardTexts.texts[i].x == x && gBoardTexts.texts[i].y == y) return &gBoardTexts.texts[i];
    return nullptr;
  }
  static std::string TextAt(int32_t x, int32_t y) {
    const BoardText* t = FindAt(x, y);
    return t ? t->text : "(none)";
  }

  std::vector<std::string> boxes_;
  MemHandle savedCard_ = 0;
};

// Column centres of the round mode: position 118, name 178 (left), hole
// 582, total 659.
constexpr int32_t kPosX = 44 + 74, kNameX = 104 + 74, kHoleX = 508 + 74, kTotalX = 585 + 74;

TEST_F(Boards, SixtyTwoEntrantsPageByTensAndTheRosterShowsAgainBelowTheBar) {
  TournamentGame* t = Tour(4, 1);
  FullField(t);
  gLeaderBoardRows = gTournamentEntries = t->positions;
  LeaderBoardDialog board(0, LEADERBOARD_ROUND, "bgleader.fsh");
  ASSERT_TRUE(board.Made());
  DialogImageButton* more = board.AddMoreButton(200, 384, LeaderBoardNextPage);
  ASSERT_NE(more, nullptr);
  board.Present(0);
  std::vector<int32_t> firsts;
  for (int page = 0; page < 8; ++page) {
    SCOPED_TRACE(page);
    firsts.push_back(board.firstRow);
    const int32_t first = board.firstRow;
    const int32_t rows = std::min<int32_t>(10, t->positions - first);
    for (int32_t i = 0; i < rows; ++i) {
      const int32_t k = first + i, y = 142 + 22 * i;
      EXPECT_EQ(TextAt(kNameX, y), t->EntrantName(k)) << k;
      const BoardText* name = FindAt(kNameX, y);
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(name->colour, k >= kFirstRosterEntrant ? kYellow : kWhite) << k;
    }
    EXPECT_EQ(FindAt(kNameX, 142 + 22 * rows), nullptr) << "nothing past the standings";
    // The roster's golfer below the second bar on every page.
    EXPECT_EQ(TextAt(kNameX, 428), "Roster A");
    EXPECT_EQ(FindAt(kNameX, 428)->colour, kYellow);
    EXPECT_EQ(FindAt(kNameX, 450), nullptr) << "only the active slot";
    LeaderBoardNextPage(more);
  }
  EXPECT_EQ(firsts, (std::vector<int32_t>{0, 10, 20, 30, 40, 50, 60, 0}));
  EXPECT_EQ(gBoardTexts.dropped, 0);
}

TEST_F(Boards, CellsShowTiesSignsTheCutAndRoundScores) {
  const struct {
    int32_t value;
    const char* text;
  } par[] = {{0, "E"}, {-3, "-3"}, {2, "+2"}, {-12, "-12"}};
  for (const auto& p : par) {
    char out[12];
    FormatToPar(p.value, out);
    EXPECT_STREQ(out, p.text);
  }
  // After round 2 of 4: pros placed worse than 40 missed the cut, those
  // tied for 39th did not.
  TournamentGame* t = Tour(4, 1);
  std::vector<std::pair<int32_t, int32_t>> rows;
  for (int32_t k = 0; k < 50; ++k) rows.push_back({k, k < 3 ? -3 + k : k < 38 ? k : k < 43 ? 38 : k});
  rows[3] = {3, 0};
  rows[4] = {4, 2};
  rows[5] = {5, 2};
  rows[6] = {6, 2};
  Standings(t, rows);
  t->header.currentRound = 2;
  gLeaderBoardRows = gTournamentEntries = t->positions;
  LeaderBoardDialog board(0, LEADERBOARD_ROUND, "bgleader.fsh");
  ASSERT_TRUE(board.Made());
  board.Present(0);
  EXPECT_EQ(TextAt(kTotalX, 142), "-3");
  EXPECT_EQ(TextAt(kTotalX, 142 + 66), "E");
  EXPECT_EQ(TextAt(kTotalX, 142 + 88), "+2");
  EXPECT_EQ(TextAt(kPosX, 142 + 88), "T5") << "three share fifth";
  EXPECT_EQ(TextAt(kPosX, 142 + 66), "4");
  board.firstRow = 30;
  board.Present(0);
  EXPECT_EQ(TextAt(kPosX, 142 + 22 * 8), "T39") << "position 38";
  EXPECT_EQ(TextAt(kTotalX, 142 + 22 * 8), "+38");
  board.firstRow = 40;
  board.Present(0);
  EXPECT_EQ(TextAt(kTotalX, 142 + 22 * 2), "+38") << "position 42, tied 39th";
  EXPECT_EQ(TextAt(kTotalX, 142 + 22 * 3), "MISSED CUT") << "position 43, 44th";
  EXPECT_EQ(FindAt(kHoleX, 142 + 22 * 3), nullptr);
  EXPECT_EQ(TextAt(kHoleX, 142 + 22 * 2), std::to_string(t->thru[42]));

  // Results after two rounds: 71-69 for a pro one under, then three under.
  filestest::FreeGame();
  TournamentGame* r = Tour(4, 1);
  Standings(r, {{7, -4}, {58, -1}});
  for (int h = 0; h < kTourHoles; ++h) r->patterns[0][7][h] = r->patterns[1][7][h] = 0;
  r->patterns[0][7][4] = -1;
  r->patterns[1][7][2] = r->patterns[1][7][9] = r->patterns[1][7][11] = -1;
  r->header.currentRound = 1;
  gLeaderBoardRows = gTournamentEntries = r->positions;
  LeaderBoardDialog results(0, LEADERBOARD_RESULTS, "bgleader.fsh");
  results.Present(0);
  EXPECT_EQ(TextAt(508 + 74, 142), "71-69");
  EXPECT_EQ(TextAt(585 + 74, 142), "-4");
  EXPECT_NE(Find("SUMMARY"), nullptr);
  EXPECT_EQ(Find(" HOLE"), nullptr);
  EXPECT_NE(Find("Marven Open - Round 2 RESULTS"), nullptr);
}

TEST_F(Boards, TwoProfessionalsLevelAtTheEndWithoutAPersonAmongThemNeedNoPlayOff) {
  TournamentGame* t = Tour(1, 1);
  Standings(t, {{3, -6}, {7, -6}, {9, -6}, {58, -2}});
  t->gameOver = 1;
  Keys("c");
  ShowTournamentStandings();
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_END_GAME});
  EXPECT_EQ(TextAt(kPosX, 142), "1");
  EXPECT_EQ(TextAt(kPosX, 164), "T2");
  EXPECT_EQ(TextAt(kPosX, 186), "T2");
  EXPECT_EQ(TextAt(508 + 74, 142), "-6") << "the final board's total column";
  EXPECT_EQ(TextAt(508 + 74, 164), "-6");
  EXPECT_NE(Find("WINNINGS"), nullptr);
  EXPECT_NE(Find("Marven Open - FINAL RESULTS"), nullptr);
  EXPECT_EQ(TextAt(605 + 74, 142), "$100,000") << "the first prize to the first alone";
  EXPECT_EQ(gLeaderBoards.winnerMovies, 0) << "a professional won";
  EXPECT_EQ(gMatchPanels.messages, 0);
}

TEST_F(Boards, APersonWhoWinsTheFinalBoardSeesTheWinnersMovie) {
  TournamentGame* t = Tour(1, 1);
  Standings(t, {{58, -8}, {3, -6}});
  t->gameOver = 1;
  Keys("c");
  {
    uvtest::MovieClock clock;
    clock.install();
    ShowTournamentStandings();
    clock.remove();
  }
  EXPECT_GT(gUvMovie.framesshown, 10) << "played after the board";
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_END_GAME});
  EXPECT_EQ(gLeaderBoards.winnerMovies, 1);
  const std::string movie = gLeaderBoards.lastMovie;
  EXPECT_NE(movie.find("winner.uv"), std::string::npos) << movie;
  // Not found at all: nothing plays.
  char path[256];
  setenv("FAIRMOOR_HOME", "/nonexistent-fairmoor", 1);
  setenv("FAIRMOOR_DISC", "/nonexistent-fairmoor-disc", 1);
  EXPECT_FALSE(FindWinnerMovie(path, sizeof path));
  EXPECT_STREQ(path, "");
  unsetenv("FAIRMOOR_DISC");
}

// Enter for the match message once its box is up (the board's Continue
// fires after the keys queued with it were read).
struct AnswerBox {
  AnswerBox() {
    worker = std::thread([] {
      for (int i = 0; i < 500 && !dynamic_cast<MessageDialog*>(gCurrentScreen); ++i) os::sleepms(10);
      os::postmessage(gMainWindow, os::WM_CHAR, os::wparam('\r'), 0);
    });
  }
  ~AnswerBox() { worker.join(); }
  std::thread worker;
};

TEST_F(Boards, APersonLevelForTheLeadGoesToAPlayOffWithOnlyTheLeaders) {
  TournamentGame* t = Tour(1, 3);
  TwoPeopleLevelForTheLead(t);
  // Continue, then the message box's Enter.
  Keys("c");
  {
    AnswerBox enter;
    ShowTournamentStandings();
  }
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_CONTINUE});
  EXPECT_EQ(gMatchPanels.lastMessage, 1);
  EXPECT_EQ(std::string(gMatchPanels.lastText), "Players are tied.  Let's play a playoff hole.");
  EXPECT_NE(Find("Marven Open - Round 1 RESULTS"), nullptr) << "results, not final";
  EXPECT_FALSE(P(0)->flags & GOLFER_OUT);
  EXPECT_FALSE(P(1)->flags & GOLFER_OUT);
  EXPECT_TRUE(P(2)->flags & GOLFER_OUT) << "not a leader: out for the play-off";

  // A halved play-off hole: message 2 after Continue.
  t->playoff = 1;
  t->header.currentRound = 1;
  t->header.currentHole = 5;
  for (int s = 0; s < 2; ++s) P(s)->Golfer::SetHoleScore(1, 5, 4, 0);
  Keys("c");
  {
    AnswerBox enter;
    ShowTournamentStandings();
  }
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_CONTINUE});
  EXPECT_EQ(gMatchPanels.lastMessage, 2);

  // A winner: the final board, the out flags as before the play-off.
  P(1)->flags |= GOLFER_OUT;  // lost the next play-off hole
  t->playoff = 0;
  t->gameOver = 1;
  t->header.currentRound = 0;
  Keys("c");
  {
    uvtest::MovieClock clock;  // Roster A, a person, won
    clock.install();
    ShowTournamentStandings();
    clock.remove();
  }
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_END_GAME});
  EXPECT_NE(Find("WINNINGS"), nullptr);
  for (int s = 0; s < 3; ++s) EXPECT_FALSE(P(s)->flags & GOLFER_OUT) << s;
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Two people level for the lead play it off while the third sits it out:
// at the event's end each of the three is paid the prize that the final
// board gives his place, into his money and his record's earnings (the
// loser the second place's, the third his own).
TEST_F(Boards, ThoseWhoLostOrSatOutAPlayOffArePaidThePrizesTheFinalBoardShows) {
  TournamentGame* t = Tour(1, 3);
  TwoPeopleLevelForTheLead(t);
  Keys("c");
  {
    AnswerBox enter;
    ShowTournamentStandings();
  }
  ASSERT_TRUE(P(2)->flags & GOLFER_OUT) << "sits the play-off out";
  // The play-off hole: Roster A 3, Roster B 4, and the game ends.
  t->playoff = 1;
  t->header.currentRound = 1;
  t->header.currentHole = 5;
  ASSERT_NO_FATAL_FAILURE(EndThePlayOffWonByRosterA(t));
  EXPECT_NE(Find("WINNINGS"), nullptr);
  const int32_t prizes[3] = {100000, 50000, 25000};  // first, second, fourth (a professional is third)
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(P(s)->name);
    const int32_t k = t->PositionOf(kFirstRosterEntrant + s);
    ASSERT_GE(k, 0);
    EXPECT_EQ(t->winnings[k], prizes[s]);
    char shown[32];
    FormatMoney(prizes[s], shown);
    EXPECT_EQ(TextAt(605 + 74, 142 + 22 * k), shown) << "on the final board";
    EXPECT_EQ(P(s)->money, uint32_t(prizes[s]));
    GolferStats* stats = P(s)->LockStats();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->counters[kStatTournamentEarnings - 1], uint32_t(prizes[s]));
    EXPECT_EQ(stats->counters[kStatTournamentWins - 1], s == 0 ? 1u : 0u);
    UnlockHandle(P(s)->stats);
    EXPECT_FALSE(P(s)->flags & GOLFER_OUT);
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// The same play-off saved and resumed: the third, out of it, is back at its
// end and paid his place's prize.
TEST_F(Boards, AResumedPlayOffAlsoEndsWithTheThirdBackInAndPaid) {
  TournamentGame* t = Tour(1, 3);
  // A field of poor rounds, so that the people lead it.
  auto worst = [](int table) {
    int32_t best = 0, at = 0;
    for (int32_t k = 0; k < kTourDraws; ++k) {
      const int8_t* v = TourPoolPattern(TourPatternOfDraw(table, k));
      int32_t sum = 0;
      for (int h = 0; h < kTourHoles; ++h) sum += v[h];
      if (sum > best) best = sum, at = k;
    }
    return at;
  };
  for (int32_t r = 0; r < kTourPatternRounds; ++r)
    for (int32_t p = 0; p < kTourFieldPros; ++p)
      t->patternChoices[r][p] = uint16_t(worst(p < GetProfileGolferCount() ? 0 : 1));
  const int32_t under[3] = {6, 6, 1};
  for (int s = 0; s < 3; ++s)
    for (uint32_t h = 0; h < kTourHoles; ++h) P(s)->Golfer::SetHoleScore(0, h, h < uint32_t(under[s]) ? 3 : 4, 0);
  // Saved on the play-off hole, Roster C sitting it out; resumed.
  P(2)->flags |= GOLFER_OUT;
  t->playoff = 1;
  t->header.currentRound = 1;
  t->header.currentHole = 5;
  t->holeRestarted = 1;
  t->CreateScorecard();
  ASSERT_EQ(t->order[0] >= kFirstRosterEntrant && t->order[1] >= kFirstRosterEntrant, true);
  ASSERT_TRUE(P(2)->flags & GOLFER_OUT) << "sits the play-off out";
  // Roster A 3, Roster B 4, and the game ends.
  for (int s = 0; s < 2; ++s) P(s)->GetBallState()->flags |= BALL_HOLED;
  ASSERT_NO_FATAL_FAILURE(EndThePlayOffWonByRosterA(t));
  const int32_t k = t->PositionOf(kFirstRosterEntrant + 2);
  ASSERT_EQ(k, 2);
  char shown[32];
  FormatMoney(t->winnings[k], shown);
  EXPECT_EQ(TextAt(605 + 74, 142 + 22 * k), shown);
  EXPECT_EQ(P(2)->money, uint32_t(t->winnings[k]));
  EXPECT_GT(P(2)->money, 0u);
  EXPECT_FALSE(P(2)->flags & GOLFER_OUT);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// A play-off left before it was decided (End game) keeps nothing for the
// next tournament: there a golfer out of it (here put out by hand, as the
// cut does) stays out at its end and wins nothing.
TEST_F(Boards, APlayOffLeftUndecidedLeavesNoMarksForTheNextTournament) {
  TournamentGame* t = Tour(1, 3);
  Standings(t, {{3, 0}});
  for (int s = 0; s < 3; ++s) {
    for (uint32_t h = 0; h < kTourHoles; ++h) P(s)->Golfer::SetHoleScore(0, h, s < 2 ? 3 : 4, 0);
    P(s)->GetBallState()->flags |= BALL_HOLED;
  }
  t->header.currentHole = 17;
  Keys("c");
  {
    AnswerBox enter;
    ShowTournamentStandings();
  }
  ASSERT_TRUE(P(2)->flags & GOLFER_OUT) << "the play-off was declared";
  filestest::FreeGame();
  Posted();

  t = Tour(1, 3);
  t->CreateScorecard();
  for (int s = 0; s < 3; ++s) {
    for (uint32_t h = 0; h < kTourHoles; ++h) P(s)->Golfer::SetHoleScore(0, h, 4, 0);
    P(s)->GetBallState()->flags |= BALL_HOLED;
  }
  P(2)->flags |= GOLFER_OUT;
  t->header.currentHole = 17;
  t->AssignTeeTimes(1);
  t->gameOver = 1;
  Keys("c");
  t->OnGameOver();
  EXPECT_TRUE(P(2)->flags & GOLFER_OUT);
  EXPECT_EQ(P(2)->money, 0u);
  EXPECT_GT(P(0)->money, 0u);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(Boards, TheBoardThatDeclaresAPlayOffShowsEveryRoundOfTheEvent) {
  // After the event's last hole the game has declared the play-off but not
  // yet moved to its hole: the board's summary still has all the rounds.
  for (uint16_t rounds : {uint16_t(1), uint16_t(2)}) {
    SCOPED_TRACE(rounds);
    TournamentGame* t = Tour(rounds, 2);
    Standings(t, {{3, 0}});
    for (int s = 0; s < 2; ++s) {
      for (uint32_t r = 0; r < rounds; ++r)
        for (uint32_t h = 0; h < kTourHoles; ++h) P(s)->Golfer::SetHoleScore(r, h, 3, 1);
      P(s)->GetBallState()->flags |= BALL_HOLED;
    }
    t->header.currentRound = uint16_t(rounds - 1);
    t->header.currentHole = 17;
    t->AssignTeeTimes(1);
    t->playoff = t->extraHolePending = 1;
    Keys("c");
    {
      AnswerBox enter;
      ShowTournamentStandings();
    }
    EXPECT_EQ(gMatchPanels.lastMessage, 1);
    const std::string want = rounds == 1 ? "54" : "54-54";
    EXPECT_EQ(TextAt(508 + 74, 142), want);
    EXPECT_EQ(TextAt(508 + 74, 164), want);
    filestest::FreeGame();
  }
}

// The clock jumps while the board waits: the time-out falls due at once
// in simulated time.
struct ClockJump {
  ClockJump(uint32_t ms, bool thenContinue) {
    worker = std::thread([ms, thenContinue, this] {
      os::sleepms(200);
      os::settickoffset(ms);
      if (!thenContinue) return;
      os::sleepms(400);
      upAfterJump = dynamic_cast<LeaderBoardDialog*>(gCurrentScreen) != nullptr;
      os::postmessage(gMainWindow, os::WM_CHAR, os::wparam('c'), 0);
    });
  }
  ~ClockJump() { Join(); }
  void Join() {
    if (worker.joinable()) worker.join();
  }
  std::thread worker;
  std::atomic<bool> upAfterJump{false};
};

TEST_F(Boards, ANetworkBoardClosesOnceAfterFifteenSecondsButNeverOnceTheGameIsOver) {
  TournamentGame* t = Tour(1, 1);
  FullField(t);
  t->networkGame = 1;
  t->header.currentHole = 0;
  {
    ClockJump jump(kLeaderBoardTimeoutMs + 1000, false);
    EXPECT_EQ(ShowLeaderBoard(0, LEADERBOARD_ROUND, 0), 0) << "the time-out";
  }
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_CONTINUE}) << "exactly once";
  // The comm thread held received messages back while the board was up,
  // and hands them on again once it is gone.
  EXPECT_EQ(gCommModalDialog.load(), 0);
  os::settickoffset(0);

  t->gameOver = 1;
  {
    ClockJump jump(60000, true);
    EXPECT_EQ(ShowLeaderBoard(0, LEADERBOARD_FINAL, 0), int32_t(kBoardContinueId));
    jump.Join();
    EXPECT_TRUE(jump.upAfterJump) << "still up a minute on";
  }
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_END_GAME}) << "once, by Continue";
  EXPECT_EQ(gCommModalDialog.load(), 0);

  // Held for a second: it goes on once too.
  t->gameOver = 0;
  EXPECT_EQ(ShowLeaderBoard(0, LEADERBOARD_ROUND, 1), 0);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_CONTINUE});
  // Esc goes on as Continue does, once.
  t->networkGame = 0;
  Keys("\x1b");
  EXPECT_EQ(ShowLeaderBoard(0, LEADERBOARD_ROUND, 0), 0);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_CONTINUE});
}

TEST_F(Boards, AnInternetBoardOfEightyRowsPagesAndShowsTheOwnRowsInYellow) {
  Tour(1, 1);
  std::vector<InternetBoardRow> rows(100);
  for (int k = 0; k < 100; ++k) {
    InternetBoardRow& r = rows[size_t(k)];
    std::memset(r.name, 'N', sizeof r.name);  // unterminated: cut
    r.name[0] = char('A' + k % 26);
    r.isMe = k == 77;
    r.place = k + 1;
    r.tied = k == 5;
    r.thru = k % 19;
    r.score = 60 + k;
    r.toPar = k - 12;
  }
  // Board fetched: kept to 80 rows, shown to Continue as the final one.
  Keys("mmmmmmmmc");
  ShowInternetLeaderBoard(rows.data(), int32_t(rows.size()), "Spring Open", 1);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_CONTINUE});
  EXPECT_EQ(gInternetBoard.count, 80);
  EXPECT_EQ(gInternetBoard.active, 0);
  EXPECT_EQ(gInternetBoard.rows[0].name[31], 0);

  // The pages one by one, with the rows set as the entry sets them.
  gInternetBoard.active = 1;
  gLeaderBoardRows = gTournamentEntries = gInternetBoard.count;
  LeaderBoardDialog board(0, LEADERBOARD_ROUND, "bgleader.fsh");
  DialogImageButton* more = board.AddMoreButton(200, 384, LeaderBoardNextPage);
  board.Present(0);
  EXPECT_NE(Find("Spring Open"), nullptr) << "the event's name alone";
  EXPECT_EQ(TextAt(kPosX, 142 + 22 * 5), "T6");
  EXPECT_EQ(TextAt(kHoleX, 142), "1") << "0 holes read as 1";
  EXPECT_EQ(TextAt(kTotalX, 142 + 22 * 2), "-10");
  for (int page = 1; page < 8; ++page) LeaderBoardNextPage(more);
  EXPECT_EQ(board.firstRow, 70);
  EXPECT_EQ(TextAt(kPosX, 142), "71");
  EXPECT_EQ(TextAt(kPosX, 142 + 22 * 9), "80");
  EXPECT_EQ(FindAt(kNameX, 142 + 22 * 7)->colour, kYellow) << "the local player's row";
  EXPECT_EQ(TextAt(kPosX, 428), "78") << "and again below the bar";
  EXPECT_EQ(FindAt(kPosX, 450), nullptr);
  LeaderBoardNextPage(more);
  EXPECT_EQ(board.firstRow, 0);
  // Every row its own, but only four below the bar.
  for (int k = 0; k < 80; ++k) gInternetBoard.rows[k].isMe = 1;
  board.Present(0);
  EXPECT_NE(FindAt(kPosX, 428 + 22 * 3), nullptr);
  EXPECT_EQ(FindAt(kPosX, 428 + 22 * 4), nullptr);
}

TEST_F(Boards, TheSkinsBoardShowsStakesAndAtTheEndOnlyTheHeadsAndRows) {
  ASSERT_TRUE(filestest::MakeGame(GAME_TYPE_SKINS));
  auto* g = dynamic_cast<SkinsGame*>(gGame);
  g->header.firstHole = g->header.currentHole = 0;
  g->header.holeCount = 18;
  g->purseRow = 0;
  std::snprintf(g->header.courseEntry.name, sizeof g->header.courseEntry.name, "Marven Bay^GOLF CLUB");
  for (int s = 0; s < kRosterSlots; ++s) {
    P(s)->flags = s < 3 ? GOLFER_ACTIVE | GOLFER_HUMAN : 0;
    std::snprintf(P(s)->name, sizeof P(s)->name, "Golfer %c", 'A' + s);
  }
  P(1)->flags |= GOLFER_COMPUTER;
  std::snprintf(P(1)->name, sizeof P(1)->name, "Longname Player");
  P(0)->skins = 2;
  P(0)->money = 2500;
  const struct {
    uint16_t stake;
    const char* word;
  } stakes[] = {{1, "SKIN  "}, {2, "SKINS  "}};
  for (const auto& s : stakes) {
    SCOPED_TRACE(s.stake);
    g->skinsAtStake = s.stake;
    Keys("c");
    ShowSkinsResults();
    EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_CONTINUE});
    char money[16];
    FormatMoney(int32_t(g->pot), money);
    const std::string next = "Next Hole:  " + std::to_string(s.stake) + " " + s.word + money;
    EXPECT_NE(Find(next), nullptr) << next;
    EXPECT_NE(Find("The Skins Game at Marven Bay"), nullptr);
    EXPECT_EQ(TextAt(132, 186), "Golfer A");
    EXPECT_EQ(TextAt(454, 186), "2");
    EXPECT_EQ(TextAt(630, 186), "$2,500");
    EXPECT_EQ(TextAt(132, 226), "As Longname Pla") << "15 characters in all";
    EXPECT_EQ(TextAt(454, 226), "-");
    EXPECT_EQ(TextAt(132, 266), "Golfer C");
    EXPECT_EQ(FindAt(132, 306), nullptr);
  }
  g->gameOver = 1;
  Keys("c");
  ShowSkinsResults();
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_END_GAME});
  for (const char* gone : {"Total Purse: ", "Holes Played: ", "Next Hole:  "})
    for (int i = 0; i < gBoardTexts.count; ++i)
      EXPECT_NE(std::string(gBoardTexts.texts[i].text).rfind(gone, 0), 0u) << gone;
  EXPECT_NE(Find("PLAYER"), nullptr);
  EXPECT_NE(Find("SKINS  "), nullptr);
  EXPECT_NE(Find("AMOUNT"), nullptr);

  // A network board closes itself after 10 s and goes on as Continue does.
  g->gameOver = 0;
  g->networkGame = 1;
  for (int s = 0; s < 3; ++s) std::snprintf(P(s)->netName, sizeof P(s)->netName, "net%d", s);
  {
    ClockJump jump(kMatchBoardTimeoutMs + 1000, false);
    ShowSkinsResults();
  }
  EXPECT_EQ(gMatchPanels.lastResult, kSkinsTimeoutResult);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_CONTINUE});
  EXPECT_EQ(TextAt(132, 186), "net0");
}

TEST_F(Boards, TheShootOutBoardEliminatesCrownsAndClosesUpItsRows) {
  ASSERT_TRUE(filestest::MakeGame(GAME_TYPE_SHOOTOUT));
  std::snprintf(gGame->header.courseEntry.name, sizeof gGame->header.courseEntry.name, "Marven Bay");
  for (int s = 0; s < kRosterSlots; ++s) {
    P(s)->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    std::snprintf(P(s)->name, sizeof P(s)->name, "Golfer %c", 'A' + s);
  }
  // A computer professional shows its short name, cut to 17.
  P(3)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  P(3)->golferId = kFirstProGolferId;
  std::snprintf(gGolferProfiles.choiceNames[kFirstProGolferId], 30, "Bartholomew Longfellow");
  P(2)->flags |= GOLFER_OUT;
  Keys("c");
  ShowShootOutResults(-1);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_CONTINUE});
  EXPECT_NE(Find("Shoot-Out at Marven Bay"), nullptr);
  EXPECT_EQ(TextAt(200, 142), "Golfer A");
  EXPECT_EQ(TextAt(200, 230), "Golfer C");
  EXPECT_EQ(TextAt(500, 230), "Eliminated ");
  EXPECT_EQ(TextAt(200, 274), "Bartholomew Longf");
  int statuses = 0;
  for (int i = 0; i < gBoardTexts.count; ++i) statuses += gBoardTexts.texts[i].x == 500 && gBoardTexts.texts[i].y > 98;
  EXPECT_EQ(statuses, 1) << "one Eliminated, no Winner";

  // The last hole: the winner, and Continue ends the game.
  P(0)->flags |= GOLFER_OUT;
  P(3)->flags |= GOLFER_OUT;
  gGame->gameOver = 1;
  Keys("c");
  ShowShootOutResults(1);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_END_GAME});
  EXPECT_EQ(TextAt(500, 186), "Winner ");

  // A network game: a slot without a network name takes no row, and the
  // board closes itself after 10 s as Continue would.
  gGame->gameOver = 0;
  gGame->networkGame = 1;
  for (int s = 0; s < kRosterSlots; ++s) {
    if (s == 1)
      P(s)->netName[0] = '\0';
    else
      std::snprintf(P(s)->netName, sizeof P(s)->netName, "net%d", s);
  }
  {
    ClockJump jump(kMatchBoardTimeoutMs + 1000, false);
    ShowShootOutResults(-1);
  }
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_CONTINUE});
  EXPECT_EQ(TextAt(200, 142), "net0");
  EXPECT_EQ(TextAt(200, 186), "net2");
  EXPECT_EQ(TextAt(200, 230), "net3");
  EXPECT_EQ(FindAt(200, 274), nullptr);
}

// The three results boards, each with the game type that shows it.
struct Board {
  const char* what;
  int type;
  void (*show)();
};
const Board kResultBoards[] = {
    {"leader board", GAME_TYPE_TOURNAMENT, [] { ShowLeaderBoard(0, LEADERBOARD_ROUND, 0); }},
    {"skins", GAME_TYPE_SKINS, [] { ShowSkinsResults(); }},
    {"shoot-out", GAME_TYPE_SHOOTOUT, [] { ShowShootOutResults(-1); }},
};

// Each results board takes the last shot's inset off both pages before it
// covers the view, so that the next view has none.
TEST_F(Boards, EveryResultsBoardTakesTheLastShotsInsetOffBothPages) {
  const auto erasePixel = [](int32_t x, int32_t y) {
    const Window* w = gOffscreens[gEraseOffscreen].window;
    return *reinterpret_cast<const uint16_t*>(w->base + w->rowtable[y] + w->coltable[x]);
  };
  ::Player* const current = gCurPlayer;
  for (const Board& b : kResultBoards) {
    filestest::FreeGame();
    if (b.type == GAME_TYPE_TOURNAMENT) FullField(Tour(1, 1));
    else ASSERT_TRUE(filestest::MakeGame(b.type));
    P(0)->flags |= GOLFER_ACTIVE | GOLFER_HUMAN;
    gCurPlayer = P(0);
    gGame->SetPip2Mode(PIP2_TO_LIE);
    ASSERT_EQ(gGame->GetPip2Mode(), uint32_t(PIP2_TO_LIE)) << b.what;
    gPip1On = 1;
    gInsetViewReady = 1;
    Window* background = gGame->view->InsetBackground();
    ASSERT_NE(background, nullptr) << b.what;
    setwindow(background);
    clearwindow(0x5555);
    releasewindow();
    const Rect frame = gGame->view->insetFrameRect;
    Keys("\x1b");
    b.show();
    DropKeys();
    int32_t cleared = 0;
    for (int32_t y = frame.top; y < frame.bottom; ++y)
      for (int32_t x = frame.left; x < frame.right; ++x) cleared += erasePixel(x, y) == 0x5555;
    EXPECT_EQ(cleared, (frame.right - frame.left) * (frame.bottom - frame.top)) << b.what;
    Posted();
  }
  gPip1On = 0;
  gInsetViewReady = 0;
  gCurPlayer = current;
}

// A closed board comes off the Drawn page while the round goes on, so that
// a turn that follows without a new view (after a round's opening board)
// does not take the board for its view; the game's last board stays.
TEST_F(Boards, AClosedBoardLeavesTheViewWhileTheRoundGoesOnAndStaysAtTheEnd) {
  const auto differing = [] {
    const Window* d = gOffscreens[gDrawnOffscreen].window;
    const Window* e = gOffscreens[gEraseOffscreen].window;
    int32_t n = 0;
    for (int32_t y = 0; y < gScreenHeight; y += 4)
      for (int32_t x = 0; x < gScreenWidth; x += 4)
        n += *reinterpret_cast<const uint16_t*>(d->base + d->rowtable[y] + d->coltable[x]) !=
             *reinterpret_cast<const uint16_t*>(e->base + e->rowtable[y] + e->coltable[x]);
    return n;
  };
  for (const Board& b : kResultBoards)
    for (const bool over : {false, true}) {
      filestest::FreeGame();
      if (b.type == GAME_TYPE_TOURNAMENT) FullField(Tour(1, 1));
      else ASSERT_TRUE(filestest::MakeGame(b.type));
      gGame->gameOver = over ? 1 : 0;
      Keys("\x1b");
      b.show();
      DropKeys();
      if (over) EXPECT_GT(differing(), 1000) << b.what << ": the last board stays";
      else EXPECT_EQ(differing(), 0) << b.what << ": the board is off";
      Posted();
    }
}

TEST_F(Boards, ABoardThatCannotBeMadeStillLetsTheRoundGoOn) {
  // No pictures where the boards look for them.
  const FileSpec ui = gUiDir;
  FileSpec::AppendPath(&gUiDir, "NOWHERE");
  TournamentGame* t = Tour(1, 1);
  FullField(t);
  ShowLeaderBoard(0, LEADERBOARD_ROUND, 0);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_CONTINUE});
  t->gameOver = 1;
  ShowShootOutResults(0);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_END_GAME});
  filestest::FreeGame();
  ASSERT_TRUE(filestest::MakeGame(GAME_TYPE_SKINS));
  ShowSkinsResults();
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_CONTINUE});
  EXPECT_EQ(boxes_.size(), 3u) << "each failure shown";
  gUiDir = ui;
  DropKeys();
}

}  // namespace
