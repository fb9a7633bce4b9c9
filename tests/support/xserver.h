// A private X server for the tests that need a real display (Xvfb), and
// the small helpers such tests share.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace fmtest {

// The full path of an installed program, or "".
inline std::string Which(const char* tool) {
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    std::string p = std::string(dir) + tool;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

struct Xvfb {
  pid_t pid = -1;
  std::string display;
  // screen: width x height x depth of the server's one screen.
  bool Start(const char* screen = "320x240x24") {
    const std::string xvfb = Which("Xvfb");
    if (xvfb.empty()) return false;
    for (int n = 91; n < 99; ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      if (access(lock.c_str(), F_OK) == 0) continue;
      display = ":" + std::to_string(n);
      pid = fork();
      if (pid == 0) {
        execl(xvfb.c_str(), "Xvfb", display.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr);
        _exit(127);
      }
      if (pid < 0) return false;
      const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
      for (int i = 0; i < 100; ++i) {
        int status;
        if (access(sock.c_str(), F_OK) == 0) {
          // Another server may own the socket: ours must still be running.
          usleep(100000);
          if (waitpid(pid, &status, WNOHANG) == 0) return true;
          pid = -1;
          break;
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
          pid = -1;
          break;
        }
        usleep(50000);
      }
      Stop();
    }
    return false;
  }
  void Stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
  ~Xvfb() { Stop(); }
};

// Sets an environment variable for a scope and restores it after.
struct EnvSet {
  std::string name;
  std::string old;
  bool had;
  EnvSet(const char* n, const char* v) : name(n) {
    const char* o = getenv(n);
    had = o != nullptr;
    if (o) old = o;
    setenv(n, v, 1);
  }
  ~EnvSet() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

}  // namespace fmtest
