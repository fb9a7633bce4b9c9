// Addresses and host names: the instance's own address, the well-known
// ports of a test's own LAN, the interfaces' broadcast routes, and the host
// lookups (on threads of their own, the resolver having no time limit).
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/socket.h"
#include "os/socket_internal.h"
#include "os/thread.h"

namespace os {

using namespace sock;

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
    // none, and its network's all-ones address serves. So it does for an
    // address given without a broadcast address (ip addr add without brd):
    // the list then names the interface's own address, or none, and a
    // datagram sent there would reach nobody else.
    uint32_t broadcast = address | ~mask;
    if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr) {
      const uint32_t given = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
      if (given != address && given != 0) broadcast = given;
    }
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
  std::thread lookup;
  const bool started = trystartthread(lookup, [handle, host] {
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
  });
  if (!started) {
    // No lookup under way: the caller is told at once, as for a bad name.
    std::lock_guard<std::mutex> hold(st.mutex);
    st.lookups.erase(handle);
    return 0;
  }
  lookup.detach();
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
  std::thread lookup;
  const bool started = trystartthread(lookup, [answer, host] {
    std::vector<uint32_t> found;
    const int err = Resolve(host, &found);
    std::lock_guard<std::mutex> hold(answer->mutex);
    answer->error = err;
    if (!err) answer->address = found[0];
    answer->ready = true;
    answer->done.notify_all();
  });
  if (!started) return WSATRY_AGAIN;  // as a lookup that found no answer in time
  lookup.detach();
  std::unique_lock<std::mutex> hold(answer->mutex);
  if (!answer->done.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return answer->ready; }))
    return WSATRY_AGAIN;
  if (answer->error) return answer->error;
  *address = answer->address;
  return 0;
}

int cancelasyncrequest(uint32_t handle) {
  std::lock_guard<std::mutex> hold(S().mutex);
  return S().lookups.erase(handle) ? 0 : WSAEINVAL;
}

}  // namespace os
