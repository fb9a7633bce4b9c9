// The LAN's broadcast routes as the machine's interfaces give them, each
// case on a network of its own: a child process in new network (and, where
// it is not root, user) namespaces, with loopback up or down and tap
// interfaces made and addressed through the kernel's plain ioctls. Where
// the system allows no such namespace or no tap device, the test says so
// and skips.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/socket.h"

namespace os {
namespace {

// An interface of the case's network: a tap device with an IPv4 address
// and prefix; broadcast "" keeps the one the kernel gives, "none" clears
// it (as ip addr add without brd leaves an interface), else the address.
struct Interface {
  const char* address;
  int prefix;
  const char* broadcast;
};

struct Network {
  bool loopbackUp;
  std::vector<Interface> interfaces;
  const char* instanceAddress;  // FAIRMOOR_ADDR, or null
};

// What the case's child reports: "skip: why", or the routes found, one
// "address broadcast" pair a line, dotted.
constexpr int kSkipStatus = 77;

std::string Dotted(uint32_t hostOrder) {
  in_addr a{};
  a.s_addr = htonl(hostOrder);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

bool WriteMap(const char* file, const std::string& text) {
  const int fd = ::open(file, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ::close(fd);
  return ok;
}

// A network namespace of the child's own: as root directly, else inside a
// user namespace of its own where it is root.
bool OwnNetwork() {
  if (unshare(CLONE_NEWNET) == 0) return true;
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
  WriteMap("/proc/self/setgroups", "deny");
  return WriteMap("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         WriteMap("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

bool SetAddress(int s, const char* name, unsigned long request, const char* dotted) {
  ifreq r{};
  std::snprintf(r.ifr_name, IFNAMSIZ, "%s", name);
  auto* a = reinterpret_cast<sockaddr_in*>(&r.ifr_addr);
  a->sin_family = AF_INET;
  if (inet_pton(AF_INET, dotted, &a->sin_addr) != 1) return false;
  return ioctl(s, request, &r) == 0;
}

bool Up(int s, const char* name) {
  ifreq r{};
  std::snprintf(r.ifr_name, IFNAMSIZ, "%s", name);
  if (ioctl(s, SIOCGIFFLAGS, &r) != 0) return false;
  r.ifr_flags = short(r.ifr_flags | IFF_UP);
  return ioctl(s, SIOCSIFFLAGS, &r) == 0;
}

// In the child: builds the network, writes what it found to fd, and ends.
[[noreturn]] void Child(const Network& net, int fd) {
  auto say = [fd](const std::string& text) { (void)!::write(fd, text.data(), text.size()); };
  if (!OwnNetwork()) {
    say("skip: no network namespace may be made here");
    _exit(kSkipStatus);
  }
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0 || (net.loopbackUp && !Up(s, "lo"))) {
    say("skip: loopback cannot be brought up");
    _exit(kSkipStatus);
  }
  std::vector<int> taps;  // held open: a tap goes with its descriptor
  for (size_t i = 0; i < net.interfaces.size(); ++i) {
    const Interface& f = net.interfaces[i];
    const std::string name = "fmtap" + std::to_string(i);
    const int tap = ::open("/dev/net/tun", O_RDWR);
    ifreq r{};
    std::snprintf(r.ifr_name, IFNAMSIZ, "%s", name.c_str());
    r.ifr_flags = IFF_TAP | IFF_NO_PI;
    if (tap < 0 || ioctl(tap, TUNSETIFF, &r) != 0) {
      say("skip: no tap device may be made here");
      _exit(kSkipStatus);
    }
    taps.push_back(tap);
    const uint32_t mask = f.prefix ? ~uint32_t(0) << (32 - f.prefix) : 0;
    bool ok = SetAddress(s, name.c_str(), SIOCSIFADDR, f.address) &&
              SetAddress(s, name.c_str(), SIOCSIFNETMASK, Dotted(mask).c_str());
    if (ok && std::strcmp(f.broadcast, "none") == 0) ok = SetAddress(s, name.c_str(), SIOCSIFBRDADDR, "0.0.0.0");
    else if (ok && *f.broadcast) ok = SetAddress(s, name.c_str(), SIOCSIFBRDADDR, f.broadcast);
    if (!ok || !Up(s, name.c_str())) {
      say("skip: the tap device cannot be addressed here");
      _exit(kSkipStatus);
    }
  }
  if (net.instanceAddress) setenv("FAIRMOOR_ADDR", net.instanceAddress, 1);
  else unsetenv("FAIRMOOR_ADDR");
  BroadcastRoute routes[4];
  const int n = getbroadcastroutes(routes, 4);
  std::string found;
  for (int i = 0; i < n; ++i) found += Dotted(routes[i].address) + " " + Dotted(routes[i].broadcast) + "\n";
  say(found);
  _exit(0);
}

// The routes of the network (or "skip: ..."); the child's output.
std::string RoutesOn(const Network& net, bool* skipped) {
  int out[2];
  if (pipe(out) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(out[0]);
    Child(net, out[1]);
  }
  ::close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  ::close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  *skipped = WIFEXITED(status) && WEXITSTATUS(status) == kSkipStatus;
  return text;
}

TEST(BroadcastRoutes, EachNetworkOfTheMachineIsReachedAtItsBroadcastAddress) {
  struct Row {
    const char* name;
    Network net;
    const char* routes;
  };
  const Row rows[] = {
      {"no network at all (loopback down)", {false, {}, nullptr}, ""},
      {"loopback alone", {true, {}, nullptr}, "127.0.0.1 127.255.255.255\n"},
      {"one network with the kernel's broadcast address", {true, {{"10.85.0.1", 24, ""}}, nullptr},
       "10.85.0.1 10.85.0.255\n"},
      {"one network given a broadcast address of its own", {true, {{"10.85.0.1", 24, "10.85.0.127"}}, nullptr},
       "10.85.0.1 10.85.0.127\n"},
      {"an address given without a broadcast address", {true, {{"10.85.0.1", 24, "none"}}, nullptr},
       "10.85.0.1 10.85.0.255\n"},
      {"two networks, the second without a broadcast address",
       {true, {{"10.85.0.1", 24, ""}, {"192.168.7.9", 16, "none"}}, nullptr},
       "10.85.0.1 10.85.0.255\n192.168.7.9 192.168.255.255\n"},
      {"the instance's address on the second network",
       {true, {{"10.85.0.1", 24, ""}, {"192.168.7.9", 16, "none"}}, "192.168.7.9"},
       "192.168.7.9 192.168.255.255\n"},
      {"an instance address the machine does not have", {true, {{"10.85.0.1", 24, ""}}, "10.86.0.1"}, ""},
  };
  for (const Row& row : rows) {
    bool skipped = false;
    const std::string found = RoutesOn(row.net, &skipped);
    if (skipped) GTEST_SKIP() << row.name << ": " << found;
    EXPECT_EQ(found, row.routes) << row.name;
  }
}

}  // namespace
}  // namespace os
