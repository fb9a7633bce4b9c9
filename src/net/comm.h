// The communication layer's entry points that the application's spine
// calls. Only the least of it is here yet: the server hosts of the command
// line, an empty start-up queue, and stop and message calls that have
// nothing to act on until the transports exist.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

constexpr uint32_t WM_COMM_DATA = 0x1400;

// Host names longer than this are refused.
constexpr size_t kMaxHostName = 128;

// Command-line handlers: reset (1) stores the built-in default; a match (0)
// takes a non-null text of at most 128 characters (1) or keeps the host (0).
int SetGameServerHost(int reset, const char* text);
int SetScoreServerHost(int reset, const char* text);
const std::string& GameServerHost();
const std::string& ScoreServerHost();

// The communication start-up queue.
class MessageQueue {
 public:
  MessageQueue() = default;
  ~MessageQueue() = default;
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;
  size_t Count();

 private:
  std::mutex mutex_;
  std::vector<std::vector<uint8_t>> nodes_;
};

// One entry of a transport's player list.
struct CommPlayerInfo {
  uint32_t playerId;
};

// Where received messages go (gCommPhase): nowhere while idle, to the
// round as golf messages once the game runs.
constexpr int COMM_PHASE_IDLE = 0;
constexpr int COMM_PHASE_IN_GAME = 6;
extern std::atomic<int> gCommPhase;

// The transport of a network game. Only the least of it is here yet: the
// player list that the in-round screen's push-to-talk sends to, empty, and
// the code broadcast, which reaches this machine alone.
class CommTransport {
 public:
  explicit CommTransport(uint32_t ownId = 0) : ownId_(ownId) {}
  virtual ~CommTransport() = default;
  // The 8-byte code message {code, param} to every machine, this one
  // included: its own copy comes back through the receive path as sent
  // from this machine's id. origin is the game's gLocalPlayer.
  virtual void BroadcastCode(uint32_t origin, uint32_t code, uint32_t param);
  // This machine's player id.
  virtual uint32_t GetPlayerId() { return ownId_; }
  // Bytes received from a player (0: a system message of the layer) into
  // the receive path as a block. Until the comm thread exists the block is
  // routed on the caller's thread.
  void PostReceived(uint32_t from, const void* data, uint32_t length);
  // The connected players, this machine's own only when includeSelf is set.
  virtual void BuildPlayerList(int includeSelf) { (void)includeSelf; }
  virtual int32_t GetPlayerCount() { return 0; }
  // Null past the end.
  virtual const CommPlayerInfo* GetPlayerInfo(int32_t index) {
    (void)index;
    return nullptr;
  }

 private:
  uint32_t ownId_;
};
// Null outside network games.
extern CommTransport* gComm;

// The recorder's progress: 0 as it starts (twice) and about every second
// while it records, 1 when it ends. Called on the record thread.
using VoiceProgressCallback = void (*)(int done);
constexpr int kMaxVoiceRecipients = 8;
// A recording ends by itself after this long.
constexpr uint32_t kVoiceRecordMs = 7000;

// Voice messages. Only the least of it is here yet: the record thread and
// its progress calls, without capture or sending (there is no transport to
// send on).
class VoiceProcessor {
 public:
  VoiceProcessor() = default;
  // Stops a running recording and waits for its thread.
  ~VoiceProcessor();
  VoiceProcessor(const VoiceProcessor&) = delete;
  VoiceProcessor& operator=(const VoiceProcessor&) = delete;

  // 1 refuses new recordings and drops a running one; 0 allows them again.
  void BlockRecording(int flag);
  int RecordingBlocked() const { return blocked_; }
  // Starts the record thread for 1 to 8 recipients unless recording is
  // blocked or already running; 1 when it started.
  int StartRecording(const uint32_t* recipients, int32_t count, VoiceProgressCallback progress);
  // Ends the recording now (what was recorded is sent); returns at once.
  void StopRecording() { stop_ = 1; }
  int IsRecording() const { return running_.load(); }

 private:
  void Record(VoiceProgressCallback progress);

  std::atomic<int> blocked_{0};
  std::atomic<int> stop_{0};
  std::atomic<int> running_{0};
  uint32_t recipients_[kMaxVoiceRecipients] = {};
  int32_t recipientCount_ = 0;
  std::thread thread_;
};
extern VoiceProcessor* gVoiceProcessor;

// Closes the lobby link, the transport and the voice processor.
void StopComm();
// A WM_COMM_DATA message; pushFront puts it ahead of the waiting ones.
// Takes the block (MakeCommBlock). In a running game the codes that carry
// no data go to the round as WM_GOLF_MESSAGE with the sender's id as the
// second parameter.
void HandleCommMessage(uintptr_t wParam, intptr_t block, int pushFront);
