// Plain blocking POSIX sockets on 127.0.0.1 for the test servers, with
// every wait bounded so that a server thread can always be stopped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fmserver {

// A listener on 127.0.0.1:port (0: any free port); -1 on failure.
int ListenLoopback(uint16_t port, uint16_t* boundPort);
// A waiting connection within waitMs, else -1; *outOfDescriptors says
// whether one was waiting but the process had no descriptor for it (the
// listener stays readable, and the connection waits in its queue).
int AcceptWithin(int listener, int waitMs, bool* outOfDescriptors = nullptr);
// Tells standard error, once each way, that `server` cannot take waiting
// connections for want of descriptors (`out`) or takes them again.
void TellDescriptors(const char* server, bool out, bool* told);
// Waits up to waitMs for bytes: 1 readable (or closed), 0 not, -1 error.
int WaitReadable(int fd, int waitMs);
// Up to n bytes within waitMs: the count, 0 at the end of the stream, -1
// when nothing came, -2 on an error (a reset connection).
int ReadSome(int fd, uint8_t* to, size_t n, int waitMs);
bool WriteAll(int fd, const void* data, size_t n);
// What of n bytes goes out without waiting: the count (0 when the peer's
// buffers are full), -1 on an error.
long WriteSome(int fd, const void* data, size_t n);
// A client's connection to 127.0.0.1:port, with a receive buffer of
// receiveBuffer bytes when not 0; -1 on failure.
int ConnectLoopback(uint16_t port, int receiveBuffer = 0);
void CloseSocket(int fd);
// The peer's IPv4 address (network order) and port (host order).
bool PeerAddress(int fd, uint32_t* ip, uint16_t* port);

inline uint32_t GetLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t GetLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
// A NUL-terminated text of a field of n bytes.
inline std::string FieldText(const uint8_t* p, size_t n) {
  size_t k = 0;
  while (k < n && p[k]) ++k;
  return std::string(reinterpret_cast<const char*>(p), k);
}
inline void PutField(uint8_t* p, size_t n, const std::string& text) {
  for (size_t i = 0; i < n; ++i) p[i] = i + 1 < n && i < text.size() ? uint8_t(text[i]) : 0;
}

}  // namespace fmserver
