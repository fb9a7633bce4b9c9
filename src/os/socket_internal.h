// What the parts of the socket layer share: the table of sockets that the
// notification thread watches, the lookups in flight and the state of the
// fault harness, under one lock. Only src/os/socket*.cpp include this.
#pragma once
#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "os/socket.h"

namespace os::sock {

// Keeps the Winsock error for wsagetlasterror; -1.
int Fail(int wsa);
int FailErrno();
uint64_t NowMs();

struct Delayed {
  uint64_t due;
  std::vector<uint8_t> bytes;
  size_t sent = 0;
};

struct Entry {
  bool stream = false;
  bool bound = false;
  bool listening = false;
  hwnd window = 0;
  uint32_t message = 0;
  uint32_t mask = 0;
  bool inEpoll = false;
  uint32_t interest = 0;  // the epoll events asked for now
  bool readArmed = true;
  bool acceptArmed = true;
  bool connecting = false;
  bool connected = false;  // a stream that is neither watches nothing yet
  bool writeWanted = false;
  bool closeReported = false;
  std::deque<Delayed> delayed;  // stream bytes held back by the fault harness
  uint64_t lastDue = 0;
  bool ipx = false;               // family 6: IPX datagrams or an SPX stream
  bool broadcast = false;         // SO_BROADCAST set
  bool receiveBroadcast = true;   // IPX_RECEIVE_BROADCAST
  uint32_t ownIp = 0;             // host order: what an IPX wildcard bind answers as its node
  // The instance-address half of a datagram socket bound twice (see the
  // header): receives what is sent to this instance and sends.
  int companion = -1;
  bool companionInEpoll = false;
  uint32_t companionInterest = 0;
};

struct DelayedDatagram {
  uint64_t due;
  sockhandle s;
  std::vector<uint8_t> bytes;
  sockaddr_in to;
};

struct Lookup {
  hwnd window;
  uint32_t message;
  uint8_t* buffer;
  int length;
};

struct State {
  std::mutex mutex;
  std::map<sockhandle, Entry> entries;
  std::map<int, sockhandle> companions;  // companion descriptor -> its socket
  std::vector<DelayedDatagram> datagrams;
  std::map<uint32_t, Lookup> lookups;
  uint32_t nextLookup = 1;
  int users = 0;
  int epoll = -1;
  int wake = -1;
  std::thread thread;
  std::atomic<bool> stop{false};
  NetFault fault;
  std::mt19937 random{1};
  bool faultRead = false;
  uint64_t readStallUntil = 0;  // NowMs; 0: stream reads go on
};

State& S();
// Wakes the notification thread.
void Wake();

// The fault harness: $FAIRMOOR_NETFAULT, read once, and its dice.
void ReadFaultFromEnvironment();
double Chance();
// Sends what the fault harness held back and is due; the nearest due time
// still waiting, or 0. The state's lock held.
uint64_t FlushDelayed(uint64_t now);

sockaddr_in ToSystem(const uint8_t* a);
void FromSystem(const sockaddr_in& in, uint8_t* a);

constexpr uint32_t kIpxBroadcastIp = 0x7FFFFFFF;  // 127.255.255.255
constexpr uint32_t kLoopbackIp = 0x7F000001;

inline uint32_t Be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// An IPX address as the loopback address it stands for; false (the error
// kept) when it names none.
bool IpxToSystem(const uint8_t* a, bool binding, sockaddr_in* in);
void FromSystemIpx(const sockaddr_in& in, uint32_t wildcardIp, uint8_t* a);
// The socket's own address for the calls that give one back.
void FromEntry(const Entry* e, const sockaddr_in& in, uint8_t* a);

// The entry of a socket, or null; the state's lock held.
Entry* Find(sockhandle s);

}  // namespace os::sock
