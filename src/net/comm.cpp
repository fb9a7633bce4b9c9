#include "net/comm.h"

#include <algorithm>
#include <chrono>
#include <cstring>

VoiceProcessor* gVoiceProcessor = nullptr;
CommTransport* gComm = nullptr;
int32_t gModemLink = 0;
FfnFontRecord* gArial9Font = nullptr;
CommTransport* gCommTransport = nullptr;
uint8_t gConnType = 0;
std::atomic<int> gCommPhase{COMM_PHASE_IDLE};
std::atomic<int> gCommModalDialog{0};
std::atomic<int32_t> gVoiceMessageCount{1};
std::atomic<uint32_t> gCommAckInterval{kCommAckIntervalMs};
std::atomic<uint32_t> gCommAckRetries{kCommAckRetries};
std::atomic<uint32_t> gCommKeepAliveInterval{kCommKeepAliveIntervalMs};
std::atomic<uint32_t> gCommKeepAliveLimit{kCommKeepAliveLimit};

const ConnTypeEntry ConnTypeTable[kConnTypeCount] = {
    {CONN_INTERNET, "TCP/IP on Internet with RA Zori Vevero"},
    {CONN_TCPIP_LAN, "TCP/IP on Local Area Network (LAN)"},
    {CONN_IPX_LAN, "Novell SPX/IPX on Local Area Network (LAN)"},
    {CONN_MODEM_HOST, "TAPI Modem Host"},
    {CONN_MODEM_CALLER, "TAPI Modem Caller"},
};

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
  // The host goes into a request's head and a lookup: a blank, a line end
  // or a control character could start another line there.
  std::string name;
  uint16_t port = 0;
  if (!SplitServerHost(text, 1, &name, &port)) return 0;
  host = text;
  return 1;
}

}  // namespace

int SplitServerHost(const std::string& setting, uint16_t defaultPort, std::string* name, uint16_t* port) {
  if (setting.empty() || setting.size() > kMaxHostName) return 0;
  for (unsigned char c : setting)
    if (c <= ' ' || c == 0x7F) return 0;
  const size_t colon = setting.find(':');
  uint32_t value = defaultPort;
  if (colon != std::string::npos) {
    const std::string digits = setting.substr(colon + 1);
    if (colon == 0 || digits.empty() || digits.size() > 5) return 0;
    value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return 0;
      value = value * 10 + uint32_t(c - '0');
    }
    if (value == 0 || value > 65535) return 0;
  }
  if (name) *name = setting.substr(0, colon);
  if (port) *port = uint16_t(value);
  return 1;
}

int SetGameServerHost(int reset, const char* text) {
  return SetHost(gGameServerHost, kDefaultGameServer, reset, text);
}
int SetScoreServerHost(int reset, const char* text) {
  return SetHost(gScoreServerHost, kDefaultScoreServer, reset, text);
}
const std::string& GameServerHost() { return gGameServerHost; }
const std::string& ScoreServerHost() { return gScoreServerHost; }

namespace {
// The next row GetNextConnType gives; the primary thread's alone.
uint32_t gConnTypeCursor = 0;
}  // namespace

uint8_t GetCommType() { return gConnType; }

int GetFirstConnType(char* text, uint8_t* type) {
  gConnTypeCursor = 0;
  return GetNextConnType(text, type);
}

int GetNextConnType(char* text, uint8_t* type) {
  if (gConnTypeCursor >= uint32_t(kConnTypeCount)) return 0;
  const ConnTypeEntry& row = ConnTypeTable[gConnTypeCursor++];
  if (text) {
    std::strncpy(text, row.text, kConnTypeTextSize - 1);
    text[kConnTypeTextSize - 1] = 0;
  }
  if (type) *type = row.code;
  return 1;
}

void StopComm() {
  // Close waits for the comm thread, so nothing received is handled by a
  // transport being deleted.
  if (CommTransport* t = gCommTransport) {
    t->Close();
    gCommTransport = nullptr;
    delete t;
  }
  if (VoiceProcessor* v = gVoiceProcessor) {
    gVoiceProcessor = nullptr;
    delete v;
  }
  gComm = nullptr;
}

VoiceProcessor::~VoiceProcessor() {
  stop_ = 1;
  if (thread_.joinable()) thread_.join();
}

void VoiceProcessor::ReceiveMessage(int32_t number, intptr_t block) {
  // Playback comes with the voice screens; the number shows what arrived.
  if (block) lastReceived_ = number;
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
