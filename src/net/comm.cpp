#include "net/comm.h"

#include <cstring>

VoiceProcessor* gVoiceProcessor = nullptr;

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

// No transport posts these yet.
void HandleCommMessage(uintptr_t, intptr_t, int) {}
