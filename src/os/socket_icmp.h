// ICMP echo, for the ping monitor of Internet games.
#pragma once
#include <cstdint>

namespace os {

// ICMP echo over an ICMP datagram socket. The system may refuse such a
// socket (ping_group_range): icmpopen then gives -1, and the echo is
// missing. A test may stand in for the system (null gives it back).
struct IcmpFake {
  bool available = true;
  // Called for every echo request instead of sending it; true for a reply.
  bool (*echo)(uint32_t target, const uint8_t* data, int length, int ttl, void* context) = nullptr;
  void* context = nullptr;
};
void seticmpfake(const IcmpFake* fake);
int icmpopen();
void icmpclose(int handle);
// Sends one echo request to the IPv4 address (network order) and waits up
// to timeoutMs for its reply; 1 when the reply came. Only the echo of this
// request counts (icmpechoreply); anything else that arrives is passed over.
int icmpsendecho(int handle, uint32_t target, const uint8_t* data, int length, int ttl, uint32_t timeoutMs);
// Whether n bytes received on the ICMP socket (the ICMP header first) are
// the echo reply to the request of identifier id and sequence seq (host
// order) that carried the data.
bool icmpechoreply(const uint8_t* reply, int n, uint16_t id, uint16_t seq, const uint8_t* data, int length);

}  // namespace os
