#include "net/msg_socket.h"

#include <cstring>
#include <new>

#include "lib/sys/byteorder.h"

void MsgSocket::OnRead(int) {
  const int n = Receive(receiveBuffer_, sizeof receiveBuffer_);
  if (n < 0) {
    if (lastError == os::WSAECONNRESET) OnClose(os::WSAECONNRESET);
    return;
  }
  if (n == 0) {
    if (state == SOCK_CONNECTED) OnClose(os::WSAESHUTDOWN);
    return;
  }
  const bool ok = reader_.Feed(receiveBuffer_, size_t(n), [this](uint32_t type, const uint8_t* body, uint32_t length) {
    uint8_t* copy = nullptr;
    if (length) {
      copy = new (std::nothrow) uint8_t[length];
      if (!copy) return;
      std::memcpy(copy, body, length);
    }
    // A handler may close the connection; what follows is not read then.
    if (handle != os::INVALID_SOCK) OnMessage(type, copy, length);
    else delete[] copy;
  });
  if (!ok && handle != os::INVALID_SOCK) OnClose(os::WSAESHUTDOWN);
}

int MsgSocket::SendFrame(uint32_t type, uint32_t length, const void* body) {
  std::vector<uint8_t> frame(kFrameHeaderSize + length);
  putleint(frame.data(), length, 4);
  putleint(frame.data() + 4, type, 4);
  if (length) std::memcpy(frame.data() + kFrameHeaderSize, body, length);
  std::lock_guard<std::recursive_mutex> hold(sendLock);
  const int sent = Send(frame.data(), int(frame.size()));
  if (sent == int(frame.size())) return 1;
  // A frame cut short leaves the peer's reader out of step for good.
  if (state == SOCK_CONNECTED) PostSocketEvent(handle, os::FD_CLOSE, lastError ? lastError : os::WSAESHUTDOWN);
  return 0;
}
