// The steps of a network game as a person takes them, for end-to-end tests
// that script instances of the program (tests/support/game_instances.h):
// from the start-up round to the main menu, the net golfer made on the way
// into Net Connection, dialog choices stepped, lobby rows found, and a hole
// played through the swing meter by whichever instance holds the turn.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "front/main_menu.h"
#include "os/time.h"
#include "tests/support/game_instances.h"
#include "tests/support/played_round.h"
#include "tests/support/x_screen.h"

// Sanitized instances render too slowly for the swing meter's presses to
// land in time: the games that play a hole run in the plain build only.
#define SKIP_HOLE_WHEN_SANITIZED() \
  if (fmtest::kSanitized) GTEST_SKIP() << "sanitized instances cannot swing in time"

namespace fmtest {

using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;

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

// From the start-up round to the main menu: Settings, its first row (End
// game) once the list's lettering shows, and OK to anything it asks.
inline AssertionResult ToMainMenu(Scripted& g) {
  if (!g.Await("screen=InRoundScreen credits=0 loop=1", 120000)) return AssertionFailure() << "no start-up round";
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::string s = g.State();
    if (Has(s, "screen=MainMenuScreen")) return AssertionSuccess();
    if (Has(s, " box=1 ")) {
      g.Press(HasPoint(s, "no") ? "no" : "ok");
    } else if (Has(s, "screen=InRoundScreen")) {
      g.Click(455, 580);
      g.game().AwaitFrame([](const std::vector<uint16_t>& px) { return fmtest::WhitePixels(px, 430, 542, 510, 558) >= 20; },
                          20000);
      os::sleepms(300);  // the list's last rows draw
      g.Click(465, fmtest::SettingsRowY(0, fmtest::kPracticeSettingsRows));
    }
    if (g.Await("screen=MainMenuScreen", 15000)) return AssertionSuccess();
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

inline AssertionResult ListsPlayer(Scripted& g, const std::string& name, int timeoutMs) {
  std::string s;
  if (!g.AwaitThat([&](const std::string& t) { return RowIndex(s = t, "lobbyplayers", name) >= 0; }, timeoutMs))
    return AssertionFailure() << "the lobby does not list " << name << ": " << Scripted::Value(s, "lobbyplayers");
  return AssertionSuccess();
}

// In the round of a network game, with its state to compare.
inline bool InRound(const std::string& s) { return Has(s, "screen=InRoundScreen") && Has(s, "comm=6") && Has(s, " hash="); }

// A deadline of the test's own, in steady time.
class Deadline {
 public:
  explicit Deadline(int seconds) : end_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds)) {}
  bool Passed() const { return std::chrono::steady_clock::now() > end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

// How early the scripted presses go, learnt swing by swing.
inline int& SwingLeadMs() {
  static int lead = 25;
  return lead;
}

// One swing through the meter as a person swings: three presses timed from
// the aim's pace. The needle starts when the game takes the first press,
// which a busy round may take a frame or more to do: the other two are
// timed from the game's own note of it ("meter: swing begun").
inline bool Swing(Scripted& g, const fmtest::AimLine& aim) {
  using Clock = std::chrono::steady_clock;
  const fmtest::SwingTimes t = fmtest::TimeSwing(aim);
  if (t.power < 0 || t.accuracy < 0) return false;
  const std::string at = g.game().At(630, 470);
  if (at.empty()) return false;
  auto send = [&](const char* verb) { return g.game().client.Send(std::string(verb) + " " + at) == "ok"; };
  if (!send("move")) return false;
  os::sleepms(300);
  const size_t before = g.game().Output().size();
  if (!send("down")) return false;
  Clock::time_point begun{};
  for (const Clock::time_point until = Clock::now() + std::chrono::seconds(5); Clock::now() < until;) {
    if (g.game().OutputFrom(before).find("meter: swing begun") != std::string::npos) {
      begun = Clock::now();
      break;
    }
    os::sleepms(1);
  }
  if (begun == Clock::time_point{}) {
    send("up");
    return false;
  }
  // Each press is held a while: the meter looks for a button that is down,
  // and the window's thread, busy with a frame, may pass the press on late;
  // so each goes early by as much as the last swing's power came late.
  int& leadMs = SwingLeadMs();
  const auto hold = std::chrono::milliseconds(150), lead = std::chrono::milliseconds(leadMs);
  const auto power = begun + std::chrono::milliseconds(t.power) - lead,
             accuracy = power + std::chrono::milliseconds(t.accuracy);
  std::this_thread::sleep_until(begun + hold);
  send("up");
  std::this_thread::sleep_until(power);
  send("down");
  std::this_thread::sleep_until(power + hold);
  send("up");
  std::this_thread::sleep_until(accuracy);
  send("down");
  std::this_thread::sleep_until(accuracy + hold);
  const bool up = send("up");
  // How late the power press came: the needle's pace on the backswing is
  // steady, so the mark past the guide is time.
  std::string line;
  for (int waited = 0; waited < 5000 && line.empty(); waited += 20) {
    const std::vector<std::string> lines = fmtest::TraceLines(g.game().OutputFrom(before), "swing: power mark");
    if (!lines.empty()) line = lines.back();
    else os::sleepms(20);
  }
  int mark = 0, accuracyMark = 0;
  if (std::sscanf(line.c_str(), "swing: power mark %d accuracy mark %d", &mark, &accuracyMark) == 2 && aim.pace > 0) {
    const double unitsPerMs = 182.0 * 65536.0 / aim.pace;
    // A press that never came in time leaves the mark the meter takes by
    // itself (36044): at least that late.
    const int late = int((mark - aim.guide) / unitsPerMs) + (mark >= 36044 ? 40 : 0);
    leadMs = std::clamp(leadMs + late / 2, 0, 400);
  }
  return up;
}

// How a hole went: ended alike on both, or both left with a message.
struct HoleEnd {
  bool played = false;     // both finished the hole with the same game
  bool left = false;       // both are back at the main menu
  std::vector<std::string> boxes;  // the texts shown on the way
  std::string why;         // what happened otherwise
};

// The first hole of the round, played by whoever's turn it is until both
// instances have moved on from it; boxes are answered and noted. Each
// turn's swing goes to the instance that holds the turn.
// since: where each instance's output stood before the round (the start-up
// round's lines do not count).
inline HoleEnd PlayHole(Instances& lan, int seconds, const std::vector<size_t>& since) {
  HoleEnd end;
  Deadline deadline(seconds);
  std::vector<size_t> aims(size_t(lan.size()), 0);
  std::vector<std::chrono::steady_clock::time_point> lastOk(size_t(lan.size()));
  while (!deadline.Passed()) {
    bool allOn = true, allMenu = true;
    for (int i = 0; i < lan.size(); ++i) {
      Scripted& g = lan[i];
      const std::string s = g.State();
      if (s.empty()) {
        end.why = fmtest::InstanceAddress(i) + " is gone (exit status " + std::to_string(g.game().Wait(5000)) + ")";
        return end;
      }
      if (Has(s, " box=1 ")) {
        end.boxes.push_back(Scripted::Value(s, "boxtext"));
        g.Press(HasPoint(s, "ok") ? "ok" : "cancel");
        os::sleepms(300);
        allOn = allMenu = false;
        continue;
      }
      allMenu = allMenu && Has(s, "screen=MainMenuScreen") && Has(s, "comm=0");
      const std::string all = g.game().Output();
      const std::string out = all.size() > since[size_t(i)] ? all.substr(since[size_t(i)]) : "";
      // On: this machine has seen every golfer hole out.
      size_t holed = 0;
      for (const std::string& shot : fmtest::TraceLines(out, "shot:")) holed += Has(shot, " holed");
      allOn = allOn && holed >= size_t(lan.size()) && Has(s, "comm=6");
      const std::vector<std::string> turns = fmtest::TraceLines(out, "aim (turn)");
      const std::vector<std::string> after = fmtest::TraceLines(out, "after shot:");
      if (!after.empty() && Has(s, "screen=ReplayScreen") && Has(s, " turn=1")) {
        // After this machine's shot its toolbar offers Ok (the others wait
        // for its choice); a click that does not take is given again.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastOk[size_t(i)] > std::chrono::seconds(3)) {
          lastOk[size_t(i)] = now;
          g.Click(600, 580);
        }
        continue;
      }
      if (turns.size() > aims[size_t(i)] && Has(s, " turn=1") && Has(s, "screen=InRoundScreen")) {
        aims[size_t(i)] = turns.size();
        fmtest::AimLine aim;
        if (fmtest::ParseAim(turns.back(), &aim)) {
          os::sleepms(500);  // the turn's screen settles
          Swing(g, aim);
        }
      }
    }
    if (allMenu) {
      end.left = true;
      return end;
    }
    if (allOn) {
      end.played = true;
      return end;
    }
    os::sleepms(100);
  }
  end.why = "the hole did not end in " + std::to_string(seconds) + " s";
  return end;
}

}  // namespace fmtest
