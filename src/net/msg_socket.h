// Framed messages over a stream connection: each frame is a u32 body
// length and a u32 frame type (little-endian), then the body.
//
// The body length of an incoming header is not trusted: every frame type
// has a largest body its owner accepts, and a header asking for more
// closes the connection before anything is allocated for it.
#pragma once
#include <cstdint>
#include <vector>

#include "net/golf_socket.h"

constexpr uint32_t FRAME_SERVER = 0;
constexpr uint32_t FRAME_CONTROL = 1;
constexpr uint32_t FRAME_GAME_DATA = 2;
constexpr uint32_t kFrameHeaderSize = 8;

// Rebuilds frames from stream bytes as they come, in pieces of any size.
class FrameReader {
 public:
  // The largest body a frame of the type may have.
  using MaxBody = uint32_t (*)(uint32_t type);
  explicit FrameReader(MaxBody maxBody) : maxBody_(maxBody) {}

  // Consumes the bytes; onFrame(type, body, length) for every frame
  // completed, in order. False once a header asks for a body larger than
  // its type allows: the stream cannot be followed past it, and every
  // later call is refused too.
  template <typename F>
  bool Feed(const uint8_t* data, size_t n, F&& onFrame);

  bool Refused() const { return refused_; }
  // Bytes of the frame being read (header and body so far).
  size_t Pending() const { return headerHave_ + body_.size(); }

 private:
  MaxBody maxBody_;
  uint8_t header_[kFrameHeaderSize] = {};
  uint32_t headerHave_ = 0;
  bool inBody_ = false;
  uint32_t bodyLength_ = 0, type_ = 0;
  std::vector<uint8_t> body_;
  bool refused_ = false;
};

class MsgSocket : public GolfStreamSocket {
 public:
  explicit MsgSocket(FrameReader::MaxBody maxBody) : reader_(maxBody) {}
  // Reads what waits and hands every complete frame to OnMessage. A reset
  // closes with 10054, the end of the stream with 10058, a refused header
  // with 10058 as well.
  void OnRead(int error) override;
  // The receiver owns the body (made with new[]; null for an empty body).
  virtual void OnMessage(uint32_t type, uint8_t* body, uint32_t length) = 0;
  // Queues one frame whole (GolfStreamSocket::Send; never waits): 1, or 0
  // when the connection is not up or cannot take it (it is then closed).
  int SendFrame(uint32_t type, uint32_t length, const void* body);

 protected:
  FrameReader reader_;
  uint8_t receiveBuffer_[4096];
};

template <typename F>
bool FrameReader::Feed(const uint8_t* data, size_t n, F&& onFrame) {
  if (refused_) return false;
  size_t at = 0;
  while (at < n) {
    if (!inBody_) {
      const size_t take = std::min<size_t>(kFrameHeaderSize - headerHave_, n - at);
      for (size_t i = 0; i < take; ++i) header_[headerHave_ + i] = data[at + i];
      headerHave_ += uint32_t(take);
      at += take;
      if (headerHave_ < kFrameHeaderSize) break;
      bodyLength_ = uint32_t(header_[0]) | uint32_t(header_[1]) << 8 | uint32_t(header_[2]) << 16 |
                    uint32_t(header_[3]) << 24;
      type_ = uint32_t(header_[4]) | uint32_t(header_[5]) << 8 | uint32_t(header_[6]) << 16 |
              uint32_t(header_[7]) << 24;
      headerHave_ = 0;
      if (bodyLength_ > maxBody_(type_)) {
        refused_ = true;
        return false;
      }
      inBody_ = true;
      body_.clear();
      body_.reserve(bodyLength_);
    }
    const size_t take = std::min<size_t>(bodyLength_ - body_.size(), n - at);
    body_.insert(body_.end(), data + at, data + at + take);
    at += take;
    if (body_.size() == bodyLength_) {
      inBody_ = false;
      onFrame(type_, body_.data(), bodyLength_);
      body_.clear();
    }
  }
  return true;
}
