// Tests: the other player of the LAN lobby tests, this test program started
// again on 127.0.0.3 with its peer test (LanLobbyPeer.Run) selected.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace lanpeer {

// Starts the peer of the link kind ("tcp" or "ipx") in the lobby of the
// course, with a network fault description when one is given; waits until
// it has opened its link and announced itself. *child and *readyFd are the
// caller's to end and close.
inline void Start(const std::string& kind, const std::string& course, const char* fault, pid_t* child,
                  int* readyFd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "FAIRMOOR_", 9) != 0 && std::strncmp(*e, "GTEST_", 6) != 0) env.emplace_back(*e);
  env.push_back("FAIRMOOR_ADDR=127.0.0.3");
  // The peer shares this program's own lobby port, when it has one.
  if (const char* port = std::getenv("FAIRMOOR_LOBBY_PORT")) env.push_back(std::string("FAIRMOOR_LOBBY_PORT=") + port);
  env.push_back("FM_LAN_PEER=" + kind);
  env.push_back("FM_LAN_COURSE=" + course);
  env.push_back("FM_LAN_READY_FD=" + std::to_string(fds[1]));
  if (fault) {
    env.push_back(std::string("FAIRMOOR_NETFAULT=") + fault);
    env.push_back("FM_LAN_LOSS=1");
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", filter = "--gtest_filter=LanLobbyPeer.Run";
  char* argv[] = {self.data(), filter.data(), nullptr};
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  ASSERT_EQ(posix_spawn(child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
  close(fds[1]);
  *readyFd = fds[0];
  pollfd p{*readyFd, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 30000), 1) << "the peer did not start";
  char c;
  ASSERT_EQ(read(*readyFd, &c, 1), 1) << "the peer could not open its link";
}

}  // namespace lanpeer
