// The virtual telephone network: lines are Unix sockets in the exchange
// folder, calls are connections between them, and a connected call's port
// is a pair of byte queues over the connection, with the fault harness on
// the sending side.
#include "os/phone_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "os/clock_internal.h"
#include "os/thread.h"
#include "os/time.h"
#include "os/window.h"

namespace os {

namespace {


// Where a session's events go: the callback on the thread that made it.
// Events wait in the sink and a posted message wakes its window, so that
// the callback always runs from the thread's message dispatch, never
// inside the line call that caused the event.
struct Sink {
  // One callback call waiting for the session's thread. The first field carries the call's id in
  // the line events posted here, and p1 to p3 hold what the message needs, such as state and mode
  // for LINE_CALLSTATE.
  struct Event {
    uint32_t device, message;
    uintptr_t instance, p1, p2, p3;
  };
  std::mutex m;
  linecallback cb = nullptr;
  hwnd window = 0;
  // Guarded by m like the rest. lineshutdown clears it, after which post drops new events and
  // sinkproc delivers no more of those still queued.
  bool alive = true;
  std::deque<Event> events;
};

// The message carries no data of its own; it only tells sinkproc to look in the queue.
constexpr uint32_t WM_LINE_EVENT = WM_USER + 0x7E1;

// Callable from any thread, since the dial, accept and connection threads report through it. The
// sink is shared, so a late event from a call that outlives its session finds alive false and is
// dropped. The message is posted after the lock is released.
void post(const std::shared_ptr<Sink>& sink, uint32_t device, uint32_t message, uintptr_t instance,
          uintptr_t p1, uintptr_t p2, uintptr_t p3) {
  if (!sink) return;
  hwnd w;
  {
    std::lock_guard<std::mutex> lk(sink->m);
    if (!sink->alive) return;
    sink->events.push_back({device, message, instance, p1, p2, p3});
    w = sink->window;
  }
  postmessage(w, WM_LINE_EVENT, 0, 0);
}

// Drains the whole queue for one message. With three events queued and three messages posted, the
// first message delivers all three and the other two find the queue empty and return.
lresult sinkproc(hwnd window, uint32_t message, wparam wp, lparam lp) {
  if (message != WM_LINE_EVENT) return defwindowproc(window, message, wp, lp);
  auto* sink = static_cast<Sink*>(getwindowdata(window));
  if (!sink) return 0;
  for (;;) {
    Sink::Event e;
    linecallback cb;
    {
      std::lock_guard<std::mutex> lk(sink->m);
      if (!sink->alive || sink->events.empty()) return 0;
      e = sink->events.front();
      sink->events.pop_front();
      cb = sink->cb;
    }
    // The sink's lock is not held here. A callback that calls linedrop, say, posts to this same
    // sink and would deadlock on its mutex otherwise.
    if (cb) cb(e.device, e.message, e.instance, e.p1, e.p2, e.p3);
  }
}

// ---- The fault harness's settings ----

std::mutex gFaultLock;
// gFaultLock guards this together with gFaultSet, gRingMs and gDevConfig.
LineFault gFault;
bool gFaultSet = false;
uint32_t gRingMs = 30000;
std::atomic<uint64_t> gConnSerial{0};
std::atomic<uint64_t> gBursts{0}, gCorrupted{0}, gDropped{0}, gFlipped{0};

// Reads the environment once, on first use, and not at all if setlinefault came first. A
// connection takes its copy when it is made, so later changes leave running calls as they are.
LineFault currentfault() {
  std::lock_guard<std::mutex> lk(gFaultLock);
  if (!gFaultSet) {
    gFaultSet = true;
    if (const char* env = std::getenv("FAIRMOOR_LINEFAULT")) parselinefault(env, &gFault);
  }
  return gFault;
}

ModemSettings gDevConfig{MDM_COMPRESSION | MDM_FORCED_EC, 0, 0};
// What the virtual modem can do; getcommconfig masks the preferred options with it to get the
// negotiated ones.
constexpr uint32_t kModemOptions = MDM_COMPRESSION | MDM_ERROR_CONTROL | MDM_FORCED_EC;

std::string exchangefolder() {
  const char* e = std::getenv("FAIRMOOR_EXCHANGE");
  return (e && *e) ? e : "/tmp/fairmoor-exchange";
}

// The exchange's folder, made when missing. Whoever may write or search it
// may plant a number's socket, answer our calls and hear what we send: it
// must be this user's own, closed to everyone else, or no line uses it.
bool exchangeusable(const std::string& folder) {
  const char* why = nullptr;
  struct stat st{};
  // The tests run in order and stop at the first that fails. lstat does not follow a symbolic
  // link, so a link to a folder is refused as no folder. A mode of 0700 passes, while 0750 leaves
  // 050 under the mask and is refused.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) why = std::strerror(errno);
  else if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) why = "it is no folder";
  else if (st.st_uid != ::geteuid()) why = "it belongs to another user";
  else if (st.st_mode & 077) why = "other users may use it";
  if (why) std::fprintf(stderr, "Fairmoor Links: the telephone exchange %s is refused: %s\n", folder.c_str(), why);
  return why == nullptr;
}

// A number as the exchange files it: the dialling digits only, so that no
// number typed into a phone book can name a path outside the exchange.
std::string dialdigits(const char* number) {
  std::string d;
  if (!number) return d;
  // Other characters are skipped, not refused: "555-0100" becomes "5550100". A null number, or one
  // without digits, gives an empty string, which socketpath turns down. What follows the 32nd kept
  // character is ignored.
  for (const char* p = number; *p && d.size() < 32; ++p)
    if ((*p >= '0' && *p <= '9') || *p == '*' || *p == '#') d += *p;
  return d;
}

// Builds the socket address of a number, making the exchange folder if need be. It returns false,
// with addr untouched, for an empty number, a path that would not fit with its terminating zero,
// or a refused folder.
bool socketpath(const std::string& digits, sockaddr_un* addr) {
  const std::string folder = exchangefolder();
  std::string path = folder + "/" + digits;
  if (digits.empty() || path.size() >= sizeof addr->sun_path || !exchangeusable(folder)) return false;
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Asks without waiting. Hang-ups and errors count as readable too, so that the caller goes on to
// recv and learns of the end there.
bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

// Sends all n bytes or returns false once the connection fails; part of the data may have gone by
// then. MSG_NOSIGNAL turns a vanished peer into an error return, where the default would be a
// SIGPIPE that ends the process.
bool sendall(int fd, const uint8_t* p, size_t n) {
  while (n) {
    const bool clocked = testclock();
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL | (clocked ? MSG_DONTWAIT : 0));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN && clocked) {
      // The other end reads as its own clock lets it: no part of ours.
      testclockwait::External waiting;
      pollfd out{fd, POLLOUT, 0};
      ::poll(&out, 1, -1);
      continue;
    }
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// A thread of the line's. On the test clock it takes part in settling
// from its start, as startthread's threads do (the starter waits for it),
// and its waits are on the clock: bytes that reach the line before the
// clock settles are read within that settle.
template <class F>
std::thread linethread(F&& f) {
  // The new thread refers to this local, so linethread must not return before the flag is set, and
  // the thread must not touch it afterwards. The wait below ensures the first.
  std::atomic<bool> joined{false};
  std::thread t([&joined, f = std::forward<F>(f)]() mutable {
    testclockwait::join();
    joined.store(true, std::memory_order_release);
    f();
  });
  while (!joined.load(std::memory_order_acquire)) std::this_thread::yield();
  return t;
}

}  // namespace

// ---- The connection of a call: the port's queues and their threads ----

struct Conn {
  // The settings and the generator must be ready before the threads start, because they use them.
  // The serial gives each connection its own random sequence, yet the same seed and the same order
  // of connections repeat the same faults.
  explicit Conn(int f, std::function<void()> lost) : fd(f), onLost(std::move(lost)) {
    fault = currentfault();
    rng.seed(fault.seed * 0x9E3779B97F4A7C15ull + gConnSerial.fetch_add(1) + 1);
    rxThread = linethread([this] { RunRx(); });
    txThread = linethread([this] { RunTx(); });
  }
  // Hangs up and waits for both threads. The flag and the notify release waits on cv, and the
  // shutdown releases a recv or send in progress. The descriptor is closed last, so that its
  // number cannot be reused while a thread still has it. Must not run on either of the two
  // threads, which would then join itself.
  ~Conn() {
    {
      std::lock_guard<std::mutex> lk(m);
      closing = true;
    }
    cv.notifyall();
    ::shutdown(fd, SHUT_RDWR);
    jointhread(rxThread);
    jointhread(txThread);
    ::close(fd);
  }

  // What one commwrite left after Spoil. It may leave in several pieces, counted by sent, and not
  // before releaseUs, which carries the line's delay.
  struct Burst {
    std::vector<uint8_t> bytes;
    size_t sent = 0;
    uint64_t releaseUs = 0;
  };

  // Either thread may notice the loss, or both. The flag is swapped under the lock, so only the
  // first of them reports the disconnection. onLost takes gCallLock and the sink's lock, and is
  // therefore called with m released.
  void LoseCarrier() {
    bool was;
    {
      std::lock_guard<std::mutex> lk(m);
      was = carrier;
      carrier = false;
      pending |= EV_RLSD;
    }
    cv.notifyall();
    if (was && onLost) onLost();
  }

  // Moves bytes from the socket to rx until the connection ends. A recv of 0, the peer's hang-up,
  // and an error other than EINTR or EAGAIN both lose the carrier; bytes already in rx stay there
  // for commread.
  void RunRx() {
    uint8_t buf[4096];
    for (;;) {
      size_t room;
      {
        std::unique_lock<std::mutex> lk(m);
        // The port's input buffer is full: the line waits, as a modem's
        // flow control would make it.
        cv.wait(lk, [&] { return closing || rx.size() < rxLimit; });
        // On the test clock the socket is read as the clock settles: what
        // the other end wrote before an advance is read within it.
        while (!closing && testclock() && !readable(fd))
          testclockwait::parkreadable(&cv, &fd, 1, NO_DEADLINE, lk);
        if (closing) return;
        // Never asks for more than fits: with rxLimit 4096 and 4000 bytes waiting, at most 96 are
        // read, and the rest stays in the socket, which in the end holds the sender back.
        room = std::min(sizeof buf, rxLimit - rx.size());
      }
      ssize_t n = ::recv(fd, buf, room, testclock() ? MSG_DONTWAIT : 0);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        LoseCarrier();
        return;
      }
      {
        std::lock_guard<std::mutex> lk(m);
        rx.insert(rx.end(), buf, buf + n);
        pending |= EV_RXCHAR;
      }
      cv.notifyall();
    }
  }

  // Carries bursts from tx to the socket in order. The lock is given up while sending, so that
  // reads and writes on the port go on when the socket blocks.
  void RunTx() {
    uint64_t lineFreeUs = 0;
    // Microseconds per byte, counted as ten bit times: a rate of 9600 gives about 1042, so a piece
    // of 32 bytes takes the line some 33 ms. A rate of 0 means no throttling.
    const double usPerByte = fault.rate ? 1e7 / double(fault.rate) : 0;
    std::vector<uint8_t> chunk;
    for (;;) {
      {
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return closing || !tx.empty(); });
        if (closing) return;
        const uint64_t now = microseconds();
        Burst& b = tx.front();
        uint64_t ready = b.releaseUs;
        if (fault.throttle && usPerByte > 0) ready = std::max(ready, lineFreeUs);
        if (ready > now) {
          // Goes back to the top after the wait instead of sending, because a purge may have
          // removed this burst or the connection may be closing.
          cv.waitonce(lk, ready);
          continue;
        }
        // Throttled output leaves in small pieces, so that the port's
        // output count falls as the line carries them.
        size_t c = b.bytes.size() - b.sent;
        if (fault.throttle && usPerByte > 0) c = std::min<size_t>(c, 32);
        // A copy, since the burst may be purged while the bytes are being sent without the lock.
        chunk.assign(b.bytes.begin() + long(b.sent), b.bytes.begin() + long(b.sent + c));
        // Counting from now when the line stood idle keeps idle time from being saved up and spent
        // later as a faster run.
        if (fault.throttle && usPerByte > 0)
          lineFreeUs = std::max(lineFreeUs, now) + uint64_t(double(c) * usPerByte);
      }
      const bool ok = sendall(fd, chunk.data(), chunk.size());
      {
        std::lock_guard<std::mutex> lk(m);
        // A purge may have emptied the queue meanwhile.
        if (!tx.empty()) {
          Burst& b = tx.front();
          b.sent += chunk.size();
          txBytes -= std::min(txBytes, chunk.size());
          if (b.sent >= b.bytes.size()) tx.pop_front();
        }
      }
      cv.notifyall();
      if (!ok) {
        LoseCarrier();
        return;
      }
    }
  }

  // What the line does to one written burst.
  std::vector<uint8_t> Spoil(const uint8_t* data, uint32_t size) {
    std::vector<uint8_t> out(data, data + size);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    gBursts++;
    // Per byte, every byte is tried on its own, first for loss and then for damage, so a dropped
    // byte is not also counted as corrupted.
    if (fault.perByte) {
      std::vector<uint8_t> kept;
      kept.reserve(out.size());
      for (uint8_t b : out) {
        if (fault.drop > 0 && u(rng) < fault.drop) {
          gDropped++;
          continue;
        }
        if (fault.corrupt > 0 && u(rng) < fault.corrupt) {
          // The mask is 1 to 255 and never 0, so a byte counted as corrupted really differs.
          b ^= uint8_t(1 + rng() % 255);
          gCorrupted++;
        }
        kept.push_back(b);
      }
      out.swap(kept);
    } else if (!out.empty()) {
      // Per burst, the chances are drawn once for the whole burst: corruption alters a single
      // byte, and a drop cuts the end off.
      if (fault.corrupt > 0 && u(rng) < fault.corrupt) {
        out[rng() % out.size()] ^= uint8_t(1 + rng() % 255);
        gCorrupted++;
      }
      if (fault.drop > 0 && u(rng) < fault.drop) {
        // The new length is 0 to size - 1, so a drop takes at least the last byte and at times the
        // whole burst. It counts as one drop however many bytes go.
        out.resize(rng() % out.size());
        gDropped++;
      }
    }
    if (fault.ber > 0 && !out.empty()) {
      // The gaps between flipped bits are geometric: no draw per bit.
      const double l = std::log1p(-std::min(fault.ber, 0.5));
      uint64_t bit = 0;
      const uint64_t bits = uint64_t(out.size()) * 8;
      for (;;) {
        // Worked through for ber 0.001 and a draw of 0.5: ln 0.5 / ln 0.999 is about 692.8, so 692
        // bits pass unharmed and bit 692 is flipped, which is bit 4 of byte 86. The lower bound
        // keeps log away from 0.
        const double r = std::max(u(rng), 1e-300);
        bit += uint64_t(std::floor(std::log(r) / l));
        if (bit >= bits) break;
        out[bit / 8] ^= uint8_t(1u << (bit % 8));
        gFlipped++;
        // The next gap is counted from the bit after the flipped one, so no bit is flipped twice.
        ++bit;
      }
    }
    return out;
  }

  // Owned by the connection from its construction on and closed in the destructor.
  int fd;
  std::function<void()> onLost;
  // Guards the queues, limits, flags, counters, time-outs and rng. The fault settings are fixed
  // before the threads start and are read without it.
  std::mutex m;
  ClockCondition cv;  // its timed waits on the game's clock, as the port's time-outs are
  std::deque<uint8_t> rx;
  std::deque<Burst> tx;
  // The bytes in tx not yet sent. It is what commwrite holds against txLimit and what
  // clearcommerror reports as outQue.
  size_t txBytes = 0;
  size_t rxLimit = 4096, txLimit = 4096;
  bool carrier = true;
  bool closing = false;
  // Events are latched in pending whether or not mask asks for them; waitcommevent hands out those
  // in both.
  uint32_t mask = 0, pending = 0, errors = 0;
  // Counters, not flags: a waiting call remembers the value it began with and gives up when it
  // changes, so an abort ends the calls in progress and leaves later ones alone.
  uint64_t maskGen = 0, rxAbort = 0, txAbort = 0;
  CommTimeouts timeouts{};
  LineFault fault;
  std::mt19937_64 rng;
  std::thread rxThread, txThread;
};

// The handle a program holds on a port. It shares the connection with the call, so a connected
// port goes on working after linedeallocatecall, until closecomm.
struct CommPort {
  std::shared_ptr<Conn> conn;  // null: a line's port, for its properties
};

// One call, dialled or received. It is held by gCalls, by its dial thread while that runs, and by
// whoever has just looked it up. gCallLock guards state, fd, conn and line; cancel is atomic
// because the dial thread checks it without the lock.
struct Call {
  uint32_t id = 0;
  std::shared_ptr<Sink> sink;
  uintptr_t instance = 0;
  Line* line = nullptr;  // the answering line; cleared when it closes
  int fd = -1;            // until the connection takes it
  uint32_t state = 0;
  std::atomic<bool> cancel{false};
  std::shared_ptr<Conn> conn;
  std::thread dial;
  ~Call() {
    if (dial.joinable()) {
      // The dial thread holds a reference of its own. If that is the last, this destructor runs on
      // that very thread, which cannot join itself and is detached.
      if (dial.get_id() == std::this_thread::get_id())
        dial.detach();
      else
        jointhread(dial);
    }
    // With a connection in place the descriptor belongs to that.
    if (!conn && fd >= 0) ::close(fd);
  }
};

// An open line. Without owner privilege it has no socket and no accept thread, and can only dial.
struct Line {
  std::shared_ptr<Sink> sink;
  uintptr_t instance = 0;
  uint32_t privileges = 0;
  int listenFd = -1;
  // A byte written here by lineclose wakes the accept thread and ends it.
  int stopPipe[2] = {-1, -1};
  std::string path;
  // Tells lineclose whether the socket file at path is still the one this line made.
  ino_t inode = 0;
  // The id of the call that holds the line, or 0 when it is free. A line takes one incoming call
  // at a time.
  uint32_t activeCall = 0;
  std::thread accept;
};

struct LineApp {
  std::shared_ptr<Sink> sink;
};

namespace {

// Guards the table, the next id, the calls' changing fields and each line's activeCall. It is not
// recursive, so setstate, freeline, connect and findcall must be called without it.
std::mutex gCallLock;
std::map<uint32_t, std::shared_ptr<Call>> gCalls;
uint32_t gNextCall = 1;
std::atomic<int32_t> gNextRequest{1};

std::shared_ptr<Call> findcall(linecall id) {
  std::lock_guard<std::mutex> lk(gCallLock);
  auto it = gCalls.find(id);
  return it == gCalls.end() ? nullptr : it->second;
}

std::shared_ptr<Call> newcall(const std::shared_ptr<Sink>& sink, uintptr_t instance) {
  auto c = std::make_shared<Call>();
  c->sink = sink;
  c->instance = instance;
  std::lock_guard<std::mutex> lk(gCallLock);
  c->id = gNextCall++;
  // Id 0 is skipped when the counter wraps, because 0 stands for "no call" in activeCall and in
  // linegetid.
  if (gNextCall == 0) gNextCall = 1;
  gCalls[c->id] = c;
  return c;
}

// The call is over: its line may take the next one.
void freeline(Call& c) {
  std::lock_guard<std::mutex> lk(gCallLock);
  // The id is compared so that a late end of an old call cannot free a line that has since taken a
  // new one.
  if (c.line && c.line->activeCall == c.id) c.line->activeCall = 0;
}

// The state is stored and the line freed before the event is posted, so a callback acting on the
// event already finds both done. The states that end a call free its line.
void setstate(const std::shared_ptr<Call>& c, uint32_t state, uint32_t mode) {
  {
    std::lock_guard<std::mutex> lk(gCallLock);
    c->state = state;
  }
  if (state == LINECALLSTATE_DISCONNECTED || state == LINECALLSTATE_BUSY || state == LINECALLSTATE_IDLE)
    freeline(*c);
  post(c->sink, c->id, LINE_CALLSTATE, c->instance, state, mode, 0);
}

void connect(const std::shared_ptr<Call>& c, int fd) {
  // The connection's threads tell of a lost carrier without holding the
  // call: were they the last to hold it, the connection would be freed on
  // its own thread.
  const uint32_t id = c->id;
  std::shared_ptr<Sink> sink = c->sink;
  const uintptr_t instance = c->instance;
  // The connection's threads start inside this constructor, so the carrier may be lost before conn
  // is stored in the call below. Looking the call up by id works even then, and after a
  // deallocation it simply finds nothing.
  auto conn = std::make_shared<Conn>(fd, [id, sink, instance] {
    {
      std::lock_guard<std::mutex> lk(gCallLock);
      auto it = gCalls.find(id);
      if (it != gCalls.end()) {
        Call& call = *it->second;
        call.state = LINECALLSTATE_DISCONNECTED;
        if (call.line && call.line->activeCall == call.id) call.line->activeCall = 0;
      }
    }
    post(sink, id, LINE_CALLSTATE, instance, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL, 0);
  });
  std::lock_guard<std::mutex> lk(gCallLock);
  // Both change under one lock, so linedrop and the destructor see the descriptor with either the
  // call or the connection.
  c->conn = conn;
  c->fd = -1;
}

// The calling side, on a thread of its own: connect to the number's socket, report the request as
// accepted, then wait for the other line's one-byte answer until the ring time runs out or the
// call is cancelled.
void rundial(std::shared_ptr<Call> c, std::string digits, int32_t request) {
  sockaddr_un addr;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || !socketpath(digits, &addr) ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (fd >= 0) ::close(fd);
    // Nobody listens on that number: the modem dialled it, and the network
    // could not reach it, as a telephone network tells of a number nobody
    // holds. A refused request would say the modem itself failed.
    post(c->sink, c->id, LINE_REPLY, c->instance, uintptr_t(request), 0, 0);
    setstate(c, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNREACHABLE);
    return;
  }
  {
    std::lock_guard<std::mutex> lk(gCallLock);
    c->fd = fd;
  }
  post(c->sink, c->id, LINE_REPLY, c->instance, uintptr_t(request), 0, 0);
  uint32_t ring;
  {
    std::lock_guard<std::mutex> lk(gFaultLock);
    ring = gRingMs;
  }
  // Milliseconds to microseconds: the initial ring time of 30000 gives a deadline 30,000,000
  // ahead.
  const uint64_t deadline = microseconds() + uint64_t(ring) * 1000;
  for (;;) {
    if (c->cancel) return;
    const uint64_t now = microseconds();
    if (now >= deadline) {
      ::shutdown(fd, SHUT_RDWR);
      setstate(c, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NOANSWER);
      return;
    }
    if (testclock()) {
      if (!readable(fd)) {
        // Parking needs a held lock, and nothing here is shared, so a local mutex serves. The
        // call's address is the key by which linedrop and linedeallocatecall wake this wait.
        std::mutex m;
        std::unique_lock<std::mutex> lk(m);
        testclockwait::parkreadable(c.get(), &fd, 1, deadline, lk);
        continue;
      }
    } else {
      pollfd p{fd, POLLIN, 0};
      // At most 50 ms at a time, so that cancel is looked at often. The added 1 rounds up: with
      // 400 microseconds left the wait is 1 ms and not a busy loop of 0.
      const int wait = int(std::min<uint64_t>((deadline - now) / 1000 + 1, 50));
      if (::poll(&p, 1, wait) <= 0) continue;
    }
    uint8_t answer = 0;
    // Exactly one byte is taken. What follows an 'A' is already the call's data and must stay in
    // the socket for the connection.
    ssize_t n = ::recv(fd, &answer, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    // linedrop sets cancel before it shuts the socket down, so a recv ended by that returns here
    // quietly and no second end of the call is reported.
    if (c->cancel) return;
    if (n == 1 && answer == 'A') {
      // The connection must exist before the state is announced, because a callback may ask
      // linegetid for the port at once.
      connect(c, fd);
      setstate(c, LINECALLSTATE_CONNECTED, 0);
    } else if (n == 1 && answer == 'B') {
      setstate(c, LINECALLSTATE_BUSY, 0);
    } else {
      setstate(c, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL);
    }
    return;
  }
}

// The answering side's thread. It uses the line by plain pointer, which holds because lineclose
// joins it before deleting the line.
void runaccept(Line* line) {
  for (;;) {
    pollfd p[2] = {{line->listenFd, POLLIN, 0}, {line->stopPipe[0], POLLIN, 0}};
    const bool clocked = testclock();
    // On the test clock the poll only looks, and the waiting is done by parking below under the
    // line's address, the key lineclose wakes.
    const int ready = ::poll(p, 2, clocked ? 0 : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready == 0) {
      if (clocked) {
        const int fds[2] = {line->listenFd, line->stopPipe[0]};
        std::mutex m;
        std::unique_lock<std::mutex> lk(m);
        testclockwait::parkreadable(line, fds, 2, NO_DEADLINE, lk);
      }
      continue;
    }
    // The stop comes first: a caller arriving together with it is not accepted.
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    int fd = ::accept4(line->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::shared_ptr<Call> c;
    {
      std::lock_guard<std::mutex> lk(gCallLock);
      // Finding the line free, registering the call and claiming the line happen under one lock.
      // newcall takes that lock itself and so cannot be used here.
      if (line->activeCall == 0) {
        c = std::make_shared<Call>();
        c->sink = line->sink;
        c->instance = line->instance;
        c->line = line;
        c->fd = fd;
        c->id = gNextCall++;
        if (gNextCall == 0) gNextCall = 1;
        gCalls[c->id] = c;
        line->activeCall = c->id;
      }
    }
    if (!c) {
      // The caller's rundial reads this byte and reports LINECALLSTATE_BUSY; no call is created on
      // this side.
      const uint8_t busy = 'B';
      sendall(fd, &busy, 1);
      ::close(fd);
      continue;
    }
    // Nothing is sent to the caller yet: it goes on ringing until lineanswer sends its 'A' or its
    // ring time ends.
    setstate(c, LINECALLSTATE_OFFERING, 0);
  }
}

}  // namespace

// ---- Session and lines ----

uint32_t lineinitialize(LineApp** app, linecallback callback, uint32_t* deviceCount) {
  if (!app || !callback) return LINEERR_OPERATIONFAILED;
  makequeue();
  hwnd w = createwindow("Fairmoor line events", sinkproc, 0, 0, 0, 0, 0, 0);
  if (!w) return LINEERR_OPERATIONFAILED;
  auto* a = new LineApp;
  a->sink = std::make_shared<Sink>();
  a->sink->cb = callback;
  a->sink->window = w;
  // The window holds a bare pointer and does not keep the sink alive; lineshutdown has to clear
  // it.
  setwindowdata(w, a->sink.get());
  *app = a;
  if (deviceCount) *deviceCount = 1;
  return 0;
}

uint32_t lineshutdown(LineApp* app) {
  if (!app) return LINEERR_OPERATIONFAILED;
  hwnd w;
  {
    // From here on post discards events. Lines and calls still open share the sink and may go on
    // posting to it after the session is deleted.
    std::lock_guard<std::mutex> lk(app->sink->m);
    app->sink->alive = false;
    w = app->sink->window;
  }
  // The window forgets the sink before it goes: a window that only its own
  // thread may destroy outlives this call when another thread shuts the
  // line down, and an event still queued for it must not reach a freed sink.
  setwindowdata(w, nullptr);
  destroywindow(w);
  delete app;
  return 0;
}

uint32_t linenegotiateapiversion(LineApp* app, uint32_t device, uint32_t low, uint32_t high, uint32_t* version) {
  if (!app || device != kVirtualLineDevice) return LINEERR_OPERATIONFAILED;
  // The caller's range must contain the one version offered here.
  if (low > kLineApiVersion || high < kLineApiVersion) return LINEERR_INCOMPATIBLEAPIVERSION;
  if (version) *version = kLineApiVersion;
  return 0;
}

uint32_t linegetdevcaps(LineApp* app, uint32_t device, uint32_t version, LineDevCaps* caps) {
  if (!app || !caps || device != kVirtualLineDevice) return LINEERR_OPERATIONFAILED;
  if (version != kLineApiVersion) return LINEERR_INCOMPATIBLEAPIVERSION;
  std::memset(caps, 0, sizeof *caps);
  std::snprintf(caps->lineName, sizeof caps->lineName, "Fairmoor Virtual Modem");
  caps->mediaModes = LINEMEDIAMODE_DATAMODEM;
  caps->lineStates = 0x1FF;
  return 0;
}

const char* defaultlinenumber() {
  const char* own = std::getenv("FAIRMOOR_PHONE");
  return own && *own ? own : "5550100";
}

uint32_t lineopen(LineApp* app, uint32_t device, Line** line, uint32_t version, uintptr_t instance,
                  uint32_t privileges, uint32_t mediaModes, const char* ownNumber) {
  if (!app || !line || device != kVirtualLineDevice || !(mediaModes & LINEMEDIAMODE_DATAMODEM))
    return LINEERR_OPERATIONFAILED;
  if (version != kLineApiVersion) return LINEERR_INCOMPATIBLEAPIVERSION;
  auto* l = new Line;
  l->sink = app->sink;
  l->instance = instance;
  l->privileges = privileges;
  // Only an owner can be called, so only an owner gets a socket under its number and a thread to
  // accept on it.
  if (privileges & LINECALLPRIVILEGE_OWNER) {
    const char* own = ownNumber && *ownNumber ? ownNumber : defaultlinenumber();
    sockaddr_un addr;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool ok = fd >= 0 && socketpath(dialdigits(own), &addr);
    if (ok) {
      // A socket left by a line that ended without closing is taken over.
      ::unlink(addr.sun_path);
      ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 4) == 0 &&
           ::pipe2(l->stopPipe, O_CLOEXEC) == 0;
    }
    struct stat st;
    // When ok is false the address may be unset, and the short circuit keeps it from being read.
    // The inode is noted for lineclose.
    if (!ok || ::stat(addr.sun_path, &st) != 0) {
      if (fd >= 0) ::close(fd);
      if (l->stopPipe[0] >= 0) {
        ::close(l->stopPipe[0]);
        ::close(l->stopPipe[1]);
      }
      delete l;
      return LINEERR_RESOURCEUNAVAIL;
    }
    l->listenFd = fd;
    l->path = addr.sun_path;
    l->inode = st.st_ino;
    // Started last, because the thread reads listenFd and stopPipe without a lock.
    l->accept = linethread([l] { runaccept(l); });
  }
  *line = l;
  return 0;
}

uint32_t lineclose(Line* line) {
  if (!line) return LINEERR_INVALLINEHANDLE;
  // Order matters: tell the thread to stop, wake it if it is parked on the test clock, join it,
  // and only then close the descriptors it polls and delete the line.
  if (line->accept.joinable()) {
    const uint8_t stop = 1;
    if (::write(line->stopPipe[1], &stop, 1) != 1) {
    }
    testclockwait::wake(line);
    jointhread(line->accept);
  }
  if (line->listenFd >= 0) {
    // Only our own socket goes: another line may have taken the number since.
    struct stat st;
    if (::stat(line->path.c_str(), &st) == 0 && st.st_ino == line->inode) ::unlink(line->path.c_str());
    ::close(line->listenFd);
    ::close(line->stopPipe[0]);
    ::close(line->stopPipe[1]);
  }
  {
    std::lock_guard<std::mutex> lk(gCallLock);
    // Calls may outlive their line. Clearing the pointer keeps freeline and linedeallocatecall
    // from touching a deleted one.
    for (auto& [id, c] : gCalls)
      if (c->line == line) c->line = nullptr;
  }
  delete line;
  return 0;
}

// The filter arguments are ignored; only the handle is checked.
uint32_t linesetstatusmessages(Line* line, uint32_t, uint32_t) { return line ? 0 : LINEERR_INVALLINEHANDLE; }

uint32_t linegetdevconfig(uint32_t device, ModemSettings* config) {
  if (device != kVirtualLineDevice || !config) return LINEERR_OPERATIONFAILED;
  std::lock_guard<std::mutex> lk(gFaultLock);
  *config = gDevConfig;
  return 0;
}

uint32_t linesetdevconfig(uint32_t device, const ModemSettings& config) {
  if (device != kVirtualLineDevice) return LINEERR_OPERATIONFAILED;
  std::lock_guard<std::mutex> lk(gFaultLock);
  gDevConfig = config;
  return 0;
}

// Returns a request number at once, and the outcome follows as LINE_REPLY and LINE_CALLSTATE
// events. A number without digits or a refused exchange folder fails right here, before any call
// exists.
int32_t linemakecall(Line* line, linecall* call, const char* number) {
  if (!line || !call) return int32_t(LINEERR_INVALLINEHANDLE);
  const std::string digits = dialdigits(number);
  sockaddr_un addr;
  if (!socketpath(digits, &addr)) return int32_t(LINEERR_INVALADDRESS);
  auto c = newcall(line->sink, line->instance);
  // The mask keeps the number from being negative after a wrap, as it shares the return value with
  // the error codes.
  const int32_t request = gNextRequest.fetch_add(1) & 0x7FFFFFFF;
  *call = c->id;
  // The thread's copy of the pointer keeps the call alive until dialling ends, even if the program
  // deallocates it meanwhile.
  c->dial = linethread([c, digits, request] { rundial(c, digits, request); });
  return request;
}

int32_t lineanswer(linecall call) {
  auto c = findcall(call);
  if (!c) return int32_t(LINEERR_INVALCALLHANDLE);
  int fd;
  {
    std::lock_guard<std::mutex> lk(gCallLock);
    // Only a call still being offered, with its socket still in its own hands, can be answered.
    if (c->state != LINECALLSTATE_OFFERING || c->fd < 0) return int32_t(LINEERR_OPERATIONFAILED);
    fd = c->fd;
  }
  const int32_t request = gNextRequest.fetch_add(1) & 0x7FFFFFFF;
  const uint8_t answer = 'A';
  // The 'A' has to be the first byte on the connection, so it goes out before connect starts the
  // threads that carry data. If the caller is gone, the request number is still returned and the
  // failure comes as a disconnected state.
  if (!sendall(fd, &answer, 1)) {
    setstate(c, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL);
    return request;
  }
  connect(c, fd);
  post(c->sink, c->id, LINE_REPLY, c->instance, uintptr_t(request), 0, 0);
  setstate(c, LINECALLSTATE_CONNECTED, 0);
  return request;
}

int32_t linedrop(linecall call) {
  auto c = findcall(call);
  if (!c) return int32_t(LINEERR_INVALCALLHANDLE);
  // Set before the shutdown below, whose effect wakes the dial thread, so that the thread finds it
  // and leaves without reporting.
  c->cancel = true;
  {
    std::lock_guard<std::mutex> lk(gCallLock);
    // Shut down but not closed: the owner closes the descriptor later. The call itself stays in
    // the table until linedeallocatecall.
    if (c->conn) ::shutdown(c->conn->fd, SHUT_RDWR);
    else if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
  }
  testclockwait::wake(c.get());  // a dial waiting for its answer
  setstate(c, LINECALLSTATE_IDLE, 0);
  return gNextRequest.fetch_add(1) & 0x7FFFFFFF;
}

uint32_t linedeallocatecall(linecall call) {
  std::shared_ptr<Call> c;
  {
    std::lock_guard<std::mutex> lk(gCallLock);
    auto it = gCalls.find(call);
    if (it == gCalls.end()) return LINEERR_INVALCALLHANDLE;
    c = it->second;
    gCalls.erase(it);
    if (c->line && c->line->activeCall == c->id) c->line->activeCall = 0;
    c->cancel = true;
    // A call that never connected is hung up. A connected one is left running, since a port may
    // still share its connection; it ends when the last holder lets go.
    if (!c->conn && c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
  }
  testclockwait::wake(c.get());
  return 0;
}

uint32_t linegetid(Line* line, linecall call, const char* deviceClass, CommPort** port) {
  if (!port || !deviceClass || std::strcmp(deviceClass, "comm/datamodem") != 0) return LINEERR_OPERATIONFAILED;
  // Call 0 asks for the line's own port. It has no connection, so it answers getcommproperties
  // while reads, writes and the other settings fail on it.
  if (call == 0) {
    if (!line) return LINEERR_INVALLINEHANDLE;
    *port = new CommPort;
    return 0;
  }
  auto c = findcall(call);
  if (!c) return LINEERR_INVALCALLHANDLE;
  std::lock_guard<std::mutex> lk(gCallLock);
  if (!c->conn) return LINEERR_OPERATIONFAILED;
  *port = new CommPort{c->conn};
  return 0;
}

// ---- Serial port ----

namespace {
// Time-outs are milliseconds, per byte plus a constant. A multiplier of 10, a constant of 100 and
// 20 bytes make 300 ms, or 300,000 microseconds from now. A total of 0 means no deadline at all.
uint64_t deadlineus(uint32_t multiplier, uint32_t constant, uint32_t size) {
  const uint64_t total = uint64_t(multiplier) * size + constant;
  return total ? microseconds() + total * 1000 : UINT64_MAX;
}
}  // namespace

// Waits until size bytes are there, the deadline passes, the carrier drops or a purge aborts the
// read, then hands over what has come. A time-out is thus a success with fewer bytes, perhaps
// none; got tells how many.
bool commread(CommPort* port, void* buffer, uint32_t size, uint32_t* got) {
  if (got) *got = 0;
  if (!port || !port->conn || (!buffer && size)) return false;
  Conn& c = *port->conn;
  std::unique_lock<std::mutex> lk(c.m);
  const CommTimeouts& t = c.timeouts;
  // An interval of "infinite" with no totals returns at once, as on a real port.
  const bool immediate = t.readIntervalTimeout == 0xFFFFFFFFu && t.readTotalTimeoutMultiplier == 0 &&
                         t.readTotalTimeoutConstant == 0;
  const uint64_t deadline = deadlineus(t.readTotalTimeoutMultiplier, t.readTotalTimeoutConstant, size);
  const uint64_t abort = c.rxAbort;
  while (!immediate && c.rx.size() < size && c.carrier && !c.closing && c.rxAbort == abort) {
    const uint64_t now = microseconds();
    if (now >= deadline) break;
    if (deadline == UINT64_MAX)
      c.cv.waitonce(lk, NO_DEADLINE);
    else
      c.cv.waitonce(lk, deadline);
  }
  const size_t n = std::min<size_t>(size, c.rx.size());
  // Bytes that arrived before the carrier was lost can still be read; failure is reported only
  // once they are used up.
  if (n == 0 && !c.carrier) return false;
  std::copy(c.rx.begin(), c.rx.begin() + long(n), static_cast<uint8_t*>(buffer));
  c.rx.erase(c.rx.begin(), c.rx.begin() + long(n));
  if (got) *got = uint32_t(n);
  lk.unlock();
  // Wakes the receiving thread, which may be waiting for room in rx.
  c.cv.notifyall();
  return true;
}

// Queues the data as one burst and returns without waiting for it to be sent. A time-out or an
// abort returns true with written left at 0, while a lost carrier returns false.
bool commwrite(CommPort* port, const void* data, uint32_t size, uint32_t* written) {
  if (written) *written = 0;
  if (!port || !port->conn || (!data && size)) return false;
  Conn& c = *port->conn;
  std::unique_lock<std::mutex> lk(c.m);
  if (!c.carrier) return false;
  if (size == 0) return true;
  const uint64_t deadline =
      deadlineus(c.timeouts.writeTotalTimeoutMultiplier, c.timeouts.writeTotalTimeoutConstant, size);
  const uint64_t abort = c.txAbort;
  // With a limit of 4096 and 3000 bytes queued, a write of 2000 waits until no more than 2096 are
  // left. An empty queue takes a write of any size, as one larger than the limit would otherwise
  // never fit.
  while (c.txBytes != 0 && c.txBytes + size > c.txLimit && c.carrier && !c.closing && c.txAbort == abort) {
    const uint64_t now = microseconds();
    if (now >= deadline) return true;  // timed out: nothing written
    if (deadline == UINT64_MAX)
      c.cv.waitonce(lk, NO_DEADLINE);
    else
      c.cv.waitonce(lk, deadline);
  }
  if (!c.carrier || c.closing) return false;
  if (c.txAbort != abort) return true;
  Conn::Burst b;
  // The faults are applied here, once per write, so the size of the program's writes decides what
  // a burst is. If everything was dropped, nothing is queued.
  b.bytes = c.Spoil(static_cast<const uint8_t*>(data), size);
  b.releaseUs = microseconds() + uint64_t(c.fault.delayMs) * 1000;
  c.txBytes += b.bytes.size();
  if (!b.bytes.empty()) c.tx.push_back(std::move(b));
  // The sender cannot tell what the line did to the bytes.
  if (written) *written = size;
  lk.unlock();
  c.cv.notifyall();
  return true;
}

// Reading the errors clears them, even when the caller passes no place to store them.
bool clearcommerror(CommPort* port, uint32_t* errors, CommStat* stat) {
  if (!port || !port->conn) return false;
  Conn& c = *port->conn;
  std::lock_guard<std::mutex> lk(c.m);
  if (errors) *errors = c.errors;
  c.errors = 0;
  if (stat) {
    stat->inQue = uint32_t(c.rx.size());
    stat->outQue = uint32_t(c.txBytes);
  }
  return true;
}

bool setcommmask(CommPort* port, uint32_t mask) {
  if (!port || !port->conn) return false;
  Conn& c = *port->conn;
  {
    std::lock_guard<std::mutex> lk(c.m);
    c.mask = mask;
    // Events latched earlier that the new mask leaves out are forgotten.
    c.pending &= mask;
    // Releases a waitcommevent in progress, even if the mask set is the same as before.
    c.maskGen++;
  }
  c.cv.notifyall();
  return true;
}

bool waitcommevent(CommPort* port, uint32_t* events) {
  if (events) *events = 0;
  if (!port || !port->conn) return false;
  Conn& c = *port->conn;
  std::unique_lock<std::mutex> lk(c.m);
  const uint64_t gen = c.maskGen;
  for (;;) {
    // Looked at before the release test, so an event already latched is delivered even if the mask
    // has just changed. The events handed out are cleared and the others stay latched.
    if (c.pending & c.mask) {
      if (events) *events = c.pending & c.mask;
      c.pending &= ~c.mask;
      return true;
    }
    // A release is a success with no events, so callers must check events and not just the result.
    if (c.mask == 0 || c.maskGen != gen) return true;  // released
    if (c.closing) return false;
    c.cv.waitonce(lk, NO_DEADLINE);
  }
}

bool getcommmodemstatus(CommPort* port, uint32_t* status) {
  if (!port || !port->conn || !status) return false;
  std::lock_guard<std::mutex> lk(port->conn->m);
  *status = port->conn->carrier ? MS_RLSD_ON : 0;
  return true;
}

bool purgecomm(CommPort* port, uint32_t flags) {
  if (!port || !port->conn) return false;
  Conn& c = *port->conn;
  {
    std::lock_guard<std::mutex> lk(c.m);
    if (flags & PURGE_RXCLEAR) c.rx.clear();
    if (flags & PURGE_TXCLEAR) {
      // A burst half on the line finishes: a real port cannot take back
      // what has left it either.
      while (c.tx.size() > 1 || (c.tx.size() == 1 && c.tx.front().sent == 0)) {
        // Bursts are taken from the back, and each lowers the count by its unsent bytes alone. The
        // bound keeps the unsigned count from wrapping below 0.
        c.txBytes -= std::min(c.txBytes, c.tx.back().bytes.size() - c.tx.back().sent);
        c.tx.pop_back();
      }
    }
    if (flags & PURGE_RXABORT) c.rxAbort++;
    if (flags & PURGE_TXABORT) c.txAbort++;
  }
  c.cv.notifyall();
  return true;
}

// Sizes of 0 are refused, since a limit of 0 would leave the receiving thread no room to read
// into. Bytes already queued above a smaller limit are kept.
bool setupcomm(CommPort* port, uint32_t inQueue, uint32_t outQueue) {
  if (!port || !port->conn || inQueue == 0 || outQueue == 0) return false;
  std::lock_guard<std::mutex> lk(port->conn->m);
  port->conn->rxLimit = inQueue;
  port->conn->txLimit = outQueue;
  return true;
}

bool setcommtimeouts(CommPort* port, const CommTimeouts& timeouts) {
  if (!port || !port->conn) return false;
  std::lock_guard<std::mutex> lk(port->conn->m);
  port->conn->timeouts = timeouts;
  return true;
}

bool getcommproperties(CommPort* port, CommProperties* properties) {
  if (!port || !properties) return false;
  std::memset(properties, 0, sizeof *properties);
  properties->providerCapabilities = PCF_RLSD;
  properties->modem.modemOptions = kModemOptions;
  properties->modem.maxDteRate = 115200;
  if (port->conn) {
    std::lock_guard<std::mutex> lk(port->conn->m);
    properties->currentRxQueue = uint32_t(port->conn->rxLimit);
    properties->currentTxQueue = uint32_t(port->conn->txLimit);
  }
  return true;
}

bool getcommconfig(CommPort* port, ModemSettings* settings) {
  if (!port || !port->conn || !settings) return false;
  ModemSettings dev;
  linegetdevconfig(kVirtualLineDevice, &dev);
  settings->preferredOptions = dev.preferredOptions;
  settings->negotiatedOptions = dev.preferredOptions & kModemOptions;
  // The rate comes from the connection's own copy of the fault settings, as they were when the
  // call connected.
  settings->negotiatedRate = port->conn->fault.rate;
  return true;
}

// If the call is already deallocated this drops the last hold on the connection, which hangs up
// and joins its threads. No other thread may still be inside a call on this port.
void closecomm(CommPort* port) { delete port; }

// ---- The fault harness ----

void setlinefault(const LineFault& fault) {
  std::lock_guard<std::mutex> lk(gFaultLock);
  gFault = fault;
  // Keeps currentfault from reading the environment later and overwriting these settings.
  gFaultSet = true;
}

// Reads items such as "corrupt=0.1,per=byte,drop=2". Here corruption and the per-byte mode are
// taken and the drop is passed over, being above 1. Fields not named keep their values, and the
// result is true if at least one item was taken.
bool parselinefault(const char* text, LineFault* fault) {
  if (!text || !fault) return false;
  bool any = false;
  std::string s(text);
  size_t pos = 0;
  // After the last item pos is one past the size, which ends the loop. An empty text goes round
  // once, finds no '=' and yields false.
  while (pos <= s.size()) {
    size_t end = s.find(',', pos);
    if (end == std::string::npos) end = s.size();
    const std::string item = s.substr(pos, end - pos);
    pos = end + 1;
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    char* stop = nullptr;
    const double v = std::strtod(value.c_str(), &stop);
    // The whole value must be a number, so "5ms" is refused, as are negative, infinite and NaN
    // values.
    const bool number = !value.empty() && stop && *stop == 0 && std::isfinite(v) && v >= 0;
    if (key == "per" && (value == "byte" || value == "burst")) {
      fault->perByte = value == "byte";
      any = true;
      continue;
    }
    if (!number) continue;
    if (key == "corrupt" && v <= 1) fault->corrupt = v;
    else if (key == "drop" && v <= 1) fault->drop = v;
    else if (key == "ber" && v <= 1) fault->ber = v;
    else if (key == "delay" && v <= 60000) fault->delayMs = uint32_t(v);
    else if (key == "throttle") fault->throttle = v != 0;
    else if (key == "rate" && v <= 1e9) fault->rate = uint32_t(v);
    else if (key == "seed") fault->seed = uint64_t(v);
    else continue;
    any = true;
  }
  return any;
}

// Read by a dial once its connection to the number is made; calls already ringing keep their
// deadline.
void setlineringtime(uint32_t ms) {
  std::lock_guard<std::mutex> lk(gFaultLock);
  gRingMs = ms;
}

// Totals over all connections of the process. The four are read one after another, so while lines
// are busy they need not belong to the same moment.
LineFaultCounts linefaultcounts() { return {gBursts.load(), gCorrupted.load(), gDropped.load(), gFlipped.load()}; }

}  // namespace os
