// Sockets as the game's network code was written against them: BSD sockets
// made non-blocking, whose readiness is reported to a window as messages in
// the way of asynchronous select, with the Winsock error numbers the game
// tests. One notification thread (epoll) watches every selected socket.
//
// - A read event is reported once and re-armed only by the next recv (or
//   recvfrom) on the socket, so a reader that is slow never sees a storm of
//   events; an accept event likewise by the next accept.
// - A connect event carries the socket's SO_ERROR as a Winsock number.
// - A close event is reported once, after the bytes still waiting are read.
//
// Every instance may be given its own address ($FAIRMOOR_ADDR, say
// 127.0.0.2): listeners bound to the any-address and outgoing sockets are
// bound to it, and the lookup of the own host name answers it, so that two
// instances on one machine never share an address.
//
// Addresses are the 16-byte socket address of the wire: u16 family (2) in
// little-endian order, u16 port and u32 IPv4 address in network order, 8
// zero bytes.
//
// A datagram socket with broadcast enabled that is bound to the
// any-address while the instance has an address of its own is bound twice:
// to the any-address (SO_REUSEADDR, shared with the other instances) for
// the broadcasts, and to the instance address for the datagrams sent to it;
// it sends from the instance address, so its receivers see the true source.
//
// IPX/SPX (AF_INET has no IPX on Linux) is emulated on loopback. IPX
// addresses (family 6) are u16 family 6 (little-endian), a 4-byte network
// number, a 6-byte node and a u16 socket number in network order. The node
// of 127.0.0.N is 00:00:7F:00:00:N (the IPv4 address in its last four
// bytes), FF:FF:FF:FF:FF:FF is the broadcast (127.255.255.255), and the
// socket number is the UDP or TCP port. IPX datagrams are UDP, SPX streams
// are TCP with a largest send of 20,000 bytes. Every address the calls give
// back on such a socket is an IPX address.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "os/window.h"

namespace os {

using sockhandle = int;
constexpr sockhandle INVALID_SOCK = -1;

// Winsock error numbers.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

// Events of asyncselect.
constexpr uint32_t FD_READ = 0x01;
constexpr uint32_t FD_WRITE = 0x02;
constexpr uint32_t FD_ACCEPT = 0x08;
constexpr uint32_t FD_CONNECT = 0x10;
constexpr uint32_t FD_CLOSE = 0x20;

constexpr int AF_INET_W = 2;
constexpr int AF_IPX_W = 6;
constexpr int SOCK_SEQPACKET_W = 5;
constexpr int NSPROTO_IPX = 1000;  // up to 1255: IPX with a packet type
constexpr int NSPROTO_SPX = 1256;
constexpr int NSPROTO_SPXII = 1257;
constexpr int SO_REUSEADDR_W = 0x0004;
// Options at the NSPROTO_IPX level.
constexpr int IPX_ADDRESS = 0x4007;            // 24-byte adapter record
constexpr int IPX_RECEIVE_BROADCAST = 0x400F;  // an int, on by default
constexpr size_t kIpxAddressSize = 14;
constexpr size_t kIpxAddressDataSize = 24;
constexpr int kSpxMaxSend = 20000;
// The network number of the emulated IPX network; 0 means this network.
constexpr uint32_t kIpxNetwork = 1;
constexpr int SOCK_STREAM_W = 1;
constexpr int SOCK_DGRAM_W = 2;
constexpr int SOL_SOCKET_W = 0xFFFF;
constexpr int SO_SNDBUF_W = 0x1001;
constexpr int SO_RCVBUF_W = 0x1002;
constexpr int SO_LINGER_W = 0x0080;
constexpr int SO_BROADCAST_W = 0x0020;
constexpr size_t kSockAddrSize = 16;

// The Winsock error of the calling thread's last failing socket call.
int wsagetlasterror();
// The Winsock number for a system errno.
int wsaerror(int err);

// Starts the notification thread (counted: every start needs a stop).
bool startsockets();
void stopsockets();

// Family 2: type 1 stream or 2 datagram, protocol 0, 6 or 17. Family 6:
// datagrams (protocol 0 or NSPROTO_IPX..+255) or streams and sequenced
// packets (protocol 0, NSPROTO_SPX or NSPROTO_SPXII).
sockhandle socket(int family, int type, int protocol);
// Results 0 success, -1 failure (wsagetlasterror) unless said otherwise.
int closesocket(sockhandle s);
int bind(sockhandle s, const uint8_t* address);
int listen(sockhandle s, int backlog);
// A new non-blocking socket, or INVALID_SOCK; address may be null.
sockhandle accept(sockhandle s, uint8_t* address);
// -1 with WSAEWOULDBLOCK while the connection is being made.
int connect(sockhandle s, const uint8_t* address);
// Bytes sent, or -1.
int send(sockhandle s, const void* data, int length);
// Bytes received, 0 at the end of the stream, or -1.
int recv(sockhandle s, void* buffer, int length);
int sendto(sockhandle s, const void* data, int length, const uint8_t* address);
int recvfrom(sockhandle s, void* buffer, int length, uint8_t* address);
// Options by their Winsock names: SO_SNDBUF, SO_RCVBUF, SO_BROADCAST (an
// int) and SO_LINGER (two u16: on, seconds).
int setsockopt(sockhandle s, int level, int option, const void* value, int length);
// IPX_ADDRESS at the NSPROTO_IPX level: in, the adapter number (an int at
// offset 0, adapter 0 only); out, the network number (offset 4) and node
// (offset 8) of the adapter, status and largest packet. *length is the
// buffer's size in, the answer's out.
int getsockopt(sockhandle s, int level, int option, void* value, int* length);
int getsockname(sockhandle s, uint8_t* address);
int getpeername(sockhandle s, uint8_t* address);

// Posts `message` to the window with wp the socket and lp the event in its
// low 16 bits and the error in its high 16, for each event of the mask. A
// mask of 0 stops the reports. 0 success, -1 failure.
int asyncselect(sockhandle s, hwnd window, uint32_t message, uint32_t mask);

// Looks the host up on a thread of its own, then writes the result into the
// buffer (u32 count, then count IPv4 addresses of 4 bytes in network order)
// and posts `message` with wp the lookup's handle and lp the result's length
// in its low 16 bits and the error in its high 16. 0 when it could not
// start. A dotted address answers itself; the own host name answers the
// instance address.
uint32_t asyncgethostbyname(hwnd window, uint32_t message, const char* name, uint8_t* buffer, int length);
// The buffer is not written after this returns, nor the message posted.
// 0 when the lookup was still running; WSAEINVAL when it had already
// answered (its message is posted) or the handle is unknown.
int cancelasyncrequest(uint32_t handle);

// The blocking lookup: the first IPv4 address of the name (network order)
// into *address; 0 on success, else the Winsock error. A resolver that has
// not answered within timeoutMs gives WSATRY_AGAIN (its late answer is
// dropped).
int gethostbyname(const char* name, uint32_t* address, uint32_t timeoutMs);
// A zero time-out select for writability: 1 when the socket is writable
// (a connect has completed), 0 when not yet, -1 when its connect failed
// (wsagetlasterror then holds the reason).
int pollwritable(sockhandle s);

// The address this instance binds to ($FAIRMOOR_ADDR, network order), or 0
// for the any-address.
uint32_t instanceaddress();
// The port a well-known port stands at for this instance: `standard`, or
// $FAIRMOOR_LOBBY_PORT plus `which` when that is set (a port from 1024 to
// 65000), so that programs run side by side, tests say, each have a LAN of
// their own.
uint16_t lobbyport(uint16_t standard, int which);
// The host name that the lookup answers with the instance address.
std::string gethostname();
// A dotted IPv4 address in network order; false when the text is not one.
bool parseipv4(const char* text, uint32_t* address);

// An IPv4 interface as the LAN sees it: the address (the instance's own
// where it has one) and the interface's broadcast address, host order.
struct BroadcastRoute {
  uint32_t address;
  uint32_t broadcast;
};
// The interfaces that are up, from the system's list (getifaddrs): with an
// instance address, the one interface whose network holds it; otherwise
// every other than loopback, loopback only when there is no other. The
// number written, at most max.
int getbroadcastroutes(BroadcastRoute* out, int max);

// Makes a socket address (port and ip in host order).
void makesockaddr(uint8_t* out, uint32_t ip, uint16_t port);
uint32_t sockaddrip(const uint8_t* address);      // host order
uint16_t sockaddrport(const uint8_t* address);    // host order
// IPX addresses: the node of an IPv4 address (host order) and back, and a
// whole address (network and socket in host order, node as given or null
// for zero).
void ipxnode(uint8_t* node, uint32_t ip);
uint32_t ipxnodeip(const uint8_t* node);
void makeipxaddr(uint8_t* out, uint32_t network, const uint8_t* node, uint16_t socket);
// The loopback IPv4 address and port (host order) an IPX address stands
// for: 0, or the Winsock error of an address that names no such place
// (another family or network, a node outside the emulation). Binding takes
// node 0 as the any-address; sending takes the broadcast node
// (127.255.255.255).
int ipxtoipv4(const uint8_t* address, bool binding, uint32_t* ip, uint16_t* port);

// The fault harness, for tests: a test call, or $FAIRMOOR_NETFAULT read
// when the sockets start ("drop=0.1,dup=0.05,dgdelay=100,delay=250,
// jitter=250,split=1,seed=7"). Datagrams may be dropped, duplicated or
// delayed; stream bytes may be delayed (they stay in order); stream reads
// may be split at random boundaries.
struct NetFault {
  double dropChance = 0;       // of each datagram
  double duplicateChance = 0;  // of each datagram
  uint32_t datagramDelayMs = 0;
  uint32_t streamDelayMs = 0;   // every send's bytes go out this much later...
  uint32_t streamJitterMs = 0;  // ... give or take up to this
  bool splitReads = false;
  uint32_t seed = 1;
};
void setnetfault(const NetFault& fault);
NetFault getnetfault();
// Parses the text form; false (and nothing changed) when it is not one.
bool parsenetfault(const char* text, NetFault* out);
// For tests: this program stops reading its streams for ms milliseconds of
// its clock (as a peer busy elsewhere would): no read is posted and recv
// would block; what came meanwhile is read after. 0 ends a stall.
void stallstreamreads(uint32_t ms);

}  // namespace os
