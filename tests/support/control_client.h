// The test side of the program's test-only control socket: connect, send a
// command line, read its answer (and a frame's pixels).
#pragma once
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace fmtest {

class ControlClient {
 public:
  ~ControlClient() { Close(); }
  // Tries until the program has made its socket, for at most timeoutMs.
  bool Connect(const std::string& path, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
      fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
      if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
      Close();
      usleep(50000);
    }
    return false;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
  }
  // One command; its answer line without the newline ("" when the program
  // is gone).
  std::string Send(const std::string& line) {
    const std::string out = line + "\n";
    if (fd_ < 0 || ::send(fd_, out.data(), out.size(), MSG_NOSIGNAL) != ssize_t(out.size())) return "";
    return ReadLine();
  }
  std::string State() {
    const std::string s = Send("state");
    return s.rfind("state ", 0) == 0 ? s.substr(6) : "";
  }
  bool Frame(std::vector<uint16_t>* px, int* w, int* h) {
    const std::string head = Send("frame");
    if (std::sscanf(head.c_str(), "frame %d %d", w, h) != 2 || *w <= 0 || *h <= 0 || *w > 4096 || *h > 4096)
      return false;
    // The pixels go straight into their place (the test programs are built
    // unoptimised: a copy and a loop over a million bytes cost more than the
    // answer itself), little-endian as sent.
    px->resize(size_t(*w) * *h);
    if (!ReadBytes(reinterpret_cast<uint8_t*>(px->data()), px->size() * 2)) return false;
    if constexpr (std::endian::native == std::endian::big)
      for (uint16_t& p : *px) p = uint16_t(p << 8 | p >> 8);
    return true;
  }

 private:
  bool Fill() {
    char buf[65536];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    buffer_.append(buf, size_t(n));
    return true;
  }
  std::string ReadLine() {
    size_t nl;
    while ((nl = buffer_.find('\n')) == std::string::npos)
      if (!Fill()) return "";
    std::string line = buffer_.substr(0, nl);
    buffer_.erase(0, nl + 1);
    return line;
  }
  bool ReadBytes(uint8_t* out, size_t n) {
    const size_t buffered = std::min(n, buffer_.size());
    std::memcpy(out, buffer_.data(), buffered);
    buffer_.erase(0, buffered);
    for (size_t got = buffered; got < n;) {
      const ssize_t r = ::recv(fd_, out + got, n - got, 0);
      if (r <= 0) return false;
      got += size_t(r);
    }
    return true;
  }
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace fmtest
