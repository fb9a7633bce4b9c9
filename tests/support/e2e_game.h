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
//   ASSERT_TRUE(game.Start()) << game.Output();
//   ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 20000));
//   game.Click(600, 580);                   // game pixels
//   game.Advance(500);                      // half a second of game time
#pragma once
#include <cstdint>
#include <cstdio>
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
  std::string args = "/NODEMO";
  // Further variables of the program's environment.
  std::vector<std::pair<std::string, std::string>> env;
  // Entries of the data set the installation leaves out (see Installation).
  std::vector<std::string> leaveOut;
  // An installation made by the test, in place of a fresh one.
  std::string home;
  // Off only for a test of the wall clock itself.
  bool testClock = true;
};

// The trace's lines that begin with the prefix, in the order written.
inline std::vector<std::string> LinesWith(const std::string& output, const std::string& prefix) {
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

class E2eGame {
 public:
  explicit E2eGame(E2eOptions options = {}) : options_(std::move(options)) {}
  E2eGame(const E2eGame&) = delete;
  E2eGame& operator=(const E2eGame&) = delete;

  // The X server (when asked), the installation and the program, connected.
  // False with the reason in Why().
  bool Start() {
    if (options_.xserver) {
      xvfb_ = std::make_unique<Xvfb>();
      if (!xvfb_->Start(options_.screen.c_str())) return Fail("Xvfb did not start");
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
    process_ = std::make_unique<GameProcess>(home_, options_.args, env);
    if (!process_->Connect()) return Fail("the program's test control did not answer");
    return true;
  }

  const std::string& Why() const { return why_; }
  const std::string& Home() const { return home_; }
  const std::string& Display() const { return xvfb_ ? xvfb_->display : none_; }
  GameProcess& Process() { return *process_; }
  ControlClient& Control() { return process_->client; }
  std::string Output() const { return process_ ? process_->Output() : why_; }
  bool Running() { return process_ && process_->Standing() == "running"; }

  // ---- game time

  // The game's time goes on by ms; the game time after it (0 when the
  // program is gone).
  uint32_t Advance(uint32_t ms) {
    uint32_t now = 0;
    if (std::sscanf(Control().Send("advance " + std::to_string(ms)).c_str(), "ok %u", &now) != 1) return 0;
    return now;
  }
  uint32_t Now() {
    uint32_t now = 0;
    std::sscanf(Control().Send("time").c_str(), "time %u", &now);
    return now;
  }
  // Advances in steps of stepMs until test() holds; false after gameMs of
  // game time or when the program ends.
  bool Until(const std::function<bool()>& test, uint32_t gameMs, uint32_t stepMs = 20) {
    for (uint32_t spent = 0;; spent += stepMs) {
      if (test()) return true;
      if (spent >= gameMs || !Running()) return false;
      Advance(stepMs);
    }
  }
  bool AwaitState(const std::string& text, uint32_t gameMs = 30000) {
    return Until([&] { return State().find(text) != std::string::npos; }, gameMs);
  }
  // The index-th line of the trace that begins with prefix (from 0), once
  // written; "" when it does not come within gameMs.
  std::string AwaitTrace(const std::string& prefix, size_t index, uint32_t gameMs = 60000) {
    std::string line;
    Until(
        [&] {
          const std::vector<std::string> lines = LinesWith(Output(), prefix);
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
  // The exit status once the program has ended within gameMs of game time
  // (the clock goes on meanwhile), else -1 (it is then killed).
  int Wait(uint32_t gameMs = 60000) {
    for (uint32_t spent = 0; spent < gameMs && Running(); spent += 20) Advance(20);
    return process_->Wait(Running() ? 0 : 150000);
  }

  // ---- what it shows

  std::string State() { return Control().State(); }
  // The last frame the program presented, 800 x 600 RGB565 (empty before one).
  std::vector<uint16_t> Frame() {
    std::vector<uint16_t> px;
    int w = 0, h = 0;
    if (!Control().Frame(&px, &w, &h) || w != kFrameW || h != kFrameH) return {};
    return px;
  }

  // ---- input, in the game's 800 x 600 pixels, taken at the current game time

  bool Click(int x, int y) { return Pointer("click", x, y); }
  bool Down(int x, int y) { return Pointer("down", x, y); }
  bool Up(int x, int y) { return Pointer("up", x, y); }
  bool Move(int x, int y) { return Pointer("move", x, y); }
  bool Key(const std::string& name) { return Control().Send("key " + name) == "ok"; }
  bool KeyDown(const std::string& name) { return Control().Send("keydown " + name) == "ok"; }
  bool KeyUp(const std::string& name) { return Control().Send("keyup " + name) == "ok"; }
  bool Type(const std::string& text) { return Control().Send("text " + text) == "ok"; }
  // A click at the point the state names as " @name=X,Y" (a box's button).
  bool Press(const std::string& name) { return Control().Send("press " + name) == "ok"; }
  bool Close() { return Control().Send("close") == "ok"; }

 private:
  bool Fail(const std::string& why) {
    why_ = why;
    return false;
  }
  bool Pointer(const std::string& verb, int x, int y) {
    const std::string at = process_->At(x, y);
    return !at.empty() && Control().Send(verb + " " + at) == "ok";
  }

  E2eOptions options_;
  std::unique_ptr<Xvfb> xvfb_;
  std::unique_ptr<Installation> install_;
  std::unique_ptr<GameProcess> process_;
  std::string home_, why_, none_;
};

}  // namespace fmtest
