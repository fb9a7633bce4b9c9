#include "net/comm.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "app/util/app_globals.h"
#include "app/util/log.h"
#include "lib/sys/byteorder.h"
#include "net/comm_block.h"
#include "os/window.h"
#include "round/game/game.h"

VoiceProcessor* gVoiceProcessor = nullptr;
CommTransport* gComm = nullptr;
std::atomic<int> gCommPhase{COMM_PHASE_IDLE};

namespace {

// Loopback until the installation says otherwise: a machine never reaches
// out to a host that nobody configured.
constexpr const char* kDefaultGameServer = "127.0.0.1";
constexpr const char* kDefaultScoreServer = "127.0.0.1";

std::string gGameServerHost = kDefaultGameServer;
std::string gScoreServerHost = kDefaultScoreServer;

int SetHost(std::string& host, const char* fallback, int reset, const char* text) {
  if (reset) {
    host = fallback;
    return 1;
  }
  if (!text || std::strlen(text) > kMaxHostName) return 0;
  host = text;
  return 1;
}

}  // namespace

int SetGameServerHost(int reset, const char* text) {
  return SetHost(gGameServerHost, kDefaultGameServer, reset, text);
}
int SetScoreServerHost(int reset, const char* text) {
  return SetHost(gScoreServerHost, kDefaultScoreServer, reset, text);
}
const std::string& GameServerHost() { return gGameServerHost; }
const std::string& ScoreServerHost() { return gScoreServerHost; }

size_t MessageQueue::Count() {
  std::lock_guard<std::mutex> hold(mutex_);
  return nodes_.size();
}

// Nothing is open yet: no lobby link, transport or voice processor exists.
void StopComm() {}

void CommTransport::BroadcastCode(uint32_t, uint32_t code, uint32_t param) {
  uint8_t message[8];
  putleint(message, code, 4);
  putleint(message + 4, param, 4);
  PostReceived(ownId_, message, sizeof message);
}

void CommTransport::PostReceived(uint32_t from, const void* data, uint32_t length) {
  if (const intptr_t block = MakeCommBlock(from, data, length)) HandleCommMessage(0, block, 0);
}

void HandleCommMessage(uintptr_t, intptr_t blockAddress, int) {
  OwnedCommBlock block(blockAddress);
  if (!block.valid() || gCommPhase.load() != COMM_PHASE_IN_GAME) return;
  // System messages and the codes that carry data come with the network
  // round.
  if (block.sender() == 0 || block.length() < 4) return;
  const uint32_t code = block.Word(0);
  switch (code) {
    case GM_TAKE_TURN:
    case GM_TAP_IN:
    case GM_MULLIGAN:
    case GM_REHIT:
    case GM_DROP:
    case GM_OK:
    case GM_AFTER_HOLE:
    case GM_PLAYOFF_START:
    case GM_PING:
    case GM_PING_REPLY:
    case GM_CONCEDE:
      os::postmessage(gMainWindow, WM_GOLF_MESSAGE, code, intptr_t(block.sender()));
      break;
    default:
      CommTrace("Unexpected user message", __FILE__, __LINE__);
      break;
  }
}

VoiceProcessor::~VoiceProcessor() {
  stop_ = 1;
  if (thread_.joinable()) thread_.join();
}

void VoiceProcessor::BlockRecording(int flag) {
  blocked_ = flag;
  if (flag) stop_ = 1;
}

int VoiceProcessor::StartRecording(const uint32_t* recipients, int32_t count, VoiceProgressCallback progress) {
  if (blocked_ || running_ || !recipients || count < 1 || count > kMaxVoiceRecipients) return 0;
  // A finished recording's thread has ended or is about to.
  if (thread_.joinable()) thread_.join();
  recipientCount_ = count;
  std::copy(recipients, recipients + count, recipients_);
  stop_ = 0;
  running_ = 1;
  thread_ = std::thread(&VoiceProcessor::Record, this, progress);
  return 1;
}

void VoiceProcessor::Record(VoiceProgressCallback progress) {
  if (progress) progress(0);
  if (progress) progress(0);
  const auto start = std::chrono::steady_clock::now();
  auto nextReport = start + std::chrono::milliseconds(1000);
  while (!stop_) {
    const auto now = std::chrono::steady_clock::now();
    if (now - start >= std::chrono::milliseconds(kVoiceRecordMs)) break;
    if (now >= nextReport) {
      if (progress) progress(0);
      nextReport += std::chrono::milliseconds(1000);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Sending waits for the transports; the message is dropped.
  if (progress) progress(1);
  running_ = 0;
}
