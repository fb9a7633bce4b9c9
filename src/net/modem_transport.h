// ModemTransport: the transport of the two modem connection types, over
// one telephone call between exactly two machines (the host answers and is
// player 1, the caller dials and is player 2).
//
// Use: construct, SetHostRole, Open (opens the line; the host's line then
// answers calls by itself); the caller Dials; a thread of the screen's own
// waits in WaitForConnection for READY (the primary thread keeps pumping
// its messages meanwhile, for the line events). From READY on a reader and
// a writer thread carry the packet protocol: messages are cut into packets
// of at most 4096 bytes, each answered with an acknowledge before the next
// leaves. Close and then delete (StopComm does both).
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "net/comm_transport.h"
#include "net/modem_frame.h"
#include "net/tapi_mgr.h"
#include "os/thread.h"

// The link speed the protocol's time-outs are computed from: 14,400 at
// start, the call's negotiated rate once connected (2,400 when the modem
// names none).
extern std::atomic<uint32_t> gModemLinkRate;
constexpr uint32_t kModemSafeRate = 2400;

// The answer time-out and the purge time for a link rate, in ms.
uint32_t ModemAnswerTimeout(uint32_t rate);
uint32_t ModemPurgeTime(uint32_t rate);

// The port's write turn, one writer at a time: a timed mutex whose waits
// are on the game's clock, as every other wait of the link.
class ModemWriteLock {
 public:
  bool try_lock_for(std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> lk(m_);
    if (!free_.waitfor(lk, uint32_t(d.count()), [this] { return !held_; })) return false;
    held_ = true;
    return true;
  }
  void unlock() {
    std::lock_guard<std::mutex> lk(m_);
    held_ = false;
    free_.notifyall();
  }

 private:
  std::mutex m_;
  os::ClockCondition free_;
  bool held_ = false;
};

class ModemTransport;
// The live instance.
extern ModemTransport* gModemTransport;

class ModemTransport : public CommTransport {
 public:
  ModemTransport();
  ~ModemTransport() override;

  void SetHostRole(int host);
  int Open() override;
  int Close() override;
  // Places the call; 0 when it cannot be placed or the transport stops.
  int Dial(const char* number);
  // Blocks until the call connects (READY, the protocol running), fails
  // (the telephony result) or the transport stops (CANCELLED).
  int32_t WaitForConnection();
  // A thread that dials or waits on the transport is held for from before
  // it starts to its last use of the transport: Close waits until every
  // hold is given back, so the transport is never deleted under it. False
  // (and nothing held) once the transport is stopping.
  bool Hold();
  void Release();
  // Gives a hold back when it goes out of scope.
  class HoldRelease {
   public:
    explicit HoldRelease(ModemTransport* t) : t_(t) {}
    ~HoldRelease() { t_->Release(); }
    HoldRelease(const HoldRelease&) = delete;
    HoldRelease& operator=(const HoldRelease&) = delete;

   private:
    ModemTransport* t_;
  };

  void SendTo(uint32_t destination, const void* data, uint32_t length) override;
  void Broadcast(uint32_t origin, const void* data, uint32_t length) override;
  void SendCodeTo(uint32_t destination, uint32_t code, uint32_t param) override;
  void BroadcastCode(uint32_t origin, uint32_t code, uint32_t param) override;
  int SetPlayerName(const char* name) override;
  uint32_t GetPlayerId() override { return self_.id; }
  void BuildPlayerList(int includeSelf) override { includeSelf_ = includeSelf ? 1 : 0; }
  int32_t GetPlayerCount() override { return connected_.load() + includeSelf_; }
  const PlayerInfo* GetPlayerInfo(int32_t index) override;
  void DropPlayer(uint32_t) override {}
  void CloseLobby() override {}

  bool Connected() const { return connected_.load() != 0; }
  // Whether the reader and writer run (false once both are joined).
  bool ThreadsRunning() const;
  // Tests: fixed time-outs in place of those of the link rate (0: the rate's).
  void SetTimeoutsForTest(uint32_t answerMs, uint32_t purgeMs) {
    answerMsOverride_ = answerMs;
    purgeMsOverride_ = purgeMs;
  }

 protected:
  // A complete received message; the base posts it to the comm thread.
  virtual void Received(uint32_t from, const uint8_t* data, uint32_t length) { PostReceived(from, data, length); }

 private:
  static void ReaderProc(void* self) { static_cast<ModemTransport*>(self)->ReaderThread(); }
  static void WriterProc(void* self) { static_cast<ModemTransport*>(self)->WriterThread(); }
  void ReaderThread();
  // The port's state for the reader: its queued input, or errors already
  // answered (purge and NAK), or the end.
  enum class PortState { fine, spoilt, ended };
  PortState PollPort(uint32_t* queued);
  void WriterThread();
  void SendAckNak(bool nak);
  void PurgeInput();
  int CheckCarrier();
  int CheckCommErrors();
  void ReadLinkRate();
  void Fail(const char* logText);
  bool LockWrite();
  void StopThreads();
  void Answer(const ModemAnswer& a);
  uint32_t AnswerTimeout() const;
  uint32_t PurgeTime() const;
  // How long the reader waits for more of a frame it has begun before it
  // takes the frame for cut short on the line.
  uint32_t FrameGap() const { return AnswerTimeout() / 4; }
  // Waits ms on the stop event: true when it is set.
  bool Stopping(uint32_t ms) { return stop_.WaitFor(ms); }

  TapiMgr* tapi_ = nullptr;
  os::CommPort* port_ = nullptr;  // the manager's, while it lives
  os::CommProperties props_{};
  ModemEvent stop_;
  ModemWriteLock writeLock_;
  std::mutex queueLock_;
  std::deque<std::vector<uint8_t>> sendQueue_;
  uint32_t messagesQueued_ = 0;     // under queueLock_: the numbers of the test clock's notes
  uint32_t messagesDelivered_ = 0;  // the reader's own
  std::atomic<uint32_t> nextSerial_{0};
  std::atomic<uint64_t> writerId_{0};
  std::atomic<int> connected_{0};
  std::atomic<bool> failed_{false};
  os::Thread* reader_ = nullptr;
  os::Thread* writer_ = nullptr;
  std::atomic<int> waiters_{0};
  PlayerInfo self_{};
  PlayerInfo peer_{};
  int includeSelf_ = 0;
  std::atomic<uint32_t> answerMsOverride_{0}, purgeMsOverride_{0};
};
