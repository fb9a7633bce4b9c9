// The built program run from a test: an installation of the test's own over
// the built data set, the program started on it with its test control, and
// comparisons of what it shows with the pictures the builder draws.
#pragma once
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "os/instance.h"
#include "os/settings.h"
#include "tests/support/control_client.h"
#include "tests/support/temp_dir.h"
#include "tests/support/paths.h"
#include "tests/support/sanitizer_report.h"

namespace fmtest {

// The game of the test's own build tree (not the one beside the data set).
inline const std::string kProgram = fmtest::BuiltProgram("fairmoor");
constexpr int kFrameW = 800, kFrameH = 600;

// An installation of its own: a folder whose entries lead to the built data
// set, so that the lock file of this run is not the data set's. Entries
// named in leaveOut are not linked.
class Installation {
 public:
  // A copy of the data set (from: the test's own, unless given).
  explicit Installation(const std::vector<std::string>& leaveOut = {}, const std::string& from = fmtest::DataDir()) {
    char tmpl[] = "/tmp/fm-install-XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(from, ec)) {
      const std::string name = e.path().filename();
      // A game run on the data set leaves these (the in-process tests that
      // run the game's code there do, while these tests run); each instance
      // starts without them, as on a fresh installation.
      if (name == os::INSTANCE_LOCK_NAME || name == "Players" || name == "Games" || name == "SAVESHOT" ||
          name == "qrfpro.dat" || name == "LastGame.dat" || name == "NetPlayr.dat" || name == "PHONE.LST" ||
          name == os::SETTINGS_FILE_NAME || name == std::string(os::SETTINGS_FILE_NAME) + os::SETTINGS_LOCK_SUFFIX ||
          name == "QVLog.Log")
        continue;
      if (name == "DATA") {
        // DATA is made afresh so that its folders can be left out one by one.
        std::filesystem::create_directory(std::filesystem::path(dir_) / "DATA", ec);
        for (const auto& d : std::filesystem::directory_iterator(e.path(), ec))
          if (std::find(leaveOut.begin(), leaveOut.end(), "DATA/" + d.path().filename().string()) == leaveOut.end())
            std::filesystem::create_symlink(d.path(), std::filesystem::path(dir_) / "DATA" / d.path().filename(), ec);
        continue;
      }
      if (std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end()) continue;
      // Files are copied, folders linked: the game writes a file through a
      // link to where it points, which would be the data set itself.
      if (e.is_regular_file(ec))
        std::filesystem::copy_file(e.path(), std::filesystem::path(dir_) / name, ec);
      else
        std::filesystem::create_symlink(e.path(), std::filesystem::path(dir_) / name, ec);
    }
  }
  ~Installation() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

// Where the program's standard output and error go: a log the test reads,
// nowhere (closed, as some launchers start a program), or a pipe that
// nobody reads (a launcher that has gone).
enum class ProgramStreams { log, closed, unread };

// The program running on its own, with its test control in a private folder.
class GameProcess {
 public:
  // env: further variables of the program's environment; SDL_VIDEODRIVER
  // among them replaces the headless driver.
  // streams: where its standard output and error go; a launcher may close
  // them, or stop reading them (Output() then has nothing).
  GameProcess(const std::string& home, const std::string& args = "",
              const std::vector<std::pair<std::string, std::string>>& env = {},
              ProgramStreams streams = ProgramStreams::log)
      : control_("fm-ctl") {
    int unread[2] = {-1, -1};
    if (streams == ProgramStreams::unread && pipe(unread) != 0) unread[0] = unread[1] = -1;
    socket_ = control_ / "control";
    log_ = control_ / "output";
    pid_ = fork();
    if (pid_ == 0) {
      // A test that dies (a time limit's kill) takes its programs with it:
      // none is left holding a port or a lock.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      setenv("FAIRMOOR_HOME", home.c_str(), 1);
      setenv("FAIRMOOR_TEST_CONTROL", socket_.c_str(), 1);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      if (streams == ProgramStreams::closed) {
        for (int fd = 0; fd <= 2; ++fd) close(fd);
      } else if (streams == ProgramStreams::unread) {
        close(unread[0]);
        dup2(unread[1], 1);
        dup2(unread[1], 2);
        close(unread[1]);
      } else if (FILE* out = std::freopen(log_.c_str(), "w", stdout)) {
        dup2(fileno(out), 2);
      }
      std::vector<std::string> words{kProgram};
      std::istringstream in(args);
      for (std::string w; in >> w;) words.push_back(w);
      std::vector<char*> argv;
      for (auto& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      execv(kProgram.c_str(), argv.data());
      _exit(127);
    }
    // Nobody reads what it writes: its writes find a broken pipe.
    if (unread[0] >= 0) {
      close(unread[0]);
      close(unread[1]);
    }
  }
  ~GameProcess() {
    if (pid_ > 0 && status_ == kRunning) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Connect() { return client.Connect(socket_, 20000); }
  // Ends the program at once (SIGKILL) and reaps it; its folders (and what
  // was made inside them, another program's among them) stay.
  void Kill() {
    if (pid_ <= 0 || status_ != kRunning) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    status_ = -2;
    signal_ = SIGKILL;
  }
  // The exit status, or -1 when it did not end in time (it is then killed).
  int Wait(int timeoutMs = 150000) {
    for (int waited = 0; status_ == kRunning; waited += 20) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -2;
        break;
      }
      if (waited > timeoutMs) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        status_ = -1;
      }
      usleep(20000);
    }
    return status_;
  }
  // How the program stands: "running", "exit N" or "signal N" (looked at
  // without waiting; an ended program is reaped here).
  std::string Standing() {
    if (status_ == kRunning) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) != pid_) return "running";
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -2;
      signal_ = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    }
    if (signal_) return "signal " + std::to_string(signal_);
    return "exit " + std::to_string(status_);
  }
  // What it has written so far, read in one piece: tests look at it at
  // every step of their waits.
  std::string Output() const {
    std::ifstream f(log_, std::ios::binary | std::ios::ate);
    std::string s;
    if (!f) return s;
    s.resize(size_t(std::max<std::streamoff>(f.tellg(), 0)));
    f.seekg(0);
    f.read(s.data(), std::streamsize(s.size()));
    s.resize(size_t(f.gcount()));
    return s;
  }
  // A sanitizer's report in what it wrote (see sanitizer_report.h), "" when
  // none. A program ended by SIGKILL has made no leak check: that runs at
  // its own exit only.
  std::string SanitizerReport() const { return fmtest::SanitizerReport(Output()); }
  // Polls the state until it holds the text; false after timeoutMs.
  bool AwaitState(const std::string& text, int timeoutMs = 60000) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
      if (client.State().find(text) != std::string::npos) return true;
      usleep(50000);
    }
    return false;
  }
  // Polls frames until one passes the test; false after timeoutMs.
  bool AwaitFrame(const std::function<bool(const std::vector<uint16_t>&)>& test, int timeoutMs = 60000) {
    for (int waited = 0; waited <= timeoutMs; waited += 40) {
      std::vector<uint16_t> px;
      int w = 0, h = 0;
      if (client.Frame(&px, &w, &h) && w == kFrameW && h == kFrameH && test(px)) return true;
      usleep(40000);
    }
    return false;
  }
  // A point of the game's 800 x 600 screen as the control's "click", "move",
  // "down" or "up" takes it: in the window's pixels, to which the frame is
  // scaled. Empty when the window's size is not known.
  std::string At(int x, int y) {
    int w = 0, h = 0;
    if (std::sscanf(client.Send("size").c_str(), "size %d %d", &w, &h) != 2 || w <= 0 || h <= 0) return "";
    // The middle of the window pixels that show the game's pixel.
    const int wx = (2 * x + 1) * w / (2 * kFrameW), wy = (2 * y + 1) * h / (2 * kFrameH);
    return std::to_string(wx) + " " + std::to_string(wy);
  }
  const std::string& SocketPath() const { return socket_; }
  pid_t Pid() const { return pid_; }
  fmtest::ControlClient client;

 private:
  static constexpr int kRunning = -100;
  fmtest::TempDir control_;
  std::string socket_, log_;
  pid_t pid_ = -1;
  int status_ = kRunning;
  int signal_ = 0;
};

// The share of pixels of the frame that are the picture's, within a small
// difference per channel, over the rows top..bottom.
inline double Likeness(const std::vector<uint16_t>& frame, const std::vector<uint16_t>& picture, int top = 0,
                int bottom = kFrameH) {
  if (picture.size() != frame.size()) return 0;
  // Over the rows at once, with no call per pixel: the tests are built
  // unoptimised and compare whole frames at every step of a wait.
  const size_t from = size_t(top) * kFrameW, to = size_t(bottom) * kFrameW;
  const uint16_t* const f = frame.data();
  const uint16_t* const p = picture.data();
  int same = 0, all = 0;
  for (size_t i = from; i < to; ++i) {
    const int a = f[i], b = p[i];
    const int dr = (a >> 11) - (b >> 11), dg = ((a >> 5) & 63) - ((b >> 5) & 63), db = (a & 31) - (b & 31);
    same += dr >= -1 && dr <= 1 && dg >= -2 && dg <= 2 && db >= -1 && db <= 1;
    ++all;
  }
  return double(same) / all;
}

// White stamp pixels in the plain corner at the foot of the title.
inline int StampPixels(const std::vector<uint16_t>& frame, int cornerLeft, int cornerTop) {
  int n = 0;
  for (int y = cornerTop; y < kFrameH; ++y)
    for (int x = cornerLeft; x < kFrameW; ++x) n += frame[size_t(y) * kFrameW + x] == 0xFFFF;
  return n;
}

}  // namespace fmtest
