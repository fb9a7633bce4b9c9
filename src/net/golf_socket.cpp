#include "net/golf_socket.h"

#include <atomic>
#include <cstring>
#include <new>

#include "os/thread.h"
#include "os/time.h"

namespace {

struct SocketRegistration {
  bool inUse = false;
  os::sockhandle s = os::INVALID_SOCK;
  SocketCallback callback = nullptr;
  void* context = nullptr;
};
struct LookupRegistration {
  bool inUse = false;
  uint32_t handle = 0;
  LookupCallback callback = nullptr;
  void* context = nullptr;
};

struct SocketWindow {
  std::recursive_mutex lock;
  bool running = false;
  int users = 0;
  os::hwnd window = 0;
  os::Thread* thread = nullptr;
  os::Event started;
  SocketRegistration sockets[kSocketRegistrations];
  LookupRegistration lookups[kSocketRegistrations];
};

SocketWindow& W() {
  static SocketWindow w;
  return w;
}

os::lresult SocketWindowProc(os::hwnd window, uint32_t message, os::wparam wp, os::lparam lp) {
  SocketWindow& w = W();
  if (message == WM_SOCKET_EVENT) {
    std::lock_guard<std::recursive_mutex> hold(w.lock);
    for (SocketRegistration& r : w.sockets)
      if (r.inUse && r.s == os::sockhandle(wp)) {
        r.callback(r.s, uint32_t(lp) & 0xFFFF, int(uint32_t(lp) >> 16), r.context);
        break;
      }
    return 0;
  }
  if (message == WM_SOCKET_RESOLVED) {
    std::lock_guard<std::recursive_mutex> hold(w.lock);
    for (LookupRegistration& r : w.lookups)
      if (r.inUse && r.handle == uint32_t(wp)) {
        r.inUse = false;
        r.callback(int(uint32_t(lp) >> 16), int(uint32_t(lp) & 0xFFFF), r.context);
        break;
      }
    return 0;
  }
  if (message == os::WM_CLOSE) {
    os::destroywindow(window);
    return 0;
  }
  if (message == os::WM_DESTROY) {
    os::postquitmessage(0);
    return 0;
  }
  return os::defwindowproc(window, message, wp, lp);
}

void SocketWindowThread(void*) {
  SocketWindow& w = W();
  w.window = os::createwindow("GolfSocketWnd", SocketWindowProc, 0, 0, 0, 0, 0, 0);
  w.started.set();
  if (!w.window) return;
  os::Msg m;
  while (os::getmessage(&m, 0, 0, 0)) os::dispatchmessage(&m);
}

void SocketEventCallback(os::sockhandle s, uint32_t event, int error, void* context) {
  auto* socket = static_cast<GolfSocket*>(context);
  if (!socket || socket->handle != s) return;
  switch (event) {
    case os::FD_READ: socket->OnRead(error); break;
    case os::FD_WRITE: socket->OnWrite(error); break;
    case os::FD_ACCEPT: socket->OnAccept(error); break;
    case os::FD_CONNECT: socket->OnConnect(error); break;
    case os::FD_CLOSE: socket->OnClose(error); break;
    default: break;
  }
}

void HostLookupCallback(int error, int length, void* context) {
  static_cast<GolfSocket*>(context)->OnResolve(error, length);
}

}  // namespace

std::recursive_mutex& SocketWindowLock() { return W().lock; }

int StartSocketWindow() {
  SocketWindow& w = W();
  std::lock_guard<std::recursive_mutex> hold(w.lock);
  if (w.running) {
    ++w.users;
    return 1;
  }
  if (!os::startsockets()) return 0;
  w.thread = os::startthread(SocketWindowThread, nullptr, 0);
  if (!w.thread || !w.started.waitfor(10000) || !w.window) {
    if (w.thread) os::jointhread(w.thread);
    w.thread = nullptr;
    os::stopsockets();
    return 0;
  }
  w.running = true;
  w.users = 1;
  return 1;
}

int StopSocketWindow() {
  SocketWindow& w = W();
  os::Thread* thread = nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(w.lock);
    if (!w.running || --w.users > 0) return 1;
    w.running = false;
    os::postmessage(w.window, os::WM_CLOSE, 0, 0);
    thread = w.thread;
    w.thread = nullptr;
  }
  // Not under the lock: the thread may be in a handler that needs it.
  os::jointhread(thread);
  std::lock_guard<std::recursive_mutex> hold(w.lock);
  w.window = 0;
  for (LookupRegistration& r : w.lookups)
    if (r.inUse) os::cancelasyncrequest(r.handle), r.inUse = false;
  os::stopsockets();
  return 1;
}

void SelectSocket(os::sockhandle s, uint32_t mask, SocketCallback callback, void* context) {
  SocketWindow& w = W();
  std::lock_guard<std::recursive_mutex> hold(w.lock);
  SocketRegistration* slot = nullptr;
  for (SocketRegistration& r : w.sockets)
    if (r.inUse && r.s == s) slot = &r;
  if (!slot)
    for (SocketRegistration& r : w.sockets)
      if (!r.inUse) {
        slot = &r;
        break;
      }
  if (!slot) return;
  *slot = SocketRegistration{true, s, callback, context};
  os::asyncselect(s, w.window, WM_SOCKET_EVENT, mask);
}

void UnselectSocket(os::sockhandle s) {
  SocketWindow& w = W();
  std::lock_guard<std::recursive_mutex> hold(w.lock);
  for (SocketRegistration& r : w.sockets)
    if (r.inUse && r.s == s) r = SocketRegistration{};
  os::asyncselect(s, 0, 0, 0);
}

int StartHostLookup(const char* name, uint8_t* buffer, int length, LookupCallback callback, void* context,
                    uint32_t* handle) {
  SocketWindow& w = W();
  std::lock_guard<std::recursive_mutex> hold(w.lock);
  if (!w.running) return 0;
  LookupRegistration* slot = nullptr;
  for (LookupRegistration& r : w.lookups)
    if (!r.inUse) {
      slot = &r;
      break;
    }
  const uint32_t h = os::asyncgethostbyname(w.window, WM_SOCKET_RESOLVED, name, buffer, length);
  if (!h) return 0;
  if (handle) *handle = h;
  // Registered under the lock, so the completion cannot be handled first.
  if (slot) *slot = LookupRegistration{true, h, callback, context};
  return slot ? 1 : 0;
}

void CancelHostLookup(uint32_t handle) {
  if (!handle) return;
  SocketWindow& w = W();
  std::lock_guard<std::recursive_mutex> hold(w.lock);
  os::cancelasyncrequest(handle);
  for (LookupRegistration& r : w.lookups)
    if (r.inUse && r.handle == handle) r.inUse = false;
}

void PostSocketEvent(os::sockhandle s, uint32_t event, int error) {
  SocketWindow& w = W();
  std::lock_guard<std::recursive_mutex> hold(w.lock);
  if (w.running) os::postmessage(w.window, WM_SOCKET_EVENT, os::wparam(s), os::lparam((uint32_t(error) << 16) | event));
}

const char* WinsockErrorName(int error) {
  static const struct {
    int code;
    const char* name;
  } names[] = {
      {10004, "WSAEINTR"}, {10009, "WSAEBADF"}, {10013, "WSAEACCES"}, {10014, "WSAEFAULT"},
      {10022, "WSAEINVAL"}, {10024, "WSAEMFILE"}, {10035, "WSAEWOULDBLOCK"}, {10036, "WSAEINPROGRESS"},
      {10037, "WSAEALREADY"}, {10038, "WSAENOTSOCK"}, {10039, "WSAEDESTADDRREQ"}, {10040, "WSAEMSGSIZE"},
      {10041, "WSAEPROTOTYPE"}, {10042, "WSAENOPROTOOPT"}, {10043, "WSAEPROTONOSUPPORT"},
      {10044, "WSAESOCKTNOSUPPORT"}, {10045, "WSAEOPNOTSUPP"}, {10046, "WSAEPFNOSUPPORT"},
      {10047, "WSAEAFNOSUPPORT"}, {10048, "WSAEADDRINUSE"}, {10049, "WSAEADDRNOTAVAIL"},
      {10050, "WSAENETDOWN"}, {10051, "WSAENETUNREACH"}, {10052, "WSAENETRESET"},
      {10053, "WSAECONNABORTED"}, {10054, "WSAECONNRESET"}, {10055, "WSAENOBUFS"}, {10056, "WSAEISCONN"},
      {10057, "WSAENOTCONN"}, {10058, "WSAESHUTDOWN"}, {10059, "WSAETOOMANYREFS"}, {10060, "WSAETIMEDOUT"},
      {10061, "WSAECONNREFUSED"}, {10062, "WSAELOOP"}, {10063, "WSAENAMETOOLONG"}, {10064, "WSAEHOSTDOWN"},
      {10065, "WSAEHOSTUNREACH"}, {10066, "WSAENOTEMPTY"}, {10067, "WSAEPROCLIM"}, {10068, "WSAEUSERS"},
      {10069, "WSAEDQUOT"}, {10070, "WSAESTALE"}, {10071, "WSAEREMOTE"}, {10091, "WSASYSNOTREADY"},
      {10092, "WSAVERNOTSUPPORTED"}, {10093, "WSANOTINITIALISED"}, {10101, "WSAEDISCON"},
      {11001, "WSAHOST_NOT_FOUND"}, {11002, "WSATRY_AGAIN"}, {11003, "WSANO_RECOVERY"}, {11004, "WSANO_DATA"},
  };
  for (const auto& n : names)
    if (n.code == error) return n.name;
  return "Unknown Winsock error";
}

GolfSocket::~GolfSocket() {
  Close();
  CancelHostLookup(lookupHandle_);
  delete[] lookupBuffer;
}

int GolfSocket::Failed() {
  lastError = os::wsagetlasterror();
  return 0;
}

int GolfSocket::CreateSocket(int fam, int typ, int proto) {
  const os::sockhandle s = os::socket(fam, typ, proto);
  if (s == os::INVALID_SOCK) return Failed();
  const int size = kSocketBufferSize;
  os::setsockopt(s, os::SOL_SOCKET_W, os::SO_SNDBUF_W, &size, sizeof size);
  os::setsockopt(s, os::SOL_SOCKET_W, os::SO_RCVBUF_W, &size, sizeof size);
  handle = s;
  family = fam;
  type = typ;
  protocol = proto;
  addressLength = 16;
  state = SOCK_CREATED;
  return 1;
}

int GolfSocket::CreateDatagram(int fam, int proto) {
  if (!proto) proto = fam == os::AF_IPX_W ? os::NSPROTO_IPX : 17;
  return CreateSocket(fam, os::SOCK_DGRAM_W, proto);
}

int GolfSocket::Close() {
  std::lock_guard<std::recursive_mutex> hold(SocketWindowLock());
  if (handle == os::INVALID_SOCK) return 1;
  UnselectSocket(handle);
  // Reset, not drained: the peer learns at once that the connection is gone.
  const uint16_t linger[2] = {1, 0};
  os::setsockopt(handle, os::SOL_SOCKET_W, os::SO_LINGER_W, linger, sizeof linger);
  os::closesocket(handle);
  handle = os::INVALID_SOCK;
  state = SOCK_CLOSED;
  return 1;
}

int GolfSocket::Bind(const uint8_t* address) { return os::bind(handle, address) == 0 ? 1 : Failed(); }

int GolfSocket::BindDatagram(const uint8_t* address) {
  if (!Bind(address)) return 0;
  SelectSocket(handle, os::FD_READ, SocketEventCallback, this);
  return 1;
}

int GolfSocket::SetOption(int level, int option, const void* value, int length) {
  return os::setsockopt(handle, level, option, value, length) == 0 ? 1 : Failed();
}

int GolfSocket::GetLocalAddress(uint8_t* out) { return os::getsockname(handle, out) == 0 ? 1 : Failed(); }
int GolfSocket::GetPeerAddress(uint8_t* out) { return os::getpeername(handle, out) == 0 ? 1 : Failed(); }

int GolfSocket::Connect(const uint8_t* address) {
  SelectSocket(handle, os::FD_READ | os::FD_CONNECT | os::FD_CLOSE, SocketEventCallback, this);
  if (auto* stream = dynamic_cast<GolfStreamSocket*>(this)) std::memcpy(stream->peerAddress, address, 16);
  if (os::connect(handle, address) != 0 && os::wsagetlasterror() != os::WSAEWOULDBLOCK) return Failed();
  state = SOCK_CONNECTING;
  return 1;
}

int GolfSocket::Listen(int backlog) {
  SelectSocket(handle, os::FD_ACCEPT, SocketEventCallback, this);
  if (os::listen(handle, backlog) != 0) return Failed();
  state = SOCK_LISTENING;
  return 1;
}

int GolfSocket::SendTo(const void* data, int length, const uint8_t* address) {
  std::lock_guard<std::recursive_mutex> hold(sendLock);
  os::sendto(handle, data, length, address);
  return length;
}

int GolfSocket::ReceiveFrom(void* buffer, int length, uint8_t* address) {
  const int n = os::recvfrom(handle, buffer, length, address);
  if (n < 0) Failed();
  return n;
}

int GolfSocket::Receive(void* buffer, int length) {
  if (state != SOCK_CONNECTED) return 0;
  const int n = os::recv(handle, buffer, length);
  if (n < 0) Failed();
  return n;
}

int GolfStreamSocket::Create(int fam, int proto) {
  // SPX takes at most 20,000 bytes in one send.
  maxSendSize = fam == os::AF_IPX_W ? uint32_t(os::kSpxMaxSend) : 100000;
  if (!proto) proto = fam == os::AF_IPX_W ? os::NSPROTO_SPXII : 6;
  return CreateSocket(fam, os::SOCK_STREAM_W, proto);
}

int GolfStreamSocket::ConnectByName(const char* host, uint16_t port) {
  os::makesockaddr(peerAddress, 0, port);
  delete[] lookupBuffer;
  lookupBuffer = new (std::nothrow) uint8_t[kHostLookupBufferSize];
  if (!lookupBuffer) return 0;
  CancelHostLookup(lookupHandle_);
  lookupHandle_ = 0;
  if (!StartHostLookup(host, lookupBuffer, kHostLookupBufferSize, HostLookupCallback, this, &lookupHandle_))
    return 0;
  state = SOCK_CONNECTING;
  return 1;
}

void GolfStreamSocket::OnResolve(int error, int length) {
  lookupHandle_ = 0;
  if (error) {
    OnConnect(error);
    return;
  }
  uint32_t count = 0;
  if (lookupBuffer && length >= 8) std::memcpy(&count, lookupBuffer, 4);
  if (!lookupBuffer || length < 8 || count == 0) {
    OnConnect(os::WSAHOST_NOT_FOUND);
    return;
  }
  std::memcpy(peerAddress + 4, lookupBuffer + 4, 4);
  uint8_t to[16];
  std::memcpy(to, peerAddress, 16);
  if (!Connect(to)) OnConnect(lastError);
}

int GolfStreamSocket::Accept(GolfStreamSocket* into, uint8_t* address) {
  uint8_t from[16] = {};
  const os::sockhandle s = os::accept(handle, from);
  if (s == os::INVALID_SOCK) return Failed();
  const int size = kSocketBufferSize;
  os::setsockopt(s, os::SOL_SOCKET_W, os::SO_SNDBUF_W, &size, sizeof size);
  os::setsockopt(s, os::SOL_SOCKET_W, os::SO_RCVBUF_W, &size, sizeof size);
  if (address) std::memcpy(address, from, 16);
  std::memcpy(into->peerAddress, from, 16);
  into->handle = s;
  into->family = family;
  into->type = type;
  into->protocol = protocol;
  into->addressLength = addressLength;
  into->maxSendSize = maxSendSize;
  into->state = SOCK_CONNECTED;
  SelectSocket(s, os::FD_READ | os::FD_CLOSE, SocketEventCallback, into);
  return 1;
}

int GolfStreamSocket::Send(const void* data, int length) {
  std::lock_guard<std::recursive_mutex> hold(sendLock);
  if (state != SOCK_CONNECTED || length <= 0) return 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  int sent = 0;
  uint32_t stalledSince = 0;
  bool stalled = false;
  while (sent < length) {
    const int piece = int(std::min<uint32_t>(maxSendSize, uint32_t(length - sent)));
    const int n = os::send(handle, bytes + sent, piece);
    if (n > 0) {
      sent += n;
      stalled = false;
      continue;
    }
    const int err = n < 0 ? os::wsagetlasterror() : os::WSAEWOULDBLOCK;
    if (err != os::WSAEWOULDBLOCK && err != os::WSAENOBUFS) {
      lastError = err;
      PostSocketEvent(handle, os::FD_CLOSE, err);
      break;
    }
    if (!stalled) {
      stalled = true;
      stalledSince = os::ticks();
    } else if (os::ticks() - stalledSince >= sendDeadlineMs) {
      lastError = os::WSAEWOULDBLOCK;
      break;
    }
    os::sleepms(2);
  }
  return sent;
}

void DatagramSocket::OnRead(int) {
  uint8_t from[16] = {};
  const int n = ReceiveFrom(receiveBuffer, sizeof receiveBuffer, from);
  if (n <= 0) return;
  auto* block = new (std::nothrow) uint8_t[size_t(n)];
  if (!block) return;
  std::memcpy(block, receiveBuffer, size_t(n));
  OnMessage(block, n, from);
}
