#include "os/socket.h"
#include "os/thread.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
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
#include <condition_variable>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace os {

namespace {

thread_local int tLastError = 0;

int Fail(int wsa) {
  tLastError = wsa;
  return -1;
}
int FailErrno() { return Fail(wsaerror(errno)); }

uint64_t NowMs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

struct Delayed {
  uint64_t due;
  std::vector<uint8_t> bytes;
  size_t sent = 0;
};

struct Entry {
  bool stream = false;
  bool bound = false;
  bool listening = false;
  hwnd window = 0;
  uint32_t message = 0;
  uint32_t mask = 0;
  bool inEpoll = false;
  uint32_t interest = 0;  // the epoll events asked for now
  bool readArmed = true;
  bool acceptArmed = true;
  bool connecting = false;
  bool connected = false;  // a stream that is neither watches nothing yet
  bool writeWanted = false;
  bool closeReported = false;
  std::deque<Delayed> delayed;  // stream bytes held back by the fault harness
  uint64_t lastDue = 0;
  bool ipx = false;               // family 6: IPX datagrams or an SPX stream
  bool broadcast = false;         // SO_BROADCAST set
  bool receiveBroadcast = true;   // IPX_RECEIVE_BROADCAST
  uint32_t ownIp = 0;             // host order: what an IPX wildcard bind answers as its node
  // The instance-address half of a datagram socket bound twice (see the
  // header): receives what is sent to this instance and sends.
  int companion = -1;
  bool companionInEpoll = false;
  uint32_t companionInterest = 0;
};

struct DelayedDatagram {
  uint64_t due;
  sockhandle s;
  std::vector<uint8_t> bytes;
  sockaddr_in to;
};

struct Lookup {
  hwnd window;
  uint32_t message;
  uint8_t* buffer;
  int length;
};

struct State {
  std::mutex mutex;
  std::map<sockhandle, Entry> entries;
  std::map<int, sockhandle> companions;  // companion descriptor -> its socket
  std::vector<DelayedDatagram> datagrams;
  std::map<uint32_t, Lookup> lookups;
  uint32_t nextLookup = 1;
  int users = 0;
  int epoll = -1;
  int wake = -1;
  std::thread thread;
  std::atomic<bool> stop{false};
  NetFault fault;
  std::mt19937 random{1};
  bool faultRead = false;
  const IcmpFake* icmpFake = nullptr;
};

State& S() {
  static State* s = new State;  // never destroyed: detached lookups may outlive main
  return *s;
}

void Wake() {
  State& st = S();
  if (st.wake >= 0) {
    uint64_t one = 1;
    (void)!::write(st.wake, &one, sizeof one);
  }
}

void ReadFaultFromEnvironment() {
  State& st = S();
  if (st.faultRead) return;
  st.faultRead = true;
  if (const char* text = std::getenv("FAIRMOOR_NETFAULT")) {
    NetFault f;
    if (parsenetfault(text, &f)) {
      st.fault = f;
      st.random.seed(f.seed);
    }
  }
}

double Chance() { return std::uniform_real_distribution<double>(0.0, 1.0)(S().random); }

sockaddr_in ToSystem(const uint8_t* a) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  std::memcpy(&in.sin_port, a + 2, 2);
  std::memcpy(&in.sin_addr.s_addr, a + 4, 4);
  return in;
}

void FromSystem(const sockaddr_in& in, uint8_t* a) {
  std::memset(a, 0, kSockAddrSize);
  a[0] = AF_INET_W;
  std::memcpy(a + 2, &in.sin_port, 2);
  std::memcpy(a + 4, &in.sin_addr.s_addr, 4);
}

constexpr uint32_t kIpxBroadcastIp = 0x7FFFFFFF;  // 127.255.255.255
constexpr uint32_t kLoopbackIp = 0x7F000001;

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

bool IpxToSystem(const uint8_t* a, bool binding, sockaddr_in* in) {
  uint32_t ip;
  uint16_t port;
  const int err = ipxtoipv4(a, binding, &ip, &port);
  if (err) return Fail(err), false;
  *in = sockaddr_in{};
  in->sin_family = AF_INET;
  in->sin_addr.s_addr = htonl(ip);
  in->sin_port = htons(port);
  return true;
}

void FromSystemIpx(const sockaddr_in& in, uint32_t wildcardIp, uint8_t* a) {
  uint32_t ip = ntohl(in.sin_addr.s_addr);
  if (ip == 0) ip = wildcardIp;
  uint8_t node[6];
  ipxnode(node, ip);
  makeipxaddr(a, kIpxNetwork, node, ntohs(in.sin_port));
}

// The socket's own address for the calls that give one back.
void FromEntry(const Entry* e, const sockaddr_in& in, uint8_t* a) {
  if (e && e->ipx) FromSystemIpx(in, e->ownIp, a);
  else FromSystem(in, a);
}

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
  ev.events = want;
  ev.data.fd = fd;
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
  if (st.epoll < 0) {
    e.inEpoll = e.companionInEpoll = false;
    return;
  }
  const uint32_t want = Wanted(e);
  // A socket is watched only while something is asked of it: epoll reports
  // a hang-up even with no events asked, and an unconnected socket is one.
  Watch(s, want, e.inEpoll, e.interest);
  if (e.companion >= 0) Watch(e.companion, want & (EPOLLIN | EPOLLRDHUP), e.companionInEpoll, e.companionInterest);
}

uint32_t Wanted(const Entry& e) {
  if (!e.window || !e.mask) return 0;
  uint32_t want = 0;
  if (e.connecting) want |= EPOLLOUT;
  if (e.listening) {
    if (e.acceptArmed && (e.mask & FD_ACCEPT)) want |= EPOLLIN;
  } else if ((e.connected || !e.stream) && !e.closeReported && e.readArmed && (e.mask & (FD_READ | FD_CLOSE))) {
    want |= EPOLLIN | EPOLLRDHUP;
  }
  if (e.writeWanted && (e.mask & FD_WRITE)) want |= EPOLLOUT;
  return want;
}

void Post(const Entry& e, sockhandle s, uint32_t event, int error) {
  if (!(e.mask & event) || !e.window) return;
  postmessage(e.window, e.message, wparam(s), lparam((uint32_t(error) << 16) | event));
}

void Handle(sockhandle s, uint32_t events) {
  State& st = S();
  auto it = st.entries.find(s);
  if (it == st.entries.end()) return;
  Entry& e = it->second;
  if (e.connecting) {
    if (!(events & (EPOLLOUT | EPOLLERR | EPOLLHUP))) return;
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
    sockaddr_in peer{};
    socklen_t plen = sizeof peer;
    // Still on its way: neither an error nor a peer yet.
    if (!err && ::getpeername(s, reinterpret_cast<sockaddr*>(&peer), &plen) != 0 && errno == ENOTCONN) return;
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
      e.acceptArmed = false;
      Post(e, s, FD_ACCEPT, 0);
      Rearm(s, e);
    }
    return;
  }
  if ((events & EPOLLOUT) && e.writeWanted) {
    e.writeWanted = false;
    Post(e, s, FD_WRITE, 0);
  }
  if (e.readArmed && !e.closeReported && (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
    int waiting = 0, more = 0;
    ioctl(s, FIONREAD, &waiting);
    if (e.companion >= 0 && ioctl(e.companion, FIONREAD, &more) == 0) waiting += more;
    if (waiting > 0 && !(events & EPOLLERR)) {
      e.readArmed = false;
      if (e.mask & FD_READ) Post(e, s, FD_READ, 0);
    } else if (e.stream) {
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
      e.closeReported = true;
      Post(e, s, FD_CLOSE, err ? wsaerror(err) : 0);
    } else {
      e.readArmed = false;
      if (e.mask & FD_READ) Post(e, s, FD_READ, 0);
    }
  }
  Rearm(s, e);
}

// Sends what the fault harness held back and is due; the nearest due time
// still waiting, or 0.
uint64_t FlushDelayed(uint64_t now) {
  State& st = S();
  uint64_t next = 0;
  auto keep = [&next](uint64_t due) { next = next ? std::min(next, due) : due; };
  for (auto& [s, e] : st.entries) {
    while (!e.delayed.empty()) {
      Delayed& d = e.delayed.front();
      if (d.due > now) {
        keep(d.due);
        break;
      }
      const ssize_t n = ::send(s, d.bytes.data() + d.sent, d.bytes.size() - d.sent, MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        keep(now + 1);
        break;
      }
      if (n < 0) {
        e.delayed.clear();
        break;
      }
      d.sent += size_t(n);
      if (d.sent >= d.bytes.size()) e.delayed.pop_front();
    }
  }
  for (size_t i = 0; i < st.datagrams.size();) {
    DelayedDatagram& d = st.datagrams[i];
    if (d.due > now) {
      keep(d.due);
      ++i;
      continue;
    }
    auto owner = st.entries.find(d.s);
    if (owner != st.entries.end())
      ::sendto(owner->second.companion >= 0 ? owner->second.companion : d.s, d.bytes.data(), d.bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&d.to), sizeof d.to);
    st.datagrams.erase(st.datagrams.begin() + long(i));
  }
  return next;
}

void Run() {
  State& st = S();
  epoll_event events[32];
  int timeout = -1;
  while (!st.stop.load()) {
    const int n = epoll_wait(st.epoll, events, 32, timeout);
    std::lock_guard<std::mutex> hold(st.mutex);
    for (int i = 0; i < n; ++i) {
      if (events[i].data.fd == st.wake) {
        uint64_t v;
        (void)!::read(st.wake, &v, sizeof v);
        continue;
      }
      const auto c = st.companions.find(events[i].data.fd);
      Handle(c != st.companions.end() ? c->second : events[i].data.fd, events[i].events);
    }
    const uint64_t now = NowMs();
    const uint64_t next = FlushDelayed(now);
    // Idle means asleep: no timeout unless held-back bytes are waiting.
    timeout = next ? int(std::min<uint64_t>(next > now ? next - now : 1, 1000)) : -1;
  }
}

Entry* Find(sockhandle s) {
  auto it = S().entries.find(s);
  return it == S().entries.end() ? nullptr : &it->second;
}

}  // namespace

int wsagetlasterror() { return tLastError; }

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
  for (auto& [s, e] : st.entries) {
    e.inEpoll = e.companionInEpoll = false;
    Rearm(s, e);
  }
  st.stop = false;
  st.thread = std::thread(Run);
  return true;
}

void stopsockets() {
  State& st = S();
  std::thread t;
  {
    std::lock_guard<std::mutex> hold(st.mutex);
    if (st.users == 0 || --st.users > 0) return;
    st.stop = true;
    t = std::move(st.thread);
  }
  Wake();
  jointhread(t);
  std::lock_guard<std::mutex> hold(st.mutex);
  ::close(st.epoll);
  ::close(st.wake);
  st.epoll = st.wake = -1;
  for (auto& [s, e] : st.entries) e.inEpoll = e.companionInEpoll = false;
  st.datagrams.clear();
}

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
  const int s = ::socket(AF_INET, systype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return FailErrno();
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
  const bool twice = datagram && (ipx || broadcast) && in.sin_addr.s_addr == 0 && instance != 0;
  if (in.sin_addr.s_addr == 0 && !twice) in.sin_addr.s_addr = instance;
  if (twice) {
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  if (::bind(s, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0) return FailErrno();
  int companion = -1;
  if (twice) {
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
      const int err = errno;
      ::close(companion);
      return Fail(wsaerror(err));
    }
  }
  std::lock_guard<std::mutex> hold(S().mutex);
  Entry* e = Find(s);
  if (!e) {
    if (companion >= 0) ::close(companion);
    return Fail(WSAENOTSOCK);
  }
  e->bound = true;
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

sockhandle accept(sockhandle s, uint8_t* address) {
  sockaddr_in in{};
  socklen_t len = sizeof in;
  const int n = ::accept4(s, reinterpret_cast<sockaddr*>(&in), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  const int err = errno;
  std::lock_guard<std::mutex> hold(S().mutex);
  if (Entry* e = Find(s)) {
    e->acceptArmed = true;
    Rearm(s, *e);
  }
  if (n < 0) return Fail(wsaerror(err));
  const Entry* listener = Find(s);
  const bool ipx = listener && listener->ipx;
  if (address) FromEntry(listener, in, address);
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
    if (e->stream && (f.streamDelayMs || f.streamJitterMs || !e->delayed.empty())) {
      // Held back and sent in order by the notification thread.
      int64_t delay = int64_t(f.streamDelayMs);
      if (f.streamJitterMs)
        delay += std::uniform_int_distribution<int64_t>(-int64_t(f.streamJitterMs), int64_t(f.streamJitterMs))(st.random);
      const uint64_t due = std::max(NowMs() + uint64_t(std::max<int64_t>(delay, 0)), e->lastDue);
      e->lastDue = due;
      const auto* b = static_cast<const uint8_t*>(data);
      e->delayed.push_back(Delayed{due, std::vector<uint8_t>(b, b + length)});
      Wake();
      return length;
    }
  }
  const ssize_t n = ::send(s, data, size_t(length), MSG_NOSIGNAL);
  if (n >= 0) return int(n);
  const int err = errno;
  if (err == EAGAIN || err == EWOULDBLOCK) {
    std::lock_guard<std::mutex> hold(st.mutex);
    if (Entry* e = Find(s)) {
      e->writeWanted = true;
      Rearm(s, *e);
    }
  }
  return Fail(wsaerror(err));
}

int recv(sockhandle s, void* buffer, int length) {
  if (length < 0 || (length && !buffer)) return Fail(WSAEFAULT);
  State& st = S();
  int ask = length;
  {
    std::lock_guard<std::mutex> hold(st.mutex);
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    if (st.fault.splitReads && e->stream && length > 1)
      ask = std::uniform_int_distribution<int>(1, length)(st.random);
  }
  const ssize_t n = ::recv(s, buffer, size_t(ask), 0);
  const int err = errno;
  {
    std::lock_guard<std::mutex> hold(st.mutex);
    if (Entry* e = Find(s)) {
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
    if (e->companion >= 0) from = e->companion;
    const NetFault& f = st.fault;
    if (f.dropChance > 0 && Chance() < f.dropChance) return length;
    if (f.duplicateChance > 0 && Chance() < f.duplicateChance) copies = 2;
    if (f.datagramDelayMs) {
      const auto* b = static_cast<const uint8_t*>(data);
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
    if (r == 0 && name == SO_BROADCAST) {
      std::lock_guard<std::mutex> hold(S().mutex);
      if (Entry* e = Find(s)) e->broadcast = v != 0;
    }
  }
  return r == 0 ? 0 : FailErrno();
}

int getsockopt(sockhandle s, int level, int option, void* value, int* length) {
  if (!value || !length) return Fail(WSAEFAULT);
  if (level != NSPROTO_IPX || option != IPX_ADDRESS) return Fail(WSAEINVAL);
  if (*length < int(kIpxAddressDataSize)) return Fail(WSAEFAULT);
  uint32_t ownIp;
  {
    std::lock_guard<std::mutex> hold(S().mutex);
    Entry* e = Find(s);
    if (!e) return Fail(WSAENOTSOCK);
    if (!e->ipx) return Fail(WSAEINVAL);
    ownIp = e->bound ? e->ownIp : instanceaddress() ? ntohl(instanceaddress()) : kLoopbackIp;
  }
  auto* out = static_cast<uint8_t*>(value);
  int32_t adapter;
  std::memcpy(&adapter, out, 4);
  if (adapter != 0) return Fail(WSAEINVAL);  // one adapter only
  std::memset(out + 4, 0, kIpxAddressDataSize - 4);
  PutBe32(out + 4, kIpxNetwork);
  ipxnode(out + 8, ownIp);
  out[14] = 0;  // not a wide-area link
  out[15] = 1;  // up
  const int32_t largest = 1467;
  const uint32_t speed = 100000;  // in 100 bit/s
  std::memcpy(out + 16, &largest, 4);
  std::memcpy(out + 20, &speed, 4);
  *length = int(kIpxAddressDataSize);
  return 0;
}

int getsockname(sockhandle s, uint8_t* address) {
  sockaddr_in in{};
  socklen_t len = sizeof in;
  if (!address) return Fail(WSAEFAULT);
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&in), &len) != 0) return FailErrno();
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

uint32_t instanceaddress() {
  const char* text = std::getenv("FAIRMOOR_ADDR");
  uint32_t a = 0;
  if (text && *text && parseipv4(text, &a)) return a;
  return 0;
}

uint16_t lobbyport(uint16_t standard, int which) {
  const char* text = std::getenv("FAIRMOOR_LOBBY_PORT");
  if (!text || !*text) return standard;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end || v < 1024 || v > 65000) return standard;
  return uint16_t(v + which);
}

std::string gethostname() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
  return name;
}

bool parseipv4(const char* text, uint32_t* address) {
  if (!text) return false;
  in_addr a{};
  if (inet_pton(AF_INET, text, &a) != 1) return false;
  if (address) *address = a.s_addr;
  return true;
}

void makesockaddr(uint8_t* out, uint32_t ip, uint16_t port) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(port);
  in.sin_addr.s_addr = htonl(ip);
  FromSystem(in, out);
}

uint32_t sockaddrip(const uint8_t* a) {
  uint32_t v;
  std::memcpy(&v, a + 4, 4);
  return ntohl(v);
}

uint16_t sockaddrport(const uint8_t* a) {
  uint16_t v;
  std::memcpy(&v, a + 2, 2);
  return ntohs(v);
}

int ipxtoipv4(const uint8_t* a, bool binding, uint32_t* ip, uint16_t* port) {
  if (!a) return WSAEFAULT;
  if ((a[0] | a[1] << 8) != AF_IPX_W) return WSAEAFNOSUPPORT;
  const uint32_t network = Be32(a + 2);
  if (network != 0 && network != kIpxNetwork) return binding ? WSAEADDRNOTAVAIL : WSAENETUNREACH;
  const uint8_t* node = a + 6;
  bool zero = true, all = true;
  for (int i = 0; i < 6; ++i) zero = zero && node[i] == 0, all = all && node[i] == 0xFF;
  if (all && !binding) *ip = kIpxBroadcastIp;
  else if (zero && binding) *ip = 0;
  else if (!zero && !all && node[0] == 0 && node[1] == 0) *ip = Be32(node + 2);
  else return WSAEADDRNOTAVAIL;
  *port = uint16_t(a[12] << 8 | a[13]);
  return 0;
}

void ipxnode(uint8_t* node, uint32_t ip) {
  node[0] = node[1] = 0;
  PutBe32(node + 2, ip);
}

uint32_t ipxnodeip(const uint8_t* node) { return Be32(node + 2); }

void makeipxaddr(uint8_t* out, uint32_t network, const uint8_t* node, uint16_t socket) {
  std::memset(out, 0, kSockAddrSize);
  out[0] = AF_IPX_W;
  PutBe32(out + 2, network);
  if (node) std::memcpy(out + 6, node, 6);
  out[12] = uint8_t(socket >> 8);
  out[13] = uint8_t(socket);
}

int getbroadcastroutes(BroadcastRoute* out, int max) {
  if (!out || max <= 0) return 0;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  const uint32_t instance = ntohl(instanceaddress());
  std::vector<BroadcastRoute> outer, loop;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
    const uint32_t address = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    const uint32_t mask =
        i->ifa_netmask ? ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr) : 0xFFFFFFFFu;
    // The interface's own broadcast address where it has one; loopback has
    // none, and its network's all-ones address serves.
    uint32_t broadcast = address | ~mask;
    if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr)
      broadcast = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
    if (instance) {
      if ((address & mask) == (instance & mask)) {
        out[0] = BroadcastRoute{instance, broadcast};
        freeifaddrs(list);
        return 1;
      }
      continue;
    }
    ((i->ifa_flags & IFF_LOOPBACK) ? loop : outer).push_back(BroadcastRoute{address, broadcast});
  }
  freeifaddrs(list);
  const std::vector<BroadcastRoute>& use = outer.empty() ? loop : outer;
  const int n = std::min(max, int(use.size()));
  for (int i = 0; i < n; ++i) out[i] = use[size_t(i)];
  return n;
}

namespace {

// The addresses of a name, network order; the Winsock error, 0 on success.
int Resolve(const std::string& name, std::vector<uint32_t>* out) {
  uint32_t a;
  if (parseipv4(name.c_str(), &a)) {
    out->push_back(a);
    return 0;
  }
  const uint32_t own = instanceaddress();
  if (own && (name == gethostname() || name == "localhost")) {
    out->push_back(own);
    return 0;
  }
  // Names under .invalid never resolve; no resolver is asked.
  const std::string tail = ".invalid";
  if (name.empty() || name == "invalid" ||
      (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0))
    return WSAHOST_NOT_FOUND;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  const int r = getaddrinfo(name.c_str(), nullptr, &hints, &res);
  if (r != 0) return r == EAI_AGAIN ? WSATRY_AGAIN : r == EAI_MEMORY ? WSAENOBUFS : WSAHOST_NOT_FOUND;
  for (addrinfo* i = res; i; i = i->ai_next)
    if (i->ai_family == AF_INET) out->push_back(reinterpret_cast<sockaddr_in*>(i->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(res);
  return out->empty() ? WSANO_DATA : 0;
}

}  // namespace

uint32_t asyncgethostbyname(hwnd window, uint32_t message, const char* name, uint8_t* buffer, int length) {
  if (!name || !buffer || length < 8) return 0;
  State& st = S();
  uint32_t handle;
  {
    std::lock_guard<std::mutex> hold(st.mutex);
    handle = st.nextLookup++;
    if (!handle) handle = st.nextLookup++;
    st.lookups[handle] = Lookup{window, message, buffer, length};
  }
  std::string host(name);
  std::thread([handle, host] {
    std::vector<uint32_t> found;
    const int err = Resolve(host, &found);
    State& st = S();
    std::lock_guard<std::mutex> hold(st.mutex);
    auto it = st.lookups.find(handle);
    if (it == st.lookups.end()) return;
    Lookup l = it->second;
    st.lookups.erase(it);
    uint32_t written = 0;
    if (!err) {
      const size_t fit = std::min(found.size(), size_t(l.length - 4) / 4);
      const uint32_t count = uint32_t(fit);
      std::memcpy(l.buffer, &count, 4);  // the count in the machine's order
      for (size_t i = 0; i < fit; ++i) std::memcpy(l.buffer + 4 + 4 * i, &found[i], 4);
      written = uint32_t(4 + 4 * fit);
    }
    postmessage(l.window, l.message, wparam(handle), lparam((uint32_t(err) << 16) | (written & 0xFFFF)));
  }).detach();
  return handle;
}

int gethostbyname(const char* name, uint32_t* address, uint32_t timeoutMs) {
  if (!name || !address) return WSAEFAULT;
  uint32_t a;
  if (parseipv4(name, &a)) {
    *address = a;
    return 0;
  }
  // The resolver cannot be given a time limit, so it runs on a thread of
  // its own that ends by itself; the caller waits at most timeoutMs.
  struct Answer {
    std::mutex mutex;
    std::condition_variable done;
    bool ready = false;
    int error = 0;
    uint32_t address = 0;
  };
  auto answer = std::make_shared<Answer>();
  std::string host(name);
  std::thread([answer, host] {
    std::vector<uint32_t> found;
    const int err = Resolve(host, &found);
    std::lock_guard<std::mutex> hold(answer->mutex);
    answer->error = err;
    if (!err) answer->address = found[0];
    answer->ready = true;
    answer->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> hold(answer->mutex);
  if (!answer->done.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return answer->ready; }))
    return WSATRY_AGAIN;
  if (answer->error) return answer->error;
  *address = answer->address;
  return 0;
}

int pollwritable(sockhandle s) {
  pollfd p{};
  p.fd = s;
  p.events = POLLOUT;
  const int r = ::poll(&p, 1, 0);
  if (r < 0) return FailErrno();
  if (r == 0 || !(p.revents & (POLLOUT | POLLERR | POLLHUP))) return 0;
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return FailErrno();
  if (err) return Fail(wsaerror(err));
  if (p.revents & POLLHUP) return Fail(WSAECONNRESET);
  return 1;
}

int cancelasyncrequest(uint32_t handle) {
  std::lock_guard<std::mutex> hold(S().mutex);
  return S().lookups.erase(handle) ? 0 : WSAEINVAL;
}

void setnetfault(const NetFault& fault) {
  std::lock_guard<std::mutex> hold(S().mutex);
  S().faultRead = true;
  S().fault = fault;
  S().random.seed(fault.seed);
}

NetFault getnetfault() {
  std::lock_guard<std::mutex> hold(S().mutex);
  ReadFaultFromEnvironment();
  return S().fault;
}

bool parsenetfault(const char* text, NetFault* out) {
  if (!text || !out) return false;
  NetFault f;
  std::string all(text);
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find(',', at);
    if (end == std::string::npos) end = all.size();
    const std::string item = all.substr(at, end - at);
    at = end + 1;
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    char* stop = nullptr;
    const double v = std::strtod(value.c_str(), &stop);
    if (value.empty() || *stop || v < 0) return false;
    if (key == "drop" && v <= 1) f.dropChance = v;
    else if (key == "dup" && v <= 1) f.duplicateChance = v;
    else if (key == "dgdelay" && v <= 60000) f.datagramDelayMs = uint32_t(v);
    else if (key == "delay" && v <= 60000) f.streamDelayMs = uint32_t(v);
    else if (key == "jitter" && v <= 60000) f.streamJitterMs = uint32_t(v);
    else if (key == "split") f.splitReads = v != 0;
    else if (key == "seed" && v <= 4294967295.0) f.seed = uint32_t(v);
    else return false;
  }
  *out = f;
  return true;
}

void seticmpfake(const IcmpFake* fake) {
  std::lock_guard<std::mutex> hold(S().mutex);
  S().icmpFake = fake;
}

namespace {
constexpr int kFakeIcmpHandle = 0x7FFF0000;

uint16_t Checksum(const uint8_t* p, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < n; i += 2) sum += uint32_t(p[i] << 8 | p[i + 1]);
  if (n & 1) sum += uint32_t(p[n - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return uint16_t(~sum);
}
}  // namespace

int icmpopen() {
  {
    std::lock_guard<std::mutex> hold(S().mutex);
    if (const IcmpFake* f = S().icmpFake) return f->available ? kFakeIcmpHandle : -1;
  }
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  return s < 0 ? -1 : s;
}

void icmpclose(int handle) {
  if (handle >= 0 && handle != kFakeIcmpHandle) ::close(handle);
}

int icmpsendecho(int handle, uint32_t target, const uint8_t* data, int length, int ttl, uint32_t timeoutMs) {
  if (handle < 0 || length < 0 || length > 512 || (length && !data)) return 0;
  if (handle == kFakeIcmpHandle) {
    const IcmpFake* f;
    {
      std::lock_guard<std::mutex> hold(S().mutex);
      f = S().icmpFake;
    }
    return f && f->echo && f->echo(target, data, length, ttl, f->context) ? 1 : 0;
  }
  ::setsockopt(handle, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
  uint8_t packet[8 + 512] = {};
  static std::atomic<uint16_t> sequence{1};
  const uint16_t seq = sequence++;
  packet[0] = ICMP_ECHO;
  packet[6] = uint8_t(seq >> 8);
  packet[7] = uint8_t(seq);
  if (length) std::memcpy(packet + 8, data, size_t(length));
  const uint16_t sum = Checksum(packet, size_t(8 + length));
  packet[2] = uint8_t(sum >> 8);
  packet[3] = uint8_t(sum);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = target;
  if (::sendto(handle, packet, size_t(8 + length), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) return 0;
  pollfd p{handle, POLLIN, 0};
  if (poll(&p, 1, int(timeoutMs)) <= 0) return 0;
  uint8_t reply[600];
  return ::recv(handle, reply, sizeof reply, MSG_DONTWAIT) >= 8 ? 1 : 0;
}

}  // namespace os
