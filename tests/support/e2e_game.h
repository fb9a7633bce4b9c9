// One end-to-end run of the built program, set up alike for every test: an
// installation of its own over the built data set, an X server of its own
// (Xvfb) or SDL's headless driver, the program started on it with its test
// control and on its test clock, and the control connected. The test then
// says only what it plays: time goes on when it advances the clock, input
// goes in at the game's own pixels and is taken at the current game time,
// and waits are counted in game time, so a run gives the same result on
// every run and every machine.
//
//   fmtest::E2eGame game;                   // Xvfb 800x600, "/NODEMO"
//   ASSERT_TRUE(game.Start()) << game.Why();
//   ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 20000));
//   game.Click(600, 580);                   // game pixels
//   game.Advance(500);                      // half a second of game time
//
// Several programs that play together share one clock (see Instances in
// game_instances.h): each one's advance moves all of them.
#pragma once
#include <signal.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/game_process.h"
#include "tests/support/xserver.h"

namespace fmtest {

struct E2eOptions {
  // A real X server of the test's own ("WxHxD"), or none: SDL's headless driver.
  bool xserver = true;
  std::string screen = "800x600x24";
  // A window manager on that server (openbox); the test fails to start
  // when it cannot run one.
  bool windowManager = false;
  std::string args = "/NODEMO";
  // Further variables of the program's environment.
  std::vector<std::pair<std::string, std::string>> env;
  // Entries of the data set the installation leaves out (see Installation).
  std::vector<std::string> leaveOut;
  // An installation made by the test, in place of a fresh one.
  std::string home;
  // Off only for a test of the wall clock itself.
  bool testClock = true;
  // Where its standard output and error go (Output() is empty but for log).
  ProgramStreams streams = ProgramStreams::log;
};

// The trace's lines that begin with the prefix, in the order written.
inline std::vector<std::string> TraceLines(const std::string& output, const std::string& prefix) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < output.size()) {
    const size_t end = output.find('\n', at);
    if (end == std::string::npos) break;  // a line still being written
    if (output.compare(at, prefix.size(), prefix) == 0) lines.push_back(output.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// How long a person's pointer rests on a point before a click (a list lights
// its row, a button its face, under the pointer first), and how long the
// button is held: a few of the main loop's frames.
constexpr uint32_t kPointerRestMs = 100;
constexpr uint32_t kClickHoldMs = 50;
// The step in which waits let game time go on.
constexpr uint32_t kWaitStepMs = 20;

class E2eGame {
 public:
  explicit E2eGame(E2eOptions options = {}) : options_(std::move(options)) {}
  // The program goes with the game, and a sanitizer's report in what it
  // wrote fails the test that started it: an error of the sanitized program
  // is the test's failure even where every check of the test passed, a
  // program that stopped at it included. One the test left running is
  // first closed (End), so that its shutdown runs under the sanitizers too.
  ~E2eGame() {
    if (!process_) return;
    End();
    process_->Kill();
    if (const std::string report = process_->SanitizerReport(); !report.empty())
      ADD_FAILURE() << "the program under test (" << kProgram << ") reported:\n" << report;
  }
  E2eGame(const E2eGame&) = delete;
  E2eGame& operator=(const E2eGame&) = delete;

  // The X server (when asked), the installation and the program, connected.
  // False with the reason in Why().
  bool Start() {
    if (!Launch()) return false;
    return Connect();
  }
  // The two halves of Start, for several programs started at once.
  bool Launch() {
    if (options_.xserver) {
      xvfb_ = std::make_unique<Xvfb>();
      if (!xvfb_->Start(options_.screen.c_str())) return Fail("Xvfb did not start");
      if (options_.windowManager && !xvfb_->StartWindowManager()) return Fail("openbox did not start on the server");
    }
    if (options_.home.empty()) {
      install_ = std::make_unique<Installation>(options_.leaveOut);
      home_ = install_->dir();
    } else {
      home_ = options_.home;
    }
    std::vector<std::pair<std::string, std::string>> env;
    if (options_.testClock) env.emplace_back("FAIRMOOR_TEST_CLOCK", "1");
    if (xvfb_) {
      env.emplace_back("DISPLAY", xvfb_->display);
      env.emplace_back("SDL_VIDEODRIVER", "x11");
      // SDL unloads the X libraries it loaded when it quits, and what they
      // keep to the end is then known by no name the leak checker's
      // suppressions could match: leaks are looked for in headless runs.
      const char* asan = std::getenv("ASAN_OPTIONS");
      env.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0");
    }
    for (const auto& e : options_.env) env.push_back(e);
    process_ = std::make_unique<GameProcess>(home_, options_.args, env, options_.streams);
    return true;
  }
  bool Connect() { return process_->Connect() || Fail("the program's test control did not answer"); }

  const std::string& Why() const { return why_; }
  const std::string& Home() const { return home_; }
  const std::string& Display() const { return xvfb_ ? xvfb_->display : none_; }
  GameProcess& Process() { return *process_; }
  ControlClient& Control() { return process_->client; }
  std::string Output() const { return process_ ? process_->Output() : why_; }
  bool Running() { return process_ && process_->Standing() == "running"; }
  // How the program stands (GameProcess::Standing).
  std::string Standing() { return process_ ? process_->Standing() : "not started"; }
  // Closes a running program as the system closes it (SIGTERM, which it
  // takes as its close box, whatever box or loop is open), with its game
  // time going on; once it has ended by itself the leak checker has looked
  // at what it kept. Not ended within gameMs (or the wall clock's
  // kEndWallMs after its control went), it is killed.
  void End(uint32_t gameMs = kEndGameMs) {
    if (!Running()) return;
    SignalToEnd();
    AwaitEnd(gameMs);
  }
  // The two halves of End, for several programs ended at once.
  void SignalToEnd() {
    if (Running()) kill(process_->Pid(), SIGTERM);
  }
  void AwaitEnd(uint32_t gameMs = kEndGameMs) {
    for (uint32_t spent = 0; spent < gameMs && Running(); spent += kWaitStepMs)
      if (AdvanceSelf(kWaitStepMs) == 0) break;
    if (Running() && process_->Wait(kEndWallMs) == -1)
      std::fprintf(stderr, "the program did not end when it was closed, and was killed: its leak check did not run\n");
  }
  static constexpr uint32_t kEndGameMs = 10000;
  static constexpr int kEndWallMs = 20000;
  // Kills the program (SIGKILL) at once. Its folders stay until this goes:
  // a program started after it keeps its own inside them.
  void Kill() {
    if (process_) process_->Kill();
  }

  // ---- game time

  // Several programs share one clock: an advance of any moves all.
  void ShareClock(std::function<void(uint32_t)> advanceAll) { shared_ = std::move(advanceAll); }

  // The game's time goes on by ms (on every program of a shared clock);
  // the game time after it (0 when the program is gone).
  uint32_t Advance(uint32_t ms) {
    if (!shared_) return AdvanceSelf(ms);
    shared_(ms);
    return Now();
  }
  // This program's time alone.
  uint32_t AdvanceSelf(uint32_t ms) {
    uint32_t now = 0;
    if (!process_ ||
        std::sscanf(Control().Send("advance " + std::to_string(ms)).c_str(), "ok %u", &now) != 1)
      return 0;
    return now;
  }
  // The program stands still for ms (stopped and continued, as a laptop's
  // sleep or Ctrl+Z in its terminal does) and goes on; its own time.
  uint32_t Stand(uint32_t ms) {
    uint32_t now = 0;
    if (!process_ || std::sscanf(Control().Send("stand " + std::to_string(ms)).c_str(), "ok %u", &now) != 1)
      return 0;
    return now;
  }
  uint32_t Now() {
    uint32_t now = 0;
    if (process_) std::sscanf(Control().Send("time").c_str(), "time %u", &now);
    return now;
  }
  // Advances in steps until test() holds; false after gameMs of game time
  // or when the program ends.
  bool Until(const std::function<bool()>& test, uint32_t gameMs, uint32_t stepMs = kWaitStepMs) {
    for (uint32_t spent = 0;; spent += stepMs) {
      if (test()) return true;
      if (spent >= gameMs || !Running()) return false;
      Advance(stepMs);
    }
  }
  bool AwaitState(const std::string& text, uint32_t gameMs = 30000) {
    return Until([&] { return State().find(text) != std::string::npos; }, gameMs);
  }
  // Until the test holds for the state.
  bool AwaitThat(const std::function<bool(const std::string&)>& test, uint32_t gameMs = 30000) {
    return Until([&] { return test(State()); }, gameMs);
  }
  // The index-th line of the trace that begins with prefix (from 0), once
  // written; "" when it does not come within gameMs.
  std::string AwaitTrace(const std::string& prefix, size_t index, uint32_t gameMs = 60000) {
    std::string line;
    Until(
        [&] {
          const std::vector<std::string> lines = TraceLines(Output(), prefix);
          if (lines.size() > index) line = lines[index];
          return !line.empty();
        },
        gameMs);
    return line;
  }
  bool AwaitFrame(const std::function<bool(const std::vector<uint16_t>&)>& test, uint32_t gameMs = 30000) {
    return Until(
        [&] {
          const std::vector<uint16_t> f = Frame();
          return !f.empty() && test(f);
        },
        gameMs);
  }
  // A box (state "box=1") within gameMs, and its text; "" when none came.
  std::string AwaitBox(uint32_t gameMs = 30000) {
    std::string s;
    if (!AwaitThat([&](const std::string& st) { return (s = st).find(" box=1 ") != std::string::npos; }, gameMs))
      return "";
    return Value(s, "boxtext");
  }
  // The exit status once the program has ended within gameMs of game time
  // (the clock goes on meanwhile), else -1 (it is then killed).
  int Wait(uint32_t gameMs = 60000) {
    // Once the control has gone (the program's last moments) the wall
    // clock's time is the program's again.
    for (uint32_t spent = 0; spent < gameMs && Running(); spent += kWaitStepMs)
      if (AdvanceSelf(kWaitStepMs) == 0) return process_->Wait(150000);
    return process_->Wait(Running() ? 0 : 150000);
  }

  // ---- what it shows

  std::string State() { return process_ ? Control().State() : ""; }
  // A field of a state: the text after "NAME=" to the next space, or the
  // quoted text when it begins with a quote; "" when there is none.
  static std::string Value(const std::string& state, const std::string& name) {
    const std::string key = " " + name + "=";
    size_t at = (" " + state).find(key);
    if (at == std::string::npos) return "";
    at += key.size() - 1;  // in the state itself
    if (at < state.size() && state[at] == '"') {
      const size_t end = state.find('"', at + 1);
      return state.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    }
    return state.substr(at, state.find(' ', at) - at);
  }
  // The last frame the program presented, 800 x 600 RGB565 (empty before one).
  std::vector<uint16_t> Frame() {
    std::vector<uint16_t> px;
    int w = 0, h = 0;
    if (!process_ || !Control().Frame(&px, &w, &h) || w != kFrameW || h != kFrameH) return {};
    return px;
  }
  // The last frame as a binary PPM file, for a look at what went wrong.
  bool SaveFrame(const std::string& path) {
    const std::vector<uint16_t> px = Frame();
    if (px.empty()) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", kFrameW, kFrameH);
    for (uint16_t p : px) {
      const unsigned char rgb[3] = {uint8_t((p >> 11) << 3), uint8_t(((p >> 5) & 63) << 2), uint8_t((p & 31) << 3)};
      std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
  }
  // Keeps the frame where a person can look at it, when FM_SHOT_DIR names a
  // folder.
  void KeepFrame(const std::string& name) {
    if (const char* dir = std::getenv("FM_SHOT_DIR"); dir && *dir) SaveFrame(std::string(dir) + "/" + name);
  }

  // ---- input, in the game's 800 x 600 pixels, taken at the current game time

  // A person's click: the pointer comes to the point and rests there, the
  // button goes down, is held a moment and comes up.
  bool Click(int x, int y, bool right = false) {
    if (!Move(x, y)) return false;
    Advance(kPointerRestMs);
    if (!Down(x, y, right)) return false;
    Advance(kClickHoldMs);
    return Up(x, y, right);
  }
  // The press and the release in one instant, where the pointer already is.
  bool ClickNow(int x, int y) { return Pointer("click", x, y, false); }
  bool Down(int x, int y, bool right = false) { return Pointer("down", x, y, right); }
  bool Up(int x, int y, bool right = false) { return Pointer("up", x, y, right); }
  bool Move(int x, int y) { return Pointer("move", x, y, false); }
  // The wheel turned there by notches, away from the person positive.
  bool Wheel(int x, int y, int notches) {
    if (!process_) return false;
    const std::string at = process_->At(x, y);
    return !at.empty() && Send("wheel " + at + " " + std::to_string(notches));
  }
  // A key by its SDL name: "Return", "Escape", "Space", "A", ...; with
  // text, the characters it types (a letter as a keyboard gives it).
  bool Key(const std::string& name, const std::string& text = "") {
    return Send("key " + name + (text.empty() ? "" : " " + text));
  }
  // A letter's key, as a person types it: Letter('n').
  bool Letter(char c) {
    return Key(std::string(1, char(std::toupper(static_cast<unsigned char>(c)))), std::string(1, c));
  }
  bool KeyDown(const std::string& name) { return Send("keydown " + name); }
  bool KeyUp(const std::string& name) { return Send("keyup " + name); }
  bool Type(const std::string& text) { return Send("text " + text); }
  // A point the state names (" @NAME=X,Y": a box's "ok", a list's row),
  // clicked as Click clicks.
  bool Press(const std::string& name) {
    int x = 0, y = 0;
    if (std::sscanf(Value(State(), "@" + name).c_str(), "%d,%d", &x, &y) != 2) return false;
    return Click(x, y);
  }
  // The control's own press of the point: the click at once, with no rest.
  bool PressAtOnce(const std::string& name) { return Send("press " + name); }
  // A click given again until the state holds the text: a screen that is
  // still coming up may let the first one pass.
  bool ClickUntil(int x, int y, const std::string& text, int tries = 4, uint32_t gameMs = 8000) {
    for (int i = 0; i < tries; ++i) {
      if (State().find(text) != std::string::npos) return true;
      Click(x, y);
      if (AwaitState(text, gameMs)) return true;
    }
    return false;
  }
  bool PressUntil(const std::string& name, const std::string& text, int tries = 4, uint32_t gameMs = 8000) {
    for (int i = 0; i < tries; ++i) {
      if (State().find(text) != std::string::npos) return true;
      Press(name);
      if (AwaitState(text, gameMs)) return true;
    }
    return false;
  }
  // The window's close box.
  bool Close() { return Send("close"); }
  // The program reads none of its network streams for ms of its time.
  bool StallNetworkReads(uint32_t ms) { return Send("netstall " + std::to_string(ms)); }

 private:
  bool Fail(const std::string& why) {
    why_ = why;
    return false;
  }
  bool Send(const std::string& line) { return process_ && Control().Send(line) == "ok"; }
  bool Pointer(const std::string& verb, int x, int y, bool right) {
    if (!process_) return false;
    const std::string at = process_->At(x, y);
    return !at.empty() && Send(verb + " " + at + (right ? " right" : ""));
  }

  E2eOptions options_;
  std::unique_ptr<Xvfb> xvfb_;
  std::unique_ptr<Installation> install_;
  std::unique_ptr<GameProcess> process_;
  std::function<void(uint32_t)> shared_;
  std::string home_, why_, none_;
};

}  // namespace fmtest
