// Several machines of one network round in one process: each has its own
// transport, game window, game and round globals (NetRoundContext), and the
// harness installs a machine's globals before it hands that machine's
// queued golf messages and timer ticks to its game, as its window procedure
// would. The transports come from a factory, so that the same round tests
// run over the loopback and over the real transports.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/util/app_globals.h"
#include "net/comm.h"
#include "net/comm_block.h"
#include "os/window.h"
#include "round/game/game.h"
#include "round/game/net_round.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "tests/support/loopback_transport.h"

// Makes the transports of `machines` machines, already joined to each
// other; machine i has network id i + 1 (1 is the host). They are opened
// by the harness.
using TransportFactory = std::function<std::vector<std::unique_ptr<CommTransport>>(int machines)>;

inline std::vector<std::unique_ptr<CommTransport>> MakeLoopbackTransports(int machines) {
  std::vector<std::unique_ptr<CommTransport>> out;
  std::vector<LoopbackTransport*> raw;
  for (int i = 0; i < machines; ++i) {
    auto t = std::make_unique<LoopbackTransport>(uint32_t(i + 1));
    for (LoopbackTransport* earlier : raw) LoopbackTransport::Link(*earlier, *t);
    raw.push_back(t.get());
    out.push_back(std::move(t));
  }
  return out;
}

// Makes machine i's game; the harness fills in its roster's network ids,
// its local player (slot i) and the network flag.
using GameFactory = std::function<Game*(int machine, int machines)>;

class NetRoundHarness {
 public:
  struct Machine {
    std::unique_ptr<CommTransport> transport;
    os::hwnd window = 0;
    Game* game = nullptr;
    NetRoundContext context;
    std::vector<uint32_t> handled;  // golf states and (as 0x113) timer ticks, in order
  };

  NetRoundHarness(const TransportFactory& transports, const GameFactory& games, int machines) {
    savedWindow_ = gMainWindow;
    auto made = transports(machines);
    for (int i = 0; i < machines; ++i) {
      Machine& m = machines_.emplace_back();
      m.transport = std::move(made[size_t(i)]);
      m.window = os::createwindow(("machine " + std::to_string(i + 1)).c_str(), nullptr, 0, 0, 0, 0, 0, 0);
      m.transport->gameWindow = m.window;
      m.transport->Open();
      m.game = games(i, machines);
      m.game->SetNetworkGame(1);
      m.game->localPlayer = uint16_t(i);
      m.game->roundRunning = 1;
      for (int p = 0; p < machines; ++p)
        if (Player* pl = m.game->roster->GetPlayer(p)) pl->networkId = uint32_t(p + 1);
    }
    gCommPhase = COMM_PHASE_IN_GAME;
    for (int i = 0; i < machines; ++i) {
      Machine& m = machines_[size_t(i)];
      Install(i);
      gGame = m.game;
      gCurPlayer = m.game->roster->GetPlayer(m.game->header.currentPlayer);
      gComm = m.transport.get();
      gMainWindow = m.window;
      gLocalNetworkId = uint32_t(i + 1);
      gLocalPlayer = uint16_t(i);
      gGolfState = 0;
      gAckTimer = gKeepAliveTimer = 0;
      gBarrierDone = gKeepAliveArmed = gKeepAliveMisses = 0;
      m.context.Capture();
    }
    current_ = -1;
  }

  ~NetRoundHarness() {
    for (size_t i = 0; i < machines_.size(); ++i) {
      Install(int(i));
      machines_[i].transport->Close();
    }
    for (Machine& m : machines_) {
      Drain(m);
      os::destroywindow(m.window);
      delete m.game;
    }
    gGame = nullptr;
    gCurPlayer = nullptr;
    gComm = nullptr;
    gMainWindow = savedWindow_;
    gCommPhase = COMM_PHASE_IDLE;
    gAckTimer = gKeepAliveTimer = 0;
  }

  int Count() const { return int(machines_.size()); }
  Machine& At(int i) { return machines_[size_t(i)]; }

  // Makes machine i's globals the process's (the previous machine's are
  // kept first).
  void Install(int i) {
    if (current_ == i) return;
    if (current_ >= 0) machines_[size_t(current_)].context.Capture();
    machines_[size_t(i)].context.Install();
    current_ = i;
  }

  // Runs f as machine i.
  void As(int i, const std::function<void()>& f) {
    Install(i);
    f();
  }

  // Hands every machine's queued messages to its game until done() is true
  // or the time is up; true when done() became true.
  bool PumpUntil(const std::function<bool()>& done, uint32_t limitMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      bool any = false;
      for (int i = 0; i < Count(); ++i) any |= PumpOnce(i);
      if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Pumps for a while whatever happens.
  void PumpFor(uint32_t ms) {
    PumpUntil([] { return false; }, ms);
  }

  // How often machine i handled state.
  int Handled(int i, uint32_t state) const {
    int n = 0;
    for (uint32_t s : machines_[size_t(i)].handled) n += s == state;
    return n;
  }

 private:
  bool PumpOnce(int i) {
    Machine& m = machines_[size_t(i)];
    Install(i);
    os::Msg msg;
    bool any = false;
    while (os::peekmessage(&msg, m.window, 0, 0, os::PM_REMOVE)) {
      any = true;
      if (msg.message == WM_GOLF_MESSAGE) {
        m.handled.push_back(uint32_t(msg.wp));
        if (gGame)
          gGame->GolfMessage(uint32_t(msg.wp), msg.lp);
        else if (CarriesBlock(uint32_t(msg.wp)))
          OwnedCommBlock dropped(msg.lp);
      } else if (msg.message == os::WM_TIMER) {
        m.handled.push_back(os::WM_TIMER);
        if (gGame) gGame->GolfMessage(os::WM_TIMER, intptr_t(msg.wp));
      }
      if (current_ != i) Install(i);
    }
    return any;
  }
  static void Drain(Machine& m) {
    os::Msg msg;
    while (os::peekmessage(&msg, m.window, 0, 0, os::PM_REMOVE))
      if (msg.message == WM_GOLF_MESSAGE && CarriesBlock(uint32_t(msg.wp))) OwnedCommBlock dropped(msg.lp);
  }

  std::vector<Machine> machines_;
  int current_ = -1;
  os::hwnd savedWindow_ = 0;
};
