// The test side of the program's test-only control socket: connect, send a
// command line, read its answer (and a frame's pixels).
#pragma once
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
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
    std::vector<uint8_t> bytes;
    if (!ReadBytes(size_t(*w) * *h * 2, &bytes)) return false;
    px->resize(size_t(*w) * *h);
    for (size_t i = 0; i < px->size(); ++i) (*px)[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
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
  bool ReadBytes(size_t n, std::vector<uint8_t>* out) {
    while (buffer_.size() < n)
      if (!Fill()) return false;
    out->assign(buffer_.begin(), buffer_.begin() + ptrdiff_t(n));
    buffer_.erase(0, n);
    return true;
  }
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace fmtest
