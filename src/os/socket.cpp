/*
 * Provides Winsock-style sockets on top of non-blocking Linux descriptors, with readiness told
 * through window messages. Calls run on the caller's thread and translate addresses and error
 * codes, while one notification thread sleeps in epoll, posts FD_ events and sends held-back bytes
 * when they fall due. Both sides meet in a single State guarded by its mutex, where an Entry per
 * socket records what is asked for and what is armed. A read, accept or write report disarms
 * itself, and the matching call arms it again, so a window is not flooded while it has yet to
 * react. Reports flow only between startsockets and the last stopsockets, but sockets opened
 * earlier are picked up at the start.
 */
#include "os/socket.h"
#include "os/thread.h"
#include "os/time.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "os/clock_internal.h"
#include "os/socket_internal.h"

namespace os {

namespace sock {

// One per thread, so a failure elsewhere cannot replace the code a caller is about to read.
// Success does not clear it: it is meaningful only after a call has returned failure.
thread_local int tLastError = 0;

int Fail(int wsa) {
  tLastError = wsa;
  return -1;
}
// Must run before anything else can change errno. Where a lock, a close or a Rearm comes in
// between, the callers save errno in a local and use Fail instead.
int FailErrno() { return Fail(wsaerror(errno)); }

// The program's clock (the test's, when it runs): what the fault harness
// holds back falls due in the time the peers themselves go by.
uint64_t NowMs() { return microseconds() / 1000; }

State& S() {
  static State* s = new State;  // never destroyed: detached lookups may outlive main
  return *s;
}

// Ends the notification thread's sleep in either of its forms: the eventfd write ends epoll_wait,
// the second call reaches a thread parked on the test clock. The eventfd keeps its count until
// read, so a wake sent just before the thread goes to sleep is not lost. Takes no lock, so it may
// be called with the state's lock held, as send does, or without it.
void Wake() {
  State& st = S();
  if (st.wake >= 0) {
    uint64_t one = 1;
    (void)!::write(st.wake, &one, sizeof one);
  }
  testclockwait::wake(&st.wake);
}

// Port and address are copied without swapping because both layouts keep them in network order:
// bytes 0x1F 0x90 at offset 2 are port 8080 on either side. The family field is not looked at, and
// memcpy spares the caller any alignment requirement.
sockaddr_in ToSystem(const uint8_t* a) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  std::memcpy(&in.sin_port, a + 2, 2);
  std::memcpy(&in.sin_addr.s_addr, a + 4, 4);
  return in;
}

// Clears the whole address first, so the family's high byte and the trailing padding are zero. The
// buffer must hold kSockAddrSize bytes.
void FromSystem(const sockaddr_in& in, uint8_t* a) {
  std::memset(a, 0, kSockAddrSize);
  a[0] = AF_INET_W;
  std::memcpy(a + 2, &in.sin_port, 2);
  std::memcpy(a + 4, &in.sin_addr.s_addr, 4);
}

// A null entry gives the plain internet form, so a lookup result can be passed in unchecked. Hold
// the state's lock, since the entry is read here.
void FromEntry(const Entry* e, const sockaddr_in& in, uint8_t* a) {
  if (e && e->ipx) FromSystemIpx(in, e->ownIp, a);
  else FromSystem(in, a);
}

// Call with the state's lock held, and drop the pointer when releasing it: closesocket may erase
// the entry in between. That is why calls which unlock around a system call look the socket up a
// second time.
Entry* Find(sockhandle s) {
  auto it = S().entries.find(s);
  return it == S().entries.end() ? nullptr : &it->second;
}

}  // namespace sock

using namespace sock;

namespace {

// Asks epoll to watch one descriptor for `want` (nothing: not watched).
void Watch(int fd, uint32_t want, bool& inEpoll, uint32_t& interest) {
  State& st = S();
  if (!want) {
    if (inEpoll) epoll_ctl(st.epoll, EPOLL_CTL_DEL, fd, nullptr);
    inEpoll = false;
    interest = 0;
    return;
  }
  epoll_event ev{};
  // No edge triggering is asked for, so epoll reports a condition for as long as it lasts. Bytes
  // left over from a partial read are therefore reported again as soon as the descriptor is
  // watched once more.
  ev.events = want;
  ev.data.fd = fd;
  // inEpoll turns true only when the add succeeded, so a failed add is tried again at the next
  // Rearm. For a descriptor already watched, an unchanged interest costs no system call.
  if (!inEpoll) {
    if (epoll_ctl(st.epoll, EPOLL_CTL_ADD, fd, &ev) == 0) inEpoll = true;
  } else if (want != interest) {
    epoll_ctl(st.epoll, EPOLL_CTL_MOD, fd, &ev);
  }
  interest = want;
}

uint32_t Wanted(const Entry& e);

// What epoll should watch for the entry as it stands; the state's lock held.
void Rearm(sockhandle s, Entry& e) {
  State& st = S();
  // Without an epoll descriptor nothing can be registered. The flags are cleared so that a later
  // start adds the sockets afresh.
  if (st.epoll < 0) {
    e.inEpoll = e.companionInEpoll = false;
    return;
  }
  const uint32_t want = Wanted(e);
  // A socket is watched only while something is asked of it: epoll reports
  // a hang-up even with no events asked, and an unconnected socket is one.
  Watch(s, want, e.inEpoll, e.interest);
  // The companion only ever receives on its own account; connecting and write readiness are
  // followed on the main descriptor.
  if (e.companion >= 0) Watch(e.companion, want & (EPOLLIN | EPOLLRDHUP), e.companionInEpoll, e.companionInterest);
}

// Derives the interest purely from the entry and the stall, so any change to those fields needs a
// Rearm to take effect. FD_CLOSE alone still asks for EPOLLIN, as the end of a stream shows up as
// readability. Example: a connected stream with mask FD_READ | FD_CLOSE wants EPOLLIN |
// EPOLLRDHUP; once FD_READ is posted readArmed is false, the result is 0, and the socket leaves
// epoll until recv arms it.
uint32_t Wanted(const Entry& e) {
  if (!e.window || !e.mask) return 0;
  uint32_t want = 0;
  // Linux signals the outcome of a non-blocking connect, good or bad, as writability. This does
  // not depend on FD_CONNECT being in the mask, because the entry must learn that it is connected
  // either way.
  if (e.connecting) want |= EPOLLOUT;
  if (e.listening) {
    if (e.acceptArmed && (e.mask & FD_ACCEPT)) want |= EPOLLIN;
  } else if ((e.connected || !e.stream) && !e.closeReported && e.readArmed && (e.mask & (FD_READ | FD_CLOSE)) &&
             !(e.stream && S().readStallUntil)) {
    want |= EPOLLIN | EPOLLRDHUP;
  }
  if (e.writeWanted && (e.mask & FD_WRITE)) want |= EPOLLOUT;
  return want;
}

// Packs the event into the low word and the error into the high word of lparam, as Winsock does.
// With the Winsock values, a refused connection (10061, 0x274D) reported with FD_CONNECT (0x10)
// gives 0x274D0010. Events outside the mask are dropped, not kept for later.
void Post(const Entry& e, sockhandle s, uint32_t event, int error) {
  if (!(e.mask & event) || !e.window) return;
  postmessage(e.window, e.message, wparam(s), lparam((uint32_t(error) << 16) | event));
}

// Runs on the notification thread with the state's lock held; s is the program's socket even when
// the companion was the one that became ready. The entry may be gone already, as the socket can be
// closed between epoll_wait returning and the lock being taken.
void Handle(sockhandle s, uint32_t events) {
  State& st = S();
  auto it = st.entries.find(s);
  if (it == st.entries.end()) return;
  Entry& e = it->second;
  if (e.connecting) {
    if (!(events & (EPOLLOUT | EPOLLERR | EPOLLHUP))) return;
    // SO_ERROR holds the result of the connect, and reading it clears it, so the value has to be
    // used from here on.
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
    sockaddr_in peer{};
    socklen_t plen = sizeof peer;
    // Still on its way: neither an error nor a peer yet.
    if (!err && ::getpeername(s, reinterpret_cast<sockaddr*>(&peer), &plen) != 0 && errno == ENOTCONN) return;
    // FD_WRITE follows a successful FD_CONNECT at once, telling the program it may begin to send
    // without a refused send having asked for it.
    e.connecting = false;
    e.connected = err == 0;
    Post(e, s, FD_CONNECT, err ? wsaerror(err) : 0);
    if (err) e.closeReported = true;  // a failed connect reports nothing more
    else Post(e, s, FD_WRITE, 0);
    Rearm(s, e);
    return;
  }
  if (e.listening) {
    if (events & EPOLLIN) {
      // Disarmed before the report: the pending connection keeps the listener readable, and
      // without this each pass of the loop would post another FD_ACCEPT until accept is called.
      e.acceptArmed = false;
      Post(e, s, FD_ACCEPT, 0);
      Rearm(s, e);
    }
    return;
  }
  if ((events & EPOLLOUT) && e.writeWanted) {
    // One report for each time a send was refused for lack of room. A socket is writable nearly
    // all the time, so leaving this set would keep the thread spinning.
    e.writeWanted = false;
    Post(e, s, FD_WRITE, 0);
  }
  if (e.readArmed && !e.closeReported && (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
    // The byte count tells data from the end of a stream, since both look readable. Bytes still
    // queued are reported as FD_READ first, and FD_CLOSE waits until none are left, unless the
    // socket is in error.
    int waiting = 0, more = 0;
    ioctl(s, FIONREAD, &waiting);
    if (e.companion >= 0 && ioctl(e.companion, FIONREAD, &more) == 0) waiting += more;
    if (waiting > 0 && !(events & EPOLLERR)) {
      e.readArmed = false;
      if (e.mask & FD_READ) Post(e, s, FD_READ, 0);
    } else if (e.stream) {
      // Readable with nothing to read means the peer has finished. An orderly close leaves no
      // pending error and reports 0; a reset gives ECONNRESET, reported as WSAECONNRESET.
      // closeReported then stops all further read watching.
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
      e.closeReported = true;
      Post(e, s, FD_CLOSE, err ? wsaerror(err) : 0);
    } else {
      // For datagrams a count of zero is no end: an empty datagram is also readable, and an error
      // has to be collected by a receive call. Either way the program is told to read.
      e.readArmed = false;
      if (e.mask & FD_READ) Post(e, s, FD_READ, 0);
    }
  }
  Rearm(s, e);
}


// On the test clock the thread takes part in settling and waits on the
// clock: what another process wrote before a settle is told within it, at
// the time the clock stands at, and what the fault harness holds back falls
// due at its own time. With the wall clock's waits the reports came when
// the thread happened to run, a step of the test's time sooner or later.
// Parked until the epoll descriptor has something, the deadline (in
// microseconds) or Wake.
int WaitOnTestClock(State& st, epoll_event* events, uint64_t deadline) {
  testclockwait::join();
  // Looks without waiting first, so events already there, or a deadline already reached, never
  // lead to parking. The second look after parking may find nothing, when Wake or the deadline
  // ended the wait; Run copes with zero events.
  const int n = epoll_wait(st.epoll, events, 32, 0);
  if (n != 0 || deadline <= microseconds()) return n;
  std::mutex m;  // Wake comes through the channel, or the descriptor
  std::unique_lock<std::mutex> lk(m);
  testclockwait::parkreadable(&st.wake, &st.epoll, 1, deadline, lk);
  return epoll_wait(st.epoll, events, 32, 0);
}

// Waits without the lock and then holds it for the whole batch, so callers are shut out only while
// reports are made. More than 32 ready descriptors simply remain ready for the next round.
void Run() {
  State& st = S();
  epoll_event events[32];
  int timeout = -1;
  uint64_t deadline = NO_DEADLINE;  // on the test clock
  while (!st.stop.load()) {
    const int n = testclock() ? WaitOnTestClock(st, events, deadline) : epoll_wait(st.epoll, events, 32, timeout);
    std::lock_guard<std::mutex> hold(st.mutex);
    for (int i = 0; i < n; ++i) {
      if (events[i].data.fd == st.wake) {
        // Reading resets the eventfd to zero; left unread it would stay ready and the loop would
        // never sleep.
        uint64_t v;
        (void)!::read(st.wake, &v, sizeof v);
        continue;
      }
      // A companion's events are handled under the socket it belongs to, the only handle the
      // program knows.
      const auto c = st.companions.find(events[i].data.fd);
      Handle(c != st.companions.end() ? c->second : events[i].data.fd, events[i].events);
    }
    const uint64_t now = NowMs();
    uint64_t next = FlushDelayed(now);
    if (st.readStallUntil && st.readStallUntil <= now) {
      // Cleared before the Rearm calls because Wanted reads it. Bytes that arrived during the
      // stall are still unread, so epoll reports them on the next wait.
      st.readStallUntil = 0;
      for (auto& [s, e] : st.entries)
        if (e.stream) Rearm(s, e);
    }
    // From here next is the earlier of the two due times, with zero meaning that nothing is
    // pending.
    if (st.readStallUntil) next = next ? std::min(next, st.readStallUntil) : st.readStallUntil;
    // Idle means asleep: no timeout unless held-back bytes or a stall are
    // waiting.
    timeout = next ? int(std::min<uint64_t>(next > now ? next - now : 1, 1000)) : -1;
    // The same moment in microseconds for the test clock, at least one millisecond ahead so an
    // overdue item cannot make the loop spin. With now 5000 and next 5250 the timeout is 250 and
    // the deadline 5250000; with next 4990 they are 1 and 5001000. The wall-clock timeout is
    // capped at a second and worked out anew after each wake.
    deadline = next ? std::max(next, now + 1) * 1000 : NO_DEADLINE;
  }
}

}  // namespace

int wsagetlasterror() { return tLastError; }

// EINPROGRESS becomes WSAEWOULDBLOCK because that is what a Winsock program expects from a
// non-blocking connect under way. EWOULDBLOCK needs no case, being EAGAIN on Linux. Codes without
// a counterpart here come out as WSAEINVAL, so a failure is never turned into 0.
int wsaerror(int err) {
  switch (err) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

// Counts its users: only the first call sets anything up, and each success needs its own
// stopsockets. After two starts and one stop the thread still runs. A failed start puts the count
// back to zero and must not be matched by a stop.
bool startsockets() {
  State& st = S();
  std::lock_guard<std::mutex> hold(st.mutex);
  if (st.users++ > 0) return true;
  ReadFaultFromEnvironment();
  st.epoll = epoll_create1(EPOLL_CLOEXEC);
  st.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (st.epoll < 0 || st.wake < 0) {
    if (st.epoll >= 0) ::close(st.epoll);
    if (st.wake >= 0) ::close(st.wake);
    st.epoll = st.wake = -1;
    st.users = 0;
    return false;
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = st.wake;
  epoll_ctl(st.epoll, EPOLL_CTL_ADD, st.wake, &ev);
  // Sockets may exist already, opened before the first start or kept across a stop. The new epoll
  // descriptor knows none of them, hence the cleared flags before Rearm.
  for (auto& [s, e] : st.entries) {
    e.inEpoll = e.companionInEpoll = false;
    Rearm(s, e);
  }
  // Must come before the thread starts: after an earlier stop the flag is still true, and Run
  // would return at once.
  st.stop = false;
  // No thread to tell of events, no sockets: the caller goes without the
  // network as where none can be opened. On the test clock it takes part
  // in settling from its start (see Run).
  if (!trystartclockthread(st.thread, Run)) {
    ::close(st.epoll);
    ::close(st.wake);
    st.epoll = st.wake = -1;
    st.users = 0;
    return false;
  }
  return true;
}

// Only the call that brings the count to zero stops anything, and a surplus call is ignored. The
// flag is set before Wake, or the thread could wake, see no stop and sleep again.
void stopsockets() {
  State& st = S();
  std::thread t;
  {
    std::lock_guard<std::mutex> hold(st.mutex);
    if (st.users == 0 || --st.users > 0) return;
    st.stop = true;
    // Moved out so the join can happen without the lock. Run takes the lock in each round, and
    // joining while holding it would deadlock.
    t = std::move(st.thread);
  }
  Wake();
  jointhread(t);
  std::lock_guard<std::mutex> hold(st.mutex);
  ::close(st.epoll);
  ::close(st.wake);
  st.epoll = st.wake = -1;
  // The sockets themselves stay open; only their registrations went with the epoll descriptor.
  // Held-back datagrams are dropped rather than sent.
  for (auto& [s, e] : st.entries) e.inEpoll = e.companionInEpoll = false;
  st.datagrams.clear();
}

namespace {
// On the test clock a stream's bytes go out at the write. With the
// system's coalescing (Nagle) a small write waits for the peer's
// acknowledgement, which the peer's system sends on its own timer: when
// the other program read it depended on the machine's speed, not on the
// test's advances.
void SendAtOnceOnTestClock(int s) {
  if (!testclock()) return;
  const int one = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}
}  // namespace

// Both families ride on internet sockets: IPX datagrams on UDP, SPX streams and sequenced packets
// on TCP. The returned handle is the descriptor itself, which is why other calls can hand it
// straight to the system.
sockhandle socket(int family, int type, int protocol) {
  int systype;
  if (family == AF_INET_W) {
    if (type == SOCK_STREAM_W && (protocol == 0 || protocol == IPPROTO_TCP)) systype = SOCK_STREAM;
    else if (type == SOCK_DGRAM_W && (protocol == 0 || protocol == IPPROTO_UDP)) systype = SOCK_DGRAM;
    else return Fail(WSAEINVAL);
  } else if (family == AF_IPX_W) {
    if ((type == SOCK_STREAM_W || type == SOCK_SEQPACKET_W) &&
        (protocol == 0 || protocol == NSPROTO_SPX || protocol == NSPROTO_SPXII))
      systype = SOCK_STREAM;
    else if (type == SOCK_DGRAM_W && (protocol == 0 || (protocol >= NSPROTO_IPX && protocol <= NSPROTO_IPX + 255)))
      systype = SOCK_DGRAM;
    else return Fail(WSAEINVAL);
  } else {
    return Fail(WSAEAFNOSUPPORT);
  }
  // Non-blocking throughout, since the calls here report WSAEWOULDBLOCK instead of waiting. The
  // protocol can be 0 because the type already selects TCP or UDP.
  const int s = ::socket(AF_INET, systype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return FailErrno();
  if (systype == SOCK_STREAM) SendAtOnceOnTestClock(s);
  if (family == AF_IPX_W && systype == SOCK_DGRAM) {
    // The emulated IPX network is shared by every instance on the machine,
    // and a receiver must tell a broadcast from a datagram sent to it.
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(s, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
  }
  std::lock_guard<std::mutex> hold(S().mutex);
  Entry e;
  e.ipx = family == AF_IPX_W;
  e.stream = systype == SOCK_STREAM;
  S().entries[s] = std::move(e);
  return s;
}

int closesocket(sockhandle s) {
  State& st = S();
  {
    std::lock_guard<std::mutex> hold(st.mutex);
    auto it = st.entries.find(s);
    if (it == st.entries.end()) return Fail(WSAENOTSOCK);
    if (it->second.inEpoll) epoll_ctl(st.epoll, EPOLL_CTL_DEL, s, nullptr);
    if (const int c = it->second.companion; c >= 0) {
      if (it->second.companionInEpoll) epoll_ctl(st.epoll, EPOLL_CTL_DEL, c, nullptr);
      st.companions.erase(c);
      ::close(c);
    }
    // Stream bytes still held back live in the entry and go with it. Datagrams sit in a shared
    // list keyed by handle, so they are removed separately; otherwise they could go out through a
    // later socket given the same number.
    st.entries.erase(it);
    st.datagrams.erase(std::remove_if(st.datagrams.begin(), st.datagrams.end(),
                                      [s](const DelayedDatagram& d) { return d.s == s; }),
                       st.datagrams.end());
    // Closed under the lock, so the number is not reused before the entry
    // is gone.
    ::close(s);
  }
  return 0;
}

// May open a second descriptor, the companion, on the same port. A Linux socket bound to one
// address does not hear broadcasts, so the main one stays on the any-address for those while the
// companion takes the instance's own address for direct datagrams.
int bind(sockhandle s, const uint8_t* address) {
  if (!address) return Fail(WSAEFAULT);
  bool ipx = false, datagram = false, broadcast = false;
  {
    std::lock_guard<std::mutex> hold(S().mutex);
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    ipx = e->ipx;
    datagram = !e->stream;
    broadcast = e->broadcast;
  }
  sockaddr_in in{};
  if (ipx) {
    if (!IpxToSystem(address, true, &in)) return -1;
  } else {
    in = ToSystem(address);
  }
  const uint32_t instance = instanceaddress();
  // Only datagram sockets that deal in broadcasts need the pair, and only when bound to any
  // address while the instance has one of its own. Others asking for any address are bound to the
  // instance's address, or to any address when that is zero.
  const bool twice = datagram && (ipx || broadcast) && in.sin_addr.s_addr == 0 && instance != 0;
  if (in.sin_addr.s_addr == 0 && !twice) in.sin_addr.s_addr = instance;
  if (twice) {
    // Both descriptors share one port, so address reuse must be on for each before it is bound.
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  if (::bind(s, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0) return FailErrno();
  int companion = -1;
  if (twice) {
    // With port 0 the system picks one during bind; asking for it here lets the companion take the
    // same number.
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len);
    companion = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (companion < 0) return FailErrno();
    const int one = 1, size = 16000;
    ::setsockopt(companion, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(companion, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    ::setsockopt(companion, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in own = bound;
    own.sin_addr.s_addr = instance;
    if (::bind(companion, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
      // Saved first, because close may overwrite errno.
      const int err = errno;
      ::close(companion);
      return Fail(wsaerror(err));
    }
  }
  std::lock_guard<std::mutex> hold(S().mutex);
  Entry* e = Find(s);
  // The lock was free during the system calls, so the socket may have been closed meanwhile.
  // Nothing else knows the companion yet, and it has to be closed here.
  if (!e) {
    if (companion >= 0) ::close(companion);
    return Fail(WSAENOTSOCK);
  }
  e->bound = true;
  // Kept in host order: the address bound to, else the instance's, else loopback. It is later
  // handed to FromSystemIpx when addresses are written for the program.
  e->ownIp = in.sin_addr.s_addr ? ntohl(in.sin_addr.s_addr) : instance ? ntohl(instance) : kLoopbackIp;
  if (companion >= 0) {
    e->companion = companion;
    S().companions[companion] = s;
    Rearm(s, *e);
  }
  return 0;
}

int listen(sockhandle s, int backlog) {
  if (::listen(s, backlog) != 0) return FailErrno();
  std::lock_guard<std::mutex> hold(S().mutex);
  if (Entry* e = Find(s)) {
    e->listening = true;
    Rearm(s, *e);
  }
  return 0;
}

// Turns reporting back on even when the accept fails. If the client has already gone, the result
// is WSAEWOULDBLOCK, and without the rearm no later connection would be announced. Further
// connections already queued lead to another FD_ACCEPT.
sockhandle accept(sockhandle s, uint8_t* address) {
  sockaddr_in in{};
  socklen_t len = sizeof in;
  const int n = ::accept4(s, reinterpret_cast<sockaddr*>(&in), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  // Taken before the lock and Rearm, whose system calls may change errno.
  const int err = errno;
  std::lock_guard<std::mutex> hold(S().mutex);
  if (Entry* e = Find(s)) {
    e->acceptArmed = true;
    Rearm(s, *e);
  }
  if (n < 0) return Fail(wsaerror(err));
  SendAtOnceOnTestClock(n);
  const Entry* listener = Find(s);
  const bool ipx = listener && listener->ipx;
  if (address) FromEntry(listener, in, address);
  // The new socket is marked connected so that Wanted will let it be read. The listener's window,
  // message and mask are not carried over, so the program calls asyncselect for it.
  Entry e;
  e.ipx = ipx;
  e.ownIp = listener ? listener->ownIp : 0;
  e.stream = true;
  e.bound = true;
  e.connected = true;
  S().entries[n] = std::move(e);
  return n;
}

int connect(sockhandle s, const uint8_t* address) {
  if (!address) return Fail(WSAEFAULT);
  bool bindFirst = false, ipx = false;
  {
    std::lock_guard<std::mutex> hold(S().mutex);
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    // An unbound socket would get its source address from the system; binding first makes it come
    // from this instance's address. bind takes the lock itself, so it is called after this block
    // has let go of it.
    bindFirst = !e->bound && instanceaddress() != 0;
    ipx = e->ipx;
  }
  sockaddr_in in{};
  if (ipx) {
    if (!IpxToSystem(address, false, &in)) return -1;
    if (in.sin_addr.s_addr == htonl(kIpxBroadcastIp)) return Fail(WSAEADDRNOTAVAIL);
  } else {
    in = ToSystem(address);
  }
  if (bindFirst) {
    uint8_t any[kSockAddrSize];
    if (ipx) makeipxaddr(any, 0, nullptr, 0);
    else makesockaddr(any, 0, 0);
    if (bind(s, any) != 0) return -1;
  }
  const int r = ::connect(s, reinterpret_cast<sockaddr*>(&in), sizeof in);
  const int err = errno;
  if (r != 0 && err != EINPROGRESS) return Fail(wsaerror(err));
  std::lock_guard<std::mutex> hold(S().mutex);
  if (Entry* e = Find(s)) {
    // Set even when the system connected at once, so FD_CONNECT always comes from the notification
    // thread. In the usual case the caller sees WSAEWOULDBLOCK and waits for that message.
    e->connecting = true;
    Rearm(s, *e);
  }
  if (r == 0) return 0;
  return Fail(WSAEWOULDBLOCK);
}

int send(sockhandle s, const void* data, int length) {
  if (length < 0 || (length && !data)) return Fail(WSAEFAULT);
  State& st = S();
  {
    std::lock_guard<std::mutex> hold(st.mutex);
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    if (e->ipx && length > kSpxMaxSend) return Fail(WSAEMSGSIZE);
    const NetFault& f = st.fault;
    // A queue that is not empty also forces queuing, or these bytes would overtake the ones held
    // back.
    if (e->stream && (f.streamDelayMs || f.streamJitterMs || !e->delayed.empty())) {
      // Held back and sent in order by the notification thread.
      int64_t delay = int64_t(f.streamDelayMs);
      if (f.streamJitterMs)
        delay += std::uniform_int_distribution<int64_t>(-int64_t(f.streamJitterMs), int64_t(f.streamJitterMs))(st.random);
      // Never earlier than the previous piece, which keeps the stream in order whatever the
      // jitter. With lastDue 1040, now 1010 and a delay of 10, the sum 1020 is raised to 1040. A
      // negative delay counts as zero.
      const uint64_t due = std::max(NowMs() + uint64_t(std::max<int64_t>(delay, 0)), e->lastDue);
      e->lastDue = due;
      const auto* b = static_cast<const uint8_t*>(data);
      e->delayed.push_back(Delayed{due, std::vector<uint8_t>(b, b + length)});
      // The thread may be asleep without a timeout and has to work out a new one. The caller is
      // told that everything was sent, as the bytes now belong to the queue.
      Wake();
      return length;
    }
  }
  const ssize_t n = ::send(s, data, size_t(length), MSG_NOSIGNAL);
  if (n >= 0) return int(n);
  const int err = errno;
  // Only a refused send asks for FD_WRITE; a short count is returned as it is, and the caller's
  // next send finds out whether there is room.
  if (err == EAGAIN || err == EWOULDBLOCK) {
    std::lock_guard<std::mutex> hold(st.mutex);
    if (Entry* e = Find(s)) {
      e->writeWanted = true;
      Rearm(s, *e);
    }
  }
  return Fail(wsaerror(err));
}

// Holds back reading on all streams for ms milliseconds, replacing any stall in force; zero ends
// it now. Rearm takes the streams' read interest out of epoll, and Wake makes the thread count the
// new end time into its sleep.
void stallstreamreads(uint32_t ms) {
  State& st = S();
  {
    std::lock_guard<std::mutex> hold(st.mutex);
    st.readStallUntil = ms ? NowMs() + ms : 0;
    for (auto& [s, e] : st.entries)
      if (e.stream) Rearm(s, e);
  }
  Wake();
}

int recv(sockhandle s, void* buffer, int length) {
  if (length < 0 || (length && !buffer)) return Fail(WSAEFAULT);
  State& st = S();
  int ask = length;
  {
    std::lock_guard<std::mutex> hold(st.mutex);
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    if (e->stream && st.readStallUntil) return Fail(WSAEWOULDBLOCK);  // readArmed stays: the stall's end posts
    // Asks for a random part, from one byte up to length, as if the data had arrived in pieces.
    // What is left stays in the system's queue and is reported again.
    if (st.fault.splitReads && e->stream && length > 1)
      ask = std::uniform_int_distribution<int>(1, length)(st.random);
  }
  const ssize_t n = ::recv(s, buffer, size_t(ask), 0);
  const int err = errno;
  {
    std::lock_guard<std::mutex> hold(st.mutex);
    if (Entry* e = Find(s)) {
      // Armed after the read, not before, so the bytes just taken cannot cause another FD_READ.
      // This holds for failed reads too, since the program must still hear of later data.
      e->readArmed = true;
      Rearm(s, *e);
    }
  }
  if (n < 0) return Fail(wsaerror(err));
  return int(n);
}

int sendto(sockhandle s, const void* data, int length, const uint8_t* address) {
  if (!address || length < 0 || (length && !data)) return Fail(WSAEFAULT);
  sockaddr_in to{};
  State& st = S();
  int copies = 1;
  int from = s;
  {
    std::lock_guard<std::mutex> hold(st.mutex);
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    if (e->ipx) {
      if (!IpxToSystem(address, false, &to)) return -1;
    } else {
      to = ToSystem(address);
    }
    // Sent from the companion so that receivers see the instance's own address as the source and
    // their answers come back to it.
    if (e->companion >= 0) from = e->companion;
    const NetFault& f = st.fault;
    // A dropped datagram still counts as sent, as on a real network where the sender is not told.
    // Dropping is decided first, so a lost datagram is not also duplicated or delayed.
    if (f.dropChance > 0 && Chance() < f.dropChance) return length;
    if (f.duplicateChance > 0 && Chance() < f.duplicateChance) copies = 2;
    if (f.datagramDelayMs) {
      const auto* b = static_cast<const uint8_t*>(data);
      // Each datagram draws its own delay, so later ones may fall due earlier; unlike streams, no
      // order is kept. Both copies of a duplicate share one due time.
      const uint64_t due = NowMs() + std::uniform_int_distribution<uint32_t>(0, f.datagramDelayMs)(st.random);
      for (int i = 0; i < copies; ++i)
        st.datagrams.push_back(DelayedDatagram{due, s, std::vector<uint8_t>(b, b + length), to});
      Wake();
      return length;
    }
  }
  ssize_t n = 0;
  for (int i = 0; i < copies; ++i) {
    n = ::sendto(from, data, size_t(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (n < 0) return FailErrno();
  }
  return int(n);
}

namespace {

// One datagram of a descriptor; *broadcast tells whether it was sent to a
// broadcast address (known where IP_PKTINFO is on).
ssize_t ReceiveOne(int fd, void* buffer, size_t length, sockaddr_in* from, bool* broadcast) {
  iovec io{buffer, length};
  // The control buffer is read through cmsghdr pointers, which is why a byte array needs that
  // type's alignment.
  alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(in_pktinfo))];
  msghdr m{};
  m.msg_name = from;
  m.msg_namelen = sizeof *from;
  m.msg_iov = &io;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  const ssize_t n = ::recvmsg(fd, &m, MSG_DONTWAIT);
  *broadcast = false;
  if (n < 0) return n;
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      // The destination address from the datagram's header, in host order for the comparison.
      // Without IP_PKTINFO, as on the companion, no such record arrives and the answer stays
      // false.
      const uint32_t to = ntohl(info.ipi_addr.s_addr);
      *broadcast = to == kIpxBroadcastIp || to == 0xFFFFFFFFu;
    }
  return n;
}

}  // namespace

int recvfrom(sockhandle s, void* buffer, int length, uint8_t* address) {
  if (length < 0 || (length && !buffer)) return Fail(WSAEFAULT);
  int companion = -1;
  bool ipx = false, takeBroadcasts = true;
  uint32_t ownIp = 0;
  {
    std::lock_guard<std::mutex> hold(S().mutex);
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    companion = e->companion;
    ipx = e->ipx;
    takeBroadcasts = e->receiveBroadcast;
    ownIp = e->ownIp;
  }
  sockaddr_in in{};
  ssize_t n = -1;
  int err = EAGAIN;
  // Tries the companion first and the main descriptor only when it has nothing. Repeats solely
  // after skipping an unwanted broadcast, so it ends with a datagram for the caller or with an
  // error, usually WSAEWOULDBLOCK.
  for (;;) {
    bool broadcast = false;
    n = -1;
    if (companion >= 0) n = ReceiveOne(companion, buffer, size_t(length), &in, &broadcast);
    if (n < 0) n = ReceiveOne(s, buffer, size_t(length), &in, &broadcast);
    err = errno;
    // A broadcast the IPX socket does not take is consumed unseen.
    if (n >= 0 && ipx && broadcast && !takeBroadcasts) continue;
    break;
  }
  {
    std::lock_guard<std::mutex> hold(S().mutex);
    if (Entry* e = Find(s)) {
      e->readArmed = true;
      Rearm(s, *e);
    }
  }
  if (n < 0) return Fail(wsaerror(err));
  if (address) {
    if (ipx) FromSystemIpx(in, ownIp, address);
    else FromSystem(in, address);
  }
  return int(n);
}

int setsockopt(sockhandle s, int level, int option, const void* value, int length) {
  if (!value) return Fail(WSAEFAULT);
  // This option lives only in the entry, and recvfrom applies it; the system is not involved.
  if (level == NSPROTO_IPX) {
    if (option != IPX_RECEIVE_BROADCAST) return Fail(WSAEINVAL);
    if (length < int(sizeof(int))) return Fail(WSAEFAULT);
    int v;
    std::memcpy(&v, value, sizeof v);
    std::lock_guard<std::mutex> hold(S().mutex);
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    if (!e->ipx || e->stream) return Fail(WSAEINVAL);
    e->receiveBroadcast = v != 0;
    return 0;
  }
  if (level != SOL_SOCKET_W) return Fail(WSAEINVAL);
  int r;
  if (option == SO_LINGER_W) {
    if (length < 4) return Fail(WSAEFAULT);
    uint16_t w[2];
    std::memcpy(w, value, 4);
    // Winsock's structure has two 16-bit fields where Linux has two ints, so it cannot be passed
    // through: the bytes 01 00 05 00 become on, 5 seconds.
    linger l{w[0] ? 1 : 0, int(w[1])};
    r = ::setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  } else {
    if (length < int(sizeof(int))) return Fail(WSAEFAULT);
    int v;
    std::memcpy(&v, value, sizeof v);
    const int name = option == SO_SNDBUF_W      ? SO_SNDBUF
                     : option == SO_RCVBUF_W    ? SO_RCVBUF
                     : option == SO_BROADCAST_W ? SO_BROADCAST
                     : option == SO_REUSEADDR_W ? SO_REUSEADDR
                                                : -1;
    if (name < 0) return Fail(WSAEINVAL);
    r = ::setsockopt(s, SOL_SOCKET, name, &v, sizeof v);
    // Remembered because bind reads it to decide on a companion. Switching it on after bind lets
    // the socket send broadcasts but opens no companion.
    if (r == 0 && name == SO_BROADCAST) {
      std::lock_guard<std::mutex> hold(S().mutex);
      if (Entry* e = Find(s)) e->broadcast = v != 0;
    }
  }
  return r == 0 ? 0 : FailErrno();
}

int getsockname(sockhandle s, uint8_t* address) {
  sockaddr_in in{};
  socklen_t len = sizeof in;
  if (!address) return Fail(WSAEFAULT);
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&in), &len) != 0) return FailErrno();
  // The lock covers the entry FromEntry reads. If the entry has gone by now, the address is given
  // in the plain form.
  std::lock_guard<std::mutex> hold(S().mutex);
  FromEntry(Find(s), in, address);
  return 0;
}

int getpeername(sockhandle s, uint8_t* address) {
  sockaddr_in in{};
  socklen_t len = sizeof in;
  if (!address) return Fail(WSAEFAULT);
  if (::getpeername(s, reinterpret_cast<sockaddr*>(&in), &len) != 0) return FailErrno();
  std::lock_guard<std::mutex> hold(S().mutex);
  FromEntry(Find(s), in, address);
  return 0;
}

// Replaces the earlier request entirely; a zero mask or a null window ends the reports. What is
// armed stays as it was, so data already waiting is reported soon after a first request.
int asyncselect(sockhandle s, hwnd window, uint32_t message, uint32_t mask) {
  std::lock_guard<std::mutex> hold(S().mutex);
  Entry* e = Find(s);
  if (!e) return Fail(WSAENOTSOCK);
  e->window = window;
  e->message = message;
  e->mask = mask;
  Rearm(s, *e);
  return 0;
}

// Returns 1 when writable, 0 when not yet, -1 on failure, and never waits. Lets a caller follow a
// connect without window messages.
int pollwritable(sockhandle s) {
  pollfd p{};
  p.fd = s;
  p.events = POLLOUT;
  const int r = ::poll(&p, 1, 0);
  if (r < 0) return FailErrno();
  if (r == 0 || !(p.revents & (POLLOUT | POLLERR | POLLHUP))) return 0;
  // A failed connect also polls as ready, so the pending error decides. Reading it clears it: a
  // second call would not see the same error again.
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return FailErrno();
  if (err) return Fail(wsaerror(err));
  // A hang-up without an error still means there is no usable connection. Linux also reports it
  // for a stream that was never connected.
  if (p.revents & POLLHUP) return Fail(WSAECONNRESET);
  return 1;
}

}  // namespace os
