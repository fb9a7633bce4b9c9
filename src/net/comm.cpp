#include "net/comm.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "net/internet_lobby_link.h"
#include "net/lan_lobby_link.h"
#include "net/lobby_link.h"
#include "net/modem_transport.h"
#include "net/net_transport.h"

#include "app/res/ffn_font.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"

VoiceProcessor* gVoiceProcessor = nullptr;
int32_t gModemLink = 0;
FfnFontRecord* gArial9Font = nullptr;

FfnFontRecord* LoadArial9Font() {
  if (!gArial9Font && LoadFfnFont(&gArial9Font, &gFontsDir, "arial9.ffn", 8) != ERR_NONE) {
    gArial9Font = nullptr;
    ErrorBox(ERR_FILE_NOT_FOUND, 0);
  }
  return gArial9Font;
}

CommTransport* gCommTransport = nullptr;
uint8_t gConnType = 0;
std::atomic<int> gCommPhase{COMM_PHASE_IDLE};

void SetCommPhase(int phase) {
  gCommPhase = phase;
  if (gComm && gComm->phase) *gComm->phase = phase;
}
std::atomic<int> gCommModalDialog{0};
MessageQueue* gCommQueue = nullptr;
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

int gStartCommFailStep = 0;

namespace {

// Tests: the step of StartComm that is made to fail.
bool Fail(int step) { return gStartCommFailStep == step; }

}  // namespace

int StartComm(uint8_t type) {
  // A start over an open connection first ends it: nothing is left behind.
  StopComm();
  gConnType = type;
  CommTransport* transport = nullptr;
  LobbyLink* link = nullptr;
  VoiceProcessor* voice = nullptr;
  if (!Fail(START_COMM_NEW_TRANSPORT)) {
    switch (type) {
      case CONN_INTERNET:
        transport = new (std::nothrow) NetTransport(2, type);
        break;
      case CONN_TCPIP_LAN:
        transport = new (std::nothrow) NetTransport(2, type);
        break;
      case CONN_IPX_LAN:
        transport = new (std::nothrow) NetTransport(6, type);
        break;
      case CONN_MODEM_HOST:
      case CONN_MODEM_CALLER:
        if (auto* m = new (std::nothrow) ModemTransport) {
          m->SetHostRole(type == CONN_MODEM_HOST ? 1 : 0);
          transport = m;
        }
        break;
      default:
        break;
    }
  }
  if (type <= CONN_IPX_LAN && !Fail(START_COMM_NEW_LOBBY)) {
    if (type == CONN_INTERNET)
      link = new (std::nothrow) InternetLobbyLink(transport);
    else if (type == CONN_TCPIP_LAN)
      link = new (std::nothrow) TcpLanLobbyLink(transport);
    else
      link = new (std::nothrow) IpxLanLobbyLink(transport);
  }
  if (type <= CONN_MODEM_CALLER && !Fail(START_COMM_NEW_VOICE))
    voice = new (std::nothrow) VoiceProcessor(type == CONN_INTERNET ? 2 : type <= CONN_IPX_LAN ? 0 : 1);
  // The voice processor is started before the transport opens: the comm
  // thread hands it the messages it receives from then on, and must never
  // find one that is being deleted for a start that failed.
  if (voice && (Fail(START_COMM_INIT_VOICE) || !voice->Init())) {
    delete voice;
    voice = nullptr;
  }
  gLobbyLink = link;
  gVoiceProcessor = voice;
  gComm = gCommTransport = transport;

  if (!transport || Fail(START_COMM_OPEN_TRANSPORT) || !transport->Open()) {
    StopComm();
    return 0;
  }
  if (type <= CONN_IPX_LAN && (!link || Fail(START_COMM_OPEN_LOBBY) || !link->Open())) {
    StopComm();
    return 0;
  }
  return 1;
}

void StopComm() {
  // A recording in progress ends first, unsent: the record thread sends on
  // the transport, which is about to go.
  if (VoiceProcessor* v = gVoiceProcessor) v->CancelRecording();
  CloseLobbyLink();
  // Close waits for the comm thread, so nothing received is handled by a
  // transport being deleted, nor handed to a voice processor being deleted.
  if (CommTransport* t = gCommTransport) {
    t->Close();
    gCommTransport = nullptr;
    gComm = nullptr;
    delete t;
  }
  if (VoiceProcessor* v = gVoiceProcessor) {
    gVoiceProcessor = nullptr;
    delete v;
  }
  gComm = nullptr;
}
