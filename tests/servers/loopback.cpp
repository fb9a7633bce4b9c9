/*
 * Wraps the socket calls of a test server, from listening to closing, and a client's connect.
 * AcceptWithin and ReadSome go through WaitReadable first, so their own blocking call is made only
 * once poll has reported something. No state is kept between calls: the caller owns each
 * descriptor returned here and gives it back through CloseSocket.
 */
#include "tests/servers/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace fmserver {

int ListenLoopback(uint16_t port, uint16_t* boundPort) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(port);
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The system's longest queue: a burst of clients waits in it, where a
  // short one drops their connections for a second or more.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    ::close(fd);
    return -1;
  }
  // With port 0 the system picks the port at bind, so the number is read back from the socket.
  socklen_t len = sizeof in;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&in), &len);
  if (boundPort) *boundPort = ntohs(in.sin_port);
  return fd;
}

int WaitReadable(int fd, int waitMs) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int r = ::poll(&p, 1, waitMs);
    // A signal restarts the wait with the full waitMs, so interruptions can lengthen it.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    // A hang-up or a socket error also counts as readable; the recv that follows tells which it
    // was.
    return r > 0 ? 1 : 0;
  }
}

int AcceptWithin(int listener, int waitMs, bool* outOfDescriptors) {
  if (outOfDescriptors) *outOfDescriptors = false;
  if (WaitReadable(listener, waitMs) != 1) return -1;
  const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) {
    // Sends small writes at once instead of holding them back to be joined with later ones.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  } else if (outOfDescriptors) {
    *outOfDescriptors = errno == EMFILE || errno == ENFILE;
  }
  return fd;
}

void TellDescriptors(const char* server, bool out, bool* told) {
  // Only a change is printed: out as true, true, false gives two lines, and a first false gives
  // none while *told starts false.
  if (out == *told) return;
  *told = out;
  if (out)
    std::fprintf(stderr, "%s: no descriptor is free for a new connection; it waits until one is\n", server);
  else
    std::fprintf(stderr, "%s: new connections are taken again\n", server);
  std::fflush(stderr);
}

int ReadSome(int fd, uint8_t* to, size_t n, int waitMs) {
  const int ready = WaitReadable(fd, waitMs);
  if (ready < 0) return -2;
  if (ready == 0) return -1;
  for (;;) {
    const ssize_t k = ::recv(fd, to, n, 0);
    if (k < 0 && errno == EINTR) continue;
    // n must be above 0, or the 0 returned would read as the end of the stream.
    return k < 0 ? -2 : int(k);
  }
}

bool WriteAll(int fd, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t sent = 0;
  while (sent < n) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE and
    // end the process. A send may take only part of the data, hence the loop.
    const ssize_t k = ::send(fd, p + sent, n - sent, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    sent += size_t(k);
  }
  return true;
}

long WriteSome(int fd, const void* data, size_t n) {
  for (;;) {
    // The no-wait flag covers this call alone, so the socket still blocks for the other functions.
    const ssize_t k = ::send(fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return k < 0 ? -1 : long(k);
  }
}

int ConnectLoopback(uint16_t port, int receiveBuffer) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Set before the connection, so that the window offered is this small.
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(port);
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void CloseSocket(int fd) {
  // A negative fd is skipped, so a server that never started can still be stopped.
  if (fd >= 0) ::close(fd);
}

bool PeerAddress(int fd, uint32_t* ip, uint16_t* port) {
  sockaddr_in in{};
  socklen_t len = sizeof in;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&in), &len) != 0) return false;
  if (ip) *ip = in.sin_addr.s_addr;
  if (port) *port = ntohs(in.sin_port);
  return true;
}

}  // namespace fmserver
