// The fault harness of the sockets: datagrams dropped, duplicated or
// delayed, stream bytes held back (in order), stream reads split. The send
// calls ask it; the notification thread sends what it held back once due.
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>

#include "os/socket.h"
#include "os/socket_internal.h"

namespace os {

namespace sock {

// Marks the environment as consulted before parsing, so malformed text leaves the current fault in
// place and is not tried again. The state's lock must be held, as getnetfault does.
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

// Advances the generator shared through the state, so draws repeat for a given seed and call
// order; the lock must be held.
double Chance() { return std::uniform_real_distribution<double>(0.0, 1.0)(S().random); }

uint64_t FlushDelayed(uint64_t now) {
  State& st = S();
  uint64_t next = 0;
  // Zero means nothing is waiting, so the first due time replaces it instead of going through min,
  // which would stay at 0. Dues of 500 and then 300 leave 300.
  auto keep = [&next](uint64_t due) { next = next ? std::min(next, due) : due; };
  for (auto& [s, e] : st.entries) {
    while (!e.delayed.empty()) {
      Delayed& d = e.delayed.front();
      // Only the front chunk is tested: a later one waits behind it even when due, which keeps the
      // stream's bytes in order.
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
      // A partial send resumes where it stopped: with 400 of 1000 bytes taken, the next pass
      // offers the remaining 600.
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
    // A datagram whose socket has left the table is discarded unsent.
    auto owner = st.entries.find(d.s);
    if (owner != st.entries.end())
      ::sendto(owner->second.companion >= 0 ? owner->second.companion : d.s, d.bytes.data(), d.bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&d.to), sizeof d.to);
    // The next datagram moves into this slot, so i stays put.
    st.datagrams.erase(st.datagrams.begin() + long(i));
  }
  return next;
}

}  // namespace sock

using namespace sock;

void setnetfault(const NetFault& fault) {
  std::lock_guard<std::mutex> hold(S().mutex);
  // Keeps a later environment read from replacing the fault set here.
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
  // Starts from the defaults, so omitted keys do not inherit from *out, which is written only
  // after every item has parsed.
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
    // An out-of-range value fails its key's test and falls through to the final else: drop=1.5
    // rejects the whole text.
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

}  // namespace os
