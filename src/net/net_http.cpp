/*
 * Runs blocking HTTP exchanges over non-blocking sockets, keeping sessions, connections and
 * requests as entries of one fixed table. Callers hold handles, which Entry turns back into table
 * entries; a request reaches its socket and agent text by following parent handles up to the
 * connection and session. Sending builds head and body in the shared send buffer, then reads the
 * reply head through the shared line buffer into the request's fields. Queries and body reads
 * depend on those fields, so they work only after a send has seen a status line. The polling loops
 * take time and sleep from gClock, which tests can replace.
 */
#include "net/net_http.h"

#include <cstdio>
#include <cstring>

#include "os/socket.h"
#include "os/time.h"

namespace {

// One layout serves all three kinds. The defaults describe a free slot, so assigning a fresh entry
// wipes what the last user left.
struct NetHttpEntry {
  uint8_t kind = NETHTTP_FREE;
  uint32_t generation = 0;
  // A handle, not an index: once the parent is closed this no longer resolves, even if its slot
  // has been reused.
  NetHttpHandle parent = 0;
  // session
  char agent[64] = {};
  // connection
  char host[256] = {};
  uint16_t port = 0;
  uint32_t service = 0;
  // Owned by the connection entry. Requests borrow it through their parent, and FreeEntry closes
  // it.
  os::sockhandle socket = os::INVALID_SOCK;
  // request
  char verb[32] = {};
  char objectPath[1034] = {};
  char version[16] = {};
  uint32_t flags = 0;
  // Gates NetHttpQueryInfo and NetHttpReadData. A parsed status line sets it and each send clears
  // it first.
  int32_t statusSeen = 0;
  int32_t majorVersion = 0, minorVersion = 0;
  int32_t statusCode = 0;
  int32_t contentLength = 0;
  uint32_t replyStart = 0;  // when the reply's head was first waited for
};

NetHttpEntry gNetHttpHandles[kNetHttpHandles];
// The extra byte is for the NUL after a line that fills all 1024 bytes.
char gLineBuffer[kNetHttpLineBuffer + 1];
// Head, body and the closing CR LF must fit here together.
char gSendBuffer[kNetHttpSendBuffer];

// Whole seconds from the 64-bit clock: the millisecond one wraps at 2^32 ms,
// and its seconds would jump back from 4294967 to 0, which the unsigned
// differences of the waits take for a wait of 49 days.
uint32_t RealSeconds() { return uint32_t(os::microseconds() / 1000000); }
void RealSleep(uint32_t ms) { os::sleepms(ms); }
const NetHttpClock kRealClock = {RealSeconds, RealSleep};
const NetHttpClock* gClock = &kRealClock;

// The low byte is the index plus one, so no handle is 0 even when the generation is. Index 0 at
// generation 1 gives 0x101.
NetHttpHandle HandleOf(int index) {
  return NetHttpHandle(gNetHttpHandles[index].generation) << 8 | NetHttpHandle(index + 1);
}

// Returns null for a slot out of range, a free entry, an old generation or the wrong kind. After
// 0x101 is closed and its slot reused as 0x201, the old handle fails on the generation.
NetHttpEntry* Entry(NetHttpHandle handle, uint8_t kind) {
  const NetHttpHandle slot = handle & 0xFF;
  if (slot < 1 || slot > NetHttpHandle(kNetHttpHandles)) return nullptr;
  NetHttpEntry& e = gNetHttpHandles[slot - 1];
  if (e.kind == NETHTTP_FREE || (handle >> 8) != NetHttpHandle(e.generation)) return nullptr;
  if (kind != NETHTTP_ANY && e.kind != kind) return nullptr;
  return &e;
}

NetHttpHandle NetHttpAllocHandle(uint8_t kind, NetHttpHandle parent) {
  for (int i = 0; i < kNetHttpHandles; ++i) {
    NetHttpEntry& e = gNetHttpHandles[i];
    if (e.kind != NETHTTP_FREE) continue;
    // Read before the reset below, which would zero it. The mask keeps 24 bits, so with the slot
    // byte a handle fits in 32 bits.
    const uint32_t generation = (e.generation + 1) & 0xFFFFFF;
    e = NetHttpEntry{};
    e.generation = generation;
    e.kind = kind;
    e.parent = parent;
    return HandleOf(i);
  }
  return 0;
}

// Leaves the generation in place, because the next allocation counts on from it to make old
// handles stale.
void FreeEntry(NetHttpEntry* e) {
  if (e->socket != os::INVALID_SOCK) os::closesocket(e->socket);
  e->socket = os::INVALID_SOCK;
  e->kind = NETHTTP_FREE;
  e->statusSeen = 0;
}

bool Empty(const char* text) { return !text || !*text; }

// Copies a text into a field; false when it does not fit whole.
bool CopyField(char* to, size_t size, const char* from) {
  const size_t n = std::strlen(from);
  if (n >= size) return false;
  std::memcpy(to, from, n + 1);
  return true;
}

// Whole seconds and a strict comparison: a wait begun at second 100 goes on through 110 and
// expires at 111, so it never gives up before a full 10 seconds.
bool Expired(uint32_t since) { return gClock->seconds() - since > kNetHttpLimitSeconds; }
bool ReplyExpired(const NetHttpEntry* r) { return gClock->seconds() - r->replyStart > kNetHttpReplyLimitSeconds; }

// One response line into the line buffer, its LF kept and a NUL after it.
int NetHttpReadLine(os::sockhandle s) {
  // The limit starts anew for each line, so a steady trickle of lines never meets it. The caller's
  // ReplyExpired check bounds the whole.
  const uint32_t start = gClock->seconds();
  size_t have = 0;
  while (have < kNetHttpLineBuffer) {
    char c;
    // One byte at a time, so nothing after the line is consumed and the body stays in the socket
    // for NetHttpReadData.
    const int n = os::recv(s, &c, 1);
    if (n == 1) {
      gLineBuffer[have++] = c;
      if (c == '\n') {
        gLineBuffer[have] = 0;
        return 1;
      }
      continue;
    }
    // Only an empty socket within the limit is retried. A closed connection (0) or another error
    // ends the read.
    if (n < 0 && os::wsagetlasterror() == os::WSAEWOULDBLOCK && !Expired(start)) {
      gClock->sleepms(kNetHttpPollMs);
      continue;
    }
    return 0;
  }
  return 0;  // a line longer than the buffer
}

int NetHttpReadResponseHead(NetHttpHandle request, os::sockhandle s) {
  NetHttpEntry* r = Entry(request, NETHTTP_REQUEST);
  if (!r) return 0;
  r->replyStart = gClock->seconds();
  for (;;) {
    if (ReplyExpired(r) || !NetHttpReadLine(s)) return 0;
    // Only a line that starts with CR ends the head. A bare LF line goes to the parser, which
    // ignores it, and reading continues.
    if (gLineBuffer[0] == '\r') return 1;
    NetHttpParseHeaderLine(request, gLineBuffer);
  }
}

// Folds ASCII letters only. A line shorter than the name stops at its NUL, which differs from the
// name's character, so nothing past the end is read.
bool StartsWithNoCase(const char* line, const char* name) {
  for (; *name; ++name, ++line) {
    char a = *line, b = *name;
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// The unsigned number at the start of text (blanks before it allowed, CR
// LF after it); -1 unless it is one of at most nine digits.
int32_t ParseContentLength(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  uint32_t value = 0;
  int digits = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // Nine digits reach at most 999999999, which fits both uint32_t and int32_t, so the sum cannot
    // overflow. Leading zeros count as digits too.
    if (++digits > 9) return -1;
    value = value * 10 + uint32_t(*text - '0');
  }
  // Also catches a sign: "-1" stops at the minus with no digit read.
  if (!digits) return -1;
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  if (*text) return -1;
  return int32_t(value);
}

}  // namespace

// The pointer is kept, not the struct, so a replacement clock must live until it is replaced.
void SetNetHttpClock(const NetHttpClock* clock) { gClock = clock ? clock : &kRealClock; }

bool NetHttpIsSafeToken(const char* text) {
  if (Empty(text)) return false;
  // Read as unsigned, since bytes from 0x80 up could be negative as plain char and be refused as
  // if below the space.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p <= ' ' || *p == 0x7F) return false;
  return true;
}

int NetHttpIsValidHandle(NetHttpHandle handle, uint8_t kind) { return Entry(handle, kind) ? 1 : 0; }

int NetHttpHandlesInUse() {
  int n = 0;
  for (const NetHttpEntry& e : gNetHttpHandles) n += e.kind != NETHTTP_FREE;
  return n;
}

NetHttpHandle NetHttpOpen(const char* agent, uint32_t accessType, const char* proxy, const char* proxyBypass,
                          uint32_t) {
  if (!NetHttpIsSafeToken(agent) || accessType != 0 || !Empty(proxy) || !Empty(proxyBypass)) return 0;
  // 63 characters and the NUL fill the 64-byte field, so the copy below cannot fail.
  if (std::strlen(agent) > 63) return 0;
  const NetHttpHandle h = NetHttpAllocHandle(NETHTTP_SESSION, 0);
  if (h) CopyField(Entry(h, NETHTTP_SESSION)->agent, 64, agent);
  return h;
}

NetHttpHandle NetHttpConnect(NetHttpHandle session, const char* host, uint16_t port, const char* user,
                             const char* password, uint32_t service, uint32_t flags, uintptr_t context) {
  // Login is by name only: nothing secret is ever put on the wire.
  if (!Entry(session, NETHTTP_SESSION) || !NetHttpIsSafeToken(host) || !Empty(user) || !Empty(password) ||
      service != kNetHttpServiceHttp || flags != 0 || context != 0)
    return 0;
  if (std::strlen(host) >= 256) return 0;
  // The slot is taken before any network work, so each failure from here on must go through
  // fail(), which gives back the slot and any socket.
  const NetHttpHandle h = NetHttpAllocHandle(NETHTTP_CONNECTION, session);
  if (!h) return 0;
  NetHttpEntry* e = Entry(h, NETHTTP_CONNECTION);
  CopyField(e->host, sizeof e->host, host);
  e->port = port;
  e->service = service;
  auto fail = [e]() -> NetHttpHandle {
    FreeEntry(e);
    return 0;
  };
  e->socket = os::socket(os::AF_INET_W, os::SOCK_STREAM_W, 0);
  if (e->socket == os::INVALID_SOCK) return fail();
  uint32_t ip = 0;
  if (os::gethostbyname(host, &ip, kNetHttpLimitSeconds * 1000) != 0) return fail();
  uint8_t address[os::kSockAddrSize];
  os::makesockaddr(address, 0, port);
  // Bytes 4 to 7 hold the IPv4 address, after two bytes of family and two of port.
  std::memcpy(address + 4, &ip, 4);
  // os sockets are non-blocking from the start.
  if (os::connect(e->socket, address) == 0) return h;
  if (os::wsagetlasterror() != os::WSAEWOULDBLOCK) return fail();
  // Counted from after the name lookup, so the lookup and the connection each have their own
  // limit.
  const uint32_t start = gClock->seconds();
  for (;;) {
    const int r = os::pollwritable(e->socket);
    if (r > 0) return h;
    // A connection still in progress is not a failure; the loop polls again until the limit.
    if (r < 0 && os::wsagetlasterror() != os::WSAEINPROGRESS) return fail();
    if (Expired(start)) return fail();
    gClock->sleepms(kNetHttpPollMs);
  }
}

NetHttpHandle NetHttpOpenRequest(NetHttpHandle connection, const char* verb, const char* objectPath,
                                 const char* version, const char* referrer, const char* const* acceptTypes,
                                 uint32_t flags, uintptr_t context) {
  if (!Entry(connection, NETHTTP_CONNECTION) || !Empty(referrer) || (acceptTypes && *acceptTypes) ||
      flags != kNetHttpReloadFlag || context != 0)
    return 0;
  if (!NetHttpIsSafeToken(verb) || !NetHttpIsSafeToken(objectPath) || !NetHttpIsSafeToken(version)) return 0;
  // Used only for its field sizes. Checking them before allocation means a refusal has no slot to
  // give back.
  NetHttpEntry probe;
  if (std::strlen(verb) >= sizeof probe.verb || std::strlen(objectPath) >= sizeof probe.objectPath ||
      std::strlen(version) >= sizeof probe.version)
    return 0;
  const NetHttpHandle h = NetHttpAllocHandle(NETHTTP_REQUEST, connection);
  if (!h) return 0;
  NetHttpEntry* e = Entry(h, NETHTTP_REQUEST);
  CopyField(e->verb, sizeof e->verb, verb);
  CopyField(e->objectPath, sizeof e->objectPath, objectPath);
  CopyField(e->version, sizeof e->version, version);
  e->flags = flags;
  return h;
}

int NetHttpSendRequest(NetHttpHandle request, const char* headers, uint32_t headersLength, const void* body,
                       uint32_t bodyLength) {
  NetHttpEntry* r = Entry(request, NETHTTP_REQUEST);
  if (!r || headers || headersLength != 0 || (bodyLength && !body)) return 0;
  // Both ancestors are looked up by handle, so a request whose connection has been closed is
  // refused here.
  NetHttpEntry* c = Entry(r->parent, NETHTTP_CONNECTION);
  NetHttpEntry* s = c ? Entry(c->parent, NETHTTP_SESSION) : nullptr;
  if (!c || !s || c->socket == os::INVALID_SOCK) return 0;
  int n;
  if (bodyLength > 0)
    n = std::snprintf(gSendBuffer, sizeof gSendBuffer,
                      "%s %s %s\r\nUser-Agent: %s\r\nHost: %s\r\nContent-Length: %u\r\nPragma: No-Cache\r\n\r\n",
                      r->verb, r->objectPath, r->version, s->agent, c->host, unsigned(bodyLength));
  else
    n = std::snprintf(gSendBuffer, sizeof gSendBuffer, "%s %s %s\r\nUser-Agent: %s\r\nHost: %s\r\nPragma: No-Cache\r\n\r\n",
                      r->verb, r->objectPath, r->version, s->agent, c->host);
  // snprintf returns the length it wanted to write, so a value at or above the buffer size means
  // the head was cut.
  if (n < 0 || size_t(n) >= sizeof gSendBuffer) return 0;
  size_t total = size_t(n);
  if (bodyLength > 0) {
    // The 2 is the closing CR LF. With a 150-byte head, the largest body is 2048 - 150 - 2 = 1896
    // bytes.
    if (total + bodyLength + 2 > sizeof gSendBuffer) return 0;
    std::memcpy(gSendBuffer + total, body, bodyLength);
    total += bodyLength;
    gSendBuffer[total++] = '\r';
    gSendBuffer[total++] = '\n';
  }
  // Forgets the previous reply, so a failed send cannot leave its status to be queried.
  r->statusSeen = 0;
  r->contentLength = 0;
  // One limit for the whole send; partial progress does not restart it.
  const uint32_t start = gClock->seconds();
  size_t sent = 0;
  while (sent < total) {
    const int k = os::send(c->socket, gSendBuffer + sent, int(total - sent));
    if (k > 0) {
      sent += size_t(k);
      continue;
    }
    if (k < 0 && os::wsagetlasterror() == os::WSAEWOULDBLOCK && !Expired(start)) {
      gClock->sleepms(kNetHttpPollMs);
      continue;
    }
    return 0;
  }
  return NetHttpReadResponseHead(request, c->socket);
}

void NetHttpParseHeaderLine(NetHttpHandle request, const char* line) {
  NetHttpEntry* r = Entry(request, NETHTTP_REQUEST);
  if (!r || !line) return;
  if (StartsWithNoCase(line, "HTTP/")) {
    int major = 0, minor = 0, status = 0;
    // Skips the five characters of "HTTP/". "HTTP/1.1 404 Not Found" yields 1, 1 and 404; a line
    // without all three numbers changes nothing.
    if (std::sscanf(line + 5, "%d.%d %d", &major, &minor, &status) == 3) {
      r->majorVersion = major;
      r->minorVersion = minor;
      r->statusCode = status;
      r->statusSeen = 1;
    }
  } else if (StartsWithNoCase(line, "Content-Length: ")) {
    // 16 is the length of the name with its colon and blank. A refused number stores 0, replacing
    // an earlier length.
    const int32_t n = ParseContentLength(line + 16);
    r->contentLength = n < 0 ? 0 : n;
  }
  // "Server: ", "Date: " and "Content-type: " are known and carry nothing
  // the client keeps; every other line is ignored.
}

int NetHttpQueryInfo(NetHttpHandle request, uint32_t infoLevel, void* buffer, uint32_t* bufferLength,
                     uint32_t* index) {
  NetHttpEntry* r = Entry(request, NETHTTP_REQUEST);
  if (!r || !buffer || !bufferLength || *bufferLength == 0 || index) return 0;
  if (!(infoLevel & kNetHttpQueryNumber)) return 0;
  // Drops the flag bits: 0x20000013 becomes 0x13, the status code query.
  const uint32_t what = infoLevel & 0x0FFFFFFF;
  if (what != kNetHttpQueryStatusCode && what != kNetHttpQueryContentLength) return 0;
  if (!r->statusSeen || *bufferLength < 4) return 0;
  const int32_t value = what == kNetHttpQueryStatusCode ? r->statusCode : r->contentLength;
  std::memcpy(buffer, &value, 4);
  *bufferLength = 4;
  return 1;
}

int NetHttpReadData(NetHttpHandle request, void* buffer, uint32_t length, uint32_t* bytesRead) {
  NetHttpEntry* r = Entry(request, NETHTTP_REQUEST);
  if (!r || !buffer || length == 0 || !r->statusSeen) return 0;
  NetHttpEntry* c = Entry(r->parent, NETHTTP_CONNECTION);
  if (!c || c->socket == os::INVALID_SOCK) return 0;
  auto* to = static_cast<uint8_t*>(buffer);
  const uint32_t start = gClock->seconds();
  uint32_t have = 0;
  while (have < length) {
    const int k = os::recv(c->socket, to + have, int(length - have));
    if (k > 0) {
      have += uint32_t(k);
      continue;
    }
    // Two limits apply when no data is waiting: 10 seconds for this call, and 30 since the head
    // was first waited for.
    if (k < 0 && os::wsagetlasterror() == os::WSAEWOULDBLOCK && !Expired(start) && !ReplyExpired(r)) {
      gClock->sleepms(kNetHttpPollMs);
      continue;
    }
    // A short read leaves *bytesRead untouched, though the bytes that did arrive are already in
    // the buffer.
    return 0;
  }
  if (bytesRead) *bytesRead = length;
  return 1;
}

// The connection keeps INVALID_SOCK, so sends and reads on the request are refused. Its handle is
// not returned; closing the session frees both.
NetHttpHandle NetHttpTestRequest(NetHttpHandle session) {
  if (!Entry(session, NETHTTP_SESSION)) return 0;
  const NetHttpHandle connection = NetHttpAllocHandle(NETHTTP_CONNECTION, session);
  if (!connection) return 0;
  const NetHttpHandle request = NetHttpAllocHandle(NETHTTP_REQUEST, connection);
  if (!request) NetHttpCloseHandle(connection);
  return request;
}

void NetHttpResetRequest(NetHttpHandle request) {
  if (NetHttpEntry* r = Entry(request, NETHTTP_REQUEST)) {
    r->statusSeen = 0;
    r->majorVersion = r->minorVersion = r->statusCode = 0;
    r->contentLength = 0;
  }
}

void NetHttpCloseHandle(NetHttpHandle handle) {
  NetHttpEntry* e = Entry(handle, NETHTTP_ANY);
  if (!e) return;
  // Closes children first, matching them by the full parent handle. The recursion goes at most
  // from session to connection to request.
  for (int i = 0; i < kNetHttpHandles; ++i)
    if (gNetHttpHandles[i].kind != NETHTTP_FREE && gNetHttpHandles[i].parent == handle)
      NetHttpCloseHandle(HandleOf(i));
  FreeEntry(e);
}
