// A private X server for the tests that need a real display (Xvfb), and
// the small helpers such tests share.
#pragma once
#include <fcntl.h>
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
    // The server picks a free display itself and writes its number to the
    // pipe once it takes connections: tests that start servers at the same
    // time never share one. It never resets: a reset when the last client
    // leaves (a screenshot, a window search) drops a client that is
    // connecting just then, such as the program under test.
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
            "-noreset", nullptr);
      _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      return false;
    }
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    int status;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended != 0) pid = -1;  // it has gone already: nothing to stop
    if (number.empty() || ended != 0) {
      Stop();
      return false;
    }
    display = ":" + number;
    return true;
  }
  // A window manager (openbox) on the server, as a desktop has one: false
  // when it is not installed or did not start. It is managing windows when
  // this returns: openbox runs its start-up command once it has taken the
  // screen, and that command's line is read from the manager's output.
  bool StartWindowManager() {
    const std::string openbox = Which("openbox");
    if (openbox.empty() || pid <= 0) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    wm = fork();
    if (wm == 0) {
      close(fds[0]);
      dup2(fds[1], STDOUT_FILENO);
      close(fds[1]);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDERR_FILENO);
      setenv("DISPLAY", display.c_str(), 1);
      execl(openbox.c_str(), "openbox", "--sm-disable", "--startup", "echo fm-window-manager-ready", nullptr);
      _exit(127);
    }
    close(fds[1]);
    if (wm < 0) {
      close(fds[0]);
      return false;
    }
    // Read lines until the mark; the end of the output is the manager gone.
    std::string line;
    bool ready = false;
    char c;
    while (!ready && read(fds[0], &c, 1) == 1) {
      if (c != '\n') {
        line += c;
        continue;
      }
      ready = line == "fm-window-manager-ready";
      line.clear();
    }
    close(fds[0]);
    if (!ready) StopWindowManager();
    return ready;
  }
  void StopWindowManager() {
    if (wm > 0) {
      kill(wm, SIGTERM);
      waitpid(wm, nullptr, 0);
    }
    wm = -1;
  }
  void Stop() {
    StopWindowManager();
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
  ~Xvfb() { Stop(); }
  pid_t wm = -1;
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
