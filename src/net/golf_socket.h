// The game's socket classes and the socket notification window: every
// socket event and host-lookup completion is a message to one hidden window
// on a thread of its own, whose procedure calls the socket objects' event
// handlers. Every handler therefore runs on that thread.
//
// Locking, outermost first:
// - SocketWindowLock: held by the notification thread while a handler runs,
//   and taken by a thread that closes or frees a socket (GolfSocket::Close
//   takes it), so that no handler runs on a socket while it goes. Taken
//   before a transport's lock, never while one is held.
// - A transport's own lock (net_transport.h).
// - A stream socket's output queue: held only to queue bytes and hand what
//   the connection takes to the system, which never waits, and while its
//   handle closes (a send never writes to a handle the system has already
//   given to a newer connection). A send holds no
//   other lock and never waits for the peer: bytes the connection cannot
//   take now stay queued and leave as it drains; a connection that takes
//   nothing for its send time-out, or whose queue passes its bound, is
//   closed (OnClose on the notification thread).
// - The registrations, held only to read or change them.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "os/socket.h"
#include "os/window.h"

constexpr uint32_t WM_SOCKET_EVENT = 0x401;
constexpr uint32_t WM_SOCKET_RESOLVED = 0x402;
constexpr int kSocketRegistrations = 96;
constexpr int kSocketBufferSize = 16000;
constexpr int kHostLookupBufferSize = 1024;
// How often the notification thread looks at the sockets that asked for it
// (GolfSocket::WatchTicks).
constexpr uint32_t kSocketTickMs = 50;

using SocketCallback = void (*)(os::sockhandle s, uint32_t event, int error, void* context);
using LookupCallback = void (*)(int error, int length, void* context);

int StartSocketWindow();
int StopSocketWindow();
// Registers (or re-registers) the socket for the events of the mask. With
// every registration in use nothing is registered: false, and the refusal
// is logged (the caller closes the socket).
bool SelectSocket(os::sockhandle s, uint32_t mask, SocketCallback callback, void* context);
void UnselectSocket(os::sockhandle s);
// Registrations in use (tests).
int SocketRegistrationsInUse();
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
// thread closes the connection this way). It reaches the registration the
// socket has now, never a later socket given the same number. Takes no
// lock a handler holds.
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
  // On the notification thread every kSocketTickMs once WatchTicks asked
  // for it, until it returns false (or the socket closes).
  virtual bool OnTick(uint32_t) { return false; }

  int CreateSocket(int family, int type, int protocol);
  int CreateDatagram(int family, int protocol);
  // With the notification thread's lock and the send lock: no handler runs
  // and no send is under way while the handle goes.
  virtual int Close();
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
  // Asks for OnTick; any thread.
  void WatchTicks();

  os::sockhandle handle = os::INVALID_SOCK;
  uint8_t localAddress[16] = {};
  uint8_t* lookupBuffer = nullptr;
  int family = 0, type = 0, protocol = 0, addressLength = 0;
  int lastError = 0;
  std::recursive_mutex sendLock;  // datagram sends
  // Written on the notification thread, read by senders on any thread.
  std::atomic<uint8_t> state{SOCK_NEW};

 protected:
  int Failed();
  uint32_t lookupHandle_ = 0;
};

class GolfStreamSocket : public GolfSocket {
 public:
  GolfStreamSocket() { state = SOCK_STREAM_READY; }
  // The output queue's lock held as well: a send on another thread has
  // handed its bytes over, or finds the connection closed.
  int Close() override;
  void OnResolve(int error, int length) override;
  // Sends what waits in the output queue.
  void OnWrite(int error) override;
  // Closes a connection that has taken nothing of its queue for
  // sendTimeoutMs (OnClose with WSAETIMEDOUT).
  bool OnTick(uint32_t now) override;
  // protocol 0: TCP.
  int Create(int family, int protocol);
  int ConnectByName(const char* host, uint16_t port);
  // Accepts a waiting connection into the object; 1 on success. With no
  // registration left for it the connection is refused (closed at once,
  // the refusal logged) and the result is 0 with WSAEMFILE.
  int Accept(GolfStreamSocket* into, uint8_t* address);
  // Queues the bytes whole behind those still waiting and hands the
  // connection what it takes now; never waits. Returns the length, or 0
  // when not connected, after a failure, or when the queue would pass
  // maxQueued: then the connection is closed (OnClose on the notification
  // thread), as it has stopped taking what it is sent.
  int Send(const void* data, int length);
  // Bytes queued that the connection has not taken yet.
  size_t Queued();

  uint8_t peerAddress[16] = {};
  uint32_t maxSendSize = 100000;
  uint32_t sendTimeoutMs = 5000;
  size_t maxQueued = size_t(1) << 20;

 private:
  // The queue's lock held: hands the connection what it takes; false after
  // a failure (the connection is then being closed).
  bool Flush();
  void FailOutput(int error);

  std::mutex outLock_;
  std::deque<std::vector<uint8_t>> out_;
  size_t outAt_ = 0;     // bytes of out_.front() already sent
  size_t outBytes_ = 0;  // bytes queued in all
  uint32_t progressAt_ = 0;  // os::ticks() when the connection last took bytes
  bool outFailed_ = false;
};

class DatagramSocket : public GolfSocket {
 public:
  // Receives one datagram and hands a copy of its `length` bytes to
  // OnMessage (whose block it owns), with the source address.
  void OnRead(int error) override;
  virtual void OnMessage(uint8_t* block, int length, const uint8_t* from) = 0;
  uint8_t receiveBuffer[512] = {};
};
