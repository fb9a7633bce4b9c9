// The Internet tournament with a fake score service: what it posts and
// when, the board or the own card between holes, the board's rows, and the
// leader-board reply reader.
#include "round/game/internet_tournament.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/audio/game_audio.h"
#include "app/util/app_globals.h"
#include "course/load/scorecard_testing.h"
#include "lib/sys/byteorder.h"
#include "os/msgbox.h"
#include "os/window.h"
#include "round/physics/ball_state.h"
#include "round/player/player.h"
#include "round/player/roster.h"

namespace {

struct BoardRow {
  uint32_t id;
  const char* name;
  uint32_t tied, place, thru;
  int32_t total;
};

// A reply as the service sends it.
std::vector<uint8_t> Reply(const std::vector<BoardRow>& rows) {
  std::vector<uint8_t> out(4 + rows.size() * kLeaderBoardRowBytes, 0);
  putle32(out.data(), uint32_t(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    uint8_t* r = out.data() + 4 + i * kLeaderBoardRowBytes;
    putle32(r, rows[i].id);
    uint8_t* e = r + kLeaderBoardRowBytes - kLeaderBoardEntryBytes;
    std::strncpy(reinterpret_cast<char*>(e), rows[i].name, 15);
    putle32(e + 20, rows[i].tied);
    putle32(e + 28, rows[i].place);
    putle32(e + 36, rows[i].thru);
    putle32(e + 40, uint32_t(rows[i].total));
  }
  return out;
}

// What the game sent, and a service that can be up or down.
class FakeScoreClient : public ScoreServerClient {
 public:
  struct Post {
    std::string name;
    uint32_t holes;
    std::vector<uint32_t> scores;
  };
  int Open() override { return 1; }
  void BeginScoreCard(const char* course, const uint32_t* values, uint32_t round_) override {
    courseName = course;
    pars.assign(values, values + kScoreCardHoles);
    round = round_;
  }
  void ClearPlayers() override { rows.clear(); }
  void AddPlayerScores(const char* name, uint32_t value, const uint32_t* scores) override {
    rows.push_back(Post{name, value, std::vector<uint32_t>(scores, scores + kScoreCardHoles)});
  }
  int UploadScoreCard() override {
    if (!up) return 0;
    for (const Post& p : rows) posts.push_back(p);
    return 1;
  }
  int GetLeaderBoard() override {
    if (!up) return 0;
    return ReadLeaderBoardReply(reply.data(), reply.size(), myId, entries, &count);
  }
  uint32_t GetLeaderBoardCount() override { return count; }
  void GetLeaderBoardEntry(uint32_t i, uint8_t* destination) override {
    std::memcpy(destination, entries[i], kLeaderBoardEntryBytes);
  }

  bool up = true;
  uint32_t myId = 7;
  std::vector<uint8_t> reply = Reply({});
  std::string courseName;
  std::vector<uint32_t> pars;
  uint32_t round = 99;
  std::vector<Post> rows, posts;
  uint8_t entries[kMaxLeaderBoardRows][kLeaderBoardEntryBytes] = {};
  uint32_t count = 0;
};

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
    game = new InternetTournamentGame;
    gGame = game;
    client = new FakeScoreClient;
    game->client = client;
    game->noBoardPauseMs = 0;
    std::strcpy(game->header.courseEntry.description, "Marven Bay^Links");
    Player* me = game->roster->GetPlayer(0);
    me->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    std::strcpy(me->name, "Ann");
    std::strcpy(me->netName, "AnnNet");
    gCurPlayer = me;
  }
  void TearDown() override {
    delete game;  // and its client
    gGame = nullptr;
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

  InternetTournamentGame* game = nullptr;
  FakeScoreClient* client = nullptr;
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
    EXPECT_EQ(client->courseName, "Marven Bay^Links");
    EXPECT_EQ(client->pars, std::vector<uint32_t>(18, 4)) << "no course card: par 4";
    ASSERT_EQ(client->posts.size(), 1u);
    EXPECT_EQ(client->posts[0].name, "AnnNet");
    EXPECT_EQ(client->posts[0].holes, 0u);
    EXPECT_EQ(client->posts[0].scores, std::vector<uint32_t>(18, 0));
  }
  {
    scorecardtest::ParFourCard card;
    auto* c = static_cast<ScoreCardData*>(LockHandle(gScorecardData));
    c->par[0] = 5;
    c->par[17] = 3;
    UnlockHandle(gScorecardData);
    client->posts.clear();
    game->CreateScorecard();
    EXPECT_EQ(client->pars[0], 5u);
    EXPECT_EQ(client->pars[1], 4u);
    EXPECT_EQ(client->pars[17], 3u);
  }
}

// After the third hole of a round from hole 1: three holes and their
// strokes; a ball not yet holed counts one hole less.
TEST_F(NetTournament, AfterHoleThreeThePostCarriesThreeScores) {
  Player* me = game->roster->GetPlayer(0);
  const uint32_t strokes[] = {5, 3, 4};
  for (uint32_t h = 0; h < 3; ++h) ASSERT_EQ(me->SetHoleScore(0, h, strokes[h], 1), ERR_NONE);
  game->header.firstHole = 0;
  game->header.currentHole = 2;
  me->GetBallState()->flags |= BALL_HOLED;
  ASSERT_EQ(game->PostHoleScore(0), 1);
  me->GetBallState()->flags &= ~BALL_HOLED;
  ASSERT_EQ(game->PostHoleScore(0), 1);
  ASSERT_EQ(client->posts.size(), 2u);
  EXPECT_EQ(client->posts[0].holes, 3u);
  EXPECT_EQ(client->posts[1].holes, 2u);
  const std::vector<uint32_t> want = {5, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(client->posts[0].scores, want);
  client->up = false;
  EXPECT_EQ(game->PostHoleScore(0), 0) << "a refused card";
}

// The service down from the start: the own card, the pause, then the
// first turn; the own card after every hole too. Play goes on.
TEST_F(NetTournament, ServiceDownShowsTheOwnCardAndPlayGoesOn) {
  client->up = false;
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
  client->reply = Reply({{7, "Ann", 0, 1, 3, -2}, {9, "Zed", 0, 2, 3, 1}});
  game->CreateScorecard();
  game->ShowOpeningScreen();
  EXPECT_EQ(game->boardsShown, 1);
  EXPECT_EQ(game->GetBoardCount(), 2u);
  client->up = false;
  game->ShowHoleResults();
  EXPECT_EQ(game->boardsShown, 2);
  EXPECT_EQ(game->cardsShown, 0);
  EXPECT_EQ(game->GetBoardCount(), 2u);
  EXPECT_STREQ(game->GetBoardEntry(1), "Zed");
}

// The rows as a board shows them: "T" before a tied place, thru 0 as 1,
// this machine's player marked.
TEST_F(NetTournament, BoardRowsShowTiesAndThruZeroAsOne) {
  client->reply = Reply({{3, "Bo", 1, 4, 0, -3}, {7, "Ann", 1, 4, 9, -3}, {5, "Cy", 0, 6, 18, 2}});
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
  EXPECT_EQ(game->GetBoardRows(rows, 2), 2u);
}

TEST(LeaderBoardReply, RefusesMoreThanItHoldsOrMayHold) {
  uint8_t entries[kMaxLeaderBoardRows][kLeaderBoardEntryBytes];
  uint32_t count = 99;
  std::vector<BoardRow> eighty(80, BoardRow{1, "Pro", 0, 1, 18, 0});
  auto reply = Reply(eighty);
  ASSERT_LE(reply.size(), kMaxLeaderBoardReply);
  EXPECT_EQ(ReadLeaderBoardReply(reply.data(), reply.size(), 1, entries, &count), 1);
  EXPECT_EQ(count, 80u);
  EXPECT_EQ(getle32(entries[79] + 16), 1u) << "own player";

  auto tooMany = Reply(eighty);
  putle32(tooMany.data(), 81);
  tooMany.resize(4 + 81 * kLeaderBoardRowBytes);
  count = 99;
  EXPECT_EQ(ReadLeaderBoardReply(tooMany.data(), tooMany.size(), 1, entries, &count), 0);
  EXPECT_EQ(count, 99u);
  auto cut = Reply({{1, "A", 0, 1, 1, 0}, {2, "B", 0, 2, 1, 0}});
  EXPECT_EQ(ReadLeaderBoardReply(cut.data(), cut.size() - 1, 1, entries, &count), 0) << "a row cut short";
  EXPECT_EQ(ReadLeaderBoardReply(cut.data(), 3, 1, entries, &count), 0);
  std::vector<uint8_t> big(kMaxLeaderBoardReply + 1, 0);
  EXPECT_EQ(ReadLeaderBoardReply(big.data(), big.size(), 1, entries, &count), 0);

  // An unterminated name is cut at 15 characters.
  auto named = Reply({{1, "", 0, 1, 1, 0}});
  std::memset(named.data() + 4 + kLeaderBoardRowBytes - kLeaderBoardEntryBytes, 'n', 16);
  ASSERT_EQ(ReadLeaderBoardReply(named.data(), named.size(), 1, entries, &count), 1);
  EXPECT_EQ(strnlen(reinterpret_cast<const char*>(entries[0]), 16), 15u);
}

}  // namespace
