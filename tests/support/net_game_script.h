// What the end-to-end tests of network games script on each instance, as a
// person would: from the start-up round to the main menu, the net golfer on
// the way into Net Connection, a dialog's choices stepped, a hole of the
// round played through the swing meter by whoever holds the turn, and the
// games of all instances compared.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "front/main_menu.h"
#include "os/voice.h"
#include "roundui/mic_button.h"
#include "tests/support/game_instances.h"
#include "tests/support/played_round.h"
#include "tests/support/x_screen.h"

namespace fmtest::netplay {

using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;

// The rows of a list of the state ("|" between them).
inline std::vector<std::string> Rows(const std::string& state, const std::string& list) {
  std::vector<std::string> rows;
  std::stringstream in(Scripted::Value(state, list));
  for (std::string r; std::getline(in, r, '|');) rows.push_back(r);
  return rows;
}

inline int RowIndex(const std::string& state, const std::string& list, const std::string& text) {
  const std::vector<std::string> rows = Rows(state, list);
  const auto at = std::find(rows.begin(), rows.end(), text);
  return at == rows.end() ? -1 : int(at - rows.begin());
}

inline bool Has(const std::string& state, const std::string& text) { return state.find(text) != std::string::npos; }

// A point of the state is there to press.
inline bool HasPoint(const std::string& state, const std::string& name) { return Has(state, " @" + name + "="); }

// Steps an option of the current dialog (its caption without the colon)
// until it shows the choice.
inline AssertionResult Choose(Scripted& g, const std::string& option, int choice) {
  for (int presses = 0; presses < 10; ++presses) {
    const std::string s = g.State();
    const std::string now = Scripted::Value(s, option);
    if (now.empty()) return AssertionFailure() << "no option " << option << " in " << s;
    if (std::stoi(now) == choice) return AssertionSuccess();
    if (!g.Press(option)) return AssertionFailure() << "could not press " << option;
    if (!g.AwaitThat([&](const std::string& t) { return Scripted::Value(t, option) != now; }, 10000))
      return AssertionFailure() << option << " stays " << now;
  }
  return AssertionFailure() << option << " never shows " << choice;
}

// Steps an option of the current dialog until its chosen name holds the
// text, in any letter case.
inline AssertionResult ChooseNamed(Scripted& g, const std::string& option, const std::string& text) {
  const auto upper = [](std::string t) {
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
  };
  for (int presses = 0; presses < 20; ++presses) {
    const std::string s = g.State();
    const std::string now = Scripted::Value(s, option);
    if (now.empty()) return AssertionFailure() << "no option " << option << " in " << s;
    if (Has(upper(Scripted::Value(s, option + ".text")), upper(text))) return AssertionSuccess();
    if (!g.Press(option)) return AssertionFailure() << "could not press " << option;
    if (!g.AwaitThat([&](const std::string& t) { return Scripted::Value(t, option) != now; }, 10000))
      return AssertionFailure() << option << " stays " << now;
  }
  return AssertionFailure() << option << " never shows " << text;
}

// From the start-up round to the main menu: Settings, its first row (End
// game) once the list's lettering shows, and OK to anything it asks.
inline AssertionResult ToMainMenu(Scripted& g) {
  if (!g.AwaitState("screen=InRoundScreen credits=0 loop=1", 120000)) return AssertionFailure() << "no start-up round";
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::string s = g.State();
    if (Has(s, "screen=MainMenuScreen")) return AssertionSuccess();
    if (Has(s, " box=1 ")) {
      g.Press(HasPoint(s, "no") ? "no" : "ok");
    } else if (Has(s, "screen=InRoundScreen")) {
      fmtest::ClickSettingsRow(g, 0, fmtest::kPracticeSettingsRows);
    }
    if (g.AwaitState("screen=MainMenuScreen", 15000)) return AssertionSuccess();
  }
  return AssertionFailure() << "the main menu never came: " << g.State();
}

// Main menu, Net Connection: without a net golfer the golfer editor opens;
// the golfer is named, made a professional and saved.
inline AssertionResult ToNetConnection(Scripted& g, const std::string& name) {
  if (!g.ClickUntil(kNetworkButtonX + 90, kNetworkButtonY + 32, "screen=GolferEditorScreen"))
    return AssertionFailure() << "no golfer editor: " << g.State();
  if (!g.Type(name)) return AssertionFailure() << "could not type";
  if (AssertionResult r = Choose(g, "Level", 2); !r) return r;
  if (!g.ClickUntil(656 + 40, 565 + 8, "screen=NetConnectionScreen"))
    return AssertionFailure() << "no Net Connection: " << g.State();
  return AssertionSuccess();
}

// Create on the lobby's action button, then the New Game dialog: the mode
// and level stepped to their choices, the name typed, OK; the host
// club-house of the new game.
inline AssertionResult CreateFromLobby(Scripted& g, int mode, int level, const std::string& name) {
  std::string s;
  if (!g.AwaitThat([&](const std::string& t) { return Scripted::Value(s = t, "action") == "Create"; }, 20000))
    return AssertionFailure() << "the action button does not offer Create: " << s;
  g.Press("action");
  if (!g.AwaitThat([&](const std::string& t) { return Has(s = t, "NewGameDialog") && Has(t, " Mode="); }, 20000))
    return AssertionFailure() << "no New Game dialog: " << s;
  if (AssertionResult r = Choose(g, "Mode", mode); !r) return r;
  if (AssertionResult r = Choose(g, "Level", level); !r) return r;
  // The name field takes the focus back from the choices.
  if (!g.Press("edit0")) return AssertionFailure() << "no name field: " << g.State();
  g.Type(name);
  if (!g.AwaitThat([&](const std::string& t) { return Scripted::Value(t, "edit0") == name; }, 10000))
    return AssertionFailure() << "the name is not in the field: " << g.State();
  if (!g.PressUntil("button1", "screen=HostClubHouseScreen")) return AssertionFailure() << "no club-house: " << g.State();
  if (!g.AwaitState("comm=2", 5000)) return AssertionFailure() << "phase: " << g.State();
  return AssertionSuccess();
}

// The game's row, then Join. The host's announcement is repeated a few
// times at first, and each repeat puts the row in afresh, unselected, and
// empties the action button: a Join click that comes just after one opens
// the New Game dialog (the empty button still takes a click at its left
// end), which is cancelled, or meets nothing at all (the click aimed at
// "Join" lands beside the emptied button), and the lobby stays as it was.
// Either way the row is chosen again, as a person would.
inline AssertionResult JoinGame(Scripted& g, const std::string& gameRow) {
  std::string s;
  if (!g.AwaitThat([&](const std::string& t) { return RowIndex(s = t, "games", gameRow) >= 0; }, 60000))
    return AssertionFailure() << "no " << gameRow << " among " << Scripted::Value(s, "games");
  auto joined = [](const std::string& t) { return Has(t, "screen=JoinClubHouseScreen"); };
  auto dialog = [](const std::string& t) { return Has(t, "NewGameDialog"); };
  for (int attempt = 0; attempt < 8; ++attempt) {
    s = g.State();
    if (joined(s)) break;
    if (dialog(s)) {  // a click that opened it late
      g.Press("button0");  // Cancel
      if (!g.AwaitThat([&](const std::string& t) { return Has(s = t, "screen=NetLobbyScreen"); }, 10000))
        return AssertionFailure() << "the dialog stays: " << s;
    }
    const std::string row = "games." + std::to_string(RowIndex(s, "games", gameRow));
    if (!HasPoint(s, row)) return AssertionFailure() << "the row does not show: " << s;
    g.Press(row);
    if (!g.AwaitThat([&](const std::string& t) { return Scripted::Value(s = t, "action") == "Join"; }, 10000))
      continue;
    g.Press("action");
    auto answered = [&](const std::string& t) { return joined(s = t) || dialog(t); };
    if (g.AwaitThat(answered, 5000)) continue;
    // Nothing yet: a lobby whose button no longer offers Join lost the
    // click; one that still offers it may only be slow.
    if (Has(s, "screen=NetLobbyScreen") && Scripted::Value(s, "action") != "Join") continue;
    if (!g.AwaitThat(answered, 25000)) return AssertionFailure() << "not joined: " << s;
  }
  if (!joined(s)) return AssertionFailure() << "Join never took: " << s;
  if (!g.AwaitState("comm=3", 5000)) return AssertionFailure() << "phase: " << g.State();
  return AssertionSuccess();
}

// The host puts the joiner on the tee and tees off.
inline AssertionResult TeeOff(Scripted& host, const std::string& joiner) {
  std::string s;
  if (!host.AwaitThat([&](const std::string& t) { return RowIndex(s = t, "proshop", joiner) >= 0; }, 60000))
    return AssertionFailure() << joiner << " never reaches the Pro Shop: " << s;
  const std::string row = "proshop." + std::to_string(RowIndex(s, "proshop", joiner));
  host.Press(row);
  host.Advance(200);
  host.Press("add");
  if (!host.AwaitThat([&](const std::string& t) { return RowIndex(s = t, "tee", joiner) >= 0; }, 20000))
    return AssertionFailure() << joiner << " not on the tee: " << s;
  host.Press("teeoff");
  return AssertionSuccess();
}

inline AssertionResult ListsPlayer(Scripted& g, const std::string& name, int timeoutMs) {
  std::string s;
  if (!g.AwaitThat([&](const std::string& t) { return RowIndex(s = t, "lobbyplayers", name) >= 0; }, timeoutMs))
    return AssertionFailure() << "the lobby does not list " << name << ": " << Scripted::Value(s, "lobbyplayers");
  return AssertionSuccess();
}

// In the round of a network game, with its state to compare.
inline bool InRound(const std::string& s) { return Has(s, "screen=InRoundScreen") && Has(s, "comm=6") && Has(s, " hash="); }

// One swing through the meter as a person swings it, the presses at the
// game times the aim's pace gives (see PlayedRound::Swing).
inline bool Swing(Scripted& g, const fmtest::AimLine& aim) { return fmtest::PlayedRound(g).Swing(aim); }

// A match board (a skins game's table of skins) on this state: its OK is
// pressed once for each showing of a board ("boards=" counts them), as a
// person takes it away, and never again while it goes, so a press never
// lands on the screen under it. *pressed: the showing last pressed. With
// $FAIRMOOR_TEST_FRAMES set, each showing's frame and state are saved in
// that folder for a look. True while a board is up.
inline bool TakeAwayBoard(Scripted& g, const std::string& s, const std::string& who, std::string* pressed) {
  if (!Has(s, "screen=SkinsResultsDialog")) return false;
  const std::string showing = Scripted::Value(s, "boards");
  if (showing == *pressed) return true;
  *pressed = showing;
  if (const char* dir = std::getenv("FAIRMOOR_TEST_FRAMES"); dir && *dir) {
    const std::string base = std::string(dir) + "/" + who + "-board" + showing;
    g.SaveFrame(base + ".ppm");
    if (FILE* f = std::fopen((base + ".txt").c_str(), "w")) {
      std::fputs(s.c_str(), f);
      std::fclose(f);
    }
  }
  g.Press("button1");
  return true;
}

// How a hole went: ended alike on both, or both left with a message.
struct HoleEnd {
  bool played = false;     // both finished the hole with the same game
  bool left = false;       // both are back at the main menu (or the modem screen)
  std::vector<std::string> boxes;  // the texts shown on the way
  std::string why;         // what happened otherwise
};

// The first hole of the round, played by whoever's turn it is until both
// instances have moved on from it; boxes are answered and noted. Each
// turn's swing goes to the instance that holds the turn.
// since: where each instance's output stood before the round (the start-up
// round's lines do not count). during: what the test does besides, at each
// step of the hole (a fault given mid-hole), with the outputs since then.
using DuringHole = std::function<void(Instances&, const std::vector<std::string>& outputs)>;
inline HoleEnd PlayHole(Instances& lan, uint32_t gameSeconds, const std::vector<size_t>& since,
                        const DuringHole& during = {}) {
  HoleEnd end;
  std::vector<size_t> aims(size_t(lan.size()), 0);
  std::vector<uint32_t> lastOk(size_t(lan.size()), 0);
  std::vector<std::string> boards(size_t(lan.size())), firstHole(size_t(lan.size()));
  for (uint32_t spent = 0; spent < gameSeconds * 1000; spent += 100) {
    bool allOn = true, allMenu = true;
    for (int i = 0; i < lan.size(); ++i) {
      Scripted& g = lan[i];
      const std::string s = g.State();
      if (s.empty()) {
        end.why = fmtest::InstanceAddress(i) + " is gone (" + g.Standing() + ")";
        return end;
      }
      if (Has(s, " box=1 ")) {
        end.boxes.push_back(Scripted::Value(s, "boxtext"));
        g.Press(HasPoint(s, "ok") ? "ok" : "cancel");
        allOn = allMenu = false;
        continue;
      }
      if (TakeAwayBoard(g, s, fmtest::InstanceAddress(i), &boards[size_t(i)])) {
        allOn = allMenu = false;
        continue;
      }
      // Back on the modem screen is left only once the game's phase has
      // gone: the screen stays up a moment after the game has started.
      allMenu = allMenu && ((Has(s, "screen=MainMenuScreen") && Has(s, "comm=0")) ||
                            (Has(s, "screen=ModemScreen") && !Has(s, "comm=6")));
      const std::string all = g.Output();
      const std::string out = all.size() > since[size_t(i)] ? all.substr(since[size_t(i)]) : "";
      // On: this machine has seen every golfer hole out, or has gone on to
      // the next hole (a skins hole ends once it is decided).
      size_t holed = 0;
      for (const std::string& shot : fmtest::TraceLines(out, "shot:")) holed += Has(shot, " holed");
      const std::string hole = Scripted::Value(s, "hole");
      if (firstHole[size_t(i)].empty()) firstHole[size_t(i)] = hole;
      const bool nextHole = !hole.empty() && hole != firstHole[size_t(i)];
      allOn = allOn && (holed >= size_t(lan.size()) || nextHole) && Has(s, "comm=6");
      const std::vector<std::string> turns = fmtest::TraceLines(out, "aim (turn)");
      const std::vector<std::string> after = fmtest::TraceLines(out, "after shot:");
      // A person clicks and swings at the window that has the focus: a
      // program behind another (" active=0") waits until it is brought
      // forward.
      const bool front = !Has(s, " active=0");
      if (!after.empty() && Has(s, "screen=ReplayScreen") && Has(s, " turn=1") && front) {
        // After this machine's shot its toolbar offers Ok (the others wait
        // for its choice); a click that does not take is given again.
        const uint32_t now = g.Now();
        if (lastOk[size_t(i)] == 0 || now - lastOk[size_t(i)] > 3000) {
          lastOk[size_t(i)] = now;
          g.Click(600, 580);
        }
        continue;
      }
      if (turns.size() > aims[size_t(i)] && Has(s, " turn=1") && Has(s, "screen=InRoundScreen") &&
          Has(s, " swing=1") && front) {
        aims[size_t(i)] = turns.size();
        fmtest::AimLine aim;
        if (fmtest::ParseAim(turns.back(), &aim)) Swing(g, aim);
      }
    }
    if (during) {
      std::vector<std::string> outputs;
      for (int i = 0; i < lan.size(); ++i) {
        const std::string all = lan[i].Output();
        outputs.push_back(all.size() > since[size_t(i)] ? all.substr(since[size_t(i)]) : "");
      }
      during(lan, outputs);
    }
    if (allMenu) {
      end.left = true;
      return end;
    }
    if (allOn) {
      end.played = true;
      return end;
    }
    lan.Advance(100);
  }
  end.why = "the hole did not end in " + std::to_string(gameSeconds) + " s of game time";
  return end;
}

// The games of both instances are the same (hash of the game with the local
// player masked), and so are their scores, once both have taken the last
// message: polled, since each takes it on its own frame.
inline AssertionResult SameGame(Instances& lan, uint32_t gameMs) {
  std::string a, b;
  for (uint32_t spent = 0; spent <= gameMs; spent += 100) {
    a = lan[0].State();
    b = lan[1].State();
    const std::string ha = Scripted::Value(a, "hash"), hb = Scripted::Value(b, "hash");
    if (!ha.empty() && ha == hb && Scripted::Value(a, "scores") == Scripted::Value(b, "scores") &&
        Scripted::Value(a, "hole") == Scripted::Value(b, "hole"))
      return AssertionSuccess();
    lan.Advance(100);
  }
  return AssertionFailure() << "the games differ:\n" << a << "\n" << b;
}

// Both in the round, each with its own golfer (host 0, the other 1) and the
// same game at the first tee; the hole played through the swing meter; then
// the same game on both.
inline void PlayOneHole(Instances& lan, const std::vector<size_t>& since, const DuringHole& during = {}) {
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(lan[i].AwaitThat(InRound, 120000)) << "no round on " << fmtest::InstanceAddress(i) << "\n"
                                                   << lan.Outputs();
  // Two golfers in the round on both, each machine with its own.
  EXPECT_EQ(Scripted::Value(lan[0].State(), "local"), "0");
  EXPECT_EQ(Scripted::Value(lan[1].State(), "local"), "1");
  ASSERT_TRUE(SameGame(lan, 30000)) << "at the first tee";
  const HoleEnd end = PlayHole(lan, 600, since, during);
  ASSERT_TRUE(end.played) << end.why << (end.left ? " (both left)" : "") << "\n" << lan.Outputs();
  EXPECT_TRUE(end.boxes.empty()) << end.boxes.front();
  EXPECT_TRUE(SameGame(lan, 30000)) << lan.Outputs();
  // Every machine flew every shot itself, and saw it come down and rest
  // where the shooter's did.
  std::vector<std::string> shots[2];
  for (int i = 0; i < 2; ++i) {
    const std::string all = lan.Game(i).Output();
    shots[i] = fmtest::TraceLines(all.size() > since[size_t(i)] ? all.substr(since[size_t(i)]) : "", "shot:");
  }
  EXPECT_FALSE(shots[0].empty());
  EXPECT_EQ(shots[0], shots[1]);
}

// A voice message as the trace tells of it: "voice sent: A bytes of audio as
// D bytes of data H to N players" on the sender, "voice played: message M,
// D bytes of data H, A bytes of audio" on the receiver.
struct VoiceLine {
  unsigned audio = 0, data = 0;
  unsigned long long hash = 0;
};
inline bool ParseVoiceSent(const std::string& line, VoiceLine* v) {
  int to = 0;
  return std::sscanf(line.c_str(), "voice sent: %u bytes of audio as %u bytes of data %llx to %d players", &v->audio,
                     &v->data, &v->hash, &to) == 4 && to == 1;
}
inline bool ParseVoicePlayed(const std::string& line, VoiceLine* v) {
  int number = 0;
  return std::sscanf(line.c_str(), "voice played: message %d, %u bytes of data %llx, %u bytes of audio", &number,
                     &v->data, &v->hash, &v->audio) == 4 && number > 0;
}

// Two machines in a round, each with a phrase at its microphone: once a turn
// has begun (its aim traced: a press before that is flushed with the turn's
// start), the golfer whose turn it is holds the push-to-talk button for
// 1.5 s of game time. The button shows it records; the speaker sends one
// message of 1 to 1.6 s of audio (bytesPerSecond of the capture), and the
// other machine plays it, sounded, of the very data sent, its audio as
// long as the recording within one codec frame. Nothing plays
// on the speaker's own machine.
inline void SpeakOnTheTee(Instances& lan, const std::vector<size_t>& since, unsigned bytesPerSecond) {
  int speaker = -1;
  ASSERT_TRUE(lan[0].Until(
      [&] {
        for (int i = 0; i < 2; ++i) {
          const std::string s = lan[i].State();
          const bool aimed = !fmtest::TraceLines(lan.Game(i).Output().substr(since[size_t(i)]), "aim (turn)").empty();
          if (aimed && Has(s, " turn=1") && Has(s, " swing=1") && HasPoint(s, "mic")) speaker = i;
        }
        return speaker >= 0;
      },
      30000))
      << "no push-to-talk button on the machine whose turn it is\n" << lan.Outputs();
  Scripted& talker = lan[speaker];
  Scripted& hearer = lan[1 - speaker];
  int x = 0, y = 0;
  ASSERT_EQ(std::sscanf(Scripted::Value(talker.State(), "@mic").c_str(), "%d,%d", &x, &y), 2);
  ASSERT_TRUE(talker.Move(x, y));
  talker.Advance(fmtest::kPointerRestMs);
  ASSERT_TRUE(talker.Down(x, y));
  talker.Advance(750);
  const std::string holding = talker.State();
  talker.Advance(750);
  ASSERT_TRUE(talker.Up(x, y));
  EXPECT_GE(std::atoi(Scripted::Value(holding, "mic").c_str()), int(kMicFrameRecording)) << holding;

  VoiceLine sent, played;
  const std::string sentLine = talker.AwaitTrace("voice sent:", 0, 10000);
  ASSERT_TRUE(ParseVoiceSent(sentLine, &sent)) << "sent: " << sentLine << "\n" << lan.Outputs();
  const std::string playedLine = hearer.AwaitTrace("voice played:", 0, 30000);
  ASSERT_TRUE(ParseVoicePlayed(playedLine, &played)) << "played: " << playedLine << "\n" << lan.Outputs();
  EXPECT_GE(sent.audio, bytesPerSecond) << sentLine;
  EXPECT_LE(sent.audio, bytesPerSecond * 16 / 10) << sentLine;
  EXPECT_EQ(played.data, sent.data);
  EXPECT_EQ(played.hash, sent.hash);
  EXPECT_LT(std::abs(int(played.audio) - int(sent.audio)), int(os::VOICE_FRAME_BYTES)) << sentLine << "\n" << playedLine;
  EXPECT_EQ(playedLine.find("unheard"), std::string::npos) << playedLine;
  std::printf("%s\n%s\n", sentLine.c_str(), playedLine.c_str());
  hearer.Advance(3000);
  EXPECT_EQ(fmtest::TraceLines(hearer.Output(), "voice played:").size(), 1u) << hearer.Output();
  EXPECT_TRUE(fmtest::TraceLines(talker.Output(), "voice played:").empty()) << talker.Output();
}

}  // namespace fmtest::netplay
