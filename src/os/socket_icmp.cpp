/*
 * Sends an ICMP echo request and waits for the matching reply, or hands the request to an
 * installed fake. A caller opens a handle, passes it to the send call and closes it afterwards; a
 * reserved handle value routes the later calls to the fake. For a real socket, the reply is
 * matched by the socket's identifier, a sequence number shared by all requests in the process, and
 * the data sent.
 */
#include "os/socket_icmp.h"

#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "os/time.h"

namespace os {

namespace {

std::mutex gFakeLock;
// Guarded by gFakeLock. Only the pointer is kept, so the fake must outlive its use.
const IcmpFake* gFake = nullptr;

}  // namespace

void seticmpfake(const IcmpFake* fake) {
  std::lock_guard<std::mutex> hold(gFakeLock);
  gFake = fake;
}

namespace {
constexpr int kFakeIcmpHandle = 0x7FFF0000;

// Sums big-endian 16-bit words, folds carries back into the low half and inverts. The bytes 08 00
// 00 00 00 00 00 01 sum to 0x0801 and give 0xF7FE.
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
    std::lock_guard<std::mutex> hold(gFakeLock);
    if (const IcmpFake* f = gFake) return f->available ? kFakeIcmpHandle : -1;
  }
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  return s < 0 ? -1 : s;
}

void icmpclose(int handle) {
  if (handle >= 0 && handle != kFakeIcmpHandle) ::close(handle);
}

int icmpsendecho(int handle, uint32_t target, const uint8_t* data, int length, int ttl, uint32_t timeoutMs) {
  // The 512 limit matches the data room in packet below.
  if (handle < 0 || length < 0 || length > 512 || (length && !data)) return 0;
  if (handle == kFakeIcmpHandle) {
    const IcmpFake* f;
    {
      // The lock is released before echo runs, so the callback may itself call seticmpfake.
      std::lock_guard<std::mutex> hold(gFakeLock);
      f = gFake;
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
  // Bytes 2 and 3 must still be zero here, with the rest already filled in.
  const uint16_t sum = Checksum(packet, size_t(8 + length));
  packet[2] = uint8_t(sum >> 8);
  packet[3] = uint8_t(sum);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = target;
  if (::sendto(handle, packet, size_t(8 + length), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) return 0;
  // The system gives the socket its own identifier (the bound "port"), and
  // puts it in every request the socket sends.
  sockaddr_in own{};
  socklen_t ownLength = sizeof own;
  if (::getsockname(handle, reinterpret_cast<sockaddr*>(&own), &ownLength) != 0) return 0;
  const uint16_t id = ntohs(own.sin_port);
  // Late replies to earlier requests may wait ahead of ours: only ours
  // counts, within the time-out.
  const uint32_t start = ticks();
  for (;;) {
    // Each pass waits only for what is left: 300 of 1000 ms spent leaves 700, so stray packets
    // cannot extend the time-out.
    const uint32_t spent = ticks() - start;
    if (spent >= timeoutMs) return 0;
    pollfd p{handle, POLLIN, 0};
    if (::poll(&p, 1, int(timeoutMs - spent)) <= 0) return 0;
    uint8_t reply[8 + 512 + 64];
    const ssize_t n = ::recv(handle, reply, sizeof reply, MSG_DONTWAIT);
    if (n >= 0 && icmpechoreply(reply, int(n), id, seq, data, length)) return 1;
  }
}

bool icmpechoreply(const uint8_t* reply, int n, uint16_t id, uint16_t seq, const uint8_t* data, int length) {
  // The length test precedes any read: 32 data bytes need n of at least 40. Extra trailing bytes
  // are accepted.
  if (!reply || n < 8 || length < 0 || n - 8 < length) return false;
  if (reply[0] != ICMP_ECHOREPLY || reply[1] != 0) return false;
  if ((reply[4] << 8 | reply[5]) != id || (reply[6] << 8 | reply[7]) != seq) return false;
  return length == 0 || std::memcmp(reply + 8, data, size_t(length)) == 0;
}

}  // namespace os
