// The communication layer's module state and entry points: the connection
// types, the server hosts of the command line, the comm phase that decides
// where a received message goes, and the routing of received blocks
// (HandleCommMessage, on the comm thread). The transport base is in
// net/comm_transport.h.
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>
#include <string>

#include "net/comm_transport.h"
#include "net/message_queue.h"
#include "round/game/round_state.h"

// Host names longer than this are refused.
constexpr size_t kMaxHostName = 128;

// Command-line handlers: reset (1) stores the built-in default; a match (0)
// takes a non-null text of at most 128 characters (1) or keeps the host (0).
int SetGameServerHost(int reset, const char* text);
int SetScoreServerHost(int reset, const char* text);
// A host text is refused when it holds a blank, a line end or another
// control character. It may end in ":port" (tests need not bind the
// well-known ports).
const std::string& GameServerHost();
const std::string& ScoreServerHost();
// A host setting as name and port (defaultPort without ":port"); 0 when
// the text is no host.
int SplitServerHost(const std::string& setting, uint16_t defaultPort, std::string* name, uint16_t* port);
constexpr uint16_t kGameServerPort = 7653;
constexpr uint16_t kScoreServerPort = 80;

// Connection types.
constexpr uint8_t CONN_INTERNET = 0;
constexpr uint8_t CONN_TCPIP_LAN = 1;
constexpr uint8_t CONN_IPX_LAN = 2;
constexpr uint8_t CONN_MODEM_HOST = 3;
constexpr uint8_t CONN_MODEM_CALLER = 4;
constexpr size_t kConnTypeTextSize = 64;
struct ConnTypeEntry {
  uint8_t code;
  char text[kConnTypeTextSize];
};
constexpr int kConnTypeCount = 5;
extern const ConnTypeEntry ConnTypeTable[kConnTypeCount];

// The connection type of the last StartComm.
extern uint8_t gConnType;
uint8_t GetCommType();
// Walk ConnTypeTable: the text (up to 63 characters and the terminator, into
// a buffer of 64) and code of the row at the cursor; 0 after the last row.
// The first call resets the cursor.
int GetFirstConnType(char* text, uint8_t* type);
int GetNextConnType(char* text, uint8_t* type);

// The comm phase: where HandleCommMessage sends what arrives. Any other
// value counts as idle.
constexpr int COMM_PHASE_IDLE = 0;
constexpr int COMM_PHASE_HOST_CLUBHOUSE = 2;
constexpr int COMM_PHASE_JOIN_CLUBHOUSE = 3;
constexpr int COMM_PHASE_MODEM_HOST = 4;
constexpr int COMM_PHASE_MODEM_CALLER = 5;
constexpr int COMM_PHASE_IN_GAME = 6;
extern std::atomic<int> gCommPhase;
// Sets the phase, also in gComm's own cell when it routes by one.
void SetCommPhase(int phase);

// Codes of the network start-up that the routing sorts (the golf states
// GM_* are the round's, in round/game/game.h).
constexpr uint32_t GAME_SETUP = 0x0704;
constexpr uint32_t GM_VOICE_MESSAGE = 0x0719;
constexpr uint32_t PLAYER_INFO_REQUEST = 0x071a;
constexpr uint32_t PLAYER_INFO = 0x071b;
// The acknowledged state a machine answers while a dialog is up there.
constexpr uint32_t GM_STATE_BUSY = 0x072e;
constexpr uint32_t STARTUP_SYSTEM_NOTICE = 0x1404;
constexpr uint32_t STARTUP_HOST_HELLO = 0x1411;
constexpr uint32_t STARTUP_CALLER_NAME = 0x1412;
constexpr uint32_t STARTUP_CANCEL = 0x1413;
constexpr uint32_t STARTUP_READY_QUERY = 0x1414;
constexpr uint32_t STARTUP_READY = 0x1415;
constexpr uint32_t STARTUP_NO_COURSE = 0x1416;
// Queued on this machine only, by the modem screen's own threads and code:
// the line's result of a dial (a MODEM_RESULT_* value) and a status line
// index to show.
constexpr uint32_t STARTUP_LINE_RESULT = 0x1417;
constexpr uint32_t STARTUP_SHOW_STATUS = 0x1419;
// The system message that becomes STARTUP_SYSTEM_NOTICE.
constexpr uint32_t COMM_SYS_NOTICE = 3;


// The transport as the game sees it: null outside network games.
inline CommTransport*& gComm = gMachine.comm;

// What the round's barriers and keep-alive read, set by the transports:
// the acknowledgement retry period (3000 ms; 4000 ms over a modem link),
// the requests without a matching answer after which a player is lost,
// the keep-alive period and the probes without an answer after which the
// playing machine is lost.
// (Atomic: a transport's own threads read them too.)
extern std::atomic<uint32_t> gCommAckInterval;
extern std::atomic<uint32_t> gCommAckRetries;
extern std::atomic<uint32_t> gCommKeepAliveInterval;
extern std::atomic<uint32_t> gCommKeepAliveLimit;
constexpr uint32_t kCommAckIntervalMs = 3000;
constexpr uint32_t kCommModemAckIntervalMs = 4000;
constexpr uint32_t kCommAckRetries = 30;
constexpr uint32_t kCommKeepAliveIntervalMs = 15000;
constexpr uint32_t kCommKeepAliveLimit = 6;
// The network game runs over a modem link (one opponent).
extern int32_t gModemLink;

// "arial9.ffn", shared by the lobby screens and the round's chat window:
// loaded by whichever needs it first, null until then.
struct FfnFontRecord;
extern FfnFontRecord* gArial9Font;
// gArial9Font, loaded on the first call; a failure is reported with its
// error box (not fatal) and gives null, so that the caller uses its own font.
FfnFontRecord* LoadArial9Font();

// The comm layer's own modal-dialog flag, which the dialog framework sets
// with the game's: the comm thread reads this, never gGame, which the
// primary thread may be replacing meanwhile.
extern std::atomic<int> gCommModalDialog;
// The dialog framework's call: up is the game's flag as it now stands (0
// when there is no game).
inline void SetCommModalDialog(uint32_t up) { gCommModalDialog = up ? 1 : 0; }

// The number given to the next received voice message (1, 2, 3, ...).
extern std::atomic<int32_t> gVoiceMessageCount;

// The communication start-up queue, made once at start-up (main/app_entry.cpp).
extern MessageQueue* gCommQueue;

// Voice chat: VoiceProcessor and gVoiceProcessor.
#include "net/voice.h"

// Builds and opens the transport, the lobby link and the voice processor
// of a connection type; 1 when the transport and (types 0 to 2) the lobby
// link opened. A failure leaves nothing open. Voice chat that cannot run
// leaves gVoiceProcessor null and does not fail the start.
int StartComm(uint8_t type);
// Tests: the step of StartComm made to fail (0: none). Allocating the
// transport, the lobby link or the voice processor, opening the transport
// or the lobby link, or starting voice chat.
constexpr int START_COMM_NEW_TRANSPORT = 1;
constexpr int START_COMM_NEW_LOBBY = 2;
constexpr int START_COMM_NEW_VOICE = 3;
constexpr int START_COMM_OPEN_TRANSPORT = 4;
constexpr int START_COMM_OPEN_LOBBY = 5;
constexpr int START_COMM_INIT_VOICE = 6;
extern int gStartCommFailStep;

// Closes and deletes the lobby link, the transport and the voice
// processor, joining every thread they ran; harmless when nothing is open.
void StopComm();
// Routes one received block by the phase and its code; on the comm thread.
// wParam travels along into the deferred queue; pushFront puts a deferred
// message ahead of the waiting ones (system messages). The block is taken:
// it is handed on or freed here.
void HandleCommMessage(uintptr_t wParam, intptr_t block, int pushFront);
// Empties a start-up queue, freeing the blocks its entries carry.
void DiscardStartupEntries(MessageQueue* queue);
