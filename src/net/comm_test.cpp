/*
 * Drives the routing, the message queue, the comm thread and the transport's events, and checks
 * what comes out at the far end. The routing tests call HandleCommMessage on the test's own
 * thread, so the result can be taken at once; the thread tests send through loopback transports
 * and have to poll or sleep. Both end in Take, which empties the window and the start-up queue and
 * frees the blocks after copying their payloads. The phase, the dialog flag, the window and the
 * queue are globals, so the fixture sets them before a test and puts them back after it.
 */
#include "net/comm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/util/app_globals.h"
#include "lib/sys/byteorder.h"
#include "net/comm_block.h"
#include "os/time.h"
#include "os/window.h"
#include "round/game/game.h"
#include "tests/support/loopback_transport.h"

namespace {

// Four bytes for each word, low byte first, as the routing reads them: {GM_PING, 0} gives 8 bytes
// with the code at offset 0 and the value at offset 4.
std::vector<uint8_t> Words(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> out(words.size() * 4);
  size_t at = 0;
  for (uint32_t w : words) {
    putleint(out.data() + at, w, 4);
    at += 4;
  }
  return out;
}

// The caller owns the block until it hands it to HandleCommMessage or a queue. The payload is
// copied, so a temporary vector will do; an empty one gives a block of length 0.
intptr_t Block(uint32_t sender, const std::vector<uint8_t>& payload) {
  return MakeCommBlock(sender, payload.data(), uint32_t(payload.size()));
}

// What reached the game or the start-up queue.
struct Seen {
  uint32_t message;  // WM_GOLF_MESSAGE, or 0 for a start-up entry
  // The two parameters, then the third value of a start-up entry, which stays 0 for a window
  // message. When a block came along, b is cleared and the payload stands in its place.
  uint64_t a, b, m;
  std::vector<uint8_t> block;  // the payload of a block handed on
};

// A main window and a start-up queue of the test's own; whatever reaches
// them is taken (and its block freed) by Take.
class CommTest : public testing::Test {
 protected:
  // The phase starts idle, so nothing is routed to the window or the queue until a test picks
  // another one.
  void SetUp() override {
    gMainWindow = os::createwindow("comm test", nullptr, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(gMainWindow, 0u);
    gCommQueue = new MessageQueue;
    gCommPhase = COMM_PHASE_IDLE;
    gCommModalDialog = 0;
  }
  // The order counts. StopComm runs while the window and the queue still exist, since a comm
  // thread may be delivering to them; Take then frees the blocks left in both, and only after that
  // do the two go.
  void TearDown() override {
    gCommModalDialog = 0;
    StopComm();
    Take();
    delete gCommQueue;
    gCommQueue = nullptr;
    os::destroywindow(gMainWindow);
    gMainWindow = 0;
    gCommPhase = COMM_PHASE_IDLE;
  }

  // The codes that the route table sends as To::queueBlock, the same four as in
  // DiscardStartupEntries. A code missing here would leave its block unfreed and its address in
  // Seen::b.
  static bool QueuedWithBlock(uint64_t code) {
    return code == GM_CHAT || code == GAME_SETUP || code == PLAYER_INFO || code == STARTUP_CALLER_NAME;
  }
  // Takes the block over: it is freed on return, after the copy, so the address is dead
  // afterwards. A null block gives an empty vector.
  static std::vector<uint8_t> Payload(intptr_t block) {
    OwnedCommBlock b(block);
    return std::vector<uint8_t>(b.payload(), b.payload() + b.length());
  }

  // The window is emptied before the start-up queue, so arrivals in different places do not come
  // back in the order they were sent.
  std::vector<Seen> Take() {
    std::vector<Seen> out;
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE)) {
      if (m.message != WM_GOLF_MESSAGE) continue;
      Seen s{m.message, m.wp, uint64_t(m.lp), 0, {}};
      // The address is spent once Payload returns, so b is cleared and nobody can compare or free
      // it again.
      if (CarriesBlock(uint32_t(m.wp))) s.block = Payload(m.lp), s.b = 0;
      out.push_back(s);
    }
    while (gCommQueue && gCommQueue->Pop(&m)) {
      Seen s{0, m.wp, uint64_t(m.lp), m.message, {}};
      if (QueuedWithBlock(m.wp)) s.block = Payload(m.lp), s.b = 0;
      out.push_back(s);
    }
    return out;
  }
  // Waits (at most ms) until n things have arrived, for the comm thread.
  std::vector<Seen> Await(size_t n, uint32_t ms = 2000) {
    // Gathers batches about 5 ms apart, 400 rounds at the default. The result may be short after a
    // timeout, or longer than n when several arrive in one batch, so callers check its size.
    // Asking for more than is expected makes it wait the full time, which shows that nothing extra
    // comes.
    std::vector<Seen> all;
    for (uint32_t waited = 0; waited < ms && all.size() < n; waited += 5) {
      auto more = Take();
      all.insert(all.end(), more.begin(), more.end());
      if (all.size() < n) os::sleepms(5);
    }
    return all;
  }
};

// ---------------------------------------------------------------- queue

TEST(MessageQueueTest, FirstInFirstOutAndPushFrontAheadOfAll) {
  // Pushed in the order 1, 2, 3, 0 with PushFront for the first and the last, the entries must pop
  // as 0, 1, 2, 3: on an empty queue PushFront does the same as Push.
  MessageQueue q;
  os::Msg out;
  out.window = 77;
  out.message = 5;
  EXPECT_EQ(q.Pop(&out), 0);
  EXPECT_EQ(out.message, 5u) << "an empty queue leaves out alone";
  q.PushFront(1, 10, 100);
  q.Push(2, 20, 200);
  q.Push(3, 30, 300);
  q.PushFront(0, -1, 7);
  EXPECT_EQ(q.Count(), 4u);
  std::vector<uint64_t> order;
  while (q.Pop(&out)) {
    order.push_back(out.wp);
    EXPECT_EQ(out.window, 77u) << "only the three fields are written";
  }
  EXPECT_EQ(order, (std::vector<uint64_t>{0, 1, 2, 3}));
  // The Pop that ended the loop found nothing and wrote nothing, so out still holds the last
  // entry, (3, 30, 300).
  EXPECT_EQ(out.lp, 30);
  EXPECT_EQ(out.message, 300u);
}

TEST(MessageQueueTest, TwoProducersAndAClearKeepTheCountTrue) {
  MessageQueue q;
  // Each thread numbers its entries from its own base. The bases 0 and 10000 lie further apart
  // than the 2000 entries of one thread, so the number alone tells who pushed an entry.
  auto produce = [&](os::wparam base) {
    for (int i = 0; i < 2000; ++i) q.Push(base + i, 0, 0);
  };
  std::thread a(produce, 0), b(produce, 10000);
  a.join();
  b.join();
  EXPECT_EQ(q.Count(), 4000u);
  // Each producer's entries keep their own order.
  os::Msg m;
  os::wparam lastA = 0, lastB = 10000;
  // The first entry of each thread equals the starting value of its last number, so it is let off
  // the strict comparison.
  bool firstA = true, firstB = true;
  while (q.Pop(&m)) {
    if (m.wp < 10000) {
      EXPECT_TRUE(firstA || m.wp > lastA);
      lastA = m.wp, firstA = false;
    } else {
      EXPECT_TRUE(firstB || m.wp > lastB);
      lastB = m.wp, firstB = false;
    }
  }
  // Two threads now push at both ends while this one clears. How many entries survive depends on
  // timing, so the test only asks that the count and the entries agree.
  std::atomic<bool> stop{false};
  std::thread c([&] {
    while (!stop) q.Push(1, 0, 0);
  });
  std::thread d([&] {
    while (!stop) q.PushFront(2, 0, 0);
  });
  for (int i = 0; i < 200; ++i) {
    q.Clear();
    os::yield();
  }
  stop = true;
  c.join();
  d.join();
  size_t popped = 0;
  // Read after both joins and before the first Pop; with a producer still running, the count would
  // be out of date by the time the loop ends.
  const size_t counted = q.Count();
  while (q.Pop(&m)) ++popped;
  EXPECT_EQ(popped, counted);
  EXPECT_EQ(q.Count(), 0u);
}

// ------------------------------------------------- connection types, hosts

TEST(ConnTypes, FiveRowsThenNone) {
  char text[kConnTypeTextSize];
  uint8_t type = 99;
  std::vector<std::string> texts;
  std::vector<int> codes;
  for (int ok = GetFirstConnType(text, &type); ok; ok = GetNextConnType(text, &type)) {
    texts.push_back(text);
    codes.push_back(type);
  }
  EXPECT_EQ(codes, (std::vector<int>{0, 1, 2, 3, 4}));
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "TCP/IP on Internet with RA Zori Vevero");
  EXPECT_EQ(texts[2], "Novell SPX/IPX on Local Area Network (LAN)");
  EXPECT_EQ(texts[4], "TAPI Modem Caller");
  // The value 99 is no row's code, so it shows that a call returning 0 leaves type alone.
  // GetFirstConnType then starts again at the first row although the end had been reached.
  type = 99;
  EXPECT_EQ(GetNextConnType(text, &type), 0) << "after the fifth row";
  EXPECT_EQ(type, 99);
  EXPECT_EQ(GetFirstConnType(text, &type), 1);
  EXPECT_EQ(type, CONN_INTERNET);
  gConnType = CONN_MODEM_HOST;
  EXPECT_EQ(GetCommType(), CONN_MODEM_HOST);
  // This test has no fixture to put the global back, so it does so itself.
  gConnType = 0;
}

TEST(ConnTypes, GameServerHostTakes128CharactersAndRefuses129) {
  // A first argument of 1 goes back to the default host, 0 sets the name given. The default is
  // read first, so that the end of the test can compare with it.
  ASSERT_EQ(SetGameServerHost(1, nullptr), 1);
  const std::string fallback = GameServerHost();
  EXPECT_EQ(SetGameServerHost(0, std::string(128, 'a').c_str()), 1);
  EXPECT_EQ(GameServerHost(), std::string(128, 'a'));
  EXPECT_EQ(SetGameServerHost(0, std::string(129, 'b').c_str()), 0);
  // A refused name must leave the earlier one in force: still the 128 letters, not a cut-off form
  // of the 129.
  EXPECT_EQ(GameServerHost(), std::string(128, 'a'));
  EXPECT_EQ(SetGameServerHost(0, nullptr), 0);
  SetGameServerHost(1, nullptr);
  EXPECT_EQ(GameServerHost(), fallback);
}

// ---------------------------------------------------------------- routing

struct RouteCase {
  const char* what;
  int phase;
  // 0 marks a message of the transport itself, with a COMM_SYS code. 1 counts as the host here,
  // because outside a comm thread the routing compares with kHostPlayerId.
  uint32_t sender;
  std::vector<uint32_t> payload;
  // Expected: nothing (empty), or one arrival.
  bool arrives;
  uint32_t message;  // WM_GOLF_MESSAGE, or 0 for the start-up queue
  // As Take reports them. The start-up's ready messages are queued as (0, code, sender), so
  // STARTUP_READY from player 3 is expected as a = 0, b = STARTUP_READY, m = 3.
  uint64_t a, b, m;
  bool withBlock;  // the block is handed on (b is then not compared)
};

TEST_F(CommTest, RoutesByPhaseAndCode) {
  const uint32_t G = WM_GOLF_MESSAGE;
  // One row for each way the routing can go, then the refusals. {GM_SET_WIND} alone is 4 bytes,
  // short of the 8 its route asks for, and is dropped; with 0xC000 behind it the length is 8 and
  // the block goes on.
  const RouteCase cases[] = {
      {"in game: a remote shot goes to the game with its block", COMM_PHASE_IN_GAME, 2, {GM_REMOTE_SHOT, 9, 8}, true, G, GM_REMOTE_SHOT, 0, 0, true},
      {"in game: take-turn carries the sender", COMM_PHASE_IN_GAME, 3, {GM_TAKE_TURN, 0}, true, G, GM_TAKE_TURN, 3, 0, false},
      {"in game: shot done carries the sender, for the round to refuse", COMM_PHASE_IN_GAME, 2, {GM_SHOT_DONE, 0}, true, G, GM_SHOT_DONE, 2, 0, false},
      {"in game: load hole carries the sender, for the round to refuse", COMM_PHASE_IN_GAME, 3, {GM_LOAD_HOLE, 0}, true, G, GM_LOAD_HOLE, 3, 0, false},
      {"in game: start round from the host", COMM_PHASE_IN_GAME, 1, {GM_START_ROUND, 0}, true, G, GM_START_ROUND, 0, 0, false},
      {"in game: the wind goes with its block, for its sender to be checked", COMM_PHASE_IN_GAME, 2, {GM_SET_WIND, 0xC000}, true, G, GM_SET_WIND, 0, 0, true},
      {"in game: a load failure is the sender leaving", COMM_PHASE_IN_GAME, 4, {GM_LOAD_FAILED, 4}, true, G, GM_PLAYER_LEFT, 4, 0, false},
      {"in game: the fatal system message", COMM_PHASE_IN_GAME, 0, {COMM_SYS_FATAL}, true, G, GM_CONNECTION_LOST, 0, 0, false},
      {"in game: a player left", COMM_PHASE_IN_GAME, 0, {COMM_SYS_PLAYER_LEFT, 3}, true, G, GM_PLAYER_LEFT, 3, 0, false},
      {"in game: player info goes to the start-up queue", COMM_PHASE_IN_GAME, 2, {PLAYER_INFO, 5}, true, 0, PLAYER_INFO, 0, 0, true},
      {"in game: system notice", COMM_PHASE_IN_GAME, 0, {COMM_SYS_NOTICE, 0, 17}, true, 0, STARTUP_SYSTEM_NOTICE, 17, 0, false},
      {"start-up: fatal", COMM_PHASE_JOIN_CLUBHOUSE, 0, {COMM_SYS_FATAL}, true, 0, GM_CONNECTION_LOST, 0, 0, false},
      {"start-up: player left", COMM_PHASE_MODEM_HOST, 0, {COMM_SYS_PLAYER_LEFT, 2}, true, 0, GM_PLAYER_LEFT, 2, 0, false},
      {"start-up: game setup from the host", COMM_PHASE_JOIN_CLUBHOUSE, 1, {GAME_SETUP, 1, 2, 3}, true, 0, GAME_SETUP, 0, 0, true},
      {"start-up: ready query", COMM_PHASE_MODEM_CALLER, 1, {STARTUP_READY_QUERY, 0}, true, 0, 0, STARTUP_READY_QUERY, 1, false},
      {"start-up: ready", COMM_PHASE_HOST_CLUBHOUSE, 3, {STARTUP_READY, 0}, true, 0, 0, STARTUP_READY, 3, false},
      {"start-up: no course", COMM_PHASE_MODEM_HOST, 2, {STARTUP_NO_COURSE, 0}, true, 0, 0, STARTUP_NO_COURSE, 2, false},
      {"start-up: host hello", COMM_PHASE_MODEM_CALLER, 1, {STARTUP_HOST_HELLO, 2}, true, 0, STARTUP_HOST_HELLO, 2, 0, false},
      {"start-up: info request", COMM_PHASE_HOST_CLUBHOUSE, 1, {PLAYER_INFO_REQUEST, 0}, true, 0, PLAYER_INFO_REQUEST, 1, 0, false},
      {"start-up: a golf code has no start-up entry", COMM_PHASE_JOIN_CLUBHOUSE, 2, {GM_TAKE_TURN, 0}, false, 0, 0, 0, 0, false},
      {"idle: dropped", COMM_PHASE_IDLE, 2, {GM_REMOTE_SHOT, 1}, false, 0, 0, 0, 0, false},
      {"a phase outside the table counts as idle", 1, 2, {GM_TAKE_TURN, 0}, false, 0, 0, 0, 0, false},
      {"unexpected system message", COMM_PHASE_IN_GAME, 0, {0x77}, false, 0, 0, 0, 0, false},
      // Refusals.
      {"an unknown code", COMM_PHASE_IN_GAME, 2, {0x7ff, 1}, false, 0, 0, 0, 0, false},
      {"a host code from a joiner", COMM_PHASE_JOIN_CLUBHOUSE, 2, {GAME_SETUP, 1}, false, 0, 0, 0, 0, false},
      {"start round from a joiner", COMM_PHASE_IN_GAME, 3, {GM_START_ROUND, 0}, false, 0, 0, 0, 0, false},
      {"wind without its value", COMM_PHASE_IN_GAME, 2, {GM_SET_WIND}, false, 0, 0, 0, 0, false},
      {"an acknowledgement without its value", COMM_PHASE_IN_GAME, 2, {GM_ACK}, false, 0, 0, 0, 0, false},
      {"player left without the id", COMM_PHASE_IN_GAME, 0, {COMM_SYS_PLAYER_LEFT}, false, 0, 0, 0, 0, false},
      {"a notice without its value", COMM_PHASE_HOST_CLUBHOUSE, 0, {COMM_SYS_NOTICE, 0}, false, 0, 0, 0, 0, false},
      {"no code at all", COMM_PHASE_IN_GAME, 2, {}, false, 0, 0, 0, 0, false},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.what);
    gCommPhase = c.phase;
    // Kept for the comparison below: a block handed on must arrive with its payload unchanged,
    // code word included.
    const auto bytes = Words(c.payload);
    HandleCommMessage(0, Block(c.sender, bytes), 0);
    // No waiting is needed, as the routing has posted or queued before it returns. Taking
    // everything also leaves the next row a clean start.
    const auto seen = Take();
    if (!c.arrives) {
      EXPECT_TRUE(seen.empty());
      continue;
    }
    // Fatal, since the checks below index seen[0]; a wrong count therefore ends the whole table.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, c.message);
    EXPECT_EQ(seen[0].a, c.a);
    if (c.withBlock)
      EXPECT_EQ(seen[0].block, bytes);
    else
      EXPECT_EQ(seen[0].b, c.b);
    EXPECT_EQ(seen[0].m, c.m);
  }
}

TEST_F(CommTest, VoiceMessagesAreNumberedAtAnyPhaseOnlyWithAProcessor) {
  VoiceProcessor* voice = new VoiceProcessor;
  gVoiceProcessor = voice;
  // The counter is global and keeps running from test to test, so the numbers are measured from
  // here. The three messages below take first, first + 1 and first + 2.
  const int32_t first = gVoiceMessageCount.load();
  // The idle phase is among them because the routing hands voice on before it looks at the phase.
  for (int phase : {COMM_PHASE_IN_GAME, COMM_PHASE_IDLE, COMM_PHASE_HOST_CLUBHOUSE}) {
    gCommPhase = phase;
    HandleCommMessage(0, Block(2, Words({GM_VOICE_MESSAGE, 1, 2})), 0);
  }
  EXPECT_EQ(voice->LastReceivedNumber(), first + 2);
  EXPECT_TRUE(Take().empty()) << "nothing for the game";
  // Without a processor the routing never reaches the increment, so the counter stays at first +
  // 3. Clearing the pointer here also means it no longer points at voice when that is deleted.
  gVoiceProcessor = nullptr;
  HandleCommMessage(0, Block(2, Words({GM_VOICE_MESSAGE, 1})), 0);
  EXPECT_EQ(gVoiceMessageCount.load(), first + 3) << "no processor, no number";
  delete voice;
}

// ------------------------------------------------------ the comm thread

TEST_F(CommTest, TwoEndpointsTalkThroughTheirCommThreads) {
  // Allocated with new because StopComm deletes the transport in gCommTransport; the joiner stays
  // out of the globals and can live on the stack.
  auto* host = new LoopbackTransport(1);
  LoopbackTransport joiner(2);
  LoopbackTransport::Link(*host, joiner);
  gCommTransport = host;
  gComm = host;
  ASSERT_EQ(host->Open(), 1);
  ASSERT_EQ(joiner.Open(), 1);
  EXPECT_NE(host->CommThreadId(), 0u);
  // Set before the first message: the phase is read when a block is delivered, and an idle phase
  // would drop it.
  gCommPhase = COMM_PHASE_IN_GAME;

  joiner.SendCodeTo(1, GM_TAKE_TURN, 0);
  auto seen = Await(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].a, GM_TAKE_TURN);
  EXPECT_EQ(seen[0].b, 2u) << "the joiner's id";

  // A broadcast reaches the other end and the sender's own copy.
  const auto shot = Words({GM_REMOTE_SHOT, 1, 2, 3});
  // Both ends live in one process and post to the same window, so the two copies come back
  // together. Their payloads are equal, so it does not matter which thread was first.
  host->Broadcast(0, shot.data(), uint32_t(shot.size()));
  seen = Await(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].block, shot);
  EXPECT_EQ(seen[1].block, shot);

  // Bytes from a connection without an id are not let in as a system
  // message.
  const auto fake = Words({COMM_SYS_FATAL});
  // The routing takes sender 0 for the transport's own word. Let in, these bytes would reach the
  // game as GM_CONNECTION_LOST.
  host->PostReceived(0, fake.data(), uint32_t(fake.size()));
  // That nothing comes can only be shown by giving the comm thread time to deliver it.
  os::sleepms(120);
  EXPECT_TRUE(Take().empty());

  // A dropped player: both ends hear of it.
  host->DropPlayer(2);
  seen = Await(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].a, GM_PLAYER_LEFT);
  // The two comm threads may post in either order, so the sum is compared: 2 + 1 = 3.
  EXPECT_EQ(seen[0].b + seen[1].b, 3u) << "the host heard 2, the joiner 1";

  joiner.Close();
  // Stops the host's thread, deletes the host and clears the globals. TearDown calls it once more,
  // with no transport left.
  StopComm();
  EXPECT_EQ(gComm, nullptr);
  EXPECT_EQ(gCommTransport, nullptr);
  EXPECT_EQ(gCommPhase.load(), COMM_PHASE_IDLE);
}

TEST_F(CommTest, UnderADialogProbesAreAnsweredAndTheRestWaitsInOrder) {
  // The joiner is linked but not opened, as it only has to send. The host's answers are read from
  // its own record of what it sent.
  LoopbackTransport host(1), joiner(2);
  LoopbackTransport::Link(host, joiner);
  ASSERT_EQ(host.Open(), 1);
  gCommPhase = COMM_PHASE_IN_GAME;
  // Raised before anything is sent, because the routing tests the flag for each block; a shot
  // delivered earlier would go straight to the window.
  gCommModalDialog = 1;

  joiner.SendCodeTo(1, GM_ACK_REQUEST, GM_SHOT_FINISHED);
  joiner.SendCodeTo(1, GM_PING, 0);
  for (uint32_t n : {1u, 2u, 3u}) {
    const auto shot = Words({GM_REMOTE_SHOT, n});
    joiner.SendTo(1, shot.data(), uint32_t(shot.size()));
  }
  std::vector<LoopbackTransport::Sent> answers;
  // The answers are sent from the comm thread and may come in separate batches, so they are
  // gathered for up to 400 rounds of 5 ms.
  for (int i = 0; i < 400 && answers.size() < 2; ++i) {
    auto more = host.TakeSent();
    answers.insert(answers.end(), more.begin(), more.end());
    os::sleepms(5);
  }
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].destination, 2u);
  EXPECT_EQ(answers[0].Word(0), GM_ACK);
  EXPECT_EQ(answers[0].Word(4), GM_STATE_BUSY);
  EXPECT_EQ(answers[1].Word(0), GM_PING_REPLY);
  EXPECT_EQ(answers[1].Word(4), 0u);
  os::sleepms(120);
  EXPECT_TRUE(Take().empty()) << "the shots wait for the dialog";

  // A player who leaves meanwhile is told first once the dialog closes.
  host.PlayerLeft(3);
  // Leaves the comm thread time to defer the message while the flag is still up; otherwise it
  // could be routed directly and the queue's order would go untested.
  os::sleepms(120);
  gCommModalDialog = 0;
  const auto seen = Await(4);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].a, GM_PLAYER_LEFT);
  EXPECT_EQ(seen[0].b, 3u);
  for (uint32_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(seen[n].a, GM_REMOTE_SHOT);
    EXPECT_EQ(seen[n].block, Words({GM_REMOTE_SHOT, n}));
  }
  EXPECT_TRUE(Await(1, 200).empty()) << "each once";
}

// What a peer floods while a dialog keeps the deferred queue from draining:
// its chat lines give way, oldest first; the round's messages all wait.
TEST_F(CommTest, UnderADialogAFloodOfChatGivesWayAndNoRoundMessageIsLost) {
  LoopbackTransport host(1), joiner(2);
  LoopbackTransport::Link(host, joiner);
  ASSERT_EQ(host.Open(), 1);
  gCommPhase = COMM_PHASE_IN_GAME;
  gCommModalDialog = 1;
  // 600 chat lines, a shot after every hundredth from n = 0 to 500, and one more at the end: 607
  // messages for a queue that starts shedding at 256. The 7 shots stay, which leaves room for at
  // most 249 lines.
  for (uint32_t n = 0; n < 600; ++n) {
    const auto chat = Words({GM_CHAT, n});
    joiner.SendTo(1, chat.data(), uint32_t(chat.size()));
    if (n % 100 == 0) {
      const auto shot = Words({GM_REMOTE_SHOT, n});
      joiner.SendTo(1, shot.data(), uint32_t(shot.size()));
    }
  }
  // Sent last, so it also marks the end: once it has come out of the queue, everything kept before
  // it has come out too.
  const auto last = Words({GM_REMOTE_SHOT, 999});
  joiner.SendTo(1, last.data(), uint32_t(last.size()));
  // The comm thread puts all of it in the deferred queue in a few
  // milliseconds; then the dialog closes.
  os::sleepms(1000);
  gCommModalDialog = 0;
  std::vector<Seen> seen;
  for (int i = 0; i < 400 && (seen.empty() || seen.back().block != last); ++i) {
    auto more = Take();
    seen.insert(seen.end(), more.begin(), more.end());
    os::sleepms(5);
  }
  std::vector<uint32_t> shots, chats;
  // Both codes arrive with their block, so the payload holds 8 bytes and n is at offset 4.
  // Whatever is not a shot counts as chat.
  for (const Seen& s : seen) (s.a == GM_REMOTE_SHOT ? shots : chats).push_back(getle32(s.block.data() + 4));
  EXPECT_EQ(shots, (std::vector<uint32_t>{0, 100, 200, 300, 400, 500, 999}));
  EXPECT_LE(seen.size(), 256u);
  ASSERT_FALSE(chats.empty());
  EXPECT_EQ(chats.back(), 599u) << "the newest lines are kept";
  EXPECT_TRUE(std::is_sorted(chats.begin(), chats.end()));
}

// In a club-house whose screen does not take its start-up queue, chat lines
// make room, oldest first; the start-up's own entries are kept.
TEST_F(CommTest, TheStartUpQueueGivesUpItsOldestChatLinesOnly) {
  LoopbackTransport host(1), joiner(2);
  LoopbackTransport::Link(host, joiner);
  ASSERT_EQ(host.Open(), 1);
  gCommPhase = COMM_PHASE_HOST_CLUBHOUSE;
  // This entry is the oldest and the first in line when room is needed, but it is not chat and has
  // to stay. With the 400 lines and the closing entry, 402 go into a queue that sheds at 256.
  joiner.SendCodeTo(1, STARTUP_READY, 0);
  for (uint32_t n = 0; n < 400; ++n) {
    const auto chat = Words({GM_CHAT, n});
    joiner.SendTo(1, chat.data(), uint32_t(chat.size()));
  }
  joiner.SendCodeTo(1, STARTUP_NO_COURSE, 0);
  // The comm thread routes the 402 messages in a few milliseconds; nobody
  // takes the queue meanwhile.
  os::sleepms(1000);
  EXPECT_LE(gCommQueue->Count(), 256u);
  const auto seen = Take();
  // The checks below read the first entry, the last and the one before it, so fewer than three
  // would be read out of bounds.
  ASSERT_GE(seen.size(), 3u);
  // A ready message keeps its code in the second parameter, hence b and not a.
  EXPECT_EQ(seen.front().b, STARTUP_READY);
  EXPECT_EQ(seen.back().b, STARTUP_NO_COURSE);
  // Just before the closing entry stands the newest chat line, n = 399, read at offset 4 of its
  // payload.
  EXPECT_EQ(getle32(seen[seen.size() - 2].block.data() + 4), 399u);
}

// A transport whose replies hang until the test lets them go.
class SlowReplies : public LoopbackTransport {
 public:
  using LoopbackTransport::LoopbackTransport;
  // Holds the comm thread in the middle of an answer. inside tells the test that the thread has
  // got here, release lets it go on, and replies counts the answers sent to the end. The wait has
  // no limit, so release must be set before anything waits for that thread to finish.
  void SendCodeTo(uint32_t destination, uint32_t code, uint32_t param) override {
    inside = true;
    while (!release) os::sleepms(1);
    LoopbackTransport::SendCodeTo(destination, code, param);
    replies++;
  }
  std::atomic<bool> inside{false}, release{false};
  std::atomic<int> replies{0};
};

TEST_F(CommTest, CloseWaitsForADeliveryUnderWay) {
  auto* slow = new SlowReplies(1);
  LoopbackTransport joiner(2);
  LoopbackTransport::Link(*slow, joiner);
  gCommTransport = slow;
  ASSERT_EQ(slow->Open(), 1);
  // With the dialog flag up the routing answers GM_PING itself, on the comm thread, and so runs
  // into the overridden SendCodeTo. In the idle phase without it, the ping would just be dropped.
  gCommModalDialog = 1;
  joiner.SendCodeTo(1, GM_PING, 0);
  for (int i = 0; i < 400 && !slow->inside; ++i) os::sleepms(5);
  ASSERT_TRUE(slow->inside);
  std::atomic<bool> closed{false};
  // Close has to run on another thread: it waits for the delivery, and the delivery waits for
  // release, which this thread sets.
  std::thread closer([&] {
    slow->Close();
    closed = true;
  });
  // Gives the closer time to get into Close first, so that the call below is the second one.
  os::sleepms(50);
  EXPECT_EQ(slow->Close(), 1) << "a second close returns at once";
  EXPECT_FALSE(closed) << "the first waits for the thread";
  slow->release = true;
  closer.join();
  // The answer under way was finished, not cut off, before Close returned.
  EXPECT_EQ(slow->replies.load(), 1);
  StopComm();  // deletes it: nothing runs on it any more
  EXPECT_EQ(gCommTransport, nullptr);
}

TEST_F(CommTest, FatalErrorIsReportedOnceWhateverTheThreads) {
  auto* link = new LoopbackTransport(2);
  gCommTransport = link;
  ASSERT_EQ(link->Open(), 1);
  gCommPhase = COMM_PHASE_MODEM_CALLER;
  // Whether the error has been reported is remembered beyond a single test, so it is reset before
  // the first call and again at the end.
  ResetFatalCommError();
  std::vector<std::thread> threads;
  // Three threads with ten calls each make 30 reports, of which one may arrive.
  for (int i = 0; i < 3; ++i) threads.emplace_back([] {
      for (int j = 0; j < 10; ++j) FatalCommError();
    });
  for (auto& t : threads) t.join();
  // Asks for two on purpose, so that a second report has the full 300 ms to show itself.
  auto seen = Await(2, 300);
  ASSERT_EQ(seen.size(), 1u);
  // The phase is a start-up one, so the loss goes to the start-up queue as an entry and not to the
  // window.
  EXPECT_EQ(seen[0].message, 0u);
  EXPECT_EQ(seen[0].a, GM_CONNECTION_LOST);
  ResetFatalCommError();
  FatalCommError();
  EXPECT_EQ(Await(1).size(), 1u) << "again after a reset";
  ResetFatalCommError();
}

TEST_F(CommTest, OpeningEmptiesTheStartUpQueueAndItsBlocks) {
  // One entry with a block and one without, since emptying has to tell them apart: the first one's
  // address must be freed, the second one's parameter is a plain code.
  gCommQueue->Push(GAME_SETUP, Block(1, Words({GAME_SETUP, 1})), 0);
  gCommQueue->Push(0, STARTUP_READY, 2);
  LoopbackTransport t(1);
  // Any value but 0 would do; it makes the reset by Open visible.
  gLocalPlayer = 3;
  ASSERT_EQ(t.Open(), 1);
  EXPECT_EQ(gCommQueue->Count(), 0u);
  EXPECT_EQ(gLocalPlayer, 0);
  EXPECT_EQ(gCommPhase.load(), COMM_PHASE_IDLE);
  EXPECT_EQ(t.Close(), 1);
}

// ---------------------------------------------------------------- events

TEST(CommEvents, QueueCopiesAndTheDeliveryMode) {
  LoopbackTransport t(1);
  os::Msg out;
  // A mark to show that GetEvent writes nothing when there is no event.
  out.wp = 42;
  EXPECT_EQ(t.GetEvent(&out), 0);
  EXPECT_EQ(out.wp, 42u);
  t.DeliverEvent(LOBBY_LOGGED_IN, 7);
  std::string name = "Alice";
  t.DeliverPeerEvent(SESSION_PEER_ADDED, 3, name.c_str());
  name = "changed";  // the event holds its own copy
  ASSERT_EQ(t.GetEvent(&out), 1);
  EXPECT_EQ(out.wp, LOBBY_LOGGED_IN);
  EXPECT_EQ(out.lp, 7);
  ASSERT_EQ(t.GetEvent(&out), 1);
  EXPECT_EQ(out.wp, SESSION_PEER_ADDED);
  auto* peer = reinterpret_cast<PeerEvent*>(out.lp);
  EXPECT_EQ(peer->id, 3u);
  EXPECT_STREQ(peer->name, "Alice");
  // Whoever takes an event owns its block. The code goes along because it decides what the
  // parameter is: a PeerEvent here, but the plain number 7 for LOBBY_LOGGED_IN above.
  FreeEventParam(uint32_t(out.wp), out.lp);

  // Off the queue: dropped, their blocks freed (the sanitizer tree sees a
  // leak otherwise); back on, they queue again.
  t.SetDeliverToQueue(0);
  t.DeliverEvent(SESSION_CHAT, reinterpret_cast<os::lparam>(new uint8_t[4]{'h', 'i', 0, 0}));
  t.DeliverPeerEvent(SESSION_PEER_REMOVED, 3, "Alice");
  EXPECT_EQ(t.EventCount(), 0u);
  t.SetDeliverToQueue(1);
  // Left queued: the transport frees them as it goes.
  t.DeliverEvent(SESSION_CHAT, reinterpret_cast<os::lparam>(new uint8_t[4]{'h', 'i', 0, 0}));
  // A peer event without a name is queued like any other, which makes two.
  t.DeliverPeerEvent(SESSION_PEER_REMOVED, 3, nullptr);
  EXPECT_EQ(t.EventCount(), 2u);
}

// The lobby screen turns delivery on (it already is) while the socket
// thread delivers the connection's events: every event is queued.
TEST(CommEvents, DeliveryTurnedOnWhileAnotherThreadDeliversQueuesEveryEvent) {
  LoopbackTransport t(1);
  constexpr int kEvents = 200;
  // Makes the two loops likely to overlap; without it the calls below could be over before the
  // thread had started.
  std::atomic<bool> started{false};
  std::thread socketThread([&] {
    started = true;
    for (int i = 0; i < kEvents; ++i) t.DeliverEvent(LOBBY_LOGGED_IN, i);
  });
  while (!started) std::this_thread::yield();
  for (int i = 0; i < kEvents; ++i) t.SetDeliverToQueue(1);
  socketThread.join();
  // Counted after the join, when all 200 deliveries have returned.
  EXPECT_EQ(t.EventCount(), size_t(kEvents));
}

// A flood of lobby events: the oldest chatter makes room, a session's state
// is kept (up to the hard bound), and every block is freed either way.
TEST(CommEvents, AFloodGivesUpTheOldestChatterNeverASessionsState) {
  LoopbackTransport t(1);
  // Each line carries its number in the first four bytes, so the survivors can be told apart.
  auto chat = [](uint32_t n) {
    auto* b = new uint8_t[8];
    putleint(b, n, 4);
    b[4] = 0;
    return reinterpret_cast<os::lparam>(b);
  };
  t.DeliverPeerEvent(SESSION_PEER_ADDED, 2, "Alice");
  for (uint32_t n = 0; n < 300; ++n) t.DeliverEvent(SESSION_CHAT, chat(n));
  t.DeliverEvent(SESSION_ALL_READY, 0);
  for (uint32_t n = 300; n < 400; ++n) t.DeliverEvent(LOBBY_CHAT, chat(n));
  // 1 + 300 + 1 + 100 = 402 events were delivered. The two state events stay, so the rest of the
  // bound, kEventQueueBound - 2, is filled by the newest lines, ending with 399.
  EXPECT_EQ(t.EventCount(), kEventQueueBound);
  os::Msg m;
  std::vector<uint32_t> codes, lines;
  while (t.GetEvent(&m)) {
    codes.push_back(uint32_t(m.wp));
    if (m.wp == SESSION_CHAT || m.wp == LOBBY_CHAT) lines.push_back(getle32(reinterpret_cast<uint8_t*>(m.lp)));
    // Freed only after the number has been read from the block.
    FreeEventParam(uint32_t(m.wp), m.lp);
  }
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), SESSION_PEER_ADDED);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), SESSION_ALL_READY), 1);
  ASSERT_EQ(lines.size(), kEventQueueBound - 2);
  EXPECT_EQ(lines.back(), 399u);
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
  // State events only: kept past the bound, up to the hard one.
  for (uint32_t n = 0; n < kEventQueueHardBound + 50; ++n) t.DeliverEvent(SESSION_PLAYER_GROUPED, n);
  // The queue was empty before this loop, so 50 of the events found no room. The front one still
  // carries 0: at the hard bound the newcomers are turned away and the oldest stay.
  EXPECT_EQ(t.EventCount(), kEventQueueHardBound);
  ASSERT_EQ(t.GetEvent(&m), 1);
  EXPECT_EQ(m.lp, 0);
}

}  // namespace
