// Whole rounds on the built installation, headless, driven through the
// golf messages as the window procedure hands them to the game: the states
// of one hole in order, the default round played out as a player with a
// perfect swing would, the end of a round, the turns and the ways a hole
// fails to load.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/audio/game_audio.h"
#include "app/audio/sound_object.h"
#include "app/audio/speech.h"
#include "app/res/brush.h"
#include "app/res/course_data.h"
#include "app/res/ffn_font.h"
#include "app/ui/live_screen_testing.h"
#include "app/util/app_flags.h"
#include "app/util/file_spec.h"
#include "app/util/random.h"
#include "course/load/course_list.h"
#include "course/load/hole_description.h"
#include "course/load/hole_objects.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "front/highlights.h"
#include "front/main_menu.h"
#include "front/setup_dialog.h"
#include "front/tee_off.h"
#include "app/ui/image_button.h"
#include "net/comm_block.h"
#include "os/message.h"
#include "os/files.h"
#include "os/msgbox.h"
#include "os/time.h"
#include "os/window.h"
#include "round/files/saved_game.h"
#include "round/files/saved_shot.h"
#include "round/game/game.h"
#include "round/game/match_modes.h"
#include "round/game/saved_shot_game.h"
#include "round/physics/ball_state.h"
#include "round/physics/launch.h"
#include "round/physics/shot_flight.h"
#include "round/physics/surface.h"
#include "round/player/clubs.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "app/util/timeout.h"
#include "roundui/after_shot.h"
#include "roundui/commentary/commentary.h"
#include "roundui/commentary/predicates.h"
#include "roundui/in_round_screen.h"
#include "roundui/match_results.h"
#include "roundui/power_meter.h"
#include "roundui/replay.h"
#include "roundui/screen_root.h"
#include "roundui/scorecard_page.h"
#include "round/files/preferences.h"
#include "tests/support/clock_driver.h"
#include "tests/support/data_set.h"
#include "tests/support/temp_dir.h"
#include "tests/support/paths.h"

namespace {

// A human player that counts its plans.
class CountingPlayer : public ::Player {
 public:
  void PlanShot() override {
    ++plans;
    ::Player::PlanShot();
  }
  int plans = 0;
};

class Rounds : public uitest::LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    ASSERT_TRUE(fmtest::UseBuiltDataSet());
    gAudioInitFailed = true;
    gHeadlessRun = 1;
    savedUi_ = gUiDir;
    savedFonts_ = gFontsDir;
    savedMenus_ = gMenusDir;
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    FileSpec* dirs[] = {&gUiDir, &gFontsDir, &gMenusDir};
    const char* names[] = {"DATA|UI", "DATA|FONTS", "DATA|MENUS"};
    for (int i = 0; i < 3; ++i) {
      *dirs[i] = FileSpec{};
      ASSERT_EQ(FileSpec::SetProgramFolder(dirs[i]), ERR_NONE);
      FileSpec::AppendPath(dirs[i], names[i]);
    }
    FileSpec program{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&program), ERR_NONE);
    ASSERT_EQ(LoadMainFont(&program), 0);
    LoadDefaultGolferProfiles();
    if (GetCourseCount() == 0) {
      ASSERT_EQ(BuildCourseList(), ERR_NONE);
    }
    ASSERT_GE(FindCourse("MARVEN"), 0);
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes_.push_back(text ? text : "");
      return answer_;
    });
    gQuitRequested = 0;
    gExitAfterRound = 0;
    // The game the start-up makes, on the first course that loads.
    ASSERT_EQ(CreateGame(GAME_TYPE_PRACTICE), 1);
    gGame->ChooseCourse();
  }
  void TearDown() override {
    if (gGame && gGame->roundRunning) gGame->EndRound();
    delete gGame;
    gGame = nullptr;
    gCurPlayer = nullptr;
    DrainQueue();
    DestroyInRoundScreen();
    if (auto* menu = dynamic_cast<MainMenuScreen*>(gCurrentScreen)) {
      gCurrentScreen = nullptr;
      delete menu;
    }
    FreeMainFont();
    // The highlights a replay came back to keep their list's handle, which
    // goes with this test's memory: the next save would free it again.
    FreeSavedShotList();
    os::setmessageboxcapture({});
    gHeadlessRun = 0;
    gQuitRequested = 0;
    gExitAfterRound = 0;
    gUiDir = savedUi_;
    gFontsDir = savedFonts_;
    gMenusDir = savedMenus_;
    unsetenv("FAIRMOOR_HOME");
    unsetenv("FAIRMOOR_DISC");
    // The list names the built data set's courses, whose folders the next
    // test no longer reaches: a game of its own would find its course in
    // the list and ask for the disc again at every answer.
    FreeCourseList();
    LiveScreenTest::TearDown();
  }

  // Hands the queued golf messages to the game as the window procedure
  // does, in order, until the state stop has been handled or none is left;
  // the states handled.
  std::vector<uint32_t> Pump(uint32_t stop, size_t limit = 200) {
    std::vector<uint32_t> handled;
    os::Msg m;
    while (handled.size() < limit && os::peekmessage(&m, gMainWindow, WM_GOLF_MESSAGE, WM_GOLF_MESSAGE, os::PM_REMOVE)) {
      handled.push_back(uint32_t(m.wp));
      if (gGame) gGame->GolfMessage(uint32_t(m.wp), m.lp);
      if (uint32_t(m.wp) == stop) break;
    }
    log_.insert(log_.end(), handled.begin(), handled.end());
    return handled;
  }
  static void DrainQueue() {
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0xFFFF, os::PM_REMOVE)) {
    }
  }
  // The swing as the power meter plays it for a perfect stroke: aimed at
  // the pin with the club the caddie gives, launched at the aim's power,
  // then played.
  static void Swing() {
    AimAtPin(nullptr, &gMainCamera);
    LaunchFromMeter(gCurPlayer->GetBallState(), 0, 0, 0);
    gCurPlayer->PlayShot();
  }
  static uint32_t Strokes(::Player* p) {
    uint32_t strokes = 0, putts = 0;
    p->GetHoleScore(&strokes, &putts);
    return StrokeCount(strokes);
  }

  std::vector<std::string> boxes_;
  std::vector<uint32_t> log_;
  int answer_ = os::IDOK;
  FileSpec savedUi_{}, savedFonts_{}, savedMenus_{};
};

TEST_F(Rounds, OneHoleRunsThroughItsStatesInOrder) {
  StartDefaultGame();
  ASSERT_NE(gGame, nullptr);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_PRACTICE);
  EXPECT_EQ(gGame->roundRunning, 1);
  const std::vector<uint32_t> toTurn = Pump(GM_TAKE_TURN);
  EXPECT_EQ(toTurn, (std::vector<uint32_t>{GM_START_ROUND, GM_CLOSE_FRONT_END, GM_LOAD_HOLE, GM_SETUP_HOLE,
                                           GM_SHOW_TURN, GM_SYNC_TURN, GM_TURN_READY, GM_TAKE_TURN}));
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(gGolfState, GM_TAKE_TURN);
  // The ninth hole of the default course, from the tee, with the default
  // golfer on it and the in-round screen up.
  EXPECT_EQ(gGame->header.currentHole, kDefaultRoundHole);
  EXPECT_EQ(FindCourse(kDefaultCourseKey), gGame->header.courseIndex);
  ASSERT_NE(gCurPlayer, nullptr);
  EXPECT_EQ(gCurPlayer->golferId, kDefaultRoundGolferId);
  EXPECT_STREQ(gCurPlayer->name, kDefaultGolferName);
  EXPECT_TRUE(gCurPlayer->IsHuman());
  EXPECT_EQ(gCurPlayer->GetBallState()->GetLie(), LIE_TEE);
  EXPECT_EQ(gCurrentScreen, gInRoundRoot);
  ASSERT_NE(gInRoundRoot, nullptr);

  Swing();
  EXPECT_TRUE(Pump(0).empty()) << "a human's shot waits for the Ok";
  ASSERT_NE(gPowerMeter, nullptr);
  EXPECT_FALSE(gPowerMeter->Enabled()) << "no second swing before the Ok";
  EXPECT_EQ(gCurrentScreen, gReplayRoot) << "the replay screen takes the answer";
  EXPECT_EQ(ReplayFrameCount() >= 3, true);
  Game::Post(GM_OK, 0);
  const std::vector<uint32_t> afterShot = Pump(GM_TAKE_TURN);
  ASSERT_GE(afterShot.size(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(afterShot.begin(), afterShot.begin() + 3),
            (std::vector<uint32_t>{GM_OK, GM_SHOT_FINISHED, GM_SHOT_DONE}));
  EXPECT_EQ(afterShot.back(), GM_TAKE_TURN) << "the next shot's turn";
  EXPECT_EQ(Strokes(gCurPlayer), 1u);
}

TEST_F(Rounds, TheDefaultRoundIsPlayedOutThenTheMainMenuAndItsTeeStartItAgain) {
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  ASSERT_EQ(gGolfState, GM_TAKE_TURN);
  Game* round = gGame;
  ::Player* golfer = gCurPlayer;
  int shots = 0;
  bool ended = false;
  while (!ended && shots < 25) {
    ASSERT_EQ(gGolfState, GM_TAKE_TURN) << "after " << shots << " shots";
    Swing();
    ++shots;
    ASSERT_EQ(Strokes(golfer), uint32_t(shots - 1)) << "the stroke counts with the Ok";
    const bool holed = golfer->GetBallState()->flags & BALL_HOLED;
    Game::Post(GM_OK, 0);
    if (holed) {
      // The card holds exactly the strokes played; then the practice ends.
      Pump(GM_SHOT_DONE);
      EXPECT_EQ(Strokes(golfer), uint32_t(shots));
      EXPECT_EQ(round->gameOver, 0);
      Pump(GM_END_GAME);
      ended = true;
    } else {
      Pump(GM_TAKE_TURN);
    }
  }
  ASSERT_TRUE(ended) << "not holed in " << shots << " shots";
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  const auto game_over = std::find(log_.begin(), log_.end(), GM_GAME_OVER);
  EXPECT_NE(game_over, log_.end());
  EXPECT_EQ(std::count(log_.begin(), log_.end(), GM_NEXT_HOLE), 0) << "the practice's one hole";
  // The main menu follows, with the game the round was; its tee starts the
  // same game again: a new round whose first state waits in the queue.
  ASSERT_NE(dynamic_cast<MainMenuScreen*>(gCurrentScreen), nullptr);
  ASSERT_NE(gGame, nullptr);
  EXPECT_EQ(gGame->roundRunning, 0);
  EXPECT_EQ(gGame->gameType, GAME_TYPE_PRACTICE);
  EXPECT_EQ(gGame->header.currentHole, kDefaultRoundHole);
  EXPECT_EQ(gQuitRequested, 0);
  ASSERT_NE(gTeeButton, nullptr);
  StartDefaultRound(gTeeButton);
  EXPECT_EQ(gCurrentScreen, nullptr) << "the menu went";
  EXPECT_EQ(gGame->roundRunning, 1);
  EXPECT_EQ(gGame->header.currentHole, kDefaultRoundHole);
  log_.clear();
  Pump(GM_TAKE_TURN);
  EXPECT_EQ(log_.front(), GM_START_ROUND);
  EXPECT_EQ(gGolfState, GM_TAKE_TURN);
  EXPECT_EQ(Strokes(gCurPlayer), 0u) << "a fresh card";
  EXPECT_EQ(gCurPlayer->GetBallState()->GetLie(), LIE_TEE);
}

TEST_F(Rounds, AfterTheRoundEndsMessagesAreIgnoredAndASecondEndDoesNothing) {
  gExitAfterRound = 1;  // the round's end leaves the program
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  Game* game = gGame;
  Game::Post(GM_QUIT);
  Pump(GM_END_GAME);
  EXPECT_EQ(game->roundRunning, 0);
  EXPECT_EQ(game->gameOver, 1);
  EXPECT_EQ(gQuitRequested, 1);
  EXPECT_EQ(gInRoundRoot, nullptr);
  gQuitRequested = 0;
  // A late shot's end, a new hole and a second end: none does anything.
  const uint32_t state = gGolfState;
  for (uint32_t late : {GM_SHOT_DONE, GM_NEXT_HOLE, GM_END_GAME, GM_TAKE_TURN}) {
    game->GolfMessage(late, 0);
    EXPECT_EQ(gGolfState, state) << std::hex << late;
  }
  EXPECT_EQ(gQuitRequested, 0);
  os::Msg m;
  EXPECT_FALSE(os::peekmessage(&m, gMainWindow, WM_GOLF_MESSAGE, WM_GOLF_MESSAGE, os::PM_NOREMOVE));
  // A received block that arrives late is still freed once (the sanitizers
  // see a leak or a double free).
  const uint8_t chat[4] = {0x03, 0x07, 0, 0};
  game->GolfMessage(GM_CHAT, MakeCommBlock(2, chat, sizeof chat));
}

TEST_F(Rounds, AnEndWhileEndingIsIgnored) {
  gExitAfterRound = 1;
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  gEndingGame = 1;  // as while a box inside the end lets another one through
  gGame->GolfMessage(GM_END_GAME, 0);
  EXPECT_EQ(gGame->roundRunning, 1);
  EXPECT_EQ(gQuitRequested, 0);
  gEndingGame = 0;
}

TEST_F(Rounds, ANextHoleThatCannotLoadEndsTheRound) {
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  Game* game = gGame;
  // The course has gone from the list under the round.
  game->header.courseIndex = 99;
  log_.clear();
  game->GolfMessage(GM_NEXT_HOLE, 0);
  ASSERT_EQ(boxes_.size(), 1u) << "the error box";
  EXPECT_NE(gGolfState, GM_SETUP_HOLE);
  Pump(GM_LOAD_FAILED);
  EXPECT_EQ(game->roundRunning, 0);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), GM_SETUP_HOLE), 0) << "never set up unloaded";
  EXPECT_EQ(gInRoundRoot, nullptr);
  EXPECT_NE(dynamic_cast<MainMenuScreen*>(gCurrentScreen), nullptr) << "a screen to go on from";
}

TEST_F(Rounds, ARestartedHoleThatCannotLoadEndsTheRound) {
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  Game* game = gGame;
  Swing();
  Game::Post(GM_OK, 0);
  Pump(GM_TAKE_TURN);
  // As a saved game resumed in the middle of a hole that is gone.
  game->roundRunning = 0;
  game->header.courseIndex = 99;
  game->RestartHole();
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(game->roundRunning, 0);
  EXPECT_EQ(game->gameOver, 1);
  EXPECT_NE(dynamic_cast<MainMenuScreen*>(gCurrentScreen), nullptr) << "a screen to go on from";
}

TEST_F(Rounds, TheWindDriftsAtMostAnEighthOfAQuadrantATurn) {
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  // From a draw of our own: the indices that the tests before this one in
  // the process left behind decide which of the table's values the turns
  // meet, and from some of them (27, 251) two hundred turns never shift
  // the wind by more than 1004 against the clock.
  gRandIndex = 0;
  gRandIndex2 = 0;
  int32_t low = 0, high = 0;
  for (int i = 0; i < 200; ++i) {
    const int32_t before = gGame->view->windDirection;
    gGame->NextTurn(0);
    const int32_t shift = gGame->view->windDirection - before;
    EXPECT_GE(shift, -2048);
    EXPECT_LT(shift, 2048);
    low = std::min(low, shift);
    high = std::max(high, shift);
  }
  EXPECT_LT(low, -1024);
  EXPECT_GT(high, 1024);
}

TEST_F(Rounds, TheOrderOfPlay) {
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  Game* game = gGame;
  Vec3 pin;
  game->GetPinPosition(&pin);
  Roster* r = game->roster;
  auto place = [&](int i, float distance, uint32_t lie) {
    ::Player* p = r->GetPlayer(i);
    p->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    p->GetBallState()->position = Vec3{pin.x + distance, pin.y, pin.z};
    p->GetBallState()->SetLie(lie);
    p->GetBallState()->flags &= ~BALL_HOLED;
  };
  uint16_t next = 9;
  // Equal distances: the earlier slot plays first.
  place(0, 50.0f, LIE_FAIRWAY);
  place(1, 80.0f, LIE_ROUGH);
  place(2, 80.0f, LIE_FAIRWAY);
  ASSERT_EQ(game->FindNextToPlay(&next), 1);
  EXPECT_EQ(next, 1);
  // A ball on the green waits while another is off it, however far.
  place(1, 90.0f, LIE_GREEN);
  place(2, 10.0f, LIE_FAIRWAY);
  place(0, 5.0f, LIE_GREEN);
  ASSERT_EQ(game->FindNextToPlay(&next), 1);
  EXPECT_EQ(next, 2);
  // All on the green: the farthest putts first; a holed ball never plays.
  place(2, 3.0f, LIE_GREEN);
  r->GetPlayer(1)->GetBallState()->flags |= BALL_HOLED;
  ASSERT_EQ(game->FindNextToPlay(&next), 1);
  EXPECT_EQ(next, 0);
}

TEST_F(Rounds, AMulliganDoesNotPlanAHumansShotAgain) {
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  Game* game = gGame;
  // The slot's player becomes one that counts its plans.
  auto* counting = new CountingPlayer;
  counting->Assign(*game->roster->GetPlayer(0));
  counting->ballLiePoint = game->roster->GetPlayer(0)->ballLiePoint;
  counting->GetBallState()->position = counting->ballLiePoint;
  delete game->roster->players[0];
  game->roster->players[0] = counting;
  Game::SetCurrentPlayer(&game->header, 0);
  for (auto [outcome, plans] : {std::pair{OUTCOME_MULLIGAN, 0}, std::pair{OUTCOME_REHIT, 0}, std::pair{OUTCOME_ACCEPTED, 1}}) {
    counting->plans = 0;
    game->lastOutcome = outcome;
    game->NextTurn(0);
    EXPECT_EQ(counting->plans, plans) << outcome;
  }
  // A computer player's shot always is.
  counting->flags &= ~GOLFER_HUMAN;
  counting->plans = 0;
  game->lastOutcome = OUTCOME_MULLIGAN;
  game->NextTurn(0);
  EXPECT_EQ(counting->plans, 1);
}

// Setup's Tee row stepped once and the dialog closed with OK, by keys as a
// person gives them: Tab from OK past Level and Shaft to the row, Enter,
// then OK's letter. A control acts once its click is over, in the order of
// the dialog's controls, so OK waits until the row has acted.
int32_t StepTeeInSetup() {
  for (int key : {9, 9, 9, 13}) os::postmessage(gMainWindow, os::WM_CHAR, os::wparam(key), 0);
  std::thread ok([] {
    os::sleepms(1500);
    os::postmessage(gMainWindow, os::WM_CHAR, os::wparam('o'), 0);
  });
  const int32_t result = OpenSetupDialog();
  ok.join();
  return result;
}

// Another tee chosen in Setup moves the ball there before the hole's first
// stroke; after it the ball stays where it lies.
TEST_F(Rounds, ATeeChangedInSetupMovesTheBallBeforeTheFirstStrokeOnly) {
  // The golfer's file that OK writes goes to a folder of the test's.
  fmtest::TempDir players{"fm-players"};
  const FileSpec savedPlayers = gPlayersDir;
  setenv("FAIRMOOR_DISC", players.path().c_str(), 1);
  gPlayersDir = FileSpec{};
  std::strcpy(gPlayersDir.root, "D:\\");
  ASSERT_EQ(FileSpec::SetVolumeLabel(&gPlayersDir, os::DISC_LABEL), ERR_NONE);
  ASSERT_TRUE(FileSpec::ResolveVolume(&gPlayersDir));
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  ASSERT_EQ(gGolfState, GM_TAKE_TURN);
  ::Player* golfer = gCurPlayer;
  ASSERT_NE(golfer, nullptr);
  ASSERT_NE(gHoleInfo, nullptr);
  const auto teePoint = [](uint8_t set) {
    Vec3 at;
    CellIndexToPoint(gHoleInfo->teeCells[set], &at);
    return at;
  };
  const uint8_t tee = golfer->teeSet;
  const Vec3 before = golfer->GetBallState()->position;
  EXPECT_LT(Length(before - teePoint(tee)), 3.0f) << "on its own tee";

  ASSERT_EQ(StepTeeInSetup(), 1);
  ASSERT_NE(golfer->teeSet, tee) << "the Tee row was stepped";
  const Vec3 moved = golfer->GetBallState()->position;
  EXPECT_LT(Length(moved - teePoint(golfer->teeSet)), 3.0f) << "on the new tee";
  EXPECT_GT(Length(moved - before), 3.0f);
  EXPECT_EQ(Length(golfer->ballLiePoint - moved), 0.0f);
  EXPECT_EQ(golfer->GetBallState()->GetLie(), LIE_TEE);
  EXPECT_EQ(Strokes(golfer), 0u);

  Swing();
  Game::Post(GM_OK, 0);
  Pump(GM_TAKE_TURN);
  ASSERT_EQ(gGolfState, GM_TAKE_TURN);
  ASSERT_EQ(Strokes(golfer), 1u);
  const uint8_t second = golfer->teeSet;
  const Vec3 lies = golfer->GetBallState()->position;
  ASSERT_EQ(StepTeeInSetup(), 1);
  EXPECT_NE(golfer->teeSet, second) << "the tee is stored for the holes to come";
  EXPECT_EQ(Length(golfer->GetBallState()->position - lies), 0.0f) << "the ball stays where it lies";
  EXPECT_EQ(Length(golfer->ballLiePoint - lies), 0.0f);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  gPlayersDir = savedPlayers;
}

TEST_F(Rounds, ACloseRequestEndsTheShotAndTheRound) {
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  Game* game = gGame;
  gQuitRequested = 1;
  Swing();
  EXPECT_TRUE(Pump(0).empty()) << "no after-shot options, no further state";
  EXPECT_EQ(gCurrentScreen, nullptr) << "no screen takes the input any more";
  EXPECT_EQ(game->shotInProgress, 0);
  // The shutdown's end of the round then finds it running and ends it.
  ASSERT_EQ(game->roundRunning, 1);
  game->EndRound();
  EXPECT_EQ(game->roundRunning, 0);
  EXPECT_EQ(gInRoundRoot, nullptr);
  gQuitRequested = 0;
}

TEST_F(Rounds, AnUninstalledCourseFallsBackToTheFirstThatLoads) {
  std::snprintf(gGame->header.courseEntry.folder, sizeof gGame->header.courseEntry.folder, "GONEAWAY");
  gGame->header.courseIndex = 7;
  gGame->ChooseCourse();
  EXPECT_EQ(gGame->header.courseIndex, 0);
  EXPECT_STRCASEEQ(gGame->header.courseEntry.folder, kDefaultCourseKey);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Rounds, TheDiscPromptForMissingGolferArtCanBeGivenUp) {
  ::Player* p = gGame->roster->GetPlayer(0);
  p->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
  p->golferId = kDefaultRoundGolferId;
  // No art anywhere: the figure's first file is one that was never made.
  const GolferProfileTable installed = gGolferProfiles;
  std::snprintf(gGolferProfiles.swings[kDefaultRoundGolferId][0][0].file,
                sizeof gGolferProfiles.swings[kDefaultRoundGolferId][0][0].file, "nosuch.fsh");
  answer_ = os::IDCANCEL;
  // Without a game on the screen the prompt is the system's box, which the
  // test answers; the game's own box takes the same answer from a key.
  Game* game = gGame;
  gGame = nullptr;
  EXPECT_EQ(game->CheckGolferData(), 0);
  EXPECT_GE(boxes_.size(), 1u);
  EXPECT_LE(boxes_.size(), 2u) << "the prompt once, then the failure";
  // With the art installed no prompt is shown.
  gGolferProfiles = installed;
  boxes_.clear();
  EXPECT_EQ(game->CheckGolferData(), 1);
  EXPECT_TRUE(boxes_.empty());
  gGame = game;
}

// The announcer in a whole round: the default round played out with
// commentary on, and every call it queued (read off the speech queue, which
// a headless run never plays) is a phrase of the built installation.
TEST_F(Rounds, EveryCallOfAWholeRoundIsAPhraseOfTheDataSet) {
  const uint32_t options = gPrefs.options;
  gPrefs.options |= PREF_SOUND_EFFECTS | PREF_COMMENTARY;
  std::set<std::string> phrases;
  const std::filesystem::path sounds = std::filesystem::path(fmtest::DataDir()) / "DATA" / "SOUNDS";
  for (const auto& folder : std::filesystem::directory_iterator(sounds))
    if (folder.is_directory())
      for (const auto& f : std::filesystem::directory_iterator(folder.path())) {
        std::string name = "data|sounds|" + folder.path().filename().string() + "|" + f.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        phrases.insert(name);
      }
  std::set<std::string> queued;
  auto collect = [&] {
    for (SoundObject* s = gSpeechQueue; s; s = s->chainNext) {
      std::string name = std::string(s->folder) + "|" + s->Name();
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      queued.insert(name);
    }
  };
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  ::Player* golfer = gCurPlayer;
  bool ended = false;
  for (int shots = 0; !ended && shots < 25; ++shots) {
    ASSERT_EQ(gGolfState, GM_TAKE_TURN);
    collect();
    Swing();
    collect();
    const bool holed = golfer->GetBallState()->flags & BALL_HOLED;
    Game::Post(GM_OK, 0);
    if (holed) {
      Pump(GM_END_GAME);
      ended = true;
    } else {
      Pump(GM_TAKE_TURN);
    }
  }
  ASSERT_TRUE(ended);
  RecordProperty("calls", int(queued.size()));
  for (const std::string& q : queued) EXPECT_TRUE(phrases.count(q)) << q << " is not in the data set";
  DiscardSpeechIfIdle();
  gPrefs.options = options;
}

// A turn that begins while the announcer still speaks says nothing before
// the shot, but the shot's start is recorded all the same: the hole-out call
// tells a long putt from a short one by it, and what was recorded before was
// the last turn's ball (in a match, another golfer's).
TEST_F(Rounds, ATurnBegunWhileTheAnnouncerSpeaksRecordsWhereItsShotStarts) {
  // A clip still sounding at the head of the speech queue.
  struct Sounding : SoundObject {
    Sounding() : SoundObject("PARGE", 0, "data|sounds|puttcomm") {}
    bool IsPlaying() override { return true; }
  };
  const uint32_t options = gPrefs.options;
  gPrefs.options |= PREF_SOUND_EFFECTS | PREF_COMMENTARY;
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  ASSERT_EQ(gGolfState, GM_TAKE_TURN);
  EXPECT_EQ(gPreShotDistance, GetWholeYardsToPin()) << "from the tee";
  const int32_t fromTee = gPreShotDistance;
  Swing();
  ASSERT_FALSE(gCurPlayer->GetBallState()->flags & BALL_HOLED);
  DiscardSpeechIfIdle();
  Sounding* speaking = new Sounding;
  SoundObject* const queued = gSpeechQueue;
  gSpeechQueue = speaking;
  speaking->chainNext = queued;
  gSpeechPlaying = true;
  Game::Post(GM_OK, 0);
  Pump(GM_TAKE_TURN);
  ASSERT_EQ(gGolfState, GM_TAKE_TURN);
  EXPECT_EQ(gSpeechQueue, speaking) << "the clip still sounds";
  EXPECT_EQ(speaking->chainNext, queued) << "nothing said before this shot";
  EXPECT_NE(GetWholeYardsToPin(), fromTee);
  EXPECT_EQ(gPreShotDistance, GetWholeYardsToPin());
  EXPECT_EQ(gPreShotLie, uint8_t(gCurPlayer->GetBallState()->GetLie() << 4));
  gSpeechQueue = speaking->chainNext;
  speaking->chainNext = nullptr;
  delete speaking;
  gSpeechPlaying = false;
  DiscardSpeechIfIdle();
  gPrefs.options = options;
}

// The shot just played kept as a highlight, its file gone with the test.
struct KeptShot {
  explicit KeptShot(const char* description) {
    if (const char* saved = SaveShot(description, nullptr, 0.0f)) {
      name = saved;
      path = std::string(fmtest::DataDir()) + "/" + kSavedShotFolder + "/" + name;
    }
  }
  ~KeptShot() {
    if (!path.empty()) std::filesystem::remove(path);
  }
  std::string name, path;
};

// A shot kept as a highlight on hole 7 with two strokes on the card, then
// replayed: the replay stands on hole 7, shows the two strokes and the ball
// comes to rest exactly where it did; its Ok gives the round back.
TEST_F(Rounds, ASavedShotIsReplayedToTheSameRest) {
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  Game* round = gGame;
  round->header.currentHole = 6;
  Game::Post(GM_NEXT_HOLE);
  Pump(GM_TAKE_TURN);
  ASSERT_EQ(gGolfState, GM_TAKE_TURN);
  ::Player* golfer = gCurPlayer;
  golfer->SetHoleScore(round->header.currentRound, 6, 2, 0);
  Swing();
  const BallState rest = *golfer->GetBallState();
  const uint32_t heading = uint32_t(gMainCamera.heading);
  const KeptShot kept("Hole seven");
  ASSERT_FALSE(kept.name.empty());
  const std::string& name = kept.name;
  Game::Post(GM_OK, 0);
  Pump(GM_TAKE_TURN);
  golfer->GetBallState()->position = {0.0f, 0.0f, 0.0f};

  log_.clear();
  ASSERT_EQ(StartSavedShotReplay(name.c_str()), ERR_NONE);
  auto* replay = dynamic_cast<SavedShotGame*>(gGame);
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(replay->header.currentHole, 6);
  ASSERT_EQ(gCurPlayer, replay->shooter);
  EXPECT_EQ(Strokes(gCurPlayer), 2u) << "the card before the shot";
  EXPECT_EQ(uint32_t(gMainCamera.heading), heading);
  const BallState& again = *gCurPlayer->GetBallState();
  EXPECT_EQ(std::memcmp(&again.position, &rest.position, sizeof rest.position), 0)
      << again.position.x << "," << again.position.y << " vs " << rest.position.x << "," << rest.position.y;
  EXPECT_EQ(again.flags & 0xFFFF, rest.flags & 0xFFFF);
  // Only the Ok ends it; other states are ignored.
  replay->GolfMessage(GM_SHOT_DONE, 0);
  EXPECT_EQ(gGame, replay);
  replay->GolfMessage(GM_OK, 0);
  // The highlights come back, with the round's game kept aside; their
  // "Main menu" gives it back.
  EXPECT_NE(dynamic_cast<HighlightsScreen*>(gCurrentScreen), nullptr);
  EXPECT_EQ(gHighlightsKeptGame, round) << "the round's game is back, kept aside";
  HighlightsScreen::OnMainMenu(nullptr);
  EXPECT_EQ(gGame, round);
  EXPECT_EQ(gHighlightsKeptGame, nullptr);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

}  // namespace

namespace {

// The default round's golfer and a second person, on the default hole, in
// a match mode.
void TwoPlayerMatch(uint16_t type) {
  ASSERT_TRUE(SetUpDefaultRound());
  gGame->gameOver = 1;  // the round before ended; the factory carries it
  ASSERT_EQ(CreateGame(type), 1);
  ::Player* second = gGame->roster->GetPlayer(1);
  second->Assign(*gGame->roster->GetPlayer(0));
  std::snprintf(second->name, sizeof second->name, "Second");
  Game::SetCurrentPlayer(&gGame->header, 0);
  gGame->SetNetworkGame(0);
  gGame->StartRound();
}

// Saved as End game's save does, into a home of its own beside the data set
// of FAIRMOOR_HOME, and resumed from that file as the saved games screen
// does; the notice "Game saved" is answered as a person does.
void SaveAndResumeTheRound(const std::string& dataSet) {
  fmtest::TempDir home{"fm-saved"};
  std::filesystem::create_directory_symlink(dataSet + "/DATA", home.path() + "/DATA");
  setenv("FAIRMOOR_HOME", home.path().c_str(), 1);
  gGame->description[0] = 0;
  os::postmessage(gMainWindow, os::WM_CHAR, os::wparam('o'), 0);
  const int32_t saved = SaveGameFromRound(0);
  FileSpec games{};
  const ErrorCode folder = OpenSavedGameFolder(&games);
  const int loaded = saved == 1 && folder == ERR_NONE ? LoadSavedGame(&games, gGame->description) : -1;
  setenv("FAIRMOOR_HOME", dataSet.c_str(), 1);
  ASSERT_EQ(saved, 1);
  ASSERT_EQ(loaded, 0);
  gGame->RestartHole();
}

}  // namespace

TEST_F(Rounds, AMatchHoleIsPlayedOutToItsBoardsAndTheMainMenu) {
  // The second golfer picks up after its shot in skins, or takes three
  // penalty strokes in the shoot-out; the first plays on and wins the skin,
  // or outlasts the other.
  for (uint16_t type : {uint16_t(GAME_TYPE_SKINS), uint16_t(GAME_TYPE_SHOOTOUT)}) {
    SCOPED_TRACE(type);
    log_.clear();
    TwoPlayerMatch(type);
    Pump(GM_TAKE_TURN);
    ASSERT_EQ(gGolfState, GM_TAKE_TURN);
    if (type == GAME_TYPE_SKINS) {
      EXPECT_NE(std::find(log_.begin(), log_.end(), GM_CONTINUE), log_.end()) << "the opening skins board";
    }
    Game* game = gGame;
    ::Player* first = game->roster->GetPlayer(0);
    bool ended = false, penalised = false;
    for (int shots = 0; !ended && shots < 30; ++shots) {
      ASSERT_EQ(gGolfState, GM_TAKE_TURN) << "after " << shots << " shots";
      const bool second = gCurPlayer != first;
      Swing();
      if (second && type == GAME_TYPE_SHOOTOUT && !penalised) penalised = gCurPlayer->AddStrokes(3, 0) == ERR_NONE;
      Game::Post(second && type == GAME_TYPE_SKINS ? GM_CONCEDE : GM_OK, 0);
      Pump(GM_TAKE_TURN);
      ended = std::find(log_.begin(), log_.end(), GM_END_GAME) != log_.end();
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_NE(std::find(log_.begin(), log_.end(), GM_GAME_OVER), log_.end());
    ASSERT_EQ(gGame, game) << "the game stays for the main menu";
    EXPECT_EQ(gGame->gameOver, 1);
    if (type == GAME_TYPE_SKINS) {
      EXPECT_EQ(first->skins, 1);
      EXPECT_GT(first->money, 0u);
      EXPECT_EQ(game->roster->GetPlayer(1)->money, 0u);
    } else {
      EXPECT_TRUE(game->roster->GetPlayer(1)->flags & GOLFER_OUT);
      EXPECT_FALSE(first->flags & GOLFER_OUT);
    }
    ASSERT_NE(dynamic_cast<MainMenuScreen*>(gCurrentScreen), nullptr);
    auto* menu = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete menu;
  }
}

TEST_F(Rounds, ANetworkSkinsGameMadeAfterAnEndedRoundOpensOnItsBoardAndGoesOn) {
  // The network start screens make the game from the one before, whose
  // round has ended, and start the round with GM_START_ROUND alone, as it
  // comes to every machine of the game: the opening board goes on into the
  // round, it does not end the game.
  TwoPlayerMatch(GAME_TYPE_SKINS);
  Pump(GM_TAKE_TURN);
  ASSERT_EQ(gGolfState, GM_TAKE_TURN);
  gGame->EndRound();
  ASSERT_EQ(gGame->gameOver, 1);
  ASSERT_EQ(CreateGame(GAME_TYPE_SKINS), 1);
  ASSERT_EQ(gGame->gameOver, 1) << "the factory carries the ended round's flag";
  gGame->SetNetworkGame(1);
  gGame->roundRunning = 1;
  gMachine.roundStartAwaited = 1;  // as the start-up leaves it on entering the game
  log_.clear();
  ClearMatchPanels();
  Game::Post(GM_START_ROUND, 0);
  Pump(GM_CONTINUE);
  EXPECT_GE(gMatchPanels.panels, 1) << "the opening board";
  EXPECT_EQ(gGame->gameOver, 0);
  EXPECT_EQ(std::find(log_.begin(), log_.end(), GM_END_GAME), log_.end());
  EXPECT_EQ(gGolfState, GM_CONTINUE) << "the machines meet to go on";
  // Without a line the meeting never ends: its timers go with the game.
  gGame->KillAckTimer();
  gGame->StopKeepAlive();
  gGame->SetNetworkGame(0);
}

TEST_F(Rounds, ANetworkRoundMadeAfterAShootOutStartsWithEveryGolferInPlay) {
  // A golfer eliminated in a network shoot-out keeps its out mark in its
  // record (the last game's file, then the record it sends); the next
  // network game starts with GM_START_ROUND alone: every golfer on its tee
  // plays, the second one too.
  TwoPlayerMatch(GAME_TYPE_SHOOTOUT);
  Pump(GM_TAKE_TURN);
  ASSERT_EQ(gGolfState, GM_TAKE_TURN);
  gGame->EndRound();
  ASSERT_EQ(CreateGame(GAME_TYPE_STROKE), 1);
  gGame->roster->GetPlayer(1)->flags |= GOLFER_OUT;
  gGame->SetNetworkGame(1);
  gGame->roundRunning = 1;
  gMachine.roundStartAwaited = 1;  // as the start-up leaves it on entering the game
  Game::Post(GM_START_ROUND, 0);
  // As far as the machines' first meeting, which needs a line.
  Pump(GM_SYNC_TURN);
  EXPECT_EQ(gGame->roster->CountActive(), 2);
  EXPECT_TRUE(gGame->roster->GetPlayer(1)->InPlay());
  gGame->KillAckTimer();
  gGame->StopKeepAlive();
  gGame->SetNetworkGame(0);
}

TEST_F(Rounds, ANetworkSkinsGameStartsWithNothingWonWhateverItsSlotsHeld) {
  // The golfer stream carries no money or skins: a slot that a joiner's
  // record fills keeps what the last game left in it (a professional's
  // winnings in the single skins game before). The network round starts
  // with every golfer at nothing, on every machine alike.
  TwoPlayerMatch(GAME_TYPE_SKINS);
  Pump(GM_TAKE_TURN);
  ASSERT_EQ(gGolfState, GM_TAKE_TURN);
  gGame->EndRound();
  ASSERT_EQ(CreateGame(GAME_TYPE_SKINS), 1);
  for (int32_t i = 0; i < 2; ++i) {
    gGame->roster->GetPlayer(i)->money = 25000u * uint32_t(i + 1);
    gGame->roster->GetPlayer(i)->skins = uint16_t(3 + i);
  }
  gGame->SetNetworkGame(1);
  gGame->roundRunning = 1;
  gMachine.roundStartAwaited = 1;  // as the start-up leaves it on entering the game
  ClearMatchPanels();
  Game::Post(GM_START_ROUND, 0);
  Pump(GM_CONTINUE);
  EXPECT_GE(gMatchPanels.panels, 1) << "the opening board";
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gGame->roster->GetPlayer(i)->money, 0u);
    EXPECT_EQ(gGame->roster->GetPlayer(i)->skins, 0u);
  }
  gGame->KillAckTimer();
  gGame->StopKeepAlive();
  gGame->SetNetworkGame(0);
}

TEST_F(Rounds, ASingleGameStartedFromTheTeeStartsWithNothingWonWhateverTheGameBeforeLeft) {
  // The roster goes from game to game with its players' winnings in it: a
  // skins game's, or a tournament's prize money. A new game from the tee
  // starts at nothing; a resumed one keeps what its file gave.
  struct Case {
    const char* what;
    uint16_t before, after;
  } cases[] = {
      {"skins again", GAME_TYPE_SKINS, GAME_TYPE_SKINS},
      {"a tournament then skins", GAME_TYPE_TOURNAMENT, GAME_TYPE_SKINS},
      {"skins then stroke play", GAME_TYPE_SKINS, GAME_TYPE_STROKE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoPlayerMatch(c.before);
    Pump(GM_TAKE_TURN);
    gGame->EndRound();
    for (int32_t i = 0; i < 2; ++i) {
      gGame->roster->GetPlayer(i)->money = 41666u * uint32_t(i + 1);
      gGame->roster->GetPlayer(i)->skins = uint16_t(2 + i);
    }
    if (c.after != c.before) {
      ASSERT_EQ(CreateGame(c.after), 1);
    }
    gGame->roster->ReloadGolferFiles();
    gGame->StartRound();
    Pump(GM_TAKE_TURN);
    for (int32_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(gGame->roster->GetPlayer(i)->money, 0u);
      EXPECT_EQ(gGame->roster->GetPlayer(i)->skins, 0u);
    }
    gGame->EndRound();
    DrainQueue();
  }
  // A saved game resumed on its first tee, before any stroke, goes through
  // the same start: what the file holds stays.
  TwoPlayerMatch(GAME_TYPE_SKINS);
  Pump(GM_TAKE_TURN);
  gGame->EndRound();
  DrainQueue();
  gGame->roster->GetPlayer(1)->money = 5000u;
  gGame->roster->GetPlayer(1)->skins = 1;
  gGame->RestartHole();
  EXPECT_EQ(gGame->roster->GetPlayer(1)->money, 5000u);
  EXPECT_EQ(gGame->roster->GetPlayer(1)->skins, 1u);
}

TEST_F(Rounds, AMatchStartedAgainFromTheTeeIsANewMatch) {
  // The menu keeps the match it last played for the next one. What that
  // match left must not go into the one that starts from the tee: a skins
  // game's holes played, carried stake and halved holes (a board saying
  // "Holes Played: 1", a pot priced from the wrong holes), a play-off it
  // ended in (the first hole won ended the new game), a shoot-out's
  // tie-breaker it was left in. A resumed game keeps what its file gave.
  for (uint16_t type : {uint16_t(GAME_TYPE_SKINS), uint16_t(GAME_TYPE_SHOOTOUT)}) {
    SCOPED_TRACE(type);
    TwoPlayerMatch(type);
    Pump(GM_TAKE_TURN);
    gGame->EndRound();
    DrainQueue();
    auto* skins = dynamic_cast<SkinsGame*>(gGame);
    auto* shootout = dynamic_cast<ShootoutGame*>(gGame);
    ASSERT_TRUE(skins || shootout);
    auto leftOver = [&] {
      gGame->playoff = gGame->skinsFlag = 1;
      gGame->extraHolePending = 1;
      if (skins) {
        skins->holesPlayed = 9;
        skins->skinsAtStake = 3;
        skins->halved[0] = skins->halved[4] = 1;
      } else {
        shootout->tieBreaker = 1;
        shootout->shotsLeft = 2;
      }
    };
    leftOver();
    ClearMatchPanels();
    gGame->roster->ReloadGolferFiles();
    gGame->StartRound();
    Pump(GM_TAKE_TURN);
    EXPECT_EQ(gGolfState, GM_TAKE_TURN);
    EXPECT_EQ(gGame->playoff, 0);
    EXPECT_EQ(gGame->skinsFlag, 0);
    EXPECT_EQ(gGame->extraHolePending, 0);
    if (skins) {
      EXPECT_GE(gMatchPanels.panels, 1) << "the opening board";
      EXPECT_EQ(skins->holesPlayed, 0);
      EXPECT_EQ(skins->skinsAtStake, 1);
      EXPECT_EQ(std::count(std::begin(skins->halved), std::end(skins->halved), 0u), kCourseHoles);
    } else {
      EXPECT_EQ(shootout->tieBreaker, 0u);
      EXPECT_EQ(shootout->shotsLeft, 0);
      EXPECT_EQ(gGame->IsShootoutPlayoff(), 0);
    }
    gGame->EndRound();
    DrainQueue();

    // Resumed on its first tee before any stroke: the same start.
    leftOver();
    gGame->playoff = gGame->skinsFlag = 0;
    gGame->extraHolePending = 0;
    gGame->RestartHole();
    if (skins) {
      EXPECT_EQ(skins->holesPlayed, 9);
      EXPECT_EQ(skins->halved[4], 1u);
    } else {
      EXPECT_EQ(shootout->tieBreaker, 1u);
      EXPECT_EQ(shootout->shotsLeft, 2);
    }
    gGame->EndRound();
    DrainQueue();
    gGame->holeRestarted = 0;
  }
}

TEST_F(Rounds, AConcessionInANewMatchEndsTheHoleWhateverTheGameBeforeWasLeftWith) {
  // A golfer of the game before picked up on a hole that End game then
  // left unfinished. In the next match of two, the first concession leaves
  // one golfer: his ball goes in the cup and he takes the skin.
  gPickupCount = 1;
  TwoPlayerMatch(GAME_TYPE_SKINS);
  Pump(GM_TAKE_TURN);
  ASSERT_EQ(gGolfState, GM_TAKE_TURN);
  ::Player* conceder = gCurPlayer;
  ::Player* other = gGame->roster->GetPlayer(0) == conceder ? gGame->roster->GetPlayer(1) : gGame->roster->GetPlayer(0);
  Swing();
  Game::Post(GM_CONCEDE, 0);
  Pump(GM_TAKE_TURN);
  EXPECT_TRUE(other->GetBallState()->flags & BALL_HOLED) << "the last golfer left is put in the cup";
  EXPECT_EQ(other->skins, 1u);
  EXPECT_EQ(conceder->skins, 0u);
}

TEST_F(Rounds, TheFirstTurnIsAGolfersAndTheTeeShotsKeepTheOrderOfPlayWhateverTheGameCameWith) {
  // The game a round starts from may name a slot nobody holds as the player
  // to play (the golfers screen's Cancel empties a slot without closing the
  // gap; the last game's file keeps the player to play of a roster packed
  // into fewer slots since), and may carry the order its last hole left.
  // From the tee, and saved from the round and resumed from that file on
  // its first tee, before the next hole and in the middle of a hole, the
  // turn is a golfer's, and the tee shots follow the order of play: each
  // golfer drives before anyone plays a second shot, and one who is to
  // re-hit from the tee plays before the next golfer drives.
  enum From { kTee, kResumedFirstTee, kResumedNextHole, kResumedMidHole, kResumedAfterRehit };
  constexpr uint16_t kAsPlayed = 0xFFFF;
  struct Case {
    const char* what;
    int golfers;
    int emptied;  // the slot the golfers screen's Cancel cleared, or -1
    uint16_t toPlay;
    bool honourToSecond;  // the order a hole won by the second slot left
    From from;
    std::vector<int> tee;  // the slots in the order they play from the tee
  } cases[] = {
      {"the first slot emptied, from the tee", 3, 0, 0, false, kTee, {1, 2}},
      {"the order the last game's hole left, from the tee", 2, -1, 0, true, kTee, {0, 1}},
      {"one golfer and the fourth slot to play, resumed on the first tee", 1, -1, 3, false, kResumedFirstTee, {0}},
      {"the second slot emptied and to play, resumed on the first tee", 3, 1, 1, false, kResumedFirstTee, {0, 2}},
      {"one golfer and the fourth slot to play, resumed before the next hole", 1, -1, 3, false, kResumedNextHole,
       {0}},
      {"two golfers and the fourth slot to play, resumed in the middle of the hole", 2, -1, 3, false,
       kResumedMidHole, {1}},
      {"the first golfer to re-hit from the tee, resumed", 2, -1, kAsPlayed, false, kResumedAfterRehit, {0, 1}},
  };
  const auto slotOf = [](const ::Player* p) {
    for (int i = 0; i < kRosterSlots; ++i)
      if (gGame->roster->GetPlayer(i) == p) return i;
    return -1;
  };
  const char* data = std::getenv("FAIRMOOR_HOME");
  ASSERT_NE(data, nullptr);
  const std::string dataSet = data;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoPlayerMatch(GAME_TYPE_STROKE);
    Pump(GM_TAKE_TURN);
    if (c.from == kResumedMidHole) {
      Swing();
      Game::Post(GM_OK, 0);
      Pump(GM_TAKE_TURN);
    } else if (c.from == kResumedAfterRehit) {
      // Stroke and distance: the shot and a penalty, again from the tee.
      Swing();
      Pump(0);
      OnRehitCommand(0);
      Pump(GM_TAKE_TURN);
      ASSERT_EQ(slotOf(gCurPlayer), 0);
      ASSERT_EQ(gCurPlayer->GetBallState()->GetLie(), LIE_TEE);
      ASSERT_EQ(Strokes(gCurPlayer), 2u);
    }
    gGame->EndRound();
    DrainQueue();
    Roster* r = gGame->roster;
    for (int i = 2; i < c.golfers; ++i) {
      r->GetPlayer(i)->Assign(*r->GetPlayer(0));
      std::snprintf(r->GetPlayer(i)->name, sizeof r->GetPlayer(i)->name, "%s", i == 2 ? "Third" : "Fourth");
    }
    for (int i = c.golfers; i < kRosterSlots; ++i) r->GetPlayer(i)->Clear();
    if (c.emptied >= 0) r->GetPlayer(c.emptied)->Clear();
    if (c.honourToSecond) {
      const uint16_t order[] = {kNoOrderEntry, 0, kNoOrderEntry, kNoOrderEntry};
      const uint16_t copy[] = {1, 0, kNoOrderEntry, kNoOrderEntry};
      std::copy(std::begin(order), std::end(order), r->order);
      std::copy(std::begin(copy), std::end(copy), r->orderCopy);
    }
    if (c.from == kResumedNextHole) gGame->header.currentHole = uint16_t(gGame->header.firstHole + 1);
    if (c.toPlay != kAsPlayed) Game::SetCurrentPlayer(&gGame->header, c.toPlay);
    if (c.from == kTee) {
      // The main menu's tee.
      Game::SetCurrentPlayer(&gGame->header, 0);
      gGame->StartRound();
    } else {
      SaveAndResumeTheRound(dataSet);
      if (HasFatalFailure()) return;
    }
    Pump(GM_TAKE_TURN);
    std::vector<int> drove;
    for (size_t shot = 0; shot < c.tee.size(); ++shot) {
      ASSERT_EQ(gGolfState, GM_TAKE_TURN) << "shot " << shot;
      ASSERT_NE(gCurPlayer, nullptr);
      const int slot = slotOf(gCurPlayer);
      EXPECT_TRUE(gCurPlayer->flags & GOLFER_ACTIVE) << "slot " << slot << " plays";
      EXPECT_NE(gCurPlayer->name[0], 0) << "slot " << slot << " has a name";
      EXPECT_EQ(gGame->header.currentPlayer, slot);
      EXPECT_EQ(gCurPlayer->GetBallState()->GetLie(), LIE_TEE) << "slot " << slot << " plays from the tee";
      drove.push_back(slot);
      Swing();
      Game::Post(GM_OK, 0);
      Pump(GM_TAKE_TURN);
    }
    EXPECT_EQ(drove, c.tee);
    gGame->EndRound();
    DrainQueue();
    gGame->holeRestarted = 0;
  }
}

TEST_F(Rounds, ASkinsGameResumedBeforeAHoleKeepsTheSkinsAtStake) {
  // Saved on the way to the third hole after two halved holes: three skins
  // ride on it, and the resume shows the hole's board again without adding
  // a fourth. In the sudden death the stake never grows.
  struct Case {
    const char* what;
    uint16_t stake;
    uint32_t playoff;
  } cases[] = {
      {"regulation, two holes carried", 3, 0},
      {"sudden death, the last carried pot", 2, 1},
  };
  const char* data = std::getenv("FAIRMOOR_HOME");
  ASSERT_NE(data, nullptr);
  const std::string dataSet = data;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoPlayerMatch(GAME_TYPE_SKINS);
    Pump(GM_TAKE_TURN);
    gGame->EndRound();
    DrainQueue();
    auto* skins = dynamic_cast<SkinsGame*>(gGame);
    ASSERT_NE(skins, nullptr);
    skins->header.currentHole = uint16_t(skins->header.firstHole + 2);
    skins->holesPlayed = 2;
    skins->skinsAtStake = c.stake;
    skins->playoff = c.playoff;
    SaveAndResumeTheRound(dataSet);
    if (HasFatalFailure()) return;
    Pump(GM_TAKE_TURN);
    ASSERT_EQ(gGolfState, GM_TAKE_TURN);
    EXPECT_EQ(gGame->skinsAtStake, c.stake);
    gGame->EndRound();
    DrainQueue();
    gGame->holeRestarted = 0;
  }
}

TEST_F(Rounds, ATournamentOpensOnItsLeaderBoardWithTheFieldOnIt) {
  ASSERT_TRUE(SetUpDefaultRound());
  ASSERT_EQ(CreateGame(GAME_TYPE_TOURNAMENT), 1);
  gGame->header.firstHole = gGame->header.currentHole = 0;
  gGame->header.holeCount = 18;
  Game::SetCurrentPlayer(&gGame->header, 0);
  gGame->SetNetworkGame(0);
  gGame->StartRound();
  Pump(GM_TAKE_TURN);
  ASSERT_EQ(gGolfState, GM_TAKE_TURN);
  const auto board = std::find(log_.begin(), log_.end(), GM_CONTINUE);
  ASSERT_NE(board, log_.end()) << "the round's leader board first";
  EXPECT_EQ(*(board + 1), GM_AFTER_HOLE);
  EXPECT_EQ(*(board + 2), GM_SHOW_TURN);
  auto* t = dynamic_cast<TournamentGame*>(gGame);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->positions, 59) << "the field and the golfer";
  EXPECT_EQ(t->firstTurnPending, 0u);
}

// The golfer's packed frames are unpacked into one block that lives from
// the first loaded hole to the round's end, the same block every hole; a
// game whose own score card does more (a tournament's board) keeps it too.
TEST_F(Rounds, TheUnpackCacheLivesFromTheFirstLoadedHoleToTheRoundsEnd) {
  for (const uint16_t type : {GAME_TYPE_PRACTICE, GAME_TYPE_TOURNAMENT}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(SetUpDefaultRound());
    gGame->gameOver = 1;
    ASSERT_EQ(CreateGame(type), 1);
    gGame->header.firstHole = gGame->header.currentHole = 0;
    gGame->header.holeCount = 18;
    Game::SetCurrentPlayer(&gGame->header, 0);
    gGame->SetNetworkGame(0);
    EXPECT_EQ(gUnpackCache, 0) << "none before the round";
    gGame->StartRound();
    Pump(GM_TAKE_TURN);
    ASSERT_EQ(gGolfState, GM_TAKE_TURN);
    const MemHandle cache = gUnpackCache;
    ASSERT_NE(cache, 0);
    EXPECT_EQ(GetHandleSize(cache), kUnpackCacheBytes);
    gGame->CreateScorecard();
    EXPECT_EQ(gUnpackCache, cache) << "a later hole keeps the block";
    gGame->EndRound();
    EXPECT_EQ(gUnpackCache, 0);
    EXPECT_FALSE(IsValidHandle(cache)) << "the block is freed with the round";
    DrainQueue();
  }
}

namespace {

// Four computer professionals on the default course in a match mode of
// the given holes, the round started.
void ProfessionalsMatch(uint16_t type, uint16_t holes) {
  ASSERT_TRUE(SetUpDefaultRound());
  gGame->gameOver = 1;
  ASSERT_EQ(CreateGame(type), 1);
  for (int s = 0; s < kRosterSlots; ++s) gGame->roster->GetPlayer(s)->flags = 0;
  ASSERT_EQ(FillRosterWithPros(gGame->roster, &gGame->header, 4), ERR_NONE);
  for (int s = 0; s < kRosterSlots; ++s) gGame->roster->GetPlayer(s)->flags &= ~GOLFER_HUMAN;
  gGame->header.firstHole = gGame->header.currentHole = 0;
  gGame->header.holeCount = holes;
  Game::SetCurrentPlayer(&gGame->header, 0);
  gGame->SetNetworkGame(0);
  gGame->StartRound();
}

}  // namespace

TEST_F(Rounds, AWholeMatchOfFourProfessionalsEndsAtItsLastBoardAndTheMainMenu) {
  // A whole skins game and a whole shoot-out of three holes: the computer
  // plays every shot, each board goes on by itself in a headless run.
  const struct {
    uint16_t type, holes;
  } matches[] = {{uint16_t(GAME_TYPE_SKINS), 3}, {uint16_t(GAME_TYPE_SHOOTOUT), 3}};
  for (const auto& m : matches) {
    SCOPED_TRACE(m.type);
    log_.clear();
    ClearMatchPanels();
    ProfessionalsMatch(m.type, m.holes);
    Game* game = gGame;
    bool ended = false;
    // The swings, flights and boards run on game time, not the wall's.
    fmtest::ClockDriver clock;
    for (int pass = 0; !ended && pass < 5000; ++pass) {
      // Each shot waits for the toolbar's Ok, as a person watching gives it.
      if (Pump(GM_END_GAME, 50).empty()) {
        Game::Post(GM_OK, 0);
        os::sleepms(10);
      }
      PollTimeout();
      ended = std::find(log_.begin(), log_.end(), GM_END_GAME) != log_.end();
    }
    ASSERT_TRUE(ended) << "passes ran out at hole " << game->header.currentHole;
    EXPECT_EQ(gGame->gameOver, 1);
    EXPECT_GE(gMatchPanels.panels, int32_t(m.holes)) << "a board after every hole";
    if (m.type == GAME_TYPE_SKINS) {
      uint32_t money = 0;
      int32_t skins = 0;
      for (int s = 0; s < kRosterSlots; ++s) {
        money += game->roster->GetPlayer(s)->money;
        skins += game->roster->GetPlayer(s)->skins;
      }
      EXPECT_GT(skins, 0) << "somebody won a skin";
      EXPECT_GT(money, 0u);
    } else {
      EXPECT_EQ(game->roster->CountActive(), 1) << "one left standing";
      EXPECT_GE(gMatchPanels.lastWinner, 0);
    }
    ASSERT_NE(dynamic_cast<MainMenuScreen*>(gCurrentScreen), nullptr);
    auto* menu = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete menu;
  }
}

namespace {

// The binary angle of the game view's wind that blows along the horizontal
// direction (dx, dy): the view's wind vector is (-sin w, -cos w) x speed.
int32_t WindBlowingAlong(float dx, float dy) {
  return int32_t(std::lround(std::atan2(-dx, -dy) * 65536.0 / (2.0 * 3.14159265358979))) & 0xFFFF;
}

Vec3 Flat(Vec3 v) {
  const float n = std::sqrt(v.x * v.x + v.y * v.y);
  return n > 0.0f ? Vec3{v.x / n, v.y / n, 0.0f} : Vec3{0.0f, 0.0f, 0.0f};
}
float FlatDot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y; }

// A perfect swing through the meter's own shot, with the game's "Wind:"
// setting and the view's direction as given, from the ball and aim given;
// the flight to rest.
ShotResult MeterShot(const BallState& from, Vec3 aim, uint8_t club, uint8_t setting, int32_t direction) {
  ::Player* p = gCurPlayer;
  BallState* ball = p->GetBallState();
  *ball = from;
  gAimPoint = aim;
  p->club = club;
  p->wind = setting;
  gGame->view->windDirection = direction;
  gPowerMeter->powerMark = gPowerMeter->guideScale;
  gPowerMeter->accuracyMark = 0;
  gPowerMeter->ComputeShot(ball, p);
  return FlyShot(*ball, club, gMainCamera);
}

}  // namespace

TEST_F(Rounds, TheGamesWindSettingBlowsTheMetersDriveAlongAcrossAndAgainst) {
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  ASSERT_NE(gGame->view, nullptr);
  ASSERT_NE(gPowerMeter, nullptr);
  const BallState tee = *gCurPlayer->GetBallState();
  const Vec3 aim = gAimPoint;
  const ShotResult calm = MeterShot(tee, aim, CLUB_DRIVER, 0, 0);
  EXPECT_EQ(calm.ball.wind.x, 0.0f);
  const Vec3 along = Flat(calm.ball.position - tee.position);
  const Vec3 right{along.y, -along.x, 0.0f};
  const float calmCarry = FlatDot(calm.carryPoint - tee.position, along);
  // Strong is 20 mph; the bands allow for the hole's ground under the
  // landing and the roll.
  const struct {
    const char* name;
    Vec3 blowing;
    float lateralLow, lateralHigh, carryLow, carryHigh;
  } cases[] = {
      {"across", right, 12.0f, 18.0f, -4.0f, 4.0f},
      {"along", along, -2.5f, 2.5f, 14.0f, 24.0f},
      {"against", along * -1.0f, -2.5f, 2.5f, -20.0f, -10.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ShotResult r = MeterShot(tee, aim, CLUB_DRIVER, 2, WindBlowingAlong(c.blowing.x, c.blowing.y));
    const Vec3 moved = r.ball.position - calm.ball.position;
    const float lateral = FlatDot(moved, right);
    const float carry = FlatDot(r.carryPoint - tee.position, along) - calmCarry;
    EXPECT_GE(lateral, c.lateralLow);
    EXPECT_LE(lateral, c.lateralHigh);
    EXPECT_GE(carry, c.carryLow);
    EXPECT_LE(carry, c.carryHigh);
  }
  // The putter is not blown: the same stroke in a strong wind and in calm.
  const ShotResult stillPutt = MeterShot(tee, tee.position + along * 6.0f, CLUB_PUTTER, 0, 0);
  const ShotResult windyPutt =
      MeterShot(tee, tee.position + along * 6.0f, CLUB_PUTTER, 2, WindBlowingAlong(right.x, right.y));
  EXPECT_EQ(windyPutt.ball.wind.x, 0.0f);
  EXPECT_EQ(windyPutt.ball.wind.y, 0.0f);
  EXPECT_EQ(windyPutt.ball.position.x, stillPutt.ball.position.x);
  EXPECT_EQ(windyPutt.ball.position.y, stillPutt.ball.position.y);
}

namespace {

// A ball struck from start at speed toward the point, rising at climb
// yards a second, in calm air and without spin, seen from behind its start.
ShotResult StruckToward(const BallState& from, Vec3 start, Vec3 toward, float speed, float climb) {
  gMainCamera.focus = start;
  Camera::FacePoint(&gMainCamera, toward, 0);
  Camera::PlaceBehind(&gMainCamera);
  BallState b = from;
  b.position = start;
  const Vec3 d = Flat(toward - start);
  b.SetVelocity({d.x * speed, d.y * speed, climb});
  b.SetSpin({0.0f, 0.0f, 0.0f});
  b.SetWind({0.0f, 0.0f, 0.0f});
  b.flags &= ~BALL_COLLIDED;
  return FlyShot(b, CLUB_7_IRON, gMainCamera);
}

}  // namespace

TEST_F(Rounds, ABallStruckIntoATreeOfTheHoleDropsAtItAndOneOverItFliesOn) {
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  ASSERT_NE(gObjectPictures, nullptr) << "the pictures are published with the grids";
  const BallState tee = *gCurPlayer->GetBallState();
  constexpr float kRunUp = 25.0f;
  int tried = 0;
  bool shown = false;
  // A tall tree of the hole with open ground before it toward the tee: the
  // same shot with the tree's picture taken away reaches past it untouched.
  for (int32_t cell = 0; cell < gGridWidth * gGridHeight && !shown; ++cell) {
    const uint8_t id = gCells[cell].object;
    if (id < TREE_0 || id > TREE_35 || FixedToFloat(gHoleObjects[id].height) < 8.0f) continue;
    ObjectPicture* own = &gObjectPictureTable[gHoleObjects[id].alias > 0 ? gHoleObjects[id].alias : id];
    ASSERT_NE(own->pixels, nullptr) << "tree type " << int(id) << " has its picture";
    Vec3 base;
    CellIndexToPoint(cell, &base);
    const Vec3 back = Flat(tee.position - base);
    Vec3 start = base + back * kRunUp;
    start.z = GetTerrainHeight(start.x, start.y) + 0.05f;
    const uint8_t lie = GetLieAt(start.x, start.y) >> 4;
    if (lie != LIE_FAIRWAY && lie != LIE_ROUGH && lie != LIE_HEAVY_ROUGH) continue;
    const ObjectPicture kept = *own;
    *own = ObjectPicture{};
    const ShotResult open = StruckToward(tee, start, base, 25.0f, 7.0f);
    *own = kept;
    if (open.objectHit != 0 || Length(open.ball.position - start) < kRunUp + 5.0f) continue;
    ++tried;
    SCOPED_TRACE(testing::Message() << "tree " << int(id) << " at (" << base.x << ", " << base.y << ")");

    const ShotResult trunk = StruckToward(tee, start, base, 25.0f, 7.0f);
    EXPECT_EQ(trunk.objectHit, id);
    // Struck in the air the ball loses all but a few yards a second and
    // drops at the trunk, where the open shot ran on.
    EXPECT_LT(HorizontalLength(trunk.ball.position - base), 4.0f);
    // The hit is in the recording the ball's animation plays it and its
    // sound from.
    bool recorded = false;
    for (const ShotFrame& f : trunk.frames) recorded = recorded || ((f.flags & BALL_COLLIDED) && f.lastHitObject == id);
    EXPECT_TRUE(recorded);

    const ShotResult over = StruckToward(tee, start, base, 25.0f, 22.0f);
    EXPECT_EQ(over.objectHit, 0);
    EXPECT_GT(FlatDot(over.ball.position - start, back * -1.0f), kRunUp);
    shown = true;
  }
  EXPECT_TRUE(shown) << "no tall tree with open ground before it (" << tried << " tried)";
}

// The professional plans in the round's wind: its trials fly in it, so a
// plan that the drift would cost the fairway turns upwind (one that keeps
// the fairway stands), and the planned ball goes off in that wind.
TEST_F(Rounds, AComputerProfessionalOnTheTeePlansInTheWindAimingUpwindWhereTheDriftWouldCostIt) {
  // The match's professionals are drawn at random, so the random indices are
  // set here, not left as the tests before left them: from these the first
  // to play is one whose plans the cross wind would blow off the fairway.
  // Most others keep their first line, where no turn can show.
  gRandIndex = 3;
  gRandIndex2 = 252;
  ProfessionalsMatch(GAME_TYPE_SKINS, 1);
  Pump(GM_TAKE_TURN);
  ASSERT_EQ(gGolfState, GM_TAKE_TURN);
  ::Player* pro = gCurPlayer;
  ASSERT_NE(pro, nullptr);
  ASSERT_FALSE(pro->IsHuman());
  ASSERT_EQ(pro->GetBallState()->GetLie(), LIE_TEE);
  const BallState tee = *pro->GetBallState();
  const Camera camera = gMainCamera;
  // The professional's own plan, from the same tee and the same random
  // numbers, in the wind given; where it aims and where its ball rests.
  struct Plan {
    Vec3 aim, wind;
    uint8_t restLie;
  };
  auto plan = [&](uint8_t seed, uint8_t setting, int32_t direction) {
    *pro->GetBallState() = tee;
    gMainCamera = camera;
    gRandIndex = seed;
    gRandIndex2 = uint8_t(seed * 7 + 3);
    pro->wind = setting;
    gGame->view->windDirection = direction;
    pro->PlanShot();
    const ShotResult r = FlyShot(*pro->GetBallState(), pro->club, gMainCamera);
    return Plan{gAimPoint, pro->GetBallState()->wind, uint8_t(r.restLie >> 4)};
  };
  int upwind = 0, downwind = 0, kept = 0;
  constexpr int kPlays = 10;
  for (int k = 0; k < kPlays; ++k) {
    const uint8_t seed = uint8_t(k * 23 + 5);
    SCOPED_TRACE(int(seed));
    const Plan calm = plan(seed, 0, 0);
    const Vec3 line = Flat(calm.aim - tee.position);
    const Vec3 right{line.y, -line.x, 0.0f};
    const int32_t across = WindBlowingAlong(right.x, right.y);
    const Plan windy = plan(seed, 2, across);
    EXPECT_EQ(windy.wind, CurrentWind()) << "the planned ball goes off in the round's wind";
    EXPECT_GT(FlatDot(windy.wind, right), 9.0f);
    // Blown to the right, a plan that turns turns to the left.
    const float turn = FlatDot(Flat(windy.aim - tee.position), right);
    if (turn < -0.001f) ++upwind;
    if (turn > 0.001f) ++downwind;
    if (windy.restLie == LIE_FAIRWAY || windy.restLie == LIE_GREEN || windy.restLie == LIE_FRINGE) ++kept;
  }
  EXPECT_GE(upwind, 1) << "some plan allows for the wind";
  EXPECT_EQ(downwind, 0) << "no plan turns with the wind";
  EXPECT_GE(kept, 8) << "rests on the fairway or the green in " << kept << " of " << kPlays;
}

namespace {

std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[1024];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}
void WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

// A drive saved in a strong cross wind replays in that wind to the same
// rest; the same record as a writer before the wind reached the ball left
// it (the ball's wind zero) replays in calm air, well upwind of it.
TEST_F(Rounds, ASavedShotReplaysInTheWindItWasPlayedInAndAnOlderOneInCalm) {
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  Game* round = gGame;
  ::Player* golfer = gCurPlayer;
  const Vec3 from = golfer->GetBallState()->position;
  const Vec3 line = Flat(gAimPoint - from);
  const Vec3 right{line.y, -line.x, 0.0f};
  golfer->wind = 2;
  gGame->view->windDirection = WindBlowingAlong(right.x, right.y);
  Swing();
  const BallState rest = *golfer->GetBallState();
  const KeptShot kept("Windy");
  ASSERT_FALSE(kept.name.empty());
  const std::string& name = kept.name;
  Game::Post(GM_OK, 0);
  Pump(GM_TAKE_TURN);

  auto replayRest = [&]() {
    if (StartSavedShotReplay(name.c_str()) != ERR_NONE) return Vec3{1e9f, 1e9f, 1e9f};
    const Vec3 at = gCurPlayer->GetBallState()->position;
    gGame->GolfMessage(GM_OK, 0);
    HighlightsScreen::OnMainMenu(nullptr);
    return at;
  };
  const Vec3 windy = replayRest();
  EXPECT_EQ(gGame, round);
  EXPECT_EQ(std::memcmp(&windy, &rest.position, sizeof windy), 0) << windy.x << "," << windy.y;

  std::vector<uint8_t> bytes = ReadWhole(kept.path);
  ASSERT_EQ(bytes.size(), size_t(kSavedShotBytes));
  constexpr size_t kBallWind = 148;  // the ball image's wind vector
  std::fill_n(bytes.begin() + kSavedShotBallOffset + kBallWind, 12, uint8_t{0});
  WriteWhole(kept.path, bytes);
  const Vec3 calm = replayRest();
  EXPECT_LT(FlatDot(calm - windy, right), -8.0f) << "upwind of the windy rest";
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}
// A ball running at the flagstick along the green from 6 yards, played
// from off the green: the stick stops it beside the hole, where the same
// ball without the stick's picture runs on well past.
TEST_F(Rounds, ABallRunningIntoTheFlagstickStopsBesideIt) {
  StartDefaultGame();
  Pump(GM_TAKE_TURN);
  ASSERT_FALSE(gCurPlayer->IsOnGreen()) << "the stick stands for a ball played from off the green";
  Vec3 pin;
  gGame->GetPinPosition(&pin);
  const BallState tee = *gCurPlayer->GetBallState();
  Vec3 start = pin + Flat(tee.position - pin) * 6.0f;
  start.z = GetTerrainHeight(start.x, start.y);
  ObjectPicture* stick = &gObjectPictureTable[PIN_FLAG1];
  ASSERT_NE(stick->pixels, nullptr) << "the flagstick has its picture";
  const ObjectPicture kept = *stick;
  for (float speed : {9.0f, 12.0f}) {
    SCOPED_TRACE(speed);
    *stick = ObjectPicture{};
    const ShotResult open = StruckToward(tee, start, pin, speed, 0.0f);
    *stick = kept;
    EXPECT_EQ(open.objectHit, 0);
    EXPECT_FALSE(open.ball.flags & BALL_HOLED) << "too fast for the cup";
    EXPECT_GT(HorizontalLength(open.ball.position - pin), 8.0f) << "runs on past the hole";
    const ShotResult hit = StruckToward(tee, start, pin, speed, 0.0f);
    EXPECT_EQ(hit.objectHit, PIN_FLAG1);
    EXPECT_LT(HorizontalLength(hit.ball.position - pin), 1.5f);
  }
}

