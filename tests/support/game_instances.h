// Several instances of the built program on one machine, each headless (SDL's
// dummy drivers) on an installation of its own, with an address of its own
// (127.0.0.2, 127.0.0.3, ...) and one lobby port that only this test's
// instances share, scripted through their test controls: clicks at points of
// the game's 800 x 600 screen, keys, typed text, a box's buttons pressed,
// and states waited for, all on one test clock.
//
//   fmtest::Instances lan(2);           // started at once
//   ASSERT_TRUE(lan.ConnectAll()) << lan.Outputs();
//   fmtest::Scripted& a = lan[0];
//   a.Click(351, 436);                  // game pixels
//   ASSERT_TRUE(a.AwaitState("screen=NetConnectionScreen")) << lan.Outputs();
//   a.Press("ok");                      // a box's OK
//
// Every instance is killed when the set goes (a failed assertion too), and
// an instance whose test dies is killed with it.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <algorithm>

#include "tests/support/e2e_game.h"

namespace fmtest {

// The address of instance i.
inline std::string InstanceAddress(int i) { return "127.0.0." + std::to_string(2 + i); }

// Whether a datagram socket can be bound at the address and port (host
// order) just now.
inline bool DatagramPortFree(const std::string& address, int port) {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  const bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// A lobby port (with the one after it, which the IPX lobby takes) that no
// other program binds on the instances' addresses at the moment: from a
// base of this process's own, so that tests run side by side differ.
inline int FreeLobbyPort(int instances) {
  static int next = 0;
  const int base = 21000 + (getpid() % 2000) * 16;
  for (int tries = 0; tries < 200; ++tries) {
    const int port = 1024 + (base + 2 * next++ - 1024) % (65000 - 1024 - 2);
    bool free = DatagramPortFree("0.0.0.0", port) && DatagramPortFree("0.0.0.0", port + 1);
    for (int i = 0; free && i < instances; ++i)
      free = DatagramPortFree(InstanceAddress(i), port) && DatagramPortFree(InstanceAddress(i), port + 1);
    if (free) return port;
  }
  return base;
}

// One instance as a script drives it: through its control, at points of
// the game's screen, on the set's shared clock.
using Scripted = E2eGame;

// n instances started at once, on one clock: an advance moves every one of
// them, in steps small against the network's time-outs, so that what one
// sends the others take at about the same game time.
class Instances {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;
  // env: further variables of every instance; args: the command line;
  // own[i]: variables of instance i alone; onScreen[i]: instance i on an X
  // server of its own, the others headless; oneScreen: every instance on
  // the first one's X server (its onScreen given), windows of one display.
  explicit Instances(int n, const Environment& env = {}, const std::string& args = "/NODEMO",
                     const std::vector<Environment>& ownEnv = {}, const std::vector<bool>& onScreen = {},
                     bool oneScreen = false)
      : port_(FreeLobbyPort(n)) {
    for (int i = 0; i < n; ++i) {
      E2eOptions o;
      o.xserver = size_t(i) < onScreen.size() && onScreen[size_t(i)];
      o.args = args;
      o.env = {{"FAIRMOOR_ADDR", InstanceAddress(i)}, {"FAIRMOOR_LOBBY_PORT", std::to_string(port_)}};
      if (oneScreen && i > 0 && !games_.front()->Display().empty()) {
        // As E2eGame does for a server of its own (see there).
        const char* asan = std::getenv("ASAN_OPTIONS");
        o.env.push_back({"DISPLAY", games_.front()->Display()});
        o.env.push_back({"SDL_VIDEODRIVER", "x11"});
        o.env.push_back({"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0"});
      }
      o.env.insert(o.env.end(), env.begin(), env.end());
      if (size_t(i) < ownEnv.size()) o.env.insert(o.env.end(), ownEnv[size_t(i)].begin(), ownEnv[size_t(i)].end());
      games_.push_back(std::make_unique<E2eGame>(o));
      games_.back()->ShareClock([this](uint32_t ms) { Advance(ms); });
      launched_ = games_.back()->Launch() && launched_;
    }
  }
  // Every instance that still runs is closed (E2eGame::End), all at once
  // and on their shared clock, so that each one's shutdown and leak check
  // run under the sanitizers; one that does not end is killed.
  ~Instances() { EndAll(); }
  Instances(const Instances&) = delete;
  Instances& operator=(const Instances&) = delete;

  int size() const { return int(games_.size()); }
  Scripted& operator[](int i) { return *games_[size_t(i)]; }
  E2eGame& Game(int i) { return *games_[size_t(i)]; }
  const std::string& Home(int i) const { return games_[size_t(i)]->Home(); }
  int LobbyPort() const { return port_; }

  bool ConnectAll() {
    if (!launched_) return false;
    for (auto& g : games_)
      if (!g->Connect()) return false;
    return true;
  }
  // Game time goes on by ms on every instance that still runs, one slice
  // of kStepMs on each in turn: what one sends within a slice the others
  // read in theirs.
  void Advance(uint32_t ms) {
    for (uint32_t done = 0; done < ms;) {
      const uint32_t step = std::min(kStepMs, ms - done);
      for (auto& g : games_)
        if (g->Running()) g->AdvanceSelf(step);
      done += step;
    }
  }
  // Every instance's state holds the text, all within gameMs.
  bool AwaitAll(const std::string& text, uint32_t gameMs = 60000) {
    return games_.front()->Until(
        [&] {
          for (auto& g : games_)
            if (g->State().find(text) == std::string::npos) return false;
          return true;
        },
        gameMs);
  }
  void EndAll() {
    for (auto& g : games_) g->SignalToEnd();
    for (uint32_t spent = 0; spent < E2eGame::kEndGameMs; spent += kStepMs) {
      bool running = false;
      for (auto& g : games_) running = g->Running() || running;
      if (!running) break;
      Advance(kStepMs);
    }
    for (auto& g : games_) g->AwaitEnd(0);
  }
  // What every instance wrote, each under its address, with its last
  // state: for a failed assertion's message.
  std::string Outputs() {
    std::string all;
    for (size_t i = 0; i < games_.size(); ++i) {
      const std::string state = games_[i]->State();
      all += "---- " + InstanceAddress(int(i)) + " (" + (state.empty() ? "gone" : state) + ")\n";
      const std::string out = games_[i]->Output();
      // The end of a long log is what tells.
      all += out.size() > 6000 ? "...\n" + out.substr(out.size() - 6000) : out;
    }
    return all;
  }

 private:
  // The programs' clocks are at most a slice apart: far inside every
  // network time-out (the modem's answer waits seconds, the keep-alives
  // and acknowledgements longer). Each slice is a round trip to every
  // program and a settle of its threads, the end-to-end games' largest
  // cost after the programs' own work: 20 ms took a fifth off the
  // two-program games' time against 10, and 40 no more.
  static constexpr uint32_t kStepMs = 20;
  int port_;
  bool launched_ = true;
  std::vector<std::unique_ptr<E2eGame>> games_;
};

}  // namespace fmtest
