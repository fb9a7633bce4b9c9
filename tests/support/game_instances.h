// Several instances of the built program on one machine, each headless (SDL's
// dummy drivers) on an installation of its own, with an address of its own
// (127.0.0.2, 127.0.0.3, ...) and one lobby port that only this test's
// instances share, scripted through their test controls: clicks at points of
// the game's 800 x 600 screen, keys, typed text, a box's buttons pressed,
// and states waited for.
//
//   fmtest::Instances lan(2);           // started at once
//   ASSERT_TRUE(lan.ConnectAll()) << lan.Outputs();
//   fmtest::Scripted a(lan[0]);
//   a.Click(351, 436);                  // game pixels
//   ASSERT_TRUE(a.Await("screen=NetConnectionScreen")) << lan.Outputs();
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
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "os/time.h"
#include "tests/support/game_process.h"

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
// the game's screen.
class Scripted {
 public:
  explicit Scripted(GameProcess& game) : game_(game) {}
  GameProcess& game() { return game_; }
  std::string State() { return game_.client.State(); }
  bool Await(const std::string& text, int timeoutMs = 60000) { return game_.AwaitState(text, timeoutMs); }
  // Polls until the test holds for the state; false after timeoutMs.
  template <class Test>
  bool AwaitThat(Test test, int timeoutMs = 60000) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
      if (test(State())) return true;
      os::sleepms(50);
    }
    return false;
  }
  // A click as a hand gives it: the pointer comes to the point first and
  // rests there a moment (a list lights its row under the pointer before it
  // takes a click), then the button goes down and up.
  bool Click(int x, int y, bool right = false) {
    if (!Move(x, y)) return false;
    os::sleepms(250);
    if (!Down(x, y, right)) return false;
    os::sleepms(80);
    return Up(x, y, right);
  }
  bool Down(int x, int y, bool right = false) { return Send("down", x, y, right); }
  bool Up(int x, int y, bool right = false) { return Send("up", x, y, right); }
  bool Move(int x, int y) { return Send("move", x, y, false); }
  // A key by its SDL name: "Return", "Escape", "Space", "A", ...
  bool Key(const std::string& name) { return game_.client.Send("key " + name) == "ok"; }
  bool KeyDown(const std::string& name) { return game_.client.Send("keydown " + name) == "ok"; }
  bool KeyUp(const std::string& name) { return game_.client.Send("keyup " + name) == "ok"; }
  bool Type(const std::string& text) { return game_.client.Send("text " + text) == "ok"; }
  // A point the state names (" @NAME=X,Y"): a box's "ok", "no" or "cancel".
  // Clicked as Click clicks, at the point the state gives.
  bool Press(const std::string& name) {
    int x = 0, y = 0;
    const std::string point = Value(State(), "@" + name);
    if (std::sscanf(point.c_str(), "%d,%d", &x, &y) != 2) return false;
    return Click(x, y);
  }
  // A click repeated until the state holds the text: a screen that is
  // still coming up may let the first one pass.
  bool ClickUntil(int x, int y, const std::string& text, int tries = 4, int waitMs = 8000) {
    for (int i = 0; i < tries; ++i) {
      if (State().find(text) != std::string::npos) return true;
      Click(x, y);
      if (Await(text, waitMs)) return true;
    }
    return false;
  }
  bool PressUntil(const std::string& name, const std::string& text, int tries = 4, int waitMs = 8000) {
    for (int i = 0; i < tries; ++i) {
      if (State().find(text) != std::string::npos) return true;
      Press(name);
      if (Await(text, waitMs)) return true;
    }
    return false;
  }
  // The control's own press: the point's click at once, with no rest.
  bool PressAtOnce(const std::string& name) { return game_.client.Send("press " + name) == "ok"; }
  // The last frame as a binary PPM file, for a look at what went wrong.
  bool SaveFrame(const std::string& path) {
    std::vector<uint16_t> px;
    int w = 0, h = 0;
    if (!game_.client.Frame(&px, &w, &h)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (uint16_t p : px) {
      const unsigned char rgb[3] = {uint8_t((p >> 11) << 3), uint8_t(((p >> 5) & 63) << 2), uint8_t((p & 31) << 3)};
      std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
  }
  // Waits for a box (state "box=1"), then its text; "" when none came.
  std::string AwaitBox(int timeoutMs = 30000) {
    std::string s;
    if (!AwaitThat([&](const std::string& st) { return (s = st).find(" box=1 ") != std::string::npos; }, timeoutMs))
      return "";
    return Value(s, "boxtext");
  }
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

 private:
  bool Send(const char* verb, int x, int y, bool right) {
    const std::string at = game_.At(x, y);
    if (at.empty()) return false;
    return game_.client.Send(std::string(verb) + " " + at + (right ? " right" : "")) == "ok";
  }
  GameProcess& game_;
};

// n instances started at once.
class Instances {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;
  // env: further variables of every instance; args: the command line;
  // own[i]: variables of instance i alone (SDL_VIDEODRIVER=x11 with a
  // DISPLAY puts it on that X server).
  explicit Instances(int n, const Environment& env = {}, const std::string& args = "/NODEMO",
                     const std::vector<Environment>& ownEnv = {})
      : port_(FreeLobbyPort(n)) {
    for (int i = 0; i < n; ++i) {
      homes_.push_back(std::make_unique<Installation>());
      std::vector<std::pair<std::string, std::string>> own = {{"FAIRMOOR_ADDR", InstanceAddress(i)},
                                                              {"FAIRMOOR_LOBBY_PORT", std::to_string(port_)}};
      own.insert(own.end(), env.begin(), env.end());
      if (size_t(i) < ownEnv.size()) own.insert(own.end(), ownEnv[size_t(i)].begin(), ownEnv[size_t(i)].end());
      games_.push_back(std::make_unique<GameProcess>(homes_.back()->dir(), args, own));
      scripts_.push_back(std::make_unique<Scripted>(*games_.back()));
    }
  }
  ~Instances() { KillAll(); }
  Instances(const Instances&) = delete;
  Instances& operator=(const Instances&) = delete;

  int size() const { return int(games_.size()); }
  Scripted& operator[](int i) { return *scripts_[size_t(i)]; }
  GameProcess& Game(int i) { return *games_[size_t(i)]; }
  const std::string& Home(int i) const { return homes_[size_t(i)]->dir(); }
  int LobbyPort() const { return port_; }

  bool ConnectAll() {
    for (auto& g : games_)
      if (!g->Connect()) return false;
    return true;
  }
  // Every instance's state holds the text, each within timeoutMs.
  bool AwaitAll(const std::string& text, int timeoutMs = 60000) {
    for (auto& g : games_)
      if (!g->AwaitState(text, timeoutMs)) return false;
    return true;
  }
  // Ends every instance that still runs (SIGKILL), and waits for it; the
  // set's scripts are gone after it.
  void KillAll() {
    for (auto& g : games_) g.reset();
  }
  // What every instance wrote, each under its address, with its last
  // state: for a failed assertion's message.
  std::string Outputs() {
    std::string all;
    for (size_t i = 0; i < games_.size(); ++i) {
      if (!games_[i]) continue;
      const std::string state = games_[i]->client.State();
      all += "---- " + InstanceAddress(int(i)) + " (" + (state.empty() ? games_[i]->Standing() : state) + ")\n";
      const std::string out = games_[i]->Output();
      // The end of a long log is what tells.
      all += out.size() > 6000 ? "...\n" + out.substr(out.size() - 6000) : out;
    }
    return all;
  }

 private:
  int port_;
  std::vector<std::unique_ptr<Installation>> homes_;
  std::vector<std::unique_ptr<GameProcess>> games_;
  std::vector<std::unique_ptr<Scripted>> scripts_;
};

}  // namespace fmtest
