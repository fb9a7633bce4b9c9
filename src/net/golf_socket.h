// The game's socket classes and the socket notification window: every
// socket event and host-lookup completion is a message to one hidden window
// on a thread of its own, whose procedure calls the socket objects' event
// handlers. Every handler therefore runs on that thread.
//
// Locking: the registrations are guarded by one recursive lock that is held
// while a handler runs, so a socket object is never destroyed (its
// destructor unregisters under the same lock) while its handler runs on the
// notification thread. A thread that holds a transport's lock must not take
// this one; handlers may take a transport's lock.
#pragma once
#include <cstdint>
#include <mutex>

#include "os/socket.h"
#include "os/window.h"

constexpr uint32_t WM_SOCKET_EVENT = 0x401;
constexpr uint32_t WM_SOCKET_RESOLVED = 0x402;
constexpr int kSocketRegistrations = 96;
constexpr int kSocketBufferSize = 16000;
constexpr int kHostLookupBufferSize = 1024;

using SocketCallback = void (*)(os::sockhandle s, uint32_t event, int error, void* context);
using LookupCallback = void (*)(int error, int length, void* context);

int StartSocketWindow();
int StopSocketWindow();
// Registers (or re-registers) the socket for the events of the mask; with
// every registration in use nothing is registered.
void SelectSocket(os::sockhandle s, uint32_t mask, SocketCallback callback, void* context);
void UnselectSocket(os::sockhandle s);
// 1 when the lookup was started and registered.
int StartHostLookup(const char* name, uint8_t* buffer, int length, LookupCallback callback, void* context,
                    uint32_t* handle);
void CancelHostLookup(uint32_t handle);
// The Winsock name of the code, "Unknown Winsock error" for any other.
const char* WinsockErrorName(int error);
// The lock the notification thread holds while a handler runs.
std::recursive_mutex& SocketWindowLock();
// Queues an event for a socket as if the system had reported it: the
// handler runs on the notification thread (a send that fails on another
// thread closes the connection this way).
void PostSocketEvent(os::sockhandle s, uint32_t event, int error);

constexpr uint8_t SOCK_NEW = 0, SOCK_CREATED = 1, SOCK_STREAM_READY = 2, SOCK_CONNECTING = 3, SOCK_CONNECTED = 4,
                  SOCK_LISTENING = 5, SOCK_CLOSED = 6;

class GolfSocket {
 public:
  GolfSocket() = default;
  virtual ~GolfSocket();
  GolfSocket(const GolfSocket&) = delete;
  GolfSocket& operator=(const GolfSocket&) = delete;

  virtual void OnRead(int) {}
  virtual void OnWrite(int) {}
  virtual void OnAccept(int) {}
  virtual void OnConnect(int error) {
    if (error == 0) state = SOCK_CONNECTED;
  }
  virtual void OnClose(int) {}
  virtual void OnResolve(int, int) {}

  int CreateSocket(int family, int type, int protocol);
  int CreateDatagram(int family, int protocol);
  int Close();
  int Bind(const uint8_t* address);
  int BindDatagram(const uint8_t* address);
  int SetOption(int level, int option, const void* value, int length);
  int GetLocalAddress(uint8_t* out);
  int GetPeerAddress(uint8_t* out);
  int Connect(const uint8_t* address);
  int Listen(int backlog);
  int SendTo(const void* data, int length, const uint8_t* address);
  int ReceiveFrom(void* buffer, int length, uint8_t* address);
  // One receive when connected: bytes, 0 at the end, -1 with the error kept.
  int Receive(void* buffer, int length);

  os::sockhandle handle = os::INVALID_SOCK;
  uint8_t localAddress[16] = {};
  uint8_t* lookupBuffer = nullptr;
  int family = 0, type = 0, protocol = 0, addressLength = 0;
  int lastError = 0;
  std::recursive_mutex sendLock;
  uint8_t state = SOCK_NEW;

 protected:
  int Failed();
  uint32_t lookupHandle_ = 0;
};

class GolfStreamSocket : public GolfSocket {
 public:
  GolfStreamSocket() { state = SOCK_STREAM_READY; }
  void OnResolve(int error, int length) override;
  // protocol 0: TCP.
  int Create(int family, int protocol);
  int ConnectByName(const char* host, uint16_t port);
  // Accepts a waiting connection into the object; 1 on success.
  int Accept(GolfStreamSocket* into, uint8_t* address);
  // Sends every byte unless the connection fails or the receiver stops
  // taking bytes for longer than the deadline: returns the bytes really
  // sent. A failure other than a full buffer closes the connection (OnClose
  // on the notification thread). Holds only this socket's send lock.
  int Send(const void* data, int length);

  uint8_t peerAddress[16] = {};
  uint32_t maxSendSize = 100000;
  uint32_t sendDeadlineMs = 5000;
};

class DatagramSocket : public GolfSocket {
 public:
  // Receives one datagram and hands a copy of its `length` bytes to
  // OnMessage (whose block it owns), with the source address.
  void OnRead(int error) override;
  virtual void OnMessage(uint8_t* block, int length, const uint8_t* from) = 0;
  uint8_t receiveBuffer[512] = {};
};
