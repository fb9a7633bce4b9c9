// The match boards without a screen: the message texts, the money text, and
// the golf message each board leaves behind when it cannot be shown.
#include "roundui/match_results.h"

#include <gtest/gtest.h>

#include <vector>

#include "os/window.h"
#include "round/game/game.h"

namespace {

std::vector<uint32_t> Posted() {
  std::vector<uint32_t> states;
  os::Msg m;
  while (os::peekmessage(&m, 0, 0, 0xFFFF, os::PM_REMOVE))
    if (m.message == WM_GOLF_MESSAGE) states.push_back(uint32_t(m.wp));
  return states;
}

TEST(MatchResults, MessagesAndMoneyReadAsTheyShow) {
  ClearMatchPanels();
  ShowMatchMessage(8, "Robin");
  EXPECT_STREQ(gMatchPanels.lastText, "Robin did not make the cut.");
  ShowMatchMessage(0, "ignored");
  EXPECT_STREQ(gMatchPanels.lastText, "This hole is halved.");
  ShowMatchMessage(9, "none");
  EXPECT_EQ(gMatchPanels.lastMessage, 0) << "no such message";
  EXPECT_EQ(gMatchPanels.messages, 2);
  const struct {
    int32_t amount;
    const char* text;
  } money[] = {{0, "$0"},          {5, "$5"},
               {500, "$500"},      {1500, "$1,500"},
               {25000, "$25,000"}, {1234567, "$1,234,567"},
               {-50, "$-50"},      {-500, "$-500"},  // the minus is no digit: no comma after it
               {-1500, "$-1,500"}, {-250000, "$-250,000"},
               {INT32_MIN, "$-2,147,483,648"}};
  for (const auto& m : money) {
    char out[16];
    FormatMoney(m.amount, out);
    EXPECT_STREQ(out, m.text) << m.amount;
  }
}

TEST(MatchResults, APanelGoesOnWhileTheGameDoesAndEndsItAfter) {
  Posted();
  ClearMatchPanels();
  Game* before = gGame;
  Game game;
  gGame = &game;
  ShowShootOutResults(-1);
  ShowTournamentStandings();
  game.gameOver = 1;
  ShowShootOutResults(2);
  gGame = before;
  EXPECT_EQ(Posted(), (std::vector<uint32_t>{GM_CONTINUE, GM_CONTINUE, GM_END_GAME}));
  EXPECT_EQ(gMatchPanels.panels, 3);
  EXPECT_EQ(gMatchPanels.lastWinner, 2);
}

}  // namespace
