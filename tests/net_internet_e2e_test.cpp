// whole-build suite: InternetGame
// The built program in an Internet tournament as a person plays one, against
// the test servers as programs of their own (fm_game_server for the lobby,
// fm_score_server for the cards and boards): from the start-up round to the
// main menu, the net golfer made on the way into Net Connection, Internet;
// the Connecting box closes on the server's login reply and the first
// visit's help follows; in the lobby a tournament is created, the club-house
// left again, and a "New Group" added to the tournament from the lobby's
// games tree; the group tees off, the opening board shows the golfer, and
// the first hole is played through the swing meter. The score service then
// holds the golfer's card for the hole, and the board the game reads back
// after the hole shows the golfer with that score.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "os/time.h"
#include "tests/support/game_instances.h"
#include "tests/support/net_game_script.h"
#include "tests/support/played_round.h"
#include "tests/support/server_programs.h"

namespace {

using fmtest::BoardEntry;
using fmtest::netplay::Choose;
using fmtest::netplay::Has;
using fmtest::netplay::HasPoint;
using fmtest::netplay::InRound;
using fmtest::Instances;
using fmtest::netplay::RowIndex;
using fmtest::netplay::Rows;
using fmtest::Scripted;
using fmtest::ServerProgram;
using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;

constexpr const char* kGolfer = "Ann";
constexpr const char* kTournamentRow = "Spring <Pro-Tournament>";

// The Internet picture: the Connecting box covers the lobby until the
// login reply; then the first visit's help, which comes only once the box
// has closed, and the server's greeting ("Message from Server:") when it
// shows, are answered, and the lobby lists the golfer from the server's
// list.
AssertionResult EnterInternet(Scripted& g, const std::string& golfer = kGolfer) {
  if (!g.Press("internet")) return AssertionFailure() << "no Internet button: " << g.State();
  bool helped = false, greeted = false;
  std::string s;
  for (int waited = 0; waited < 60000; waited += 50) {
    s = g.State();
    if (Has(s, "screen=HelpTextDialog")) {
      if (!Has(Scripted::Value(s, "boxtext"), "To create a new game/tournament:"))
        return AssertionFailure() << "not the Internet help: " << s;
      if (helped) return AssertionFailure() << "the help came twice";
      helped = true;
      if (!g.PressUntil("ok", "screen=NetLobbyScreen")) return AssertionFailure() << "the help stays: " << g.State();
    } else if (Has(s, " box=1 ")) {
      if (Scripted::Value(s, "boxtext") != "Welcome, " + golfer + ".")
        return AssertionFailure() << "a box: " << Scripted::Value(s, "boxtext");
      greeted = true;
      g.Press("ok");
      g.AwaitThat([](const std::string& t) { return !Has(t, " box=1 "); }, 5000);
    } else if (helped && Has(s, "screen=NetLobbyScreen") && RowIndex(s, "lobbyplayers", golfer) >= 0) {
      // The greeting comes before the list; it is lost when it comes while
      // the Connecting box is still up.
      return AssertionSuccess();
    }
    g.Advance(50);
  }
  return AssertionFailure() << "the lobby with the help, the greeting and " << golfer << " never came (help "
                            << helped << ", greeting " << greeted << "): " << s;
}

// Create, the New Game dialog: Tournament (0), Pro (2), "Spring", OK; the
// host club-house of the tournament's first group.
AssertionResult CreateTournament(Scripted& g) { return fmtest::netplay::CreateFromLobby(g, 0, 2, "Spring"); }

// Back in the lobby: the tournament row opened by its box, "New Group"
// chosen, Add; the host club-house of the new group.
AssertionResult AddGroup(Scripted& g) {
  std::string s;
  if (!g.AwaitThat([&](const std::string& t) { return RowIndex(s = t, "games", kTournamentRow) >= 0; }, 30000))
    return AssertionFailure() << "no " << kTournamentRow << " among " << Scripted::Value(s, "games");
  for (int attempt = 0; attempt < 5; ++attempt) {
    s = g.State();
    const int at = RowIndex(s, "games", kTournamentRow);
    if (at < 0) return AssertionFailure() << "the tournament went: " << s;
    // "New Group" is the tournament's first child, the row after it.
    const std::string group = "games." + std::to_string(at + 1);
    if (Rows(s, "games").size() <= size_t(at + 1) || Rows(s, "games")[size_t(at + 1)] != "New Group")
      return AssertionFailure() << "no New Group under the tournament: " << s;
    if (!HasPoint(s, group)) {
      const std::string plus = "games." + std::to_string(at) + ".plus";
      if (!HasPoint(s, plus)) return AssertionFailure() << "the tournament row has no box to open: " << s;
      g.Press(plus);
      g.AwaitThat([&](const std::string& t) { return HasPoint(s = t, group); }, 5000);
      continue;
    }
    g.Press(group);
    if (!g.AwaitThat([&](const std::string& t) { return Scripted::Value(s = t, "action") == "Add"; }, 5000)) continue;
    if (g.PressUntil("action", "screen=HostClubHouseScreen")) return AssertionSuccess();
  }
  return AssertionFailure() << "the New Group was never added: " << g.State();
}

// The golfer's row of a board the state shows ("place name holes strokes
// to-par"), or "".
std::string BoardRowOf(const std::string& state, const std::string& name) {
  for (const std::string& row : Rows(state, "leaderboard")) {
    std::istringstream in(row);
    std::string place, who;
    in >> place >> who;
    if (who == name) return row;
  }
  return "";
}

// Two programs connected, each through the main menu and the Net Connection
// screen (as its golfer) into the game server's lobby, where the first
// lists the second.
AssertionResult BothInTheLobby(Instances& net, const char* const names[2]) {
  if (!net.ConnectAll()) return AssertionFailure() << "the programs did not connect";
  for (int i = 0; i < 2; ++i)
    if (AssertionResult r = fmtest::netplay::ToMainMenu(net[i]); !r) return r;
  for (int i = 0; i < 2; ++i)
    if (AssertionResult r = fmtest::netplay::ToNetConnection(net[i], names[i]); !r) return r;
  for (int i = 0; i < 2; ++i)
    if (AssertionResult r = EnterInternet(net[i], names[i]); !r) return r;
  return fmtest::netplay::ListsPlayer(net[0], names[1], 60000);
}

// Both in the lobby; the first creates the game (its mode, level and name,
// as CreateFromLobby takes them), the second joins it by the row the server
// lists, and the host tees off with it. since: each program's output up to
// the tee.
AssertionResult OnTheTeeTogether(Instances& net, const char* const names[2], int mode, int level, const char* game,
                                 const char* row, std::vector<size_t>* since) {
  if (AssertionResult r = BothInTheLobby(net, names); !r) return r;
  if (AssertionResult r = fmtest::netplay::CreateFromLobby(net[0], mode, level, game); !r) return r;
  if (AssertionResult r = fmtest::netplay::JoinGame(net[1], row); !r) return r;
  for (int i = 0; i < 2; ++i) since->push_back(net.Game(i).Output().size());
  return fmtest::netplay::TeeOff(net[0], names[1]);
}

class InternetGame : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"fm_game_server", "fm_score_server"})
      if (!std::filesystem::exists(fmtest::BuiltProgram(p))) GTEST_SKIP() << p << " is not built";
    if (!std::filesystem::exists(fmtest::kProgram)) GTEST_SKIP() << "the program is not built";
    games_ = std::make_unique<ServerProgram>("fm_game_server");
    scores_ = std::make_unique<ServerProgram>("fm_score_server");
    ASSERT_TRUE(games_->Started()) << games_->Output();
    ASSERT_TRUE(scores_->Started()) << scores_->Output();
  }
  // The programs' arguments that take them to both servers.
  std::string OnTheServers() const { return "/NODEMO /GS " + games_->HostSetting() + " /TS " + scores_->HostSetting(); }

  std::unique_ptr<ServerProgram> games_, scores_;
};

TEST_F(InternetGame, ATournamentGroupPlaysAHoleAndTheBoardShowsItsCard) {
  Instances net(1, {}, OnTheServers());
  Scripted& g = net[0];
  ASSERT_TRUE(net.ConnectAll()) << net.Outputs();
  ASSERT_TRUE(fmtest::netplay::ToMainMenu(g)) << net.Outputs();
  ASSERT_TRUE(fmtest::netplay::ToNetConnection(g, kGolfer)) << net.Outputs();
  ASSERT_TRUE(EnterInternet(g)) << net.Outputs();
  ASSERT_TRUE(CreateTournament(g)) << net.Outputs();
  // The creator leaves its group's club-house for the lobby again.
  ASSERT_TRUE(g.ClickUntil(25 + 25, 565 + 8, "screen=NetLobbyScreen")) << net.Outputs();
  ASSERT_TRUE(AddGroup(g)) << net.Outputs();

  // The group tees off alone: the opening board, the golfer on it.
  const std::vector<size_t> since{net.Game(0).Output().size()};
  std::string s;
  ASSERT_TRUE(g.AwaitThat([&](const std::string& t) { return RowIndex(s = t, "tee", kGolfer) >= 0; }, 20000)) << s;
  ASSERT_TRUE(g.PressUntil("teeoff", "comm=6", 4, 15000)) << net.Outputs();
  ASSERT_TRUE(g.AwaitThat([&](const std::string& t) { return !BoardRowOf(s = t, kGolfer).empty(); }, 60000))
      << "no opening board with " << kGolfer << ": " << s << "\n"
      << net.Outputs();
  const std::string eventId = Scripted::Value(s, "event"), groupId = Scripted::Value(s, "group");
  ASSERT_NE(eventId, "0");
  ASSERT_NE(groupId, "0");
  EXPECT_EQ(BoardRowOf(s, kGolfer), std::string("1 ") + kGolfer + " 1 0 E") << "the opening card: no hole, no stroke";

  ASSERT_TRUE(g.AwaitThat(InRound, 60000)) << net.Outputs();
  const fmtest::netplay::HoleEnd end = fmtest::netplay::PlayHole(net, 600, since);
  std::string boxes;
  for (const std::string& b : end.boxes) boxes += " [" + b + "]";
  ASSERT_TRUE(end.played) << end.why << ", boxes:" << boxes << "\n" << net.Outputs();
  EXPECT_TRUE(end.boxes.empty()) << end.boxes.front();

  // The board the game reads back after the hole (once the holing shot's
  // Ok is given): the golfer through one hole, with strokes.
  std::string row;
  int okClicks = 0;
  ASSERT_TRUE(g.AwaitThat(
      [&](const std::string& t) {
        s = t;
        if (Has(t, "screen=ReplayScreen") && Has(t, " turn=1") && okClicks++ % 60 == 0) g.Click(600, 580);
        row = BoardRowOf(t, kGolfer);
        std::istringstream in(row);
        std::string place, who, holes, strokes;
        in >> place >> who >> holes >> strokes;
        return holes == "1" && !strokes.empty() && strokes != "0";
      },
      90000))
      << "the board after the hole: " << Scripted::Value(s, "leaderboard") << "\n"
      << net.Outputs();

  // On the score service's side: the group's card for the first hole, the
  // strokes that the game's board shows.
  std::vector<BoardEntry> board;
  ASSERT_TRUE(fmtest::QueryLeaderBoard(scores_->Port(), uint32_t(std::stoul(eventId)), &board)) << scores_->Output();
  ASSERT_EQ(board.size(), 1u) << "one card: the first group never teed off";
  EXPECT_EQ(board[0].name, kGolfer);
  EXPECT_EQ(std::to_string(board[0].entrant), groupId) << "the card is the added group's";
  EXPECT_EQ(board[0].holes, 1u);
  size_t shots = 0;
  for (const std::string& shot : fmtest::TraceLines(net.Game(0).Output().substr(since[0]), "shot: hole 1 "))
    shots += !shot.empty();
  EXPECT_GE(board[0].strokes, int32_t(shots)) << "every shot counts a stroke";
  char toPar[12] = "E";
  if (board[0].toPar) std::snprintf(toPar, sizeof toPar, "%+d", board[0].toPar);
  EXPECT_EQ(row, "1 " + std::string(kGolfer) + " 1 " + std::to_string(board[0].strokes) + " " + toPar)
      << "the game's board and the service's";
}

// Two programs on the game server: the first creates "Friday" (stroke play,
// all 18, Pro), the second finds it in the server's list and joins; the
// host puts it on the tee and tees off; both play the first hole alike.
TEST_F(InternetGame, TwoProgramsMeetOnTheGameServerAndPlayAHoleAlike) {
  const char* const names[] = {"Ann", "Ben"};
  Instances net(2, {}, OnTheServers());
  std::vector<size_t> since;
  ASSERT_TRUE(OnTheTeeTogether(net, names, 3, 2, "Friday", "Friday <Pro-Stroke all 18>", &since)) << net.Outputs();
  fmtest::netplay::PlayOneHole(net, since);
}

// The joiner's side of a tournament: the tournament row opened by its box,
// the host's group (the row under it that ends in "group 1") chosen, Join;
// the joiner's club-house.
AssertionResult JoinGroup(Scripted& g) {
  std::string s;
  if (!g.AwaitThat([&](const std::string& t) { return RowIndex(s = t, "games", kTournamentRow) >= 0; }, 60000))
    return AssertionFailure() << "no " << kTournamentRow << " among " << Scripted::Value(s, "games");
  for (int attempt = 0; attempt < 8; ++attempt) {
    s = g.State();
    if (Has(s, "screen=JoinClubHouseScreen")) break;
    const int at = RowIndex(s, "games", kTournamentRow);
    if (at < 0) return AssertionFailure() << "the tournament went: " << s;
    const std::vector<std::string> rows = Rows(s, "games");
    int group = -1;
    for (size_t i = size_t(at) + 1; i < rows.size() && group < 0; ++i)
      if (rows[i].size() >= 7 && rows[i].compare(rows[i].size() - 7, 7, "group 1") == 0) group = int(i);
    // The group's row shows once the tournament's box has opened it.
    if (group < 0 || !HasPoint(s, "games." + std::to_string(group))) {
      const std::string plus = "games." + std::to_string(at) + ".plus";
      if (HasPoint(s, plus)) g.Press(plus);
      g.Advance(500);
      continue;
    }
    g.Press("games." + std::to_string(group));
    if (!g.AwaitThat([&](const std::string& t) { return Scripted::Value(s = t, "action") == "Join"; }, 10000))
      continue;
    g.Press("action");
    g.AwaitThat([&](const std::string& t) { return Has(s = t, "screen=JoinClubHouseScreen"); }, 15000);
  }
  if (!Has(s, "screen=JoinClubHouseScreen")) return AssertionFailure() << "Join never took: " << s;
  if (!g.AwaitState("comm=3", 5000)) return AssertionFailure() << "phase: " << g.State();
  return AssertionSuccess();
}

// Two programs play a network shoot-out to its results board and go back to
// the main menu; on the game server again the first creates a tournament,
// the second joins its group, and the group tees off: the round starts on
// both. The host's golfer comes out of the shoot-out (which it loses here)
// still marked out; a host that counted the group as itself alone teed off
// without waiting for the joiner, whose club-house dropped the start.
TEST_F(InternetGame, ATournamentAfterAShootOutStartsOnBoth) {
  const char* const names[] = {"Ann", "Ben"};
  Instances net(2, {}, OnTheServers());
  std::vector<size_t> since;
  ASSERT_TRUE(OnTheTeeTogether(net, names, 7, 2, "Duel", "Duel <Pro-Shoot-out>", &since)) << net.Outputs();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(net[i].AwaitThat(InRound, 60000)) << net.Outputs();

  // The shoot-out, hole by hole (and its tie-breaker shots), until its
  // results board; Continue on both, and both at the main menu.
  std::vector<uint32_t> lastPress(2, 0);
  const fmtest::netplay::DuringHole toTheBoard = [&](Instances& lan, const std::vector<std::string>&) {
    for (int i = 0; i < 2; ++i) {
      const std::string s = lan[i].State();
      const uint32_t now = lan[i].Now();
      if (!Has(s, "screen=ShootOutResultsDialog") || (lastPress[size_t(i)] && now - lastPress[size_t(i)] < 3000))
        continue;
      lastPress[size_t(i)] = now;
      lan[i].Press("button1");
    }
  };
  bool bothAtMenu = false;
  for (int hole = 0; hole < 8 && !bothAtMenu; ++hole) {
    bothAtMenu = fmtest::netplay::PlayHole(net, 300, since, toTheBoard).left;
    for (int i = 0; i < 2; ++i) since[size_t(i)] = net.Game(i).Output().size();
  }
  ASSERT_TRUE(bothAtMenu) << "the shoot-out never ended at the main menu: " << net[0].State() << "\n"
                          << net[1].State() << "\n"
                          << net.Outputs();

  // Network, Internet again; the tournament, its group joined.
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(net[i].ClickUntil(kNetworkButtonX + 90, kNetworkButtonY + 32,
                                  "screen=NetConnectionScreen"))
        << net[i].State();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(net[i].Press("internet")) << net[i].State();
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(net[i].AwaitThat(
        [&](const std::string& t) {
          if (Has(t, " box=1 ")) net[i].Press("ok");
          return Has(t, "screen=NetLobbyScreen") && RowIndex(t, "lobbyplayers", names[1 - i]) >= 0;
        },
        60000))
        << net[i].State();
  ASSERT_TRUE(CreateTournament(net[0])) << net.Outputs();
  ASSERT_TRUE(JoinGroup(net[1])) << net.Outputs();
  ASSERT_TRUE(fmtest::netplay::TeeOff(net[0], names[1])) << net.Outputs();
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(net[i].AwaitThat(InRound, 90000)) << "instance " << i << ": " << net[i].State() << "\n"
                                                  << net.Outputs();
}

// A HELLO and a LOGIN, framed as the game sends them; true when the
// server's first record, its login reply, comes back.
bool LogsIn(int s) {
  uint8_t out[8 + 32 + 8 + 46] = {};
  out[0] = 32;
  std::memcpy(out + 8 + 16, "Guest", 5);
  out[40] = 46;
  out[48] = 2;
  out[52] = 1;
  std::memcpy(out + 48 + 14, "MARVEN", 6);
  if (send(s, out, sizeof out, MSG_NOSIGNAL) != ssize_t(sizeof out)) return false;
  uint8_t head[12];
  size_t have = 0;
  while (have < sizeof head) {
    const ssize_t k = recv(s, head + have, sizeof head - have, 0);
    if (k <= 0) return false;
    have += size_t(k);
  }
  return head[8] == 5;
}

// A test server that has used every descriptor it may have says so in its
// log, leaves the connections that wait in their queue, and takes them (and
// says so) once descriptors come free.
TEST(TestServerPrograms, AtTheDescriptorLimitTheLogSaysSoAndLaterClientsAreServed) {
  struct Case {
    const char* program;
    const char* name;
  } cases[] = {{"fm_game_server", "game server"}, {"fm_score_server", "score server"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    if (!std::filesystem::exists(fmtest::BuiltProgram(c.program))) GTEST_SKIP() << c.program << " is not built";
    ServerProgram server(c.program);
    ASSERT_TRUE(server.Started()) << server.Output();
    // Room for three connections more than the program has open now.
    const auto open = std::distance(std::filesystem::directory_iterator("/proc/" + std::to_string(server.Pid()) + "/fd"),
                                    std::filesystem::directory_iterator{});
    rlimit limit{};
    ASSERT_EQ(prlimit(server.Pid(), RLIMIT_NOFILE, nullptr, &limit), 0);
    limit.rlim_cur = rlim_t(open + 3);
    ASSERT_EQ(prlimit(server.Pid(), RLIMIT_NOFILE, &limit, nullptr), 0);

    std::vector<int> clients;
    for (int i = 0; i < 6; ++i) {
      const int s = fmtest::ConnectTo(server.Port());
      ASSERT_GE(s, 0);
      clients.push_back(s);
    }
    const std::string full = c.name + std::string(": no descriptor is free for a new connection; it waits until one is");
    const std::string again = c.name + std::string(": new connections are taken again");
    bool told = false;
    for (int waited = 0; waited < 10000 && !told; waited += 20) {
      told = server.Output().find(full) != std::string::npos;
      if (!told) os::sleepms(20);
    }
    EXPECT_TRUE(told) << server.Output();
    EXPECT_TRUE(server.Running());
    for (int s : clients) close(s);

    const int later = fmtest::ConnectTo(server.Port());
    ASSERT_GE(later, 0);
    if (std::string(c.program) == "fm_game_server") {
      EXPECT_TRUE(LogsIn(later));
    } else {
      std::vector<BoardEntry> board;
      EXPECT_TRUE(fmtest::QueryLeaderBoard(server.Port(), 1, &board));
    }
    close(later);
    EXPECT_NE(server.Output().find(again), std::string::npos) << server.Output();
  }
}

// A burst of clients that come while a test server is busy (here: stopped)
// waits in the listener's queue: every connection is made at once by the
// system, and each is served once the server goes on.
TEST(TestServerPrograms, ABurstOfClientsWaitsInTheQueueAndIsServed) {
  constexpr int kBurst = 60;
  for (const char* program : {"fm_game_server", "fm_score_server"}) {
    SCOPED_TRACE(program);
    if (!std::filesystem::exists(fmtest::BuiltProgram(program))) GTEST_SKIP() << program << " is not built";
    ServerProgram server(program);
    ASSERT_TRUE(server.Started()) << server.Output();
    ASSERT_EQ(kill(server.Pid(), SIGSTOP), 0);
    std::vector<pollfd> burst;
    for (int i = 0; i < kBurst; ++i) {
      const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ASSERT_GE(s, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(server.Port());
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
      burst.push_back(pollfd{s, POLLOUT, 0});
    }
    // A connection the queue has no room for is not made until the client
    // tries again, a second or more later.
    int made = 0;
    for (int waited = 0; waited < 5000 && made < kBurst; waited += 20) {
      os::sleepms(20);
      poll(burst.data(), burst.size(), 0);
      made = 0;
      for (const pollfd& p : burst) made += (p.revents & POLLOUT) != 0;
    }
    EXPECT_EQ(made, kBurst);
    for (const pollfd& p : burst) close(p.fd);
    ASSERT_EQ(kill(server.Pid(), SIGCONT), 0);
    const int later = fmtest::ConnectTo(server.Port());
    ASSERT_GE(later, 0);
    if (std::string(program) == "fm_game_server") {
      EXPECT_TRUE(LogsIn(later));
    } else {
      std::vector<BoardEntry> board;
      EXPECT_TRUE(fmtest::QueryLeaderBoard(server.Port(), 1, &board));
    }
    close(later);
  }
}

}  // namespace
