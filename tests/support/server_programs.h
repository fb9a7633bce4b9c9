// The test servers as programs of their own, for end-to-end tests of the
// built game: fm_game_server (the Internet lobby) and fm_score_server (the
// tournament's score cards and leader boards), each started on a free
// loopback port that it prints, and stopped (SIGTERM, then SIGKILL) when
// the object goes; a test that dies takes them with it.
//
//   fmtest::ServerProgram games("fm_game_server");
//   ASSERT_TRUE(games.Started()) << games.Output();
//   ... "/GS " + games.HostSetting() on the game's command line ...
//
// And the score service's own query: the board it keeps for an event, read
// as the game reads it (POST of the 44-byte request, the reply's rows).
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/paths.h"
#include "tests/support/sanitizer_report.h"
#include "tests/support/temp_dir.h"

namespace fmtest {

class ServerProgram {
 public:
  // Starts build/<name> with "--port 0" and the further arguments, and waits
  // (up to timeoutMs) for its "port N" line.
  explicit ServerProgram(const std::string& name, const std::vector<std::string>& args = {}, int timeoutMs = 20000)
      : dir_("fm-server") {
    log_ = dir_ / "output";
    const std::string path = path_ = fmtest::BuiltProgram(name);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      FILE* out = std::freopen(log_.c_str(), "w", stdout);
      if (out) dup2(fileno(stdout), 2);
      std::vector<std::string> words{path, "--port", "0"};
      words.insert(words.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      execv(path.c_str(), argv.data());
      _exit(127);
    }
    for (int waited = 0; pid_ > 0 && waited <= timeoutMs && !port_; waited += 20) {
      unsigned p = 0;
      if (std::sscanf(Output().c_str(), "port %u", &p) == 1 && p > 0 && p < 65536) port_ = uint16_t(p);
      else if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
      else usleep(20000);
    }
  }
  // Stopped as a person stops it (SIGTERM, on which it ends by itself and
  // its leak check runs), killed when it does not end; a sanitizer's report
  // in what it wrote fails the test that started it.
  ~ServerProgram() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    bool ended = false;
    for (int waited = 0; waited < 3000 && !ended; waited += 20) {
      ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (!ended) usleep(20000);
    }
    if (!ended) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (const std::string report = SanitizerReport(Output()); !report.empty())
      ADD_FAILURE() << "the test server " << path_ << " reported:\n" << report;
  }
  ServerProgram(const ServerProgram&) = delete;
  ServerProgram& operator=(const ServerProgram&) = delete;

  bool Started() const { return port_ != 0; }
  uint16_t Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  // "127.0.0.1:port", the form of the game's "/GS" and "/TS" switches.
  std::string HostSetting() const { return "127.0.0.1:" + std::to_string(port_); }
  // Whether the program still runs.
  bool Running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  std::string Output() const {
    std::ifstream f(log_);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

 private:
  TempDir dir_;
  std::string log_, path_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

// One row of a score service's leader board.
struct BoardEntry {
  uint32_t entrant = 0;  // the group's session id
  std::string name;
  uint32_t tied = 0, place = 0, holes = 0;
  int32_t strokes = 0, toPar = 0;
};

namespace detail {
inline uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
}  // namespace detail

// A client of a test server program on loopback, which waits at most
// 10 s for any read or write; -1 when the connection is refused.
inline int ConnectTo(uint16_t port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return -1;
  timeval limit{10, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// The board the score service on 127.0.0.1:port keeps for the event, asked
// as the game asks it; false when no whole board came (within 10 s).
inline bool QueryLeaderBoard(uint16_t port, uint32_t eventId, std::vector<BoardEntry>* board) {
  board->clear();
  const int s = ConnectTo(port);
  if (s < 0) return false;
  std::string reply;
  {
    uint8_t body[44] = {};
    body[4] = 1;
    for (int i = 0; i < 4; ++i) body[8 + i] = uint8_t(eventId >> (8 * i));
    std::string request = "POST /isapi/cardpost.dll?GetLeaderBoard2 HTTP/1.0\r\nUser-Agent: test\r\nHost: 127.0.0.1\r\n"
                          "Content-Length: 44\r\nPragma: No-Cache\r\n\r\n";
    request.append(reinterpret_cast<const char*>(body), sizeof body);
    request += "\r\n";
    if (send(s, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
      char buf[4096];
      for (ssize_t n; (n = recv(s, buf, sizeof buf, 0)) > 0;) reply.append(buf, size_t(n));
    }
  }
  ::close(s);
  const size_t head = reply.find("\r\n\r\n");
  if (reply.compare(0, 12, "HTTP/1.0 200") != 0 || head == std::string::npos) return false;
  const auto* b = reinterpret_cast<const uint8_t*>(reply.data()) + head + 4;
  const size_t length = reply.size() - head - 4;
  if (length < 474) return false;
  const uint32_t count = detail::Le32(b + 470);
  if (count > 80 || length < 474 + size_t(count) * 92) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* row = b + 474 + size_t(i) * 92;
    const uint8_t* e = row + 44;
    BoardEntry entry;
    entry.entrant = detail::Le32(row + 4);
    entry.name.assign(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), 16));
    entry.tied = detail::Le32(e + 20);
    entry.place = detail::Le32(e + 28);
    entry.holes = detail::Le32(e + 36);
    entry.strokes = int32_t(detail::Le32(e + 40));
    entry.toPar = int32_t(detail::Le32(e + 44));
    board->push_back(entry);
  }
  return true;
}

}  // namespace fmtest
