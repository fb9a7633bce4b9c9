#include "net/modem_transport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/log.h"
#include "front/message_box.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/net_golfer.h"
#include "os/time.h"
#include "os/window.h"

std::atomic<uint32_t> gModemLinkRate{14400};
ModemTransport* gModemTransport = nullptr;

namespace {

__attribute__((format(printf, 1, 2))) void Trace(const char* format, ...) {
  char line[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  CommTrace(line, __FILE__, __LINE__);
}

// On the test clock the link names every message it takes to send and
// every one it hands on (its number on this end, length and FNV-1a hash),
// so that a test can see each delivered once, whole, in order.
void NoteMessage(const char* what, uint32_t number, const uint8_t* data, uint32_t length) {
  if (!os::testclock()) return;
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < length; ++i) h = (h ^ data[i]) * 16777619u;
  char line[96];
  std::snprintf(line, sizeof line, "modem %s: %u %u %08x", what, unsigned(number), unsigned(length), unsigned(h));
  DebugOutput(line);
}

// R: the seconds a full packet needs on the line, at least 1.
float PacketSeconds(uint32_t rate) {
  const uint32_t bytesPerSecond = std::max<uint32_t>(rate, 10) / 10;
  const float r = float(MODEM_MAX_PACKET) / float(bytesPerSecond);
  return r < 1.0f ? 1.0f : r;
}

}  // namespace

uint32_t ModemAnswerTimeout(uint32_t rate) { return uint32_t(PacketSeconds(rate) * 5000.0f); }
uint32_t ModemPurgeTime(uint32_t rate) { return uint32_t(PacketSeconds(rate) * 3000.0f); }

ModemTransport::ModemTransport() {
  stop_.Reset();
  connected_ = 0;
  ResetFatalCommError();
  gModemTransport = this;
  gCommAckInterval = 3000;
  gCommAckRetries = 30;
  gCommKeepAliveInterval = 15000;
  gCommKeepAliveLimit = 6;
}

ModemTransport::~ModemTransport() {
  Close();
  if (gModemTransport == this) gModemTransport = nullptr;
}

void ModemTransport::SetHostRole(int host) { isHost = host ? 1 : 0; }

int ModemTransport::Open() {
  if (!CommTransport::Open()) return 0;
  gCommAckInterval = 4000;
  BeginWaitCursor();
  // Two passes: the first only learns the modem's capabilities, which the
  // second uses to set the line up. The first never answers calls: it
  // has no use for them.
  for (int pass = 0; pass < 2; ++pass) {
    tapi_ = new (std::nothrow) TapiMgr;
    if (!tapi_) return 0;
    StepWaitCursor();
    if (tapi_->Init(pass == 0 ? 0 : isHost) == MODEM_RESULT_INIT_FAILED) {
      delete tapi_;
      tapi_ = nullptr;
      return 0;
    }
    if (tapi_->EnumerateDevices() == 0) {
      delete tapi_;
      tapi_ = nullptr;
      ShowMessageBox("No installed modems found by Windows.", 1);
      return 0;
    }
    if (!tapi_->OpenLine()) {
      ShowMessageBox("Error initializing modem.", 1);
      return 0;
    }
    if (pass == 1) break;
    tapi_->ReadModemCaps();
    delete tapi_;
    tapi_ = nullptr;
    ModemPause(500);
  }
  stop_.Reset();
  failed_ = false;
  SetPlayerName(gNetPlayerName);
  return 1;
}

bool ModemTransport::Hold() {
  ++waiters_;
  if (!stop_.IsSet()) return true;
  --waiters_;
  return false;
}

void ModemTransport::Release() { --waiters_; }

int ModemTransport::Dial(const char* number) {
  // Counted like a wait: Close deletes the manager only after the call.
  if (!Hold()) return 0;
  const HoldRelease release(this);
  return tapi_ ? tapi_->MakeCall(number) : 0;
}

int32_t ModemTransport::WaitForConnection() {
  if (!Hold()) return MODEM_RESULT_CANCELLED;
  const HoldRelease release(this);
  TapiMgr* t = tapi_;
  if (!t) return MODEM_RESULT_CANCELLED;
  // Close waits for this loop to see the stop event before it deletes the
  // manager.
  while (!t->callEvent.WaitFor(20))
    if (stop_.IsSet()) return MODEM_RESULT_CANCELLED;
  if (stop_.IsSet()) return MODEM_RESULT_CANCELLED;
  const int32_t result = t->callResult;
  if (result != MODEM_RESULT_CONNECTED) return result;
  if (!t->commPort) return MODEM_RESULT_DISCONNECTED;
  if (reader_ || writer_) return MODEM_RESULT_READY;
  port_ = t->commPort;
  connected_ = 1;
  ReadLinkRate();
  if (!os::setupcomm(port_, 8192, 8192)) Trace("Error Setting Buffer Sizes: %d", 0);
  os::CommTimeouts timeouts{};
  timeouts.writeTotalTimeoutMultiplier = 20;
  timeouts.writeTotalTimeoutConstant = 5000;
  os::setcommtimeouts(port_, timeouts);
  os::getcommproperties(port_, &props_);
  os::purgecomm(port_, os::PURGE_TXABORT | os::PURGE_RXABORT | os::PURGE_TXCLEAR | os::PURGE_RXCLEAR);
  nextSerial_ = 0;
  os::setcommmask(port_, os::EV_RXCHAR | os::EV_RLSD);
  reader_ = os::startthread(&ModemTransport::ReaderProc, this, 0);
  writer_ = os::startthread(&ModemTransport::WriterProc, this, 0);
  if (!reader_ || !writer_) {
    Fail("Unable to start the modem threads");
    return MODEM_RESULT_DISCONNECTED;
  }
  if (Stopping(ModemScaled(2000))) return MODEM_RESULT_CANCELLED;
  return MODEM_RESULT_READY;
}

void ModemTransport::ReadLinkRate() {
  os::ModemSettings settings{};
  uint32_t rate = 0;
  if (os::getcommconfig(port_, &settings)) rate = settings.negotiatedRate;
  // The time-outs need a rate; without one, a slow modem's is the safe guess.
  if (rate < 300) rate = kModemSafeRate;
  gModemLinkRate = rate;
}

uint32_t ModemTransport::AnswerTimeout() const {
  const uint32_t ms = answerMsOverride_.load();
  return ms ? ms : ModemAnswerTimeout(gModemLinkRate);
}
uint32_t ModemTransport::PurgeTime() const {
  const uint32_t ms = purgeMsOverride_.load();
  return ms ? ms : ModemPurgeTime(gModemLinkRate);
}

bool ModemTransport::ThreadsRunning() const { return reader_ != nullptr || writer_ != nullptr; }

void ModemTransport::SendTo(uint32_t destination, const void* data, uint32_t length) {
  if (length == 0 || !data || destination == self_.id) return;
  // The peer would refuse it: nothing longer than its buffer leaves.
  if (length > kModemMaxMessage) {
    Trace("Message too long for the modem link: %ld\n", long(length));
    return;
  }
  if (destination > 2) PostReceived(self_.id, data, length);
  try {
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    std::lock_guard<std::mutex> lk(queueLock_);
    NoteMessage("sent", ++messagesQueued_, copy.data(), length);
    sendQueue_.push_back(std::move(copy));
  } catch (const std::bad_alloc&) {
    CommTrace("Out of Memory in Send", __FILE__, __LINE__);
  }
}

void ModemTransport::Broadcast(uint32_t, const void* data, uint32_t length) {
  if (!data || length == 0) return;
  PostReceived(self_.id, data, length);
  SendTo(peer_.id, data, length);
}

void ModemTransport::SendCodeTo(uint32_t destination, uint32_t code, uint32_t param) {
  uint8_t m[8];
  putleint(m, code, 4);
  putleint(m + 4, param, 4);
  SendTo(destination, m, sizeof m);
}

void ModemTransport::BroadcastCode(uint32_t, uint32_t code, uint32_t param) {
  uint8_t m[8];
  putleint(m, code, 4);
  putleint(m + 4, param, 4);
  PostReceived(self_.id, m, sizeof m);
  SendTo(peer_.id, m, sizeof m);
}

int ModemTransport::SetPlayerName(const char* name) {
  std::memset(self_.name, 0, sizeof self_.name);
  if (name) std::strncpy(self_.name, name, sizeof self_.name - 1);
  self_.id = isHost ? 1 : 2;
  peer_.id = isHost ? 2 : 1;
  return 1;
}

const PlayerInfo* ModemTransport::GetPlayerInfo(int32_t index) {
  if (!includeSelf_) return &peer_;
  if (index == 0) return &self_;
  if (index == 1) return &peer_;
  return nullptr;
}

void ModemTransport::StopThreads() {
  stop_.Set();
  while (waiters_.load() > 0) os::sleepms(5);
  if (port_) {
    os::setcommmask(port_, 0);
    os::purgecomm(port_, os::PURGE_TXABORT | os::PURGE_RXABORT);
  }
  if (reader_) os::requeststop(reader_);
  if (writer_) os::requeststop(writer_);
  if (reader_) os::jointhread(reader_);
  if (writer_) os::jointhread(writer_);
  reader_ = writer_ = nullptr;
}

int ModemTransport::Close() {
  StopThreads();
  if (tapi_) {
    BeginWaitCursor();
    ModemPause(1000);
    // Hangs up, closes the port and the line, ends the session.
    delete tapi_;
    tapi_ = nullptr;
  }
  port_ = nullptr;
  connected_ = 0;
  {
    std::lock_guard<std::mutex> lk(queueLock_);
    sendQueue_.clear();
  }
  return CommTransport::Close();
}

void ModemTransport::Fail(const char* logText) {
  // A link being closed on purpose has not failed.
  if (stop_.IsSet()) return;
  if (logText) LogError(logText);
  if (failed_.exchange(true)) return;
  // The game tells the player, once, from the loss it is sent: the round's
  // "lost communication" box, the start-up's "Communications Lost!", or
  // nothing more after it has said that nobody is left to play with. A
  // box of the link's own came over the game's, and told it twice.
  FatalCommError(this);
}

int ModemTransport::CheckCarrier() {
  if (stop_.IsSet()) return 1;
  if (!(props_.providerCapabilities & os::PCF_RLSD)) return 0;
  uint32_t status = 0;
  if (!os::getcommmodemstatus(port_, &status)) {
    Fail("Error getting modem status - 0\n");
    return 1;
  }
  if (status & os::MS_RLSD_ON) return 0;
  // A short drop is not a loss.
  if (Stopping(1500)) return 1;
  if (!os::getcommmodemstatus(port_, &status)) {
    Fail("Error getting modem status - 0\n");
    return 1;
  }
  if (status & os::MS_RLSD_ON) return 0;
  connected_ = 0;
  Fail(nullptr);
  return 1;
}

int ModemTransport::CheckCommErrors() {
  for (;;) {
    uint32_t errors = 0;
    os::CommStat st{};
    if (!os::clearcommerror(port_, &errors, &st)) return stop_.IsSet() ? 1 : 0;
    if (errors && stop_.IsSet()) return 1;
    if (st.outQue == 0) return 0;
    if (Stopping(20)) return 1;
  }
}

bool ModemTransport::LockWrite() {
  while (!writeLock_.try_lock_for(std::chrono::milliseconds(10)))
    if (stop_.IsSet()) return false;
  return true;
}

void ModemTransport::PurgeInput() {
  const uint32_t start = os::ticks();
  const uint32_t length = PurgeTime();
  do {
    if (CheckCarrier()) return;
    const uint32_t spent = os::ticks() - start;
    if (Stopping(std::min<uint32_t>(100, length > spent ? length - spent : 0))) return;
    os::purgecomm(port_, os::PURGE_RXCLEAR);
  } while (os::ticks() - start < length);
}

void ModemTransport::SendAckNak(bool nak) {
  if (CheckCarrier()) return;
  if (!LockWrite()) return;
  std::lock_guard<ModemWriteLock> held(writeLock_, std::adopt_lock);
  if (CheckCommErrors()) return;
  uint8_t frame[MODEM_FRAME_OVERHEAD];
  BuildModemAnswer(frame, nak, self_.id);
  uint32_t written = 0;
  if (!os::commwrite(port_, frame, sizeof frame, &written)) {
    Trace("Data transmission error while writing ACK or NAK: %d\n", 0);
    Fail(nullptr);
  } else if (written != sizeof frame) {
    Trace("Data transmission timeout error while writing ACK or NAK: %d\n", int(written));
    Fail(nullptr);
  }
}

void ModemTransport::Answer(const ModemAnswer& a) {
  if (a.purge) PurgeInput();
  if (a.kind != ModemAnswer::none) SendAckNak(a.kind == ModemAnswer::nak);
}

ModemTransport::PortState ModemTransport::PollPort(uint32_t* queued) {
  *queued = 0;
  if (CheckCarrier()) return PortState::ended;
  uint32_t errors = 0;
  os::CommStat st{};
  if (!os::clearcommerror(port_, &errors, &st)) return Stopping(5) ? PortState::ended : PortState::spoilt;
  if (errors) {
    Trace("Communications read error: %d\n", int(errors));
    PurgeInput();
    SendAckNak(true);
    return PortState::spoilt;
  }
  *queued = st.inQue;
  return PortState::fine;
}

void ModemTransport::ReaderThread() {
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[kModemReceiveBuffer]);
  if (!buf) {
    Fail("Out of memory in modem receive");
    return;
  }
  ModemReassembly reassembly;
  for (;;) {
    if (Stopping(50) || CheckCarrier()) return;
    bool complete = false;
    while (!complete) {
      // Wait for a frame's first 31 bytes. A piece of a frame that stops
      // growing was cut short on the line: it goes at once, before it can
      // spoil the next frame as well.
      uint32_t seen = 0, since = os::ticks();
      for (;;) {
        uint32_t queued = 0;
        const PortState state = PollPort(&queued);
        if (state == PortState::ended) return;
        if (state == PortState::spoilt) {
          seen = 0;
          continue;
        }
        if (queued >= MODEM_FRAME_OVERHEAD) break;
        if (queued == 0) {
          uint32_t events = 0;
          if (!os::waitcommevent(port_, &events)) Trace("Error in WaitCommEvent - %d\n", 0);
          if (stop_.IsSet()) return;
          seen = 0;
          continue;
        }
        if (queued != seen) {
          seen = queued;
          since = os::ticks();
        } else if (os::ticks() - since >= FrameGap()) {
          Trace("Frame cut short: %d bytes\n", int(queued));
          PurgeInput();
          SendAckNak(true);
          seen = 0;
          continue;
        }
        if (Stopping(5)) return;
      }
      uint32_t got = 0;
      // Only what is queued is read, so the read never blocks.
      if (!os::commread(port_, buf.get(), MODEM_FRAME_OVERHEAD, &got) || got != MODEM_FRAME_OVERHEAD) {
        Trace("Comm Read Error: %d\n", int(got));
        continue;
      }
      const ModemPacketHeader h = ReadModemHeader(buf.get());
      // An answer is known by its magic alone: it carries nothing else, and
      // a NAK for an answer damaged elsewhere would answer no packet of the
      // other side's, which counts its answers.
      if (h.kind == ModemFrameKind::ack || h.kind == ModemFrameKind::nak) {
        os::postthreadmessage(writerId_.load(), h.kind == ModemFrameKind::ack ? WM_MODEM_ACK : WM_MODEM_NAK, 0, 0);
        continue;
      }
      ModemAnswer a;
      if (!reassembly.Head(h, &a)) {
        if (h.kind == ModemFrameKind::data && ModemHeaderSound(h)) CommTrace("Invalid msg no\n", __FILE__, __LINE__);
        Answer(a);
        continue;
      }
      // Collect the rest of the packet; Head has bounded its length.
      uint32_t have = MODEM_FRAME_OVERHEAD;
      bool spoilt = false;
      // The rest of a packet cut short never comes. Waiting for it until
      // the sender's time-out brings the packet again would swallow every
      // answer meant for our own writer meanwhile, so that both sides time
      // out together, again and again; after a gap the packet is refused
      // at once instead, and the sender sends it again at once.
      since = os::ticks();
      while (have < h.packetLength) {
        if (stop_.IsSet()) return;
        uint32_t queued = 0;
        const PortState state = PollPort(&queued);
        if (state == PortState::ended) return;
        if (state == PortState::spoilt) {
          // The rest of this packet is gone with the purge.
          spoilt = true;
          break;
        }
        if (queued) {
          const uint32_t want = std::min<uint32_t>(queued, h.packetLength - have);
          uint32_t n = 0;
          if (!os::commread(port_, buf.get() + have, want, &n)) Trace("Comm Read Error: %d\n", 0);
          have += n;
          since = os::ticks();
          continue;
        }
        if (os::ticks() - since >= FrameGap()) {
          Trace("Packet cut short: %d bytes\n", int(have));
          PurgeInput();
          SendAckNak(true);
          spoilt = true;
          break;
        }
        if (Stopping(5)) return;
      }
      if (spoilt) continue;
      a = reassembly.Judge(buf.get(), &complete);
      if (reassembly.lastAllocationFailed) {
        LogError("Out of memory in modem receive");
        continue;
      }
      if (a.kind == ModemAnswer::nak) {
        char line[96];
        std::snprintf(line, sizeof line, "CRC Error - packet: %d message: %d\n", int(h.index), int(h.serial));
        CommTrace(line, __FILE__, __LINE__);
      }
      Answer(a);
    }
    NoteMessage("delivered", ++messagesDelivered_, reassembly.Message(), reassembly.MessageLength());
    Received(peer_.id, reassembly.Message(), reassembly.MessageLength());
    reassembly.Delivered();
  }
}

void ModemTransport::WriterThread() {
  os::makequeue();
  writerId_ = os::currentthreadid();
  nextSerial_ = 1;
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[MODEM_MAX_PACKET]);
  if (!buf) {
    LogError("Unable to allocate communications send buffer");
    return;
  }
  // One write of a packet under the write lock, after what went before has
  // left; false when the writer must end.
  auto send = [&](uint32_t length, const char* shortText) {
    if (!LockWrite()) return false;
    std::lock_guard<ModemWriteLock> held(writeLock_, std::adopt_lock);
    if (CheckCommErrors()) return false;
    uint32_t written = 0;
    if (!os::commwrite(port_, buf.get(), length, &written)) {
      Trace("Data transmission error: %d\n", 0);
      Fail(nullptr);
      return false;
    }
    if (written != length) {
      CommTrace(shortText, __FILE__, __LINE__);
      Fail(nullptr);
      return false;
    }
    return true;
  };
  // When a packet is stored and when the next may leave (modem_frame.h).
  ModemAnswerLedger ledger;
  os::Msg m;
  for (;;) {
    if (Stopping(50)) return;
    std::vector<uint8_t> item;
    {
      std::lock_guard<std::mutex> lk(queueLock_);
      if (sendQueue_.empty()) continue;
      item = std::move(sendQueue_.front());
      sendQueue_.pop_front();
    }
    if (CheckCarrier()) return;
    // Every copy of the last packet has had its answer: whatever waits
    // belongs to nothing.
    while (os::peekmessage(&m, os::HWND_THREADONLY, WM_MODEM_ACK, WM_MODEM_NAK, os::PM_REMOVE)) {
    }
    const uint32_t serial = nextSerial_;
    const uint32_t total = uint32_t(item.size());
    const uint32_t packets = ModemPacketCount(total);
    for (uint32_t index = 1; index <= packets; ++index) {
      const uint32_t length = BuildModemPacket(buf.get(), item.data(), total, serial, uint16_t(index), self_.id);
      uint32_t wait = AnswerTimeout();
      const uint32_t reach = ModemNakReach(length, wait);
      ledger.Begin();
      if (!send(length, "Transmission failed to send all data\n")) return;
      uint32_t deadline = os::ticks() + wait;
      ledger.Sent(deadline - wait, wait, reach);
      int naks = 0, timeouts = 0;
      for (;;) {
        if (CheckCarrier()) return;
        const uint32_t now = os::ticks();
        if (ledger.Stored()) {
          // An answer to a copy of this packet must not be taken for the
          // next one's: the next leaves once none can come any more.
          if (ledger.Quiet(now)) {
            if (Stopping(5)) return;
            break;
          }
          deadline = ledger.QuietBy();
        } else if (int32_t(now - deadline) >= 0) {
          if (timeouts > 5) {
            Fail("Shutting down because the remote computer has not responded");
            return;
          }
          ++timeouts;
          // From the 4th time-out on the wait is longer, which also takes
          // this side out of step with the other's time-outs. A test's own
          // time-outs lengthen in the same proportion as 5 s to 8 s.
          const uint32_t test = answerMsOverride_.load();
          const uint32_t longer = test ? test * 8 / 5 : 8000;
          if (timeouts > 3 && wait < longer) wait = longer;
          if (!send(length, "Transmission failed - timeout\n")) return;
          deadline = os::ticks() + wait;
          ledger.Sent(deadline - wait, wait, reach);
          continue;
        }
        if (!os::peekmessage(&m, os::HWND_THREADONLY, WM_MODEM_ACK, WM_MODEM_NAK, os::PM_REMOVE)) {
          const uint32_t left = deadline - now;
          if (os::waitmessageorstop(WM_MODEM_ACK, WM_MODEM_NAK, std::min<uint32_t>(25, left)) ==
                  os::WaitResult::stop ||
              stop_.IsSet())
            return;
          continue;
        }
        if (m.message == WM_MODEM_ACK) {
          ledger.Ack(os::ticks());
          continue;
        }
        ledger.Nak(os::ticks());
        // Once stored, a NAK only tells which copies have had their answer.
        if (ledger.Stored()) continue;
        if (naks > 10) {
          Fail("Shutting down due to excessive communications errors");
          return;
        }
        ++naks;
        if (!send(length, "Transmission failed - timeout\n")) return;
        deadline = os::ticks() + wait;
        ledger.Sent(deadline - wait, wait, reach);
      }
    }
    ++nextSerial_;
  }
}
