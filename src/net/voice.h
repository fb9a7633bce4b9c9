// Push-to-talk voice chat. While the microphone button is held the record
// thread captures up to 7 s, evens out the loudness, silences long quiet
// stretches, compresses the speech on the slower connections and sends it
// as one VoiceMessage {u32 GM_VOICE_MESSAGE; voice data} to each recipient.
// Received messages queue (the first in memory, later ones in files of the
// voice folder) and the playback thread plays them one after the other.
//
// Modes: 0 (LAN) sends signed 8-bit samples at 11025 samples/s; 1 (modem)
// and 2 (Internet) send the codec's frames of 16-bit audio at 8000
// samples/s. Both ends of a connection run the same mode.
//
// The flags are atomics with one writer at a time by the handshakes below;
// the queue is guarded by its mutex. No thread is ever killed: both see the
// quit request and are joined.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/thread.h"

// The recorder's progress: 0 as it starts (twice) and about every second
// while it records, 1 when it ends. Called on the record thread.
using VoiceProgressCallback = void (*)(int done);
constexpr int kMaxVoiceRecipients = 8;
// A recording ends by itself after this long.
constexpr uint32_t kVoiceRecordMs = 7000;

// Bytes of captured audio a recording holds at most (7 s).
constexpr uint32_t kVoiceMaxRecord8 = 77175;
constexpr uint32_t kVoiceMaxRecord16 = 112000;
constexpr uint32_t kVoiceEncodeBuffer = 8000;
constexpr uint32_t kVoiceDecodeBuffer = 120000;
constexpr uint32_t kVoicePatchHeader = 36;
// A quiet stretch longer than this many samples is silenced.
constexpr uint32_t kVoiceQuietRun = 500;

// Levelling of a capture, in place. Mode 0: unsigned 8-bit bytes in,
// signed 8-bit bytes out. Modes 1 and 2: signed 16-bit little-endian
// samples (bytes / 2 of them). The gain applied is returned.
int32_t LevelVoice8(uint8_t* bytes, uint32_t count);
int32_t LevelVoice16(uint8_t* bytes, uint32_t byteCount);
// The 36-byte "PT" patch header for samples of the mode.
void BuildVoicePatchHeader(uint8_t* header, uint32_t dataBytes, int32_t mode);

class VoiceProcessor {
 public:
  explicit VoiceProcessor(int32_t mode = 0);
  // Ends both threads (a recording in progress is discarded), discards the
  // queue and removes the voice files.
  ~VoiceProcessor();
  VoiceProcessor(const VoiceProcessor&) = delete;
  VoiceProcessor& operator=(const VoiceProcessor&) = delete;

  // 1 when voice chat can run: a playback device exists, the voice folder
  // is set and the playback thread runs. Without a capture device messages
  // are still played (a recording finds no device and sends nothing); that
  // is said once a run, on the trace and standard error.
  int Init();

  // Starts one recording for 1 to 8 recipients, unless blocked or already
  // recording; 1 when it started.
  int StartRecording(const uint32_t* recipients, int32_t count, VoiceProgressCallback progress);
  // Ends the capture now; what was recorded is sent. Returns at once.
  void StopRecording() { stopRequest_ = 2; }
  // Ends the capture and discards it; waits for the record thread.
  void CancelRecording();
  // 1 refuses new recordings, ends a running one unsent and holds playback
  // (the message playing stays queued); 0 allows them again. Waits until
  // no message plays.
  void BlockRecording(int flag);
  void Abort();
  int RecordingBlocked() const { return blocked_.load(); }
  int IsRecording() const { return recording_.load(); }

  // A received block {u32 sender; u32 length; VoiceMessage} with its
  // number (names its file); on the comm thread. The block stays the
  // caller's; what is kept is copied.
  void ReceiveMessage(int32_t number, intptr_t block);
  // Stops the message playing: keep 0 deletes it, else it stays queued and
  // plays again from its start later.
  void StopPlayback(int keep);

  int32_t Mode() const { return mode_; }
  uint32_t MaxRecord() const { return maxRecord_; }
  const std::string& VoiceFolder() const { return folder_; }
  // The voice file of a message number.
  std::string VoiceFileName(int32_t number) const;
  // What is observable of playback: messages waiting (the one playing
  // included), the number of the last message received, the numbers
  // played to their end in order, and messages sent by the record thread.
  size_t QueuedCount();
  int32_t LastReceivedNumber() const { return lastReceived_.load(); }
  std::vector<int32_t> PlayedNumbers();
  uint32_t SentCount() const { return sent_.load(); }
  int IsPlaying() const { return playing_.load(); }

  // Plays the head of the queue once on the calling thread (for a
  // processor whose playback thread is not running: fuzz targets).
  void PlayNext() { PlayHead(); }
  // Runs one recording's capture and send on the calling thread (the
  // record thread's body), for tests that want no thread of their own.
  void RecordNow(std::vector<uint32_t> recipients);

 private:
  struct Entry {
    int32_t number = 0;
    std::vector<uint8_t> data;  // the voice data when held in memory
    bool inFile = false;
  };

  void RecordThread(std::vector<uint32_t> recipients);
  void PlaybackThread();
  // Plays the head of the queue once; false ends the thread.
  bool PlayHead();
  bool Quit() const { return quit_.load(); }
  // Waits up to ms for the quit request; true when it came.
  bool WaitQuit(uint32_t ms);
  void SetFolder();
  void DeleteVoiceFiles();

  int32_t mode_;
  uint32_t maxRecord_;
  std::string folder_;
  std::atomic<bool> initDone_{false};
  std::atomic<bool> quit_{false};
  // The threads' waits end at once when quit_ is set under quitLock_.
  std::mutex quitLock_;
  os::ClockCondition quitSet_;
  std::mutex queueLock_;
  std::deque<Entry> queue_;
  std::vector<int32_t> played_;
  std::atomic<int> recording_{0};
  std::atomic<int> playing_{0};
  std::atomic<int> blocked_{0};
  std::atomic<int> stopRequest_{0};
  std::atomic<int> playbackControl_{0};
  std::atomic<int32_t> lastReceived_{0};
  std::atomic<uint32_t> sent_{0};
  VoiceProgressCallback progress_ = nullptr;
  std::thread recordThread_;
  std::thread playThread_;
  std::vector<uint8_t> recordBuffer_;
  std::vector<uint8_t> encodeBuffer_;
  std::vector<uint8_t> playBuffer_;
  std::vector<uint8_t> decodeBuffer_;
};
extern VoiceProcessor* gVoiceProcessor;
// Tests: the missing device is told again.
void ResetVoiceDeviceNotice();
