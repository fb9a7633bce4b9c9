/*
 * Runs asynchronous sockets through one hidden window, whose own thread receives the socket,
 * lookup and timer messages and calls the handlers. StartSocketWindow and StopSocketWindow count
 * their users; in between, SelectSocket ties a handle to a callback in a fixed table, where
 * SocketWindowProc finds it for each message. Handlers run under the dispatch lock, which Close
 * takes too, so no other thread closes a socket in the middle of its handler. Stream sockets queue
 * what the connection does not take at once, guarded by outLock_. Locks are taken in the order
 * dispatch, outLock_, sendLock, table lock.
 */
#include "net/golf_socket.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "app/util/log.h"
#include "os/thread.h"
#include "os/time.h"

namespace {

// Private messages of the window: a socket's own posted event (wp the
// registration's serial, lp as WM_SOCKET_EVENT's) and a request to start
// the tick timer.
constexpr uint32_t WM_SOCKET_POSTED = 0x403;
constexpr uint32_t WM_SOCKET_TICKS = 0x404;
constexpr uint32_t kTickTimer = 1;

// One socket's entry in the table. The serial marks one use of the slot: the system may give a
// closed socket's handle value to a new one, but a message posted with the old serial then matches
// nothing.
struct SocketRegistration {
  bool inUse = false;
  os::sockhandle s = os::INVALID_SOCK;
  SocketCallback callback = nullptr;
  void* context = nullptr;
  uint32_t serial = 0;
};
struct LookupRegistration {
  bool inUse = false;
  uint32_t handle = 0;
  LookupCallback callback = nullptr;
  void* context = nullptr;
};

// The state shared by the window thread and its callers. The table lock is released before a
// callback runs, because handlers call functions here that take it again and it is not recursive.
struct SocketWindow {
  std::mutex startStop;           // one start or stop at a time
  std::recursive_mutex dispatch;  // held while a handler runs
  std::mutex lock;                // everything below
  bool running = false;
  int users = 0;
  os::hwnd window = 0;
  os::Thread* thread = nullptr;
  // The thread's start signal, one for each start: it lives until the
  // thread is joined.
  std::unique_ptr<os::Event> started;
  uint32_t nextSerial = 1;
  SocketRegistration sockets[kSocketRegistrations];
  LookupRegistration lookups[kSocketRegistrations];
  std::vector<GolfSocket*> ticking;  // asked for OnTick
  bool timerOn = false;              // the window thread's own
};

// Built on first use, which the language makes thread-safe, so it does not depend on the order in
// which static objects are set up.
SocketWindow& W() {
  static SocketWindow w;
  return w;
}

void CallSocket(const SocketRegistration& r, uint32_t event, int error) { r.callback(r.s, event, error, r.context); }

// The registration that matches, copied under the lock; the dispatch lock
// held keeps it valid while its handler runs (Close takes that lock first).
template <class Match>
bool FindRegistration(Match match, SocketRegistration* out) {
  SocketWindow& w = W();
  std::lock_guard<std::mutex> hold(w.lock);
  for (const SocketRegistration& r : w.sockets)
    if (r.inUse && match(r)) {
      *out = r;
      return true;
    }
  return false;
}

// Walks a copy of the list, because OnTick runs without the table lock and may change the list. A
// socket whose OnTick returns false is taken off.
void Tick(os::hwnd window) {
  SocketWindow& w = W();
  std::vector<GolfSocket*> now;
  {
    std::lock_guard<std::mutex> hold(w.lock);
    now = w.ticking;
  }
  const uint32_t at = os::ticks();
  for (GolfSocket* s : now) {
    {
      // A handler of an earlier socket in this pass may have closed it.
      std::lock_guard<std::mutex> hold(w.lock);
      if (std::find(w.ticking.begin(), w.ticking.end(), s) == w.ticking.end()) continue;
    }
    if (s->OnTick(at)) continue;
    std::lock_guard<std::mutex> hold(w.lock);
    w.ticking.erase(std::remove(w.ticking.begin(), w.ticking.end(), s), w.ticking.end());
  }
  std::lock_guard<std::mutex> hold(w.lock);
  // Decided under the lock: a socket added after this point has its WM_SOCKET_TICKS still to come,
  // and that message starts the timer again.
  if (w.ticking.empty() && w.timerOn) {
    os::killtimer(window, kTickTimer);
    w.timerOn = false;
  }
}

os::lresult SocketWindowProc(os::hwnd window, uint32_t message, os::wparam wp, os::lparam lp) {
  SocketWindow& w = W();
  // The low half of lp is the event and the high half the error: 0x27460020 is event 0x20 with
  // error 0x2746, which is 10054, WSAECONNRESET.
  const uint32_t event = uint32_t(lp) & 0xFFFF;
  const int error = int(uint32_t(lp) >> 16);
  SocketRegistration r;
  switch (message) {
    case WM_SOCKET_EVENT: {
      std::lock_guard<std::recursive_mutex> hold(w.dispatch);
      if (FindRegistration([wp](const SocketRegistration& x) { return x.s == os::sockhandle(wp); }, &r))
        CallSocket(r, event, error);
      return 0;
    }
    case WM_SOCKET_POSTED: {
      std::lock_guard<std::recursive_mutex> hold(w.dispatch);
      if (FindRegistration([wp](const SocketRegistration& x) { return x.serial == uint32_t(wp); }, &r))
        CallSocket(r, event, error);
      return 0;
    }
    // A lookup answers once, so its entry is freed before the callback runs and the callback may
    // start another. A cancelled lookup has no entry left, and its late message is ignored. Here
    // the low half of lp is the length of the result.
    case WM_SOCKET_RESOLVED: {
      std::lock_guard<std::recursive_mutex> hold(w.dispatch);
      LookupRegistration found;
      {
        std::lock_guard<std::mutex> held(w.lock);
        for (LookupRegistration& l : w.lookups)
          if (l.inUse && l.handle == uint32_t(wp)) {
            // Copied before the slot is released, so found.inUse stays true and shows below that
            // an entry matched.
            found = l;
            l.inUse = false;
            break;
          }
      }
      if (found.inUse) found.callback(int(uint32_t(lp) >> 16), int(uint32_t(lp) & 0xFFFF), found.context);
      return 0;
    }
    // The timer is started on the window's own thread, whichever thread asked. The sockets may
    // have closed since the request, hence the check for an empty list; if the timer cannot be
    // set, timerOn stays false and the next request tries again.
    case WM_SOCKET_TICKS: {
      std::lock_guard<std::mutex> hold(w.lock);
      if (!w.timerOn && !w.ticking.empty()) w.timerOn = os::settimer(window, kTickTimer, kSocketTickMs) != 0;
      return 0;
    }
    case os::WM_TIMER: {
      if (uint32_t(wp) != kTickTimer) return 0;
      std::lock_guard<std::recursive_mutex> hold(w.dispatch);
      Tick(window);
      return 0;
    }
    // Stopping is a chain: WM_CLOSE destroys the window on the thread that made it, WM_DESTROY
    // posts the quit message, and that ends the message loop, so that the thread can be joined.
    case os::WM_CLOSE:
      os::destroywindow(window);
      return 0;
    case os::WM_DESTROY:
      os::postquitmessage(0);
      return 0;
    default:
      return os::defwindowproc(window, message, wp, lp);
  }
}

void SocketWindowThread(void* started) {
  SocketWindow& w = W();
  const os::hwnd window = os::createwindow("GolfSocketWnd", SocketWindowProc, 0, 0, 0, 0, 0, 0);
  {
    std::lock_guard<std::mutex> hold(w.lock);
    w.window = window;
    w.timerOn = false;
  }
  // Signalled even when the window could not be made, so that the starter sees the failure at once
  // and does not sit out its 10 seconds.
  static_cast<os::Event*>(started)->set();
  if (!window) return;
  os::Msg m;
  while (os::getmessage(&m, 0, 0, 0)) os::dispatchmessage(&m);
}

// Turns an event into the matching handler call. An event for a handle that the object no longer
// holds is dropped.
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

void Unwatch(GolfSocket* s) {
  SocketWindow& w = W();
  std::lock_guard<std::mutex> hold(w.lock);
  w.ticking.erase(std::remove(w.ticking.begin(), w.ticking.end(), s), w.ticking.end());
}

}  // namespace

// Whoever holds this keeps handlers on the window thread from running. It is recursive, so a
// handler may close its own socket.
std::recursive_mutex& SocketWindowLock() { return W().dispatch; }

// The first caller starts the window and its thread; later ones only add to the count. Each
// success needs its own StopSocketWindow, and a failure leaves nothing to stop.
int StartSocketWindow() {
  SocketWindow& w = W();
  std::lock_guard<std::mutex> one(w.startStop);
  {
    std::lock_guard<std::mutex> hold(w.lock);
    if (w.running) {
      ++w.users;
      return 1;
    }
  }
  if (!os::startsockets()) return 0;
  auto started = std::make_unique<os::Event>();
  os::Thread* thread = os::startthread(SocketWindowThread, started.get(), 0);
  const bool ready = thread && started->waitfor(10000);
  os::hwnd window = 0;
  {
    std::lock_guard<std::mutex> hold(w.lock);
    window = w.window;
  }
  // The thread is joined before this function returns, because it signals through a bare pointer
  // to the event that is owned here.
  if (!ready || !window) {
    if (window) os::postmessage(window, os::WM_CLOSE, 0, 0);
    if (thread) os::jointhread(thread);
    std::lock_guard<std::mutex> hold(w.lock);
    w.window = 0;
    os::stopsockets();
    return 0;
  }
  std::lock_guard<std::mutex> hold(w.lock);
  w.thread = thread;
  // The thread may still be inside set() when the wait ends, so the event is kept and not
  // destroyed here.
  w.started = std::move(started);
  w.running = true;
  w.users = 1;
  return 1;
}

// Only the last user stops the window. After two starts, the first stop brings the count to 1 and
// returns; the second brings it to 0 and goes on.
int StopSocketWindow() {
  SocketWindow& w = W();
  std::lock_guard<std::mutex> one(w.startStop);
  os::Thread* thread = nullptr;
  {
    std::lock_guard<std::mutex> hold(w.lock);
    // The count is left alone when nothing runs, so a surplus stop cannot take it below zero.
    if (!w.running || --w.users > 0) return 1;
    // Cleared before the thread ends: from here on new lookups, posted events and tick requests
    // are turned away.
    w.running = false;
    os::postmessage(w.window, os::WM_CLOSE, 0, 0);
    thread = w.thread;
    w.thread = nullptr;
  }
  // No lock held: the thread may be in a handler that needs one.
  os::jointhread(thread);
  std::lock_guard<std::mutex> hold(w.lock);
  w.started.reset();
  w.window = 0;
  w.ticking.clear();
  // Lookups still under way end without their callback being called.
  for (LookupRegistration& r : w.lookups)
    if (r.inUse) os::cancelasyncrequest(r.handle), r.inUse = false;
  os::stopsockets();
  return 1;
}

// Asks for the events in mask to be sent to callback. A socket already in the table keeps its slot
// and gets the new callback and context; otherwise the first free slot is taken. False means that
// the table is full and that nothing was selected.
bool SelectSocket(os::sockhandle s, uint32_t mask, SocketCallback callback, void* context) {
  SocketWindow& w = W();
  {
    std::lock_guard<std::mutex> hold(w.lock);
    SocketRegistration* slot = nullptr;
    for (SocketRegistration& r : w.sockets)
      if (r.inUse && r.s == s) slot = &r;
    if (!slot)
      for (SocketRegistration& r : w.sockets)
        if (!r.inUse) {
          slot = &r;
          break;
        }
    if (slot) {
      // A socket selected again keeps its serial, so events already posted for it still arrive.
      const uint32_t serial = slot->inUse ? slot->serial : w.nextSerial++;
      *slot = SocketRegistration{true, s, callback, context, serial};
      os::asyncselect(s, w.window, WM_SOCKET_EVENT, mask);
      return true;
    }
  }
  LogError("Every socket registration is in use: a connection was refused");
  return false;
}

// Messages already waiting in the window's queue are not recalled. They find no entry when their
// turn comes and are ignored.
void UnselectSocket(os::sockhandle s) {
  SocketWindow& w = W();
  std::lock_guard<std::mutex> hold(w.lock);
  for (SocketRegistration& r : w.sockets)
    if (r.inUse && r.s == s) r = SocketRegistration{};
  os::asyncselect(s, 0, 0, 0);
}

int SocketRegistrationsInUse() {
  SocketWindow& w = W();
  std::lock_guard<std::mutex> hold(w.lock);
  int n = 0;
  for (const SocketRegistration& r : w.sockets) n += r.inUse ? 1 : 0;
  return n;
}

// Starts looking a name up and returns before the answer is there. The caller must keep buffer
// alive until the callback has run or the lookup is cancelled, since the result is written into
// it.
int StartHostLookup(const char* name, uint8_t* buffer, int length, LookupCallback callback, void* context,
                    uint32_t* handle) {
  SocketWindow& w = W();
  std::lock_guard<std::mutex> hold(w.lock);
  if (!w.running) return 0;
  LookupRegistration* slot = nullptr;
  for (LookupRegistration& r : w.lookups)
    if (!r.inUse) {
      slot = &r;
      break;
    }
  const uint32_t h = os::asyncgethostbyname(w.window, WM_SOCKET_RESOLVED, name, buffer, length);
  if (!h) return 0;
  // Written while the lock is held: the completion needs the lock to find its entry, so a handler
  // that sets the handle back to 0 cannot be overtaken by this write.
  if (handle) *handle = h;
  // Registered under the lock, so the completion cannot be handled first.
  if (slot) *slot = LookupRegistration{true, h, callback, context};
  return slot ? 1 : 0;
}

// Freeing the entry matters as much as the cancel itself: a completion that is already queued then
// finds nothing to call. A handle of 0 means no lookup.
void CancelHostLookup(uint32_t handle) {
  if (!handle) return;
  SocketWindow& w = W();
  std::lock_guard<std::mutex> hold(w.lock);
  os::cancelasyncrequest(handle);
  for (LookupRegistration& r : w.lookups)
    if (r.inUse && r.handle == handle) r.inUse = false;
}

// Queues an event as if the system had reported it, so that the handler runs later on the window
// thread and not inside the caller, which may hold locks. Without a running window or a
// registration it does nothing.
void PostSocketEvent(os::sockhandle s, uint32_t event, int error) {
  SocketWindow& w = W();
  std::lock_guard<std::mutex> hold(w.lock);
  if (!w.running) return;
  for (const SocketRegistration& r : w.sockets)
    if (r.inUse && r.s == s) {
      os::postmessage(w.window, WM_SOCKET_POSTED, os::wparam(r.serial), os::lparam((uint32_t(error) << 16) | event));
      return;
    }
}

// Asks for OnTick calls until OnTick returns false or the socket closes. Asking twice does not add
// the socket twice.
void GolfSocket::WatchTicks() {
  SocketWindow& w = W();
  std::lock_guard<std::mutex> hold(w.lock);
  if (!w.running) return;
  if (std::find(w.ticking.begin(), w.ticking.end(), this) == w.ticking.end()) w.ticking.push_back(this);
  os::postmessage(w.window, WM_SOCKET_TICKS, 0, 0);
}

// The result points to static text, so the caller must not free it.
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
  // Cancelled before the buffer is freed, because a running lookup writes its answer there.
  CancelHostLookup(lookupHandle_);
  delete[] lookupBuffer;
}

// Must come straight after the failing call, before another socket call replaces the system's
// error. The 0 lets callers return it as their own failure.
int GolfSocket::Failed() {
  lastError = os::wsagetlasterror();
  return 0;
}

// The members change only once the system has given a socket. The results of the buffer sizes are
// not checked: a refusal leaves the system's own sizes in force.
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

// Waits for a handler running on the window thread, then for a SendTo in progress, before the
// handle goes. Closing a closed socket succeeds.
int GolfSocket::Close() {
  std::lock_guard<std::recursive_mutex> hold(SocketWindowLock());
  std::lock_guard<std::recursive_mutex> sends(sendLock);
  Unwatch(this);
  if (handle == os::INVALID_SOCK) return 1;
  // Taken out of the table before the handle is closed, since the system may give the same value
  // to another socket straight afterwards.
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
  if (SelectSocket(handle, os::FD_READ, SocketEventCallback, this)) return 1;
  // A full table is no system error, so the code is set by hand.
  lastError = os::WSAEMFILE;
  return 0;
}

int GolfSocket::SetOption(int level, int option, const void* value, int length) {
  return os::setsockopt(handle, level, option, value, length) == 0 ? 1 : Failed();
}

int GolfSocket::GetLocalAddress(uint8_t* out) { return os::getsockname(handle, out) == 0 ? 1 : Failed(); }
int GolfSocket::GetPeerAddress(uint8_t* out) { return os::getpeername(handle, out) == 0 ? 1 : Failed(); }

// A result of 1 means only that the attempt has begun; how it ends comes through OnConnect.
// WSAEWOULDBLOCK is the normal answer of a socket that does not block, not a failure.
int GolfSocket::Connect(const uint8_t* address) {
  if (!SelectSocket(handle, os::FD_READ | os::FD_WRITE | os::FD_CONNECT | os::FD_CLOSE, SocketEventCallback, this)) {
    lastError = os::WSAEMFILE;
    return 0;
  }
  if (auto* stream = dynamic_cast<GolfStreamSocket*>(this)) std::memcpy(stream->peerAddress, address, 16);
  // Connecting before the connect starts: on a busy machine its event can
  // be handled on the notification thread before os::connect returns here,
  // and a state written after it would undo the connection.
  const uint8_t before = state.exchange(SOCK_CONNECTING);
  if (os::connect(handle, address) != 0 && os::wsagetlasterror() != os::WSAEWOULDBLOCK) {
    state = before;
    return Failed();
  }
  return 1;
}

int GolfSocket::Listen(int backlog) {
  // Registered before listening, so a full table fails the call while nobody can connect yet.
  if (!SelectSocket(handle, os::FD_ACCEPT, SocketEventCallback, this)) {
    lastError = os::WSAEMFILE;
    return 0;
  }
  if (os::listen(handle, backlog) != 0) return Failed();
  state = SOCK_LISTENING;
  return 1;
}

// The result says nothing of delivery: length comes back even when the system refuses the
// datagram.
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

// A result of 0 means that the socket is not connected or, as with recv, that the peer has ended
// the stream.
int GolfSocket::Receive(void* buffer, int length) {
  if (state != SOCK_CONNECTED) return 0;
  const int n = os::recv(handle, buffer, length);
  if (n < 0) Failed();
  return n;
}

// Empties the output queue and clears the failure mark first, so that a reused object sends
// nothing left from its last connection.
int GolfStreamSocket::Create(int fam, int proto) {
  {
    std::lock_guard<std::mutex> hold(outLock_);
    out_.clear();
    outAt_ = outBytes_ = 0;
    outFailed_ = false;
  }
  // SPX takes at most 20,000 bytes in one send.
  maxSendSize = fam == os::AF_IPX_W ? uint32_t(os::kSpxMaxSend) : 100000;
  if (!proto) proto = fam == os::AF_IPX_W ? os::NSPROTO_SPXII : 6;
  return CreateSocket(fam, os::SOCK_STREAM_W, proto);
}

// outLock_ keeps a Send or Flush on another thread from using the handle as it closes. It is not
// recursive, so this must not be called by code that holds it.
int GolfStreamSocket::Close() {
  std::lock_guard<std::recursive_mutex> hold(SocketWindowLock());
  std::lock_guard<std::mutex> out(outLock_);
  return GolfSocket::Close();
}

// Keeps the port with an empty address, which OnResolve fills in. Once this has returned 1, a
// failed lookup is reported through OnConnect, like a failed connect.
int GolfStreamSocket::ConnectByName(const char* host, uint16_t port) {
  os::makesockaddr(peerAddress, 0, port);
  delete[] lookupBuffer;
  lookupBuffer = new (std::nothrow) uint8_t[kHostLookupBufferSize];
  if (!lookupBuffer) return 0;
  CancelHostLookup(lookupHandle_);
  lookupHandle_ = 0;
  // As in Connect: the lookup and the connect after it may finish first.
  const uint8_t before = state.exchange(SOCK_CONNECTING);
  if (!StartHostLookup(host, lookupBuffer, kHostLookupBufferSize, HostLookupCallback, this, &lookupHandle_)) {
    state = before;
    return 0;
  }
  return 1;
}

void GolfStreamSocket::OnResolve(int error, int length) {
  lookupHandle_ = 0;
  if (error) {
    OnConnect(error);
    return;
  }
  // The answer starts with a 4-byte count, followed by the first address, so 8 bytes are the least
  // that can be used. Whatever follows the first address is ignored.
  uint32_t count = 0;
  if (lookupBuffer && length >= 8) std::memcpy(&count, lookupBuffer, 4);
  if (!lookupBuffer || length < 8 || count == 0) {
    OnConnect(os::WSAHOST_NOT_FOUND);
    return;
  }
  std::memcpy(peerAddress + 4, lookupBuffer + 4, 4);
  // Connect copies its argument into peerAddress, so it is given a separate copy: memcpy must not
  // have the same memory as source and target.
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
  // The new socket is complete and marked connected before it is selected, because its first event
  // may be handled on the window thread at once.
  std::memcpy(into->peerAddress, from, 16);
  into->handle = s;
  into->family = family;
  into->type = type;
  into->protocol = protocol;
  into->addressLength = addressLength;
  into->maxSendSize = maxSendSize;
  into->state = SOCK_CONNECTED;
  if (SelectSocket(s, os::FD_READ | os::FD_WRITE | os::FD_CLOSE, SocketEventCallback, into)) return 1;
  // No events could come for it: refused at once, not kept idle.
  into->Close();
  lastError = os::WSAEMFILE;
  return 0;
}

// Takes all the bytes or fails; it never reports a part. If 1000 bytes are given and the
// connection takes 600, the other 400 are queued and 1000 is returned. A result of 0 means bad
// arguments, no connection or a failed stream.
int GolfStreamSocket::Send(const void* data, int length) {
  if (length <= 0 || !data) return 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  bool watch = false;
  {
    std::lock_guard<std::mutex> hold(outLock_);
    if (state != SOCK_CONNECTED || outFailed_) return 0;
    int at = 0;
    // Only an empty queue lets bytes go out directly; otherwise they would overtake those that
    // wait.
    const bool wasIdle = outBytes_ == 0;
    if (wasIdle) {
      // Nothing waits ahead: straight from the caller's bytes, and only
      // what the connection does not take now is queued.
      while (at < length) {
        const int n = os::send(handle, bytes + at, int(std::min<uint32_t>(maxSendSize, uint32_t(length - at))));
        if (n > 0) {
          at += n;
          continue;
        }
        const int err = n < 0 ? os::wsagetlasterror() : os::WSAEWOULDBLOCK;
        if (err == os::WSAEWOULDBLOCK || err == os::WSAENOBUFS) break;
        FailOutput(err);
        return 0;
      }
      if (at == length) return length;
      // The time-out counts from now. Without this, the time of some much earlier progress could
      // end the connection at the next tick.
      progressAt_ = os::ticks();
    }
    const size_t rest = size_t(length - at);
    // Too much waiting ends the whole connection and not just this call, because part of these
    // bytes may already have gone out.
    if (outBytes_ + rest > maxQueued) {
      FailOutput(os::WSAENOBUFS);
      return 0;
    }
    try {
      out_.emplace_back(bytes + at, bytes + length);
    } catch (const std::bad_alloc&) {
      FailOutput(os::WSAENOBUFS);
      return 0;
    }
    outBytes_ += rest;
    if (!wasIdle && !Flush()) return 0;
    // A queue that already held bytes had its ticks requested when its first bytes went in.
    watch = wasIdle;
  }
  // Bytes wait: the notification thread sees that they leave in time.
  if (watch) WatchTicks();
  return length;
}

size_t GolfStreamSocket::Queued() {
  std::lock_guard<std::mutex> hold(outLock_);
  return outBytes_;
}

// Sends from the front of the queue; the caller holds outLock_. If 200 of a 300-byte entry go,
// outAt_ becomes 200 and the next piece starts there; an entry leaves once all of it is sent. True
// also covers a full connection with bytes still waiting.
bool GolfStreamSocket::Flush() {
  while (outBytes_ > 0) {
    const std::vector<uint8_t>& front = out_.front();
    const int piece = int(std::min<size_t>(maxSendSize, front.size() - outAt_));
    const int n = os::send(handle, front.data() + outAt_, piece);
    if (n > 0) {
      outAt_ += size_t(n);
      outBytes_ -= size_t(n);
      progressAt_ = os::ticks();
      if (outAt_ == front.size()) {
        out_.pop_front();
        outAt_ = 0;
      }
      continue;
    }
    const int err = n < 0 ? os::wsagetlasterror() : os::WSAEWOULDBLOCK;
    // Full: the rest goes when the connection says it can take more.
    if (err == os::WSAEWOULDBLOCK || err == os::WSAENOBUFS) return true;
    FailOutput(err);
    return false;
  }
  return true;
}

// The caller holds outLock_. The close is therefore posted and not made here, where it would take
// that lock a second time. Later sends are refused until Create clears the mark.
void GolfStreamSocket::FailOutput(int error) {
  outFailed_ = true;
  out_.clear();
  outAt_ = outBytes_ = 0;
  lastError = error;
  // The stream is out of step for good: the connection goes, on the
  // notification thread, whichever thread found it.
  PostSocketEvent(handle, os::FD_CLOSE, error);
}

// The connection can take more again, so the waiting bytes go on from where Flush stopped.
void GolfStreamSocket::OnWrite(int) {
  std::lock_guard<std::mutex> hold(outLock_);
  if (handle != os::INVALID_SOCK && !outFailed_) Flush();
}

bool GolfStreamSocket::OnTick(uint32_t now) {
  {
    // Held only for this block: OnClose may close the socket, and Close takes the same lock.
    std::lock_guard<std::mutex> hold(outLock_);
    if (outBytes_ == 0 || outFailed_ || handle == os::INVALID_SOCK) return false;
    if (now - progressAt_ < sendTimeoutMs) return true;
    outFailed_ = true;
    out_.clear();
    outAt_ = outBytes_ = 0;
    lastError = os::WSAETIMEDOUT;
  }
  // The peer has taken nothing for the whole time-out: it is gone.
  OnClose(os::WSAETIMEDOUT);
  return false;
}

// Reads one datagram for each event and passes on a copy of just its size. The copy is not freed
// here, so it belongs to OnMessage, while the address lives only for the call. Errors and empty
// datagrams are ignored, and a failed allocation loses the datagram.
void DatagramSocket::OnRead(int) {
  uint8_t from[16] = {};
  const int n = ReceiveFrom(receiveBuffer, sizeof receiveBuffer, from);
  if (n <= 0) return;
  auto* block = new (std::nothrow) uint8_t[size_t(n)];
  if (!block) return;
  std::memcpy(block, receiveBuffer, size_t(n));
  OnMessage(block, n, from);
}
