// The virtual telephone network and the serial port of a data call.
//
// The exchange is a folder ($FAIRMOOR_EXCHANGE, else /tmp/fairmoor-exchange)
// in which every line opened to answer calls listens on a Unix socket named
// after its number (the one lineopen is given, else $FAIRMOOR_PHONE, else
// "5550100"). The folder is this user's own and closed to everyone else:
// made 0700 when missing; one that another user owns or may use is refused
// (reported on standard error), and no line listens or dials through it.
// Only the number's digits name the socket. Dialling connects to
// that socket; the answering line is offered the call, and once it answers
// both ends get a serial port over the socket. A line already in a call
// answers "busy"; an offer not answered within the ring time ends with "no
// answer"; a number nobody listens on refuses the request; a closed socket is
// a lost carrier.
//
// Line events go to the callback of the session, on the thread that
// initialised it, while that thread looks at its message queue.
//
// The line fault harness sits in the sending side of every port: it can
// corrupt, drop and delay bytes, per byte or per written burst, and can
// throttle the output to the negotiated rate. It is set by setlinefault or,
// when no test set it, from $FAIRMOOR_LINEFAULT, e.g.
// "corrupt=0.01,drop=0.05,ber=1e-5,delay=20,per=burst,throttle=1,rate=28800,seed=7".
#pragma once
#include <cstddef>
#include <cstdint>

namespace os {

// Line messages and states (the values the game was written against).
constexpr uint32_t LINE_CALLSTATE = 2;
constexpr uint32_t LINE_REPLY = 12;
constexpr uint32_t LINECALLSTATE_IDLE = 0x1;
constexpr uint32_t LINECALLSTATE_OFFERING = 0x2;
constexpr uint32_t LINECALLSTATE_BUSY = 0x40;
constexpr uint32_t LINECALLSTATE_CONNECTED = 0x100;
constexpr uint32_t LINECALLSTATE_DISCONNECTED = 0x4000;
constexpr uint32_t LINEDISCONNECTMODE_NORMAL = 0x1;
constexpr uint32_t LINEDISCONNECTMODE_PICKUP = 0x8;
constexpr uint32_t LINEDISCONNECTMODE_BUSY = 0x20;
constexpr uint32_t LINEDISCONNECTMODE_NOANSWER = 0x40;
constexpr uint32_t LINEDISCONNECTMODE_UNREACHABLE = 0x100;
constexpr uint32_t LINEMEDIAMODE_DATAMODEM = 0x10;
constexpr uint32_t LINECALLPRIVILEGE_NONE = 0x1;
constexpr uint32_t LINECALLPRIVILEGE_OWNER = 0x4;
constexpr uint32_t LINEERR_INVALADDRESS = 0x80000007;
constexpr uint32_t LINEERR_INCOMPATIBLEAPIVERSION = 0x8000000C;
constexpr uint32_t LINEERR_INVALCALLHANDLE = 0x80000018;
constexpr uint32_t LINEERR_INVALLINEHANDLE = 0x8000002B;
constexpr uint32_t LINEERR_NOMEM = 0x80000044;
constexpr uint32_t LINEERR_OPERATIONFAILED = 0x80000048;
constexpr uint32_t LINEERR_RESOURCEUNAVAIL = 0x8000004B;
constexpr uint32_t kLineApiVersion = 0x10004;

// Serial-port values.
constexpr uint32_t EV_RXCHAR = 0x0001;
constexpr uint32_t EV_RLSD = 0x0020;
constexpr uint32_t MS_RLSD_ON = 0x0080;
constexpr uint32_t PURGE_TXABORT = 0x1;
constexpr uint32_t PURGE_RXABORT = 0x2;
constexpr uint32_t PURGE_TXCLEAR = 0x4;
constexpr uint32_t PURGE_RXCLEAR = 0x8;
constexpr uint32_t PCF_RLSD = 0x0004;
constexpr uint32_t MDM_COMPRESSION = 0x1;
constexpr uint32_t MDM_ERROR_CONTROL = 0x2;
constexpr uint32_t MDM_FORCED_EC = 0x4;

// The one line device of the virtual network.
constexpr uint32_t kVirtualLineDevice = 0;
constexpr uint32_t kDefaultLineRate = 28800;

using linecallback = void (*)(uint32_t device, uint32_t message, uintptr_t instance, uintptr_t param1,
                              uintptr_t param2, uintptr_t param3);

struct LineApp;
struct Line;
struct CommPort;
using linecall = uint32_t;  // 0 = none

struct LineDevCaps {
  char lineName[64];
  uint32_t mediaModes;
  uint32_t lineStates;  // the line states the device reports
};

// The modem's settings in a device configuration and a port configuration.
struct ModemSettings {
  uint32_t preferredOptions;   // MDM_*
  uint32_t negotiatedOptions;  // of the connected call
  uint32_t negotiatedRate;     // bits per second; 0 when the modem reports none
};

struct ModemDevCaps {
  uint32_t modemOptions;  // MDM_* the modem can do
  uint32_t maxDteRate;
};

struct CommProperties {
  uint32_t providerCapabilities;  // PCF_*
  uint32_t currentRxQueue;
  uint32_t currentTxQueue;
  ModemDevCaps modem;  // the provider's own part: the modem's capabilities
};

struct CommStat {
  uint32_t inQue;
  uint32_t outQue;
};

struct CommTimeouts {
  uint32_t readIntervalTimeout;
  uint32_t readTotalTimeoutMultiplier;
  uint32_t readTotalTimeoutConstant;
  uint32_t writeTotalTimeoutMultiplier;
  uint32_t writeTotalTimeoutConstant;
};

// Session: the callback's events come to the calling thread. 0 or a LINEERR.
uint32_t lineinitialize(LineApp** app, linecallback callback, uint32_t* deviceCount);
uint32_t lineshutdown(LineApp* app);
// Only the exact version 1.4 is offered.
uint32_t linenegotiateapiversion(LineApp* app, uint32_t device, uint32_t low, uint32_t high, uint32_t* version);
uint32_t linegetdevcaps(LineApp* app, uint32_t device, uint32_t version, LineDevCaps* caps);
// privileges OWNER listens for calls on the line's number (ownNumber, or
// defaultlinenumber() when it is null or empty); NONE only dials.
uint32_t lineopen(LineApp* app, uint32_t device, Line** line, uint32_t version, uintptr_t instance,
                  uint32_t privileges, uint32_t mediaModes, const char* ownNumber = nullptr);
// This machine's number when nothing else names one: $FAIRMOOR_PHONE, else
// "5550100".
const char* defaultlinenumber();
uint32_t lineclose(Line* line);
// Which line states the callback hears of (kept; every state is reported).
uint32_t linesetstatusmessages(Line* line, uint32_t lineStates, uint32_t addressStates);
uint32_t linegetdevconfig(uint32_t device, ModemSettings* config);
uint32_t linesetdevconfig(uint32_t device, const ModemSettings& config);
// Dials: a positive request id whose LINE_REPLY and call states follow, or a
// LINEERR (high bit set).
int32_t linemakecall(Line* line, linecall* call, const char* number);
int32_t lineanswer(linecall call);
int32_t linedrop(linecall call);
uint32_t linedeallocatecall(linecall call);
// The serial port of a connected call (call != 0) or, for its properties,
// of the line. Class "comm/datamodem" only.
uint32_t linegetid(Line* line, linecall call, const char* deviceClass, CommPort** port);

// Serial port. Each returns false on failure (a closed or lost line).
bool commread(CommPort* port, void* buffer, uint32_t size, uint32_t* got);
bool commwrite(CommPort* port, const void* data, uint32_t size, uint32_t* written);
bool clearcommerror(CommPort* port, uint32_t* errors, CommStat* stat);
// A mask of 0 releases a thread blocked in waitcommevent (with events 0).
bool setcommmask(CommPort* port, uint32_t mask);
bool waitcommevent(CommPort* port, uint32_t* events);
bool getcommmodemstatus(CommPort* port, uint32_t* status);
bool purgecomm(CommPort* port, uint32_t flags);
bool setupcomm(CommPort* port, uint32_t inQueue, uint32_t outQueue);
bool setcommtimeouts(CommPort* port, const CommTimeouts& timeouts);
bool getcommproperties(CommPort* port, CommProperties* properties);
// The modem settings of the call, with its negotiated rate.
bool getcommconfig(CommPort* port, ModemSettings* settings);
void closecomm(CommPort* port);

// The line fault harness.
struct LineFault {
  double corrupt = 0;  // chance that a burst (or byte) gets one byte changed
  double drop = 0;     // chance that a burst is cut short (or a byte lost)
  double ber = 0;      // chance per bit of a flipped bit
  uint32_t delayMs = 0;  // every burst leaves this much later
  bool perByte = false;  // corrupt and drop per byte instead of per burst
  bool throttle = false;  // output paced at the negotiated rate (10 bits a byte)
  uint32_t rate = kDefaultLineRate;  // the rate a call negotiates; 0: none
  uint64_t seed = 1;
};
// Applies to ports connected from now on; replaces $FAIRMOOR_LINEFAULT.
void setlinefault(const LineFault& fault);
// Parses the text form (as in $FAIRMOOR_LINEFAULT); unknown keys are
// ignored, bad numbers leave the default. False when nothing was understood.
bool parselinefault(const char* text, LineFault* fault);
// How long a dialled line rings before the caller hears "no answer".
void setlineringtime(uint32_t ms);
// Bursts the harness changed and cut since start (for tests).
struct LineFaultCounts {
  uint64_t bursts, corrupted, dropped, flippedBits;
};
LineFaultCounts linefaultcounts();

}  // namespace os
