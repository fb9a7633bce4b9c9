// The IPX/SPX emulation's addresses: an IPX address stands for a loopback
// address and port (the node holds the IPv4 address), and back.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <mutex>

#include "os/socket.h"
#include "os/socket_internal.h"

namespace os {

namespace sock {

// Leaves *in untouched on failure. ipxtoipv4 gives ip and port in host order, so both are swapped
// to network order here.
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
  // A zero address would give an all-zero node, which ipxtoipv4 refuses as a destination, so the
  // caller's wildcardIp takes its place.
  if (ip == 0) ip = wildcardIp;
  uint8_t node[6];
  ipxnode(node, ip);
  makeipxaddr(a, kIpxNetwork, node, ntohs(in.sin_port));
}

}  // namespace sock

using namespace sock;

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
    // An unbound socket has no address of its own yet: the instance's address stands in, or
    // loopback when that is zero.
    ownIp = e->bound ? e->ownIp : instanceaddress() ? ntohl(instanceaddress()) : kLoopbackIp;
  }
  auto* out = static_cast<uint8_t*>(value);
  int32_t adapter;
  // The first four bytes are input, the adapter number the caller asks about, so the clearing
  // below starts after them.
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

int ipxtoipv4(const uint8_t* a, bool binding, uint32_t* ip, uint16_t* port) {
  if (!a) return WSAEFAULT;
  // The family is little-endian, unlike the network, node and port, which are big-endian.
  if ((a[0] | a[1] << 8) != AF_IPX_W) return WSAEAFNOSUPPORT;
  const uint32_t network = Be32(a + 2);
  if (network != 0 && network != kIpxNetwork) return binding ? WSAEADDRNOTAVAIL : WSAENETUNREACH;
  const uint8_t* node = a + 6;
  bool zero = true, all = true;
  for (int i = 0; i < 6; ++i) zero = zero && node[i] == 0, all = all && node[i] == 0xFF;
  // All-FF is valid only as a destination and all-zero only for binding. Otherwise the node must
  // start with two zero bytes: 00 00 7F 00 00 05 gives 0x7F000005, while 00 60 8C 01 02 03 is
  // refused.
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

// Clears kSockAddrSize bytes first, so out must hold that many; a null node stays all zero, which
// ipxtoipv4 accepts for binding.
void makeipxaddr(uint8_t* out, uint32_t network, const uint8_t* node, uint16_t socket) {
  std::memset(out, 0, kSockAddrSize);
  out[0] = AF_IPX_W;
  PutBe32(out + 2, network);
  if (node) std::memcpy(out + 6, node, 6);
  out[12] = uint8_t(socket >> 8);
  out[13] = uint8_t(socket);
}

}  // namespace os
