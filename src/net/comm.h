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

// The transport of a network game. Only the least of it is here yet: the
// player list that the in-round screen's push-to-talk sends to, empty.
class CommTransport {
 public:
  virtual ~CommTransport() = default;
  // The connected players, this machine's own only when includeSelf is set.
  virtual void BuildPlayerList(int includeSelf) { (void)includeSelf; }
  virtual int32_t GetPlayerCount() { return 0; }
  // Null past the end.
  virtual const CommPlayerInfo* GetPlayerInfo(int32_t index) {
    (void)index;
    return nullptr;
  }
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
void HandleCommMessage(uintptr_t wParam, intptr_t block, int pushFront);
