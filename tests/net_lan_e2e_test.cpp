// whole-build suite: LanGame
// Two instances of the built program on one machine play a LAN game as two
// people would: each leaves the start-up round for the main menu, makes its
// net golfer on the way into Net Connection, and enters the LAN lobby; each
// lobby lists the other; the first creates "Friday" (Pro, stroke play, all
// 18), the second sees it and joins; the host puts the joiner on the tee and
// tees off; both play the first hole of the course through the swing meter,
// and both end it with the same game. The same over IPX/SPX, chosen on the
// Configuration screen; over a network that loses, doubles, delays, splits
// and stalls, where the hole still ends with the same game on both; and
// with the host killed mid-hole, where the joiner says so and goes back.
// Both club-houses show the game's settings the host chose; and two windows
// on one X display, the joiner's behind the host's, play a hole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "front/main_menu.h"
#include "tests/support/game_instances.h"
#include "tests/support/net_game_script.h"
#include "tests/support/played_round.h"
#include "tests/support/x_screen.h"

namespace {

using fmtest::Instances;
using fmtest::Scripted;
using namespace fmtest::netplay;
using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;

const char* const kNames[] = {"Alice", "Boris"};
constexpr const char* kGameRow = "Friday <Pro-Stroke all 18>";

// Configuration: the LAN protocol (its row), and a modem if any is listed.
AssertionResult SetProtocol(Scripted& g, const std::string& protocol) {
  g.ClickUntil(656 + 40, 565 + 8, "screen=ConfigurationScreen");
  std::string s;
  if (!g.AwaitThat([&](const std::string& t) { return Has(s = t, "screen=ConfigurationScreen") && HasPoint(t, "protocols.1"); },
                   20000))
    return AssertionFailure() << "no Configuration screen: " << s;
  const int row = RowIndex(s, "protocols", protocol);
  if (row < 0) return AssertionFailure() << "no row " << protocol << " in " << s;
  // The screen that has just come up may let the first click pass.
  bool chosen = false;
  for (int i = 0; i < 4 && !chosen; ++i) {
    g.Press("protocols." + std::to_string(row));
    chosen = g.AwaitThat([&](const std::string& t) { return Scripted::Value(t, "protocols.selected") == protocol; }, 5000);
  }
  if (!chosen) return AssertionFailure() << protocol << " is not selected: " << g.State();
  if (HasPoint(s, "modems.0")) g.Press("modems.0");
  if (!g.ClickUntil(656 + 40, 565 + 8, "screen=NetConnectionScreen")) {
    const std::string box = g.AwaitBox(2000);
    return AssertionFailure() << "Save changes did not lead back (" << box << "): " << g.State();
  }
  return AssertionSuccess();
}

// The LAN button, the first visit's help answered, the lobby.
AssertionResult EnterLan(Scripted& g) {
  if (!g.Press("lan")) return AssertionFailure() << "no LAN button: " << g.State();
  std::string s;
  if (!g.AwaitThat([&](const std::string& t) { return Has(s = t, "screen=HelpTextDialog") || Has(t, " box=1 "); }, 30000))
    return AssertionFailure() << "no help on the first visit: " << s;
  if (!Has(s, "screen=HelpTextDialog")) return AssertionFailure() << "a box: " << Scripted::Value(s, "boxtext");
  if (!Has(Scripted::Value(s, "boxtext"), "To join an existing game:")) return AssertionFailure() << "help: " << s;
  g.Press("ok");
  if (!g.AwaitState("screen=NetLobbyScreen", 20000)) return AssertionFailure() << "no lobby: " << g.State();
  return AssertionSuccess();
}

// Create, the New Game dialog: Stroke all 18 (3), Pro (2), "Friday", OK.
// mode: another of the dialog's modes (its row in the lobby then given).
AssertionResult CreateFriday(Scripted& g, int mode = 3) { return CreateFromLobby(g, mode, 2, "Friday"); }

// Both instances from the start-up round into the LAN lobby, each listing
// the other; then the game created, joined and teed off.
// *since: where each instance's output stood before the tee-off.
// mode, row: the New Game dialog's mode and the game's row in the lobby.
// toFront(i): what brings instance i's window to the front before it is
// used, where windows share a display (one behind takes no click).
void IntoGame(Instances& lan, const std::string& protocol, std::vector<size_t>* since, int mode = 3,
              const std::string& row = kGameRow, const std::function<void(int)>& toFront = [](int) {}) {
  ASSERT_TRUE(lan.ConnectAll()) << lan.Outputs();
  for (int i = 0; i < 2; ++i) {
    toFront(i);
    ASSERT_TRUE(ToMainMenu(lan[i])) << lan.Outputs();
  }
  for (int i = 0; i < 2; ++i) {
    toFront(i);
    ASSERT_TRUE(ToNetConnection(lan[i], kNames[i])) << lan.Outputs();
  }
  if (!protocol.empty()) {
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(SetProtocol(lan[i], protocol)) << lan.Outputs();
  }
  for (int i = 0; i < 2; ++i) {
    toFront(i);
    ASSERT_TRUE(EnterLan(lan[i])) << lan.Outputs();
  }
  ASSERT_TRUE(ListsPlayer(lan[0], kNames[1], 60000)) << lan.Outputs();
  ASSERT_TRUE(ListsPlayer(lan[1], kNames[0], 60000)) << lan.Outputs();
  toFront(0);
  ASSERT_TRUE(CreateFriday(lan[0], mode)) << lan.Outputs();
  toFront(1);
  ASSERT_TRUE(JoinGame(lan[1], row)) << lan.Outputs();
  since->clear();
  for (int i = 0; i < lan.size(); ++i) since->push_back(lan.Game(i).Output().size());
  toFront(0);
  ASSERT_TRUE(TeeOff(lan[0], kNames[1])) << lan.Outputs();
}

class LanGame : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(fmtest::kProgram)) GTEST_SKIP() << "the program is not built";
  }
};

void MeetAndPlay(const std::string& protocol) {
  Instances lan(2);
  std::vector<size_t> since;
  IntoGame(lan, protocol, &since);
  if (testing::Test::HasFatalFailure()) return;
  PlayOneHole(lan, since);
}

TEST_F(LanGame, TwoInstancesMeetInTheTcpLobbyAndPlayAHoleAlike) {
  MeetAndPlay("");
}

TEST_F(LanGame, TheSameOverIpxChosenOnTheConfigurationScreen) {
  MeetAndPlay("IPX/SPX");
}

// The host creates "Friday" as a skins game of the back nine for amateurs;
// the joiner's club-house, as the host's, lists both players and shows the
// game's settings: the same lines, drawn alike on the wall above the lists.
TEST_F(LanGame, BothClubHousesShowTheGamesSettingsTheHostChose) {
  Instances lan(2);
  ASSERT_TRUE(lan.ConnectAll()) << lan.Outputs();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(ToMainMenu(lan[i])) << lan.Outputs();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(ToNetConnection(lan[i], kNames[i])) << lan.Outputs();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(EnterLan(lan[i])) << lan.Outputs();
  ASSERT_TRUE(ListsPlayer(lan[1], kNames[0], 60000)) << lan.Outputs();
  ASSERT_TRUE(CreateFromLobby(lan[0], 5, 1, "Friday")) << lan.Outputs();
  ASSERT_TRUE(JoinGame(lan[1], "Friday <Amateur-Skins back 9>")) << lan.Outputs();
  const std::string settings = "Game: Friday|Skins back 9, holes 10-18|Course: Marven Bay|Level: Amateur";
  // Both lists of both sides: the joiner in the host's Pro Shop, the host
  // on the joiner's tee.
  ASSERT_TRUE(lan[0].AwaitThat([&](const std::string& t) { return RowIndex(t, "proshop", kNames[1]) >= 0; }, 60000))
      << lan.Outputs();
  ASSERT_TRUE(lan[1].AwaitThat(
      [&](const std::string& t) { return RowIndex(t, "tee", kNames[0]) >= 0 && RowIndex(t, "proshop", kNames[1]) >= 0; },
      60000))
      << lan.Outputs();
  std::vector<uint16_t> frames[2];
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Scripted::Value(lan[i].State(), "clubsettings"), settings) << lan.Outputs();
    frames[i] = lan[i].Frame();
    ASSERT_FALSE(frames[i].empty());
    if (const char* dir = std::getenv("FAIRMOOR_TEST_FRAMES"); dir && *dir)
      lan[i].SaveFrame(std::string(dir) + "/club-house-" + fmtest::InstanceAddress(i) + ".ppm");
  }
  // The lines' lettering, the same pixels on both screens.
  constexpr int kLeft = 136, kTop = 50, kRight = 612, kBottom = 110;
  EXPECT_GT(fmtest::WhitePixels(frames[1], kLeft, kTop, kRight, kBottom), 200);
  int differ = 0;
  for (int y = kTop; y < kBottom; ++y)
    for (int x = kLeft; x < kRight; ++x)
      differ += frames[0][size_t(y) * fmtest::kFrameW + x] != frames[1][size_t(y) * fmtest::kFrameW + x];
  EXPECT_EQ(differ, 0);
}

// Whether a golfer has struck the hole's first shot on this output.
bool FirstShotStruck(const std::string& out) { return !fmtest::TraceLines(out, "shot:").empty(); }

// The lobby's datagrams lost and doubled (10 % each) and late, every
// stream's bytes 250 +/- 250 ms late and read in random pieces, and the
// joiner's reads stalled for 2 s once the hole's first shot is struck:
// both still end the hole with the same game, without a box.
TEST_F(LanGame, UnderNetworkFaultsBothEndTheHoleWithTheSameGame) {
  Instances lan(2, {{"FAIRMOOR_NETFAULT", "drop=0.1,dup=0.1,dgdelay=500,delay=250,jitter=250,split=1,seed=7"}});
  std::vector<size_t> since;
  IntoGame(lan, "", &since);
  if (HasFatalFailure()) return;
  bool stalled = false;
  PlayOneHole(lan, since, [&](Instances& both, const std::vector<std::string>& outputs) {
    if (stalled || !FirstShotStruck(outputs[0])) return;
    stalled = true;
    EXPECT_TRUE(both[1].StallNetworkReads(2000));
  });
  EXPECT_TRUE(stalled) << "the hole ended before its first shot";
}

// A box that tells the joiner its host (Alice) is gone: gone from the game,
// its communication lost, or nobody left to play with.
bool TellsOfTheLostHost(const std::string& text) {
  return Has(text, "Alice has left the game") || Has(text, "Communication with Alice has been lost.") ||
         Has(text, "Communication with current player has been lost.") ||
         Has(text, "All players have left the game. Now returning to the Main Menu.");
}

// The one program left, played on as a person would (its turns swung,
// boxes answered, the after-shot Ok given) until it is back at the main
// menu; the boxes' texts.
AssertionResult OnToTheMainMenu(Scripted& g, std::vector<std::string>* boxes) {
  std::string s;
  uint32_t lastOk = 0;
  std::string board;
  // Turns swung so far: one "swing:" line for each.
  size_t aims = fmtest::TraceLines(g.Output(), "swing:").size();
  for (uint32_t spent = 0; spent < 120000; spent += 100) {
    s = g.State();
    if (Has(s, "screen=MainMenuScreen") && Has(s, "comm=0")) return AssertionSuccess();
    const std::vector<std::string> turns = fmtest::TraceLines(g.Output(), "aim (turn)");
    if (turns.size() > aims && Has(s, " turn=1") && Has(s, "screen=InRoundScreen") && Has(s, " swing=1")) {
      aims = turns.size();
      fmtest::AimLine aim;
      if (fmtest::ParseAim(turns.back(), &aim)) fmtest::netplay::Swing(g, aim);
    } else if (TakeAwayBoard(g, s, "", &board)) {
    } else if (Has(s, " box=1 ")) {
      boxes->push_back(Scripted::Value(s, "boxtext"));
      g.Press(HasPoint(s, "ok") ? "ok" : "cancel");
    } else if (Has(s, "screen=ReplayScreen") && Has(s, " turn=1") && (lastOk == 0 || g.Now() - lastOk > 3000)) {
      lastOk = g.Now();
      g.Click(600, 580);
    }
    g.Advance(100);
  }
  return AssertionFailure() << "not back at the main menu: " << s;
}

// The host's program killed once the hole's first shot is struck: the
// joiner says communication was lost, goes back to the main menu, and its
// net golfer's files are whole (Net Connection finds the golfer again, no
// editor asked for).
TEST_F(LanGame, TheHostKilledMidHoleLeavesTheJoinerAtTheMainMenuWithItsGolfer) {
  Instances lan(2);
  std::vector<size_t> since;
  // Skins, which two must play: a stroke game goes on with the one left.
  IntoGame(lan, "", &since, 4, "Friday <Pro-Skins front 9>");
  if (HasFatalFailure()) return;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(lan[i].AwaitThat(InRound, 120000)) << lan.Outputs();
  bool killed = false;
  PlayHole(lan, 300, since, [&](Instances& both, const std::vector<std::string>& outputs) {
    if (killed || !FirstShotStruck(outputs[1])) return;
    killed = true;
    both.Game(0).Kill();
  });
  ASSERT_TRUE(killed) << "the hole ended before its first shot";
  std::vector<std::string> boxes;
  ASSERT_TRUE(OnToTheMainMenu(lan[1], &boxes)) << lan.Outputs();
  const bool told = std::any_of(boxes.begin(), boxes.end(), TellsOfTheLostHost);
  EXPECT_TRUE(told) << "boxes: " << testing::PrintToString(boxes);
  ASSERT_TRUE(lan[1].ClickUntil(kNetworkButtonX + 90, kNetworkButtonY + 32, "screen=NetConnectionScreen"))
      << "the net golfer is not found again: " << lan[1].State();
}

// On the first tee the golfer whose turn it is speaks a phrase into the
// push-to-talk button for 1.5 s; the other machine plays it.
TEST_F(LanGame, AVoiceMessageSpokenOnTheTeeIsPlayedOnTheOtherMachine) {
  // Either machine may hold the turn and speak, so both have the phrase.
  Instances lan(2, {{"FAIRMOOR_CAPTURE_WAV", std::string(fmtest::SourceDir()) + "/tests/fixtures/voice/phrase_11025.wav"}});
  std::vector<size_t> since;
  IntoGame(lan, "", &since);
  if (HasFatalFailure()) return;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(lan[i].AwaitThat(InRound, 120000)) << lan.Outputs();
  // Samples of one byte at 11025 a second, sent as they are.
  SpeakOnTheTee(lan, since, 11025);
}

// The joiner's machine has no microphone: voice chat still runs there. It
// shows the push-to-talk button and plays the message that the host, whose
// golfer has the first turn, speaks.
TEST_F(LanGame, AMachineWithoutAMicrophoneStillHearsTheOther) {
  const std::string voice = std::string(fmtest::SourceDir()) + "/tests/fixtures/voice/";
  Instances lan(2, {}, "/NODEMO", {{{"FAIRMOOR_CAPTURE_WAV", voice + "phrase_11025.wav"}},
                                  {{"FAIRMOOR_CAPTURE_WAV", voice + "missing.wav"}}});
  std::vector<size_t> since;
  IntoGame(lan, "", &since);
  if (HasFatalFailure()) return;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(lan[i].AwaitThat(InRound, 120000)) << lan.Outputs();
  ASSERT_TRUE(lan[1].Until([&] { return HasPoint(lan[1].State(), "mic"); }, 30000))
      << "no push-to-talk button without a microphone: " << lan[1].State();
  SpeakOnTheTee(lan, since, 11025);
}

// Two programs' windows on one X display: the joiner's behind the host's
// and without the focus while a skins hole is played to its end; then, as
// the host's next shot flies, the host's program killed: the joiner, still
// behind, says communication was lost, and its window's close ends it.
TEST_F(LanGame, BehindTheHostsWindowTheJoinerPlaysTheHoleAndClosesOnceTheHostIsLost) {
  const std::string xdotool = fmtest::Which("xdotool");
  if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed";
  Instances lan(2, {}, "/NODEMO", {}, {true, false}, true);
  const std::string display = lan[0].Display();
  // As a person brings a window forward: raised and given the focus by the
  // X server, which tells the programs in its own time. Both are waited
  // for, in game time, until each says it has taken that up: the one
  // brought forward has the focus back (what was sent before then would be
  // flushed), the other has given it away. A window takes the focus as it
  // is first shown: the first time, both are waited for until their main
  // loops run, so that their own windows' coming is behind them. The
  // program of the window in front: -1 before any was brought there.
  int front = -1;
  const auto toFront = [&](int i) {
    if (i == front) return;
    if (front < 0 && !lan.AwaitAll(" loop=1", 60000)) ADD_FAILURE() << "no main loops: " << lan.Outputs();
    const auto settled = [&] {
      for (int k = 0; k < lan.size(); ++k)
        if (Has(lan[k].State(), " active=1") != (k == i)) return false;
      return true;
    };
    for (int tries = 0; tries < 5; ++tries) {
      fmtest::Xdotool(xdotool, display,
                      "search --all --pid " + std::to_string(lan.Game(i).Process().Pid()) +
                          " --name '' windowraise windowfocus >/dev/null 2>&1");
      if (lan[i].Until(settled, 3000)) {
        front = i;
        return;
      }
    }
    ADD_FAILURE() << "the window of " << fmtest::InstanceAddress(i) << " never took the focus: " << lan.Outputs();
  };
  std::vector<size_t> since;
  IntoGame(lan, "", &since, 4, "Friday <Pro-Skins front 9>", toFront);
  if (HasFailure()) return;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(lan[i].AwaitThat(InRound, 120000)) << lan.Outputs();
  // The joiner's window has the focus, then loses it to the host's.
  toFront(1);
  toFront(0);

  // Whoever holds the turn brings their window forward to swing; the other
  // plays the shot out behind it.
  const DuringHole turnsToFront = [&](Instances& both, const std::vector<std::string>&) {
    for (int i = 0; i < 2; ++i)
      if (i != front && Has(both[i].State(), " turn=1")) toFront(i);
  };
  // The hole played first, read before it is played: by the time both are
  // seen to agree at its end, the next may already have begun.
  const std::string firstHole = Scripted::Value(lan[0].State(), "hole");
  const HoleEnd first = PlayHole(lan, 600, since, turnsToFront);
  ASSERT_TRUE(first.played) << first.why << "\n" << lan.Outputs();
  EXPECT_TRUE(SameGame(lan, 30000)) << lan.Outputs();

  // The next hole, once both are at it (its boards taken away): the host
  // killed as soon as it has swung. Its play is read from the end of the
  // first hole's last count on: its first turn may come before both are
  // seen at it.
  std::vector<size_t> now;
  const std::string lastCount = "strokes: hole " + std::to_string(std::stoi(firstHole) + 1) + " ";
  for (int i = 0; i < 2; ++i) {
    const std::string out = lan.Game(i).Output();
    const size_t at = out.rfind("\n" + lastCount);
    ASSERT_NE(at, std::string::npos) << "no count of the first hole\n" << lan.Outputs();
    now.push_back(out.find('\n', at + 1) + 1);
  }
  std::string boards[2];
  uint32_t lastOk = 0;
  const bool atNext = lan[0].Until(
      [&] {
        turnsToFront(lan, {});
        bool both = true;
        for (int i = 0; i < 2; ++i) {
          const std::string t = lan[i].State();
          if (Has(t, "screen=ReplayScreen") && Has(t, " turn=1") && (lastOk == 0 || lan[i].Now() - lastOk > 3000)) {
            lastOk = lan[i].Now();
            lan[i].Click(600, 580);  // the holing shot's Ok
          }
          both = !TakeAwayBoard(lan[i], t, "", &boards[i]) && both && InRound(t) &&
                 Scripted::Value(t, "hole") != firstHole;
        }
        return both;
      },
      60000);
  ASSERT_TRUE(atNext) << lan.Outputs();
  bool killed = false;
  const HoleEnd second = PlayHole(lan, 300, now, [&](Instances& both, const std::vector<std::string>& outputs) {
    if (killed) return;
    if (fmtest::TraceLines(outputs[0], "swing:").empty()) return turnsToFront(both, outputs);
    killed = true;
    ASSERT_EQ(front, 0) << "the host swung behind the joiner's window";
    both.Game(0).Kill();
  });
  ASSERT_TRUE(killed) << "the host never swung on the next hole: " << second.why << (second.played ? " (played)" : "")
                      << "\n" << lan.Outputs();
  Scripted& joiner = lan[1];
  std::string s, board;
  bool told = false;
  for (uint32_t spent = 0; spent < 120000 && !told; spent += 100) {
    s = joiner.State();
    if (TakeAwayBoard(joiner, s, "", &board)) {
    } else if (Has(s, " box=1 ")) {
      const std::string text = Scripted::Value(s, "boxtext");
      told = TellsOfTheLostHost(text);
      if (!told) joiner.Press(HasPoint(s, "ok") ? "ok" : "cancel");
    }
    if (!told) joiner.Advance(100);
  }
  ASSERT_TRUE(told) << "no word of the lost host: " << s << "\n" << lan.Outputs();
  // The window's close, with the box still up, ends the program.
  ASSERT_TRUE(joiner.Close());
  EXPECT_EQ(joiner.Wait(60000), 0) << lan.Outputs();
}

// On a real X display: the lobby of the instance shown there lists the other
// player, and the screen shows the frame the program drew of it.
TEST_F(LanGame, TheLobbyOnTheScreenListsTheOtherPlayer) {
  const std::string import = fmtest::Which("import"), xdotool = fmtest::Which("xdotool");
  if (import.empty() || xdotool.empty()) GTEST_SKIP() << "imagemagick's import or xdotool is not installed";
  Instances lan(2, {}, "/NODEMO", {}, {true, false});
  ASSERT_TRUE(lan.ConnectAll()) << lan.Outputs();
  const std::string display = lan[0].Display();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(ToMainMenu(lan[i])) << lan.Outputs();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(ToNetConnection(lan[i], kNames[i])) << lan.Outputs();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(EnterLan(lan[i])) << lan.Outputs();
  ASSERT_TRUE(ListsPlayer(lan[0], kNames[1], 60000)) << lan.Outputs();
  // The list's rows as the screen shows them: the same pixels as the frame
  // the program presented, with lettering in the list's area.
  std::vector<uint16_t> shot, frame;
  lan.Advance(500);
  shot = fmtest::Screenshot(display);
  frame = lan[0].Frame();
  fmtest::KeepShot(import, display, "lan-lobby-lists-the-other.png");
  ASSERT_EQ(shot.size(), frame.size());
  EXPECT_GT(fmtest::Likeness(shot, frame, 175, 400), 0.97);
  // And the pointer on the screen reaches the program: xdotool's click on
  // Cancel leaves the lobby for the main menu.
  ASSERT_TRUE(fmtest::Xdotool(xdotool, display, "mousemove 50 573"));
  lan.Advance(300);
  ASSERT_TRUE(fmtest::Xdotool(xdotool, display, "click 1"));
  EXPECT_TRUE(lan[0].AwaitState("screen=MainMenuScreen", 20000)) << lan.Outputs();
}

}  // namespace
