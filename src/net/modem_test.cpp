#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/support/box_capture.h"
#include "../../tests/support/clock_driver.h"
#include "../../tests/support/modem_call.h"
#include "../../tests/support/temp_dir.h"
#include "app/util/registry.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/modem_frame.h"
#include "net/modem_transport.h"
#include "net/tapi_mgr.h"
#include "os/msgbox.h"
#include "os/phone_line.h"
#include "os/settings.h"
#include "os/time.h"
#include "os/window.h"
#include "round/game/game.h"

namespace {

// ---- Frames ----

std::vector<uint8_t> Bytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  std::mt19937 r(seed);
  for (uint8_t& b : v) b = uint8_t(r());
  return v;
}

TEST(ModemFrame, Crc32IsTheComplementedCommonCrc) {
  EXPECT_EQ(Crc32(0, nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32(-5, reinterpret_cast<const uint8_t*>("x")), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32(9, reinterpret_cast<const uint8_t*>("123456789")), 0x340BC6D9u);
}

TEST(ModemFrame, MessagesAreCutIntoPacketsOf4065Bytes) {
  struct Case {
    uint32_t total;
    std::vector<uint32_t> payloads;
  } cases[] = {
      {8, {8}}, {4064, {4064}}, {4065, {4065, 0}}, {4066, {4065, 1}}, {8130, {4065, 4065, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> msg = Bytes(c.total, c.total);
    ASSERT_EQ(ModemPacketCount(c.total), c.payloads.size()) << c.total;
    std::vector<uint8_t> joined;
    for (uint32_t i = 1; i <= c.payloads.size(); ++i) {
      uint8_t frame[MODEM_MAX_PACKET];
      const uint32_t length = BuildModemPacket(frame, msg.data(), c.total, 9, uint16_t(i), 2);
      const ModemPacketHeader h = ReadModemHeader(frame);
      EXPECT_EQ(h.payloadLength, c.payloads[i - 1]) << c.total << " packet " << i;
      EXPECT_EQ(length, c.payloads[i - 1] + 31);
      EXPECT_EQ(h.packetLength, length);
      EXPECT_EQ(h.index, i);
      EXPECT_EQ(h.serial, 9u);
      EXPECT_EQ(h.total, c.total);
      EXPECT_EQ(h.sender, 2u);
      EXPECT_TRUE(ModemHeaderSound(h));
      if (h.payloadLength == 0) {
        EXPECT_EQ(h.crc, 0xFFFFFFFFu);
      }
      joined.insert(joined.end(), frame + 28, frame + 28 + h.payloadLength);
    }
    EXPECT_EQ(joined, msg);
  }
  // The answers, byte for byte: magic, CRC 0, serial 0, total 31, payload 0,
  // packet length 31, index 1, reserved 0, the sender, 3 zero bytes.
  for (bool nak : {false, true}) {
    uint8_t answer[31];
    std::memset(answer, 0xEE, sizeof answer);
    BuildModemAnswer(answer, nak, 2);
    const uint8_t want[31] = {'Q', 'V', nak ? uint8_t('N') : uint8_t('A'), 'K', 0, 0, 0, 0, 0, 0, 0, 0, 31, 0, 0, 0,
                              0, 0, 31, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(answer, want, 31), 0) << (nak ? "NAK" : "ACK");
    EXPECT_TRUE(ModemHeaderSound(ReadModemHeader(answer)));
  }
}

TEST(ModemFrame, TimeOutsFollowTheLinkRate) {
  EXPECT_EQ(ModemAnswerTimeout(14400), 14222u);
  EXPECT_EQ(ModemPurgeTime(14400), 8533u);
  EXPECT_EQ(ModemAnswerTimeout(57600), 5000u);
  EXPECT_EQ(ModemPurgeTime(57600), 3000u);
  EXPECT_EQ(ModemAnswerTimeout(2400), 85333u);
}

// The writer's account of its copies, from the scenarios of a faulty line
// (answer time-out 1000 ms, NAK reach 200 ms): each row a copy sent, an
// answer, a look at the clock or the next packet begun, and whether the
// packet in hand is then stored and whether the next may leave.
TEST(ModemFrame, TheLedgerTellsWhenAPacketIsStoredAndWhenNoCopyCanStillBeAnswered) {
  struct Step {
    char what;  // 's' a copy sent, 'a' an ACK, 'n' a NAK, 'q' the clock only, 'b' the next packet begun
    uint32_t at;
    bool stored, quiet;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"a clean packet", {{'s', 0, false, false}, {'a', 10, true, true}}},
      {"an ACK lost: the copy after the time-out draws the ACK",
       {{'s', 0, false, false}, {'s', 1000, false, false}, {'a', 1010, true, true}}},
      {"a damaged copy: its NAK after the purge, then the ACK of the resend",
       {{'s', 0, false, false}, {'n', 350, false, true}, {'s', 350, false, false}, {'a', 360, true, true}}},
      {"the copy after a lost ACK thrown away in the other side's purge shares its NAK: the resend's ACK "
       "lets the next packet go at once",
       {{'s', 0, false, false}, {'s', 1000, false, false}, {'n', 1250, false, true}, {'s', 1250, false, false},
        {'a', 1260, true, true}, {'b', 1265, false, true}, {'s', 1265, false, false}, {'a', 1270, true, true}}},
      {"a NAK sooner than its reach: both copies may draw ACKs, and the next packet waits for the second",
       {{'s', 0, false, false}, {'n', 20, false, false}, {'s', 20, false, false}, {'a', 25, true, false},
        {'q', 900, true, false}, {'a', 905, true, true}}},
      {"... and when the second ACK is lost, for its time-out",
       {{'s', 0, false, false}, {'n', 20, false, false}, {'s', 20, false, false}, {'a', 25, true, false},
        {'q', 1019, true, false}, {'q', 1020, true, true}}},
      {"a NAK after the ACK settles the copies it comes far enough after",
       {{'s', 0, false, false}, {'n', 20, false, false}, {'s', 20, false, false}, {'a', 25, true, false},
        {'n', 219, true, false}, {'n', 220, true, true}}},
      {"a copy past its time-out draws nothing more", {{'s', 0, false, false}, {'q', 999, false, false},
                                                        {'q', 1000, false, true}}},
      {"time-outs across the clock's wrap",
       {{'s', 0xFFFFFF00u, false, false}, {'q', 0x2E7, false, false}, {'q', 0x2E8, false, true}}},
  };
  for (const Case& c : cases) {
    ModemAnswerLedger ledger;
    int row = 0;
    for (const Step& s : c.steps) {
      ++row;
      if (s.what == 's') ledger.Sent(s.at, 1000, 200);
      else if (s.what == 'a') ledger.Ack(s.at);
      else if (s.what == 'n') ledger.Nak(s.at);
      else if (s.what == 'b') ledger.Begin();
      EXPECT_EQ(ledger.Stored(), s.stored) << c.name << ", row " << row;
      EXPECT_EQ(ledger.Quiet(s.at), s.quiet) << c.name << ", row " << row;
    }
  }
  // The wait for quiet ends with the copy that ends last.
  ModemAnswerLedger ledger;
  ledger.Sent(0, 1000, 200);
  ledger.Sent(20, 1000, 200);
  ledger.Sent(30, 500, 200);
  EXPECT_EQ(ledger.QuietBy(), 1020u);
}

// A NAK settles a copy thrown away in the purge that ends in it (which came
// less than a purge time before), and even a packet of the largest size
// has a reach inside its time-out, beyond its own time on the line.
TEST(ModemFrame, TheNakReachLiesInsideThePurgeAndTheTimeOut) {
  for (uint32_t rate : {2400u, 9600u, 14400u, 28800u, 57600u, 115200u}) {
    const uint32_t timeout = ModemAnswerTimeout(rate), purge = ModemPurgeTime(rate);
    EXPECT_LT(ModemNakReach(MODEM_FRAME_OVERHEAD + 8, timeout), purge) << rate;
    EXPECT_LT(ModemNakReach(MODEM_MAX_PACKET, timeout), timeout) << rate;
    EXPECT_GT(ModemNakReach(MODEM_MAX_PACKET, timeout), timeout / 5) << rate;
  }
}

// One step of the receiver: a frame as sent (after a mutation) and what the
// receiver must answer.
struct Step {
  const char* what;
  uint32_t serial, total;
  uint16_t index;
  std::function<void(uint8_t*)> spoil;  // null: as built
  ModemAnswer::Kind answer;
  bool purge;
  bool collected;  // Head asked for the whole packet
  int delivered;   // messages delivered so far
};

void RunSteps(const std::vector<Step>& steps) {
  ModemReassembly r;
  int delivered = 0;
  std::map<uint32_t, std::vector<uint8_t>> sent;
  for (const Step& s : steps) {
    if (!sent.count(s.total)) sent[s.total] = Bytes(s.total, s.total);
    const std::vector<uint8_t>& msg = sent[s.total];
    uint8_t frame[kModemReceiveBuffer] = {};
    BuildModemPacket(frame, msg.data(), std::min(s.total, kModemMaxMessage), s.serial, s.index, 2);
    if (s.total > kModemMaxMessage) putleint(frame + 12, s.total, 4);
    if (s.spoil) s.spoil(frame);
    const ModemPacketHeader h = ReadModemHeader(frame);
    ModemAnswer a;
    const bool collect = r.Head(h, &a);
    EXPECT_EQ(collect, s.collected) << s.what;
    if (collect) {
      bool complete = false;
      a = r.Judge(frame, &complete);
      if (complete) {
        ++delivered;
        EXPECT_EQ(r.MessageLength(), msg.size()) << s.what;
        EXPECT_EQ(std::memcmp(r.Message(), msg.data(), msg.size()), 0) << s.what;
        r.Delivered();
      }
    }
    EXPECT_EQ(a.kind, s.answer) << s.what;
    EXPECT_EQ(a.purge, s.purge) << s.what;
    EXPECT_EQ(delivered, s.delivered) << s.what;
  }
}

TEST(ModemFrame, TheReceiverStoresEachPacketOnceInOrder) {
  auto flipPayload = [](uint8_t* f) { f[28 + 100] ^= 0x10; };
  auto setLength = [](uint16_t v) { return [v](uint8_t* f) { putleint(f + 18, v, 2); }; };
  auto magic = [](uint8_t* f) { std::memcpy(f, "QVXX", 4); };
  // Header fields the CRC does not cover, spoilt on the line.
  auto setIndex = [](uint16_t v) { return [v](uint8_t* f) { putleint(f + 20, v, 2); }; };
  auto setSerial = [](uint32_t v) { return [v](uint8_t* f) { putleint(f + 8, v, 4); }; };
  auto flipCrcField = [](uint8_t* f) { f[4] ^= 1; };
  const auto ack = ModemAnswer::ack, nak = ModemAnswer::nak;
  RunSteps({
      {"packet 1 of 3", 1, 9000, 1, nullptr, ack, false, true, 0},
      {"packet 1 again (its ACK was lost)", 1, 9000, 1, nullptr, ack, false, true, 0},
      {"packet 2 whose index reads 1", 1, 9000, 2, setIndex(1), nak, true, false, 0},
      {"packet 1 again with its CRC field spoilt", 1, 9000, 1, flipCrcField, nak, true, false, 0},
      {"packet 3 before packet 2", 1, 9000, 3, nullptr, nak, true, true, 0},
      {"packet 2 with a corrupted byte", 1, 9000, 2, flipPayload, nak, true, true, 0},
      {"a packet of another serial", 5, 100, 1, nullptr, nak, true, false, 0},
      {"a packet length over 4096", 1, 9000, 2, setLength(4097), nak, true, false, 0},
      {"a packet length under 31", 1, 9000, 2, setLength(30), nak, true, false, 0},
      {"a payload length that disagrees", 1, 9000, 2, [](uint8_t* f) { putleint(f + 16, 10, 2); }, nak, true,
       false, 0},
      {"an unknown magic", 1, 9000, 2, magic, nak, true, false, 0},
      {"packet 2", 1, 9000, 2, nullptr, ack, false, true, 0},
      {"a different total in the same serial", 1, 8000, 3, nullptr, nak, true, false, 0},
      {"packet 3 completes the message", 1, 9000, 3, nullptr, ack, false, true, 1},
      {"packet 3 again after delivery", 1, 9000, 3, nullptr, ack, false, true, 1},
      {"packet 3 again with its payload spoilt", 1, 9000, 3, flipPayload, ack, false, true, 1},
      {"the next message with its serial read as the last", 2, 50, 1, setSerial(1), nak, true, false, 1},
      {"a total over the cap", 2, kModemMaxMessage + 1, 1, nullptr, nak, true, false, 1},
      {"a message that skips a serial", 3, 50, 1, nullptr, nak, true, false, 1},
      {"a later packet opening a message", 2, 9000, 2, nullptr, nak, true, false, 1},
      {"the next message, one packet", 2, 50, 1, nullptr, ack, false, true, 2},
      {"its copy with its serial read as message 1's", 2, 50, 1, setSerial(1), nak, true, false, 2},
      {"its copy", 2, 50, 1, nullptr, ack, false, true, 2},
      {"a message of exactly 4065 bytes", 3, 4065, 1, nullptr, ack, false, true, 2},
      {"its empty last packet", 3, 4065, 2, nullptr, ack, false, true, 3},
      {"the largest message", 4, kModemMaxMessage, 1, nullptr, ack, false, true, 3},
  });
}

// ---- The telephone and the transport ----

// A transport whose received messages the test keeps.
class TestModem : public ModemTransport {
 public:
  struct Got {
    uint32_t from;
    std::vector<uint8_t> bytes;
  };
  std::vector<Got> Take() {
    std::lock_guard<std::mutex> lk(m_);
    return got_;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lk(m_);
    return got_.size();
  }

 protected:
  void Received(uint32_t from, const uint8_t* data, uint32_t length) override {
    std::lock_guard<std::mutex> lk(m_);
    got_.push_back({from, std::vector<uint8_t>(data, data + length)});
  }

 private:
  std::mutex m_;
  std::vector<Got> got_;
};

void Pump() {
  os::Msg m;
  while (os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) os::dispatchmessage(&m);
}

// Runs fn on a thread while this thread pumps its messages (the line
// events come through them).
template <class F>
auto WhilePumping(F fn) {
  std::atomic<bool> done{false};
  decltype(fn()) result{};
  std::thread t([&] {
    result = fn();
    done = true;
  });
  while (!done) {
    Pump();
    os::waitmessage(2);
  }
  t.join();
  return result;
}

template <class P>
bool PumpUntil(P pred, uint32_t ms = 10000) {
  const uint32_t start = os::ticks();
  while (!pred()) {
    if (os::ticks() - start > ms) return false;
    Pump();
    os::waitmessage(2);
  }
  return true;
}

class ModemLink : public ::testing::Test {
 protected:
  void SetUp() override {
    exchange_.emplace(dir_.path(), "5550102");
    os::setlineringtime(30000);
    queue_ = gCommQueue;
    gCommQueue = &startup_;
    boxes_.emplace();
  }
  void TearDown() override {
    gCommTransport = nullptr;
    gCommPhase = COMM_PHASE_IDLE;
    DiscardStartupEntries(&startup_);
    gCommQueue = queue_;
    exchange_.reset();
    boxes_.reset();
  }
  // Time-outs short for a test, and long enough for a loaded machine.
  std::unique_ptr<TestModem> Make(int host, uint32_t answerMs = 1000) {
    auto t = std::make_unique<TestModem>();
    t->SetHostRole(host);
    t->SetTimeoutsForTest(answerMs, 50);
    EXPECT_EQ(t->Open(), 1);
    return t;
  }
  // A host and a caller in one call, both READY.
  void Join(TestModem& host, TestModem& caller) {
    ASSERT_EQ(caller.Dial("555-0102"), 1);
    std::atomic<int32_t> hostResult{0};
    std::thread hostWait([&] { hostResult = host.WaitForConnection(); });
    EXPECT_EQ(WhilePumping([&] { return caller.WaitForConnection(); }), MODEM_RESULT_READY);
    PumpUntil([&] { return hostResult.load() != 0; });
    hostWait.join();
    EXPECT_EQ(hostResult.load(), MODEM_RESULT_READY);
  }
  size_t LostEntries() {
    size_t n = 0;
    os::Msg m;
    while (startup_.Pop(&m))
      if (m.wp == GM_CONNECTION_LOST) ++n;
    return n;
  }

  fmtest::TempDir dir_{"fm-modem"};
  std::optional<fmtest::ExchangeEnvironment> exchange_;
  MessageQueue startup_;
  MessageQueue* queue_ = nullptr;
  std::optional<fmtest::BoxCapture> boxes_;
};

// Sends messages both ways and checks that each side got the other's, in
// order, whole and once.
void CrossBothWays(TestModem& host, TestModem& caller, const std::vector<uint32_t>& sizes) {
  std::vector<std::vector<uint8_t>> toCaller, toHost;
  for (uint32_t i = 0; i < sizes.size(); ++i) {
    toCaller.push_back(Bytes(sizes[i], 1000 + i));
    toHost.push_back(Bytes(sizes[i], 2000 + i));
    host.SendTo(2, toCaller.back().data(), sizes[i]);
    caller.SendTo(1, toHost.back().data(), sizes[i]);
  }
  ASSERT_TRUE(PumpUntil([&] { return host.Count() >= sizes.size() && caller.Count() >= sizes.size(); }, 60000))
      << host.Count() << " and " << caller.Count() << " of " << sizes.size();
  os::sleepms(200);  // nothing more may come
  const auto atHost = host.Take(), atCaller = caller.Take();
  ASSERT_EQ(atHost.size(), sizes.size());
  ASSERT_EQ(atCaller.size(), sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(atHost[i].from, 2u);
    EXPECT_EQ(atCaller[i].from, 1u);
    EXPECT_TRUE(atHost[i].bytes == toHost[i]) << "message " << i << " to the host, " << sizes[i] << " bytes";
    EXPECT_TRUE(atCaller[i].bytes == toCaller[i]) << "message " << i << " to the caller, " << sizes[i] << " bytes";
  }
}

const std::vector<uint32_t> kSizes = {1, 2, 8, 100, 4064, 4065, 4066, 8130, 30000, kModemMaxMessage};

TEST_F(ModemLink, MessagesCrossACleanLineBothWaysInOrderOnce) {
  auto host = Make(1);
  auto caller = Make(0);
  EXPECT_EQ(host->GetPlayerCount(), 0);
  Join(*host, *caller);
  EXPECT_EQ(gModemLinkRate.load(), os::kDefaultLineRate);
  host->BuildPlayerList(1);
  EXPECT_EQ(host->GetPlayerCount(), 2);
  EXPECT_EQ(host->GetPlayerInfo(0)->id, 1u);
  EXPECT_EQ(host->GetPlayerInfo(1)->id, 2u);
  EXPECT_EQ(host->GetPlayerInfo(2), nullptr);
  host->BuildPlayerList(0);
  EXPECT_EQ(host->GetPlayerCount(), 1);
  EXPECT_EQ(caller->GetPlayerId(), 2u);
  CrossBothWays(*host, *caller, kSizes);
  // Too long for the peer's buffer: refused here, never sent.
  std::vector<uint8_t> big(100000, 1);
  caller->SendTo(1, big.data(), uint32_t(big.size()));
  os::sleepms(300);
  EXPECT_EQ(host->Count(), kSizes.size());
  caller->Close();
  host->Close();
  EXPECT_FALSE(caller->ThreadsRunning());
  EXPECT_FALSE(host->ThreadsRunning());
  EXPECT_EQ(boxes_->boxes().size(), 0u);
}

TEST_F(ModemLink, MessagesCrossAFaultyLineBothWaysInOrderOnce) {
  os::LineFault f;
  f.corrupt = 0.01;
  f.drop = 0.05;
  f.ber = 1e-5 / 8;  // a byte in 100,000 spoilt
  f.seed = 1234;
  os::setlinefault(f);
  const auto before = os::linefaultcounts();
  auto host = Make(1);
  auto caller = Make(0);
  Join(*host, *caller);
  CrossBothWays(*host, *caller, kSizes);
  const auto after = os::linefaultcounts();
  // The line did spoil frames.
  EXPECT_GT(after.dropped + after.corrupted + after.flippedBits, before.dropped + before.corrupted + before.flippedBits);
  caller->Close();
  host->Close();
  EXPECT_EQ(boxes_->boxes().size(), 0u);
}

TEST_F(ModemLink, BusyNoAnswerAndRefusedCallsReportTheirResults) {
  auto host = Make(1);
  auto caller = Make(0);
  Join(*host, *caller);
  // The host's line is in a call: busy.
  auto third = Make(0);
  ASSERT_EQ(third->Dial("5550102"), 1);
  EXPECT_EQ(WhilePumping([&] { return third->WaitForConnection(); }), MODEM_RESULT_BUSY);
  third->Close();
  third.reset();
  // Nobody listens on the number: the call cannot reach it, which the
  // start-up tells as a failed connection, not as a modem that failed.
  auto fourth = Make(0);
  ASSERT_EQ(fourth->Dial("5550999"), 1);
  EXPECT_EQ(WhilePumping([&] { return fourth->WaitForConnection(); }), MODEM_RESULT_DISCONNECTED);
  fourth->Close();
  fourth.reset();
  caller->Close();
  host->Close();
  EXPECT_EQ(boxes_->boxes().size(), 0u);

  // A line that never answers: a bare line opened to take calls but not
  // answering them.
  os::setlineringtime(200);
  os::LineApp* app = nullptr;
  ASSERT_EQ(os::lineinitialize(&app, [](uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {}, nullptr), 0u);
  os::Line* deaf = nullptr;
  ASSERT_EQ(os::lineopen(app, 0, &deaf, os::kLineApiVersion, 0, os::LINECALLPRIVILEGE_OWNER,
                         os::LINEMEDIAMODE_DATAMODEM),
            0u);
  auto fifth = Make(0);
  ASSERT_EQ(fifth->Dial("5550102"), 1);
  EXPECT_EQ(WhilePumping([&] { return fifth->WaitForConnection(); }), MODEM_RESULT_NO_ANSWER);
  fifth->Close();
  os::lineclose(deaf);
  os::lineshutdown(app);
}

// The host's machine did not answer while the line rang (too busy to look
// at its line), and the caller gave up: when the host comes to answer, the
// caller has gone. The host is still waiting for a call, and answers the
// next one; before, its wait ended without a word and its line never
// answered again.
TEST_F(ModemLink, AHostWhoseCallerHungUpBeforeTheAnswerAnswersTheNextCall) {
  // The host's line events come to a thread of its own, which looks at them
  // only from step 2 on; at step 3 it has taken every event queued before.
  std::unique_ptr<TestModem> host;
  std::atomic<int> step{0};
  std::thread hostLine([&] {
    host = Make(1);
    step = 1;
    while (step == 1) os::sleepms(1);
    Pump();
    step = 3;
    while (step == 3) {
      Pump();
      os::waitmessage(2);
    }
  });
  ASSERT_TRUE(PumpUntil([&] { return step.load() == 1; }));
  std::atomic<int32_t> hostResult{0};
  std::thread hostWait([&] { hostResult = host->WaitForConnection(); });

  os::setlineringtime(1000);
  auto gaveUp = Make(0);
  ASSERT_EQ(gaveUp->Dial("5550102"), 1);
  EXPECT_EQ(WhilePumping([&] { return gaveUp->WaitForConnection(); }), MODEM_RESULT_NO_ANSWER);
  gaveUp->Close();
  gaveUp.reset();
  step = 2;
  ASSERT_TRUE(PumpUntil([&] { return step.load() == 3; }));
  EXPECT_EQ(hostResult.load(), 0) << "the host's wait ended with the missed call";

  os::setlineringtime(10000);
  auto caller = Make(0);
  ASSERT_EQ(caller->Dial("5550102"), 1);
  EXPECT_EQ(WhilePumping([&] { return caller->WaitForConnection(); }), MODEM_RESULT_READY);
  PumpUntil([&] { return hostResult.load() != 0; });
  EXPECT_EQ(hostResult.load(), MODEM_RESULT_READY);
  if (!hostResult.load()) host->Close();  // ends the wait
  hostWait.join();
  step = 4;
  hostLine.join();
  caller->Close();
  host->Close();
  EXPECT_EQ(boxes_->boxes().size(), 0u);
}

// The loss goes to the game once, which tells the player: the link shows
// no box of its own.
TEST_F(ModemLink, ALostCarrierIsFatalOnceAndTheGameTellsOfIt) {
  auto host = Make(1);
  auto caller = Make(0);
  Join(*host, *caller);
  gCommTransport = host.get();
  // The caller hangs up; the host's link sees its carrier go.
  caller->Close();
  gCommPhase = COMM_PHASE_MODEM_HOST;  // the start-up queue takes what comes
  ASSERT_TRUE(PumpUntil([&] { return startup_.Count() > 0; }, 10000));
  os::sleepms(300);
  EXPECT_FALSE(host->Connected());
  EXPECT_EQ(LostEntries(), 1u);
  EXPECT_EQ(boxes_->boxes().size(), 0u);
  host->Close();
  EXPECT_FALSE(host->ThreadsRunning());
}

TEST_F(ModemLink, StoppingWhileWaitingCancelsAndJoinsEveryThread) {
  auto host = Make(1);
  std::atomic<int32_t> result{0};
  std::thread waiter([&] { result = host->WaitForConnection(); });
  os::sleepms(50);
  EXPECT_EQ(result.load(), 0);
  host->Close();
  waiter.join();
  EXPECT_EQ(result.load(), MODEM_RESULT_CANCELLED);

  // Stopping a running link joins its reader and writer, with no failure.
  auto host2 = Make(1);
  auto caller = Make(0);
  Join(*host2, *caller);
  EXPECT_TRUE(host2->ThreadsRunning());
  std::vector<uint8_t> msg = Bytes(20000, 5);
  host2->SendTo(2, msg.data(), uint32_t(msg.size()));
  host2->Close();
  caller->Close();
  EXPECT_FALSE(host2->ThreadsRunning());
  EXPECT_FALSE(caller->ThreadsRunning());
  EXPECT_EQ(boxes_->boxes().size(), 0u);
}

TEST_F(ModemLink, NoUsableRateMeansTheSafeRate) {
  os::LineFault f;
  f.rate = 0;
  os::setlinefault(f);
  auto host = Make(1);
  auto caller = Make(0);
  Join(*host, *caller);
  EXPECT_EQ(gModemLinkRate.load(), kModemSafeRate);
  caller->Close();
  host->Close();
}

// ---- The writer and reader against a peer the test plays by hand ----

class ModemPeer : public ModemLink {
 protected:
  void SetUp() override {
    clock_.emplace();
    ModemLink::SetUp();
    ASSERT_EQ(os::lineinitialize(&app_, &ModemPeer::Callback, nullptr), 0u);
    ASSERT_EQ(os::lineopen(app_, 0, &line_, os::kLineApiVersion, reinterpret_cast<uintptr_t>(this),
                           os::LINECALLPRIVILEGE_OWNER, os::LINEMEDIAMODE_DATAMODEM),
              0u);
    link_ = Make(0, 400);
    ASSERT_EQ(link_->Dial("5550102"), 1);
    EXPECT_EQ(WhilePumping([&] { return link_->WaitForConnection(); }), MODEM_RESULT_READY);
    ASSERT_NE(call_, 0u);
    ASSERT_EQ(os::linegetid(line_, call_, "comm/datamodem", &port_), 0u);
    gCommTransport = link_.get();
    gCommPhase = COMM_PHASE_MODEM_CALLER;
  }
  void TearDown() override {
    link_->Close();
    EXPECT_FALSE(link_->ThreadsRunning());
    link_.reset();
    os::closecomm(port_);
    os::linedeallocatecall(call_);
    os::lineclose(line_);
    os::lineshutdown(app_);
    ModemLink::TearDown();
    clock_.reset();
  }
  static void Callback(uint32_t device, uint32_t message, uintptr_t instance, uintptr_t p1, uintptr_t, uintptr_t) {
    auto* self = reinterpret_cast<ModemPeer*>(instance);
    if (message == os::LINE_CALLSTATE && p1 == os::LINECALLSTATE_OFFERING) {
      self->call_ = device;
      os::lineanswer(device);
    }
  }
  // The next frame from the link, or empty when none began within ms (one
  // that has begun is waited for to its end).
  std::vector<uint8_t> Frame(uint32_t ms = 10000) {
    std::vector<uint8_t> f;
    const uint32_t start = os::ticks();
    size_t want = 31;
    while (f.size() < want && os::ticks() - start < (f.empty() ? ms : ms + 10000)) {
      os::CommStat st{};
      uint32_t errors = 0;
      os::clearcommerror(port_, &errors, &st);
      if (!st.inQue) {
        os::sleepms(1);
        continue;
      }
      std::vector<uint8_t> b(std::min<size_t>(st.inQue, want - f.size()));
      uint32_t got = 0;
      os::commread(port_, b.data(), uint32_t(b.size()), &got);
      f.insert(f.end(), b.begin(), b.begin() + got);
      if (f.size() >= 31 && want == 31) want = ReadModemHeader(f.data()).packetLength;
    }
    return f.size() == want ? f : std::vector<uint8_t>{};
  }
  ModemPacketHeader Head(const std::vector<uint8_t>& f) { return ReadModemHeader(f.data()); }
  // Counts the link's sends of its one packet, each answered with a NAK
  // or not at all, until the link gives up and tells the game (at most
  // 60 s).
  int SendsUntilTheLinkFails(bool nak) {
    int sends = 0;
    const uint32_t start = os::ticks();
    while (startup_.Count() == 0 && os::ticks() - start < 60000) {
      Pump();
      if (Frame(20).empty()) continue;
      ++sends;
      if (nak) Answer(true);
    }
    // Nothing more comes once it has failed.
    while (!Frame(300).empty()) ++sends;
    return sends;
  }
  void Write(const uint8_t* data, size_t n) {
    uint32_t written = 0;
    ASSERT_TRUE(os::commwrite(port_, data, uint32_t(n), &written));
  }
  void Answer(bool nak) {
    uint8_t a[31];
    BuildModemAnswer(a, nak, 1);
    Write(a, 31);
  }
  void SendPacket(const std::vector<uint8_t>& msg, uint32_t serial, uint16_t index,
                  std::function<void(uint8_t*)> spoil = nullptr) {
    uint8_t f[MODEM_MAX_PACKET];
    uint32_t n = BuildModemPacket(f, msg.data(), uint32_t(msg.size()), serial, index, 1);
    if (spoil) spoil(f);
    Write(f, n);
  }

  // The link's time-outs, the line's pace and this thread's waits all go
  // by the test clock, so a time-out comes when it is due and never
  // because the machine is slow.
  std::optional<fmtest::ClockDriver> clock_;
  os::LineApp* app_ = nullptr;
  os::Line* line_ = nullptr;
  std::atomic<os::linecall> call_{0};
  os::CommPort* port_ = nullptr;
  std::unique_ptr<TestModem> link_;
};

// The answers name no packet: the writer tells by its copies which packet
// an answer is for (the peer here answers as the link's own reader does,
// a NAK only after its purge).
TEST_F(ModemPeer, TheWriterResendsOnNakAndTimeOutAndALateAnswerMovesNothingOn) {
  // Long enough that this thread always answers before a time-out it does
  // not wait for.
  link_->SetTimeoutsForTest(2000, 50);
  auto nakAfterPurge = [&] {
    os::sleepms(80);
    Answer(true);
  };
  const std::vector<uint8_t> msg = Bytes(5000, 3);  // two packets
  link_->SendTo(1, msg.data(), uint32_t(msg.size()));
  // A corrupted packet: NAK, and the same packet again at once.
  auto f = Frame();
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(Head(f).serial, 1u);
  EXPECT_EQ(Head(f).index, 1u);
  nakAfterPurge();
  uint32_t sent = os::ticks();
  auto again = Frame();
  EXPECT_EQ(again, f);
  EXPECT_LT(os::ticks() - sent, 1000u);
  // Its answer lost: after the time-out the same packet once more, and the
  // ACK of that copy moves the writer on at once.
  sent = os::ticks();
  again = Frame();
  EXPECT_EQ(again, f);
  EXPECT_GE(os::ticks() - sent, 1000u);
  Answer(false);
  sent = os::ticks();
  auto second = Frame();
  ASSERT_FALSE(second.empty());
  EXPECT_LT(os::ticks() - sent, 1000u);
  EXPECT_EQ(Head(second).serial, 1u);
  EXPECT_EQ(Head(second).index, 2u);
  // Packet 2 unanswered comes again at its time-out; then a NAK too soon
  // after that copy to be its answer (the peer's purge over something else)
  // brings it a third time.
  const std::vector<uint8_t> next = Bytes(10, 4);
  link_->SendTo(1, next.data(), uint32_t(next.size()));
  auto resent = Frame();
  EXPECT_EQ(resent, second);
  nakAfterPurge();
  resent = Frame();
  EXPECT_EQ(resent, second);
  // The ACK of the second copy stores packet 2, but the third copy may
  // still draw an ACK, which the next message must not take for its own:
  // that message waits for it.
  Answer(false);
  EXPECT_TRUE(Frame(1000).empty()) << "the next message left while a copy of packet 2 could still be answered";
  Answer(false);
  sent = os::ticks();
  auto third = Frame();
  ASSERT_FALSE(third.empty());
  EXPECT_LT(os::ticks() - sent, 1000u);
  EXPECT_EQ(Head(third).serial, 2u);
  EXPECT_EQ(Head(third).index, 1u);
  // Unanswered, it comes again at its time-out.
  sent = os::ticks();
  auto thirdAgain = Frame();
  EXPECT_EQ(thirdAgain, third);
  EXPECT_GE(os::ticks() - sent, 1000u);
  Answer(false);
  EXPECT_TRUE(Frame(300).empty()) << "the message was acknowledged";
  EXPECT_EQ(boxes_->boxes().size(), 0u);
}

// An ACK lost on its way back: the copy after the time-out comes while the
// peer purges its input over that damage and is thrown away, and the NAK
// that ends the purge answers it. The resend's ACK then moves the writer
// on, and the next packet's ACK moves it on again at once: no answer is
// left over to be taken for a late one.
TEST_F(ModemPeer, AfterALostAckAndACopyThrownAwayInAPurgeEachNextPacketGoesAtOnce) {
  link_->SetTimeoutsForTest(2000, 50);
  const std::vector<uint8_t> first = Bytes(20, 11), then = Bytes(30, 12), last = Bytes(40, 13);
  for (const auto* m : {&first, &then, &last}) link_->SendTo(1, m->data(), uint32_t(m->size()));
  auto f = Frame();
  ASSERT_FALSE(f.empty());
  // Its ACK is lost on the line: the peer writes nothing.
  auto again = Frame();
  ASSERT_EQ(again, f);
  // The peer's purge began before this copy came and ends well after it.
  os::sleepms(ModemNakReach(uint32_t(f.size()), 2000) + 100);
  Answer(true);
  again = Frame();
  ASSERT_EQ(again, f);
  Answer(false);
  for (uint32_t serial : {2u, 3u}) {
    const uint32_t sent = os::ticks();
    auto next = Frame();
    ASSERT_FALSE(next.empty()) << serial;
    EXPECT_EQ(Head(next).serial, serial);
    EXPECT_LT(os::ticks() - sent, 1000u) << serial;
    Answer(false);
  }
  EXPECT_TRUE(Frame(300).empty()) << "every message was acknowledged";
  EXPECT_EQ(boxes_->boxes().size(), 0u);
  EXPECT_TRUE(link_->Connected());
}

// A peer written from the frame table alone, with none of the link's code:
// its frames are put together byte by byte and its CRC is worked bit by bit,
// so that a mistake the link's writer and reader share cannot pass here.
namespace tablepeer {

uint32_t Crc(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;  // reflected 0xEDB88320, no final inversion
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c;
}
void Put(std::vector<uint8_t>& f, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
}
uint32_t Get(const std::vector<uint8_t>& f, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(f[at + size_t(i)]) << (8 * i);
  return v;
}
std::vector<uint8_t> Packet(uint32_t serial, uint32_t total, const uint8_t* payload, uint32_t n, uint32_t index,
                            uint32_t sender) {
  std::vector<uint8_t> f(28 + n + 3, 0);
  std::memcpy(f.data(), "QVPK", 4);
  Put(f, 4, Crc(payload, n), 4);
  Put(f, 8, serial, 4);
  Put(f, 12, total, 4);
  Put(f, 16, n, 2);
  Put(f, 18, n + 31, 2);
  Put(f, 20, index, 2);
  Put(f, 24, sender, 4);
  std::memcpy(f.data() + 28, payload, n);
  return f;
}
std::vector<uint8_t> Answer(const char* magic, uint32_t sender) {
  std::vector<uint8_t> f(31, 0);
  std::memcpy(f.data(), magic, 4);
  Put(f, 12, 31, 4);
  Put(f, 18, 31, 2);
  Put(f, 20, 1, 2);
  Put(f, 24, sender, 4);
  return f;
}
// The next whole frame from the port: 31 bytes, then the rest of its
// packet length; empty when none comes within 10 s.
std::vector<uint8_t> Read(os::CommPort* port) {
  std::vector<uint8_t> f;
  size_t want = 31;
  const uint32_t start = os::ticks();
  while (f.size() < want && os::ticks() - start < 10000) {
    os::CommStat st{};
    uint32_t errors = 0;
    os::clearcommerror(port, &errors, &st);
    if (!st.inQue) {
      os::sleepms(1);
      continue;
    }
    std::vector<uint8_t> b(std::min<size_t>(st.inQue, want - f.size()));
    uint32_t got = 0;
    os::commread(port, b.data(), uint32_t(b.size()), &got);
    f.insert(f.end(), b.begin(), b.begin() + got);
    if (want == 31 && f.size() == 31 && std::memcmp(f.data(), "QVPK", 4) == 0) want = Get(f, 18, 2);
  }
  return f.size() == want ? f : std::vector<uint8_t>{};
}

}  // namespace tablepeer

TEST_F(ModemPeer, APeerWrittenFromTheFrameTableExchangesThreeMessagesWithTheLink) {
  using namespace tablepeer;
  // The link dialled this peer, the host: the link is player 2, the peer 1.
  // Turn about, a message each way: one packet; three, the last empty; two.
  const uint32_t sizes[3] = {8, 8130, 4066};
  for (uint32_t turn = 0; turn < 3; ++turn) {
    SCOPED_TRACE(turn);
    const uint32_t serial = turn + 1;
    // The link's message, packet by packet, each acknowledged as the table
    // writes an acknowledge: serial 0, index 1.
    const std::vector<uint8_t> out = Bytes(sizes[turn], 60 + turn);
    link_->SendTo(1, out.data(), uint32_t(out.size()));
    std::vector<uint8_t> got;
    const uint32_t packets = sizes[turn] / 4065 + 1;
    for (uint32_t index = 1; index <= packets; ++index) {
      const std::vector<uint8_t> f = Read(port_);
      ASSERT_GE(f.size(), 31u) << "packet " << index;
      const uint32_t n = Get(f, 16, 2);
      EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "QVPK");
      EXPECT_EQ(Get(f, 8, 4), serial);
      EXPECT_EQ(Get(f, 12, 4), sizes[turn]);
      EXPECT_EQ(n, std::min<uint32_t>(4065, sizes[turn] - (index - 1) * 4065));
      EXPECT_EQ(Get(f, 18, 2), n + 31);
      EXPECT_EQ(Get(f, 20, 2), index);
      EXPECT_EQ(Get(f, 22, 2), 0u);
      EXPECT_EQ(Get(f, 24, 4), 2u);
      EXPECT_EQ(Get(f, 4, 4), Crc(f.data() + 28, n));
      EXPECT_EQ(Get(f, 28 + n, 3), 0u) << "the trailer";
      got.insert(got.end(), f.begin() + 28, f.begin() + 28 + n);
      const std::vector<uint8_t> ack = tablepeer::Answer("QVAK", 1);
      Write(ack.data(), ack.size());
    }
    EXPECT_TRUE(got == out);
    // The peer's message: every packet draws an acknowledge exactly as the
    // table writes it, from player 2.
    const std::vector<uint8_t> in = Bytes(sizes[2 - turn], 90 + turn);
    const uint32_t total = uint32_t(in.size());
    for (uint32_t index = 1; index <= total / 4065 + 1; ++index) {
      const uint32_t at = (index - 1) * 4065, n = std::min<uint32_t>(4065, total - at);
      const std::vector<uint8_t> p = Packet(serial, total, in.data() + at, n, index, 1);
      Write(p.data(), p.size());
      EXPECT_EQ(Read(port_), tablepeer::Answer("QVAK", 2)) << "packet " << index;
    }
    ASSERT_TRUE(PumpUntil([&] { return link_->Count() == turn + 1; }, 5000));
    const auto delivered = link_->Take();
    EXPECT_EQ(delivered[turn].from, 1u);
    EXPECT_TRUE(delivered[turn].bytes == in);
  }
  // Nothing was sent twice, and the link stands.
  EXPECT_TRUE(Frame(300).empty());
  EXPECT_EQ(boxes_->boxes().size(), 0u);
  EXPECT_TRUE(link_->Connected());
}

TEST_F(ModemPeer, TheTwelfthNakEndsTheLinkOnce) {
  // No time-out comes between a send and its NAK, however slow this
  // thread is to answer.
  link_->SetTimeoutsForTest(60000, 50);
  const std::vector<uint8_t> msg = Bytes(300, 6);
  link_->SendTo(1, msg.data(), uint32_t(msg.size()));
  // The first send and 11 resends; the 12th NAK ends it.
  EXPECT_EQ(SendsUntilTheLinkFails(true), 12);
  EXPECT_EQ(LostEntries(), 1u);
  EXPECT_EQ(boxes_->boxes().size(), 0u);
}

TEST_F(ModemPeer, TheSeventhTimeOutEndsTheLinkOnce) {
  const std::vector<uint8_t> msg = Bytes(300, 7);
  link_->SendTo(1, msg.data(), uint32_t(msg.size()));
  // The first send and 6 resends, never answered; the 7th time-out ends it.
  EXPECT_EQ(SendsUntilTheLinkFails(false), 7);
  EXPECT_EQ(LostEntries(), 1u);
  EXPECT_EQ(boxes_->boxes().size(), 0u);
}

// A frame cut short on the line: its rest never comes. The reader gives
// up on it after a gap and asks for it again at once (naming the packet
// when its header came), and what follows is read as a frame of its own.
TEST_F(ModemPeer, AFrameCutShortIsRefusedAfterAGapAndWhatFollowsIsRead) {
  const std::vector<uint8_t> msg = Bytes(3000, 10);
  uint8_t f[MODEM_MAX_PACKET];
  const uint32_t n = BuildModemPacket(f, msg.data(), uint32_t(msg.size()), 1, 1, 1);
  struct Case {
    const char* what;
    uint32_t cut;
  } cases[] = {{"a packet cut after its header", 1000}, {"a frame cut inside its header", 20}};
  for (const Case& c : cases) {
    Write(f, c.cut);
    auto a = Frame(20000);
    ASSERT_FALSE(a.empty()) << c.what;
    EXPECT_EQ(Head(a).kind, ModemFrameKind::nak) << c.what;
  }
  Write(f, n);
  auto a = Frame();
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(Head(a).kind, ModemFrameKind::ack);
  EXPECT_EQ(Head(a).index, 1u);
  ASSERT_TRUE(PumpUntil([&] { return link_->Count() >= 1; }, 5000));
  EXPECT_TRUE(link_->Take()[0].bytes == msg);
  EXPECT_EQ(boxes_->boxes().size(), 0u);
}

TEST_F(ModemPeer, TheReaderRefusesWhatDoesNotBelongAndDeliversOnce) {
  const std::vector<uint8_t> msg = Bytes(6000, 8);  // two packets
  SendPacket(msg, 1, 1);
  auto a = Frame();
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(Head(a).kind, ModemFrameKind::ack);
  struct Case {
    const char* what;
    std::vector<uint8_t> message;
    uint32_t serial;
    uint16_t index;
    std::function<void(uint8_t*)> spoil;
  } refused[] = {
      {"a foreign serial", Bytes(100, 9), 7, 1, nullptr},
      {"a corrupted byte", msg, 1, 2, [](uint8_t* f) { f[40] ^= 1; }},
      {"a bad packet length", msg, 1, 2, [](uint8_t* f) { putleint(f + 18, 5000, 2); }},
      {"a total over the cap", msg, 1, 2, [](uint8_t* f) { putleint(f + 12, kModemMaxMessage + 1, 4); }},
      // The CRC does not cover the header: packet 2 whose index reads 1
      // would pass for packet 1 again, and never be stored.
      {"packet 2 whose index reads 1", msg, 1, 2, [](uint8_t* f) { putleint(f + 20, 1, 2); }},
  };
  for (const Case& c : refused) {
    SendPacket(c.message, c.serial, c.index, c.spoil);
    auto n = Frame();
    ASSERT_FALSE(n.empty()) << c.what;
    EXPECT_EQ(Head(n).kind, ModemFrameKind::nak) << c.what;
  }
  // An ACK for the link's writer in the middle does not disturb the message.
  Answer(false);
  SendPacket(msg, 1, 2);
  a = Frame();
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(Head(a).kind, ModemFrameKind::ack);
  // The whole message again, as after a lost last ACK: acknowledged, not
  // delivered twice.
  SendPacket(msg, 1, 2);
  a = Frame();
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(Head(a).kind, ModemFrameKind::ack);
  ASSERT_TRUE(PumpUntil([&] { return link_->Count() >= 1; }, 3000));
  // The next message with its serial spoilt to the last one's would pass
  // for a copy of that and be lost: refused, it comes again and arrives.
  const std::vector<uint8_t> next = Bytes(40, 10);
  SendPacket(next, 2, 1, [](uint8_t* f) { putleint(f + 8, 1, 4); });
  a = Frame();
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(Head(a).kind, ModemFrameKind::nak);
  SendPacket(next, 2, 1);
  a = Frame();
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(Head(a).kind, ModemFrameKind::ack);
  ASSERT_TRUE(PumpUntil([&] { return link_->Count() >= 2; }, 3000));
  os::sleepms(200);
  const auto got = link_->Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].bytes == msg);
  EXPECT_EQ(got[0].from, 1u);
  EXPECT_TRUE(got[1].bytes == next);
}

}  // namespace
