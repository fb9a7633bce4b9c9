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
  uint8_t answer[31];
  BuildModemAnswer(answer, true, 77, 3, 1);
  const ModemPacketHeader h = ReadModemHeader(answer);
  EXPECT_EQ(h.kind, ModemFrameKind::nak);
  EXPECT_EQ(h.serial, 77u);
  EXPECT_EQ(h.index, 3u);
  EXPECT_EQ(h.packetLength, 31u);
  EXPECT_TRUE(ModemHeaderSound(h));
}

TEST(ModemFrame, TimeOutsFollowTheLinkRate) {
  EXPECT_EQ(ModemAnswerTimeout(14400), 14222u);
  EXPECT_EQ(ModemPurgeTime(14400), 8533u);
  EXPECT_EQ(ModemAnswerTimeout(57600), 5000u);
  EXPECT_EQ(ModemPurgeTime(57600), 3000u);
  EXPECT_EQ(ModemAnswerTimeout(2400), 85333u);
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
    if (a.kind != ModemAnswer::none && s.answer != ModemAnswer::nak) {
      EXPECT_EQ(a.serial, s.serial) << s.what;
      EXPECT_EQ(a.index, s.index) << s.what;
    }
  }
}

TEST(ModemFrame, TheReceiverStoresEachPacketOnceInOrder) {
  auto flipPayload = [](uint8_t* f) { f[28 + 100] ^= 0x10; };
  auto setLength = [](uint16_t v) { return [v](uint8_t* f) { putleint(f + 18, v, 2); }; };
  auto magic = [](uint8_t* f) { std::memcpy(f, "QVXX", 4); };
  const auto ack = ModemAnswer::ack, nak = ModemAnswer::nak;
  RunSteps({
      {"packet 1 of 3", 1, 9000, 1, nullptr, ack, false, true, 0},
      {"packet 1 again (its ACK was lost)", 1, 9000, 1, nullptr, ack, false, true, 0},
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
      {"a total over the cap", 2, kModemMaxMessage + 1, 1, nullptr, nak, true, false, 1},
      {"a message that skips a serial", 3, 50, 1, nullptr, nak, true, false, 1},
      {"a later packet opening a message", 2, 9000, 2, nullptr, nak, true, false, 1},
      {"the next message, one packet", 2, 50, 1, nullptr, ack, false, true, 2},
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
  // Nobody listens on the number: refused.
  auto fourth = Make(0);
  ASSERT_EQ(fourth->Dial("5550999"), 1);
  EXPECT_EQ(WhilePumping([&] { return fourth->WaitForConnection(); }), MODEM_RESULT_REQUEST_FAILED);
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

TEST_F(ModemLink, ALostCarrierIsFatalOnceWithTheBox) {
  auto host = Make(1);
  auto caller = Make(0);
  Join(*host, *caller);
  gCommTransport = host.get();
  // The caller hangs up; the host's link sees its carrier go.
  caller->Close();
  gCommPhase = COMM_PHASE_MODEM_HOST;  // the start-up queue takes what comes
  ASSERT_TRUE(PumpUntil([&] { return boxes_->boxes().size() > 0; }, 10000));
  os::sleepms(300);
  EXPECT_EQ(boxes_->boxes().size(), 1u);
  EXPECT_EQ(boxes_->boxes()[0].text, "The modem connection failed.");
  EXPECT_FALSE(host->Connected());
  PumpUntil([&] { return startup_.Count() > 0; }, 2000);
  EXPECT_EQ(LostEntries(), 1u);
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
  // or not at all, until the link gives up with its box (at most 60 s).
  int SendsUntilTheLinkFails(bool nak) {
    int sends = 0;
    const uint32_t start = os::ticks();
    while (boxes_->boxes().empty() && os::ticks() - start < 60000) {
      Pump();
      if (Frame(20).empty()) continue;
      ++sends;
      if (nak) Answer(true, 1, 1);
    }
    // Nothing more comes once it has failed.
    while (!Frame(300).empty()) ++sends;
    return sends;
  }
  void Write(const uint8_t* data, size_t n) {
    uint32_t written = 0;
    ASSERT_TRUE(os::commwrite(port_, data, uint32_t(n), &written));
  }
  void Answer(bool nak, uint32_t serial, uint16_t index) {
    uint8_t a[31];
    BuildModemAnswer(a, nak, serial, index, 1);
    Write(a, 31);
  }
  void SendPacket(const std::vector<uint8_t>& msg, uint32_t serial, uint16_t index,
                  std::function<void(uint8_t*)> spoil = nullptr) {
    uint8_t f[MODEM_MAX_PACKET];
    uint32_t n = BuildModemPacket(f, msg.data(), uint32_t(msg.size()), serial, index, 1);
    if (spoil) spoil(f);
    Write(f, n);
  }

  os::LineApp* app_ = nullptr;
  os::Line* line_ = nullptr;
  std::atomic<os::linecall> call_{0};
  os::CommPort* port_ = nullptr;
  std::unique_ptr<TestModem> link_;
};

TEST_F(ModemPeer, TheWriterResendsOnNakAndTimeOutAndIgnoresALateAck) {
  // Long enough that this thread always answers before a time-out it does
  // not wait for.
  link_->SetTimeoutsForTest(2000, 50);
  const std::vector<uint8_t> msg = Bytes(5000, 3);  // two packets
  link_->SendTo(1, msg.data(), uint32_t(msg.size()));
  // A corrupted packet: NAK, and the same packet again.
  auto f = Frame();
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(Head(f).serial, 1u);
  EXPECT_EQ(Head(f).index, 1u);
  Answer(true, 1, 1);
  auto again = Frame();
  EXPECT_EQ(again, f);
  // A lost ACK: after the time-out the same packet again.
  const uint32_t sent = os::ticks();
  again = Frame();
  EXPECT_EQ(again, f);
  EXPECT_GE(os::ticks() - sent, 1000u);
  Answer(false, 1, 1);
  auto second = Frame();
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(Head(second).index, 2u);
  // A late ACK of packet 1 while packet 2 is in flight counts for nothing:
  // packet 2 comes again at the time-out, not the next message.
  const std::vector<uint8_t> next = Bytes(10, 4);
  link_->SendTo(1, next.data(), uint32_t(next.size()));
  Answer(false, 1, 1);
  auto resent = Frame();
  ASSERT_FALSE(resent.empty());
  EXPECT_EQ(Head(resent).serial, 1u);
  EXPECT_EQ(Head(resent).index, 2u);
  Answer(false, 1, 2);
  auto third = Frame();
  ASSERT_FALSE(third.empty());
  EXPECT_EQ(Head(third).serial, 2u);
  EXPECT_EQ(Head(third).index, 1u);
  Answer(false, 2, 1);
  EXPECT_EQ(boxes_->boxes().size(), 0u);
}

TEST_F(ModemPeer, TheTwelfthNakEndsTheLinkOnce) {
  // No time-out comes between a send and its NAK, however slow this
  // thread is to answer.
  link_->SetTimeoutsForTest(60000, 50);
  const std::vector<uint8_t> msg = Bytes(300, 6);
  link_->SendTo(1, msg.data(), uint32_t(msg.size()));
  // The first send and 11 resends; the 12th NAK ends it.
  EXPECT_EQ(SendsUntilTheLinkFails(true), 12);
  ASSERT_EQ(boxes_->boxes().size(), 1u);
  EXPECT_EQ(boxes_->boxes()[0].text, "The modem connection failed.");
  PumpUntil([&] { return startup_.Count() > 0; }, 2000);
  EXPECT_EQ(LostEntries(), 1u);
}

TEST_F(ModemPeer, TheSeventhTimeOutEndsTheLinkOnce) {
  const std::vector<uint8_t> msg = Bytes(300, 7);
  link_->SendTo(1, msg.data(), uint32_t(msg.size()));
  // The first send and 6 resends, never answered; the 7th time-out ends it.
  EXPECT_EQ(SendsUntilTheLinkFails(false), 7);
  ASSERT_EQ(boxes_->boxes().size(), 1u);
  PumpUntil([&] { return startup_.Count() > 0; }, 2000);
  EXPECT_EQ(LostEntries(), 1u);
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
    uint32_t cut, serial;
    uint16_t index;
  } cases[] = {{"a packet cut after its header", 1000, 1, 1}, {"a frame cut inside its header", 20, 0, 0}};
  for (const Case& c : cases) {
    Write(f, c.cut);
    auto a = Frame(20000);
    ASSERT_FALSE(a.empty()) << c.what;
    EXPECT_EQ(Head(a).kind, ModemFrameKind::nak) << c.what;
    EXPECT_EQ(Head(a).serial, c.serial) << c.what;
    EXPECT_EQ(Head(a).index, c.index) << c.what;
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
  EXPECT_EQ(Head(a).serial, 1u);
  EXPECT_EQ(Head(a).index, 1u);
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
  };
  for (const Case& c : refused) {
    SendPacket(c.message, c.serial, c.index, c.spoil);
    auto n = Frame();
    ASSERT_FALSE(n.empty()) << c.what;
    EXPECT_EQ(Head(n).kind, ModemFrameKind::nak) << c.what;
  }
  // An ACK for the link's writer in the middle does not disturb the message.
  Answer(false, 9, 9);
  SendPacket(msg, 1, 2);
  a = Frame();
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(Head(a).kind, ModemFrameKind::ack);
  EXPECT_EQ(Head(a).index, 2u);
  // The whole message again, as after a lost last ACK: acknowledged, not
  // delivered twice.
  SendPacket(msg, 1, 2);
  a = Frame();
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(Head(a).kind, ModemFrameKind::ack);
  ASSERT_TRUE(PumpUntil([&] { return link_->Count() >= 1; }, 3000));
  os::sleepms(200);
  const auto got = link_->Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].bytes == msg);
  EXPECT_EQ(got[0].from, 1u);
}

}  // namespace
