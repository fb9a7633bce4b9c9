// Network rounds of two and three machines in one process, over the
// loopback transport and again over real network transports on 127.0.0.1,
// .2 and .3: the barriers and their retries, the keep-alive, the leavers,
// the shot played in step from its message and the position check after
// it, the shared wind, a hole played out under a faulty network; and the
// shot and position readers.
#include "round/game/net_round.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/audio/game_audio.h"
#include "app/util/app_globals.h"
#include "course/anim/anim_list.h"
#include "course/view/game_view.h"
#include "lib/sys/byteorder.h"
#include "os/message.h"
#include "os/msgbox.h"
#include "os/socket.h"
#include "app/util/registry.h"
#include "net/modem_transport.h"
#include "net/tapi_mgr.h"
#include "os/phone_line.h"
#include "os/settings.h"
#include "round/files/record_buffer.h"
#include "round/game/match_modes.h"
#include "round/physics/flight.h"
#include "round/physics/physics_testing.h"
#include "roundui/chat_window.h"
#include "roundui/commentary/commentary.h"
#include "roundui/commentary/predicates.h"
#include "roundui/screen_root.h"
#include "tests/support/modem_call.h"
#include "tests/support/net_hole.h"
#include "tests/support/net_round_harness.h"
#include "tests/support/net_transport_factory.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unless_done.h"
#include "tests/support/laid_bytes.h"

namespace {

using fmtest::PutWord;

// A machine's records travel whole: every global of them (the shot ball
// included, with the fields a ball-state assignment would keep) comes back
// as it was captured, and a reset clears them.
TEST(MachineRecords, AContextSwapsEveryGlobalOfTheMachineWholeAndAResetClearsThem) {
  NetRoundContext before;
  before.Capture();
  ResetRoundState();
  Game game;
  PhysicsHole hole;
  gGame = &game;
  gCurPlayer = &hole.player;
  gMainWindow = os::hwnd(7);
  gChatInputOpen = 1;
  gInputBlocked = 1;
  gGolfState = GM_TAKE_TURN;
  gLocalNetworkId = 3;
  gLocalPlayer = 2;
  gAckTimer = 0x717;
  gKeepAliveArmed = 1;
  gAimPoint = {1.0f, 2.0f, 3.0f};
  gShotBall.Init();
  gShotBall.position = {4.0f, 5.0f, 6.0f};
  gShotBall.rimContacts = 2;  // kept by an assignment, carried by the swap
  gShotBall.swingResult = -1;
  NetRoundContext first;
  first.Capture();

  ResetRoundState();
  gAppMachine = AppMachine{};
  EXPECT_EQ(gGame, nullptr);
  EXPECT_EQ(gCurPlayer, nullptr);
  EXPECT_EQ(gGolfState, 0u);
  EXPECT_EQ(gAckTimer, 0u);
  EXPECT_EQ(gInputBlocked, 0);
  EXPECT_EQ(gAimPoint, (Vec3{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(gShotBall.rimContacts, 0u);
  gGolfState = GM_SHOT_DONE;
  NetRoundContext second;
  second.Capture();

  first.Install();
  EXPECT_EQ(gGame, &game);
  EXPECT_EQ(gCurPlayer, &hole.player);
  EXPECT_EQ(gMainWindow, os::hwnd(7));
  EXPECT_EQ(gChatInputOpen, 1);
  EXPECT_EQ(gInputBlocked, 1);
  EXPECT_EQ(gGolfState, uint32_t(GM_TAKE_TURN));
  EXPECT_EQ(gLocalNetworkId, 3u);
  EXPECT_EQ(gLocalPlayer, 2u);
  EXPECT_EQ(gAckTimer, 0x717u);
  EXPECT_EQ(gKeepAliveArmed, 1);
  EXPECT_EQ(gAimPoint, (Vec3{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(gShotBall.position, (Vec3{4.0f, 5.0f, 6.0f}));
  EXPECT_EQ(gShotBall.rimContacts, 2u);
  EXPECT_EQ(gShotBall.swingResult, -1);
  second.Install();
  EXPECT_EQ(gGolfState, uint32_t(GM_SHOT_DONE));
  EXPECT_EQ(gShotBall.rimContacts, 0u);
  before.Install();
}

using fmtest::kProbeNames;
using fmtest::MakeProbe;
using fmtest::PlayAHoleAlike;
using fmtest::Probe;
using fmtest::ProbeGame;
using fmtest::ShotPlayer;

// The comm timing settings kept for a test's while, and the boxes it
// showed.
struct RoundSettings {
  RoundSettings()
      : saved{gCommAckInterval, gCommAckRetries, gCommKeepAliveInterval, gCommKeepAliveLimit} {
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes.push_back(text ? text : "");
      return 1;
    });
  }
  ~RoundSettings() {
    os::setmessageboxcapture({});
    gCommAckInterval = saved[0];
    gCommAckRetries = saved[1];
    gCommKeepAliveInterval = saved[2];
    gCommKeepAliveLimit = saved[3];
  }
  std::vector<uint32_t> saved;
  std::vector<std::string> boxes;
};

// The transports a round runs over.
enum class Over { loopback, sockets };
void PrintTo(Over o, std::ostream* out) { *out << (o == Over::sockets ? "sockets" : "loopback"); }

class NetRound : public testing::TestWithParam<Over> {
 protected:
  static TransportFactory Transports() {
    return GetParam() == Over::sockets ? TransportFactory(fmtest::MakeNetTransports) : MakeLoopbackTransports;
  }
  // Machine leaver's connections close, as when its program ends: over
  // sockets every other machine sees it go; the loopback plays it as the
  // host's drop, which both ends see.
  static void ConnectionsClose(NetRoundHarness& h, int leaver) {
    if (GetParam() == Over::sockets)
      h.As(leaver, [&] { static_cast<NetTransport*>(h.At(leaver).transport.get())->LeaveSession(); });
    else
      h.As(0, [&] { h.At(0).transport->DropPlayer(uint32_t(leaver + 1)); });
  }
  void SetUp() override {
    // The same counts as in play, at a pace a test can wait for.
    gCommAckInterval = 10;
    gCommKeepAliveInterval = 10;
  }
  static void PostTo(NetRoundHarness& h, int i, uint32_t state, intptr_t data = 0) {
    os::postmessage(h.At(i).window, WM_GOLF_MESSAGE, state, os::lparam(data));
  }
  static void PostAll(NetRoundHarness& h, uint32_t state) {
    for (int i = 0; i < h.Count(); ++i) PostTo(h, i, state);
  }
  bool Boxed(const std::string& text) const {
    for (const std::string& b : boxes)
      if (b == text) return true;
    return false;
  }

  RoundSettings settings_;
  std::vector<std::string>& boxes = settings_.boxes;
};

// Every machine reaches the turn; the owner goes on once all have answered.
TEST_P(NetRound, TurnBarrierCompletesOnTheOwnerWhenEveryMachineHasReachedIt) {
  for (int machines : {2, 3}) {
    SCOPED_TRACE(machines);
    NetRoundHarness h(Transports(), MakeProbe, machines);
    PostAll(h, GM_SYNC_TURN);
    ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(0, GM_TURN_READY) == 1; }));
    h.PumpFor(30);
    EXPECT_EQ(h.Handled(0, GM_TURN_READY), 1);
    for (int i = 1; i < machines; ++i) {
      EXPECT_EQ(h.Handled(i, GM_TURN_READY), 0) << "only the owner holds the barrier";
      EXPECT_GE(h.Handled(i, GM_ACK_REQUEST), 1);
    }
    h.As(0, [] {
      EXPECT_EQ(gBarrierDone, 1);
      EXPECT_EQ(gAckTimer, 0u) << "the retry timer stops with the barrier";
    });
    h.As(1, [] { EXPECT_EQ(gKeepAliveArmed, 1) << "the waiting machine watches the playing one"; });
  }
}

// A peer one state behind answers with its own state: asked again every
// interval, its silence never counted, and the barrier goes on once it
// catches up.
TEST_P(NetRound, PeerOneStateBehindIsAskedAgainAndNeverLost) {
  NetRoundHarness h(Transports(), MakeProbe, 2);
  h.As(1, [] { gGolfState = GM_SHOW_TURN; });
  PostTo(h, 0, GM_SYNC_TURN);
  EXPECT_TRUE(h.PumpUntil([&] { return h.Handled(1, GM_ACK_REQUEST) > int(gCommAckRetries) + 5; }, 20000))
      << "asked again and again";
  EXPECT_EQ(h.Handled(0, GM_PLAYER_LOST), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(h.Handled(0, GM_TURN_READY), 0);
  PostTo(h, 1, GM_SYNC_TURN);
  EXPECT_TRUE(h.PumpUntil([&] { return h.Handled(0, GM_TURN_READY) == 1; }));
}

// A peer with a dialog open: its pump answers 0x72e, which never matches
// and never counts as silence.
TEST_P(NetRound, PeerWithADialogOpenIsNeverLost) {
  NetRoundHarness h(Transports(), MakeProbe, 2);
  h.At(1).transport->dialogUp = 1;
  PostAll(h, GM_SYNC_TURN);
  EXPECT_TRUE(h.PumpUntil([&] { return h.Handled(0, GM_ACK) > int(gCommAckRetries) + 5; }, 20000))
      << "every request answered busy";
  EXPECT_EQ(h.Handled(0, GM_PLAYER_LOST), 0);
  EXPECT_EQ(h.Handled(0, GM_TURN_READY), 0);
  h.At(1).transport->dialogUp = 0;
  EXPECT_TRUE(h.PumpUntil([&] { return h.Handled(0, GM_TURN_READY) == 1; }));
}

// A peer whose board was up when the owner asked to go on after it
// answered busy; once its board is gone and it comes to GM_CONTINUE itself
// the owner goes on at once, not an ask interval later, while the peer's
// screen stands still with its toolbar hidden. The barriers of a turn and
// of a shot keep to the owner's asking.
TEST_P(NetRound, PeerThatWasBusyWhenAskedToGoOnCompletesTheBarrierOnReachingIt) {
  // No retry comes within the test.
  gCommAckInterval = 600000;
  NetRoundHarness h(Transports(), MakeProbe, 2);
  h.At(1).transport->dialogUp = 1;
  PostTo(h, 0, GM_CONTINUE);
  ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(0, GM_ACK) >= 1; })) << "the busy answer";
  h.At(1).transport->dialogUp = 0;
  PostTo(h, 1, GM_CONTINUE);
  EXPECT_TRUE(h.PumpUntil([&] { return h.Handled(0, GM_AFTER_HOLE) == 1 && h.Handled(1, GM_AFTER_HOLE) == 1; }, 2000))
      << "both machines go on after the hole";
  EXPECT_EQ(h.Handled(1, GM_ACK_REQUEST), 0) << "asked only while busy (the pump answered it)";
  h.As(0, [] { EXPECT_EQ(gBarrierDone, 1); });
}

// A silent peer: the first request and 29 more, then it is lost, named in
// a box; stroke play goes on with the one left, the barrier completed on
// the leaver's behalf.
TEST_P(NetRound, ThirtySilentRetriesDeclareThePeerLost) {
  NetRoundHarness h(Transports(), MakeProbe, 2);
  h.At(1).game->roundRunning = 0;  // hears, never answers
  PostTo(h, 0, GM_SYNC_TURN);
  ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(0, GM_TURN_READY) == 1; }, 20000));
  // The last requests may still be on their way; then no more come.
  h.PumpUntil([&] { return h.Handled(1, GM_ACK_REQUEST) >= int(gCommAckRetries); });
  h.PumpFor(50);
  EXPECT_EQ(h.Handled(1, GM_ACK_REQUEST), int(gCommAckRetries));
  EXPECT_EQ(h.Handled(0, GM_PLAYER_LOST), 1);
  EXPECT_TRUE(Boxed("Communication with Bob has been lost."));
  Player* bob = h.At(0).game->roster->GetPlayer(1);
  EXPECT_EQ(bob->flags & (GOLFER_ACTIVE | GOLFER_LEFT), GOLFER_LEFT);
  EXPECT_TRUE(Probe(h, 0)->endings.empty()) << "one player is enough in stroke play";
}

// The keep-alive: the watching machine pings the playing one each tick;
// six unanswered probes end its game, answered ones never do, and the
// playing machine never counts.
TEST_P(NetRound, SixMissedPingsEndTheGameOnTheWatchingMachine) {
  struct Case {
    const char* what;
    bool ownerAnswers;
    bool ends;
  } cases[] = {{"the playing machine answers", true, false}, {"the playing machine is silent", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    NetRoundHarness h(Transports(), MakeProbe, 2);
    h.As(0, [&] {
      h.At(0).game->StartKeepAlive();
      h.At(0).game->ArmKeepAlive();  // refused on the playing machine
    });
    h.As(1, [&] { h.At(1).game->StartKeepAlive(); });
    h.PumpFor(gCommKeepAliveInterval * 10);
    EXPECT_EQ(h.Handled(0, GM_PING), 0) << "nobody watches before the first wait";
    if (!c.ownerAnswers) h.At(0).game->roundRunning = 0;
    PostTo(h, 1, GM_SYNC_TURN);
    const auto& endings = Probe(h, 1)->endings;
    if (c.ends)
      h.PumpUntil([&] { return !endings.empty() && h.Handled(0, GM_PING) >= int(gCommKeepAliveLimit) - 1; }, 20000);
    else
      h.PumpUntil([&] { return h.Handled(1, GM_PING_REPLY) > int(gCommKeepAliveLimit) + 3; }, 20000);
    h.PumpFor(50);
    if (c.ends) {
      ASSERT_EQ(endings.size(), 1u);
      EXPECT_EQ(endings[0], 0u) << "this machine leaves and tells the others";
      EXPECT_EQ(h.Handled(0, GM_PING), int(gCommKeepAliveLimit) - 1);
      EXPECT_TRUE(Boxed("Communication with current player has been lost."));
    } else {
      EXPECT_TRUE(endings.empty());
      EXPECT_GT(h.Handled(1, GM_PING_REPLY), int(gCommKeepAliveLimit));
    }
    h.As(0, [] { EXPECT_EQ(gKeepAliveMisses, 0); });
    EXPECT_TRUE(Probe(h, 0)->endings.empty());
    h.As(0, [&] { h.At(0).game->StopKeepAlive(); });
    h.As(1, [&] { h.At(1).game->StopKeepAlive(); });
  }
}

// A player leaving during a barrier: acknowledged on its behalf while
// enough players remain, else the game ends on the machines left.
TEST_P(NetRound, LeaverAtABarrierIsAcknowledgedOnItsBehalfOrEndsTheGame) {
  struct Case {
    const char* what;
    uint16_t type;
    int32_t minPlayers;
    bool goesOn;
  } cases[] = {{"stroke play needs one", GAME_TYPE_STROKE, 3, true},
               {"a mode with enough left", GAME_TYPE_SKINS, 2, true},
               {"a mode with too few left", GAME_TYPE_SKINS, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetRoundHarness h(Transports(), MakeProbe, 3);
    for (int i = 0; i < 3; ++i) {
      h.At(i).game->gameType = c.type;
      h.At(i).game->SetMinPlayers(c.minPlayers);
    }
    h.At(2).game->roundRunning = 0;  // Cy's machine stops answering
    PostTo(h, 0, GM_SYNC_TURN);
    PostTo(h, 1, GM_SYNC_TURN);
    h.PumpFor(20);
    ASSERT_EQ(h.Handled(0, GM_TURN_READY), 0);
    // Cy's connection closes.
    ConnectionsClose(h, 2);
    ASSERT_TRUE(h.PumpUntil([&] {
      return h.Handled(0, GM_TURN_READY) + int(Probe(h, 0)->endings.size()) >= 1 && h.Handled(1, GM_PLAYER_LOST) >= 1;
    }));
    h.PumpFor(20);
    EXPECT_EQ(h.Handled(0, GM_TURN_READY), c.goesOn ? 1 : 0);
    if (c.goesOn) {
      EXPECT_TRUE(Probe(h, 0)->endings.empty());
    } else {
      EXPECT_EQ(Probe(h, 0)->endings, std::vector<uint32_t>{1}) << "no farewell: the others see the game end";
    }
    for (int i = 0; i < 2; ++i)
      EXPECT_FALSE(h.At(i).game->roster->GetPlayer(2)->flags & GOLFER_ACTIVE) << "machine " << i;
  }
}

// Who may declare a player lost: the host, the machine of the player in
// play, the player itself (its farewell), or about the player in play the
// machine of the golfer next in the order (the turn or the honour passes
// to it); from any other machine the message is refused and the player
// plays on.
TEST_P(NetRound, APlayerIsLostOnlyOnTheWordOfTheHostTheTurnsMachineOrItself) {
  struct Case {
    const char* what;
    int sender;    // machine (network id - 1)
    uint32_t lost;  // network id
    int turn;      // the slot in play
    bool taken;
  } cases[] = {{"a joiner about another", 2, 2, 0, false},
               {"a joiner about itself", 2, 3, 0, true},
               {"the host about a joiner", 0, 3, 1, true},
               {"the turn's machine about another", 1, 3, 1, true},
               {"a joiner whose turn it is not", 1, 3, 0, false},
               {"the next golfer's machine about the one in play", 1, 1, 0, true},
               {"a machine after the next about the one in play", 2, 1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetRoundHarness h(Transports(), MakeProbe, 3);
    // The turn's entry of the order is used up, as giving the turn does.
    for (int i = 0; i < 3; ++i)
      h.As(i, [&] {
        Game::SetCurrentPlayer(&h.At(i).game->header, uint16_t(c.turn));
        h.At(i).game->roster->order[c.turn] = kNoOrderEntry;
      });
    h.As(c.sender, [&] {
      for (int i = 0; i < 3; ++i)
        if (i != c.sender) gComm->SendCodeTo(uint32_t(i + 1), GM_PLAYER_LOST, c.lost);
    });
    for (int i = 0; i < 3; ++i) {
      if (i == c.sender || uint32_t(i + 1) == c.lost) continue;
      ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(i, GM_PLAYER_LOST) >= 1; })) << "machine " << i + 1;
      h.PumpFor(10);
      const bool active = h.At(i).game->roster->GetPlayer(int32_t(c.lost - 1))->flags & GOLFER_ACTIVE;
      EXPECT_EQ(active, !c.taken) << "machine " << i + 1;
    }
  }
}

// Acknowledgements that must not count: late ones, from nobody of the
// game, and of the wrong size.
TEST_P(NetRound, AcknowledgementsThatDoNotCountAreIgnored) {
  NetRoundHarness h(Transports(), MakeProbe, 2);
  h.At(1).game->roundRunning = 0;
  PostTo(h, 0, GM_SYNC_TURN);
  h.PumpFor(10);
  auto ack = [&](uint32_t sender, std::vector<uint32_t> words) {
    std::vector<uint8_t> b(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i) putle32(b.data() + 4 * i, words[i]);
    h.As(0, [&] { Game::Post(GM_ACK, MakeCommBlock(sender, b.data(), uint32_t(b.size()))); });
  };
  ack(9, {GM_ACK, GM_SYNC_TURN});             // not a player of the game
  ack(2, {GM_ACK, GM_SYNC_TURN, 0});          // 12 bytes
  ack(2, {GM_ACK});                           // 4 bytes
  h.PumpFor(10);
  EXPECT_EQ(h.Handled(0, GM_TURN_READY), 0);
  ack(2, {GM_ACK, GM_SYNC_TURN});
  ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(0, GM_TURN_READY) == 1; }));
  ack(2, {GM_ACK, GM_SYNC_TURN});             // after the barrier
  h.PumpFor(20);
  EXPECT_EQ(h.Handled(0, GM_TURN_READY), 1);
}

// Every machine's first player at the physics hole's tee, the machines at
// the turn.
// A machine's word that the shot's ball rests at a place, to every machine.
void SendBallPosition(NetRoundHarness& h, int machine, Vec3 at) {
  h.As(machine, [&] {
    BallPosition p;
    p.position = at;
    uint8_t bytes[kBallPositionBytes];
    WriteBallPosition(p, bytes);
    gComm->Broadcast(gLocalPlayer, bytes, sizeof bytes);
  });
}

void AtTheTee(NetRoundHarness& h) {
  for (int i = 0; i < h.Count(); ++i)
    h.As(i, [&] {
      gCurPlayer = h.At(i).game->roster->GetPlayer(0);
      BallState* b = gCurPlayer->GetBallState();
      b->Init();
      b->PlaceAtRest({0.0f, PhysicsHole::kTeeY, 0.0f});
      gCurPlayer->ballLiePoint = b->position;
      gGolfState = GM_SYNC_TURN;
    });
}

// The first machine's player drives with the first wood, as the meter gives
// the power and side spin, aimed 100 yards down the hole and `aside` across.
void Drive(NetRoundHarness& h, PhysicsHole& hole, float power, float side, float aside) {
  h.As(0, [&] {
    gCurPlayer->club = 1;
    hole.meter.powerFactor = power;
    hole.meter.sideSpinResult = side;
    hole.meter.accuracyError = 0.0f;
    hole.meter.mishitPowerScale = hole.meter.mishitLoftScale = 1.0f;
    gAimPoint = gCurPlayer->GetBallState()->position + Vec3{aside, -100.0f, 0.0f};
    LaunchFromMeter(gCurPlayer->GetBallState(), 0, 1, 0);
    gCurPlayer->PlayShot();
  });
}

// A hole's shot in step: the shooter's shot travels as 224 bytes, the other
// machine plays it from them and rests bit for bit where the shooter's
// ball rests; after the shot barrier the shooter's position is checked,
// and a diverging ball is put where the shooter's is.
TEST_P(NetRound, ShotPlayedFromItsMessageRestsBitIdenticalAndAMismatchIsRepaired) {
  const struct {
    const char* name;
    bool diverge, windy;
  } cases[] = {{"in step", false, false}, {"a diverging ball", true, false}, {"in a strong wind", false, true}};
  float calmX = 0.0f;
  for (const auto& c : cases) {
    const bool diverge = c.diverge;
    SCOPED_TRACE(c.name);
    PhysicsHole hole;
    NetRoundHarness h(Transports(), MakeProbe, 2);
    AtTheTee(h);
    // The shooter's round wind, strong across the hole: the shot carries
    // it to the other machine with the ball.
    if (c.windy)
      h.As(0, [&] {
        gCurPlayer->wind = 2;
        h.At(0).game->view->windDirection = 0x4000;
      });
    Drive(h, hole, 0.93f, 0.2f, 4.0f);
    auto* shooter = static_cast<ShotPlayer*>(h.At(0).game->roster->GetPlayer(0));
    auto* copy = static_cast<ShotPlayer*>(h.At(1).game->roster->GetPlayer(0));
    ASSERT_TRUE(h.PumpUntil([&] { return copy->shots == 1; }));
    if (c.windy) {
      EXPECT_LT(shooter->GetBallState()->position.x, calmX - 5.0f) << "blown toward -x";
    } else {
      calmX = shooter->GetBallState()->position.x;
    }
    EXPECT_EQ(shooter->shots, 1) << "the shooter's own copy is not played again";
    // The same shot once more: the other machine is no longer at the turn.
    h.As(0, [&] { SendRemoteShot(shooter); });
    h.PumpUntil([&] { return h.Handled(1, GM_REMOTE_SHOT) == 2; });
    h.PumpFor(10);
    EXPECT_EQ(copy->shots, 1) << "a shot is played once";
    EXPECT_GT(std::fabs(shooter->GetBallState()->position.y - PhysicsHole::kTeeY), 50.0f) << "the ball flew";
    EXPECT_EQ(std::memcmp(&shooter->GetBallState()->position, &copy->GetBallState()->position, sizeof(Vec3)), 0);
    EXPECT_EQ(shooter->GetBallState()->flags & BALL_HOLED, copy->GetBallState()->flags & BALL_HOLED);

    if (diverge) copy->GetBallState()->position.x += 0.25f;
    PostAll(h, GM_SHOT_FINISHED);
    ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(1, GM_BALL_POSITION) == 1 && h.Handled(0, GM_BALL_POSITION) == 1; }));
    EXPECT_EQ(std::memcmp(&shooter->GetBallState()->position, &copy->GetBallState()->position, sizeof(Vec3)), 0);
    EXPECT_EQ(h.Handled(0, GM_SEND_POSITION), 1);
    h.PumpFor(10);
    EXPECT_EQ(h.Handled(1, GM_SHOT_DONE), 1);
    EXPECT_EQ(h.Handled(0, GM_SHOT_DONE), 1) << "the shooter goes on from its own position coming back";
    h.As(1, [] { EXPECT_EQ(gKeepAliveArmed, 0) << "the shooter showed it is alive"; });
  }
}

// The machines that watch a shot take no turn for it, but they too call
// the shot once it has flown: where it started is recorded as the shot
// comes, not left at this machine's own last turn.
TEST_P(NetRound, AWatchingMachineRecordsWhereTheRemoteShotStarts) {
  PhysicsHole hole;
  NetRoundHarness h(Transports(), MakeProbe, 2);
  AtTheTee(h);
  int32_t fromTee = 0;
  uint8_t teeLie = 0;
  h.As(1, [&] {
    fromTee = GetWholeYardsToPin();
    teeLie = uint8_t(gCurPlayer->GetBallState()->GetLie() << 4);
  });
  ASSERT_GT(fromTee, 100);
  Drive(h, hole, 0.93f, 0.2f, 4.0f);
  // What this machine's own last turn would have left.
  gPreShotDistance = 3;
  gPreShotLie = uint8_t(LIE_GREEN << 4);
  auto* copy = static_cast<ShotPlayer*>(h.At(1).game->roster->GetPlayer(0));
  ASSERT_TRUE(h.PumpUntil([&] { return copy->shots == 1; }));
  EXPECT_EQ(gPreShotDistance, fromTee);
  EXPECT_EQ(gPreShotLie, teeLie);
}

// An animation that plays for a while, as a shot's swing and flight do:
// it reaches its last frame only by being updated. 0 ms plays for ever.
class TimedAnimation : public Animation {
 public:
  explicit TimedAnimation(uint32_t ms) : end_(os::ticks() + ms), forever_(ms == 0) {}
  int IsDue(uint32_t) override { return 1; }
  int IsFinished() override { return finished_; }
  ErrorCode Update(int* done, uint32_t now) override {
    finished_ = !forever_ && int32_t(now - end_) >= 0;
    *done = finished_;
    return ERR_NONE;
  }

 private:
  uint32_t end_;
  bool forever_;
  int finished_ = 0;
};

// A player whose shot, replayed on another machine, plays out its
// animations as Player::PlayShot does after the flight.
class ReplayingPlayer : public ShotPlayer {
 public:
  explicit ReplayingPlayer(uint32_t playMs) : playMs_(playMs) {}
  void PlayShot() override {
    ShotPlayer::PlayShot();
    if (gGame && gGame->IsLocalTurn()) return;
    TimedAnimation shown(playMs_);
    AddAnimation(ANIM_SPRITE, &shown, 0, 0, 0);
    if (onReplay) onReplay();
    const auto start = std::chrono::steady_clock::now();
    closed = PlayOutShotAnimations();
    playedMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    ForgetAnimation(&shown);
  }
  std::function<void()> onReplay;
  int closed = -1;
  int playedMs = -1;

 private:
  uint32_t playMs_;
};

// The program's window inactive (behind another's): the replay of the
// other machine's shot still plays to its end; the shooter's machine that
// went meanwhile is then seen to have left, named in a box, and this
// machine plays on. A close ends a replay that would play for ever.
TEST_P(NetRound, AReplayPlaysOutWithTheWindowInactiveAndItsShooterGoneIsSeenAfter) {
  struct Case {
    const char* what;
    uint32_t playMs;
    bool closes;
  } cases[] = {{"a replay of a few hundred milliseconds", 300, false}, {"one that would never end", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    PhysicsHole hole;
    auto games = [&](int machine, int machines) {
      Game* g = MakeProbe(machine, machines);
      if (machine == 1) {
        auto* replaying = new ReplayingPlayer(c.playMs);
        replaying->Assign(*g->roster->players[0]);
        delete g->roster->players[0];
        g->roster->players[0] = replaying;
      }
      return g;
    };
    NetRoundHarness h(Transports(), games, 2);
    AtTheTee(h);
    SetAppActive(false);
    Drive(h, hole, 0.9f, 0.0f, 0.0f);
    // The shooter's program ends while its shot is replayed.
    auto* replay = static_cast<ReplayingPlayer*>(h.At(1).game->roster->GetPlayer(0));
    replay->onReplay = [&] {
      if (GetParam() == Over::sockets)
        static_cast<NetTransport*>(h.At(0).transport.get())->LeaveSession();
      else
        h.At(1).transport->DropPlayer(1);
    };
    {
      // A replay that never ends is ended by the close, and seen to be.
      const os::hwnd window = h.At(1).window;
      fmtest::UnlessDone watchdog(std::chrono::milliseconds(3000),
                                  [window] { os::postmessage(window, os::WM_CLOSE, 0, 0); });
      ASSERT_TRUE(h.PumpUntil([&] { return replay->closed >= 0; }, 10000));
    }
    SetAppActive(true);
    if (c.closes) {
      EXPECT_EQ(replay->closed, 1) << "the close ends it";
      continue;
    }
    EXPECT_EQ(replay->closed, 0) << "it played out, " << replay->playedMs << " ms";
    EXPECT_LT(replay->playedMs, 2000);
    ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(1, GM_PLAYER_LEFT) >= 1; }));
    EXPECT_TRUE(Boxed("Ann has left the game")) << (boxes.empty() ? "no box" : boxes.back());
    EXPECT_FALSE(h.At(1).game->roster->GetPlayer(0)->flags & GOLFER_ACTIVE);
    EXPECT_EQ(h.At(1).game->header.currentPlayer, 1) << "this machine's player plays on";
  }
}

// The wind of a turn: drawn on the turn's machine, taken by all; from
// another machine it is refused.
TEST_P(NetRound, WindComesFromTheTurnsMachineOnly) {
  NetRoundHarness h(Transports(), MakeProbe, 3);
  h.As(0, [&] { h.At(0).game->SendWind(0x1234); });
  h.As(1, [&] { h.At(1).game->SendWind(0x4321); });  // not its turn: nothing sent
  ASSERT_TRUE(h.PumpUntil([&] {
    for (int i = 0; i < 3; ++i)
      if (h.Handled(i, GM_SET_WIND) < 1) return false;
    return true;
  }));
  // Posing as the turn's wind from machine 3.
  h.As(2, [&] { gComm->BroadcastCode(gLocalPlayer, GM_SET_WIND, 0x5555); });
  h.PumpFor(20);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(h.At(i).game->view->windDirection, 0x1234) << "machine " << i;
}

// A probe whose step after the shot gives the turn to the next slot, as
// the round's does between two players of a hole.
class PassingGame : public fmtest::ProbeGame {
 public:
  void GolfMessage(uint32_t state, intptr_t data) override {
    if (roundRunning && state == GM_SHOT_DONE && roster) {
      SetCurrentPlayer(&header, uint16_t((header.currentPlayer + 1) % roster->CountActive()));
      return;
    }
    ProbeGame::GolfMessage(state, data);
  }
};
// The current golfer's ball where it lies, as its machine sends it after a
// shot.
std::vector<uint8_t> PositionRecord() {
  BallPosition p;
  p.position = gCurPlayer->GetBallState()->position;
  std::vector<uint8_t> record(kBallPositionBytes);
  WriteBallPosition(p, record.data());
  return record;
}

// A machine's word of the wind for its turn.
std::vector<uint8_t> WindRecord(uint32_t direction) {
  std::vector<uint8_t> record(8);
  putle32(record.data(), GM_SET_WIND);
  putle32(record.data() + 4, direction);
  return record;
}

// A machine's game of kind G, with the probe's roster.
template <typename G>
Game* MakeProbeAs(int machine, int machines) {
  Game* probe = MakeProbe(machine, machines);
  auto* g = new G;
  std::swap(g->roster, probe->roster);
  delete probe;
  return g;
}

// The next turn's machine draws the turn's wind as soon as it has given
// itself the turn; the shooter's machine, back from its own position check,
// may get that wind before its own step after the shot has given the turn
// there: the wind is taken once the turn has passed. A wind from a machine
// the turn does not pass to stays refused.
TEST_P(NetRound, TheNextTurnsWindCanComeBeforeTheShootersMachineHasPassedTheTurn) {
  const struct Case {
    const char* what;
    uint32_t sender;
    bool taken;
  } cases[] = {{"from the next turn's machine", 2, true}, {"from a machine the turn does not pass to", 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetRoundHarness h(Transports(), MakeProbeAs<PassingGame>, 3);
    h.As(0, [&] {
      gGolfState = GM_SEND_POSITION;
      h.At(0).game->view->windDirection = 0x1000;
      const std::vector<uint8_t> position = PositionRecord(), wind = WindRecord(0x2222);
      // The shooter's own position back, and the wind close behind it.
      Game::Post(GM_BALL_POSITION, MakeCommBlock(1, position.data(), position.size()));
      Game::Post(GM_SET_WIND, MakeCommBlock(c.sender, wind.data(), wind.size()));
    });
    ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(0, GM_SHOT_DONE) == 1; }));
    h.PumpFor(30);
    EXPECT_EQ(h.At(0).game->header.currentPlayer, 1);
    EXPECT_EQ(h.At(0).game->view->windDirection, c.taken ? 0x2222 : 0x1000);
    EXPECT_LE(h.Handled(0, GM_SET_WIND), 2) << "put back once at most";
  }
}

// A watcher has the shot's position from the shooter's machine and the next
// turn's wind from the next machine, each on its own way: the wind may come
// first, while the watcher still waits for the position. It is taken once
// the turn has passed, whichever of the shot's last states the wind finds.
TEST_P(NetRound, AWatcherTakesTheNextTurnsWindThatCameBeforeTheShotsPosition) {
  const struct Case {
    const char* what;
    uint32_t state;
  } cases[] = {{"waiting at the shot's end", GM_SHOT_FINISHED}, {"with the position in", GM_BALL_POSITION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetRoundHarness h(Transports(), MakeProbeAs<PassingGame>, 3);
    h.As(2, [&] {
      gGolfState = c.state;
      h.At(2).game->view->windDirection = 0x1000;
      const std::vector<uint8_t> position = PositionRecord(), wind = WindRecord(0x2222);
      // The next turn's wind, and the shooter's position behind it.
      Game::Post(GM_SET_WIND, MakeCommBlock(2, wind.data(), wind.size()));
      if (c.state == GM_SHOT_FINISHED) Game::Post(GM_BALL_POSITION, MakeCommBlock(1, position.data(), position.size()));
      else Game::Post(GM_SHOT_DONE);
    });
    ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(2, GM_SHOT_DONE) == 1; }));
    h.PumpFor(30);
    EXPECT_EQ(h.At(2).game->header.currentPlayer, 1);
    EXPECT_EQ(h.At(2).game->view->windDirection, 0x2222);
    EXPECT_LE(h.Handled(2, GM_SET_WIND), 2) << "given again once at most";
  }
}

// The turn also passes when its player is lost: the next turn's machine
// gives itself the turn on the leaver's farewell and sends its wind, which
// reaches a watcher on its own way, before or after the farewell. Either
// way the watcher plays the next turn in that machine's wind; a wind from
// a machine the turn does not pass to is not taken.
TEST_P(NetRound, AWatcherTakesTheWindOfTheTurnThatPassesOnALostPlayer) {
  const struct Case {
    const char* what;
    uint32_t sender;  // of the wind
    bool windFirst;
    bool taken;
  } cases[] = {{"the wind before the farewell", 1, true, true},
               {"the wind after the farewell", 1, false, true},
               {"a wind from a machine the turn does not pass to", 4, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetRoundHarness h(Transports(), MakeProbe, 4);
    // Bob's machine watches Cy's turn; Cy leaves, and the turn passes to
    // Ann, the first in the order of play.
    h.As(1, [&] {
      Game* g = h.At(1).game;
      Game::SetCurrentPlayer(&g->header, 2);
      gGolfState = GM_SYNC_TURN;
      g->view->windDirection = 0x1000;
      const std::vector<uint8_t> wind = WindRecord(0x2222);
      std::vector<uint8_t> farewell(8);
      putle32(farewell.data(), GM_PLAYER_LOST);
      putle32(farewell.data() + 4, 3);
      if (c.windFirst) Game::Post(GM_SET_WIND, MakeCommBlock(c.sender, wind.data(), wind.size()));
      Game::Post(GM_PLAYER_LOST, MakeCommBlock(3, farewell.data(), farewell.size()));
      if (!c.windFirst) Game::Post(GM_SET_WIND, MakeCommBlock(c.sender, wind.data(), wind.size()));
    });
    ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(1, GM_PLAYER_LOST) == 1 && h.Handled(1, GM_SET_WIND) >= 1; }));
    h.PumpFor(30);
    EXPECT_EQ(h.At(1).game->header.currentPlayer, 0);
    EXPECT_EQ(h.At(1).game->view->windDirection, c.taken ? 0x2222 : 0x1000);
  }
}

// The golfer in play leaves while every other golfer has holed: nobody is
// left to play the hole, which ends as after a shot, and the game goes on
// with those left (before, it waited for a turn nobody would take, until
// the pings to the leaver's machine ended it).
TEST_P(NetRound, AGolferInPlayWhoLeavesTheLastOneOutEndsTheHole) {
  // Stroke play that goes on to the hole's end; its game over is only
  // noted (the final card is the interface's).
  struct Finishing : fmtest::ProbeGame {
    void GolfMessage(uint32_t state, intptr_t data) override {
      if (roundRunning && state == GM_SHOT_DONE) return Game::GolfMessage(state, data);
      if (roundRunning && state == GM_GAME_OVER) return;
      ProbeGame::GolfMessage(state, data);
    }
  };
  const struct Case {
    const char* what;
    bool annHoled;
    bool shotDonePending;        // the leaver's position came before his farewell
    bool positionAfterFarewell;  // or comes after it, his shot's end awaited
    int shotsDone;
    int gameOvers;
    uint16_t next;
  } cases[] = {{"a golfer still to hole: the turn is his", false, false, false, 0, 0, 0},
               {"all others holed: the hole ends", true, false, false, 1, 1, 1},
               {"the hole's end already on its way is not doubled", true, true, false, 1, 1, 1},
               {"the leaver's position after his farewell ends nothing again", true, false, true, 1, 1, 1}};
  // The step after a shot makes the round's sounds; this test runs silent.
  const bool audioFailed = gAudioInitFailed;
  gAudioInitFailed = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    NetRoundHarness h(Transports(), [](int machine, int machines) {
      Game* probe = MakeProbe(machine, machines);
      auto* g = new Finishing;
      g->roster->Assign(*probe->roster);
      delete probe;
      return g;
    }, 3);
    h.As(1, [&] {
      Game* g = h.At(1).game;
      g->header.holeCount = 1;
      // Ann and Bob hole in 5 and 4; Cy, in play, has played 6.
      const uint32_t strokes[] = {5, 4, 6};
      for (int p = 0; p < 3; ++p) {
        Player* pl = g->roster->GetPlayer(p);
        pl->Golfer::SetHoleScore(0, 0, strokes[p], 1);
        pl->GetBallState()->Init();
        pl->GetBallState()->PlaceAtRest({2.0f * p, 30.0f, 0.0f});
      }
      if (c.annHoled) g->roster->GetPlayer(0)->GetBallState()->flags |= BALL_HOLED;
      g->roster->GetPlayer(1)->GetBallState()->flags |= BALL_HOLED;
      for (int j = 0; j < kRosterSlots; ++j) g->roster->order[j] = kNoOrderEntry;
      Game::SetCurrentPlayer(&g->header, 2);
      gGolfState = c.shotDonePending ? GM_BALL_POSITION : c.positionAfterFarewell ? GM_SHOT_FINISHED : GM_SYNC_TURN;
      std::vector<uint8_t> farewell(8);
      putle32(farewell.data(), GM_PLAYER_LOST);
      putle32(farewell.data() + 4, 3);
      Game::Post(GM_PLAYER_LOST, MakeCommBlock(3, farewell.data(), farewell.size()));
      if (c.shotDonePending) Game::Post(GM_SHOT_DONE);
      if (c.positionAfterFarewell) {
        const std::vector<uint8_t> position = PositionRecord();
        Game::Post(GM_BALL_POSITION, MakeCommBlock(3, position.data(), position.size()));
      }
    });
    ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(1, GM_PLAYER_LOST) == 1; }));
    h.PumpFor(30);
    EXPECT_EQ(h.Handled(1, GM_SHOT_DONE), c.shotsDone);
    EXPECT_EQ(h.Handled(1, GM_GAME_OVER), c.gameOvers);
    EXPECT_EQ(h.At(1).game->header.currentPlayer, c.next) << "the turn, or the honour of the next hole";
    EXPECT_TRUE(Probe(h, 1)->endings.empty()) << "the game goes on with those left";
  }
  gAudioInitFailed = audioFailed;
}

// Cy, in play, leaves during a hole, and the turn passes to Bob, the
// farthest from the pin; only Bob's machine has heard of it. Bob's machine
// tells the others ahead of its turn, and those that had not heard take its
// word and play Bob's shot (before, only a machine whose turn it already
// was passed the news on, nobody's when the turn's own golfer left, and a
// watcher refused the shot of a golfer it had not given the turn to, then
// pinged the leaver until it ended its game). The word of a machine the
// turn does not pass to is refused.
TEST_P(NetRound, TheMachineTheTurnPassesToTellsTheOthersOfTheGolferInPlayWhoLeft) {
  gCommKeepAliveInterval = 600000;  // no ping ends a wait here
  const struct Case {
    const char* what;
    int teller;    // the machine that has heard, and the one it tells
    int told;
    bool taken;
  } cases[] = {{"the next turn's machine has heard", 1, -1, true},
               {"a machine the turn does not pass to says so", 3, 0, false}};
  PhysicsHole hole;
  // The turn's step plays the round's sounds; this test runs silent.
  const bool audioFailed = gAudioInitFailed;
  gAudioInitFailed = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetRoundHarness h(Transports(), MakeProbe, 4);
    for (int i = 0; i < 4; ++i)
      h.As(i, [&] {
        Game* g = h.At(i).game;
        // Every tee shot is played: the farthest plays next.
        const float y[] = {100.0f, 250.0f, 200.0f, 50.0f};
        for (int p = 0; p < 4; ++p) {
          BallState* b = g->roster->GetPlayer(p)->GetBallState();
          b->Init();
          b->PlaceAtRest({0.0f, y[p], 0.0f});
          g->roster->order[p] = kNoOrderEntry;
        }
        Game::SetCurrentPlayer(&g->header, 2);
        gGolfState = GM_SYNC_TURN;
      });
    h.At(2).game->roundRunning = 0;
    if (c.taken)
      h.As(2, [&] { gComm->SendCodeTo(uint32_t(c.teller + 1), GM_PLAYER_LOST, 3); });
    else
      h.As(c.teller, [&] { gComm->SendCodeTo(uint32_t(c.told + 1), GM_PLAYER_LOST, 3); });
    if (!c.taken) {
      ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(c.told, GM_PLAYER_LOST) >= 1; }));
      h.PumpFor(20);
      EXPECT_EQ(h.At(c.told).game->header.currentPlayer, 2);
      EXPECT_TRUE(h.At(c.told).game->roster->GetPlayer(2)->flags & GOLFER_ACTIVE);
      continue;
    }
    const int watchers[] = {0, 3};
    const bool passed = h.PumpUntil([&] {
      for (int i : watchers)
        if (h.At(i).game->header.currentPlayer != 1 || h.Handled(i, GM_SYNC_TURN) < 1) return false;
      return true;
    });
    ASSERT_TRUE(passed) << "the watchers gave Bob the turn";
    h.As(1, [&] { SendRemoteShot(h.At(1).game->roster->GetPlayer(1)); });
    h.PumpUntil([&] {
      for (int i : watchers)
        if (static_cast<ShotPlayer*>(h.At(i).game->roster->GetPlayer(1))->shots != 1) return false;
      return true;
    });
    for (int i : {0, 1, 3}) {
      SCOPED_TRACE(kProbeNames[i]);
      Game* g = h.At(i).game;
      EXPECT_EQ(g->header.currentPlayer, 1);
      EXPECT_FALSE(g->roster->GetPlayer(2)->flags & GOLFER_ACTIVE);
      if (i != 1) {
        EXPECT_EQ(static_cast<ShotPlayer*>(g->roster->GetPlayer(1))->shots, 1) << "Bob's shot is played";
      }
      EXPECT_TRUE(Probe(h, i)->endings.empty());
    }
  }
  gAudioInitFailed = audioFailed;
}

// A wind held for a turn that never came here (the game ended first) is
// the game's before: the next game's turn of the same machine is not
// planned in it.
TEST_P(NetRound, AWindHeldWhenTheGameEndedIsNotTakenByTheNextGamesTurn) {
  NetRoundHarness h(Transports(), MakeProbe, 4);
  h.As(1, [&] {
    Game* g = h.At(1).game;
    Game::SetCurrentPlayer(&g->header, 2);
    gGolfState = GM_SYNC_TURN;
    g->view->windDirection = 0x1000;
    const std::vector<uint8_t> wind = WindRecord(0x2222);
    Game::Post(GM_SET_WIND, MakeCommBlock(1, wind.data(), wind.size()));
  });
  ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(1, GM_SET_WIND) >= 1; }));
  // The next game in the same run starts on Bob's machine.
  h.As(1, [&] {
    Game* g = h.At(1).game;
    Game::SetCurrentPlayer(&g->header, 0);
    gMachine.roundStartAwaited = 1;
    gMachine.sharedWind = -1;
    g->view->windDirection = 0x3000;
    Game::Post(GM_START_ROUND, 0);
  });
  ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(1, GM_CLOSE_FRONT_END) >= 1; }));
  // Ann's first turn of that game passes to her on Bob's machine before her
  // wind for it has come.
  h.As(1, [&] {
    Game* g = h.At(1).game;
    g->NextTurn(0);
    EXPECT_EQ(g->view->windDirection, 0x3000) << "the game before's wind";
  });
}

// A machine whose hole cannot load tells the others, which drop it, and
// ends its own game instead of waiting for ever.
TEST_P(NetRound, HoleThatFailsToLoadEndsThatMachinesGame) {
  NetRoundHarness h(Transports(), MakeProbe, 2);
  h.As(1, [&] { h.At(1).game->AbandonRound(); });
  ASSERT_TRUE(h.PumpUntil([&] { return !Probe(h, 1)->endings.empty() && h.Handled(0, GM_PLAYER_LEFT) >= 1; }));
  EXPECT_EQ(Probe(h, 1)->endings, std::vector<uint32_t>{1});
  EXPECT_FALSE(h.At(0).game->roster->GetPlayer(1)->flags & GOLFER_ACTIVE);
  EXPECT_TRUE(Probe(h, 0)->endings.empty());
  EXPECT_TRUE(h.At(1).game->roster->GetPlayer(1)->flags & GOLFER_ACTIVE) << "its own report is not taken as a leaver";
}

// A shoot-out whose tied players' turns are only counted.
class ProbeShootout : public ShootoutGame {
 public:
  void GolfMessage(uint32_t state, intptr_t data) override {
    if (roundRunning && state == GM_PLAYOFF_TURN) {
      ++turns;
      return;
    }
    ShootoutGame::GolfMessage(state, data);
  }
  int turns = 0;
};

Game* MakeShootout(int, int machines) {
  auto* g = new ProbeShootout;
  for (int p = 0; p < kRosterSlots; ++p)
    if (Player* pl = g->roster->GetPlayer(p)) {
      pl->flags = p < machines ? GOLFER_ACTIVE | GOLFER_HUMAN : 0;
      std::strncpy(pl->name, kProbeNames[p], sizeof pl->name - 1);
    }
  return g;
}

// The shoot-out's tie-breaker over the network, with three and with four
// machines: the host alone holds the barrier (the others only answer it),
// draws the spot and sends it to every machine, itself included, and every
// machine puts the tied balls on that same spot; a spot from another
// machine than the host's is refused.
TEST_P(NetRound, ShootoutTieBreakerSpotComesFromTheHostToEveryMachine) {
  for (const int machines : {3, 4}) {
    SCOPED_TRACE(machines);
    PhysicsHole hole;
    NetRoundHarness h(Transports(), MakeShootout, machines);
    // A joiner posing as the host with a spot of its own.
    h.As(2, [&] {
      uint8_t fake[kPlayoffSpotBytes] = {};
      putle32(fake, kPlayoffSpotCode);
      gComm->Broadcast(gLocalPlayer, fake, sizeof fake);
    });
    for (int i = 0; i < machines; ++i) PostTo(h, i, GM_PLAYOFF_START);
    ASSERT_TRUE(h.PumpUntil([&] {
      for (int i = 0; i < machines; ++i)
        if (static_cast<ProbeShootout*>(h.At(i).game)->turns != 1) return false;
      return true;
    }));
    h.PumpFor(20);
    EXPECT_EQ(h.Handled(0, GM_PLAYOFF_HOST), 1);
    const Vec3 spot = h.At(0).game->roster->GetPlayer(0)->GetBallState()->position;
    EXPECT_GT(std::fabs(spot.y) + std::fabs(spot.x), 1.0f) << "a spot was drawn";
    for (int i = 0; i < machines; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(h.Handled(i, GM_PLAYOFF_SETUP), 1) << "the host's spot only";
      EXPECT_EQ(static_cast<ProbeShootout*>(h.At(i).game)->turns, 1);
      for (int p = 0; p < machines; ++p)
        EXPECT_EQ(std::memcmp(&h.At(i).game->roster->GetPlayer(p)->GetBallState()->position, &spot, sizeof spot), 0);
      if (i == 0) continue;
      EXPECT_EQ(h.Handled(i, GM_PLAYOFF_HOST), 0) << "a joiner drew a spot";
      h.As(i, [&] { EXPECT_EQ(h.At(i).game->IsHost(), 0) << "a joiner took itself for the host"; });
    }
    h.As(1, [] { EXPECT_EQ(gKeepAliveArmed, 0) << "the host showed it is alive"; });
  }
}

// Each machine starts a tie-breaker by its own count of the hole; one
// machine's word cannot start it on another (the host would open its
// barrier, the others would wait for a spot that never comes).
TEST_P(NetRound, ATieBreakerIsNotStartedByAnotherMachinesWord) {
  NetRoundHarness h(Transports(), MakeShootout, 3);
  for (int i = 0; i < 3; ++i) h.As(i, [] { gGolfState = GM_SYNC_TURN; });
  h.As(2, [&] { gComm->BroadcastCode(gLocalPlayer, GM_PLAYOFF_START, 0); });
  ASSERT_TRUE(h.PumpUntil([&] {
    for (int i = 0; i < 3; ++i)
      if (h.Handled(i, GM_PLAYOFF_START) != 1) return false;
    return true;
  }));
  h.PumpFor(30);
  for (int i = 0; i < 3; ++i) h.As(i, [&] { EXPECT_EQ(gGolfState, uint32_t(GM_SYNC_TURN)) << "machine " << i + 1; });
  h.As(0, [] { EXPECT_EQ(gAckTimer, 0u) << "the host opened a barrier"; });
  EXPECT_EQ(h.Handled(1, GM_ACK_REQUEST), 0);
  EXPECT_EQ(h.Handled(0, GM_PLAYOFF_HOST), 0);
}

// A shoot-out whose boards, change of hole, turns and game over are only
// counted by the harness.
class BoardlessShootout : public ProbeShootout {
 public:
  void GolfMessage(uint32_t state, intptr_t data) override {
    if (roundRunning && (state == GM_GAME_OVER || state == GM_CONTINUE || state == GM_NEXT_HOLE || state == GM_SHOW_TURN))
      return;
    ProbeShootout::GolfMessage(state, data);
  }
};

// A golfer leaving a shoot-out of four whose first hole put Ann out. During
// a hole a golfer in play who leaves is out and the hole is advanced, as
// the hole's elimination; a golfer put out before only watched, and the
// hole goes on. Between holes the hole has been advanced already: the
// leaver is out, the honour passes on when it was his, and the game is over
// only when one golfer is left (before, the hole was advanced again: the
// next hole was skipped, and a leaver before the last hole ended the game
// with two golfers still in it; an eliminated golfer's going ended the
// hole in play).
TEST_P(NetRound, AShootoutGolferWhoLeavesAdvancesTheHoleOnlyDuringIt) {
  const struct Case {
    const char* what;
    bool betweenHoles;
    uint16_t hole;
    int leaver;         // slot, and machine
    bool bobOut;        // Bob too was put out before
    uint16_t nextHole;  // the hole the game stands on after it
    uint16_t next;      // the current golfer after it
    int gameOvers;
  } cases[] = {
      {"mid-hole, a golfer in play leaves", false, 1, 3, false, 2, 1, 0},
      {"mid-hole, a golfer put out before leaves", false, 1, 0, false, 1, 1, 0},
      {"between holes, a golfer leaves before the last hole", true, 2, 3, false, 2, 1, 0},
      {"between holes, the golfer with the honour leaves", true, 1, 1, false, 1, 2, 0},
      {"between holes, the last but one leaves", true, 1, 3, true, 1, 2, 1},
  };
  // The change of hole announces it; this test runs silent.
  const bool audioFailed = gAudioInitFailed;
  gAudioInitFailed = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetRoundHarness h(Transports(), MakeProbeAs<BoardlessShootout>, 4);
    for (int i = 0; i < 4; ++i)
      h.As(i, [&] {
        Game* g = h.At(i).game;
        g->header.firstHole = 0;
        g->header.holeCount = 3;
        g->header.currentHole = c.hole;
        g->roster->GetPlayer(0)->flags |= GOLFER_OUT;
        if (c.bobOut) g->roster->GetPlayer(1)->flags |= GOLFER_OUT;
        const uint16_t order[kRosterSlots] = {1, 2, 3, kNoOrderEntry};
        for (int j = 0; j < kRosterSlots; ++j) g->roster->order[j] = g->roster->orderCopy[j] = order[j];
        Game::SetCurrentPlayer(&g->header, g->roster->TakeNextInOrder());
        g->honourDue = c.betweenHoles ? kHonourBeforeSetUp : kHonourNone;
        gGolfState = c.betweenHoles ? GM_BALL_POSITION : GM_SYNC_TURN;
      });
    h.At(c.leaver).game->roundRunning = 0;
    h.As(c.leaver, [&] { gComm->BroadcastCode(gLocalPlayer, GM_PLAYER_LOST, uint32_t(c.leaver + 1)); });
    ASSERT_TRUE(h.PumpUntil([&] {
      for (int i = 0; i < 4; ++i)
        if (i != c.leaver && h.Handled(i, GM_PLAYER_LOST) < 1) return false;
      return true;
    }));
    h.PumpFor(30);
    for (int i = 0; i < 4; ++i) {
      if (i == c.leaver) continue;
      SCOPED_TRACE(kProbeNames[i]);
      Game* g = h.At(i).game;
      EXPECT_EQ(g->header.currentHole, c.nextHole);
      EXPECT_EQ(g->header.currentPlayer, c.next);
      EXPECT_EQ(h.Handled(i, GM_GAME_OVER), c.gameOvers);
      EXPECT_EQ(g->gameOver, c.gameOvers);
      const Player* gone = g->roster->GetPlayer(c.leaver);
      EXPECT_EQ(gone->flags & (GOLFER_ACTIVE | GOLFER_OUT | GOLFER_LEFT), GOLFER_OUT | GOLFER_LEFT);
    }
  }
  gAudioInitFailed = audioFailed;
}

// A hole played alike by two machines; over sockets the network delays
// every stream 250 +- 250 ms and splits reads at random.
TEST_P(NetRound, AHoleEndsWithTheSameSavedGameOnBothMachines) {
  // A round trip may take a second here: the retries and the keep-alive
  // are paced to give it that.
  gCommAckInterval = 100;
  gCommKeepAliveInterval = 500;
  PhysicsHole hole;
  NetRoundHarness h(Transports(), MakeProbe, 2);
  if (GetParam() == Over::sockets) {
    os::NetFault f;
    f.streamDelayMs = 250;
    f.streamJitterMs = 250;
    f.splitReads = true;
    f.seed = 29;
    os::setnetfault(f);
  }
  struct Restore {
    ~Restore() { os::setnetfault(os::NetFault{}); }
  } restore;
  PlayAHoleAlike(h, hole, boxes);
}

// A stroke game of the probes whose after-shot and after-hole steps, turn
// and hole loading go through the round's own handling, counted.
class CountingGame : public fmtest::ProbeGame {
 public:
  void GolfMessage(uint32_t state, intptr_t data) override {
    if (roundRunning && (state == GM_SHOT_DONE || state == GM_AFTER_HOLE || state == GM_TAKE_TURN))
      return StrokeGame::GolfMessage(state, data);
    ProbeGame::GolfMessage(state, data);
  }
  void AfterShot() override { ++afterShots; }
  void OnAfterHoleScreens() override { ++afterHoles; }
  int afterShots = 0, afterHoles = 0;
};

CountingGame* Counting(NetRoundHarness& h, int i) { return static_cast<CountingGame*>(h.At(i).game); }

// The states a machine enters by itself (loading the hole, taking its turn,
// going on after a shot) coming from another machine: refused, whoever
// sends them, and the machine stays where it was.
TEST_P(NetRound, StatesAMachineEntersByItselfAreRefusedFromAnother) {
  const struct Case {
    const char* what;
    uint32_t code;
    int sender, receiver;
  } cases[] = {
      {"the turn's machine tells a watcher it is done with the shot", GM_SHOT_DONE, 0, 1},
      {"a watcher tells the turn's machine it is done with the shot", GM_SHOT_DONE, 2, 0},
      {"the turn's machine tells a watcher to take the turn", GM_TAKE_TURN, 0, 1},
      {"a watcher tells the turn's machine to take its turn before the barrier", GM_TAKE_TURN, 1, 0},
      {"a watcher tells another to load the hole again", GM_LOAD_HOLE, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetRoundHarness h(Transports(), MakeProbeAs<CountingGame>, 3);
    for (int i = 0; i < 3; ++i) h.As(i, [] { gGolfState = GM_SYNC_TURN; });
    h.As(c.sender, [&] { gComm->SendCodeTo(uint32_t(c.receiver + 1), c.code, 0); });
    ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(c.receiver, c.code) == 1; }));
    h.PumpFor(20);
    h.As(c.receiver, [] { EXPECT_EQ(gGolfState, uint32_t(GM_SYNC_TURN)); });
    EXPECT_EQ(Counting(h, c.receiver)->afterShots, 0);
    EXPECT_TRUE(Probe(h, c.receiver)->endings.empty());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
  }
}

TEST_P(NetRound, AShotFromAMachineThatIsNotThePlayersIsNotPlayed) {
  // The first machine's player is at the ball; the third machine sends a
  // shot for him, which the second, waiting at the turn, does not play.
  PhysicsHole hole;
  NetRoundHarness h(Transports(), MakeProbe, 3);
  AtTheTee(h);
  auto* copy = static_cast<ShotPlayer*>(h.At(1).game->roster->GetPlayer(0));
  const Vec3 tee = copy->GetBallState()->position;
  h.As(2, [&] { SendRemoteShot(h.At(2).game->roster->GetPlayer(0)); });
  h.PumpUntil([&] { return h.Handled(1, GM_REMOTE_SHOT) == 1; });
  h.PumpFor(20);
  EXPECT_EQ(copy->shots, 0) << "the forged shot was played";
  EXPECT_EQ(std::memcmp(&copy->GetBallState()->position, &tee, sizeof tee), 0);
}

// The shot's end is the shooter's machine's word: a position from a third
// machine, while the others wait at the shot's barrier, moves no ball and
// does not end the shot; the shooter's own then does.
TEST_P(NetRound, ABallPositionFromAMachineThatIsNotTheShootersIsIgnored) {
  PhysicsHole hole;
  NetRoundHarness h(Transports(), MakeProbe, 3);
  AtTheTee(h);
  Player* watched = h.At(1).game->roster->GetPlayer(0);
  Drive(h, hole, 0.9f, 0.0f, 0.0f);
  ASSERT_TRUE(h.PumpUntil([&] { return static_cast<ShotPlayer*>(watched)->shots == 1; }));
  const Vec3 rest = watched->GetBallState()->position;
  // The watchers reach the shot's end; the shooter's machine not yet.
  PostTo(h, 1, GM_SHOT_FINISHED);
  PostTo(h, 2, GM_SHOT_FINISHED);
  h.PumpFor(20);
  SendBallPosition(h, 2, rest + Vec3{0.0f, 40.0f, 0.0f});
  ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(1, GM_BALL_POSITION) == 1; }));
  h.PumpFor(20);
  EXPECT_EQ(std::memcmp(&watched->GetBallState()->position, &rest, sizeof rest), 0) << "the forged position moved the ball";
  EXPECT_EQ(h.Handled(1, GM_SHOT_DONE), 0) << "the forged position ended the shot";
  PostTo(h, 0, GM_SHOT_FINISHED);
  ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(1, GM_SHOT_DONE) == 1; })) << "the shooter's position";
  EXPECT_EQ(std::memcmp(&watched->GetBallState()->position, &rest, sizeof rest), 0);
}

// The shooter's ball position comes once, after the shot's barrier: a copy
// sent again, or one sent at the turn before any shot, moves no ball and
// gives no second step after the shot.
TEST_P(NetRound, ABallPositionOutsideItsPlaceInTheShotIsIgnored) {
  PhysicsHole hole;
  NetRoundHarness h(Transports(), MakeProbe, 2);
  AtTheTee(h);
  Player* watched = h.At(1).game->roster->GetPlayer(0);
  const Vec3 tee = watched->GetBallState()->position;
  auto sendPosition = [&](Vec3 at) { SendBallPosition(h, 0, at); };
  // At the turn, before the shot.
  sendPosition(tee + Vec3{0.0f, -150.0f, 0.0f});
  ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(1, GM_BALL_POSITION) == 1 && h.Handled(0, GM_BALL_POSITION) == 1; }));
  h.PumpFor(20);
  EXPECT_EQ(std::memcmp(&watched->GetBallState()->position, &tee, sizeof tee), 0) << "the ball moved at the turn";
  EXPECT_EQ(h.Handled(0, GM_SHOT_DONE), 0);
  EXPECT_EQ(h.Handled(1, GM_SHOT_DONE), 0);

  // The shot, its barrier and its position, then the position once more.
  Drive(h, hole, 0.9f, 0.0f, 0.0f);
  ASSERT_TRUE(h.PumpUntil([&] { return static_cast<ShotPlayer*>(watched)->shots == 1; }));
  PostAll(h, GM_SHOT_FINISHED);
  ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(0, GM_SHOT_DONE) == 1 && h.Handled(1, GM_SHOT_DONE) == 1; }));
  const Vec3 rest = watched->GetBallState()->position;
  sendPosition(rest + Vec3{3.0f, 0.0f, 0.0f});
  ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(1, GM_BALL_POSITION) == 3 && h.Handled(0, GM_BALL_POSITION) == 3; }));
  h.PumpFor(20);
  EXPECT_EQ(h.Handled(0, GM_SHOT_DONE), 1) << "the shooter went on twice";
  EXPECT_EQ(h.Handled(1, GM_SHOT_DONE), 1) << "the watcher went on twice";
  EXPECT_EQ(std::memcmp(&watched->GetBallState()->position, &rest, sizeof rest), 0);
}

// Going on after a hole's boards: the barrier owner's word, once, while
// this machine waits at the boards' end; from another machine, at another
// time, or repeated, it is ignored.
TEST_P(NetRound, AfterTheHoleOnlyOnTheOwnersWordAtTheBoardsEnd) {
  gCommAckInterval = 600000;
  NetRoundHarness h(Transports(), MakeProbeAs<CountingGame>, 3);
  // Mid-turn, from the owner and from a watcher.
  h.As(0, [&] { gComm->SendCodeTo(2, GM_AFTER_HOLE, 0); });
  h.As(2, [&] { gComm->SendCodeTo(2, GM_AFTER_HOLE, 0); });
  for (int i = 0; i < 3; ++i) h.As(i, [] { gGolfState = GM_SYNC_TURN; });
  ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(1, GM_AFTER_HOLE) == 2; }));
  h.PumpFor(20);
  EXPECT_EQ(Counting(h, 1)->afterHoles, 0) << "mid-turn";
  // At the boards' end, first from a watcher, then the barrier.
  for (int i = 0; i < 3; ++i) h.As(i, [] { gGolfState = GM_CONTINUE; });
  h.As(2, [&] { gComm->SendCodeTo(2, GM_AFTER_HOLE, 0); });
  ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(1, GM_AFTER_HOLE) == 3; }));
  h.PumpFor(20);
  EXPECT_EQ(Counting(h, 1)->afterHoles, 0) << "from a watcher";
  PostAll(h, GM_CONTINUE);
  ASSERT_TRUE(h.PumpUntil([&] {
    for (int i = 0; i < 3; ++i)
      if (Counting(h, i)->afterHoles < 1) return false;
    return true;
  }));
  // The owner's word once more.
  h.As(0, [&] { gComm->BroadcastCode(gLocalPlayer, GM_AFTER_HOLE, 0); });
  ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(1, GM_AFTER_HOLE) == 5 && h.Handled(2, GM_AFTER_HOLE) == 2; }));
  h.PumpFor(20);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Counting(h, i)->afterHoles, 1) << "machine " << i + 1;
}

// Between two holes: the change of hole and the next hole's turns are only
// noted (the harness counts them), the after-hole step is the round's own.
class BetweenHolesGame : public CountingGame {
 public:
  void GolfMessage(uint32_t state, intptr_t data) override {
    if (roundRunning && (state == GM_NEXT_HOLE || state == GM_SHOW_TURN)) return;
    CountingGame::GolfMessage(state, data);
  }
};

// The golfer with the next hole's honour leaves between the holes: the
// honour passes to the next golfer of the order, who owns the boards'
// barrier and tees off first once the hole has changed; nobody is given a
// turn now. The machine of the golfer it passes to tells the others, so a
// machine that had not heard of the departure takes the new owner's word
// (before, the turn was given at once on the hole just played: in stroke
// play it ran into the change of hole, at the boards' end the barrier was
// left without an owner; and a machine that heard late refused the new
// owner's word).
TEST_P(NetRound, AGolferWithTheHonourWhoLeavesBetweenHolesPassesItOn) {
  gCommKeepAliveInterval = 600000;  // no ping ends a wait here
  const struct Case {
    const char* what;
    uint16_t type;
    bool heardByAll;  // else only the machine the honour passes to hears of it
  } cases[] = {{"stroke play, every machine hears", GAME_TYPE_STROKE, true},
               {"stroke play, one machine hears from the next golfer's", GAME_TYPE_STROKE, false},
               {"at the boards' end, every machine hears", GAME_TYPE_SKINS, true},
               {"at the boards' end, one machine hears from the next golfer's", GAME_TYPE_SKINS, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool boards = c.type != GAME_TYPE_STROKE;
    NetRoundHarness h(Transports(), MakeProbeAs<BetweenHolesGame>, 3);
    // Cy (3), Bob (4) and Ann (5) have holed out: Cy has the honour, then
    // Bob. Cy's machine goes.
    for (int i = 0; i < 2; ++i)
      h.As(i, [&] {
        Game* g = h.At(i).game;
        g->gameType = c.type;
        g->SetMinPlayers(2);
        g->header.holeCount = 2;
        const uint32_t strokes[] = {5, 4, 3};
        for (int p = 0; p < 3; ++p) {
          Player* pl = g->roster->GetPlayer(p);
          pl->Golfer::SetHoleScore(0, 0, strokes[p], 1);
          pl->GetBallState()->flags |= BALL_HOLED;
        }
        g->NextTurnOfHole(1);
        ASSERT_EQ(g->header.currentPlayer, 2);
        g->header.currentHole = 1;
        gGolfState = GM_BALL_POSITION;
        Game::Post(boards ? GM_CONTINUE : GM_NEXT_HOLE);
      });
    h.At(2).game->roundRunning = 0;
    h.As(2, [&] {
      if (c.heardByAll)
        gComm->BroadcastCode(gLocalPlayer, GM_PLAYER_LOST, 3);
      else
        gComm->SendCodeTo(2, GM_PLAYER_LOST, 3);
    });
    const bool passed = h.PumpUntil([&] {
      for (int i = 0; i < 2; ++i)
        if (h.At(i).game->header.currentPlayer != 1 || (boards && Counting(h, i)->afterHoles < 1)) return false;
      return true;
    });
    h.PumpFor(30);
    EXPECT_TRUE(passed);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(kProbeNames[i]);
      EXPECT_EQ(h.At(i).game->header.currentPlayer, 1) << "the honour is the next golfer's";
      EXPECT_EQ(h.Handled(i, GM_SHOW_TURN), 0) << "no turn before the hole has changed";
      EXPECT_EQ(h.Handled(i, GM_NEXT_HOLE), boards ? 0 : 1);
      EXPECT_EQ(Counting(h, i)->afterHoles, boards ? 1 : 0) << "the boards' sequel, once, on the new owner's word";
      EXPECT_TRUE(Probe(h, i)->endings.empty());
    }
    if (boards) h.As(1, [] { EXPECT_EQ(gBarrierDone, 1) << "the new owner held the barrier"; });
  }
}

INSTANTIATE_TEST_SUITE_P(Over, NetRound, testing::Values(Over::loopback, Over::sockets),
                         [](const testing::TestParamInfo<Over>& i) {
                           return std::string(i.param == Over::sockets ? "Sockets" : "Loopback");
                         });

// ---------------------------------------------------------------- modem

// A modem already in its call: the harness's Open leaves its line alone.
class CalledModem : public ModemTransport {
 public:
  int Open() override { return inCall ? CommTransport::Open() : ModemTransport::Open(); }
  bool inCall = false;
};

// Two machines on the virtual telephone exchange: the host's line answers,
// the caller dials its number, and both links are READY.
class NetRoundOverModem : public testing::Test {
 protected:
  static std::vector<std::unique_ptr<CommTransport>> MakeCall(int machines) {
    EXPECT_EQ(machines, 2) << "a call joins two machines";
    auto host = std::make_unique<CalledModem>();
    auto caller = std::make_unique<CalledModem>();
    fmtest::ConnectModemPair(*host, *caller, "555-0188");
    host->inCall = caller->inCall = true;
    std::vector<std::unique_ptr<CommTransport>> out;
    out.push_back(std::move(host));
    out.push_back(std::move(caller));
    return out;
  }

  fmtest::TempDir dir_{"fm-modem-round"};
  fmtest::ExchangeEnvironment exchange_{dir_.path(), "5550188"};
  RoundSettings settings_;
  std::vector<std::string>& boxes = settings_.boxes;
};

TEST_F(NetRoundOverModem, AHoleEndsWithTheSameSavedGameOnBothMachines) {
  for (bool faulty : {false, true}) {
    SCOPED_TRACE(faulty ? "a faulty line" : "a clean line");
    // The faulty line spoils 1 % of the bursts written, cuts 5 % short and
    // flips a bit in 800,000.
    os::LineFault f;
    if (faulty) {
      f.corrupt = 0.01;
      f.drop = 0.05;
      f.ber = 1e-5 / 8;
      f.seed = 77;
    }
    os::setlinefault(f);
    const auto before = os::linefaultcounts();
    PhysicsHole hole;
    NetRoundHarness h(MakeCall, MakeProbe, 2);
    // The link carries some 20 messages a second each way, and a spoilt
    // packet comes again after up to a second: the barriers' retries and
    // the keep-alive are paced for it (opening the transports set the
    // values of a game).
    gCommAckInterval = 250;
    gCommKeepAliveInterval = 1000;
    PlayAHoleAlike(h, hole, boxes);
    const auto after = os::linefaultcounts();
    if (faulty) {
      EXPECT_GT(after.dropped + after.corrupted + after.flippedBits,
                before.dropped + before.corrupted + before.flippedBits)
          << "the line spoilt nothing";
    }
  }
  os::setlinefault(os::LineFault{});
}

// ---------------------------------------------------------------- readers

TEST(RemoteShotMessage, RoundTripsAndRefusesWhatCannotBePlayed) {
  RemoteShot shot;
  shot.anchor = {1.5f, -2.25f, 3.0f};
  shot.heading = 0x8000;
  shot.club = 7;
  shot.fairway = 2;
  shot.green = 1;
  shot.wind = 2;
  shot.rough = 1;
  shot.ball.Init();
  shot.ball.position = {10.0f, 20.0f, 0.5f};
  shot.ball.velocity = {0.0f, -60.0f, 20.0f};
  shot.windDirection = 0xC000;
  uint8_t bytes[kRemoteShotBytes];
  WriteRemoteShot(shot, bytes);
  EXPECT_EQ(getle32(bytes), GM_REMOTE_SHOT);
  EXPECT_EQ(bytes[20], 7);
  EXPECT_EQ(bytes[25] | bytes[26] | bytes[27], 0) << "padding";
  EXPECT_EQ(getle32(bytes + 220), 0xC000u);
  RemoteShot back;
  ASSERT_EQ(ReadRemoteShot(bytes, sizeof bytes, &back), 1);
  uint8_t again[kRemoteShotBytes];
  WriteRemoteShot(back, again);
  EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);

  struct Bad {
    const char* what;
    size_t at;
    uint8_t value;
    uint32_t length;
  } bad[] = {{"short", 0, 0x0F, kRemoteShotBytes - 1}, {"long", 0, 0x0F, kRemoteShotBytes + 1},
             {"another code", 0, 0x10, kRemoteShotBytes}, {"no such club", 20, 17, kRemoteShotBytes},
             {"fairway 3", 21, 3, kRemoteShotBytes},      {"rough 2", 24, 2, kRemoteShotBytes},
             {"a NaN position", 28 + 52 + 3, 0xFF, kRemoteShotBytes}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    std::vector<uint8_t> m(bytes, bytes + sizeof bytes);
    m.resize(kRemoteShotBytes + 1, 0);
    m[b.at] = b.value;
    if (b.what == std::string("a NaN position")) m[b.at - 1] = 0xFF;
    RemoteShot untouched;
    untouched.club = 3;
    EXPECT_EQ(ReadRemoteShot(m.data(), b.length, &untouched), 0);
    EXPECT_EQ(untouched.club, 3);
  }
}

// The shot and the ball's position laid out by hand: floats as their
// little-endian bits, the condition bytes, the padding zero, the ball's
// 192-byte image at 28 and the wind's direction behind it.
TEST(RemoteShotMessage, TheShotAndThePositionAreTheirLayoutsByteForByte) {
  RemoteShot shot;
  shot.anchor = {1.5f, -2.25f, 3.0f};
  shot.heading = 0xFD7C;
  shot.club = 16;
  shot.fairway = 2;
  shot.green = 1;
  shot.wind = 2;
  shot.rough = 1;
  shot.ball.Init();
  shot.ball.position = {10.0f, 20.0f, 0.5f};
  shot.windDirection = 0xC000;
  std::vector<uint8_t> want(kRemoteShotBytes, 0);
  PutWord(want, 0, 0x70F);
  PutWord(want, 4, 0x3FC00000);  // 1.5
  PutWord(want, 8, 0xC0100000);  // -2.25
  PutWord(want, 12, 0x40400000);  // 3.0
  PutWord(want, 16, 0xFD7C);
  want[20] = 16, want[21] = 2, want[22] = 1, want[23] = 2, want[24] = 1;
  WriteBallStateImage(shot.ball, want.data() + 28);
  PutWord(want, 220, 0xC000);
  std::vector<uint8_t> bytes(kRemoteShotBytes, 0xEE);
  WriteRemoteShot(shot, bytes.data());
  EXPECT_EQ(bytes, want);

  std::vector<uint8_t> position(kBallPositionBytes, 0xEE), wantPosition(kBallPositionBytes, 0);
  PutWord(wantPosition, 0, 0x718);
  PutWord(wantPosition, 4, 0x41200000);  // 10.0
  PutWord(wantPosition, 8, 0xC1A00000);  // -20.0
  PutWord(wantPosition, 12, 0x3F000000);  // 0.5
  PutWord(wantPosition, 16, 1);
  WriteBallPosition(BallPosition{{10.0f, -20.0f, 0.5f}, 1}, position.data());
  EXPECT_EQ(position, wantPosition);
}

// The shooter's ball goes out as a fresh record (initialised, then given
// the ball by assignment): the fields an assignment keeps are the fresh
// record's, the aerodynamic wind term among them, whatever the shooter's
// own ball holds in them.
TEST(RemoteShotMessage, TheBallGoesOutAsAnInitialisedRecordGivenTheShootersBall) {
  PhysicsHole hole;
  BallState* ball = hole.TeeUp();
  ball->velocity = {1.0f, -60.0f, 20.0f};
  ball->SetSpin({-40.0f, 0.0f, 3.0f});
  ball->wind = {4.5f, 0.0f, 0.0f};
  ball->flags |= 0xABCD0000u;
  ball->motion |= 0x5A000000u;
  ball->windTerm = 9.0f;
  ball->stepVelocity = {1.0f, 2.0f, 3.0f};
  ball->reserved = 5.0f;
  ball->rimContacts = 2;
  ball->slowSteps = 17;
  ball->swingResult = -1;

  LoopbackTransport shooter(1), other(2);
  LoopbackTransport::Link(shooter, other);
  CommTransport* const savedComm = gComm;
  gComm = &shooter;
  SendRemoteShot(&hole.player);
  gComm = savedComm;
  const std::vector<LoopbackTransport::Sent> sent = shooter.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].bytes.size(), size_t(kRemoteShotBytes));
  ASSERT_EQ(sent[0].Word(0), GM_REMOTE_SHOT);

  BallState fresh;
  fresh.Init();
  fresh = *ball;
  uint8_t want[kBallStateImageBytes];
  WriteBallStateImage(fresh, want);
  struct Field {
    const char* name;
    size_t at, bytes;
  } const fields[] = {{"flags", 0, 4},          {"motion", 8, 4},       {"wind term", 40, 4},
                      {"velocity", 112, 12},    {"step velocity", 124, 12}, {"reserved", 164, 4},
                      {"rim and slow steps", 168, 2}, {"swing result", 184, 4}, {"whole image", 0, 192}};
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(std::memcmp(sent[0].bytes.data() + 28 + f.at, want + f.at, f.bytes), 0);
  }
  EXPECT_NE(getle32(want + 40), 0u) << "the wind term of the air, as the initialisation gives it";
}

TEST(BallPositionMessage, TwentyBytesWithAFinitePositionAndAHoledWord) {
  BallPosition p{{1.0f, 2.0f, 3.0f}, 1};
  uint8_t bytes[kBallPositionBytes];
  WriteBallPosition(p, bytes);
  BallPosition back;
  ASSERT_EQ(ReadBallPosition(bytes, sizeof bytes, &back), 1);
  EXPECT_EQ(back.position.y, 2.0f);
  EXPECT_EQ(back.holed, 1u);
  EXPECT_EQ(ReadBallPosition(bytes, 19, &back), 0);
  EXPECT_EQ(ReadBallPosition(bytes, 21, &back), 0);
  bytes[16] = 2;
  EXPECT_EQ(ReadBallPosition(bytes, sizeof bytes, &back), 0);
  bytes[16] = 0;
  putle32(bytes + 8, 0x7FC00000u);  // NaN
  EXPECT_EQ(ReadBallPosition(bytes, sizeof bytes, &back), 0);
}

}  // namespace
