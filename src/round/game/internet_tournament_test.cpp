// The Internet tournament against the loopback score service: what it
// posts and when, the board or the own card between holes, and the
// board's rows.
#include "round/game/internet_tournament.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/audio/game_audio.h"
#include "app/util/app_globals.h"
#include "course/load/scorecard_testing.h"
#include "front/front_testing.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/lobby_link.h"
#include "net/golf_socket.h"
#include "net/internet_lobby_link.h"
#include "net/net_http.h"
#include "os/msgbox.h"
#include "os/window.h"
#include "round/physics/ball_state.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/leader_board.h"
#include "tests/servers/game_service.h"
#include "tests/servers/score_service.h"
#include "tests/support/loopback_transport.h"

namespace {

using fmserver::ScoreFault;

struct BoardRow {
  uint32_t id;
  const char* name;
  uint32_t tied, place, thru;
  int32_t total;
};

// A board as the service sends it, with its HTTP head.
std::string Reply(const std::vector<BoardRow>& rows) {
  std::vector<uint8_t> out(LeaderBoardReplyBytes(uint32_t(rows.size())), 0);
  putle32(out.data() + 470, uint32_t(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    uint8_t* r = out.data() + kLeaderBoardHeaderBytes + i * kLeaderBoardRowBytes;
    putle32(r + 4, rows[i].id);
    uint8_t* e = r + kLeaderBoardRowBytes - kLeaderBoardEntryBytes;
    std::strncpy(reinterpret_cast<char*>(e), rows[i].name, 15);
    putle32(e + 20, rows[i].tied);
    putle32(e + 28, rows[i].place);
    putle32(e + 36, rows[i].thru);
    putle32(e + 40, 70);
    putle32(e + 44, uint32_t(rows[i].total));
  }
  return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(out.size()) + "\r\n\r\n" +
         std::string(out.begin(), out.end());
}

class NetTournament : public testing::Test {
 protected:
  void SetUp() override {
    // The own score card is drawn without sound.
    gAudioInitFailed = true;
    savedWindow_ = gMainWindow;
    gMainWindow = os::createwindow("tournament test", nullptr, 0, 0, 0, 0, 0, 0);
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes.push_back(text ? text : "");
      return 1;
    });
    ASSERT_TRUE(service.Start());
    ASSERT_EQ(SetScoreServerHost(0, service.HostSetting().c_str()), 1);
    gCurrentSession = SessionRecord{};
    gCurrentEvent = SessionRecord{};
    gCurrentSession.sessionId = 7;
    gCurrentEvent.eventId = 3;
    game = new InternetTournamentGame;
    gGame = game;
    game->noBoardPauseMs = 0;
    std::strcpy(game->header.courseEntry.name, "Marven Bay^Links");
    std::strcpy(game->header.courseEntry.description, "Windswept dunes");
    Player* me = game->roster->GetPlayer(0);
    me->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    std::strcpy(me->name, "Ann");
    std::strcpy(me->netName, "AnnNet");
    gCurPlayer = me;
  }
  void TearDown() override {
    delete game;  // and its client
    gGame = nullptr;
    EXPECT_EQ(NetHttpHandlesInUse(), 0) << "the client's session closed with the game";
    SetScoreServerHost(1, nullptr);
    service.Stop();
    gCurPlayer = nullptr;
    Posted();
    os::destroywindow(gMainWindow);
    gMainWindow = savedWindow_;
    os::setmessageboxcapture({});
  }
  // The golf states posted since the last call.
  std::vector<uint32_t> Posted() {
    std::vector<uint32_t> out;
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE))
      if (m.message == WM_GOLF_MESSAGE) out.push_back(uint32_t(m.wp));
    return out;
  }

  // The board the service answers with from now on.
  void ServeBoard(const std::vector<BoardRow>& rows) {
    service.SetRawReply(Reply(rows));
    service.SetFault(ScoreFault::Raw);
  }

  fmserver::ScoreService service;
  InternetTournamentGame* game = nullptr;
  std::vector<std::string> boxes;
  os::hwnd savedWindow_ = 0;
};

TEST_F(NetTournament, MadeByTheFactoryWithMulligansOffAndTapInsOn) {
  gGame = nullptr;
  ASSERT_EQ(CreateGame(GAME_TYPE_NET_TOURNAMENT), 1);
  auto* made = dynamic_cast<InternetTournamentGame*>(gGame);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->mulligansAllowed, 0);
  EXPECT_EQ(made->tapInsAllowed, 1);
  EXPECT_EQ(made->GetMinPlayers(), 1);
  EXPECT_EQ(made->noBoardPauseMs, 10000u) << "ten seconds with the own card before the first hole";
  delete gGame;
  gGame = game;
}

// Entering the event: the card begun with the course's pars (4 where the
// course's card cannot be read) and posted empty.
TEST_F(NetTournament, FirstPostHasNoHolesAndEighteenZeroScores) {
  {
    game->CreateScorecard();
    ASSERT_EQ(service.Cards().size(), 1u);
    const fmserver::StoredCard card = service.Cards()[0];
    EXPECT_EQ(card.course, "Marven Bay") << "the title before its caret";
    for (uint8_t par : card.pars) EXPECT_EQ(par, 4) << "no course card: par 4";
    EXPECT_EQ(card.name, "AnnNet");
    EXPECT_EQ(card.holes, 0u);
    for (uint8_t s : card.strokes) EXPECT_EQ(s, 0);
    EXPECT_EQ(card.eventId, 3u);
    EXPECT_EQ(card.sessionId, 7u);
  }
  {
    scorecardtest::ParFourCard card;
    auto* c = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
    c->par[0] = 5;
    c->par[17] = 3;
    UnlockHandle(gScorecardData);
    game->CreateScorecard();
    ASSERT_EQ(service.Cards().size(), 1u) << "the same entrant's card again";
    const fmserver::StoredCard stored = service.Cards()[0];
    EXPECT_EQ(stored.pars[0], 5);
    EXPECT_EQ(stored.pars[1], 4);
    EXPECT_EQ(stored.pars[17], 3);
  }
}

// After the third hole of a round from hole 1: three holes and their
// strokes; a ball not yet holed counts one hole less.
TEST_F(NetTournament, AfterHoleThreeThePostCarriesThreeScores) {
  game->CreateScorecard();
  Player* me = game->roster->GetPlayer(0);
  const uint32_t strokes[] = {5, 3, 4};
  for (uint32_t h = 0; h < 3; ++h) ASSERT_EQ(me->SetHoleScore(0, h, strokes[h], 1), ERR_NONE);
  game->header.firstHole = 0;
  game->header.currentHole = 2;
  me->GetBallState()->flags |= BALL_HOLED;
  ASSERT_EQ(game->PostHoleScore(0), 1);
  fmserver::StoredCard card = service.Cards().at(0);
  EXPECT_EQ(card.holes, 3u);
  const uint8_t want[18] = {5, 3, 4};
  EXPECT_EQ(std::memcmp(card.strokes, want, 18), 0);
  me->GetBallState()->flags &= ~BALL_HOLED;
  ASSERT_EQ(game->PostHoleScore(0), 1);
  EXPECT_EQ(service.Cards().at(0).holes, 2u);
  service.SetFault(ScoreFault::ServerError, 1);
  EXPECT_EQ(game->PostHoleScore(0), 0) << "a refused card";
}

// The service down from the start: the own card, the pause, then the
// first turn; the own card after every hole too. Play goes on.
TEST_F(NetTournament, ServiceDownShowsTheOwnCardAndPlayGoesOn) {
  service.SetFault(ScoreFault::NotFound);
  game->CreateScorecard();
  game->ShowOpeningScreen();
  EXPECT_EQ(game->cardsShown, 1);
  EXPECT_EQ(game->boardsShown, 0);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_CONTINUE});
  game->OnAfterHoleScreens();
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_SHOW_TURN}) << "the first turn";
  game->ShowHoleResults();
  EXPECT_EQ(game->cardsShown, 2);
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_CONTINUE});
  game->OnAfterHoleScreens();
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_NEXT_HOLE});
}

// A board fetched once stays on show when later fetches fail.
TEST_F(NetTournament, FetchedBoardStaysUpWhenTheServiceGoesDown) {
  ServeBoard({{7, "Ann", 0, 1, 3, -2}, {9, "Zed", 0, 2, 3, 1}});
  game->CreateScorecard();
  game->ShowOpeningScreen();
  EXPECT_EQ(game->boardsShown, 1);
  EXPECT_EQ(game->GetBoardCount(), 2u);
  service.SetFault(ScoreFault::ServerError);
  game->ShowHoleResults();
  EXPECT_EQ(game->boardsShown, 2);
  EXPECT_EQ(game->cardsShown, 0);
  EXPECT_EQ(game->GetBoardCount(), 2u);
  EXPECT_STREQ(game->GetBoardEntry(1), "Zed");
}

// The rows as a board shows them: "T" before a tied place, thru 0 as 1,
// this machine's player marked, the round's strokes and the score to par
// each from its own field.
TEST_F(NetTournament, BoardRowsShowTiesAndThruZeroAsOne) {
  ServeBoard({{3, "Bo", 1, 4, 0, -3}, {7, "Ann", 1, 4, 9, -3}, {5, "Cy", 0, 6, 18, 2}});
  game->CreateScorecard();
  ASSERT_EQ(game->FetchLeaderBoard(), 1);
  LeaderBoardRow rows[kMaxLeaderBoardRows];
  ASSERT_EQ(game->GetBoardRows(rows, kMaxLeaderBoardRows), 3u);
  EXPECT_STREQ(rows[0].position, "T4");
  EXPECT_EQ(rows[0].thru, 1);
  EXPECT_EQ(rows[0].toPar, -3);
  EXPECT_EQ(rows[0].isMe, 0);
  EXPECT_EQ(rows[1].isMe, 1);
  EXPECT_STREQ(rows[2].position, "6");
  EXPECT_EQ(rows[2].thru, 18);
  EXPECT_EQ(rows[2].toPar, 2);
  EXPECT_EQ(game->GetBoardRoundScore(2), 70);
  EXPECT_EQ(game->GetBoardRows(rows, 2), 2u);
}


// A round of an Internet tournament against both test servers: the lobby
// link creates the tournament on the game server, whose welcome names the
// group and the event; the game posts its opening card and a card after
// every hole it holes out, and reads the board back with its own row
// marked among another group's entrant.
TEST_F(NetTournament, ARoundAgainstTheGameServerAndTheScoreService) {
  ASSERT_EQ(StartSocketWindow(), 1);
  fmserver::GameService gameServer;
  ASSERT_TRUE(gameServer.Start());
  ASSERT_EQ(SetGameServerHost(0, gameServer.HostSetting().c_str()), 1);
  {
    LoopbackTransport transport;
    InternetLobbyLink link(&transport);
    PlayerStatus status{};
    std::strcpy(status.course, "MARVEN");
    ASSERT_EQ(link.Open(), 1);
    link.SetPlayerStatus(status);
    SessionRecord tournament{};
    std::strcpy(tournament.name, "Marven Open");
    std::strcpy(tournament.course, "MARVEN");
    auto waitFor = [&](uint32_t code) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      os::Msg m;
      while (std::chrono::steady_clock::now() < until) {
        while (transport.GetEvent(&m)) {
          FreeEventParam(uint32_t(m.wp), m.lp);
          if (uint32_t(m.wp) == code) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return false;
    };
    ASSERT_TRUE(waitFor(LOBBY_SESSION_LIST));
    link.CreateSession(&tournament);
    ASSERT_TRUE(waitFor(LOBBY_LOGGED_IN));
    link.Close();
  }
  gameServer.Stop();
  SetGameServerHost(1, nullptr);
  StopSocketWindow();
  ASSERT_NE(gCurrentSession.sessionId, 0u);
  ASSERT_NE(gCurrentEvent.eventId, 0u);
  EXPECT_STREQ(gCurrentEvent.name, "Marven Open");

  // Another group's entrant is already on the board, two under after two.
  {
    const SessionRecord mine = gCurrentSession;
    gCurrentSession.sessionId = mine.sessionId + 1;
    ScoreServerClient rival;
    rival.Open();
    const uint32_t pars[18] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    rival.BeginScoreCard("Marven Bay", pars, 0);
    const uint32_t strokes[18] = {3, 3};
    rival.AddPlayerScores("Rival", 2, strokes);
    ASSERT_EQ(rival.UploadScoreCard(), 1);
    gCurrentSession = mine;
  }

  game->CreateScorecard();
  auto mine = [&]() {
    for (const fmserver::StoredCard& c : service.Cards())
      if (c.name == "AnnNet") return c;
    return fmserver::StoredCard{};
  };
  EXPECT_EQ(mine().holes, 0u) << "the opening card";
  EXPECT_EQ(mine().eventName, "Marven Open");
  EXPECT_EQ(mine().sessionId, gCurrentSession.sessionId);
  game->ShowOpeningScreen();
  EXPECT_EQ(game->boardsShown, 1);

  Player* me = game->roster->GetPlayer(0);
  const uint32_t strokes[] = {4, 5, 3};
  for (uint16_t h = 0; h < 3; ++h) {
    game->header.currentHole = h;
    ASSERT_EQ(me->SetHoleScore(0, h, strokes[h], 1), ERR_NONE);
    me->GetBallState()->flags |= BALL_HOLED;
    game->RecordHoleStats();  // the shot that holed out
    me->GetBallState()->flags &= ~BALL_HOLED;
    const fmserver::StoredCard card = mine();
    EXPECT_EQ(card.holes, uint32_t(h + 1)) << "hole " << h + 1;
    for (uint16_t k = 0; k <= h; ++k) EXPECT_EQ(card.strokes[k], strokes[k]) << "hole " << h + 1;
    game->ShowHoleResults();
  }
  EXPECT_EQ(service.Cards().size(), 2u) << "one card per entrant, replaced hole by hole";
  ASSERT_EQ(game->GetBoardCount(), 2u);
  EXPECT_STREQ(game->GetBoardEntry(0), "Rival");
  EXPECT_EQ(game->GetBoardValue10(0), 0u);
  EXPECT_STREQ(game->GetBoardEntry(1), "AnnNet");
  EXPECT_EQ(game->GetBoardValue10(1), 1u) << "the is-me flag";
  EXPECT_EQ(game->GetBoardThru(1), 3u);
  EXPECT_EQ(game->GetBoardRoundScore(1), 12);
  EXPECT_EQ(game->GetBoardTotal(1), 0);
}

}  // namespace

// The board is titled by the event's name (the lobby's tournament), and
// the event's last board ends the game after the completion message.
TEST_F(NetTournament, TheBoardBearsTheEventsNameAndTheLastOneEndsTheGame) {
  std::strcpy(gCurrentEvent.name, "Spring's Open");
  ServeBoard({{7, "Ann", 0, 1, 18, -2}, {9, "Zed", 0, 2, 18, 1}});
  game->CreateScorecard();
  game->ShowOpeningScreen();
  EXPECT_STREQ(gInternetBoard.eventName, "Spring's Open");
  EXPECT_EQ(Posted(), std::vector<uint32_t>{GM_CONTINUE});
  // An event name that fills its field whole is shown whole, nothing past it.
  std::memset(gCurrentEvent.name, 'W', sizeof gCurrentEvent.name);
  game->ShowHoleResults();
  EXPECT_EQ(std::string(gInternetBoard.eventName), std::string(sizeof gCurrentEvent.name, 'W'));
  Posted();
  game->header.currentHole = 17;
  game->gameOver = 1;
  boxes.clear();
  game->ShowFinalResults();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], kNetTournamentCompletion);
  const std::vector<uint32_t> posted = Posted();
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.back(), uint32_t(GM_END_GAME));
  EXPECT_STREQ(gInternetBoard.eventName, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW") << "the last board too";
}

// On the live screen: with no board to show before the first hole, the own
// card is drawn over the view for its pause; the first turn that follows
// has no new view, so the card must be off the Drawn page by then.
class NetTournamentOnScreen : public fronttest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    gHeadlessRun = 0;
    ASSERT_TRUE(service.Start());
    ASSERT_EQ(SetScoreServerHost(0, service.HostSetting().c_str()), 1);
    service.SetFault(ScoreFault::NotFound);
    gCurrentSession = SessionRecord{};
    gCurrentEvent = SessionRecord{};
    game = new InternetTournamentGame;
    gGame = game;
    game->noBoardPauseMs = 0;
    ::Player* me = game->roster->GetPlayer(0);
    me->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    std::strcpy(me->name, "Ann");
    gCurPlayer = me;
  }
  void TearDown() override {
    delete game;
    gGame = nullptr;
    gCurPlayer = nullptr;
    SetScoreServerHost(1, nullptr);
    service.Stop();
    os::Msg m;
    while (os::peekmessage(&m, 0, WM_GOLF_MESSAGE, WM_GOLF_MESSAGE, os::PM_REMOVE)) {
    }
    DialogTest::TearDown();
  }
  fmserver::ScoreService service;
  InternetTournamentGame* game = nullptr;
};

TEST_F(NetTournamentOnScreen, TheOwnCardBeforeTheFirstHoleIsOffTheViewForTheFirstTurn) {
  // The view: one colour on both pages.
  for (OffscreenBuffer* b : {&gOffscreens[gDrawnOffscreen], &gOffscreens[gEraseOffscreen]})
    for (int y = 0; y < fronttest::kH; ++y)
      for (int x = 0; x < fronttest::kW; ++x) SetPixel(*b, x, y, 0x5555);
  game->CreateScorecard();
  game->ShowOpeningScreen();
  ASSERT_EQ(game->cardsShown, 1) << "no board came";
  int32_t card = 0;
  for (int y = 0; y < fronttest::kH; y += 2)
    for (int x = 0; x < fronttest::kW; x += 2) card += Pixel(gOffscreens[gDrawnOffscreen], x, y) != 0x5555;
  EXPECT_EQ(card, 0) << "pixels of the card left over the view";
}
