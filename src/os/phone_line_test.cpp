/*
 * Exercises the phone line end to end in one process: a host and a caller open lines on the same
 * LineApp and meet through a Unix socket, named after the dialled number, in a temporary exchange
 * folder. Line events come to Callback through the test thread's message queue, so the host
 * answers only while a test pumps it with PumpUntil; an Ear keeps what its line heard. Once
 * connected, bytes pass between two CommPorts, read by polling or after a comm event. Fault, ring
 * time and environment settings belong to the process, so SetUp sets them afresh. Ports are closed
 * first, then calls freed, then lines closed.
 */
#include "os/phone_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/support/temp_dir.h"
#include "os/time.h"
#include "os/window.h"

namespace {

// What the callback heard, in order.
struct Heard {
  // For LINE_CALLSTATE, device carries the call's handle, p1 the state and p2 its mode; for
  // LINE_REPLY, p2 carries the result.
  uint32_t device, message;
  uintptr_t p1, p2;
};

// A line gets its Ear's address as the callback instance, so the Ear must live until that line is
// closed. The mutex guards events.
struct Ear {
  std::mutex m;
  std::vector<Heard> events;
  bool answer = true;
  os::linecall answered = 0;
};
void Callback(uint32_t device, uint32_t message, uintptr_t instance, uintptr_t p1, uintptr_t p2, uintptr_t) {
  Ear* ear = reinterpret_cast<Ear*>(instance);
  {
    std::lock_guard<std::mutex> lk(ear->m);
    ear->events.push_back({device, message, p1, p2});
  }
  // The answer is given after the lock is released, so a callback made during lineanswer would not
  // find the mutex already held. With answer false the offering is still recorded, but the phone
  // rings on.
  if (message == os::LINE_CALLSTATE && p1 == os::LINECALLSTATE_OFFERING && ear->answer) {
    ear->answered = device;
    os::lineanswer(device);
  }
}

// Pumps the calling thread's queue (where line events arrive) until the
// ear has heard the call state, or 5 s pass.
bool PumpUntil(Ear& ear, uint32_t state, uintptr_t mode = 0, uint32_t ms = 5000) {
  const uint32_t start = os::ticks();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
  // gives 32 ms.
  while (os::ticks() - start < ms) {
    os::Msg m;
    while (os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) os::dispatchmessage(&m);
    {
      std::lock_guard<std::mutex> lk(ear.m);
      // The search starts at the oldest event, so a state heard before this wait began also
      // counts. Mode 0 accepts any mode.
      for (const Heard& h : ear.events)
        if (h.message == os::LINE_CALLSTATE && h.p1 == state && (mode == 0 || h.p2 == mode)) return true;
    }
    os::waitmessage(5);
  }
  return false;
}

// A reply is an error when p2 is negative as a signed 32-bit number: 0x80000001 counts, 1 does
// not. It looks at each reply the ear has heard since its events were last cleared.
bool HeardReplyError(Ear& ear) {
  std::lock_guard<std::mutex> lk(ear.m);
  for (const Heard& h : ear.events)
    if (h.message == os::LINE_REPLY && (h.p2 & 0x80000000u)) return true;
  return false;
}

class PhoneLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of the test's own keeps its numbers apart from those of other tests and of a real
    // exchange.
    setenv("FAIRMOOR_EXCHANGE", dir_.path().c_str(), 1);
    // The number is reduced to its digits: the tests reach this host by "(555) 0102" and by
    // "5550102", and its socket is named 5550102.
    setenv("FAIRMOOR_PHONE", "555-0102", 1);
    os::setlinefault(os::LineFault{});
    // Far longer than PumpUntil's 5 s, so a call does not stop ringing while a test still waits
    // for it. It also undoes the short ring time another test sets.
    os::setlineringtime(30000);
    ASSERT_EQ(os::lineinitialize(&app_, Callback, &devices_), 0u);
    ASSERT_EQ(devices_, 1u);
  }
  void TearDown() override {
    os::lineshutdown(app_);
    os::setlinefault(os::LineFault{});
  }
  // An owner line is offered incoming calls; the other kind is used here for dialling out. The
  // result is checked with EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  os::Line* Open(Ear& ear, bool owner) {
    os::Line* line = nullptr;
    EXPECT_EQ(os::lineopen(app_, 0, &line, os::kLineApiVersion, reinterpret_cast<uintptr_t>(&ear),
                           owner ? os::LINECALLPRIVILEGE_OWNER : os::LINECALLPRIVILEGE_NONE,
                           os::LINEMEDIAMODE_DATAMODEM),
              0u);
    return line;
  }
  // Host and caller connected, with both ports.
  void Connect(os::CommPort** hostPort, os::CommPort** callerPort) {
    // One test connects several times with the same ears; a CONNECTED left from the last call
    // would end the waits below at once.
    for (Ear* ear : {&hostEar_, &callerEar_}) {
      std::lock_guard<std::mutex> lk(ear->m);
      ear->events.clear();
      ear->answered = 0;
    }
    // The host opens first, so that its number is there to be reached when the caller dials.
    host_ = Open(hostEar_, true);
    caller_ = Open(callerEar_, false);
    // A positive result means the request was taken, not that anyone answered; the outcome comes
    // later as a call state.
    ASSERT_GT(os::linemakecall(caller_, &call_, "(555) 0102"), 0);
    // Both lines' events arrive in this thread's queue, so waiting for the caller also delivers
    // the host's offering, and Callback answers it in this loop.
    ASSERT_TRUE(PumpUntil(callerEar_, os::LINECALLSTATE_CONNECTED));
    ASSERT_TRUE(PumpUntil(hostEar_, os::LINECALLSTATE_CONNECTED));
    ASSERT_EQ(os::linegetid(caller_, call_, "comm/datamodem", callerPort), 0u);
    // The host never dialled, so its call handle is the one Callback stored on answering.
    ASSERT_EQ(os::linegetid(host_, hostEar_.answered, "comm/datamodem", hostPort), 0u);
  }
  // Frees the calls before the lines they belong to, and skips what was never opened.
  // hostEar_.answered keeps its value here; the next Connect zeroes it.
  void Hangup() {
    if (call_) os::linedeallocatecall(call_);
    if (hostEar_.answered) os::linedeallocatecall(hostEar_.answered);
    if (caller_) os::lineclose(caller_);
    if (host_) os::lineclose(host_);
    caller_ = host_ = nullptr;
    call_ = 0;
  }
  // Reads exactly n bytes within 5 s.
  static std::vector<uint8_t> ReadN(os::CommPort* port, size_t n) {
    // On a timeout the result is shorter than n, so callers compare its size or contents. With n
    // of 0 it returns at once and reads nothing.
    std::vector<uint8_t> out;
    const uint32_t start = os::ticks();
    while (out.size() < n && os::ticks() - start < 5000) {
      os::CommStat st{};
      uint32_t errors = 0;
      EXPECT_TRUE(os::clearcommerror(port, &errors, &st));
      if (st.inQue == 0) {
        os::sleepms(1);
        continue;
      }
      // Asking for no more than is queued keeps commread from waiting for bytes, so the 5 s limit
      // holds. Bytes beyond n stay queued: with n 12, 8 already read and 20 waiting, it takes 4
      // and leaves 16.
      std::vector<uint8_t> b(std::min<size_t>(st.inQue, n - out.size()));
      uint32_t got = 0;
      EXPECT_TRUE(os::commread(port, b.data(), uint32_t(b.size()), &got));
      out.insert(out.end(), b.begin(), b.begin() + got);
    }
    return out;
  }

  fmtest::TempDir dir_{"fm-exchange"};
  os::LineApp* app_ = nullptr;
  uint32_t devices_ = 0;
  // Fixture members, so they still exist when TearDown shuts the lines down.
  Ear hostEar_, callerEar_;
  os::Line* host_ = nullptr;
  os::Line* caller_ = nullptr;
  os::linecall call_ = 0;
};

TEST_F(PhoneLine, TheDeviceIsADataModemOfVersionOnePointFour) {
  uint32_t version = 0;
  // The high word is the major version and the low word the minor: 0x10004 is 1.4. The lowest and
  // highest versions asked for are the same, so the answer can be no other.
  EXPECT_EQ(os::linenegotiateapiversion(app_, 0, 0x10004, 0x10004, &version), 0u);
  EXPECT_EQ(version, 0x10004u);
  EXPECT_NE(os::linenegotiateapiversion(app_, 0, 0x20000, 0x20000, &version), 0u);
  os::LineDevCaps caps{};
  ASSERT_EQ(os::linegetdevcaps(app_, 0, 0x10004, &caps), 0u);
  EXPECT_TRUE(caps.mediaModes & os::LINEMEDIAMODE_DATAMODEM);
  EXPECT_GT(std::strlen(caps.lineName), 0u);
  // SetUp found one device, numbered 0, so 1 is out of range.
  EXPECT_NE(os::linegetdevcaps(app_, 1, 0x10004, &caps), 0u);
}

TEST_F(PhoneLine, ADialledLineRingsAnswersAndCarriesBytesBothWays) {
  os::CommPort *host = nullptr, *caller = nullptr;
  Connect(&host, &caller);
  {
    std::lock_guard<std::mutex> lk(hostEar_.m);
    ASSERT_FALSE(hostEar_.events.empty());
    EXPECT_EQ(hostEar_.events.front().p1, os::LINECALLSTATE_OFFERING);
  }
  // Set before the caller writes, so that the arrival counts as an event. EV_RLSD is used at the
  // end, when the carrier goes.
  ASSERT_TRUE(os::setcommmask(host, os::EV_RXCHAR | os::EV_RLSD));
  const char hello[] = "hello, host";
  uint32_t written = 0;
  // sizeof takes the closing zero too: 11 characters and 1 make 12 bytes, and the comparison below
  // covers all 12.
  ASSERT_TRUE(os::commwrite(caller, hello, sizeof hello, &written));
  EXPECT_EQ(written, sizeof hello);
  uint32_t events = 0;
  ASSERT_TRUE(os::waitcommevent(host, &events));
  EXPECT_TRUE(events & os::EV_RXCHAR);
  std::vector<uint8_t> got = ReadN(host, sizeof hello);
  EXPECT_EQ(std::string(got.begin(), got.end()), std::string(hello, sizeof hello));

  std::vector<uint8_t> big(20000);
  // As 7 is odd, the pattern repeats only after 256 bytes (byte 37 is 259 - 256 = 3), so lost or
  // swapped bytes show up in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
  ASSERT_TRUE(os::setupcomm(caller, 8192, 8192));
  // Bigger than the output buffer: the write waits while the line carries it.
  std::thread reader([&] { got = ReadN(caller, big.size()); });
  // The result is only kept here and asserted after the join: an ASSERT that returned while the
  // thread was still joinable would end the program.
  const bool wrote = os::commwrite(host, big.data(), uint32_t(big.size()), &written);
  reader.join();
  ASSERT_TRUE(wrote);
  EXPECT_EQ(got, big);

  uint32_t status = 0;
  ASSERT_TRUE(os::getcommmodemstatus(host, &status));
  EXPECT_EQ(status, os::MS_RLSD_ON);
  os::ModemSettings settings{};
  ASSERT_TRUE(os::getcommconfig(host, &settings));
  EXPECT_EQ(settings.negotiatedRate, os::kDefaultLineRate);
  os::CommProperties props{};
  ASSERT_TRUE(os::getcommproperties(host, &props));
  EXPECT_TRUE(props.providerCapabilities & os::PCF_RLSD);
  EXPECT_TRUE(props.modem.modemOptions & os::MDM_ERROR_CONTROL);

  // The caller hangs up: the host's carrier goes, its event says so, and
  // its line hears the disconnection.
  os::linedrop(call_);
  ASSERT_TRUE(os::waitcommevent(host, &events));
  // The wait above does not look at which event came, so the status itself is polled until the
  // carrier bit has gone.
  const uint32_t start = os::ticks();
  while (os::getcommmodemstatus(host, &status) && status != 0 && os::ticks() - start < 5000) os::sleepms(1);
  EXPECT_EQ(status, 0u);
  EXPECT_TRUE(PumpUntil(hostEar_, os::LINECALLSTATE_DISCONNECTED));
  EXPECT_FALSE(os::commwrite(host, hello, sizeof hello, &written));
  os::closecomm(host);
  os::closecomm(caller);
  Hangup();
}

TEST_F(PhoneLine, AZeroMaskReleasesAWaitAndPurgeEmptiesTheInput) {
  os::CommPort *host = nullptr, *caller = nullptr;
  Connect(&host, &caller);
  ASSERT_TRUE(os::setcommmask(host, os::EV_RXCHAR));
  std::atomic<bool> back{false};
  // Neither 0 nor a masked event, so the 0 checked below must have been written by the released
  // wait.
  uint32_t events = 99;
  std::thread waiter([&] {
    os::waitcommevent(host, &events);
    back = true;
  });
  // Gives the waiter time to enter its wait; that it is not back shows the wait really blocks.
  os::sleepms(20);
  EXPECT_FALSE(back.load());
  os::setcommmask(host, 0);
  waiter.join();
  EXPECT_EQ(events, 0u);

  uint32_t written = 0;
  ASSERT_TRUE(os::commwrite(caller, "abcdef", 6, &written));
  ReadN(host, 0);
  // The queue length is polled rather than read with ReadN, which would take out the very bytes
  // the purge is to clear.
  const uint32_t start = os::ticks();
  os::CommStat st{};
  uint32_t errors = 0;
  while (os::clearcommerror(host, &errors, &st) && st.inQue < 6 && os::ticks() - start < 5000) os::sleepms(1);
  EXPECT_EQ(st.inQue, 6u);
  ASSERT_TRUE(os::purgecomm(host, os::PURGE_RXCLEAR));
  ASSERT_TRUE(os::clearcommerror(host, &errors, &st));
  EXPECT_EQ(st.inQue, 0u);
  os::closecomm(host);
  os::closecomm(caller);
  Hangup();
}

TEST_F(PhoneLine, BusyNoAnswerAndRefusedCalls) {
  os::CommPort *host = nullptr, *caller = nullptr;
  Connect(&host, &caller);
  // A line in a call is busy.
  Ear secondEar;
  // Not an owner, so it does not answer calls on the number; it stays open for the four dials of
  // this test.
  os::Line* second = Open(secondEar, false);
  os::linecall call2 = 0;
  ASSERT_GT(os::linemakecall(second, &call2, "5550102"), 0);
  EXPECT_TRUE(PumpUntil(secondEar, os::LINECALLSTATE_BUSY));
  os::linedeallocatecall(call2);
  os::closecomm(host);
  os::closecomm(caller);
  Hangup();

  // Nobody answers.
  os::setlineringtime(150);
  hostEar_.answer = false;
  host_ = Open(hostEar_, true);
  os::linecall call3 = 0;
  ASSERT_GT(os::linemakecall(second, &call3, "5550102"), 0);
  EXPECT_TRUE(PumpUntil(secondEar, os::LINECALLSTATE_DISCONNECTED, os::LINEDISCONNECTMODE_NOANSWER));
  EXPECT_TRUE(PumpUntil(hostEar_, os::LINECALLSTATE_OFFERING));
  os::linedeallocatecall(call3);
  os::lineclose(host_);
  host_ = nullptr;

  // Nobody listens on the number: the dial is made, and the network cannot
  // reach the number; the request itself did not fail (that would be the
  // modem's fault).
  os::linecall call4 = 0;
  ASSERT_GT(os::linemakecall(second, &call4, "5550199"), 0);
  // The no-answer disconnection is still among secondEar's events, so the mode is what tells this
  // one from it.
  EXPECT_TRUE(PumpUntil(secondEar, os::LINECALLSTATE_DISCONNECTED, os::LINEDISCONNECTMODE_UNREACHABLE));
  EXPECT_FALSE(HeardReplyError(secondEar));
  os::linedeallocatecall(call4);
  // A number that is no number is refused at once.
  os::linecall call5 = 0;
  // A number becomes a file name in the exchange folder, so text that is a path must not get
  // through. Unlike a busy or unreachable number, it fails in the request itself, and there is no
  // call to free.
  EXPECT_LT(os::linemakecall(second, &call5, "../../etc"), 0);
  // Closed while secondEar still exists, as the line holds its address.
  os::lineclose(second);
}

// A host killed in a game never closes its line: its number's socket stays
// in the exchange with nobody behind it. A dial meanwhile cannot reach it,
// as a number nobody holds, and the next host on that number takes it over
// and is called as on a clean exchange.
TEST_F(PhoneLine, ANumberLeftByAKilledHostIsTakenByTheNextOne) {
  const std::string path = dir_.path() + "/5550102";
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path has a fixed size; strictly less leaves room for the closing zero that the copy
    // below includes.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // bind makes the file, and closing the descriptor does not remove it: a later connect finds
    // the name but is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    ::close(fd);  // as the kill leaves it: the name stays
  }
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);

  Ear ear;
  os::Line* early = Open(ear, false);
  os::linecall call = 0;
  ASSERT_GT(os::linemakecall(early, &call, "5550102"), 0);
  EXPECT_TRUE(PumpUntil(ear, os::LINECALLSTATE_DISCONNECTED, os::LINEDISCONNECTMODE_UNREACHABLE));
  os::linedeallocatecall(call);
  os::lineclose(early);

  os::CommPort *host = nullptr, *caller = nullptr;
  Connect(&host, &caller);
  // A failed ASSERT inside Connect leaves only Connect, so the ports are checked before they are
  // used.
  ASSERT_TRUE(host && caller);
  const char hello[] = "again";
  uint32_t written = 0;
  ASSERT_TRUE(os::commwrite(caller, hello, sizeof hello, &written));
  const std::vector<uint8_t> got = ReadN(host, sizeof hello);
  EXPECT_EQ(std::string(got.begin(), got.end()), std::string(hello, sizeof hello));
  os::closecomm(host);
  os::closecomm(caller);
  Hangup();
  // The host's close takes its number away again.
  EXPECT_NE(::stat(path.c_str(), &st), 0);
}

// The exchange must be this user's own and closed to everyone else: another
// user who could write or search it could plant a number's socket, answer
// the call and hear all of it.
TEST_F(PhoneLine, AnExchangeFolderOthersMayUseIsRefused) {
  const std::string base = dir_.path();
  // Plants a listening socket at the path and returns its descriptor, which the caller closes. It
  // does not block, so the later accept returns at once when nobody has dialled.
  auto squat = [](const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path;
    EXPECT_EQ(::listen(fd, 4), 0);
    return fd;
  };
  // make builds the folder in the state its name tells. The rows open to others use chmod because
  // mkdir's mode is cut down by the umask.
  struct Row {
    const char* name;
    std::function<bool(const std::string&)> make;  // false: not possible here
    bool usable;
  } rows[] = {
      {"missing (made 0700)", [](const std::string&) { return true; }, true},
      {"this user's, 0700", [](const std::string& f) { return ::mkdir(f.c_str(), 0700) == 0; }, true},
      {"others may search it", [](const std::string& f) { return ::mkdir(f.c_str(), 0700) == 0 && ::chmod(f.c_str(), 0711) == 0; }, false},
      {"others may write it", [](const std::string& f) { return ::mkdir(f.c_str(), 0700) == 0 && ::chmod(f.c_str(), 0777) == 0; }, false},
      {"a link to a good folder",
       [&](const std::string& f) { return ::mkdir((f + ".real").c_str(), 0700) == 0 && ::symlink((f + ".real").c_str(), f.c_str()) == 0; },
       false},
      {"a file", [](const std::string& f) { return std::fclose(std::fopen(f.c_str(), "w")) == 0; }, false},
      // Only where this test may give a folder away (it runs as root), to
      // a user it is not (it may itself run as nobody).
      {"another user's",
       [](const std::string& f) {
         const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
         return ::mkdir(f.c_str(), 0700) == 0 && ::chown(f.c_str(), other, other) == 0;
       },
       false},
  };
  int n = 0;
  for (const Row& row : rows) {
    // A new folder for each row, skipped ones included, so that nothing left by one row affects
    // the next.
    const std::string folder = base + "/exchange" + std::to_string(n++);
    if (!row.make(folder)) {
      std::printf("skipped: %s\n", row.name);
      continue;
    }
    // Changed after lineinitialize, so this test needs the folder to be looked up when a line is
    // opened or a call made, not once at the start.
    setenv("FAIRMOOR_EXCHANGE", folder.c_str(), 1);
    Ear ear;
    os::Line* line = nullptr;
    const uint32_t opened = os::lineopen(app_, 0, &line, os::kLineApiVersion, reinterpret_cast<uintptr_t>(&ear),
                                         os::LINECALLPRIVILEGE_OWNER, os::LINEMEDIAMODE_DATAMODEM);
    EXPECT_EQ(opened == 0, row.usable) << row.name;
    if (line) os::lineclose(line);
    // A socket planted under the number is never dialled.
    int planted = -1;
    struct stat st{};
    // lstat does not follow a link, so the linked folder is not taken for a directory. That leaves
    // the refused folders this user owns: those that others may search or write.
    if (!row.usable && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
      planted = squat(folder + "/5550102");
    Ear callerEar;
    // A line that does not listen opens even where the folder is refused; the refusal comes with
    // the dial.
    os::Line* caller = Open(callerEar, false);
    os::linecall call = 0;
    const int32_t request = os::linemakecall(caller, &call, "5550102");
    if (row.usable) {
      EXPECT_GT(request, 0) << row.name;
      struct stat made{};
      // Holds for the missing folder too, which the line must have made itself with mode 0700.
      ASSERT_EQ(::lstat(folder.c_str(), &made), 0);
      EXPECT_EQ(made.st_mode & 0777, 0700u) << row.name;
    } else {
      EXPECT_LT(request, 0) << row.name;
    }
    if (planted >= 0) {
      // Time for a wrongly made connection to arrive before accept looks for one.
      os::sleepms(50);
      EXPECT_LT(::accept(planted, nullptr, nullptr), 0) << row.name << ": the planted socket was dialled";
      ::close(planted);
    }
    if (call) os::linedeallocatecall(call);
    os::lineclose(caller);
  }
  setenv("FAIRMOOR_EXCHANGE", base.c_str(), 1);
}

TEST_F(PhoneLine, TheFaultTextIsParsed) {
  struct Case {
    const char* text;
    bool understood;
    double corrupt, drop, ber;
    uint32_t delay;
    bool perByte, throttle;
    uint32_t rate;
  } cases[] = {
      {"corrupt=0.01,drop=0.05,ber=1e-5", true, 0.01, 0.05, 1e-5, 0, false, false, 28800},
      {"per=byte,delay=20,throttle=1,rate=9600", true, 0, 0, 0, 20, true, true, 9600},
      {"rate=0", true, 0, 0, 0, 0, false, false, 0},
      {"corrupt=2,drop=-1,ber=x,delay=", false, 0, 0, 0, 0, false, false, 28800},
      {"", false, 0, 0, 0, 0, false, false, 28800},
  };
  for (const Case& c : cases) {
    // A fresh LineFault for each text, so a field the text does not set must show its default: the
    // rate stays 28800 unless it is named. Values out of range, not numbers or left empty make the
    // text not understood and leave their fields alone, while a rate of 0 is accepted.
    os::LineFault f;
    EXPECT_EQ(os::parselinefault(c.text, &f), c.understood) << c.text;
    EXPECT_DOUBLE_EQ(f.corrupt, c.corrupt) << c.text;
    EXPECT_DOUBLE_EQ(f.drop, c.drop) << c.text;
    EXPECT_DOUBLE_EQ(f.ber, c.ber) << c.text;
    EXPECT_EQ(f.delayMs, c.delay) << c.text;
    EXPECT_EQ(f.perByte, c.perByte) << c.text;
    EXPECT_EQ(f.throttle, c.throttle) << c.text;
    EXPECT_EQ(f.rate, c.rate) << c.text;
  }
}

// Ten bursts of 1,000 bytes (burst k all k) through a line with the
// fault; the caller hangs up once its output has left, and the host reads
// to the end of the call.
TEST_F(PhoneLine, TheHarnessSpoilsBurstsAndBytesAsAsked) {
  os::LineFault corruptAll;
  corruptAll.corrupt = 1;
  os::LineFault dropAll;
  dropAll.drop = 1;
  os::LineFault perByte;
  perByte.perByte = true;
  perByte.corrupt = 0.01;
  // The clean line comes first and shows that the bytes arrive whole without a fault. In the
  // others corrupt and drop are a chance: 1 hits each burst, and 0.01 with perByte hits about one
  // byte in a hundred.
  for (const os::LineFault& fault : {os::LineFault{}, corruptAll, dropAll, perByte}) {
    os::setlinefault(fault);
    os::CommPort *host = nullptr, *caller = nullptr;
    Connect(&host, &caller);
    for (int burst = 1; burst <= 10; ++burst) {
      std::vector<uint8_t> bytes(1000, uint8_t(burst));
      uint32_t written = 0;
      ASSERT_TRUE(os::commwrite(caller, bytes.data(), uint32_t(bytes.size()), &written));
      EXPECT_EQ(written, bytes.size());
    }
    os::CommStat st{};
    uint32_t errors = 0;
    while (os::clearcommerror(caller, &errors, &st) && st.outQue > 0) os::sleepms(1);
    os::linedrop(call_);
    std::vector<uint8_t> got;
    for (;;) {
      uint8_t b[4096];
      uint32_t n = 0;
      if (!os::commread(host, b, sizeof b, &n)) break;  // the carrier is gone and nothing is left
      got.insert(got.end(), b, b + n);
    }
    if (fault.drop == 1) {
      // Every burst cut short, the rest of it in order.
      EXPECT_LT(got.size(), 10000u);
      size_t run = 0;
      for (size_t i = 0; i < got.size(); ++i) {
        // Each burst has its own value, so a run of equal bytes is what is left of one burst. If
        // burst 3 lost 200 bytes, its run would end at 800; a run of 1000 would be a burst that
        // lost nothing.
        run = (i > 0 && got[i] == got[i - 1]) ? run + 1 : 1;
        EXPECT_LT(run, 1000u);
        if (i > 0) {
          EXPECT_GE(got[i], got[i - 1]);
        }
      }
    } else {
      // Corruption changes bytes but not their number, and the indexing below relies on all 10,000
      // being there.
      ASSERT_EQ(got.size(), 10000u);
      int changedBursts = 0, changedBytes = 0;
      for (int burst = 0; burst < 10; ++burst) {
        int diff = 0;
        // Counts the bytes that differ from what was sent: for burst 2 and i 5, got[2005] should
        // be 3.
        for (int i = 0; i < 1000; ++i) diff += got[size_t(burst * 1000 + i)] != uint8_t(burst + 1);
        changedBursts += diff > 0;
        changedBytes += diff;
        if (fault.corrupt == 1) {
          EXPECT_EQ(diff, 1);  // one byte of every burst
        }
      }
      if (fault.corrupt == 0) {
        EXPECT_EQ(changedBytes, 0);
      }
      if (fault.perByte) {
        // 1 % of 10,000 bytes: about 100, in most bursts.
        EXPECT_GT(changedBytes, 40);
        EXPECT_LT(changedBytes, 200);
        EXPECT_GE(changedBursts, 8);
      }
    }
    os::closecomm(host);
    os::closecomm(caller);
    Hangup();
  }
}

TEST_F(PhoneLine, BitErrorsComeAtTheirRateAndThrottlingHoldsTheRate) {
  os::LineFault f;
  f.ber = 1e-3;
  f.seed = 11;
  f.throttle = true;
  // Ten bits on the line for each byte, so 576,000 / 10 = 57,600.
  f.rate = 576000;  // 57,600 bytes a second
  os::setlinefault(f);
  os::CommPort *host = nullptr, *caller = nullptr;
  Connect(&host, &caller);
  // The counts run on through the process, so the test compares a difference and not the total.
  const auto before = os::linefaultcounts();
  // In zeros each set bit that arrives is a flipped one, so counting ones counts the errors.
  std::vector<uint8_t> zeros(5760, 0);
  uint32_t written = 0;
  // Taken before the write, so that the time covers the whole passage of the bytes.
  const uint64_t start = os::microseconds();
  ASSERT_TRUE(os::commwrite(caller, zeros.data(), uint32_t(zeros.size()), &written));
  // The bytes wait in the output queue while the line carries them.
  os::CommStat st{};
  uint32_t errors = 0;
  os::clearcommerror(caller, &errors, &st);
  EXPECT_GT(st.outQue, 0u);
  std::vector<uint8_t> got = ReadN(host, zeros.size());
  const uint64_t took = os::microseconds() - start;
  ASSERT_EQ(got.size(), zeros.size());
  // 5,760 bytes at 57,600 a second: not before 100 ms.
  EXPECT_GE(took, 95000u);
  int flipped = 0;
  for (uint8_t b : got) flipped += __builtin_popcount(b);
  EXPECT_EQ(uint64_t(flipped), os::linefaultcounts().flippedBits - before.flippedBits);
  // 46,080 bits at 1e-3: about 46.
  EXPECT_GT(flipped, 15);
  EXPECT_LT(flipped, 100);
  os::closecomm(host);
  os::closecomm(caller);
  Hangup();
}

}  // namespace
