// The network start-up between machines in one process, each with its own
// real NetTransport on its own loopback address (127.0.0.1 hosts), its own
// game, start-up queue, comm phase and module state. Each machine's primary
// thread runs on a thread of its own, but only one at a time: a machine
// hands over whenever the start-up pauses (the test's clock), and its
// globals are put back when its turn comes, the way the round tests swap
// machine contexts. The time-outs run on a clock that the test moves.
#include "net/net_startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/util/app_globals.h"
#include "roundui/screen_root.h"
#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "course/load/course_list.h"
#include "course/load/scorecard.h"
#include "lib/sys/byteorder.h"
#include "app/util/registry.h"
#include "net/club_house.h"
#include "net/comm_block.h"
#include "net/modem_screen.h"
#include "net/modem_startup.h"
#include "net/modem_transport.h"
#include "net/net_golfer.h"
#include "net/net_transport.h"
#include "net/tapi_mgr.h"
#include "os/msgbox.h"
#include "os/phone_line.h"
#include "os/settings.h"
#include "os/socket.h"
#include "os/time.h"
#include "round/files/golfer_file.h"
#include "round/files/record_buffer.h"
#include "round/game/game.h"
#include "round/game/net_round.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "tests/support/data_set.h"
#include "tests/support/modem_call.h"
#include "tests/support/net_hole.h"
#include "tests/support/net_round_harness.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Machine {
  std::unique_ptr<CommTransport> transport;
  NetTransport* net = nullptr;  // when it is one
  MessageQueue queue;
  std::atomic<int> phase{COMM_PHASE_IDLE};
  NetRoundContext context;
  char netName[16] = {};
  int hostRunning = 0, hostStarted = 0, joinStarted = 0, joinBegun = 0;
  // The modem screen's state on it.
  int32_t modemStatus = 0, modemUsable = 1, modemDialing = 0, modemLock = 0, modemArmed = 0, modemActive = 0;
  uint32_t modemWatchdog = 0;
  int modemRunning = 0, modemStarted = 0;
  std::vector<int32_t> statuses;  // every status index it showed
  // What happened on it.
  StartupResult result = STARTUP_NONE;
  std::vector<uint32_t> handled;  // golf states seen
  std::vector<std::string> boxes;
  Bytes image;  // the game's stream when it started
};

Bytes StreamOf(Game* g) {
  RecordBuffer b;
  g->SaveToStream(&b);
  Bytes out = b.Bytes();
  // The local player index (after six words) is each machine's own.
  if (out.size() >= 28) std::memset(out.data() + 24, 0, 4);
  return out;
}

// Where two game images part, for the failure message.
std::string Differ(const Bytes& a, const Bytes& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return "equal";
  std::string out = "sizes " + std::to_string(a.size()) + "/" + std::to_string(b.size()) +
                    ", first difference at " + std::to_string(i) + ":";
  for (size_t k = i; k < i + 8 && k < a.size() && k < b.size(); ++k)
    out += " " + std::to_string(a[k]) + "/" + std::to_string(b[k]);
  return out;
}

class NetStartup : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fmtest::UseBuiltDataSet());
    savedInstall_ = gInstallDir;
    savedPlayers_ = gPlayersDir;
    savedWindow_ = gMainWindow;
    savedQueue_ = gCommQueue;
    savedScorecard_ = gScorecardData;
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    LoadDefaultGolferProfiles();
    if (GetCourseCount() == 0) {
      ASSERT_EQ(BuildCourseList(), ERR_NONE);
    }
    ASSERT_GE(FindCourse("MARVEN"), 0);
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      if (current_ >= 0)
        machines_[size_t(current_)]->boxes.push_back(text ? text : "");
      else
        roundBoxes_.push_back(text ? text : "");
      return boxAnswer_;
    });
    gStartupClock = &clock_;
    clock_.test = this;
  }

  void TearDown() override {
    gStartupClock = nullptr;
    os::setnetfault(os::NetFault{});
    for (size_t i = 0; i < machines_.size(); ++i) {
      Install(int(i));
      if (machines_[i]->transport) machines_[i]->transport->Close();
    }
    for (size_t i = 0; i < machines_.size(); ++i) {
      Install(int(i));
      DiscardStartupEntries(gCommQueue);
      os::Msg m;
      while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE))
        if (m.message == WM_GOLF_MESSAGE && CarriesBlock(uint32_t(m.wp))) OwnedCommBlock gone(m.lp);
      os::destroywindow(gMainWindow);
      delete gGame;
      gGame = nullptr;
      Capture(int(i));
    }
    current_ = -1;
    machines_.clear();
    os::setmessageboxcapture({});
    unsetenv("FAIRMOOR_ADDR");
    gGame = nullptr;
    gCurPlayer = nullptr;
    gComm = nullptr;
    gNetTransport = nullptr;
    gCurrentScreen = nullptr;
    gMainWindow = savedWindow_;
    gCommQueue = savedQueue_;
    gCommPhase = COMM_PHASE_IDLE;
    gInputBlocked = 0;
    gHostStartRunning = gHostStarted = gJoinStarted = gJoinStartupBegun = 0;
    ResetModemState();
    std::strcpy(gNetPlayerName, "GOLFER");
    gInstallDir = savedInstall_;
    gPlayersDir = savedPlayers_;
    // The score card a set-up read in lives in the memory system, which a
    // live-screen test after this one makes afresh: it goes with the test.
    if (gScorecardData != savedScorecard_) {
      FreeHandle(gScorecardData);
      gScorecardData = savedScorecard_;
    }
  }

  // ---- machines ----

  // A machine on the address with the net player name, its game a stroke
  // game on the default course around its net golfer.
  Machine& Add(const char* address, const char* name) {
    setenv("FAIRMOOR_ADDR", address, 1);
    return AddMachine(std::make_unique<NetTransport>(2, CONN_TCPIP_LAN), name, true);
  }
  // A machine over the transport, opened here or by the caller.
  Machine& AddMachine(std::unique_ptr<CommTransport> t, const char* name, bool open) {
    auto m = std::make_unique<Machine>();
    std::strncpy(m->netName, name, 15);
    m->transport = std::move(t);
    m->transport->startupQueue = &m->queue;
    m->transport->phase = &m->phase;
    machines_.push_back(std::move(m));
    const int i = int(machines_.size()) - 1;
    Machine& mc = *machines_.back();
    // Its globals start from nothing.
    if (current_ >= 0) Capture(current_);
    gGame = nullptr;
    gCurPlayer = nullptr;
    gCurrentScreen = nullptr;
    gInputBlocked = 0;
    gMainWindow = os::createwindow(name, nullptr, 0, 0, 0, 0, 0, 0);
    mc.transport->gameWindow = gMainWindow;
    gComm = mc.transport.get();
    mc.net = dynamic_cast<NetTransport*>(mc.transport.get());
    gNetTransport = mc.net;
    gCommQueue = &mc.queue;
    std::memcpy(gNetPlayerName, mc.netName, 16);
    gHostStartRunning = gHostStarted = gJoinStarted = gJoinStartupBegun = 0;
    ResetModemState();
    if (open) {
      EXPECT_EQ(mc.transport->Open(), 1);
      mc.transport->SetPlayerName(name);
    }
    EXPECT_EQ(CreateGame(GAME_TYPE_STROKE), 1);
    EXPECT_EQ(SetCurrentCourse(&gGame->header, "MARVEN", 0), 1);
    SetUpNetGolfer(1);
    current_ = i;
    Capture(i);
    return mc;
  }

  static void ResetModemState() {
    gModemStatusIndex = 0;
    gModemButtonsUsable = 1;
    gModemDialInProgress = gModemCancelLock = gModemWatchdogArmed = gModemConnectionActive = 0;
    gModemWatchdogStart = 0;
    gModemStartRunning = gModemStarted = 0;
  }

  void Capture(int i) {
    Machine& m = *machines_[size_t(i)];
    m.context.Capture();
    m.phase = gCommPhase.load();
    std::memcpy(m.netName, gNetPlayerName, 16);
    m.hostRunning = gHostStartRunning;
    m.hostStarted = gHostStarted;
    m.joinStarted = gJoinStarted;
    m.joinBegun = gJoinStartupBegun;
    m.modemStatus = gModemStatusIndex;
    m.modemUsable = gModemButtonsUsable;
    m.modemDialing = gModemDialInProgress;
    m.modemLock = gModemCancelLock;
    m.modemArmed = gModemWatchdogArmed;
    m.modemActive = gModemConnectionActive;
    m.modemWatchdog = gModemWatchdogStart;
    m.modemRunning = gModemStartRunning;
    m.modemStarted = gModemStarted;
  }
  void Install(int i) {
    if (current_ == i) return;
    if (current_ >= 0) Capture(current_);
    Machine& m = *machines_[size_t(i)];
    m.context.Install();
    gCommPhase = m.phase.load();
    gCommQueue = &m.queue;
    gNetTransport = m.net;
    std::memcpy(gNetPlayerName, m.netName, 16);
    gHostStartRunning = m.hostRunning;
    gHostStarted = m.hostStarted;
    gJoinStarted = m.joinStarted;
    gJoinStartupBegun = m.joinBegun;
    gModemStatusIndex = m.modemStatus;
    gModemButtonsUsable = m.modemUsable;
    gModemDialInProgress = m.modemDialing;
    gModemCancelLock = m.modemLock;
    gModemWatchdogArmed = m.modemArmed;
    gModemConnectionActive = m.modemActive;
    gModemWatchdogStart = m.modemWatchdog;
    gModemStartRunning = m.modemRunning;
    gModemStarted = m.modemStarted;
    current_ = i;
  }
  NetTransport* T(int i) { return machines_[size_t(i)]->net; }

  // Waits (really) for a session event on machine i's transport.
  bool WaitEvent(int i, uint32_t code, uint32_t ms = 5000) {
    const uint32_t end = os::ticks() + ms;
    os::Msg m;
    while (int32_t(end - os::ticks()) > 0) {
      while (T(i)->GetEvent(&m)) {
        FreeEventParam(uint32_t(m.wp), m.lp);
        if (uint32_t(m.wp) == code) return true;
      }
      os::sleepms(2);
    }
    return false;
  }

  // The host on 127.0.0.1 and a joiner on each further address, each in
  // the host's club-house; the first `grouped` joiners are put on the tee.
  void Session(const std::vector<const char*>& joiners, int grouped) {
    Add("127.0.0.1", "Hostess");
    uint8_t address[16];
    ASSERT_EQ(T(0)->HostSession(address), 1);
    static const char* kAddr[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    for (size_t j = 0; j < joiners.size(); ++j) {
      Add(kAddr[j], joiners[j]);
      ASSERT_EQ(T(int(j + 1))->JoinSession(address), 1);
      ASSERT_TRUE(WaitEvent(0, SESSION_PEER_ADDED));
      for (int k = 0; k < 400 && !T(int(j + 1))->InSession(); ++k) os::sleepms(5);
      ASSERT_EQ(T(int(j + 1))->GetPlayerId(), uint32_t(j + 2));
    }
    for (int j = 0; j < grouped; ++j) T(0)->SendAddToGroup(uint32_t(j + 2));
    for (size_t i = 0; i < machines_.size(); ++i) {
      Install(int(i));
      SetCommPhase(i == 0 ? COMM_PHASE_HOST_CLUBHOUSE : COMM_PHASE_JOIN_CLUBHOUSE);
    }
    group_.tee.assign(1, 1);
    group_.proShop.clear();
    for (size_t j = 0; j < joiners.size(); ++j)
      (int(j) < grouped ? group_.tee : group_.proShop).push_back(uint32_t(j + 2));
  }

  // One more joiner on the address enters the host's club-house while the
  // group is what group_ holds: the host tells everybody, and gives the
  // newcomer the room as its club-house does (the Pro Shop first, then the
  // tee), built by the club-house's own BuildRoomList.
  void Arrive(const char* address, const char* name, const uint8_t* hostAddress) {
    Add(address, name);
    const int j = int(machines_.size()) - 1;
    ASSERT_EQ(T(j)->JoinSession(hostAddress), 1);
    ASSERT_TRUE(WaitEvent(0, SESSION_PEER_ADDED));
    for (int k = 0; k < 400 && !T(j)->InSession(); ++k) os::sleepms(5);
    const uint32_t id = T(j)->GetPlayerId();
    ASSERT_EQ(id, uint32_t(j + 1));
    uint8_t entry[kRoomEntrySize] = {};
    putleint(entry, id, 4);
    std::strncpy(reinterpret_cast<char*>(entry + 8), name, 15);
    T(0)->SendPlayerEntered(entry);
    group_.proShop.push_back(id);
    std::vector<RoomRow> rows;
    for (const auto* ids : {&group_.proShop, &group_.tee})
      for (uint32_t member : *ids) {
        RoomRow r;
        r.id = member;
        r.inGroup = ids == &group_.tee;
        std::strncpy(r.name, machines_[size_t(member - 1)]->netName, 15);
        rows.push_back(r);
      }
    T(0)->SendRoomList(id, BuildRoomList(rows).data());
    Install(j);
    SetCommPhase(COMM_PHASE_JOIN_CLUBHOUSE);
  }
  // The host puts the player on the tee.
  void Group(uint32_t id) {
    T(0)->SendAddToGroup(id);
    group_.proShop.erase(std::find(group_.proShop.begin(), group_.proShop.end(), id));
    group_.tee.push_back(id);
  }

  // ---- taking turns ----

  // Every body runs as its machine, one at a time; a pause of the start-up
  // or Yield() hands on to the next machine that has not finished.
  void RunMachines(const std::vector<std::function<void()>>& bodies, std::vector<int> which = {}) {
    const int n = int(bodies.size());
    if (which.empty())
      for (int i = 0; i < n; ++i) which.push_back(i);
    which_ = which;
    done_.assign(size_t(n), false);
    if (current_ >= 0) Capture(current_);
    current_ = -1;
    turn_ = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
      threads.emplace_back([this, i, &bodies] {
        WaitTurn(i);
        Install(which_[size_t(i)]);
        bodies[size_t(i)]();
        Capture(which_[size_t(i)]);
        current_ = -1;
        std::lock_guard<std::mutex> l(mu_);
        done_[size_t(i)] = true;
        PassLocked(i);
      });
    for (auto& t : threads) t.join();
  }
  void Yield() {
    const int machine = current_;
    if (machine < 0) return;
    int i = 0;
    while (which_[size_t(i)] != machine) ++i;
    Capture(machine);
    current_ = -1;
    {
      std::lock_guard<std::mutex> l(mu_);
      PassLocked(i);
    }
    // Nobody else wants the time: the network gets a moment.
    os::sleepms(1);
    WaitTurn(i);
    Install(machine);
  }
  void WaitTurn(int i) {
    std::unique_lock<std::mutex> l(mu_);
    cv_.wait(l, [&] { return turn_ == i; });
  }
  void PassLocked(int i) {
    const int n = int(done_.size());
    for (int k = 1; k <= n; ++k) {
      const int j = (i + k) % n;
      if (!done_[size_t(j)]) {
        turn_ = j;
        cv_.notify_all();
        return;
      }
    }
    turn_ = -1;
    cv_.notify_all();
  }

  // Machine's golf messages: recorded; GM_START_ROUND is handed to its game.
  void PumpGolf() {
    Machine& m = *machines_[size_t(current_)];
    os::Msg msg;
    while (os::peekmessage(&msg, gMainWindow, 0, 0, os::PM_REMOVE)) {
      if (msg.message != WM_GOLF_MESSAGE) continue;
      const uint32_t state = uint32_t(msg.wp);
      m.handled.push_back(state);
      if (state == GM_START_ROUND && gGame)
        gGame->GolfMessage(state, msg.lp);
      else if (CarriesBlock(state))
        OwnedCommBlock gone(msg.lp);
    }
  }
  bool Saw(int i, uint32_t state) {
    for (uint32_t s : machines_[size_t(i)]->handled)
      if (s == state) return true;
    return false;
  }

  // The first machines, one for each name, started the same game: each in
  // its own slot, every slot with its player's net name and id.
  void ExpectOneGameInItsOwnSlots(const std::vector<const char*>& names) {
    const int n = int(names.size());
    ASSERT_FALSE(machines_[0]->image.empty());
    for (int i = 1; i < n; ++i)
      EXPECT_EQ(machines_[size_t(i)]->image, machines_[0]->image)
          << "machine " << i + 1 << ": " << Differ(machines_[size_t(i)]->image, machines_[0]->image);
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      Install(i);
      EXPECT_EQ(gGame->localPlayer, i);
      EXPECT_TRUE(gGame->IsNetworkGame());
      EXPECT_EQ(gGame->roster->CountActive(), n);
      for (int s = 0; s < n; ++s) {
        Player* p = gGame->roster->GetPlayer(s);
        EXPECT_STREQ(p->netName, names[size_t(s)]);
        EXPECT_EQ(p->networkId, uint32_t(s + 1));
      }
    }
  }

  // The host's tee-off: the mesh first for three or four, then the start.
  std::function<void()> HostBody(bool mesh) {
    return [this, mesh] {
      Machine& me = *machines_[size_t(current_)];
      if (mesh) {
        gNetTransport->SendPeerLists();
        const uint32_t end = os::ticks() + 10000;
        bool ready = false;
        while (!ready && int32_t(end - os::ticks()) > 0) {
          os::Msg e;
          while (gNetTransport->GetEvent(&e)) {
            ready |= uint32_t(e.wp) == SESSION_ALL_READY;
            FreeEventParam(uint32_t(e.wp), e.lp);
          }
          if (!ready) Yield();
        }
        ASSERT_TRUE(ready) << "the group meshed";
      }
      me.result = StartHostedGame(group_);
      if (me.result == STARTUP_STARTED) me.image = StreamOf(gGame);
    };
  }
  // A screen's idle step, once per frame, until it reports a result (a
  // start, or a failure after its box).
  std::function<void()> ScreenBody(StartupResult (*step)()) {
    return [this, step] {
      Machine& me = *machines_[size_t(current_)];
      const uint32_t end = os::ticks() + 20000;
      while (int32_t(end - os::ticks()) > 0) {
        const StartupResult r = step();
        if (r != STARTUP_NONE) {
          me.result = r;
          if (r == STARTUP_STARTED) me.image = StreamOf(gGame);
          return;
        }
        Yield();
      }
    };
  }
  // A joiner's club-house: one start-up entry per idle step.
  std::function<void()> JoinerBody() { return ScreenBody(JoinerStartupEntry); }
  // The golf messages reach the machines' windows, which belong to the
  // test's own thread: they are taken here, after the start-ups ran, until
  // each of the machines has seen the state (or the time is up).
  void PumpFor(uint32_t state, std::vector<int> which, uint32_t limitMs = 10000) {
    const uint32_t end = os::ticks() + limitMs;
    auto all = [&] {
      for (int i : which)
        if (!Saw(i, state)) return false;
      return true;
    };
    while (!all() && int32_t(end - os::ticks()) > 0) {
      for (int i : which) {
        Install(i);
        PumpGolf();
      }
      os::sleepms(2);
    }
  }

  // After the start, a hole played together by every machine over its own
  // transport, each playing the game its start-up made (loaded into a game
  // that leaves out what is only shown, its players' shots flown to rest
  // at once), up to `maxShots` each; every machine ends with the same game.
  void PlayAHoleOnTheStartedGames(int maxShots) {
    const int n = int(machines_.size());
    for (int i = 0; i < n; ++i) ASSERT_FALSE(machines_[size_t(i)]->image.empty()) << "machine " << i + 1 << " started";
    if (current_ >= 0) Capture(current_);
    current_ = -1;
    // A round trip may take a second under the faults: the retries and
    // the keep-alive are paced to give it that.
    const uint32_t ack = gCommAckInterval, keepAlive = gCommKeepAliveInterval;
    gCommAckInterval = 250;
    gCommKeepAliveInterval = 1000;
    {
      auto transports = [this](int count) {
        std::vector<std::unique_ptr<CommTransport>> out;
        for (int i = 0; i < count; ++i) {
          Machine& m = *machines_[size_t(i)];
          // The round's machines share the process's phase, as in the
          // round tests: the harness opens the transport again, which
          // sets its phase idle, and then puts the process in the game.
          m.transport->phase = nullptr;
          m.transport->startupQueue = nullptr;
          m.net = nullptr;
          out.push_back(std::move(m.transport));
        }
        return out;
      };
      auto games = [this](int i, int count) {
        Game* g = fmtest::MakeProbe(i, count);
        const Bytes& image = machines_[size_t(i)]->image;
        RecordBuffer in(image.data(), image.size());
        EXPECT_EQ(g->LoadFromStream(&in), ERR_NONE) << "machine " << i + 1;
        return g;
      };
      PhysicsHole hole;
      NetRoundHarness h(transports, games, n);
      fmtest::PlayAHoleAlike(h, hole, roundBoxes_, maxShots);
    }
    gCommAckInterval = ack;
    gCommKeepAliveInterval = keepAlive;
  }

  // The start-up's pauses hand on to the other machines; time is the
  // system's plus what a test adds.
  struct TurnClock : StartupClock {
    NetStartup* test = nullptr;
    std::atomic<uint32_t> offset{0};
    uint32_t step = 0;  // added on every pause (time-out tests)
    // With a step the time is the test's alone.
    uint32_t Now() override { return step ? offset.load() : os::ticks() + offset.load(); }
    void Pause(uint32_t ms) override {
      (void)ms;
      offset += step;
      test->Yield();
    }
  };

  std::vector<std::unique_ptr<Machine>> machines_;
  int current_ = -1;
  std::vector<std::string> roundBoxes_;  // shown while no machine's start-up ran
  HostGroup group_;
  int boxAnswer_ = 1;
  TurnClock clock_;
  std::mutex mu_;
  std::condition_variable cv_;
  int turn_ = -1;
  std::vector<bool> done_;
  std::vector<int> which_;  // the machine of each running body
  FileSpec savedInstall_{}, savedPlayers_{};
  os::hwnd savedWindow_ = 0;
  MessageQueue* savedQueue_ = nullptr;
  MemHandle savedScorecard_ = 0;
};

TEST_F(NetStartup, ThreeMachinesMeshGatherTheGolfersAndTeeOffTogether) {
  // Alice and Bob on the tee, Cy left in the Pro Shop.
  Session({"Alice", "Bob", "Cy"}, 2);
  RunMachines({HostBody(true), JoinerBody(), JoinerBody(), JoinerBody()});
  PumpFor(GM_START_ROUND, {0, 1, 2});
  PumpFor(GM_START_ROUND, {3}, 500);  // never comes: it was not in the group

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(machines_[size_t(i)]->result, STARTUP_STARTED);
    EXPECT_TRUE(Saw(i, GM_START_ROUND));
    EXPECT_TRUE(machines_[size_t(i)]->boxes.empty());
    EXPECT_EQ(machines_[size_t(i)]->phase.load(), COMM_PHASE_IN_GAME);
  }
  // Every machine holds the same game, each its own slot.
  ExpectOneGameInItsOwnSlots({"Hostess", "Alice", "Bob"});
  // The player left in the Pro Shop was told, and left the club-house.
  EXPECT_EQ(machines_[3]->result, STARTUP_LEAVES);
  ASSERT_EQ(machines_[3]->boxes.size(), 1u);
  EXPECT_EQ(machines_[3]->boxes[0], "The group on the tee has started their round.");
  EXPECT_FALSE(Saw(3, GM_START_ROUND));
}

// Five in the club-house: Alice and Bob on the tee with the host, then Cy
// and Di come in and Di joins the group. Di learns of Bob only from the
// room the host gave it (five rows): the group of four meshes, gathers,
// starts and every one of its machines reaches the first tee.
TEST_F(NetStartup, AGroupOfFourFormedAfterAFifthPlayerCameInStarts) {
  Session({"Alice", "Bob"}, 2);
  uint8_t address[16];
  std::memcpy(address, T(0)->ListenAddress(), sizeof address);
  Arrive("127.0.0.4", "Cy", address);
  Arrive("127.0.0.5", "Di", address);
  // The room the newcomers were given holds everybody.
  ASSERT_TRUE(WaitEvent(4, SESSION_ROOM_LIST));
  Group(5);
  RunMachines({HostBody(true), JoinerBody(), JoinerBody(), JoinerBody(), JoinerBody()});
  PumpFor(GM_START_ROUND, {0, 1, 2, 4});
  for (int i : {0, 1, 2, 4}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(machines_[size_t(i)]->result, STARTUP_STARTED);
    EXPECT_TRUE(Saw(i, GM_START_ROUND));
    EXPECT_TRUE(machines_[size_t(i)]->boxes.empty());
  }
  EXPECT_EQ(machines_[3]->result, STARTUP_LEAVES) << "Cy stayed in the Pro Shop";
  for (int i : {1, 2, 4})
    EXPECT_EQ(machines_[size_t(i)]->image, machines_[0]->image) << "machine " << i + 1 << ": "
                                                               << Differ(machines_[size_t(i)]->image, machines_[0]->image);
}

TEST_F(NetStartup, AGroupOfTwoStartsWithoutAMesh) {
  Session({"Alice"}, 1);
  RunMachines({HostBody(false), JoinerBody()});
  PumpFor(GM_START_ROUND, {0, 1});
  EXPECT_EQ(machines_[0]->result, STARTUP_STARTED);
  EXPECT_EQ(machines_[1]->result, STARTUP_STARTED);
  EXPECT_TRUE(Saw(0, GM_START_ROUND));
  EXPECT_TRUE(Saw(1, GM_START_ROUND));
  EXPECT_EQ(machines_[1]->image, machines_[0]->image) << Differ(machines_[1]->image, machines_[0]->image);
}

// The round starts once on each machine for the start-up that led to it:
// the host's start given again while the round is under way (a host that
// sends it twice, or once more later) begins nothing anew anywhere.
TEST_F(NetStartup, TheHostsStartGivenAgainMidRoundStartsNothingAnew) {
  Session({"Alice", "Bob"}, 2);
  RunMachines({HostBody(true), JoinerBody(), JoinerBody()});
  PumpFor(GM_START_ROUND, {0, 1, 2});
  auto count = [this](int i, uint32_t state) {
    return std::count(machines_[size_t(i)]->handled.begin(), machines_[size_t(i)]->handled.end(), state);
  };
  for (int i = 0; i < 3; ++i) {
    Install(i);
    ASSERT_EQ(count(i, GM_CLOSE_FRONT_END), 1) << "machine " << i + 1 << " started its round";
    Game::SetCurrentPlayer(&gGame->header, 1);
    gGolfState = GM_SYNC_TURN;  // Alice's turn on the first tee
  }
  Install(0);
  gComm->BroadcastCode(gLocalPlayer, GM_START_ROUND, 0);
  const uint32_t end = os::ticks() + 10000;
  auto allTwice = [&] {
    for (int i = 0; i < 3; ++i)
      if (count(i, GM_START_ROUND) < 2) return false;
    return true;
  };
  while (!allTwice() && int32_t(end - os::ticks()) > 0) {
    for (int i = 0; i < 3; ++i) {
      Install(i);
      PumpGolf();
    }
    os::sleepms(2);
  }
  ASSERT_TRUE(allTwice());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Install(i);
    EXPECT_EQ(count(i, GM_CLOSE_FRONT_END), 1) << "the round began again";
    EXPECT_EQ(gGolfState, uint32_t(GM_SYNC_TURN));
    EXPECT_EQ(gGame->header.currentPlayer, 1);
  }
}

// A second game in one run: the group back in the club-houses after its
// round (as entering them leaves each machine) tees off again, and the
// round starts again on every machine, the host's own included.
TEST_F(NetStartup, ASecondGameInOneRunStartsItsRoundOnEveryMachine) {
  Session({"Alice"}, 1);
  auto starts = [this](int i) {
    return std::count(machines_[size_t(i)]->handled.begin(), machines_[size_t(i)]->handled.end(),
                      uint32_t(GM_CLOSE_FRONT_END));
  };
  for (int game = 1; game <= 2; ++game) {
    SCOPED_TRACE(game);
    for (int i = 0; i < 2; ++i) {
      Install(i);
      gHostStarted = gJoinStarted = gJoinStartupBegun = 0;
      SetCommPhase(i == 0 ? COMM_PHASE_HOST_CLUBHOUSE : COMM_PHASE_JOIN_CLUBHOUSE);
    }
    RunMachines({HostBody(false), JoinerBody()});
    ASSERT_EQ(machines_[0]->result, STARTUP_STARTED);
    ASSERT_EQ(machines_[1]->result, STARTUP_STARTED);
    const uint32_t end = os::ticks() + 10000;
    while ((starts(0) < game || starts(1) < game) && int32_t(end - os::ticks()) > 0) {
      for (int i = 0; i < 2; ++i) {
        Install(i);
        PumpGolf();
      }
      os::sleepms(2);
    }
    EXPECT_EQ(starts(0), game) << "the host's round";
    EXPECT_EQ(starts(1), game) << "the joiner's round";
  }
}

TEST_F(NetStartup, AMeshedGroupStartsAndPlaysAHoleAlikeUnderDelaysAndSplitReads) {
  Session({"Alice", "Bob"}, 2);
  os::NetFault f;
  f.streamDelayMs = 250;
  f.streamJitterMs = 250;
  f.splitReads = true;
  f.seed = 29;
  os::setnetfault(f);
  RunMachines({HostBody(true), JoinerBody(), JoinerBody()});
  PumpFor(GM_START_ROUND, {0, 1, 2});
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(machines_[size_t(i)]->result, STARTUP_STARTED);
    EXPECT_TRUE(Saw(i, GM_START_ROUND));
  }
  EXPECT_EQ(machines_[1]->image, machines_[0]->image) << Differ(machines_[1]->image, machines_[0]->image);
  EXPECT_EQ(machines_[2]->image, machines_[0]->image) << Differ(machines_[2]->image, machines_[0]->image);
  // Then the three play a hole, still under the faults, two shots each at
  // most, and end with the same game.
  PlayAHoleOnTheStartedGames(2);
  os::setnetfault(os::NetFault{});
}

TEST_F(NetStartup, AnInternetTournamentGroupOfOneStartsAtOnce) {
  Session({}, 0);
  Install(0);
  ASSERT_EQ(CreateGame(GAME_TYPE_NET_TOURNAMENT), 1);
  SetUpNetGolfer(1);
  clock_.step = 1000;
  RunMachines({[this] {
    machines_[0]->result = StartHostedGame(group_);
  }});
  PumpFor(GM_START_ROUND, {0});
  EXPECT_EQ(machines_[0]->result, STARTUP_STARTED);
  EXPECT_TRUE(Saw(0, GM_START_ROUND));
  // No wait at all: only the 100 ms pause before the (empty) ready round.
  EXPECT_LE(clock_.offset.load(), 2000u);
}

// A tournament group of two whose golfer, the host's or the joiner's, comes
// marked out by the game before (a shoot-out's loser): the group is two, so
// the host waits for the joiner's ready answer before it starts the round,
// and the round starts on both with both golfers in play. Tee off at once,
// as if the group were the host alone, and the joiner is still in its
// club-house when the start comes, which drops it, and never starts.
class NetStartupAfterAShootOut : public NetStartup, public testing::WithParamInterface<int> {};

TEST_P(NetStartupAfterAShootOut, ATournamentGroupWithAGolferLeftOutStartsOnBoth) {
  Session({"Alice"}, 1);
  for (int i = 0; i < 2; ++i) {
    Install(i);
    ASSERT_EQ(CreateGame(GAME_TYPE_NET_TOURNAMENT), 1);
    SetUpNetGolfer(1);
    if (i == GetParam()) gGame->roster->GetPlayer(0)->flags |= GOLFER_OUT;
  }
  RunMachines({HostBody(false), JoinerBody()});
  PumpFor(GM_START_ROUND, {0, 1});
  EXPECT_EQ(machines_[0]->result, STARTUP_STARTED);
  EXPECT_EQ(machines_[1]->result, STARTUP_STARTED);
  EXPECT_TRUE(Saw(0, GM_START_ROUND));
  EXPECT_TRUE(Saw(1, GM_START_ROUND)) << "the joiner's round never started";
  ExpectOneGameInItsOwnSlots({"Hostess", "Alice"});
}

INSTANTIATE_TEST_SUITE_P(OutOnEitherSide, NetStartupAfterAShootOut, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& i) { return i.param == 0 ? "Host" : "Joiner"; });

// A joiner that is connected to fewer players than the host reports its
// smaller count: the host shows the box, stays, and may tee off again.
TEST_F(NetStartup, ACountThatDiffersFromTheHostsGivesTheBoxAndTheHostStays) {
  Session({"Alice", "Bob"}, 2);
  // No mesh: each joiner sees only the host (2 players), the host sees 3.
  RunMachines({[this] {
                 machines_[0]->result = StartHostedGame(group_);
                 // Let the joiners' answers settle, then stop them.
                 for (int k = 0; k < 20; ++k) Yield();
               },
               [this] {
                 for (int k = 0; k < 40; ++k) {
                   JoinerStartupEntry();
                   Yield();
                 }
               },
               [this] {
                 for (int k = 0; k < 40; ++k) {
                   JoinerStartupEntry();
                   Yield();
                 }
               }});
  EXPECT_EQ(machines_[0]->result, STARTUP_STAYS);
  ASSERT_EQ(machines_[0]->boxes.size(), 1u);
  EXPECT_EQ(machines_[0]->boxes[0], "Players not setup correctly. Wait and try again or exit the Clubhouse");
  Install(0);
  EXPECT_EQ(gHostStartRunning, 0);
  EXPECT_EQ(gHostStarted, 0);
}

// ---- time-outs and bad input, the host alone with scripted joiners ----

// The host's start with the joiners' transports silent (nobody runs their
// club-house): each wait ends by its deadline on the test's clock.
TEST_F(NetStartup, TheHostGivesUpOnSilentPlayersAtItsInactivityDeadline) {
  Session({"Alice"}, 1);
  clock_.step = 100;  // each pause is as long as it says
  RunMachines({[this] { machines_[0]->result = StartHostedGame(group_); }});
  EXPECT_EQ(machines_[0]->result, STARTUP_LEAVES);
  ASSERT_EQ(machines_[0]->boxes.size(), 1u);
  EXPECT_EQ(machines_[0]->boxes[0], "Player did not respond to our game startup message");
  // Not before 60 s of silence, and not much after.
  EXPECT_GE(clock_.offset.load(), kCollectIdleMs - 200);
  EXPECT_LE(clock_.offset.load(), kCollectIdleMs + 5000);
  Install(0);
  EXPECT_EQ(gHostStartRunning, 0);
}

// Feeds a machine's start-up queue as its comm thread would.
void Feed(Machine& m, uint32_t sender, const Bytes& payload) {
  const uint32_t code = getle32(payload.data());
  const intptr_t block = MakeCommBlock(sender, payload.data(), uint32_t(payload.size()));
  m.queue.Push(code, block, 0);
}
void FeedReady(Machine& m, uint32_t code, uint32_t sender) { m.queue.Push(0, code, sender); }

Bytes Info(uint32_t count, const char* netName, uint32_t length = kPlayerInfoClubBytes) {
  Player p;
  p.InitDefaults(0, 1);
  std::strcpy(p.name, "Remote");
  std::strncpy(p.netName, netName, 15);
  RecordBuffer rec;
  p.WriteToStream(&rec);
  Bytes info;
  WritePlayerInfo(rec.Bytes().data(), count, &info);
  info.resize(length, 0);
  return info;
}

TEST_F(NetStartup, ARecordFromAStrangerOrAMalformedOneIsDroppedAndTheStartGoesOn) {
  Session({"Alice"}, 1);
  clock_.step = 100;
  Machine& host = *machines_[0];
  // The joiner (id 2) is silent; the test answers for it.
  struct Case {
    uint32_t sender;
    Bytes payload;
  };
  Bytes badCount = Info(5, "Alice");
  Bytes zeroCount = Info(0xFFFFFFFF, "Alice");
  putleint(zeroCount.data() + 4, 0, 4);
  std::vector<Case> bad = {
      {7, Info(2, "Mallory")},                        // not in the group
      {2, Info(2, "Alice", kPlayerInfoClubBytes - 1)},  // cut short
      {2, Info(2, "Alice", kPlayerInfoClubBytes + 1)},  // too long
      {2, badCount},                                 // count out of range
      {2, zeroCount},
      {2, Info(0, "Alice")},  // the modem form in the club-house
  };
  // Records whose indices are out of range: club, level, shaft, tee set,
  // golfer id, swing kind; and whose numbers are: a camera side that is no
  // number (a quiet NaN), a camera height a mile up (1760.0f), a lie point
  // that is no number.
  for (auto [at, value] : std::vector<std::pair<size_t, uint32_t>>{{900, 17},
                                                                   {901, 5},
                                                                   {906, 3},
                                                                   {914, 4},
                                                                   {4, 9999},
                                                                   {56, 11},
                                                                   {916, 0x7FC00000},
                                                                   {920, 0x44DC0000},
                                                                   {12, 0x7FC00000}}) {
    Bytes b = Info(2, "Alice");
    if (at == 4 || at == 56 || at == 916 || at == 920 || at == 12)
      putleint(b.data() + 8 + at, value, 4);
    else
      b[8 + at] = uint8_t(value);
    bad.push_back({2, b});
  }
  for (auto& c : bad) Feed(host, c.sender, c.payload);
  // Then the real record, with a name that must not reach a file, and the
  // ready answer.
  Feed(host, 2, Info(2, "..\\..\\evil"));
  FeedReady(host, STARTUP_READY, 7);  // a stranger's ready counts for nobody
  RunMachines({[this] {
    // The ready answer comes only once the set-up went out.
    machines_[0]->result = StartHostedGame(group_);
  }});
  // The stranger's ready did not start the game: the ready wait timed out.
  EXPECT_EQ(host.result, STARTUP_LEAVES);
  EXPECT_TRUE(host.boxes.empty());
  // The ready wait ran its 30 s from the last entry.
  EXPECT_GE(clock_.offset.load(), kReadyIdleMs);
  Install(0);
  // The record was taken, its name made harmless.
  Player* remote = gGame->roster->GetPlayer(1);
  EXPECT_STREQ(remote->netName, "Golfer");
  EXPECT_EQ(remote->networkId, 2u);
  EXPECT_EQ(gCommPhase.load(), COMM_PHASE_HOST_CLUBHOUSE);
  EXPECT_EQ(gHostStartRunning, 0);
}

TEST_F(NetStartup, TheHostSendsEachPlayerItsSlotAndStartsOnTheReadyAnswer) {
  Session({"Alice"}, 1);
  clock_.step = 100;
  Machine& host = *machines_[0];
  // The collection takes the record and leaves the ready answer queued
  // behind it for the ready wait.
  Feed(host, 2, Info(2, "Alice"));
  FeedReady(host, STARTUP_READY, 2);
  RunMachines({[this] { machines_[0]->result = StartHostedGame(group_); }});
  EXPECT_EQ(host.result, STARTUP_STARTED);
  EXPECT_TRUE(host.boxes.empty());
  Install(0);
  EXPECT_EQ(gCommPhase.load(), COMM_PHASE_IN_GAME);
  EXPECT_EQ(gHostStarted, 1);
  EXPECT_EQ(gInputBlocked, 1);
  // What reached the (silent) joiner's start-up queue: the request, the
  // whole 7,500-byte set-up naming slot 1, the ready query; all from 1.
  Machine& joiner = *machines_[1];
  std::vector<uint32_t> codes;
  for (int k = 0; k < 500 && codes.size() < 3; ++k) {
    os::Msg m;
    if (!joiner.queue.Pop(&m)) {
      os::sleepms(5);
      continue;
    }
    codes.push_back(m.wp ? uint32_t(m.wp) : uint32_t(m.lp));
    if (m.wp == GAME_SETUP) {
      OwnedCommBlock b(m.lp);
      EXPECT_EQ(b.sender(), 1u);
      ASSERT_EQ(b.length(), kGameSetupBytes);
      GameSetupView v;
      ASSERT_EQ(ReadGameSetup(b.payload(), b.length(), &v), 1);
      EXPECT_EQ(v.recipient, 1u);
      EXPECT_EQ(v.gameType, uint32_t(GAME_TYPE_STROKE));
      // The players' ids travel in the stream, each after its golfer; the
      // block is zero behind the stream to its last byte.
      const uint8_t* stream = b.payload() + kGameSetupHeaderBytes;
      EXPECT_EQ(getle32(stream + 822 + kGolferStreamBytes), 1u);
      EXPECT_EQ(getle32(stream + 822 + kPlayerStreamBytes + kGolferStreamBytes), 2u);
      EXPECT_TRUE(std::all_of(b.payload() + kGameSetupHeaderBytes + v.streamLength - 16,
                              b.payload() + kGameSetupHeaderBytes + v.streamLength, [](uint8_t c) { return c == 0; }));
    }
    if (m.wp == 0) {
      EXPECT_EQ(m.message, 1u);
    }
  }
  EXPECT_EQ(codes, (std::vector<uint32_t>{PLAYER_INFO_REQUEST, GAME_SETUP, STARTUP_READY_QUERY}));
}

// ---- the joiner's side ----

Bytes SetupFrom(Game* g, uint32_t recipient, uint32_t length = kGameSetupBytes) {
  RecordBuffer s;
  g->SaveToStream(&s);
  Bytes b(length, 0);
  putleint(b.data(), GAME_SETUP, 4);
  putleint(b.data() + 8, 1, 4);
  putleint(b.data() + 12, 1, 4);
  putleint(b.data() + 24, g->gameType, 4);
  putleint(b.data() + 28, recipient, 4);
  std::memcpy(b.data() + 32, s.Bytes().data(), std::min<size_t>(s.Size(), length - 32));
  return b;
}

TEST_F(NetStartup, TheJoinersWaitsEndByCancelOrTimeOutWithTheSetupBox) {
  Session({"Alice"}, 1);
  Install(0);
  gGame->roster->GetPlayer(0)->networkId = 1;
  Bytes setup = SetupFrom(gGame, 0);
  Machine& joiner = *machines_[1];
  clock_.step = 100;
  struct Case {
    const char* what;
    std::function<void()> then;  // what else is queued after the set-up
    uint32_t minMs, maxMs;
  };
  std::vector<Case> cases = {
      {"time-out", [] {}, kJoinReadyMs - 200, kJoinReadyMs + 1000},
      {"cancel", [&] { joiner.queue.Push(STARTUP_CANCEL, 0, 0); }, 0, 1000},
      // A ready query from somebody who is not the host is no query.
      {"query from a stranger", [&] { FeedReady(joiner, STARTUP_READY_QUERY, 3); }, kJoinReadyMs - 200,
       kJoinReadyMs + 1000},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    joiner.boxes.clear();
    Feed(joiner, 1, setup);
    c.then();
    clock_.offset = 0;
    RunMachines({[&] { joiner.result = JoinerStartupEntry(); }}, {1});
    EXPECT_EQ(joiner.result, STARTUP_LEAVES);
    ASSERT_EQ(joiner.boxes.size(), 1u);
    EXPECT_EQ(joiner.boxes[0], "The Game Setup Failed");
    EXPECT_GE(clock_.offset.load(), c.minMs);
    EXPECT_LE(clock_.offset.load(), c.maxMs);
  }
}

TEST_F(NetStartup, BadGameSetupsAndWrongSendersAreRefusedWithTheSetupBox) {
  Session({"Alice"}, 1);
  Install(0);
  Bytes good = SetupFrom(gGame, 1);
  struct Case {
    const char* what;
    uint32_t sender;
    Bytes payload;
  };
  std::vector<Case> cases;
  cases.push_back({"from a joiner, not the host", 3, good});
  Bytes b = good;
  putleint(b.data() + 24, 5, 4);
  cases.push_back({"saved-shot type", 1, b});
  b = good;
  putleint(b.data() + 24, 99, 4);
  cases.push_back({"unknown type", 1, b});
  b = good;
  putleint(b.data() + 28, 4, 4);
  cases.push_back({"recipient out of range", 1, b});
  cases.push_back({"cut inside the stream", 1, Bytes(good.begin(), good.begin() + 60)});
  b = good;
  b.resize(kGameSetupBytes + 1);
  cases.push_back({"too long", 1, b});
  b = good;
  for (size_t k = 32; k < b.size(); ++k) b[k] = 0xFF;
  cases.push_back({"garbage stream", 1, b});
  Machine& joiner = *machines_[1];
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    joiner.boxes.clear();
    Feed(joiner, c.sender, c.payload);
    RunMachines({[&] { joiner.result = JoinerStartupEntry(); }}, {1});
    EXPECT_EQ(joiner.result, STARTUP_LEAVES);
    ASSERT_EQ(joiner.boxes.size(), 1u);
    EXPECT_EQ(joiner.boxes[0], "The Game Setup Failed");
  }
}

// A set-up whose golfers' indices are in range starts once the host asks;
// one with a golfer's club past the putter or its level past custom is
// refused at once, however the host asks.
TEST_F(NetStartup, AGameSetupWithAGolferOutOfRangeIsRefused) {
  Session({"Alice"}, 1);
  Install(0);
  gGame->roster->GetPlayer(0)->networkId = 1;
  const Bytes good = SetupFrom(gGame, 1);
  struct Case {
    const char* what;
    size_t at;  // the host golfer's byte (slot 0), or none
    uint8_t value;
    StartupResult result;
  } cases[] = {{"in range", 0, 0, STARTUP_STARTED},
               {"club past the putter", 900, 17, STARTUP_LEAVES},
               {"level past custom", 901, 9, STARTUP_LEAVES}};
  Machine& joiner = *machines_[1];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    joiner.boxes.clear();
    Bytes b = good;
    if (c.at) b[kGameSetupHeaderBytes + 822 + c.at] = c.value;
    Feed(joiner, 1, b);
    FeedReady(joiner, STARTUP_READY_QUERY, 1);
    RunMachines({[&] { joiner.result = JoinerStartupEntry(); }}, {1});
    EXPECT_EQ(joiner.result, c.result);
    if (c.result == STARTUP_LEAVES) {
      ASSERT_EQ(joiner.boxes.size(), 1u);
      EXPECT_EQ(joiner.boxes[0], "The Game Setup Failed");
    }
    Install(1);
    DiscardStartupEntries(gCommQueue);
    SetCommPhase(COMM_PHASE_JOIN_CLUBHOUSE);
  }
}

// ---- the records ----

TEST(StartupRecords, PlayerInfoIsTakenOnlyAtItsTwoSizesWithACountOfOneToFour) {
  Bytes golfer(kGolferStreamBytes, 0x5A);
  Bytes club, modem;
  WritePlayerInfo(golfer.data(), 3, &club);
  WritePlayerInfo(golfer.data(), 0, &modem);
  ASSERT_EQ(club.size(), kPlayerInfoClubBytes);
  ASSERT_EQ(modem.size(), kPlayerInfoModemBytes);
  PlayerInfoView v;
  ASSERT_EQ(ReadPlayerInfo(club.data(), uint32_t(club.size()), &v), 1);
  EXPECT_EQ(v.count, 3u);
  EXPECT_EQ(v.golfer, club.data() + 8);
  ASSERT_EQ(ReadPlayerInfo(modem.data(), uint32_t(modem.size()), &v), 1);
  EXPECT_EQ(v.golfer, modem.data() + 4);
  EXPECT_EQ(modem.back(), 0);
  for (uint32_t count : {0u, 5u, 0x80000000u}) {
    putleint(club.data() + 4, count, 4);
    EXPECT_EQ(ReadPlayerInfo(club.data(), uint32_t(club.size()), &v), 0) << count;
  }
  for (uint32_t len : {0u, 4u, 928u, 930u, 932u, 934u}) {
    Bytes b(len + 4, 0);
    if (len >= 4) putleint(b.data(), PLAYER_INFO, 4);
    EXPECT_EQ(ReadPlayerInfo(b.data(), len, &v), 0) << len;
  }
}

TEST(StartupRecords, CallerNameIsCutTo15AndTerminated) {
  struct Case {
    Bytes bytes;
    int ok;
    const char* name;
  };
  auto make = [](const std::string& text, bool nul) {
    Bytes b(4 + text.size() + (nul ? 1 : 0), 0);
    putleint(b.data(), STARTUP_CALLER_NAME, 4);
    if (!text.empty()) std::memcpy(b.data() + 4, text.data(), text.size());
    return b;
  };
  std::vector<Case> cases = {
      {make("Ann", true), 1, "Ann"},
      {make("ABCDEFGHIJKLMNOPQRSTUVWXYZ", false), 1, "ABCDEFGHIJKLMNO"},
      {make("Zed", false), 1, "Zed"},
      {make("", false), 0, ""},
      {Bytes{1, 2, 3, 4, 'x'}, 0, ""},
  };
  for (auto& c : cases) {
    char name[16];
    std::memset(name, 'Q', sizeof name);
    EXPECT_EQ(ReadCallerName(c.bytes.data(), uint32_t(c.bytes.size()), name), c.ok);
    if (c.ok) {
      EXPECT_STREQ(name, c.name);
    }
  }
}

// A name another machine sends is kept as its player typed it, digits and
// punctuation included; one that no golfer's name field takes becomes
// "Golfer".
TEST(StartupRecords, RemoteNamesThatCouldNameAFileAreReplaced) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Alice", "Alice"},       {"Player 1", "Player 1"}, {"Jo-Ann", "Jo-Ann"}, {"J.R. Smith", "J.R. Smith"},
      {"Ren\xe9" "e", "Ren\xe9" "e"}, {"../etc", "Golfer"},     {"a/b", "Golfer"},    {"a\\b", "Golfer"},
      {"a:b", "Golfer"},        {"x..y", "Golfer"},       {"", "Golfer"},       {"   ", "Golfer"},
      {"tab\tin", "Golfer"},     {"Operator", "Golfer"},   {"o p e r a t o r", "Golfer"},
  };
  for (const Case& c : cases) {
    char name[16] = {};
    std::strncpy(name, c.in, 15);
    MakeRemoteNameSafe(name);
    EXPECT_STREQ(name, c.out) << c.in;
  }
}

}  // namespace

// ---- the modem pair ----

// The host (machine 0, "Hostess") and the caller (machine 1, "Caller") in
// one call on the virtual telephone exchange, over their real
// ModemTransports, each in its modem screen's phase.
class NetStartupOverModem : public NetStartup {
 protected:
  void SetUp() override {
    exchange_.emplace(dir_.path(), "5550177");
    NetStartup::SetUp();
  }
  void TearDown() override {
    NetStartup::TearDown();
    gModemStartRunning = gModemStarted = 0;
    std::memset(gModemCallerName, 0, sizeof gModemCallerName);
    exchange_.reset();
  }

  void Call() {
    auto host = std::make_unique<ModemTransport>();
    auto caller = std::make_unique<ModemTransport>();
    ModemTransport* h = host.get();
    ModemTransport* c = caller.get();
    AddMachine(std::move(host), "Hostess", false);
    AddMachine(std::move(caller), "Caller", false);
    ASSERT_TRUE(fmtest::ConnectModemPair(*h, *c, "555-0177"));
    h->SetPlayerName("Hostess");
    c->SetPlayerName("Caller");
    Install(0);
    SetCommPhase(COMM_PHASE_MODEM_HOST);
    Install(1);
    SetCommPhase(COMM_PHASE_MODEM_CALLER);
  }

  // The host's modem screen once the call is up: the hello, then the start
  // from the caller's name (or from `nameSent` in its place).
  std::function<void()> ModemHostBody(const Bytes* nameSent = nullptr) {
    return [this, nameSent] {
      Machine& me = *machines_[size_t(current_)];
      gComm->SendCodeTo(2, STARTUP_HOST_HELLO, 1);
      const uint32_t end = os::ticks() + 20000;
      while (int32_t(end - os::ticks()) > 0) {
        os::Msg m;
        if (gCommQueue->Pop(&m)) {
          if (uint32_t(m.wp) == STARTUP_CALLER_NAME) {
            intptr_t block = m.lp;
            if (nameSent) {
              OwnedCommBlock real(m.lp);
              block = MakeCommBlock(real.sender(), nameSent->data(), uint32_t(nameSent->size()));
            }
            me.result = StartModemGame(block);
            if (me.result == STARTUP_STARTED) me.image = StreamOf(gGame);
            return;
          }
          MessageQueue gone;
          gone.Push(m.wp, m.lp, m.message);
          DiscardStartupEntries(&gone);
        }
        Yield();
      }
    };
  }
  // The caller's modem screen: one start-up entry per idle step.
  std::function<void()> ModemCallerBody() { return ScreenBody(CallerEntry); }
  static StartupResult CallerEntry() {
    os::Msg m;
    if (!gCommQueue->Pop(&m)) return STARTUP_NONE;
    switch (uint32_t(m.wp)) {
      case STARTUP_HOST_HELLO:
        ModemCallerHello(uint32_t(m.lp));
        return STARTUP_NONE;
      case PLAYER_INFO_REQUEST:
        ModemCallerPlayerInfo(uint32_t(m.lp));
        return STARTUP_NONE;
      case GAME_SETUP:
        return ModemCallerGameSetup(m.lp);
    }
    MessageQueue gone;
    gone.Push(m.wp, m.lp, m.message);
    DiscardStartupEntries(&gone);
    return STARTUP_NONE;
  }

  // Both machines started on the same game, each in its own slot, the
  // host naming the caller as shown.
  void ExpectBothStarted(const char* callerShownAs) {
    PumpFor(GM_START_ROUND, {0, 1}, 20000);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(machines_[size_t(i)]->result, STARTUP_STARTED);
      EXPECT_TRUE(Saw(i, GM_START_ROUND));
      EXPECT_TRUE(machines_[size_t(i)]->boxes.empty()) << machines_[size_t(i)]->boxes.front();
      EXPECT_EQ(machines_[size_t(i)]->phase.load(), COMM_PHASE_IN_GAME);
    }
    ExpectOneGameInItsOwnSlots({"Hostess", "Caller"});
    EXPECT_STREQ(gModemCallerName, callerShownAs);
  }

  fmtest::TempDir dir_{"fm-modem-startup"};
  std::optional<fmtest::ExchangeEnvironment> exchange_;
};

// Host hello, the caller's name, each golfer record, the game set-up and
// the ready answer cross the line, and both machines start the round.
TEST_F(NetStartupOverModem, TheHostAndTheCallerTradeGolfersAndStartTogether) {
  Call();
  RunMachines({ModemHostBody(), ModemCallerBody()});
  ExpectBothStarted("Caller");
}

// A caller name of 30 characters with no end: the host keeps the first 15
// and the start goes on.
TEST_F(NetStartupOverModem, ACallerNameOver15CharactersIsCutAndTheStartGoesOn) {
  Call();
  const char* longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD";
  Bytes name(4 + std::strlen(longName));
  putle32(name.data(), STARTUP_CALLER_NAME);
  std::memcpy(name.data() + 4, longName, std::strlen(longName));
  RunMachines({ModemHostBody(&name), ModemCallerBody()});
  ExpectBothStarted("ABCDEFGHIJKLMNO");
}

// The modem screen's pump on both machines of a call: the host from the
// moment its call came up (its connect thread's hello), the caller from the
// moment it was connected. Neither machine has a screen up, so leaving for
// the main menu shows as the comm phase gone idle, a reset as the phase
// kept with the screen's state cleared.
class ModemScreenPump : public NetStartupOverModem {
 protected:
  // The host's side by hand, as a machine's body: the hello, the request
  // for the golfer once the caller's name came; true when the golfer came
  // (within 20 s).
  bool AskForTheCallersGolfer() {
    gComm->SendCodeTo(2, STARTUP_HOST_HELLO, 1);
    const uint32_t end = os::ticks() + 20000;
    while (int32_t(end - os::ticks()) > 0) {
      os::Msg m;
      if (gCommQueue->Pop(&m)) {
        if (uint32_t(m.wp) == STARTUP_CALLER_NAME) gComm->SendCodeTo(2, PLAYER_INFO_REQUEST, 0);
        const bool golferCame = uint32_t(m.wp) == PLAYER_INFO;
        FreeStartupEntry(m);
        if (golferCame) return true;
      }
      Yield();
    }
    return false;
  }
  // Frames of the pump until the machine is in the game or the pump reset
  // or left the screen; `each` runs before every frame and returns true when
  // what it did (a button) ended the screen's start-up as the pump would.
  std::function<void()> PumpBody(bool host, std::function<bool()> each = nullptr) {
    return [this, host, each] {
      Machine& me = *machines_[size_t(current_)];
      if (host) gComm->SendCodeTo(2, STARTUP_HOST_HELLO, 1);
      auto record = [&](int32_t before) {
        if (gModemStatusIndex != before) me.statuses.push_back(gModemStatusIndex);
      };
      const uint32_t end = os::ticks() + 30000;
      while (int32_t(end - os::ticks()) > 0) {
        int32_t before = gModemStatusIndex;
        const bool ended = each && each();
        record(before);
        before = gModemStatusIndex;
        const int r = ended ? 0 : ModemStartupPump();
        record(before);
        if (gCommPhase == COMM_PHASE_IN_GAME && (host ? gModemStarted != 0 : gModemCancelLock != 0)) {
          me.result = STARTUP_STARTED;
          me.image = StreamOf(gGame);
          return;
        }
        if (r == 0) {
          me.result = gCommPhase == COMM_PHASE_IDLE ? STARTUP_MAIN_MENU : STARTUP_RESET;
          // What the reset queued is shown on the next frames.
          for (int k = 0; k < 4; ++k) {
            before = gModemStatusIndex;
            ModemStartupPump();
            record(before);
          }
          return;
        }
        Yield();
      }
    };
  }
  bool Showed(int i, int32_t status) {
    for (int32_t s : machines_[size_t(i)]->statuses)
      if (s == status) return true;
    return false;
  }
  // The screen's state after a reset: ready to host or dial again, the
  // status line at `status` (a lost line shows it after the reset's own;
  // -1: either, when the start may or may not have begun).
  void ExpectReset(int i, int32_t status = MODEM_STATUS_WAITING) {
    SCOPED_TRACE(i);
    Machine& m = *machines_[size_t(i)];
    EXPECT_EQ(m.result, STARTUP_RESET);
    EXPECT_NE(m.phase.load(), COMM_PHASE_IDLE);
    EXPECT_EQ(m.modemLock, 0);
    EXPECT_EQ(m.modemArmed, 0);
    EXPECT_EQ(m.modemActive, 0);
    EXPECT_EQ(m.modemUsable, 1);
    if (status < 0)
      EXPECT_TRUE(m.modemStatus == MODEM_STATUS_WAITING || m.modemStatus == MODEM_STATUS_LOST) << m.modemStatus;
    else
      EXPECT_EQ(m.modemStatus, status);
  }
  // The line as a hang-up leaves it: the machine's transport closed, as
  // StopComm closes it in the program (here the test owns the transport).
  void HangUp(int i) { machines_[size_t(i)]->transport->Close(); }
};

// Hello, name, golfer records, set-up and ready through both pumps; the
// caller's Cancel is locked from the host's request on, the watchdog armed.
TEST_F(ModemScreenPump, BothPumpsRunTheStartUpIntoTheGame) {
  Call();
  RunMachines({PumpBody(true), PumpBody(false)});
  ExpectBothStarted("Caller");
  // Both sides say the game is starting while they wait for each other.
  EXPECT_TRUE(Showed(0, MODEM_STATUS_STARTING));
  EXPECT_TRUE(Showed(1, MODEM_STATUS_CONNECTED));
  EXPECT_TRUE(Showed(1, MODEM_STATUS_STARTING));
  EXPECT_EQ(machines_[1]->modemLock, 1);
  EXPECT_EQ(machines_[1]->modemArmed, 1);
}

// Cancel once the host has asked for the caller's golfer does nothing: the
// line stays and the start-up goes on to the game.
TEST_F(ModemScreenPump, CancelAfterTheGolferRequestIsIgnored) {
  Call();
  bool pressed = false;
  auto press = [&] {
    if (gModemCancelLock && !pressed) {
      pressed = true;
      CommTransport* before = gComm;
      OnModemCancel();
      EXPECT_EQ(gComm, before);
      EXPECT_NE(gModemStatusIndex.load(), MODEM_STATUS_CANCELING);
    }
    return false;
  };
  RunMachines({PumpBody(true), PumpBody(false, press)});
  EXPECT_TRUE(pressed);
  ExpectBothStarted("Caller");
}

// Cancel before the request, on either side and at each step of the call
// it is pressed at: the pressing side resets at once; its line goes, and the
// other side shows "Communications Lost! Please try again." and resets too.
TEST_F(ModemScreenPump, CancelBeforeTheRequestResetsAndTheOtherSideSeesTheCallEnd) {
  struct Case {
    const char* name;
    int presser;          // 0 host, 1 caller
    int32_t afterStatus;  // pressed once the presser showed this
  };
  const Case cases[] = {
      {"caller, connected", 1, MODEM_STATUS_CONNECTED},
      {"host, call answered", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call();
    if (HasFatalFailure()) return;
    bool pressed = false;
    auto press = [&, c] {
      const bool due = c.afterStatus < 0 ? true : gModemStatusIndex == c.afterStatus;
      if (pressed || !due) return false;
      pressed = true;
      OnModemCancel();
      EXPECT_EQ(gComm, nullptr);
      HangUp(current_);
      return true;
    };
    std::vector<std::function<void()>> bodies = {PumpBody(true), PumpBody(false)};
    bodies[size_t(c.presser)] = PumpBody(c.presser == 0, press);
    RunMachines(bodies);
    EXPECT_TRUE(pressed);
    // The other side may have begun its start when the line went.
    ExpectReset(c.presser);
    ExpectReset(1 - c.presser, -1);
    EXPECT_TRUE(Showed(c.presser, MODEM_STATUS_CANCELING));
    const Machine& other = *machines_[size_t(1 - c.presser)];
    ASSERT_FALSE(other.boxes.empty());
    EXPECT_EQ(other.boxes.back(), "Communications Lost! Please try again.");
    EXPECT_TRUE(machines_[size_t(c.presser)]->boxes.empty());
    TearDown();
    SetUp();
  }
}

// The host hangs up after the caller's golfer went out: the caller's
// start-up ends with the box and the modem screen, before any watchdog.
TEST_F(ModemScreenPump, ACallThatDiesDuringTheStartUpEndsWithTheBoxOnTheModemScreen) {
  Call();
  auto host = [this] {
    if (AskForTheCallersGolfer()) HangUp(current_);
  };
  RunMachines({host, PumpBody(false)});
  ExpectReset(1);
  ASSERT_FALSE(machines_[1]->boxes.empty());
  EXPECT_EQ(machines_[1]->boxes.back(), "Communications Lost! Please try again.");
}

// The caller's line dies while it waits for the host's ready query: both
// sides show the box; the caller, its game set up, goes back to the main
// menu, and the host, its set-up gone out, resets with the lost status.
TEST_F(ModemScreenPump, ALineLostInTheReadyWaitResetsTheHostAndSendsTheCallerToTheMainMenu) {
  Call();
  bool injected = false;
  auto lose = [&] {
    if (injected || !gModemCancelLock) return false;
    // The set-up first, then the lost line behind it.
    const uint32_t end = os::ticks() + 20000;
    os::Msg m;
    while (int32_t(end - os::ticks()) > 0) {
      if (gCommQueue->Pop(&m)) {
        if (uint32_t(m.wp) == GAME_SETUP) break;
        FreeStartupEntry(m);
      }
      Yield();
    }
    EXPECT_EQ(uint32_t(m.wp), GAME_SETUP);
    if (uint32_t(m.wp) != GAME_SETUP) return false;
    injected = true;
    gCommQueue->PushFront(GM_CONNECTION_LOST, 0, 0);
    gCommQueue->PushFront(m.wp, m.lp, m.message);
    return false;
  };
  auto caller = PumpBody(false, lose);
  auto callerThenHangUp = [this, caller] {
    caller();
    HangUp(current_);
  };
  RunMachines({PumpBody(true), callerThenHangUp});
  ASSERT_TRUE(injected);
  ExpectReset(0, MODEM_STATUS_LOST);
  EXPECT_EQ(machines_[1]->result, STARTUP_MAIN_MENU);
  EXPECT_EQ(machines_[1]->phase.load(), COMM_PHASE_IDLE);
  for (int i = 0; i < 2; ++i) {
    ASSERT_FALSE(machines_[size_t(i)]->boxes.empty());
    EXPECT_EQ(machines_[size_t(i)]->boxes.back(), "Communications Lost! Please try again.");
  }
}

// A caller without the host's course gives it up at the disc prompt: the
// host shows that its opponent lacks the course and both reset.
TEST_F(ModemScreenPump, ACallerWithoutTheCourseGivesTheHostTheCourseBox) {
  Call();
  // The host's game names a course that is installed nowhere.
  Install(0);
  std::strcpy(gGame->header.courseEntry.folder, "NOCOURSE");
  boxAnswer_ = 0;  // the prompt's Cancel
  RunMachines({PumpBody(true), PumpBody(false)});
  ExpectReset(0);
  ExpectReset(1);
  ASSERT_FALSE(machines_[0]->boxes.empty());
  EXPECT_EQ(machines_[0]->boxes.back(), "Your opponent does not have the course CD you selected.");
  ASSERT_FALSE(machines_[1]->boxes.empty());
  EXPECT_NE(machines_[1]->boxes.front().find("Championship Course Disc"), std::string::npos);
}

// The caller's watchdog: armed by the host's request, quiet up to 90 s, and
// then the box and the main menu even though the host is still there.
TEST_F(ModemScreenPump, TheWatchdogGivesUpNinetySecondsAfterTheRequest) {
  Call();
  // The start-up's time is the test's alone from here.
  clock_.offset = 1000;
  clock_.step = 1;
  auto host = [this] { AskForTheCallersGolfer(); };
  int stage = 0;
  auto time = [&] {
    if (!gModemWatchdogArmed) return false;
    if (stage == 0) {
      clock_.offset += kModemWatchdogMs - 50;  // just short of it
      stage = 1;
    } else if (stage == 1) {
      EXPECT_TRUE(machines_[size_t(current_)]->boxes.empty());
      clock_.offset += 1000;
      stage = 2;
    }
    return false;
  };
  RunMachines({host, PumpBody(false, time)});
  EXPECT_EQ(stage, 2);
  Machine& c = *machines_[1];
  EXPECT_EQ(c.result, STARTUP_MAIN_MENU);
  ASSERT_EQ(c.boxes.size(), 1u);
  EXPECT_EQ(c.boxes[0], "We were unable to startup your game.");
  EXPECT_EQ(c.modemArmed, 0);
}

// The host leaving the start-up (player 1) sends the caller to the main
// menu with its box; a player 2 leaving is the host's business elsewhere.
TEST_F(ModemScreenPump, TheHostLeavingSendsTheCallerToTheMainMenu) {
  Call();
  Install(1);
  gCommQueue->Push(GM_PLAYER_LEFT, 1, 0);
  Install(0);
  gCommQueue->Push(GM_PLAYER_LEFT, 2, 0);
  auto host = [] {
    for (int k = 0; k < 5; ++k) EXPECT_EQ(ModemStartupPump(), 1);
  };
  RunMachines({host, PumpBody(false)});
  EXPECT_EQ(machines_[1]->result, STARTUP_MAIN_MENU);
  ASSERT_EQ(machines_[1]->boxes.size(), 1u);
  EXPECT_EQ(machines_[1]->boxes[0], "The game host canceled the game!");
  EXPECT_TRUE(machines_[0]->boxes.empty());
  EXPECT_EQ(machines_[0]->phase.load(), COMM_PHASE_MODEM_HOST);
}

// The dial thread's line results: each shows its box (or none) and resets
// the screen, leaves for the main menu or does nothing.
TEST_F(ModemScreenPump, LineResultsShowTheirBoxAndResetOrLeave) {
  struct Case {
    int32_t result;
    const char* box;  // null: none
    StartupResult then;
  };
  const Case cases[] = {
      {3, "No dial tone detected.", STARTUP_RESET},
      {MODEM_RESULT_DISCONNECTED, "We are unable to connect with the other computer.", STARTUP_RESET},
      {MODEM_RESULT_BUSY, "Phone number busy. Try again later", STARTUP_RESET},
      {MODEM_RESULT_NO_ANSWER, "No answer. Try again later.", STARTUP_RESET},
      {MODEM_RESULT_DIAL_REFUSED, "Unable to dial.", STARTUP_RESET},
      {MODEM_RESULT_REQUEST_FAILED, "Error initializing modem.", STARTUP_MAIN_MENU},
      {MODEM_RESULT_READY, nullptr, STARTUP_NONE},
      {MODEM_RESULT_CANCELLED, nullptr, STARTUP_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    AddMachine(std::make_unique<ModemTransport>(), "Caller", false);
    SetCommPhase(COMM_PHASE_MODEM_CALLER);
    gModemDialInProgress = 1;
    gModemButtonsUsable = 0;
    gModemConnectionActive = 1;
    gModemStatusIndex = MODEM_STATUS_DIALING;
    gCommQueue->Push(STARTUP_LINE_RESULT, c.result, 0);
    const int r = ModemStartupPump();
    for (int k = 0; k < 4; ++k) ModemStartupPump();
    Machine& m = *machines_.back();
    Capture(current_);
    EXPECT_EQ(m.modemDialing, 0);
    if (c.box) {
      ASSERT_EQ(m.boxes.size(), 1u);
      EXPECT_EQ(m.boxes[0], c.box);
      EXPECT_EQ(r, 0);
    } else {
      EXPECT_TRUE(m.boxes.empty());
    }
    switch (c.then) {
      case STARTUP_RESET:
        EXPECT_EQ(m.phase.load(), COMM_PHASE_MODEM_CALLER);
        EXPECT_EQ(m.modemUsable, 1);
        EXPECT_EQ(m.modemActive, 0);
        EXPECT_EQ(m.modemStatus, MODEM_STATUS_WAITING);
        break;
      case STARTUP_MAIN_MENU:
        EXPECT_EQ(m.phase.load(), COMM_PHASE_IDLE);
        break;
      default:
        // READY keeps the status line; anything else puts "Waiting..." up.
        EXPECT_EQ(m.phase.load(), COMM_PHASE_MODEM_CALLER);
        EXPECT_EQ(m.modemActive, 1);
        EXPECT_EQ(m.modemStatus, c.result == MODEM_RESULT_READY ? MODEM_STATUS_DIALING : MODEM_STATUS_WAITING);
        break;
    }
    TearDown();
    SetUp();
  }
}
