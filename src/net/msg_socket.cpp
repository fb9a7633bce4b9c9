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
  std::vector<uint8_t> frame;
  try {
    frame.resize(kFrameHeaderSize + length);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  putleint(frame.data(), length, 4);
  putleint(frame.data() + 4, type, 4);
  if (length) std::memcpy(frame.data() + kFrameHeaderSize, body, length);
  // Queued whole, so that frames sent from several threads never mix; a
  // connection that cannot take it any more is being closed by Send.
  return Send(frame.data(), int(frame.size())) == int(frame.size()) ? 1 : 0;
}
