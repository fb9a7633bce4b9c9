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

// Family 2 only; type 1 stream or 2 datagram; protocol 0, 6 or 17.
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
void cancelasyncrequest(uint32_t handle);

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
// The host name that the lookup answers with the instance address.
std::string gethostname();
// A dotted IPv4 address in network order; false when the text is not one.
bool parseipv4(const char* text, uint32_t* address);

// Makes a socket address (port and ip in host order).
void makesockaddr(uint8_t* out, uint32_t ip, uint16_t port);
uint32_t sockaddrip(const uint8_t* address);      // host order
uint16_t sockaddrport(const uint8_t* address);    // host order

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
// to timeoutMs for its reply; 1 when a reply came.
int icmpsendecho(int handle, uint32_t target, const uint8_t* data, int length, int ttl, uint32_t timeoutMs);

}  // namespace os
