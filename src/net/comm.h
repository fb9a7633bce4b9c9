// The communication layer's entry points that the application's spine
// calls. Only the least of it is here yet: the server hosts of the command
// line, an empty start-up queue, and stop and message calls that have
// nothing to act on until the transports exist.
#pragma once
#include <cstdint>
#include <mutex>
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

class VoiceProcessor {
 public:
  // 1 refuses new recordings and drops a running one; 0 allows them again.
  void BlockRecording(int flag) { blocked_ = flag; }
  int RecordingBlocked() const { return blocked_; }

 private:
  int blocked_ = 0;
};
extern VoiceProcessor* gVoiceProcessor;

// Closes the lobby link, the transport and the voice processor.
void StopComm();
// A WM_COMM_DATA message; pushFront puts it ahead of the waiting ones.
void HandleCommMessage(uintptr_t wParam, intptr_t block, int pushFront);
