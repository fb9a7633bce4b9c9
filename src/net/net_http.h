// The small HTTP/1.0 client of the online score service, shaped like the
// Windows Internet functions: a session, a connection to a host, a request
// on it, its status and content length, its body, and closing. Each call
// accepts only the arguments the score client uses and refuses the rest
// with 0. Every call blocks; each network wait is bounded by 10 seconds,
// polled every 50 ms. One exchange at a time, on the primary thread: the
// handle table and the line and send buffers are shared and unlocked.
//
// Hardening over the plain layer:
// - the Content-Length is read as an unsigned number of at most nine
//   digits; anything else leaves the length 0, which no read accepts;
// - the host, verb, path and version go into the head only when they hold
//   no CR, LF, space or control character, so no caller's text can end a
//   line or add a header;
// - there are no credentials: a user or password is refused.
#pragma once
#include <cstddef>
#include <cstdint>

// Opaque; 0 is no handle.
using NetHttpHandle = uintptr_t;

constexpr int kNetHttpHandles = 10;
constexpr uint32_t kNetHttpServiceHttp = 3;
constexpr uint32_t kNetHttpReloadFlag = 0x4000000;
constexpr uint32_t kNetHttpQueryNumber = 0x20000000;
constexpr uint32_t kNetHttpQueryStatusCode = 0x13;
constexpr uint32_t kNetHttpQueryContentLength = 5;
constexpr uint32_t kNetHttpLimitSeconds = 10;
// A whole reply, head and body, however steadily its lines come: past it the
// request fails as one to a silent server does.
constexpr uint32_t kNetHttpReplyLimitSeconds = 30;
constexpr uint32_t kNetHttpPollMs = 50;
constexpr size_t kNetHttpLineBuffer = 1024;
constexpr size_t kNetHttpSendBuffer = 2048;
// The largest Content-Length taken at all (nine digits).
constexpr uint32_t kNetHttpMaxContentLength = 999999999;

NetHttpHandle NetHttpOpen(const char* agent, uint32_t accessType, const char* proxy, const char* proxyBypass,
                          uint32_t flags);
NetHttpHandle NetHttpConnect(NetHttpHandle session, const char* host, uint16_t port, const char* user,
                             const char* password, uint32_t service, uint32_t flags, uintptr_t context);
NetHttpHandle NetHttpOpenRequest(NetHttpHandle connection, const char* verb, const char* objectPath,
                                 const char* version, const char* referrer, const char* const* acceptTypes,
                                 uint32_t flags, uintptr_t context);
// 1 when the whole request went out and the response head was read.
int NetHttpSendRequest(NetHttpHandle request, const char* headers, uint32_t headersLength, const void* body,
                       uint32_t bodyLength);
// 1 when the number was written (4 bytes; *bufferLength becomes 4).
int NetHttpQueryInfo(NetHttpHandle request, uint32_t infoLevel, void* buffer, uint32_t* bufferLength,
                     uint32_t* index);
// 1 when exactly length bytes arrived.
int NetHttpReadData(NetHttpHandle request, void* buffer, uint32_t length, uint32_t* bytesRead);
// Closes the handle and everything opened under it; an invalid one is ignored.
void NetHttpCloseHandle(NetHttpHandle handle);

// Internals, for the layer and its tests.
constexpr uint8_t NETHTTP_FREE = 0, NETHTTP_SESSION = 1, NETHTTP_CONNECTION = 2, NETHTTP_REQUEST = 3,
                  NETHTTP_ANY = 4;
int NetHttpIsValidHandle(NetHttpHandle handle, uint8_t kind);
// The entries in use.
int NetHttpHandlesInUse();
// One response head line (already NUL-terminated) applied to the request.
void NetHttpParseHeaderLine(NetHttpHandle request, const char* line);

// A request under a connection that has no socket, whose head lines are
// given by hand (the fuzz target); 0 when no entries are free.
NetHttpHandle NetHttpTestRequest(NetHttpHandle session);
// Back to the state of a request that has not been sent.
void NetHttpResetRequest(NetHttpHandle request);

// A text that may stand in a request line or header: non-empty, and no
// CR, LF, space, control character or DEL.
bool NetHttpIsSafeToken(const char* text);

// The clock and sleep of the layer's waits, replaceable by tests so that a
// 10-second limit passes without 10 seconds going by. Null restores the
// real ones.
struct NetHttpClock {
  uint32_t (*seconds)();
  void (*sleepms)(uint32_t ms);
};
void SetNetHttpClock(const NetHttpClock* clock);
